/*
 * Tests SocialAccountStore through the SocialTest fixture, which provides store, prompter,
 * environment and logged. Accounts added to one store are read back by a fresh store over the same
 * file, with their tokens held only in the keychain. Access requests reach the prompter once per
 * account type and permission set, and the answer is remembered across stores and can be changed
 * afterwards. Renewal outcomes, unparsable files and the account-not-found error are covered too.
 * Access and renewal callbacks run off the main thread, so each wait polls a flag the callback
 * sets.
 */
#include "SocialTestSupport.h"

#include "platform/Bundle.h"

#include <QDir>
#include <QFile>

namespace {
// done is atomic because the store's thread sets it while waitUntil reads it; the other fields are
// read only after done is true.
struct AccessResult {
    std::atomic<bool> done{false};
    bool granted = false;
    std::optional<KDNError> error;
    bool onMainThread = true;
};

// Requests access and blocks until the callback has run. The result is held by a shared_ptr
// captured by value, so a callback that arrives after a timed-out wait still writes to live
// memory.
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
    // The first account has only a token, while the second has a token and a secret, so both
    // shapes are stored and read back.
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
    // The file holds user names but neither token nor secret.
    EXPECT_FALSE(contents.contains("token-A-secret"));
    EXPECT_FALSE(contents.contains("secret-B"));

    // Removed through the reopened store, yet the original store also no longer returns the
    // account or its credential.
    EXPECT_TRUE(reopened->removeAccount(first));
    EXPECT_FALSE(store->credentialForAccount(first));
    EXPECT_EQ(store->allAccounts(), QList<SocialAccount>{second});
}

TEST_F(SocialAccountStoreTest, AccessIsAskedOncePerPermissionSetAndRemembered)
{
    store->addAccount(SocialAccountType::Facebook, "ann", {"t", ""});
    // login and samePermissionsOtherOrder hold the same permissions in a different order and must
    // count as one set; publish is a different set.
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

    // The prompter would now refuse, so a grant here can only come from the remembered answer.
    prompter->grants = false;
    EXPECT_TRUE(requestAccess(*store, SocialAccountType::Facebook, samePermissionsOtherOrder)->granted);
    EXPECT_EQ(prompter->asked.size(), 1) << "the remembered answer is used";

    auto refused = requestAccess(*store, SocialAccountType::Facebook, publish);
    EXPECT_FALSE(refused->granted);
    EXPECT_FALSE(refused->error);
    EXPECT_EQ(prompter->asked.size(), 2) << "another permission set is asked anew";

    // The prompter is set to grant and the store is new, so a refusal can only come from stored
    // answers.
    prompter->grants = true;
    EXPECT_FALSE(requestAccess(*SocialAccountStore::create(), SocialAccountType::Facebook, publish)->granted)
        << "the refusal is remembered across stores";
    EXPECT_EQ(prompter->asked.size(), 2);
}

TEST_F(SocialAccountStoreTest, NoAccountAnswersCodeSixWithoutAsking)
{
    store->addAccount(SocialAccountType::Facebook, "ann", {"t", ""});
    // Only an account of the other type exists, so this request fails with ErrorAccountNotFound in
    // the store's error domain, and the prompter is never asked.
    auto result = requestAccess(*store, SocialAccountType::Twitter, {});
    EXPECT_FALSE(result->granted);
    ASSERT_TRUE(result->error);
    EXPECT_EQ(result->error->domain(), SocialAccountStore::ErrorDomain);
    EXPECT_EQ(result->error->code(), SocialAccountStore::ErrorAccountNotFound);
    EXPECT_TRUE(prompter->asked.isEmpty());
}

TEST_F(SocialAccountStoreTest, RenewalHasThreeResults)
{
    // Three accounts lead to three outcomes: kept still has its keychain entry and is renewed,
    // emptied has lost its secret and is rejected, and removed is no longer in the store and
    // fails.
    const SocialAccount kept = store->addAccount(SocialAccountType::Facebook, "ann", {"t", ""});
    const SocialAccount emptied = store->addAccount(SocialAccountType::Facebook, "bob", {"t2", ""});
    const SocialAccount removed = store->addAccount(SocialAccountType::Facebook, "cid", {"t3", ""});
    // The keychain service is the prefix followed by the lower-case type name, and entries are
    // keyed by account identifier.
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
        // Renewal, like access, answers off the main thread.
        EXPECT_FALSE(onMain);
    }
}

TEST_F(SocialAccountStoreTest, AnUnparsableFileIsKeptAsideNotWrittenOver)
{
    // One truncated JSON object and one valid JSON array that is not the expected object; both
    // must be treated as unparsable.
    const QByteArray damaged = R"({"accounts": [{"identifier": "a1", "type": "facebook", "username": "ann"})"; // cut off
    for (const QByteArray &contents : {damaged, QByteArray("[1, 2]")}) {
        QFile file(store->filePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(contents);
        file.close();

        // Reading the damaged file yields no accounts and sets the file aside as kFileName plus
        // .unparsable- and a suffix, logging both the failure and that name.
        EXPECT_TRUE(store->allAccounts().isEmpty());
        const QStringList aside = QDir(environment.dataDirectory()).entryList({SocialAccountStore::kFileName + ".unparsable-*"});
        ASSERT_EQ(aside.size(), 1) << contents.toStdString();
        QFile kept(QDir(environment.dataDirectory()).filePath(aside[0]));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), contents) << "kept as it was";
        EXPECT_TRUE(logged("does not parse")) << contents.toStdString();
        EXPECT_TRUE(logged(aside[0]));

        // The store starts afresh beside it.
        const SocialAccount added = store->addAccount(SocialAccountType::Twitter, "bob", {"t", "s"});
        // A new store reads back only the account added after the damaged file was set aside.
        EXPECT_EQ(SocialAccountStore::create()->allAccounts(), QList<SocialAccount>{added});
        // Both files are removed so the next contents start with no aside file and no account
        // file, which keeps the expected count of one aside file valid.
        QFile::remove(kept.fileName());
        QFile::remove(store->filePath());
    }
}

TEST_F(SocialAccountStoreTest, ARememberedAnswerCanBeChanged)
{
    store->addAccount(SocialAccountType::Facebook, "ann", {"t", ""});
    store->addAccount(SocialAccountType::Twitter, "bob", {"t", "s"});
    const SocialAccessOptions login{"app", {"user_birthday", "email"}, SocialAudience::OnlyMe};
    prompter->grants = false;
    EXPECT_FALSE(requestAccess(*store, SocialAccountType::Facebook, login)->granted);
    prompter->grants = true;
    EXPECT_TRUE(requestAccess(*store, SocialAccountType::Twitter, {})->granted);

    // One entry per remembered answer: the refused login for one type and the granted empty
    // request for the other.
    const QList<SocialAccountStore::AccessEntry> entries = store->accessEntries();
    ASSERT_EQ(entries.size(), 2);
    const auto facebook = std::find_if(entries.begin(), entries.end(),
                                       [](const auto &e) { return e.accountType == SocialAccountType::Facebook; });
    ASSERT_NE(facebook, entries.end());
    EXPECT_EQ(facebook->applicationName, Bundle::main().objectForInfoDictionaryKey("CFBundleDisplayName").toString());
    EXPECT_EQ(facebook->options.appId, "app");
    // The permissions come back sorted, although they were requested as user_birthday before
    // email.
    EXPECT_EQ(facebook->options.permissions, (QStringList{"email", "user_birthday"}));
    EXPECT_EQ(facebook->options.audience, SocialAudience::OnlyMe);
    EXPECT_FALSE(facebook->granted);

    // Allowed afterwards: the next login is granted without asking again.
    EXPECT_TRUE(store->setAccess(facebook->key, true));
    EXPECT_TRUE(requestAccess(*SocialAccountStore::create(), SocialAccountType::Facebook, login)->granted);
    EXPECT_EQ(prompter->asked.size(), 2);
    EXPECT_FALSE(store->setAccess("unknown|key", true)) << "only answers that were given";
}
