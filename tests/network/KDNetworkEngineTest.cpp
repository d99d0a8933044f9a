// The request engine against the test server: order, tries, re-login, failures, cancelling,
// limits, signing and session cookies.
#include "network/EngineFixture.h"

#include "network/account/KDNLoadUserSuccessResponse.h"
#include "network/account/KDNLoginSuccessResponse.h"
#include "platform/NotificationCenter.h"
#include "platform/Settings.h"

#include <QNetworkReply>
#include <QScopeGuard>

namespace {
// Collects the path of each recorded request in the order given, keeping repeats, so a test can
// compare the whole sequence of calls at once, for example /private, /auth/login, /private,
// /private, /users/7.
QStringList paths(const QList<TestServerRequest> &requests)
{
    QStringList list;
    for (const TestServerRequest &request : requests)
        list << request.path;
    return list;
}
}

// Only the first /ping gets the 150 ms delay. If the engine sent both requests at once, the second
// would arrive while the first was still waiting, and the time check at the end would fail.
TEST_F(EngineFixture, RequestsRunOneAfterAnotherAlsoAfterCancelAll)
{
    server.enqueue(QStringLiteral("GET"), QStringLiteral("/ping"), TestServerReply::delayed(150));
    Outcome first, second;
    add(first);
    add(second);
    ASSERT_TRUE(waitFor(first) && waitFor(second));
    EXPECT_EQ(first.events, QStringList{QStringLiteral("success")});
    EXPECT_EQ(second.events, QStringList{QStringLiteral("success")});
    QList<TestServerRequest> seen = server.requestsTo(QStringLiteral("/ping"));
    ASSERT_EQ(seen.size(), 2);
    // With the first request received at 0 ms and answered at 150 ms, the second must be received
    // at 150 ms or later. That holds only if it was sent after the first answer came back.
    EXPECT_GE(seen[1].receivedAtMs, seen[0].answeredAtMs);

    // A request held by the server is cancelled; the next two still run one at a time.
    server.clearRequests();
    server.enqueue(QStringLiteral("GET"), QStringLiteral("/ping"), TestServerReply::held());
    Outcome cancelled, third, fourth;
    add(cancelled);
    // Waiting until the server has seen the request makes sure the cancel hits a send already
    // under way, not one still waiting in the engine's queue.
    ASSERT_TRUE(waitUntil([&] { return server.requestCount() == 1; }));
    engine->cancelAllRequests();
    // The delayed reply is queued after the cancel, so it goes to the third request and not to the
    // cancelled one that already took the held reply.
    server.enqueue(QStringLiteral("GET"), QStringLiteral("/ping"), TestServerReply::delayed(150));
    add(third);
    add(fourth);
    ASSERT_TRUE(waitFor(third) && waitFor(fourth));
    EXPECT_EQ(cancelled.events, QStringList{QStringLiteral("dropped")});
    EXPECT_EQ(third.events, QStringList{QStringLiteral("success")});
    EXPECT_EQ(fourth.events, QStringList{QStringLiteral("success")});
    seen = server.requestsTo(QStringLiteral("/ping"));
    // The log was cleared before the cancelled request, so it holds three entries: the cancelled
    // one, then the third and the fourth. The time check compares the fourth against the third.
    ASSERT_EQ(seen.size(), 3);
    EXPECT_GE(seen[2].receivedAtMs, seen[1].answeredAtMs);
}

// Queued replies answer the matching requests in order. Once the two drops are used up, the
// route's normal reply answers the third try with pong true.
TEST_F(EngineFixture, TwoConnectionFailuresThenAReplyDeliverTheReply)
{
    server.enqueue(QStringLiteral("GET"), QStringLiteral("/ping"), TestServerReply::dropped());
    server.enqueue(QStringLiteral("GET"), QStringLiteral("/ping"), TestServerReply::dropped());
    Outcome outcome;
    auto operation = add(outcome);
    ASSERT_TRUE(waitFor(outcome));
    ASSERT_EQ(outcome.events, QStringList{QStringLiteral("success")});
    EXPECT_EQ(outcome.success->httpStatusCode(), 200);
    EXPECT_EQ(outcome.success->dictionary().value(QStringLiteral("pong")), QVariant(true));
    EXPECT_EQ(server.requestCountTo(QStringLiteral("/ping")), 3);
    // The try count includes both failed tries, so three tries are allowed before the engine gives
    // up.
    EXPECT_EQ(operation->currentTryCount(), 3);
}

TEST_F(EngineFixture, FailureOnEveryTryGivesStatusZeroAndDropsTheQueuedRequests)
{
    // A request that never reached the server is tried three times, whatever its method.
    for (const QString &method : {QStringLiteral("GET"), QStringLiteral("POST")}) {
        SCOPED_TRACE(method.toStdString());
        // A held request keeps the queue busy until both are queued: a refused connection fails
        // its three tries faster than the next request could be added.
        server.configure(*engine);
        server.enqueue(QStringLiteral("GET"), QStringLiteral("/ping"), TestServerReply::held());
        Outcome blocker;
        add(blocker);
        // The blocker must have reached the server, so it is the request under way while the next
        // two are added behind it.
        ASSERT_TRUE(waitUntil([&] { return server.requestCountTo(QStringLiteral("/ping")) > 0; }));
        server.clearRequests();
        // Nothing listens on this port, so every try is refused before any byte is sent. This is
        // why a POST is tried three times here too.
        engine->setServerDomain(QStringLiteral("http://127.0.0.1:%1/webapps/services").arg(TestServer::unusedPort()));
        Outcome failing, queued;
        // Only the POST pass carries a body, {"a": 1}; the GET pass sends none.
        auto operation = add(failing, QStringLiteral("/ping"), method,
                             method == QLatin1String("POST") ? std::optional<QVariantMap>(QVariantMap{{QStringLiteral("a"), 1}})
                                                             : std::nullopt);
        add(queued);
        // Releasing the blocker lets the queue move on to the failing request, which now uses the
        // unused port.
        server.releaseHeld();
        // The blocker's own reply may still be on its way when the failure drops it: either is fine.
        ASSERT_TRUE(waitFor(blocker) && waitFor(failing) && waitFor(queued));
        ASSERT_EQ(failing.events, QStringList{QStringLiteral("error")});
        EXPECT_EQ(failing.error->httpStatusCode(), 0);
        ASSERT_TRUE(failing.error->error().has_value());
        EXPECT_EQ(failing.error->error()->domain(), KDNetworkConnectionErrorDomain);
        EXPECT_EQ(failing.error->error()->code(), QNetworkReply::ConnectionRefusedError);
        EXPECT_EQ(operation->currentTryCount(), 3);
        // After a request fails on every try, the one queued behind it ends as dropped and gets
        // neither success nor error.
        EXPECT_EQ(queued.events, QStringList{QStringLiteral("dropped")});
    }

    // The engine goes on with requests added afterwards.
    server.configure(*engine);
    // Runs after the loop with the engine on the test server again, and shows the drops did not
    // leave the engine stuck.
    Outcome later;
    add(later);
    ASSERT_TRUE(waitFor(later));
    EXPECT_EQ(later.events, QStringList{QStringLiteral("success")});
}

// Each case gives the number of times the server should see the request and whether it should end
// in success. Only the GET case may be sent a second time.
TEST_F(EngineFixture, ARequestThatMayHaveReachedTheServerIsSentAgainOnlyWhenItIsAGet)
{
    // Fields: name labels the trace, sends is the expected count of the request at the server, and
    // succeeds says which outcome to expect.
    const struct {
        const char *name;
        QString method;
        QString path;
        std::optional<QVariantMap> body;
        TestServerReply reply;
        int sends;
        bool succeeds;
    } cases[] = {
        {"registration handled, then the connection reset", QStringLiteral("POST"), QStringLiteral("/auth/register"),
         QVariantMap{{QStringLiteral("email"), QStringLiteral("new@example.org")}, {QStringLiteral("password"), QStringLiteral("pw")}},
         TestServerReply::handledThenReset(), 1, false},
        {"POST without a body, handled, then reset", QStringLiteral("POST"), QStringLiteral("/auth/logout"), std::nullopt,
         TestServerReply::handledThenReset(), 1, false},
        {"POST whose reply broke off", QStringLiteral("POST"), QStringLiteral("/ping"), QVariantMap{{QStringLiteral("a"), 1}},
         TestServerReply::dropped(), 1, false},
        {"POST that timed out after it was sent", QStringLiteral("POST"), QStringLiteral("/ping"),
         QVariantMap{{QStringLiteral("a"), 1}}, TestServerReply::held(), 1, false},
        {"GET handled, then reset", QStringLiteral("GET"), QStringLiteral("/ping"), std::nullopt,
         TestServerReply::handledThenReset(), 2, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A held reply never comes, so its short time-out always passes (scaled, so that even a slow
        // machine has sent the request by then); the others must not meet theirs, or a GET would be
        // sent more often than the case says.
        engine->setRequestTimeoutMilliseconds(c.reply.holdUntilReleased ? scaledTimeout(500) : scaledTimeout(10000));
        server.clearRequests();
        server.enqueue(c.method, c.path, c.reply);
        Outcome outcome, queued;
        add(outcome, c.path, c.method, c.body);
        // The queued=1 query marks the second request, so the counting below can tell it apart
        // from the case's own /ping requests.
        add(queued, QStringLiteral("/ping?queued=1"));
        ASSERT_TRUE(waitFor(outcome) && waitFor(queued));
        // The held case has ended by its time-out while the server still keeps its reply.
        // Releasing it here frees the server for the next case.
        server.releaseHeld();
        int sends = 0;
        // Counts only requests with the case's method and without the queued marker. In the POST
        // /ping cases, for example, the queued GET is left out on both grounds.
        for (const TestServerRequest &request : server.requestsTo(c.path))
            sends += request.method == c.method && !request.query.hasQueryItem(QStringLiteral("queued")) ? 1 : 0;
        // The reset GET is counted twice: the reset first send and a second send that the route
        // answers normally. Every POST is counted once.
        EXPECT_EQ(sends, c.sends);
        // The server was reached: what waits behind the request still runs.
        EXPECT_EQ(queued.events, QStringList{QStringLiteral("success")});
        if (c.succeeds) {
            EXPECT_EQ(outcome.events, QStringList{QStringLiteral("success")});
            continue;
        }
        ASSERT_EQ(outcome.events, QStringList{QStringLiteral("error")});
        EXPECT_EQ(outcome.error->httpStatusCode(), 0);
        ASSERT_TRUE(outcome.error->error().has_value());
        // Unlike the refused connection earlier, which is reported in the connection error domain,
        // a request that may have been handled gets the engine's own outcome-unknown code.
        EXPECT_EQ(outcome.error->error()->domain(), KDNetworkErrorDomain);
        EXPECT_EQ(outcome.error->error()->code(), KDNetworkErrorOutcomeUnknown);
    }
    // The registration took effect on the server even though the client only saw an error.
    EXPECT_TRUE(server.hasUserWithEmail(QStringLiteral("new@example.org")));
}

TEST_F(EngineFixture, RefusedSessionLeadsToLoginOwnRequestAgainAndUserLoad)
{
    // Runs the same re-login path for both ways the server refuses a request without a session: an
    // authentication challenge and a plain 401.
    for (const TestServer::Refusal refusal : {TestServer::Refusal::Challenge, TestServer::Refusal::Status401}) {
        SCOPED_TRACE(refusal == TestServer::Refusal::Challenge ? "challenge" : "401");
        server.clearRequests();
        // Expiring the sessions makes the next /private refused, so the engine has to log in
        // again.
        server.expireSessions();
        server.setUnauthenticatedRefusal(refusal);
        // Each pass signs in its own account, so the user id checked below belongs to that pass.
        const QString email = refusal == TestServer::Refusal::Challenge ? QStringLiteral("c@example.org") : QStringLiteral("p@example.org");
        const quint64 id = signIn(email);

        std::vector<std::shared_ptr<KDNLoadUserSuccessResponse>> reloaded;
        // Records each user load that follows a re-login. It is cleared at the end of the pass, so
        // it never refers to a vector that has gone out of scope.
        engine->setUserDataLoadedAfterReloginBlock([&](const std::shared_ptr<KDNLoadUserSuccessResponse> &response) {
            reloaded.push_back(response);
        });
        std::vector<Notification> changes;
        ObserverTokenPtr token = NotificationCenter::defaultCenter().addObserver(
            KDNUserDataChanged, [&](const Notification &notification) { changes.push_back(notification); });

        // After the login the first try of the request again is dropped, so the request needs
        // its third counted try: the login must not have used one up.
        server.enqueue(QStringLiteral("GET"), QStringLiteral("/private"), refusal == TestServer::Refusal::Challenge
                           ? TestServerReply::challenge()
                           : TestServerReply::json(401, {}));
        // Expected sequence: /private refused, /auth/login, /private dropped, then /private
        // answered by the route, then /users/<id>. That makes three /private tries, so the login
        // must not have taken one of them.
        server.enqueue(QStringLiteral("GET"), QStringLiteral("/private"), TestServerReply::dropped());
        Outcome outcome;
        auto operation = add(outcome, QStringLiteral("/private"));
        ASSERT_TRUE(waitFor(outcome));
        ASSERT_EQ(outcome.events, QStringList{QStringLiteral("success")});
        EXPECT_EQ(outcome.success->dictionary().value(QStringLiteral("user")).toULongLong(), id);
        // The user data notification may arrive after the success callback, so the test waits for
        // it instead of checking at once.
        ASSERT_TRUE(waitUntil([&] { return !changes.empty(); }));

        // The user load to /users/<id> comes last, after the request itself has been sent again
        // and answered.
        EXPECT_EQ(paths(server.requests()),
                  (QStringList{QStringLiteral("/private"), QStringLiteral("/auth/login"), QStringLiteral("/private"),
                               QStringLiteral("/private"), QStringLiteral("/users/%1").arg(id)}));
        EXPECT_EQ(engine->user()->globalId, id);
        EXPECT_EQ(engine->user()->firstname, QStringLiteral("Ann"));
        ASSERT_EQ(changes.size(), 1u);
        // The notification names the operation whose refused request led to the re-login as its
        // sender.
        EXPECT_EQ(changes[0].sender, operation.get());
        const KDNetworkUser changed = changes[0].userInfo.value(QStringLiteral("user")).value<KDNetworkUser>();
        EXPECT_EQ(changed.globalId, id);
        EXPECT_EQ(changed.firstname, QStringLiteral("Ann"));
        // The height of 170 cm and the names Ann and Lee are the values the server returns for the
        // loaded user.
        EXPECT_FLOAT_EQ(changed.heightInCm, 170.0f);
        ASSERT_TRUE(waitUntil([&] { return reloaded.size() == 1; }));
        EXPECT_EQ(reloaded[0]->user().lastname, QStringLiteral("Lee"));
        // Neither the password nor the secret nor a signature reached the log.
        const QString log = environment.logLines().join(QLatin1Char('\n'));
        EXPECT_FALSE(log.contains(QStringLiteral("secret-pw")));
        EXPECT_FALSE(log.contains(TestServer::kAppSecret));
        // Each request's x-auth-token header carries its signature, and none of these values may
        // appear in the log.
        for (const TestServerRequest &request : server.requests())
            EXPECT_FALSE(log.contains(QString::fromLatin1(request.header("x-auth-token"))));
        engine->setUserDataLoadedAfterReloginBlock(nullptr);
    }
}

// In both cases the request is sent three times and the server takes every login, but there are
// only two logins.
TEST_F(EngineFixture, EverySuccessfulLoginGivesItsTryBack)
{
    const quint64 id = signIn();
    const TestServerReply refused = TestServerReply::json(401, {});
    const struct {
        const char *name;
        QList<TestServerReply> privateReplies;
        QStringList events;
        int privateSends;
        int logins;
    } cases[] = {
        // Two logins, each after a refused try: the request still gets its third try.
        {"second login, then the third try", {refused, refused}, {QStringLiteral("success")}, 3, 2},
        // A server that takes every login but refuses the request: three tries of it, then status 0.
        {"every try refused", {refused, refused, refused}, {QStringLiteral("error")}, 3, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        server.expireSessions();
        for (const TestServerReply &reply : c.privateReplies)
            server.enqueue(QStringLiteral("GET"), QStringLiteral("/private"), reply);
        Outcome outcome;
        add(outcome, QStringLiteral("/private"));
        ASSERT_TRUE(waitFor(outcome));
        // Waiting until no operation is left means the logins have finished too, before the login
        // count is read.
        ASSERT_TRUE(waitUntil([&] { return engine->operationCount() == 0; }));
        EXPECT_EQ(outcome.events, c.events);
        EXPECT_EQ(server.requestCountTo(QStringLiteral("/private")), c.privateSends);
        EXPECT_EQ(server.requestCountTo(QStringLiteral("/auth/login")), c.logins);
        // The success carries the signed-in user's id; the failure reports status 0.
        if (outcome.success)
            EXPECT_EQ(outcome.success->dictionary().value(QStringLiteral("user")).toULongLong(), id);
        else
            EXPECT_EQ(outcome.error->httpStatusCode(), 0);
    }
}

// The login's own failure becomes the outcome of the request that needed it. A 402 also runs the
// authentication-failed block.
TEST_F(EngineFixture, RefusedLoginEndsWithTheLoginsOutcome)
{
    struct Case {
        const char *name;
        QList<TestServerReply> loginReplies;
        int expectedStatus;
        QStringList expectedEvents;
    };
    const QList<Case> cases = {
        {"401 on every try", {TestServerReply::json(401, {}), TestServerReply::json(401, {})}, 0,
         {QStringLiteral("error")}},
        {"402", {TestServerReply::json(402, {})}, 402, {QStringLiteral("error"), QStringLiteral("authFailed")}},
        {"2xx without a user id", {TestServerReply::json(200, {{QStringLiteral("userId"), QStringLiteral("none")}})}, 200,
         {QStringLiteral("error")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        signIn(QStringLiteral("%1@example.org").arg(QString::fromLatin1(c.name).left(3)));
        Outcome outcome;
        engine->setUserAuthenticationFailedBlock([&] { outcome.events << QStringLiteral("authFailed"); });
        for (const TestServerReply &reply : c.loginReplies)
            server.enqueue(QStringLiteral("POST"), QStringLiteral("/auth/login"), reply);
        add(outcome, QStringLiteral("/private"));
        ASSERT_TRUE(waitFor(outcome));
        // The authentication-failed block shows up in the events after the error. Draining the
        // main queue lets it run before the events are compared.
        drainMainQueue();
        EXPECT_EQ(outcome.events, c.expectedEvents);
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->httpStatusCode(), c.expectedStatus);
        EXPECT_EQ(engine->user()->globalId, 0u); // no login took
        // With the login failed, no user load is started, not even one for id 0.
        EXPECT_EQ(server.requestCountTo(QStringLiteral("/users/0")), 0);
        engine->setUserAuthenticationFailedBlock(nullptr);
    }
}

// The 402 always reports its error first. The authentication-failed block follows only if it was
// installed when the request was queued.
TEST_F(EngineFixture, PaymentRequiredRunsTheErrorBlockThenTheAuthenticationFailureBlock)
{
    const struct {
        const char *name;
        bool installed;
        bool errorBlockCancelsAll; // as the application does when a login is no longer valid
    } cases[] = {{"with block", true, false}, {"without block", false, false}, {"error block cancels all", true, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const bool installed = c.installed;
        Outcome outcome;
        // The block is chosen per case before the request is queued. A null block is the case
        // without a block.
        engine->setUserAuthenticationFailedBlock(installed ? KDNetworkEngine::UserAuthenticationFailedBlock(
                                                                 [&] { outcome.events << QStringLiteral("authFailed"); })
                                                           : nullptr);
        server.enqueue(QStringLiteral("GET"), QStringLiteral("/ping"), TestServerReply::json(402, {}));
        auto operation = add(outcome);
        if (c.errorBlockCancelsAll) {
            // Replaces the error callback with one that also cancels every request. The expected
            // events show the failure block still runs after that cancel.
            operation->setErrorBlock([&](const std::shared_ptr<KDNErrorResponse> &response) {
                outcome.events << QStringLiteral("error");
                outcome.error = response;
                engine->cancelAllRequests();
            });
        }
        // Blocks installed after queueing do not reach the request.
        engine->setUserAuthenticationFailedBlock([&] { outcome.events << QStringLiteral("late"); });
        ASSERT_TRUE(waitFor(outcome));
        drainMainQueue();
        // The late block never appears: without a block at queue time only the error is recorded,
        // and with one the earlier block is the one that runs.
        EXPECT_EQ(outcome.events, installed ? (QStringList{QStringLiteral("error"), QStringLiteral("authFailed")})
                                            : QStringList{QStringLiteral("error")});
        EXPECT_EQ(outcome.error->httpStatusCode(), 402);
        ASSERT_TRUE(outcome.error->error().has_value());
        EXPECT_EQ(outcome.error->error()->domain(), KDNetworkErrorDomain);
        // The error code equals the HTTP status, 402, in the engine's own error domain.
        EXPECT_EQ(outcome.error->error()->code(), 402);
    }
}

TEST_F(EngineFixture, CancelledRequestsNeverCallBack)
{
    // Cancelled while the send is under way.
    server.enqueue(QStringLiteral("GET"), QStringLiteral("/ping"), TestServerReply::held());
    Outcome during;
    add(during);
    // The request must have reached the server, so the cancel breaks off a send that is under way.
    ASSERT_TRUE(waitUntil([&] { return server.requestCount() == 1; }));
    engine->cancelAllRequests();
    // Waiting for it ends although the server still holds the reply: the send was broken off.
    engine->waitUntilAllRequestsAreFinished();
    EXPECT_EQ(engine->operationCount(), 0);
    Outcome after;
    add(after);
    ASSERT_TRUE(waitFor(after));
    // The held reply is released only after the next request has finished. Draining then shows
    // whether any late callback for the cancelled request still arrives.
    server.releaseHeld();
    drainMainQueue();
    EXPECT_EQ(during.events, QStringList{QStringLiteral("dropped")});
    EXPECT_EQ(after.events, QStringList{QStringLiteral("success")});

    // Cancelled after the reply was handed to the callback queue but before it was delivered.
    HeldDeliveries held(*engine);
    Outcome delivered;
    add(delivered);
    // No operation is left, so the request has finished and its callback is waiting among the held
    // deliveries.
    ASSERT_TRUE(waitUntil([&] { return engine->operationCount() == 0; }));
    engine->cancelAllRequests();
    ASSERT_NE(held.count(), 0u);
    // Running the held deliveries after the cancel gives no success callback; the request records
    // only dropped.
    held.runAll();
    EXPECT_EQ(delivered.events, QStringList{QStringLiteral("dropped")});
}

// When there are no credentials to log in with, the refused request and the request queued behind
// it are both dropped without any login being tried.
TEST_F(EngineFixture, NoCredentialsForALoginDropsEveryRequest)
{
    server.setUnauthenticatedRefusal(TestServer::Refusal::Challenge);
    int asked = 0;
    engine->setUserCredentialsMissingBlock([&] { ++asked; });
    const struct {
        const char *name;
        std::function<void()> setUp;
        // Of the three cases, only the one with a signed-in account and an unknown password asks
        // the owner for credentials.
        int asks; // the owner is asked for the password of a signed-in account only
    } cases[] = {
        {"anonymous user", [&] { engine->setUser(KDNetworkUser()); }, 0},
        {"after a logout", [&] {
             signIn();
             // After signing in, the credentials are dropped again, which gives the same state as
             // after a logout.
             engine->dropCredentials();
         }, 0},
        {"a signed-in account whose password is not known here", [&] {
             // A user with an id and an email but no password given to the engine, as after a
             // restart.
             KDNetworkUser restarted;
             restarted.globalId = server.addUser(QStringLiteral("cy@example.org"), QStringLiteral("pw-cy"));
             restarted.email = QStringLiteral("cy@example.org");
             engine->setUser(restarted);
         }, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        // The counter is reset on each pass, so the count compared below belongs to this case
        // alone.
        asked = 0;
        c.setUp();
        // The refusal is held until the second request is queued behind it.
        server.enqueue(QStringLiteral("GET"), QStringLiteral("/private"), TestServerReply::held());
        Outcome refused, queued;
        add(refused, QStringLiteral("/private"));
        add(queued);
        // Releasing the refusal only after the server has seen the request makes sure the second
        // request is already waiting behind it.
        ASSERT_TRUE(waitUntil([&] { return server.requestCountTo(QStringLiteral("/private")) == 1; }));
        server.releaseHeld();
        ASSERT_TRUE(waitFor(refused) && waitFor(queued));
        EXPECT_EQ(refused.events, QStringList{QStringLiteral("dropped")});
        EXPECT_EQ(queued.events, QStringList{QStringLiteral("dropped")});
        EXPECT_EQ(server.requestCountTo(QStringLiteral("/auth/login")), 0);
        // Draining the main queue lets the missing-credentials block run before the count is
        // compared.
        drainMainQueue();
        EXPECT_EQ(asked, c.asks);
    }
}

TEST_F(EngineFixture, HugeUnreadableAndMissingRepliesEndInErrorResponses)
{
    TestServerReply huge;
    // The 100 MB body is generated by the server. The three variants add chunked sending and then
    // a content type the server would compress.
    huge.generatedBodyBytes = 100LL * 1024 * 1024;
    huge.contentType = "application/octet-stream"; // sent as it is, not compressed
    TestServerReply hugeChunked = huge;
    hugeChunked.generatedBodyChunked = true;
    TestServerReply compressible = hugeChunked;
    compressible.contentType = "application/json"; // the server would compress it if asked to
    // One held reply for each of the three tries, so every try of the never-answered case waits
    // until its time-out.
    TestServerReply silent = TestServerReply::held();
    const struct {
        const char *name;
        QList<TestServerReply> replies;
        int status;
        QString domain;
        qint64 code;
    } cases[] = {
        {"100 MB with a length", {huge}, 200, KDNetworkErrorDomain, KDNetworkErrorReplyTooLarge},
        {"100 MB chunked", {hugeChunked}, 200, KDNetworkErrorDomain, KDNetworkErrorReplyTooLarge},
        {"100 MB compressible", {compressible}, 200, KDNetworkErrorDomain, KDNetworkErrorReplyTooLarge},
        {"not JSON", {TestServerReply::raw(200, "<html>busy</html>", "text/html")}, 200, KDNetworkErrorDomain,
         KDNetworkErrorUnreadableReply},
        {"JSON but no object", {TestServerReply::raw(200, "[1,2]", "application/json")}, 200, KDNetworkErrorDomain,
         KDNetworkErrorUnreadableReply},
        {"never answers", {silent, silent, silent}, 0, KDNetworkConnectionErrorDomain, QNetworkReply::TimeoutError},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        for (const TestServerReply &reply : c.replies)
            server.enqueue(QStringLiteral("GET"), QStringLiteral("/ping"), reply);
        // A short time-out where the server never answers (held until released, so it always
        // passes; scaled, so that every try has been sent by then); the others must not need one
        // (reading 32 MB before giving up takes seconds, more in a sanitized build).
        engine->setRequestTimeoutMilliseconds(c.status == 0 ? scaledTimeout(500) : scaledTimeout(10000));
        Outcome outcome;
        add(outcome);
        // The wait of 40 s allows for a huge reply being read up to the limit and for three
        // time-outs in a row.
        ASSERT_TRUE(waitFor(outcome, 40000));
        ASSERT_EQ(outcome.events, QStringList{QStringLiteral("error")});
        EXPECT_EQ(outcome.error->httpStatusCode(), c.status);
        ASSERT_TRUE(outcome.error->error().has_value());
        EXPECT_EQ(outcome.error->error()->domain(), c.domain);
        EXPECT_EQ(outcome.error->error()->code(), c.code);
        // A reply that is too large or unreadable is not sent again, so one send. The
        // never-answered case is sent three times, once for each held reply.
        EXPECT_EQ(server.requestCountTo(QStringLiteral("/ping")), c.replies.size());
        // Frees the held replies so they do not answer a request in the next case.
        server.releaseHeld();
    }
}

// Each reply arrives in pieces, and the test checks whether the engine gives it more time for the
// bytes that actually arrive.
TEST_F(EngineFixture, OnlyBytesThatArriveExtendATry)
{
    // An idle time-out of one second (scaled): replies that move enough bytes finish, a drip ends
    // after about the idle time whatever length it announces, and is not tried again.
    engine->setRequestTimeoutMilliseconds(scaledTimeout(1000));
    const struct {
        const char *name;
        TestServerReply reply;
        bool succeeds;
    } cases[] = {
        // 32 KB earn two more seconds at the floor rate: eight pieces, one every 100 ms, arrive in time.
        {"32 KB in eight pieces", TestServerReply::dripping(32 * 1024, 100, 4 * 1024), true},
        {"a byte every 100 ms", TestServerReply::dripping(scaledTimeout(1000) / 50, 100), false},
        {"a byte every 100 ms announcing 8 MB", TestServerReply::dripping(8 * 1024 * 1024, 100), false},
    };
    // The outcomes are declared before the scope guard, so on an early exit the guard cancels and
    // drains while they still exist.
    Outcome outcomes[std::size(cases)];
    // A failed wait leaves a request under way: it is dropped before its outcome goes.
    const auto dropOnExit = qScopeGuard([this] {
        engine->cancelAllRequests();
        drainMainQueue();
    });
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto &c = cases[i];
        Outcome &outcome = outcomes[i];
        SCOPED_TRACE(c.name);
        server.clearRequests();
        server.enqueue(QStringLiteral("GET"), QStringLiteral("/ping"), c.reply);
        add(outcome);
        ASSERT_TRUE(waitFor(outcome, 20000));
        // A reply that ran out of time is not sent again, so each case reaches the server once.
        EXPECT_EQ(server.requestCountTo(QStringLiteral("/ping")), 1);
        if (c.succeeds) {
            ASSERT_EQ(outcome.events, QStringList{QStringLiteral("success")});
            // The JSON body is {"pad":"…"}, whose wrapping takes ten bytes. The pad string plus 10
            // therefore equals the body length.
            EXPECT_EQ(outcome.success->dictionary().value(QStringLiteral("pad")).toString().size() + 10, c.reply.body.size());
        } else {
            ASSERT_EQ(outcome.events, QStringList{QStringLiteral("error")});
            ASSERT_TRUE(outcome.error->error());
            EXPECT_EQ(outcome.error->error()->code(), QNetworkReply::TimeoutError);
        }
    }
}

TEST_F(EngineFixture, ADrippingReplyHoldsALaterRequestNoLongerThanItsIdleTime)
{
    // A synchronisation whose reply announces 8 MB and drips a byte now and then, and the settings
    // request queued behind it: the drip is cut off after about the idle time (the 8 MB would have
    // held the queue for more than eight minutes at the floor rate), and not sent again.
    engine->setRequestTimeoutMilliseconds(scaledTimeout(1000));
    // The drip announces 8 MB and sends one byte every 100 ms.
    server.enqueue(QStringLiteral("POST"), QStringLiteral("/ping"), TestServerReply::dripping(8 * 1024 * 1024, 100));
    Outcome dripping, later;
    // A failed wait leaves a request under way: it is dropped before its outcome goes.
    const auto dropOnExit = qScopeGuard([this] {
        engine->cancelAllRequests();
        drainMainQueue();
    });
    add(dripping, QStringLiteral("/ping"), QStringLiteral("POST"), QVariantMap{{QStringLiteral("sync"), 1}});
    add(later);
    // Only the later request is awaited. It can finish only once the drip has been cut off, so its
    // success shows the queue moved on.
    ASSERT_TRUE(waitFor(later, 20000));
    EXPECT_EQ(later.events, QStringList{QStringLiteral("success")});
    EXPECT_EQ(dripping.events, QStringList{QStringLiteral("error")});
    // Two sends to /ping: the dripping POST once and the later GET once. The POST was not sent
    // again.
    EXPECT_EQ(server.requestCountTo(QStringLiteral("/ping")), 2);
}

TEST_F(EngineFixture, ALoginOrLogoutNeverWaitsBehindAStalledRequest)
{
    signIn();
    // The held POST stays under way until it is released at the end.
    server.enqueue(QStringLiteral("POST"), QStringLiteral("/ping"), TestServerReply::held());
    Outcome stalled, login, logout;
    const auto dropOnExit = qScopeGuard([this] {
        engine->cancelAllRequests();
        drainMainQueue();
    });
    add(stalled, QStringLiteral("/ping"), QStringLiteral("POST"), QVariantMap{{QStringLiteral("sync"), 1}});
    ASSERT_TRUE(waitUntil([&] { return server.requestCountTo(QStringLiteral("/ping")) == 1; }));

    // Logs in again with the current user while the POST is still stalled at the server.
    engine->loginUser(*engine->user(), login.onSuccess<KDNLoginSuccessResponse>(), login.onError());
    ASSERT_TRUE(waitFor(login));
    EXPECT_EQ(login.events, QStringList{QStringLiteral("success")});
    engine->logoutWithSuccess(logout.onSuccess<KDNSuccessResponse>(), logout.onError());
    ASSERT_TRUE(waitFor(logout));
    EXPECT_EQ(logout.events, QStringList{QStringLiteral("success")});
    // Both the login and the logout finished while the stalled request was still open, so neither
    // waited behind it.
    EXPECT_FALSE(stalled.ended());

    server.releaseHeld();
    ASSERT_TRUE(waitFor(stalled));
    EXPECT_EQ(stalled.events, QStringList{QStringLiteral("success")});
}

TEST_F(EngineFixture, EachRequestHasAReplyLimitFittingWhatItExpects)
{
    const quint64 id = signIn();
    // A JSON reply with a 2 MB pad, valid as both a user reply and a login reply, so only its size
    // can make it fail.
    QVariantMap big{{QStringLiteral("userData"), QVariantMap{{QStringLiteral("firstName"), QStringLiteral("Ann")}}},
                    {QStringLiteral("userId"), id},
                    {QStringLiteral("pad"), QString(2 * 1024 * 1024, QLatin1Char('x'))}};
    const TestServerReply twoMegabytes = TestServerReply::json(200, big);
    const struct {
        const char *name;
        QString method;
        QString path;
        std::function<void(Outcome &)> call;
        bool accepted;
    } cases[] = {
        {"profile load (account reply)", QStringLiteral("GET"), QStringLiteral("/users/%1").arg(id),
         [&](Outcome &o) { engine->loadUserWithGlobalId(id, o.onSuccess<KDNLoadUserSuccessResponse>(), o.onError()); }, false},
        {"login inside another request", QStringLiteral("POST"), QStringLiteral("/auth/login"),
         [&](Outcome &o) { add(o, QStringLiteral("/private")); }, false},
        {"request without a limit of its own", QStringLiteral("GET"), QStringLiteral("/ping"),
         [&](Outcome &o) { add(o); }, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // With the sessions expired, the /private case needs a login first, and the queued 2 MB
        // reply answers that login.
        server.expireSessions();
        server.enqueue(c.method, c.path, twoMegabytes);
        Outcome outcome;
        c.call(outcome);
        ASSERT_TRUE(waitFor(outcome));
        if (c.accepted) {
            EXPECT_EQ(outcome.events, QStringList{QStringLiteral("success")});
            continue;
        }
        ASSERT_EQ(outcome.events, QStringList{QStringLiteral("error")});
        ASSERT_TRUE(outcome.error->error().has_value());
        // In the login case, the login's reply-too-large error becomes the outcome of the /private
        // request that needed the login.
        EXPECT_EQ(outcome.error->error()->code(), KDNetworkErrorReplyTooLarge);
    }
}

TEST_F(EngineFixture, EmptyBodyIsASuccessWithoutDictionary)
{
    // A 204 with an empty body.
    server.enqueue(QStringLiteral("GET"), QStringLiteral("/ping"), TestServerReply::raw(204, QByteArray()));
    Outcome outcome;
    add(outcome);
    ASSERT_TRUE(waitFor(outcome));
    ASSERT_EQ(outcome.events, QStringList{QStringLiteral("success")});
    EXPECT_EQ(outcome.success->httpStatusCode(), 204);
    // The success keeps the 204 status but has no dictionary, because there was nothing to parse.
    EXPECT_FALSE(outcome.success->responseDictionary().has_value());
}

TEST_F(EngineFixture, RedirectsAreFollowedOnlyWithinTheServer)
{
    // A second server stands in for another host. Its /ping route would answer with 200, so any
    // request that reached it would show in its count.
    TestServer elsewhere;
    elsewhere.addRoute(QStringLiteral("GET"), QStringLiteral("/ping"), false, [](const TestServerRequest &, const auto &) {
        return TestServerReply::json(200, {});
    });
    const struct {
        const char *name;
        QString location;
        QStringList events;
        int elsewhereRequests;
    } cases[] = {
        {"same server", server.baseURL() + QStringLiteral("/ping?version=1"), {QStringLiteral("success")}, 0},
        {"another host", elsewhere.baseURL() + QStringLiteral("/ping?version=1"), {QStringLiteral("error")}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        TestServerReply redirect = TestServerReply::json(302, {});
        // A 302 whose Location header points either back at the same server or at the other host.
        redirect.headers.append(qMakePair(QByteArray("Location"), c.location.toUtf8()));
        server.enqueue(QStringLiteral("GET"), QStringLiteral("/ping"), redirect);
        Outcome outcome;
        add(outcome);
        ASSERT_TRUE(waitFor(outcome));
        EXPECT_EQ(outcome.events, c.events);
        // The other host never receives a request in either case, so a redirect to it is not
        // followed.
        EXPECT_EQ(elsewhere.requestCount(), c.elsewhereRequests);
        if (outcome.error) {
            // The refused redirect is reported as an error that carries the 302 status.
            EXPECT_EQ(outcome.error->httpStatusCode(), 302);
        } else { // the followed request passed the server's signature check
            EXPECT_EQ(server.requests().last().status, 200);
        }
    }
}

TEST_F(EngineFixture, SessionCookieIsKeptForTheAccountAndClearedForAnother)
{
    // Ann's first request to /private leads to one login.
    const quint64 ann = signIn(QStringLiteral("ann@example.org"), QStringLiteral("pw-ann"));
    Outcome first;
    add(first, QStringLiteral("/private"));
    ASSERT_TRUE(waitFor(first));
    ASSERT_EQ(first.events, QStringList{QStringLiteral("success")});
    EXPECT_EQ(server.requestCountTo(QStringLiteral("/auth/login")), 1);

    // Same account handed over again (as the session module does after a login): the session stays.
    KDNetworkUser again = *engine->user();
    // The same account with a changed first name is handed to the engine again.
    again.firstname = QStringLiteral("Ann");
    engine->setUser(again);
    Outcome second;
    add(second, QStringLiteral("/private"));
    ASSERT_TRUE(waitFor(second));
    EXPECT_EQ(second.success->dictionary().value(QStringLiteral("user")).toULongLong(), ann);
    // Still one login: handing over the same account keeps the session cookie, and /private still
    // answers for Ann.
    EXPECT_EQ(server.requestCountTo(QStringLiteral("/auth/login")), 1);

    // Another account: the old session is not sent, the new user logs in.
    const quint64 bob = signIn(QStringLiteral("bob@example.org"), QStringLiteral("pw-bob"));
    Outcome third;
    add(third, QStringLiteral("/private"));
    ASSERT_TRUE(waitFor(third));
    EXPECT_EQ(third.success->dictionary().value(QStringLiteral("user")).toULongLong(), bob);
    // Bob's request needed a second login, and that login was sent with Bob's email rather than
    // reusing Ann's session.
    const QList<TestServerRequest> logins = server.requestsTo(QStringLiteral("/auth/login"));
    ASSERT_EQ(logins.size(), 2);
    EXPECT_EQ(logins[1].json().value(QStringLiteral("email")).toString(), QStringLiteral("bob@example.org"));
}

TEST_F(EngineFixture, PlainHttpNeedsASettingOfJsonTrue)
{
    // Only a JSON true turns plain http on; anything else keeps https only and says so.
    const struct {
        const char *name;
        QVariant value;
        bool allows;
        bool refusedLine;
    } cases[] = {
        {"true", true, true, false},
        {"false", false, false, false},
        {"missing", QVariant(), false, false},
        {"the text no", QStringLiteral("no"), false, true},
        {"the text true", QStringLiteral("true"), false, true},
        {"the number 1", 1, false, true},
        {"null", QVariant::fromValue(nullptr), false, true},
    };
    // The key is inserted only when the case has a value, so the missing case has no
    // allowPlainHttp entry. The line about true or false is logged only for values present that
    // are not booleans.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        environment.clearLog();
        QVariantMap serverSettings{{QStringLiteral("baseURL"), server.baseURL()},
                                   {QStringLiteral("applicationKey"), TestServer::kAppKey},
                                   {QStringLiteral("applicationSecret"), TestServer::kAppSecret},
                                   {QStringLiteral("version"), TestServer::kAppVersion}};
        if (c.value.isValid())
            serverSettings.insert(QStringLiteral("allowPlainHttp"), c.value);
        // The server's address is plain http, so whether requests can reach it depends only on
        // this setting.
        engine->configureFromSettings(Settings({{QStringLiteral("server"), serverSettings}}));
        EXPECT_EQ(engine->allowsPlainHttp(), c.allows);
        EXPECT_EQ(environment.logContains(QStringLiteral("\"server.allowPlainHttp\" must be true or false")), c.refusedLine);
        // The refused address is said on the console, at once and with each request.
        EXPECT_EQ(environment.logContains(QStringLiteral("is refused: it is plain http")), !c.allows);
        // The log is cleared between configuring and the request, so the check after the request
        // sees only the line logged for that request.
        environment.clearLog();
        Outcome outcome;
        add(outcome);
        ASSERT_TRUE(waitFor(outcome));
        EXPECT_EQ(outcome.events, QStringList{c.allows ? QStringLiteral("success") : QStringLiteral("error")});
        EXPECT_EQ(environment.logContains(QStringLiteral("is refused: it is plain http")), !c.allows);
        // A refused address is never contacted: the server records no /ping unless plain http is
        // allowed.
        EXPECT_EQ(server.requestCountTo(QStringLiteral("/ping")), c.allows ? 1 : 0);
        server.clearRequests();
    }
}
