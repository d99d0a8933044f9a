#pragma once
// Asks the user whether this application may use the accounts of one network with a set of
// permissions. The account store asks once per application, network and permission set and
// remembers the answer.
//
// The shared prompter shows a screen-layer alert ("Don't Allow" / "OK"); tests install one that
// answers as scripted. `askForAccess` is called on the main queue and must call `answer` exactly
// once, on the main queue, later or at once.
#include "social/accounts/SocialAccount.h"

#include <QStringList>

#include <functional>
#include <memory>

enum class SocialAudience { OnlyMe, Friends, Everyone };
// Who sees the posts, as people read it: "Only Me", "Friends" or "Public" (localized). Any thread.
QString socialAudienceDisplayName(SocialAudience audience);

// What an application asks of the accounts of a network (Facebook needs all three; Twitter none).
struct SocialAccessOptions {
    QString appId;
    QStringList permissions;
    SocialAudience audience = SocialAudience::Everyone;
};

struct SocialAccessRequest {
    SocialAccountType accountType = SocialAccountType::Facebook;
    SocialAccessOptions options;
    QString applicationName; // the asking application's display name
};

class SocialAccessPrompter {
public:
    virtual ~SocialAccessPrompter() = default;
    virtual void askForAccess(const SocialAccessRequest &request, std::function<void(bool granted)> answer) = 0;

    static SocialAccessPrompter &shared();
    // Installs a prompter (null restores the alert one); answers the previous one. Any thread.
    static std::shared_ptr<SocialAccessPrompter> setShared(std::shared_ptr<SocialAccessPrompter> prompter);
};

// The application's prompter: an alert through the screen layer's AlertPresenter.
class AlertAccessPrompter : public SocialAccessPrompter {
public:
    void askForAccess(const SocialAccessRequest &request, std::function<void(bool granted)> answer) override;
};
