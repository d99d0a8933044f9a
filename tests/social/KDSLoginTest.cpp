/*
 * Tests KDSLogin against the SocialTest account store and permission prompter. The factory picks a
 * login by community type, and options come from the caller or from per-network defaults. The
 * completion handler reports a status, a wrapped account or an error. Failed logins show an alert
 * on the main queue, while the tests expect handlers to run off the main thread. The fixture
 * clears the Facebook defaults on teardown so they do not carry into the next test.
 */
#include "SocialTestSupport.h"

#include "social/login/KDSLogin.h"

namespace {
// The result is shared with the handler, so it stays alive whichever thread records into it. A
// wait that fails is reported, and the result is returned anyway.
std::shared_ptr<HandlerResult> runLogin(const std::shared_ptr<KDSLogin> &login)
{
    auto result = std::make_shared<HandlerResult>();
    login->loginWithCompletionHandler([result](KDSCompletionStatus s, std::shared_ptr<KDSAccount> a, std::optional<KDNError> e) {
        result->record(s, std::move(a), std::move(e));
    });
    EXPECT_TRUE(result->wait());
    return result;
}
}

class KDSLoginTest : public SocialTest {
protected:
    ~KDSLoginTest() override { KDSLogin::setDefaultOptions({}, KDSSocialCommunityTypeFacebook); }
};

TEST_F(KDSLoginTest, GrantedLoginWrapsTheLastAccountOfTheNetwork)
{
    // Two Facebook accounts and a Twitter one: the login must take the last Facebook account and
    // ignore the Twitter one.
    addFacebookAccount("first", "token-1");
    const SocialAccount last = addFacebookAccount("second", "token-2");
    addTwitterAccount("tweeter", "tw", "tws");

    auto result = runLogin(KDSLogin::loginToSocialCommunityWithType(KDSSocialCommunityTypeFacebook, facebookLoginOptions()));
    EXPECT_EQ(result->status, KDSCompletionStatusSucceeded);
    EXPECT_FALSE(result->error);
    EXPECT_FALSE(result->onMainThread) << "handlers run where the store answers";
    ASSERT_TRUE(result->account);
    EXPECT_EQ(result->account->account(), last);
    EXPECT_EQ(result->account->identifier(), last.identifier());
    EXPECT_EQ(result->account->username(), "second");
    EXPECT_EQ(result->account->oauthToken(), "token-2");
    EXPECT_EQ(result->account->communityType(), KDSSocialCommunityTypeFacebook);
    // Exactly one permission prompt is made, with the audience and app id from the options.
    ASSERT_EQ(prompter->asked.size(), 1);
    EXPECT_EQ(prompter->asked[0].options.audience, SocialAudience::OnlyMe);
    EXPECT_EQ(prompter->asked[0].options.appId, SocialNetworkServer::kAppId);

    // A Twitter login ignores the Facebook options and still succeeds.
    auto twitter = runLogin(KDSLogin::loginToSocialCommunityWithType(KDSSocialCommunityTypeTwitter, facebookLoginOptions()));
    EXPECT_EQ(twitter->status, KDSCompletionStatusSucceeded);
    EXPECT_EQ(twitter->account->communityType(), KDSSocialCommunityTypeTwitter);
    EXPECT_EQ(twitter->account->username(), "tweeter");
    // Draining first makes sure no alert was merely queued.
    drainMainQueue();
    EXPECT_TRUE(alerts->shownAlerts().isEmpty());
}

TEST_F(KDSLoginTest, RefusedAndMissingAccountsFailWithTheirCodesAndAlerts)
{
    // No account of the network: code 2 and the "No Facebook Account" alert.
    auto none = runLogin(KDSLogin::loginToSocialCommunityWithType(KDSSocialCommunityTypeFacebook, facebookLoginOptions()));
    EXPECT_EQ(none->status, KDSCompletionStatusFailed);
    EXPECT_EQ(none->error->domain(), KDSErrorDomain);
    EXPECT_EQ(none->errorCode(), KDSErrorNoAccount);
    EXPECT_FALSE(none->account);
    // The alert arrives after the handler has run, so the test waits for it.
    ASSERT_TRUE(waitUntil([&] { return alerts->shownAlerts().size() == 1; }));
    EXPECT_EQ(alerts->shownAlerts()[0].title, "No Facebook Account");
    EXPECT_EQ(alerts->shownAlerts()[0].message,
              "There are no Facebook accounts configured. You can add or create a Facebook account in Settings.");
    EXPECT_EQ(alerts->shownAlerts()[0].buttons, (QStringList{"OK", "Settings"})) << "the way to the accounts";

    // The user refuses: code 1 and "Access denied".
    addTwitterAccount("tweeter", "tw", "tws");
    prompter->grants = false;
    auto refused = runLogin(KDSLogin::loginToSocialCommunityWithType(KDSSocialCommunityTypeTwitter));
    EXPECT_EQ(refused->status, KDSCompletionStatusFailed);
    EXPECT_EQ(refused->errorCode(), KDSErrorAccessRefused);
    // Alerts accumulate, so the refusal's alert is the second.
    ASSERT_TRUE(waitUntil([&] { return alerts->shownAlerts().size() == 2; }));
    EXPECT_EQ(alerts->shownAlerts()[1].title, "Access denied");
    EXPECT_EQ(alerts->shownAlerts()[1].message, "You must grant Pulsory access to your Twitter account in Settings.");
}

TEST_F(KDSLoginTest, MissingFacebookOptionsFailWithCodeThreeAndNothingElse)
{
    addFacebookAccount("ann", "t");
    const QVariantMap full = facebookLoginOptions();
    const struct {
        QString removedKey;
        QString description;
    } cases[] = {{KDSLoginOptionFacebookAppIdKey, "Facebook app id not set in the options dictionary."},
                 {KDSLoginOptionFacebookPermissionsKey, "Facebook permissions are not set in the options dictionary."},
                 {KDSLoginOptionFacebookAudienceKey, "Facebook audience not set in the options dictionary."}};
    // Each case drops one key from the full options, and the error names the missing key.
    for (const auto &c : cases) {
        QVariantMap options = full;
        options.remove(c.removedKey);
        auto result = runLogin(KDSLogin::loginToSocialCommunityWithType(KDSSocialCommunityTypeFacebook, options));
        EXPECT_EQ(result->status, KDSCompletionStatusFailed);
        EXPECT_EQ(result->errorCode(), KDSErrorMissingFacebookOption);
        EXPECT_EQ(result->error->localizedDescription(), c.description);
        EXPECT_FALSE(result->onMainThread);
    }
    // No options and no defaults: the app id is missing first.
    auto noDefaults = runLogin(KDSLogin::loginToSocialCommunityWithType(KDSSocialCommunityTypeFacebook));
    EXPECT_EQ(noDefaults->error->localizedDescription(), "Facebook app id not set in the options dictionary.");
    drainMainQueue();
    // Missing options fail before any prompt or alert.
    EXPECT_TRUE(prompter->asked.isEmpty());
    EXPECT_TRUE(alerts->shownAlerts().isEmpty());
}

TEST_F(KDSLoginTest, FactoriesDefaultsAndAudiencesByValue)
{
    // Types other than the two networks give no login, with or without options.
    EXPECT_EQ(KDSLogin::loginToSocialCommunityWithType(2), nullptr);
    EXPECT_EQ(KDSLogin::loginToSocialCommunityWithType(-1, facebookLoginOptions()), nullptr);

    QVariantMap defaults = facebookLoginOptions();
    // An audience text made elsewhere counts by its value.
    defaults[KDSLoginOptionFacebookAudienceKey] = QString("KDSLoginOptionFacebookAudience") + "Friends";
    KDSLogin::setDefaultOptions(defaults, KDSSocialCommunityTypeFacebook);
    KDSLogin::setDefaultOptions({{"ignored", 1}}, KDSSocialCommunityTypeTwitter);
    EXPECT_EQ(*KDSLogin::defaultOptionsForSocialCommunityWithType(KDSSocialCommunityTypeFacebook), defaults);
    // Only Facebook defaults are kept; the Twitter ones set above are not returned.
    EXPECT_FALSE(KDSLogin::defaultOptionsForSocialCommunityWithType(KDSSocialCommunityTypeTwitter));

    const auto login = std::dynamic_pointer_cast<KDSFacebookLogin>(KDSLogin::loginToSocialCommunityWithType(KDSSocialCommunityTypeFacebook));
    ASSERT_TRUE(login);
    EXPECT_EQ(login->appID(), SocialNetworkServer::kAppId);
    EXPECT_EQ(login->socialCommunityName(), "Facebook");
    EXPECT_EQ(KDSLoginAudience(login->audience()), SocialAudience::Friends);
    // An unknown audience text falls back to Everyone, and a missing post audience maps to the
    // Everyone login audience.
    EXPECT_EQ(KDSLoginAudience("anything else"), SocialAudience::Everyone);
    EXPECT_EQ(KDSLoginAudienceForPostAudience(KDSPostOptionFacebookAudienceOnlyMe), KDSLoginOptionFacebookAudienceOnlyMe);
    EXPECT_EQ(KDSLoginAudienceForPostAudience(QVariant()), KDSLoginOptionFacebookAudienceEveryone);

    addFacebookAccount("ann", "t");
    auto relogin = std::make_shared<HandlerResult>();
    // Relogin takes the default options, so the prompt carries the Friends audience set above.
    KDSLogin::reloginSocialCommunityType(KDSSocialCommunityTypeFacebook,
                                         [relogin](KDSCompletionStatus s, std::shared_ptr<KDSAccount> a, std::optional<KDNError> e) {
                                             relogin->record(s, std::move(a), std::move(e));
                                         });
    ASSERT_TRUE(relogin->wait());
    EXPECT_EQ(relogin->status, KDSCompletionStatusSucceeded);
    ASSERT_EQ(prompter->asked.size(), 1);
    EXPECT_EQ(prompter->asked[0].options.audience, SocialAudience::Friends);
}

TEST_F(KDSLoginTest, AlertTextsNameTheNetwork)
{
    const auto twitter = KDSLogin::loginToSocialCommunityWithType(KDSSocialCommunityTypeTwitter);
    // The failure alert offers OK and Settings, like the no-account alert.
    const Alert failed = twitter->alertViewWhenAuthenticationFailed();
    EXPECT_EQ(failed.title, "Couldn't connect to Twitter");
    EXPECT_EQ(failed.message, "Please check your Twitter account in Settings of your iOS device.");
    EXPECT_EQ(failed.buttons, (QStringList{"OK", "Settings"}));
    EXPECT_EQ(twitter->alertViewWhenNoAccountIsAvailable().title, "No Twitter Account");
}

TEST_F(KDSLoginTest, RenewalKeepsRejectionsAndFallsBackToALoginOfTheSameNetwork)
{
    KDSLogin::setDefaultOptions(facebookLoginOptions(), KDSSocialCommunityTypeFacebook);
    const SocialAccount ann = addFacebookAccount("ann", "t1");
    const SocialAccount tweeter = addTwitterAccount("tweeter", "tw", "tws");
    // Runs one renewal and waits for its handler.
    const auto renew = [](const std::shared_ptr<KDSAccount> &account) {
        auto result = std::make_shared<HandlerResult>();
        KDSLogin::renewCredentialsOfAccount(account, [result](KDSCompletionStatus s, std::shared_ptr<KDSAccount> a, std::optional<KDNError> e) {
            result->record(s, std::move(a), std::move(e));
        });
        EXPECT_TRUE(result->wait());
        return result;
    };

    // Renewed: a new object over the same account, its token read anew.
    auto account = std::make_shared<KDSAccount>(ann, store);
    // Changing the stored credential lets the test see the token read again on renewal.
    store->setCredential(ann, {"t1-renewed", ""});
    auto renewed = renew(account);
    EXPECT_EQ(renewed->status, KDSCompletionStatusSucceeded);
    // The result is a new KDSAccount object over the same store account.
    EXPECT_NE(renewed->account, account);
    EXPECT_EQ(renewed->account->account(), ann);
    EXPECT_EQ(renewed->account->oauthToken(), "t1-renewed");

    // Rejected: the store's error, and no new login.
    Keychain::shared().removeSecret(SocialAccountStore::kKeychainServicePrefix + "facebook", ann.identifier());
    // Removing the account's secret from the keychain is what makes this renewal rejected.
    auto rejected = renew(account);
    EXPECT_EQ(rejected->status, KDSCompletionStatusFailed);
    EXPECT_EQ(rejected->error->domain(), SocialAccountStore::ErrorDomain);
    EXPECT_TRUE(prompter->asked.isEmpty());

    // Failed (the account is gone): a login of the account's own network, whose account is wrapped.
    const SocialAccount gone = store->addAccount(SocialAccountType::Twitter, "old", {"x", "y"});
    // Removing the account right after adding it leaves an account object the store no longer has.
    // The Twitter login that follows wraps the remaining Twitter account.
    store->removeAccount(gone);
    auto viaLogin = renew(std::make_shared<KDSAccount>(gone, store));
    EXPECT_EQ(viaLogin->status, KDSCompletionStatusSucceeded);
    ASSERT_TRUE(viaLogin->account);
    EXPECT_EQ(viaLogin->account->account(), tweeter);
    ASSERT_EQ(prompter->asked.size(), 1);
    EXPECT_EQ(prompter->asked[0].accountType, SocialAccountType::Twitter);
}
