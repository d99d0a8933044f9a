/*
 * Holds the process-wide SocialAccessPrompter behind a mutex. It is created lazily as an
 * AlertAccessPrompter, and setShared swaps it and hands back the one it replaced.
 * AlertAccessPrompter turns an access request into an alert and reports whether it was granted.
 * socialAudienceDisplayName gives the localized audience name shown in that alert.
 */
#include "social/accounts/SocialAccessPrompter.h"

#include "platform/Format.h"
#include "platform/ui/AlertPresenter.h"
#include "social/login/KDSTexts.h"

#include <mutex>

namespace {
// The mutex guards only the pointer swap and the creation. The reference that shared() returns is
// not guarded once the lock is released.
std::mutex sharedMutex;
std::shared_ptr<SocialAccessPrompter> sharedPrompter;
}

QString socialAudienceDisplayName(SocialAudience audience)
{
    // Everyone, and any other value, falls through to "Public".
    switch (audience) {
    case SocialAudience::OnlyMe:
        return KDSLocalizedString(QStringLiteral("Only Me"));
    case SocialAudience::Friends:
        return KDSLocalizedString(QStringLiteral("Friends"));
    case SocialAudience::Everyone:
        break;
    }
    return KDSLocalizedString(QStringLiteral("Public"));
}

SocialAccessPrompter &SocialAccessPrompter::shared()
{
    std::lock_guard<std::mutex> lock(sharedMutex);
    if (!sharedPrompter)
        sharedPrompter = std::make_shared<AlertAccessPrompter>();
    // The reference stays valid only while sharedPrompter still owns the object. Keeping
    // setShared's returned pointer keeps a replaced prompter alive.
    return *sharedPrompter;
}

std::shared_ptr<SocialAccessPrompter> SocialAccessPrompter::setShared(std::shared_ptr<SocialAccessPrompter> prompter)
{
    std::lock_guard<std::mutex> lock(sharedMutex);
    std::shared_ptr<SocialAccessPrompter> previous = std::move(sharedPrompter);
    sharedPrompter = std::move(prompter);
    return previous;
}

void AlertAccessPrompter::askForAccess(const SocialAccessRequest &request, std::function<void(bool granted)> answer)
{
    const QString network = socialAccountTypeDisplayName(request.accountType);
    // The title takes the application name and the network name in that order, with an empty
    // QString as the fallback.
    const QString title = Format::formatOr(KDSLocalizedString(QStringLiteral("\"%@\" Would Like to Access Your %@ Accounts")),
                                           {request.applicationName, network}, QString());
    QString message;
    // Only Facebook requests explain the requested permissions and the audience of posts; for
    // other networks the message is empty.
    if (request.accountType == SocialAccountType::Facebook) {
        message = Format::formatOr(KDSLocalizedString(QStringLiteral("It asks for: %@. Audience of its posts: %@.")),
                                   {request.options.permissions.join(QStringLiteral(", ")), socialAudienceDisplayName(request.options.audience)},
                                   QString());
    }
    const QString refuse = KDSLocalizedString(QStringLiteral("Don't Allow"));
    AlertPresenter::present(Alert::alert(title, message, refuse, {KDSLocalizedString(QStringLiteral("OK"))},
                                         [answer = std::move(answer)](int index) { answer(index == 1); }));
}
