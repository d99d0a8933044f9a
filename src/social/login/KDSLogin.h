#pragma once
// Social login through the accounts configured on this machine: a login asks the account store for
// access to one network and hands back a KDSAccount that wraps the granted account.
//
// A login serves one request and keeps itself alive until its answer has been handled, so callers
// need not hold it. Handlers run on the account store's worker thread (or, for a missing Facebook
// option, on a global worker), never on the main queue; callers that touch the screen move there.
// The missing-account and refused-access alerts are queued on the main queue (the handler first for
// a missing account, the alert first for refused access). Default options are process-wide,
// written at launch and read by later logins, posts and invitations (under a lock).
#include "network/engine/KDNError.h"
#include "platform/ui/Alert.h"
#include "social/accounts/SocialAccessPrompter.h"
#include "social/login/KDSAccount.h"
#include "social/login/KDSConstants.h"

#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class KDSLogin : public std::enable_shared_from_this<KDSLogin> {
public:
    using CompletionHandler =
        std::function<void(KDSCompletionStatus status, std::shared_ptr<KDSAccount> account, std::optional<KDNError> error)>;

    virtual ~KDSLogin() = default;

    // Type 0 replaces the stored default Facebook options; any other type is ignored.
    static void setDefaultOptions(const QVariantMap &options, int communityType);
    // The stored Facebook defaults (none while none is set); none for any other type.
    static std::optional<QVariantMap> defaultOptionsForSocialCommunityWithType(int communityType);
    // A new, not started login: 1 Twitter (options ignored); 0 Facebook from the options' three keys,
    // or the stored defaults when no options are given; null for another type.
    static std::shared_ptr<KDSLogin> loginToSocialCommunityWithType(int communityType,
                                                                    const std::optional<QVariantMap> &options = std::nullopt);
    // A login of that type with the default options, started; its answer goes to the handler as it is.
    static void reloginSocialCommunityType(int communityType, CompletionHandler completionHandler);
    // Renews the account's credentials: renewed → (2, a new account over the same store account);
    // rejected → (1, the store's error); failed → a new login of the account's own network, whose
    // granted account is wrapped on success.
    static void renewCredentialsOfAccount(const std::shared_ptr<KDSAccount> &account, CompletionHandler completionHandler);

    // Keeps the handler and starts the access request.
    virtual void loginWithCompletionHandler(CompletionHandler completionHandler);
    // "Facebook" or "Twitter".
    virtual QString socialCommunityName() const = 0;

    // Alerts (not shown) that send the user to the accounts: "OK", and "Settings", which opens the
    // accounts screen over the top-most screen (where an account is added or access is granted).
    Alert alertViewWhenAuthenticationFailed() const;
    Alert alertViewWhenNoAccountIsAvailable() const;
    Alert alertViewWhenNotHavingAccessToAccount() const;
    // Show the matching alert later on the main queue.
    void warnUserAboutNoAccount();
    void warnUserAboutNoAccess();

protected:
    KDSLogin() = default;
    // Asks the store for access to the network's accounts and reports as a login does.
    void requestAccess(SocialAccountType type, const SocialAccessOptions &options);
    void finish(KDSCompletionStatus status, std::shared_ptr<KDSAccount> account, std::optional<KDNError> error);

    CompletionHandler m_completionHandler;

private:
    std::shared_ptr<KDSAccount> m_account; // of the last successful login
};

class KDSFacebookLogin : public KDSLogin {
public:
    // An empty app id or audience counts as missing, as do absent permissions.
    static std::shared_ptr<KDSFacebookLogin> create(const QString &appID, const std::optional<QStringList> &permissions,
                                                    const QString &audience);

    QString appID() const { return m_appID; }
    void setAppID(const QString &appID) { m_appID = appID; }
    std::optional<QStringList> permissions() const { return m_permissions; }
    void setPermissions(const std::optional<QStringList> &permissions) { m_permissions = permissions; }
    QString audience() const { return m_audience; }
    void setAudience(const QString &audience) { m_audience = audience; }

    void loginWithCompletionHandler(CompletionHandler completionHandler) override;
    QString socialCommunityName() const override { return QStringLiteral("Facebook"); }

private:
    KDSFacebookLogin() = default;

    QString m_appID;
    std::optional<QStringList> m_permissions;
    QString m_audience;
};

class KDSTwitterLogin : public KDSLogin {
public:
    static std::shared_ptr<KDSTwitterLogin> create();

    void loginWithCompletionHandler(CompletionHandler completionHandler) override;
    QString socialCommunityName() const override { return QStringLiteral("Twitter"); }

private:
    KDSTwitterLogin() = default;
};
