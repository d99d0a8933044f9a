// The engine when the user becomes another account while requests of the former one are under
// way: nothing of one account (session, id, profile, reply) reaches the other.
#include "network/EngineFixture.h"

#include "network/account/KDNLoadUserSuccessResponse.h"
#include "platform/NotificationCenter.h"

namespace {
// Counts what announces a loaded profile: the notification and the engine's block.
class ProfileAnnouncements {
public:
    explicit ProfileAnnouncements(KDNetworkEngine &engine)
    {
        m_token = NotificationCenter::defaultCenter().addObserver(KDNUserDataChanged, [this](const Notification &notification) {
            users.push_back(notification.userInfo.value(QStringLiteral("user")).value<KDNetworkUser>());
        });
        engine.setUserDataLoadedAfterReloginBlock([this](const std::shared_ptr<KDNLoadUserSuccessResponse> &) { ++blocks; });
    }

    std::vector<KDNetworkUser> users;
    int blocks = 0;

private:
    ObserverTokenPtr m_token;
};

void expectAccountChanged(const Outcome &outcome)
{
    ASSERT_EQ(outcome.events, QStringList{QStringLiteral("error")});
    EXPECT_EQ(outcome.error->httpStatusCode(), 0);
    ASSERT_TRUE(outcome.error->error().has_value());
    EXPECT_EQ(outcome.error->error()->domain(), KDNetworkErrorDomain);
    EXPECT_EQ(outcome.error->error()->code(), KDNetworkErrorAccountChanged);
}
}

TEST_F(EngineFixture, ALateLoginOfTheFormerAccountLeavesNothingBehind)
{
    ProfileAnnouncements announced(*engine);
    const quint64 ann = signIn(QStringLiteral("ann@example.org"), QStringLiteral("pw-ann"));
    server.enqueue(QStringLiteral("POST"), QStringLiteral("/auth/login"), TestServerReply::held());
    Outcome annRequest;
    add(annRequest, QStringLiteral("/private"));
    ASSERT_TRUE(waitUntil([&] { return server.requestCountTo(QStringLiteral("/auth/login")) == 1; }));

    // Bob becomes the user while Ann's re-login is on its way; then the server lets it through.
    const quint64 bob = signIn(QStringLiteral("bob@example.org"), QStringLiteral("pw-bob"));
    server.releaseHeld();
    ASSERT_TRUE(waitFor(annRequest));
    ASSERT_TRUE(waitUntil([&] { return engine->operationCount() == 0; }));
    drainMainQueue();
    expectAccountChanged(annRequest);
    EXPECT_EQ(server.requestsTo(QStringLiteral("/auth/login")).first().status, 200); // Ann's login took on the server
    EXPECT_EQ(engine->user()->email, QStringLiteral("bob@example.org"));
    EXPECT_EQ(engine->user()->globalId, 0u);
    EXPECT_EQ(engine->user()->firstname, QString());
    EXPECT_TRUE(announced.users.empty());
    EXPECT_EQ(announced.blocks, 0);
    EXPECT_EQ(server.requestCountTo(QStringLiteral("/users/%1").arg(ann)), 0);

    // Bob's next request runs in a session of his own: Ann's session cookie was never kept.
    Outcome bobRequest;
    add(bobRequest, QStringLiteral("/private"));
    ASSERT_TRUE(waitFor(bobRequest));
    ASSERT_EQ(bobRequest.events, QStringList{QStringLiteral("success")});
    EXPECT_EQ(bobRequest.success->dictionary().value(QStringLiteral("user")).toULongLong(), bob);
    for (const TestServerRequest &request : server.requests())
        EXPECT_NE(request.sessionUserId, ann) << request.path.toStdString();
    const QList<TestServerRequest> logins = server.requestsTo(QStringLiteral("/auth/login"));
    ASSERT_EQ(logins.size(), 2);
    EXPECT_EQ(logins[1].json().value(QStringLiteral("email")).toString(), QStringLiteral("bob@example.org"));
    ASSERT_TRUE(waitUntil([&] { return !announced.users.empty() && announced.blocks == 1; }));
    ASSERT_EQ(announced.users.size(), 1u);
    EXPECT_EQ(announced.users[0].globalId, bob);
    EXPECT_EQ(engine->user()->globalId, bob);
    engine->setUserDataLoadedAfterReloginBlock(nullptr);
}

TEST_F(EngineFixture, TheUserLoadOfTheFormerAccountIsNeitherSentNorAnnounced)
{
    ProfileAnnouncements announced(*engine);
    const quint64 ann = signIn(QStringLiteral("ann@example.org"), QStringLiteral("pw-ann"));
    // Ann's login takes; the request sent again after it is held until Bob is the user.
    server.enqueue(QStringLiteral("GET"), QStringLiteral("/private"), TestServerReply::json(401, {}));
    server.enqueue(QStringLiteral("GET"), QStringLiteral("/private"), TestServerReply::held());
    Outcome annRequest;
    add(annRequest, QStringLiteral("/private"));
    ASSERT_TRUE(waitUntil([&] { return server.requestCountTo(QStringLiteral("/private")) == 2; }));
    EXPECT_EQ(engine->user()->globalId, ann);

    signIn(QStringLiteral("bob@example.org"), QStringLiteral("pw-bob"));
    server.releaseHeld();
    ASSERT_TRUE(waitFor(annRequest));
    ASSERT_TRUE(waitUntil([&] { return engine->operationCount() == 0; }));
    drainMainQueue();
    expectAccountChanged(annRequest);
    EXPECT_EQ(server.requestCountTo(QStringLiteral("/users/%1").arg(ann)), 0);
    EXPECT_TRUE(announced.users.empty());
    EXPECT_EQ(announced.blocks, 0);
    EXPECT_EQ(engine->user()->email, QStringLiteral("bob@example.org"));
    EXPECT_EQ(engine->user()->globalId, 0u);
    engine->setUserDataLoadedAfterReloginBlock(nullptr);
}

TEST_F(EngineFixture, RepliesAndQueuedRequestsOfTheFormerAccountEndWithAnError)
{
    signIn(QStringLiteral("ann@example.org"), QStringLiteral("pw-ann"));

    // A reply already handed to the callback queue when the account changes.
    HeldDeliveries held(*engine);
    Outcome delivered;
    add(delivered);
    ASSERT_TRUE(waitUntil([&] { return engine->operationCount() == 0; }));
    signIn(QStringLiteral("bob@example.org"), QStringLiteral("pw-bob"));
    ASSERT_EQ(held.count(), 1u);
    held.runAll();
    expectAccountChanged(delivered);

    // A request under way and one still queued when the account changes: neither reply nor send.
    server.clearRequests();
    server.enqueue(QStringLiteral("GET"), QStringLiteral("/ping"), TestServerReply::held());
    Outcome running, queued;
    add(running);
    add(queued, QStringLiteral("/ping"), QStringLiteral("POST"), QVariantMap{{QStringLiteral("measurement"), 72}});
    ASSERT_TRUE(waitUntil([&] { return server.requestCount() == 1; }));
    signIn(QStringLiteral("carol@example.org"), QStringLiteral("pw-carol"));
    server.releaseHeld();
    ASSERT_TRUE(waitFor(running) && waitFor(queued));
    expectAccountChanged(running);
    expectAccountChanged(queued);
    EXPECT_EQ(server.requestCount(), 1);

    // Handing over the same account again changes nothing.
    KDNetworkUser same = *engine->user();
    same.firstname = QStringLiteral("Carol");
    Outcome before;
    add(before);
    engine->setUser(same);
    ASSERT_TRUE(waitFor(before));
    EXPECT_EQ(before.events, QStringList{QStringLiteral("success")});
}
