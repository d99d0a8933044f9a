#include "SocialTestSupport.h"

#include <QFile>

namespace {
struct AccessResult {
    std::atomic<bool> done{false};
    bool granted = false;
    std::optional<KDNError> error;
    bool onMainThread = true;
};

std::shared_ptr<AccessResult> requestAccess(SocialAccountStore &store, SocialAccountType type, const SocialAccessOptions &options)
{
    auto result = std::make_shared<AccessResult>();
    store.requestAccessToAccountsWithType(type, options, [result](bool granted, const std::optional<KDNError> &error) {
        result->granted = granted;
        result->error = error;
        result->onMainThread = MainQueue::isMain();
        result->done = true;
    });
    EXPECT_TRUE(waitUntil([result] { return result->done.load(); }));
    return result;
}
}

using SocialAccountStoreTest = SocialTest;

TEST_F(SocialAccountStoreTest, AccountsPersistWithTheirTokensOnlyInTheKeychain)
{
    const SocialAccount first = store->addAccount(SocialAccountType::Facebook, "ann", {"token-A-secret", ""});
    const SocialAccount second = store->addAccount(SocialAccountType::Twitter, "bob", {"token-B", "secret-B"});
    ASSERT_TRUE(first.isValid());
    ASSERT_TRUE(second.isValid());

    // A new store over the same file (a restart) lists them in order; the credentials come back.
    const std::shared_ptr<SocialAccountStore> reopened = SocialAccountStore::create();
    EXPECT_EQ(reopened->accountsWithAccountType(SocialAccountType::Facebook), QList<SocialAccount>{first});
    EXPECT_EQ(reopened->allAccounts(), (QList<SocialAccount>{first, second}));
    EXPECT_EQ(reopened->credentialForAccount(second)->oauthTokenSecret, "secret-B");

    QFile file(reopened->filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray contents = file.readAll();
    EXPECT_TRUE(contents.contains("ann"));
    EXPECT_FALSE(contents.contains("token-A-secret"));
    EXPECT_FALSE(contents.contains("secret-B"));

    EXPECT_TRUE(reopened->removeAccount(first));
    EXPECT_FALSE(store->credentialForAccount(first));
    EXPECT_EQ(store->allAccounts(), QList<SocialAccount>{second});
}

TEST_F(SocialAccountStoreTest, AccessIsAskedOncePerPermissionSetAndRemembered)
{
    store->addAccount(SocialAccountType::Facebook, "ann", {"t", ""});
    const SocialAccessOptions login{"app", {"email", "user_birthday"}, SocialAudience::OnlyMe};
    const SocialAccessOptions samePermissionsOtherOrder{"app", {"user_birthday", "email"}, SocialAudience::OnlyMe};
    const SocialAccessOptions publish{"app", {"publish_actions"}, SocialAudience::Friends};

    prompter->grants = true;
    auto first = requestAccess(*store, SocialAccountType::Facebook, login);
    EXPECT_TRUE(first->granted);
    EXPECT_FALSE(first->onMainThread) << "the store answers on its own thread";
    ASSERT_EQ(prompter->asked.size(), 1);
    EXPECT_EQ(prompter->asked[0].applicationName, "Pulsory");
    EXPECT_EQ(prompter->asked[0].options.permissions, login.permissions);

    prompter->grants = false;
    EXPECT_TRUE(requestAccess(*store, SocialAccountType::Facebook, samePermissionsOtherOrder)->granted);
    EXPECT_EQ(prompter->asked.size(), 1) << "the remembered answer is used";

    auto refused = requestAccess(*store, SocialAccountType::Facebook, publish);
    EXPECT_FALSE(refused->granted);
    EXPECT_FALSE(refused->error);
    EXPECT_EQ(prompter->asked.size(), 2) << "another permission set is asked anew";

    prompter->grants = true;
    EXPECT_FALSE(requestAccess(*SocialAccountStore::create(), SocialAccountType::Facebook, publish)->granted)
        << "the refusal is remembered across stores";
    EXPECT_EQ(prompter->asked.size(), 2);
}

TEST_F(SocialAccountStoreTest, NoAccountAnswersCodeSixWithoutAsking)
{
    store->addAccount(SocialAccountType::Facebook, "ann", {"t", ""});
    auto result = requestAccess(*store, SocialAccountType::Twitter, {});
    EXPECT_FALSE(result->granted);
    ASSERT_TRUE(result->error);
    EXPECT_EQ(result->error->domain(), SocialAccountStore::ErrorDomain);
    EXPECT_EQ(result->error->code(), SocialAccountStore::ErrorAccountNotFound);
    EXPECT_TRUE(prompter->asked.isEmpty());
}

TEST_F(SocialAccountStoreTest, RenewalHasThreeResults)
{
    const SocialAccount kept = store->addAccount(SocialAccountType::Facebook, "ann", {"t", ""});
    const SocialAccount emptied = store->addAccount(SocialAccountType::Facebook, "bob", {"t2", ""});
    const SocialAccount removed = store->addAccount(SocialAccountType::Facebook, "cid", {"t3", ""});
    Keychain::shared().removeSecret(SocialAccountStore::kKeychainServicePrefix + "facebook", emptied.identifier());
    store->removeAccount(removed);

    const struct {
        SocialAccount account;
        SocialAccountStore::RenewResult result;
    } cases[] = {{kept, SocialAccountStore::RenewResult::Renewed},
                 {emptied, SocialAccountStore::RenewResult::Rejected},
                 {removed, SocialAccountStore::RenewResult::Failed}};
    for (const auto &c : cases) {
        std::atomic<bool> done{false};
        SocialAccountStore::RenewResult result{};
        bool onMain = true;
        store->renewCredentialsForAccount(c.account, [&](SocialAccountStore::RenewResult r, const std::optional<KDNError> &) {
            result = r;
            onMain = MainQueue::isMain();
            done = true;
        });
        ASSERT_TRUE(waitUntil([&] { return done.load(); }));
        EXPECT_EQ(result, c.result) << c.account.username().toStdString();
        EXPECT_FALSE(onMain);
    }
}
