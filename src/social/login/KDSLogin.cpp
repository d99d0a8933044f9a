/*
 * Builds and runs social logins. The static functions pick a Facebook or Twitter login from a
 * community type and its options, falling back to the process-wide defaults. They can also start a
 * login, or renew an existing account's credentials and fall back to a fresh login when renewal
 * fails. Starting a login first stores its handler, then requestAccess asks a new account store
 * for access and reports through finish, which runs the handler at most once. Each callback
 * captures a shared pointer to the login, so the login lives until the store answers or the alert
 * has been built.
 */
#include "social/login/KDSLogin.h"

#include "platform/Bundle.h"
#include "platform/ConsoleLog.h"
#include "platform/Format.h"
#include "platform/MainQueue.h"
#include "platform/ui/AlertPresenter.h"
#include "social/accounts/SocialAccountStore.h"
#include "social/accounts/SocialAccountsViewController.h"
#include "social/login/KDSDefaultOptions.h"
#include "social/login/KDSTexts.h"
#include "social/request/SocialNetworkSettings.h"

#include <QThreadPool>

#include <mutex>
#include <utility>

namespace {
// A single instance for the whole process, reached only through the two static accessors below;
// its own mutex guards the stored map.
KDSDefaultOptions defaultOptions;

// Localizes the key, then fills its %@ placeholders in order from the arguments, with an empty
// string passed as formatOr's alternative.
QString formatted(const QString &key, const QVariantList &arguments)
{
    return Format::formatOr(KDSLocalizedString(key), arguments, QString());
}

// An alert that sends the user to the accounts: "OK" and "Settings", which opens the accounts screen.
Alert accountAlert(const QString &title, const QString &message)
{
    return Alert::alert(title, message, KDSLocalizedString(QStringLiteral("OK")), {KDSLocalizedString(QStringLiteral("Settings"))},
                        [](int index) {
                            // Index 1 is the one extra button, "Settings"; any other index, such
                            // as "OK", does nothing here.
                            if (index == 1)
                                SocialAccountsViewController::showFromTopMostScreen();
                        });
}

// An absent key (an invalid QVariant) or a null value gives no permissions, which the Facebook
// login reports as a missing option. Any other value is converted, so an empty list still counts
// as set.
std::optional<QStringList> permissionsOf(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toStringList();
}
}

void KDSLogin::setDefaultOptions(const QVariantMap &options, int communityType)
{
    defaultOptions.set(options, communityType);
}

std::optional<QVariantMap> KDSLogin::defaultOptionsForSocialCommunityWithType(int communityType)
{
    return defaultOptions.get(communityType);
}

std::shared_ptr<KDSLogin> KDSLogin::loginToSocialCommunityWithType(int communityType, const std::optional<QVariantMap> &options)
{
    // Twitter takes no options, so any given map is ignored.
    if (communityType == KDSSocialCommunityTypeTwitter)
        return KDSTwitterLogin::create();
    if (communityType != KDSSocialCommunityTypeFacebook)
        return nullptr;
    // Given options replace the defaults entirely and are never merged with them, even when a key
    // is missing. With neither, the map is empty, so the app id and audience are empty and the
    // login fails once started.
    const QVariantMap resolved = options ? *options : defaultOptionsForSocialCommunityWithType(communityType).value_or(QVariantMap());
    return KDSFacebookLogin::create(resolved.value(KDSLoginOptionFacebookAppIdKey).toString(),
                                    permissionsOf(resolved.value(KDSLoginOptionFacebookPermissionsKey)),
                                    resolved.value(KDSLoginOptionFacebookAudienceKey).toString());
}

void KDSLogin::reloginSocialCommunityType(int communityType, CompletionHandler completionHandler)
{
    const std::shared_ptr<KDSLogin> login = loginToSocialCommunityWithType(communityType);
    // A type other than Facebook or Twitter makes no login, and the handler is then never called.
    if (!login)
        return;
    login->loginWithCompletionHandler(std::move(completionHandler));
}

void KDSLogin::renewCredentialsOfAccount(const std::shared_ptr<KDSAccount> &account, CompletionHandler completionHandler)
{
    // A null account, or one without a store, fails at once on the caller's thread with a
    // token-rejected error.
    if (!account || !account->accountStore()) {
        completionHandler(KDSCompletionStatusFailed, nullptr, KDNError(KDSErrorDomain, KDSErrorTokenRejected));
        return;
    }
    const std::shared_ptr<SocialAccountStore> store = account->accountStore();
    const SocialAccount storeAccount = account->account();
    const int communityType = account->communityType();
    store->renewCredentialsForAccount(
        storeAccount, [store, storeAccount, communityType, completionHandler](SocialAccountStore::RenewResult result,
                                                                               const std::optional<KDNError> &error) {
            switch (result) {
            case SocialAccountStore::RenewResult::Renewed:
                // A new KDSAccount is built over the same store account; the caller's account
                // object is not handed back.
                completionHandler(KDSCompletionStatusSucceeded, std::make_shared<KDSAccount>(storeAccount, store), std::nullopt);
                return;
            case SocialAccountStore::RenewResult::Rejected:
                completionHandler(KDSCompletionStatusFailed, nullptr, error);
                return;
            case SocialAccountStore::RenewResult::Failed:
                // Only Failed leaves the switch, falling through to a fresh login below.
                break;
            }
            // The fresh login uses the stored default options only, since none are passed.
            reloginSocialCommunityType(communityType, [completionHandler](KDSCompletionStatus status, std::shared_ptr<KDSAccount> granted,
                                                                          std::optional<KDNError> loginError) {
                // Success needs all three: a succeeded status, no error and a granted account.
                // Anything else reports failure with the login's error, which may be none.
                if (status == KDSCompletionStatusSucceeded && !loginError && granted)
                    completionHandler(KDSCompletionStatusSucceeded, granted, std::nullopt);
                else
                    completionHandler(KDSCompletionStatusFailed, nullptr, loginError);
            });
        });
}

void KDSLogin::loginWithCompletionHandler(CompletionHandler completionHandler)
{
    // Only stores the handler, replacing any earlier one; the subclasses call this first and then
    // start their request.
    m_completionHandler = std::move(completionHandler);
}

void KDSLogin::finish(KDSCompletionStatus status, std::shared_ptr<KDSAccount> account, std::optional<KDNError> error)
{
    // One request per login: the handler is let go once it has run, so nothing it holds stays
    // bound to the login (a post keeps its login).
    const CompletionHandler handler = std::exchange(m_completionHandler, nullptr);
    // A second finish, or one before a handler was given, finds no handler and does nothing.
    if (handler)
        handler(status, std::move(account), std::move(error));
}

void KDSLogin::requestAccess(SocialAccountType type, const SocialAccessOptions &options)
{
    // Each request gets its own store. The callback keeps it alive, and a granted KDSAccount then
    // holds it.
    const std::shared_ptr<SocialAccountStore> store = SocialAccountStore::create();
    // Requires the login to be owned by a shared_ptr, which the create functions ensure.
    std::shared_ptr<KDSLogin> self = shared_from_this();
    store->requestAccessToAccountsWithType(type, options, [self, store, type](bool granted, const std::optional<KDNError> &error) {
        if (error)
            ConsoleLog::log(QStringLiteral("Social login: %1").arg(error->description()));
        // Account-not-found is checked before the granted flag, so it wins even if both are set.
        if (error && error->domain() == SocialAccountStore::ErrorDomain && error->code() == SocialAccountStore::ErrorAccountNotFound) {
            self->finish(KDSCompletionStatusFailed, nullptr, KDNError(KDSErrorDomain, KDSErrorNoAccount));
            self->warnUserAboutNoAccount();
        } else if (granted) {
            const QList<SocialAccount> accounts = store->accountsWithAccountType(type);
            if (accounts.isEmpty()) {
                self->finish(KDSCompletionStatusFailed, nullptr, KDNError(KDSErrorDomain, KDSErrorNoAccount));
                self->warnUserAboutNoAccount();
                return;
            }
            // With several accounts of the type, the last one in the store's list is used.
            auto account = std::make_shared<KDSAccount>(accounts.last(), store);
            self->m_account = account;
            self->finish(KDSCompletionStatusSucceeded, account, std::nullopt);
        } else {
            self->warnUserAboutNoAccess();
            self->finish(KDSCompletionStatusFailed, nullptr, KDNError(KDSErrorDomain, KDSErrorAccessRefused));
        }
    });
}

Alert KDSLogin::alertViewWhenAuthenticationFailed() const
{
    const QString name = socialCommunityName();
    return accountAlert(formatted(QStringLiteral("Couldn't connect to %@"), {name}),
                        formatted(QStringLiteral("Please check your %@ account in Settings of your iOS device."), {name}));
}

Alert KDSLogin::alertViewWhenNoAccountIsAvailable() const
{
    const QString name = socialCommunityName();
    return accountAlert(formatted(QStringLiteral("No %@ Account"), {name}),
                        formatted(QStringLiteral("There are no %@ accounts configured. You can add or create a %@ account in Settings."),
                                  {name, name}));
}

Alert KDSLogin::alertViewWhenNotHavingAccessToAccount() const
{
    // The application's display name from the main bundle's info dictionary; it is empty when the
    // key is absent.
    const QString application = Bundle::main().objectForInfoDictionaryKey(QStringLiteral("CFBundleDisplayName")).toString();
    return accountAlert(KDSLocalizedString(QStringLiteral("Access denied")),
                        formatted(QStringLiteral("You must grant %@ access to your %@ account in Settings."), {application, socialCommunityName()}));
}

void KDSLogin::warnUserAboutNoAccount()
{
    std::shared_ptr<KDSLogin> self = shared_from_this();
    // The captured pointer keeps the login alive until the queued block has built the alert.
    MainQueue::async([self] { AlertPresenter::present(self->alertViewWhenNoAccountIsAvailable()); });
}

void KDSLogin::warnUserAboutNoAccess()
{
    std::shared_ptr<KDSLogin> self = shared_from_this();
    MainQueue::async([self] { AlertPresenter::present(self->alertViewWhenNotHavingAccessToAccount()); });
}

std::shared_ptr<KDSFacebookLogin> KDSFacebookLogin::create(const QString &appID, const std::optional<QStringList> &permissions,
                                                           const QString &audience)
{
    // new is used because the constructor is private and make_shared cannot reach it.
    std::shared_ptr<KDSFacebookLogin> login(new KDSFacebookLogin());
    login->m_appID = appID;
    login->m_permissions = permissions;
    login->m_audience = audience;
    return login;
}

void KDSFacebookLogin::loginWithCompletionHandler(CompletionHandler completionHandler)
{
    KDSLogin::loginWithCompletionHandler(std::move(completionHandler));
    // Only the first missing option is named, checked in the order app id, permissions, audience.
    QString missing;
    if (m_appID.isEmpty())
        missing = QStringLiteral("Facebook app id not set in the options dictionary.");
    else if (!m_permissions)
        missing = QStringLiteral("Facebook permissions are not set in the options dictionary.");
    else if (m_audience.isEmpty())
        missing = QStringLiteral("Facebook audience not set in the options dictionary.");
    // A missing app id is also logged through the network settings, on top of the error below.
    if (m_appID.isEmpty())
        SocialNetworkSettings::logMissingFacebookAppId();
    if (!missing.isEmpty()) {
        const KDNError error(KDSErrorDomain, KDSErrorMissingFacebookOption, missing);
        std::shared_ptr<KDSFacebookLogin> self = std::static_pointer_cast<KDSFacebookLogin>(shared_from_this());
        // The failure is reported from a global pool thread, so the handler never runs inside this
        // call.
        QThreadPool::globalInstance()->start([self, error] { self->finish(KDSCompletionStatusFailed, nullptr, error); });
        return;
    }
    // m_permissions is known to be set here, because the check above returned otherwise.
    requestAccess(SocialAccountType::Facebook, SocialAccessOptions{m_appID, *m_permissions, KDSLoginAudience(m_audience)});
}

std::shared_ptr<KDSTwitterLogin> KDSTwitterLogin::create()
{
    return std::shared_ptr<KDSTwitterLogin>(new KDSTwitterLogin());
}

void KDSTwitterLogin::loginWithCompletionHandler(CompletionHandler completionHandler)
{
    KDSLogin::loginWithCompletionHandler(std::move(completionHandler));
    // Twitter access needs no options, so default-constructed ones are sent.
    requestAccess(SocialAccountType::Twitter, SocialAccessOptions{});
}
