// The session module: the current user across launches, the hand-over of the login flow's user,
// the credentials it gives the server client and the notices its user delegates hear.
#include "ProfileTestSupport.h"

#include "network/account/KDNetworkUser.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

namespace {
QVariantMap profile(const QString &first, const QString &last)
{
    return {{QStringLiteral("firstName"), first}, {QStringLiteral("lastName"), last}, {QStringLiteral("height"), 1.72},
            {QStringLiteral("weight"), 64.5},     {QStringLiteral("gender"), QStringLiteral("F")},
            {QStringLiteral("avatarUrl"), QStringLiteral("http://127.0.0.1/a.png")}, {QStringLiteral("unit"), 1}};
}
}

class SessionModule : public AccountTest {
protected:
    QString storedId() { return UserDefaults::standard().stringForKey(KDMeModule::kUserLocalIdKey); }

    std::shared_ptr<RecordingUserDelegate> delegate = std::make_shared<RecordingUserDelegate>();
};

TEST_F(SessionModule, FirstLaunchMakesTheLocalUserAndALaterLaunchFindsIt)
{
    QString firstId;
    {
        auto module = makeModule();
        ASSERT_TRUE(module->currentUser());
        EXPECT_TRUE(module->currentUser()->isLocal());
        EXPECT_TRUE(module->shouldPresentLoginViewController());
        EXPECT_EQ(module->currentUser()->weightInKg(), 75.0f);
        firstId = module->currentUser()->objectId();
        EXPECT_EQ(storedId(), firstId);
        // The server client has the anonymous user.
        ASSERT_TRUE(engine->user());
        EXPECT_EQ(engine->user()->globalId, 0u);
        module->currentUser()->saveAndWait();
    }
    restart();
    auto module = makeModule();
    EXPECT_EQ(module->currentUser()->objectId(), firstId);
    EXPECT_EQ(KDDatabaseUser::findAll().size(), 1);
}

TEST_F(SessionModule, AStoredIdThatNamesNoRecordFallsBackToTheLocalUser)
{
    KDDatabaseUser::Ptr gone = KDDatabaseUser::createEntity();
    const QString goneId = gone->objectId();
    gone->deleteEntity();
    ASSERT_TRUE(gone->saveAndWait().ok());
    UserDefaults::standard().setValue(KDMeModule::kUserLocalIdKey, goneId);

    auto module = makeModule();
    ASSERT_TRUE(module->currentUser());
    EXPECT_TRUE(module->currentUser()->isLocal());
    EXPECT_NE(storedId(), goneId);
    EXPECT_EQ(storedId(), module->currentUser()->objectId());
    EXPECT_TRUE(env.logContains(QStringLiteral("no longer exists")));
}

TEST_F(SessionModule, LoginTakesTheRecordOfThatServerIdAndTheNewCredentials)
{
    const quint64 ann = server.addUser(QStringLiteral("ann@example.org"), QStringLiteral("secret1"), profile("Ann", "Lee"));
    // A record of the same account from an earlier login on this device, with an old password.
    KDDatabaseUser::Ptr earlier = KDDatabaseUser::createEntity();
    earlier->setGlobalId(ann);
    earlier->setEmail(QStringLiteral("ann@example.org"));
    earlier->setPassword(QStringLiteral("old-password"));
    earlier->setFirstname(QStringLiteral("Annie"));
    earlier->setImageURLString(QStringLiteral("http://127.0.0.1/old.png"));
    earlier->saveAndWait();

    struct Case {
        const char *name;
        quint64 id;
        QString email;
        QString password;
        QString expectedFirstname; // after the profile load, when one is made
        bool newRecord;
    };
    const quint64 bob = server.addUser(QStringLiteral("bob@example.org"), QStringLiteral("secret2"), profile("Bob", "Ray"));
    const Case cases[] = {
        // A record with that id exists: it becomes current with its own values (and keeps its
        // picture, so no profile load), but with the password just typed.
        {"stored record", ann, QStringLiteral("ann@example.org"), QStringLiteral("secret1"), QStringLiteral("Annie"), false},
        // A new account on this device: a new record from the flow's values, then the server's profile.
        {"new record", bob, QStringLiteral("bob@example.org"), QStringLiteral("secret2"), QStringLiteral("Bob"), true},
        // The id of the current user: the same record with the new password (it has a picture now,
        // so no load: the name stays).
        {"current user again", bob, QStringLiteral("bob@example.org"), QStringLiteral("secret3"), QStringLiteral("Bob"), false},
    };
    auto module = makeModule();
    module->addUserDelegate(delegate);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int recordsBefore = KDDatabaseUser::findAll().size();
        const QString currentBefore = module->currentUser()->objectId();
        KDDatabaseUser::Ptr working = workingUser(c.id, c.email, c.password);
        working->setFirstname(QStringLiteral("Typed"));
        delegate->notices.clear();

        module->userChangedTo(working);
        ASSERT_TRUE(settleEngine());

        const KDDatabaseUser::Ptr current = module->currentUser();
        EXPECT_EQ(current->globalId(), c.id);
        EXPECT_EQ(current->password(), c.password);
        EXPECT_EQ(current->firstname(), c.expectedFirstname);
        EXPECT_EQ(KDDatabaseUser::findAll().size(), recordsBefore + (c.newRecord ? 1 : 0));
        EXPECT_FALSE(module->shouldPresentLoginViewController());
        EXPECT_EQ(storedId(), current->objectId());
        if (std::string(c.name) == "current user again") {
            EXPECT_EQ(current->objectId(), currentBefore);
        }
        // The server client logs in again with what was just typed.
        ASSERT_TRUE(engine->user());
        EXPECT_EQ(engine->user()->globalId, c.id);
        EXPECT_EQ(engine->user()->password, c.password);
        EXPECT_EQ(delegate->notices.value(0), QStringLiteral("login %1").arg(c.id));
    }
    // The new record took the server's profile: figures and unit system too, credentials kept.
    const KDDatabaseUser::Ptr bobRecord = module->currentUser();
    EXPECT_EQ(bobRecord->lastname(), QStringLiteral("Ray"));
    EXPECT_NEAR(bobRecord->heightInCm(), 172.0f, 0.01);
    EXPECT_FALSE(bobRecord->usesMetricSystem());
    EXPECT_EQ(bobRecord->email(), QStringLiteral("bob@example.org"));
}

TEST_F(SessionModule, ALoginWithoutAPictureLoadsTheProfileAndTellsAnUpdate)
{
    const quint64 ann = server.addUser(QStringLiteral("ann@example.org"), QStringLiteral("secret1"), profile("Ann", "Lee"));
    auto module = makeModule();
    module->addUserDelegate(delegate);
    module->userChangedTo(workingUser(ann, QStringLiteral("ann@example.org"), QStringLiteral("secret1")));
    ASSERT_TRUE(settleEngine());
    // The update comes with the load's reply (and once more with the data the server client reloads
    // when it logs in again by itself for the load).
    ASSERT_GE(delegate->notices.size(), 2);
    EXPECT_EQ(delegate->notices.first(), QStringLiteral("login %1").arg(ann));
    for (const QString &notice : delegate->notices.mid(1))
        EXPECT_EQ(notice, QStringLiteral("update %1").arg(ann));
    EXPECT_EQ(module->currentUser()->firstname(), QStringLiteral("Ann"));
    EXPECT_EQ(module->currentUser()->imageURLString(), QStringLiteral("http://127.0.0.1/a.png"));
    EXPECT_EQ(module->currentUser()->password(), QStringLiteral("secret1"));

    // A failed load changes nothing and tells nothing.
    server.setUserData(ann, profile("Changed", "Name"));
    module->currentUser()->setImageURLString(QString());
    server.enqueue(QStringLiteral("GET"), QStringLiteral("/users/%1").arg(ann), TestServerReply::json(500, {}));
    delegate->notices.clear();
    module->userChangedTo(workingUser(ann, QStringLiteral("ann@example.org"), QStringLiteral("secret1")));
    ASSERT_TRUE(settleEngine());
    EXPECT_EQ(delegate->notices, QStringList{QStringLiteral("login %1").arg(ann)});
    EXPECT_EQ(module->currentUser()->firstname(), QStringLiteral("Ann"));
}

TEST_F(SessionModule, RemindLaterKeepsOrFindsALocalUserOnly)
{
    auto module = makeModule();
    module->addUserDelegate(delegate);
    const QString local = module->currentUser()->objectId();

    // Already local: nothing changes but the notice.
    module->loginModuleViewControllerDidFinishWithUser(nullptr, nullptr);
    drainMainQueue();
    EXPECT_EQ(module->currentUser()->objectId(), local);
    EXPECT_EQ(delegate->notices, QStringList{QStringLiteral("later 0")});

    // Signed in, then logged out: remind-later goes back to the local user, never to a signed-in
    // record that happens to have empty names.
    KDDatabaseUser::Ptr nameless = KDDatabaseUser::createEntity();
    nameless->setGlobalId(77);
    nameless->setFirstname(QString());
    nameless->setLastname(QString());
    nameless->saveAndWait();
    module->userChangedTo(workingUser(4242, QStringLiteral("cy@example.org"), QStringLiteral("secret9")));
    module->logoutUser();
    EXPECT_EQ(module->currentUser()->globalId(), 4242u); // the old user stays until the flow reports
    EXPECT_TRUE(storedId().isEmpty());
    drainMainQueue();
    delegate->notices.clear();
    module->loginModuleViewControllerDidFinishWithUser(nullptr, nullptr);
    drainMainQueue();
    EXPECT_EQ(module->currentUser()->objectId(), local);
    EXPECT_EQ(storedId(), local);
    EXPECT_EQ(engine->user()->globalId, 0u);
    EXPECT_EQ(delegate->notices, QStringList{QStringLiteral("later 0")});
}

TEST_F(SessionModule, LogoutForgetsTheIdSoTheNextLaunchIsAnonymous)
{
    auto module = makeModule();
    const QString local = module->currentUser()->objectId();
    module->addUserDelegate(delegate);
    module->userChangedTo(workingUser(4242, QStringLiteral("cy@example.org"), QStringLiteral("secret9")));
    module->currentUser()->saveAndWait();
    module->logoutUser();
    drainMainQueue();
    EXPECT_EQ(delegate->notices.value(0), QStringLiteral("login 4242"));
    EXPECT_TRUE(delegate->notices.contains(QStringLiteral("logout 4242")));
    // The server client still holds the user who logged out.
    EXPECT_EQ(engine->user()->globalId, 4242u);
    engine->cancelAllRequests();
    module.reset();

    restart();
    auto next = makeModule();
    EXPECT_EQ(next->currentUser()->objectId(), local);
    EXPECT_TRUE(next->shouldPresentLoginViewController());
}

TEST_F(SessionModule, DelegatesHearInOrderAfterTheServerClientHasTheNewUser)
{
    auto module = makeModule();
    auto second = std::make_shared<RecordingUserDelegate>();
    auto silent = std::make_shared<KDMeModuleUserDelegate>(); // answers nothing: skipped
    module->addUserDelegate(delegate);
    module->addUserDelegate(silent);
    module->addUserDelegate(second);
    module->addUserDelegate(delegate); // twice: told twice
    QList<quint64> engineUserSeen;
    delegate->onNotice = [&](const QString &) { engineUserSeen << engine->user()->globalId; };

    module->userChangedTo(workingUser(4242, QStringLiteral("cy@example.org"), QStringLiteral("secret9")));
    // Removing is queued behind the login notice, which still reaches the removed delegate.
    module->removeUserDelegate(second);
    module->logoutUser();
    drainMainQueue();
    engine->cancelAllRequests();

    EXPECT_EQ(delegate->notices, (QStringList{QStringLiteral("login 4242"), QStringLiteral("login 4242"),
                                              QStringLiteral("logout 4242"), QStringLiteral("logout 4242")}));
    EXPECT_EQ(second->notices, QStringList{QStringLiteral("login 4242")});
    EXPECT_EQ(engineUserSeen, (QList<quint64>{4242, 4242, 4242, 4242}));
}

TEST_F(SessionModule, FlowsItMadeForgetTheModuleWhenItGoes)
{
    auto module = makeModule();
    // A relogin flow, then a login flow that the module keeps in its place: the first still reports
    // to the module while both live.
    const std::unique_ptr<KDLoginModuleViewController> relogin(module->reloginViewController());
    const std::unique_ptr<KDLoginModuleViewController> login(module->loginViewController());
    EXPECT_EQ(relogin->loginDelegate(), module.get());
    EXPECT_EQ(login->loginDelegate(), module.get());

    module.reset();
    EXPECT_EQ(relogin->loginDelegate(), nullptr);
    EXPECT_EQ(login->loginDelegate(), nullptr);
    relogin->previousStep(nullptr); // its Logout reaches nobody
    drainMainQueue();
}

TEST_F(SessionModule, ReloadedUserDataIsMergedOnlyIntoTheUserItBelongsTo)
{
    const quint64 ann = server.addUser(QStringLiteral("ann@example.org"), QStringLiteral("secret1"), profile("Ann", "Lee"));
    auto module = makeModule();
    KDDatabaseUser::Ptr working = workingUser(ann, QStringLiteral("ann@example.org"), QStringLiteral("secret1"));
    working->setImageURLString(QStringLiteral("http://127.0.0.1/keep.png")); // no profile load on login
    module->userChangedTo(working);
    module->addUserDelegate(delegate);
    ASSERT_TRUE(settleEngine());
    delegate->notices.clear();

    // Another account's data (a reply that arrived after the account changed) is not merged.
    KDNetworkUser other;
    other.globalId = ann + 1;
    other.firstname = QStringLiteral("Mallory");
    NotificationCenter::defaultCenter().post(KDNUserDataChanged, nullptr, QVariant(), {{QStringLiteral("user"), QVariant::fromValue(other)}});
    drainMainQueue();
    EXPECT_EQ(module->currentUser()->firstname(), QString());
    EXPECT_TRUE(delegate->notices.isEmpty());

    // The server client logs in again by itself (the session expired) and posts the reloaded data.
    server.setUserData(ann, profile("Ann", "Reloaded"));
    server.expireSessions();
    bool loaded = false;
    engine->loadUserWithGlobalId(ann, [&](const auto &) { loaded = true; }, [&](const auto &) { loaded = true; });
    ASSERT_TRUE(waitUntil([&] { return loaded && delegate->notices.size() == 1; }, 10000));
    EXPECT_EQ(delegate->notices, QStringList{QStringLiteral("update %1").arg(ann)});
    EXPECT_EQ(module->currentUser()->lastname(), QStringLiteral("Reloaded"));
    EXPECT_EQ(module->currentUser()->password(), QStringLiteral("secret1"));
    EXPECT_EQ(module->currentUser()->email(), QStringLiteral("ann@example.org"));
}
