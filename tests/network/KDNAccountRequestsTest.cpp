// The account and user requests: what each sends and how its reply is read.
#include "network/EngineFixture.h"

#include "network/account/KDNCheckUserCredentialsSuccessResponse.h"
#include "network/account/KDNLoadUserSuccessResponse.h"
#include "network/account/KDNLoginSuccessResponse.h"
#include "network/account/KDNRegisterSuccessResponse.h"
#include "network/account/KDNUploadUserAvatarImageSuccessResponse.h"
#include "network/account/KDServerRequestCheckUserExist.h"
#include "network/account/KDServerRequestFacebookLogin.h"
#include "network/account/KDServerRequestUploadUserAvatarImage.h"
#include "platform/DeviceProfile.h"

namespace {
// Builds a user that carries only an e-mail address and a password, the two fields the login and
// registration cases vary. Every other field keeps KDNetworkUser's defaults.
KDNetworkUser emailUser(const QString &email, const QString &password)
{
    KDNetworkUser user;
    user.email = email;
    user.password = password;
    return user;
}
}

// Fixture for the account requests. It adds logIn so that tests needing a known engine user id and
// a live session all start from the same point.
class AccountRequests : public EngineFixture {
protected:
    // Logs the fixture's e-mail user in through the engine; answers its id.
    quint64 logIn()
    {
        signIn();
        Outcome outcome;
        engine->loginUser(*engine->user(), outcome.onSuccess<KDNLoginSuccessResponse>(), outcome.onError());
        EXPECT_TRUE(waitFor(outcome));
        EXPECT_EQ(outcome.events, QStringList{QStringLiteral("success")});
        // Drops the login's own request from the log, so tests that read server.requests().first()
        // see their own call and not this login.
        server.clearRequests();
        // Read after the success callback, so the id is the one the login wrote into the engine
        // user.
        return engine->user()->globalId;
    }
};

// Each case logs in a different way. It checks the reply's user id, that the engine user now holds
// that id, and the exact POST path and JSON body.
TEST_F(AccountRequests, LoginWithEmailOrTokenSetsTheEngineUsersId)
{
    const quint64 ann = server.addUser(QStringLiteral("ann@example.org"), QStringLiteral("pw"));
    // This account has an empty password, the token "token-123" and an id different from ann's, so
    // each case's expected id shows which account answered.
    const quint64 fb = server.addUser(QStringLiteral("fb@example.org"), QString(), {}, QStringLiteral("token-123"));
    KDNetworkUser social;
    social.facebookAccessToken = QStringLiteral("token-123");
    const struct {
        const char *name;
        std::function<void(Outcome &)> call;
        QString path;
        QVariantMap body;
        quint64 id;
    } cases[] = {
        {"e-mail", [&](Outcome &o) { engine->loginUser(emailUser(QStringLiteral("ann@example.org"), QStringLiteral("pw")), o.onSuccess<KDNLoginSuccessResponse>(), o.onError()); },
         QStringLiteral("/auth/login"), {{QStringLiteral("email"), QStringLiteral("ann@example.org")}, {QStringLiteral("password"), QStringLiteral("pw")}}, ann},
        {"access token", [&](Outcome &o) { engine->loginUserWithFacebookAccessToken(social, o.onSuccess<KDNLoginSuccessResponse>(), o.onError()); },
         QStringLiteral("/auth/loginFb"), {{QStringLiteral("accessToken"), QStringLiteral("token-123")}, {QStringLiteral("tokenType"), QStringLiteral("OAuth2.0")}}, fb},
        {"social request class", [&](Outcome &o) {
             // The request class is queued directly rather than through a login method, so the
             // engine user is set first. The case still expects the engine user's id to be filled
             // in.
             engine->setUser(social);
             auto request = std::make_shared<KDServerRequestFacebookLogin>(QStringLiteral("token-123"));
             // The block takes the base response type, yet the loop reads the result as
             // KDNLoginSuccessResponse, so this request must produce a login response.
             request->setSuccessBlock(o.onSuccess<KDNSuccessResponse>());
             request->setErrorBlock(o.onError());
             engine->addOperation(request);
         },
         QStringLiteral("/auth/loginFb"), {{QStringLiteral("accessToken"), QStringLiteral("token-123")}, {QStringLiteral("tokenType"), QStringLiteral("OAuth2.0")}}, fb},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        Outcome outcome;
        c.call(outcome);
        // ASSERT ends this case on a timeout, before the response is cast and dereferenced below.
        ASSERT_TRUE(waitFor(outcome));
        ASSERT_EQ(outcome.events, QStringList{QStringLiteral("success")});
        ASSERT_TRUE(outcome.successAs<KDNLoginSuccessResponse>());
        EXPECT_EQ(outcome.successAs<KDNLoginSuccessResponse>()->globalUserId(), c.id);
        EXPECT_EQ(engine->user()->globalId, c.id);
        // first() is this case's login request, because the log was cleared at the top of the
        // iteration.
        const TestServerRequest request = server.requests().first();
        EXPECT_EQ(request.method, QStringLiteral("POST"));
        EXPECT_EQ(request.path, c.path);
        EXPECT_EQ(request.json(), c.body);
    }
}

// Each case fails a login on purpose. It checks the reported status, whether a parsed error object
// came with it, and that the engine user's id stays 0.
TEST_F(AccountRequests, RefusedOrUnusableLoginIsAFailedCall)
{
    // This is the only account. The "wrong password" case has no canned reply, so the server's own
    // check refuses it with 402.
    server.addUser(QStringLiteral("ann@example.org"), QStringLiteral("pw"));
    const struct {
        const char *name;
        // When set, this reply is enqueued for /auth/login. These replies all answer 200, so they
        // show that a success status with an unusable userId still reaches the error callback.
        std::optional<TestServerReply> reply;
        QString password;
        int status;
        bool hasError;
        QStringList events;
    } cases[] = {
        {"wrong password", std::nullopt, QStringLiteral("nope"), 402, false, {QStringLiteral("error"), QStringLiteral("authFailed")}},
        {"no user id", TestServerReply::json(200, {{QStringLiteral("ok"), true}}), QStringLiteral("pw"), 200, true, {QStringLiteral("error")}},
        {"user id 0", TestServerReply::json(200, {{QStringLiteral("userId"), 0}}), QStringLiteral("pw"), 200, true, {QStringLiteral("error")}},
        {"user id null", TestServerReply::raw(200, R"({"userId": null})", "application/json"), QStringLiteral("pw"), 200, true, {QStringLiteral("error")}},
        // Out of range: no saturated or truncated id passes as a user's.
        {"user id 1e300", TestServerReply::raw(200, R"({"userId": 1e300})", "application/json"), QStringLiteral("pw"), 200, true, {QStringLiteral("error")}},
        {"user id 2^64", TestServerReply::raw(200, R"({"userId": 18446744073709551616})", "application/json"), QStringLiteral("pw"), 200, true, {QStringLiteral("error")}},
        {"user id 2^64 as text", TestServerReply::raw(200, R"({"userId": "18446744073709551616"})", "application/json"), QStringLiteral("pw"), 200, true, {QStringLiteral("error")}},
        {"user id with a fraction", TestServerReply::raw(200, R"({"userId": 12.5})", "application/json"), QStringLiteral("pw"), 200, true, {QStringLiteral("error")}},
        {"user id true", TestServerReply::raw(200, R"({"userId": true})", "application/json"), QStringLiteral("pw"), 200, true, {QStringLiteral("error")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.reply)
            server.enqueue(QStringLiteral("POST"), QStringLiteral("/auth/login"), *c.reply);
        Outcome outcome;
        // The block appends "authFailed" after "error". Only the refused password (402) expects
        // that second event.
        engine->setUserAuthenticationFailedBlock([&] { outcome.events << QStringLiteral("authFailed"); });
        engine->loginUser(emailUser(QStringLiteral("ann@example.org"), c.password), outcome.onSuccess<KDNLoginSuccessResponse>(), outcome.onError());
        ASSERT_TRUE(waitFor(outcome));
        // Runs queued main-queue work so that any auth-failed event is recorded before the event
        // list is compared.
        drainMainQueue();
        EXPECT_EQ(outcome.events, c.events);
        // 402 comes from the server's refusal. For the canned replies, the error keeps their
        // status of 200 even though the call failed.
        EXPECT_EQ(outcome.error->httpStatusCode(), c.status);
        // The refusal carries no parsed error object, while every unusable 200 reply does.
        EXPECT_EQ(outcome.error->error().has_value(), c.hasError);
        // No failed login leaves an id on the engine user, including one whose id would have been
        // truncated or saturated.
        EXPECT_EQ(engine->user()->globalId, 0u);
        // The block captures this iteration's outcome by reference, so it is cleared before
        // outcome goes out of scope.
        engine->setUserAuthenticationFailedBlock(nullptr);
    }
}

// Registers an e-mail user and a social user under a French-Canadian device profile. It checks the
// top-level members and the nested userData separately.
TEST_F(AccountRequests, RegistrationSendsTheProfile)
{
    DeviceProfile profile = DeviceProfile::current();
    // Kept so the end of the test can put the device profile back.
    const DeviceProfile previous = profile;
    // The fr_CA locale supplies the expected "countryCode" CA and "locale" fr in both bodies.
    profile.locale = QLocale(QLocale::French, QLocale::Canada);
    DeviceProfile::setCurrent(profile);

    KDNetworkUser metric = emailUser(QStringLiteral("new@example.org"), QStringLiteral("pw-new"));
    metric.firstname = QStringLiteral("Neo");
    metric.lastname = QStringLiteral("Nu");
    // Sent in metres with two decimals: 180 cm becomes "1.80" and 75 kg becomes "75.00".
    metric.heightInCm = 180.0f;
    metric.weightInKg = 75.0f;
    metric.genderIsMale = true;
    // true is sent as unit "0". The social user's false is sent as "1".
    metric.usesMetricSystem = true;
    // The 750 ms part is dropped. 1990-05-01 00:00 UTC is 7425 days after 1970, and 7425 ×
    // 86400000 = 641520000000, the value expected below.
    metric.birthday = QDateTime(QDate(1990, 5, 1), QTime(0, 0, 0, 750), Qt::UTC);
    KDNetworkUser social = emailUser(QStringLiteral("social@example.org"), QStringLiteral("pw-social"));
    social.facebookAccessToken = QStringLiteral("token-9");
    // 165.5 cm is 1.655 m and is expected as "1.66". 58.25 kg keeps both decimals.
    social.heightInCm = 165.5f;
    social.weightInKg = 58.25f;
    // genderIsMale keeps its default and is expected as gender "F". No names or birthday are set,
    // and the expected userData has no such members.
    social.usesMetricSystem = false;

    const struct {
        const char *name;
        KDNetworkUser user;
        QVariantMap top;      // members besides "userData"
        QVariantMap userData;
    } cases[] = {
        {"e-mail sign-up", metric,
         {{QStringLiteral("email"), QStringLiteral("new@example.org")}, {QStringLiteral("password"), QStringLiteral("pw-new")}},
         {{QStringLiteral("firstName"), QStringLiteral("Neo")}, {QStringLiteral("lastName"), QStringLiteral("Nu")},
          {QStringLiteral("height"), QStringLiteral("1.80")}, {QStringLiteral("weight"), QStringLiteral("75.00")},
          {QStringLiteral("gender"), QStringLiteral("M")}, {QStringLiteral("birthday"), QStringLiteral("641520000000")},
          {QStringLiteral("unit"), QStringLiteral("0")}, {QStringLiteral("countryCode"), QStringLiteral("CA")},
          {QStringLiteral("locale"), QStringLiteral("fr")}}},
        {"social sign-up", social,
         {{QStringLiteral("email"), QStringLiteral("social@example.org")}, {QStringLiteral("password"), QStringLiteral("pw-social")},
          {QStringLiteral("accessToken"), QStringLiteral("token-9")}, {QStringLiteral("tokenType"), QStringLiteral("OAuth2.0")}},
         {{QStringLiteral("height"), QStringLiteral("1.66")}, {QStringLiteral("weight"), QStringLiteral("58.25")},
          {QStringLiteral("gender"), QStringLiteral("F")}, {QStringLiteral("unit"), QStringLiteral("1")},
          {QStringLiteral("countryCode"), QStringLiteral("CA")}, {QStringLiteral("locale"), QStringLiteral("fr")}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        Outcome outcome;
        engine->registerUser(c.user, outcome.onSuccess<KDNRegisterSuccessResponse>(), outcome.onError());
        ASSERT_TRUE(waitFor(outcome));
        ASSERT_EQ(outcome.events, QStringList{QStringLiteral("success")});
        // Checks only that the server gave a positive id; the exact value is the server's choice.
        EXPECT_GT(outcome.successAs<KDNRegisterSuccessResponse>()->globalUserId(), 0);
        const TestServerRequest request = server.requests().first();
        EXPECT_EQ(request.path, QStringLiteral("/auth/register"));
        // body is a copy, so take() removes userData from it. What remains must equal the
        // top-level members exactly.
        QVariantMap body = request.json();
        EXPECT_EQ(body.take(QStringLiteral("userData")).toMap(), c.userData);
        EXPECT_EQ(body, c.top);
    }

    // The same e-mail address again.
    Outcome again;
    // metric was already registered by the first case, so the server answers 460 and the error
    // callback runs.
    engine->registerUser(metric, again.onSuccess<KDNRegisterSuccessResponse>(), again.onError());
    ASSERT_TRUE(waitFor(again));
    ASSERT_EQ(again.events, QStringList{QStringLiteral("error")});
    EXPECT_EQ(again.error->httpStatusCode(), 460);
    // Restores the profile saved at the start.
    DeviceProfile::setCurrent(previous);
}

// Table of the existence checks, the password reset and the logout. Each case gives the path, the
// JSON body or none, the events and, for checks, the expected answer.
TEST_F(AccountRequests, CheckResetAndLogoutSendTheirBodies)
{
    // Gives ann the social id "fb-77", so the check by social id finds an account.
    server.addUser(QStringLiteral("ann@example.org"), QStringLiteral("pw"), {}, QString(), QStringLiteral("fb-77"));
    using Check = KDNCheckUserCredentialsSuccessResponse;
    const struct {
        const char *name;
        std::function<void(Outcome &)> call;
        QString path;
        std::optional<QVariantMap> body;
        QStringList events;
        int status;
        int exists; // -1: not a check
    } cases[] = {
        {"known e-mail", [&](Outcome &o) { engine->checkIfEmailExists(QStringLiteral("ann@example.org"), o.onSuccess<Check>(), o.onError()); },
         QStringLiteral("/auth/checkUserExist"), QVariantMap{{QStringLiteral("email"), QStringLiteral("ann@example.org")}}, {QStringLiteral("success")}, 200, 1},
        {"unknown e-mail", [&](Outcome &o) { engine->checkIfEmailExists(QStringLiteral("zed@example.org"), o.onSuccess<Check>(), o.onError()); },
         QStringLiteral("/auth/checkUserExist"), QVariantMap{{QStringLiteral("email"), QStringLiteral("zed@example.org")}}, {QStringLiteral("success")}, 200, 0},
        {"known social id", [&](Outcome &o) { engine->checkIfFacebookUserIdExists(QStringLiteral("fb-77"), o.onSuccess<Check>(), o.onError()); },
         QStringLiteral("/auth/checkUserExist"), QVariantMap{{QStringLiteral("fbUserId"), QStringLiteral("fb-77")}}, {QStringLiteral("success")}, 200, 1},
        {"e-mail wins over social id", [&](Outcome &o) {
             // Passes an unknown e-mail and a known social id. The expected body has only "email"
             // and the answer is 0, so only the e-mail is sent and checked.
             auto request = std::make_shared<KDServerRequestCheckUserExist>(QStringLiteral("zed@example.org"), QStringLiteral("fb-77"));
             request->setSuccessBlock(KDNetworkEngine::typed<Check>(o.onSuccess<Check>()));
             request->setErrorBlock(o.onError());
             engine->addOperation(request);
         },
         QStringLiteral("/auth/checkUserExist"), QVariantMap{{QStringLiteral("email"), QStringLiteral("zed@example.org")}}, {QStringLiteral("success")}, 200, 0},
        {"reset of a known address", [&](Outcome &o) { engine->resetPasswordOfUserWithEmail(QStringLiteral("ann@example.org"), o.onSuccess<KDNSuccessResponse>(), o.onError()); },
         QStringLiteral("/auth/resetPassword"), QVariantMap{{QStringLiteral("email"), QStringLiteral("ann@example.org")}}, {QStringLiteral("success")}, 200, -1},
        {"reset of an unknown address", [&](Outcome &o) { engine->resetPasswordOfUserWithEmail(QStringLiteral("zed@example.org"), o.onSuccess<KDNSuccessResponse>(), o.onError()); },
         QStringLiteral("/auth/resetPassword"), QVariantMap{{QStringLiteral("email"), QStringLiteral("zed@example.org")}}, {QStringLiteral("error")}, 402, -1},
        {"logout", [&](Outcome &o) { engine->logoutWithSuccess(o.onSuccess<KDNSuccessResponse>(), o.onError()); },
         QStringLiteral("/auth/logout"), std::nullopt, {QStringLiteral("success")}, 200, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        Outcome outcome;
        c.call(outcome);
        ASSERT_TRUE(waitFor(outcome));
        EXPECT_EQ(outcome.events, c.events);
        const TestServerRequest request = server.requests().first();
        EXPECT_EQ(request.method, QStringLiteral("POST"));
        EXPECT_EQ(request.path, c.path);
        if (c.body) {
            EXPECT_EQ(request.json(), *c.body);
        } else {
            // The logout sends no body at all, so no content-type header is expected either.
            EXPECT_TRUE(request.body.isEmpty());
            EXPECT_FALSE(request.headers.contains("content-type"));
        }
        // Only failing cases compare the status; for "reset of an unknown address" it is 402.
        if (outcome.error) {
            EXPECT_EQ(outcome.error->httpStatusCode(), c.status);
        }
        // exists is -1 for reset and logout, which have no credentialExists to read.
        if (c.exists >= 0) {
            EXPECT_EQ(outcome.successAs<Check>()->credentialExists(), c.exists == 1);
        }
    }
}

// Feeds canned replies to the check. Only the string "true" counts: the JSON boolean true, other
// text, null and a missing member all read as false.
TEST_F(AccountRequests, OnlyTheTextTrueMeansTheAccountExists)
{
    const struct {
        const char *json;
        bool exists;
    } cases[] = {{R"({"exists": "true"})", true}, {R"({"exists": true})", false}, {R"({"exists": "yes"})", false},
                 {R"({"exists": null})", false},  {R"({})", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json);
        server.enqueue(QStringLiteral("POST"), QStringLiteral("/auth/checkUserExist"), TestServerReply::raw(200, c.json, "application/json"));
        Outcome outcome;
        engine->checkIfEmailExists(QStringLiteral("x@example.org"), outcome.onSuccess<KDNCheckUserCredentialsSuccessResponse>(), outcome.onError());
        ASSERT_TRUE(waitFor(outcome));
        // Each of these replies is a success; an unrecognised value does not turn the call into an
        // error.
        ASSERT_EQ(outcome.events, QStringList{QStringLiteral("success")});
        EXPECT_EQ(outcome.successAs<KDNCheckUserCredentialsSuccessResponse>()->credentialExists(), c.exists);
    }
}

// Loads the logged-in user from canned replies and checks both the parsed user and its merge into
// the engine user. It then checks a reply without userData.
TEST_F(AccountRequests, LoadedUserIsReadAndMergedIntoTheEngineUser)
{
    const quint64 id = logIn();
    // Heights arrive in metres and are read as centimetres, from numbers and numeric text alike
    // (1.8 to 180, "1.65" to 165). 641520000750 ms is read as 1990-05-01 00:00 UTC, without the
    // 750 ms, and "86400000" as 1970-01-02.
    const struct {
        const char *name;
        QByteArray userData;
        float height;
        float weight;
        bool male;
        QDateTime birthday;
        QString avatar;
        // The engine user is set to metric before each case, so true means the reply left it so:
        // "unit" is "0" or missing.
        bool metricAfter; // the engine user was metric
    } cases[] = {
        {"numbers", R"({"firstName": "Ann", "lastName": "Lee", "height": 1.8, "weight": 61.5, "gender": "M",
                        "birthday": 641520000750, "avatarUrl": "https://img.example.org/a.jpg", "unit": 1})",
         180.0f, 61.5f, true, QDateTime(QDate(1990, 5, 1), QTime(0, 0), Qt::UTC), QStringLiteral("https://img.example.org/a.jpg"), false},
        {"texts", R"({"firstName": "Ann", "lastName": "Lee", "height": "1.65", "weight": "55", "gender": "F",
                      "birthday": "86400000", "unit": "0"})",
         165.0f, 55.0f, false, QDateTime(QDate(1970, 1, 2), QTime(0, 0), Qt::UTC), QString(), true},
        {"nulls and no unit", R"({"firstName": null, "lastName": "Lee", "height": null, "weight": null, "gender": null,
                                  "birthday": null, "avatarUrl": null})",
         0.0f, 0.0f, false, QDateTime(), QString(), true},
        // Values out of range or of the wrong type are absent, never a plausible figure or date.
        {"out of range", R"({"lastName": "Lee", "height": 1e308, "weight": 1e39, "birthday": 1e300})",
         0.0f, 0.0f, false, QDateTime(), QString(), true},
        {"implausible", R"({"lastName": "Lee", "height": -1.8, "weight": "1200", "birthday": "18446744073709551616"})",
         0.0f, 0.0f, false, QDateTime(), QString(), true},
        {"wrong types", R"({"lastName": "Lee", "height": true, "weight": {"kg": 75}, "birthday": {"ms": 5}, "gender": ["M"]})",
         0.0f, 0.0f, false, QDateTime(), QString(), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        KDNetworkUser before = *engine->user();
        // Resets metric to true each time, so that an earlier case's "unit" cannot decide this
        // case's expectation.
        before.usesMetricSystem = true;
        engine->setUser(before);
        // Wraps the case's userData in an object with dataChanged true. The path uses the id logIn
        // returned.
        server.enqueue(QStringLiteral("GET"), QStringLiteral("/users/%1").arg(id),
                       TestServerReply::raw(200, R"({"dataChanged": true, "userData": )" + c.userData + "}", "application/json"));
        Outcome outcome;
        engine->loadUserWithGlobalId(id, outcome.onSuccess<KDNLoadUserSuccessResponse>(), outcome.onError());
        ASSERT_TRUE(waitFor(outcome));
        ASSERT_EQ(outcome.events, QStringList{QStringLiteral("success")});
        const auto response = outcome.successAs<KDNLoadUserSuccessResponse>();
        EXPECT_TRUE(response->dataChanged());
        const KDNetworkUser &loaded = response->user();
        // The loaded user gets its id from the request, since userData holds none.
        EXPECT_EQ(loaded.globalId, id);
        EXPECT_FLOAT_EQ(loaded.heightInCm, c.height);
        EXPECT_FLOAT_EQ(loaded.weightInKg, c.weight);
        EXPECT_EQ(loaded.genderIsMale, c.male);
        EXPECT_EQ(loaded.birthday, c.birthday);
        EXPECT_EQ(loaded.imageURLString, c.avatar);
        // The reply carries no e-mail, so the loaded user has none. The merged engine user keeps
        // its own, as checked below.
        EXPECT_EQ(loaded.email, QString());

        const KDNetworkUser merged = *engine->user();
        EXPECT_EQ(merged.lastname, QStringLiteral("Lee"));
        EXPECT_FLOAT_EQ(merged.heightInCm, c.height);
        EXPECT_EQ(merged.usesMetricSystem, c.metricAfter);
        EXPECT_EQ(merged.email, QStringLiteral("ann@example.org")); // credentials stay
        // The merge does not overwrite the stored credentials with the empty ones of the loaded
        // user.
        EXPECT_EQ(merged.password, QStringLiteral("secret-pw"));
        EXPECT_EQ(server.requests().last().method, QStringLiteral("GET"));
        // The load is a GET with no body.
        EXPECT_TRUE(server.requests().last().body.isEmpty());
    }

    // A reply without a user object is a failed call and changes nothing.
    const KDNetworkUser before = *engine->user();
    server.enqueue(QStringLiteral("GET"), QStringLiteral("/users/%1").arg(id), TestServerReply::json(200, {{QStringLiteral("dataChanged"), false}}));
    Outcome missing;
    engine->loadUserWithGlobalId(id, missing.onSuccess<KDNLoadUserSuccessResponse>(), missing.onError());
    ASSERT_TRUE(waitFor(missing));
    ASSERT_EQ(missing.events, QStringList{QStringLiteral("error")});
    // The missing userData is reported as KDNetworkErrorUnreadableReply, although the status is
    // 200.
    EXPECT_EQ(missing.error->error()->code(), KDNetworkErrorUnreadableReply);
    EXPECT_EQ(engine->user()->lastname, before.lastname);
    EXPECT_FLOAT_EQ(engine->user()->heightInCm, before.heightInCm);
}

// Runs the update with and without a birthday. It checks that the profile members sit at the top
// level of the body, not under "userData", and that they reach the server's stored data.
TEST_F(AccountRequests, ProfileUpdateSendsTheProfileAtTheTopLevel)
{
    const quint64 id = logIn();
    for (const bool withBirthday : {true, false}) {
        SCOPED_TRACE(withBirthday ? "birthday" : "no birthday");
        server.clearRequests();
        // Starts from the engine user, so the update goes out for the logged-in id.
        KDNetworkUser user = *engine->user();
        user.firstname = QStringLiteral("Anna");
        // 171 cm is expected as "1.71" and 60 kg as "60.00".
        user.heightInCm = 171.0f;
        user.weightInKg = 60.0f;
        // false is expected as unit "1".
        user.usesMetricSystem = false;
        // Expected as "86400000", one day after the epoch in milliseconds. An invalid QDateTime is
        // sent as "0".
        user.birthday = withBirthday ? QDateTime(QDate(1970, 1, 2), QTime(0, 0), Qt::UTC) : QDateTime();
        Outcome outcome;
        engine->updateUser(user, outcome.onSuccess<KDNSuccessResponse>(), outcome.onError());
        ASSERT_TRUE(waitFor(outcome));
        ASSERT_EQ(outcome.events, QStringList{QStringLiteral("success")});
        const TestServerRequest request = server.requests().first();
        EXPECT_EQ(request.method, QStringLiteral("POST"));
        EXPECT_EQ(request.path, QStringLiteral("/users/%1").arg(id));
        const QVariantMap body = request.json();
        EXPECT_EQ(body.value(QStringLiteral("firstName")).toString(), QStringLiteral("Anna"));
        EXPECT_EQ(body.value(QStringLiteral("height")).toString(), QStringLiteral("1.71"));
        EXPECT_EQ(body.value(QStringLiteral("weight")).toString(), QStringLiteral("60.00"));
        EXPECT_EQ(body.value(QStringLiteral("unit")).toString(), QStringLiteral("1"));
        EXPECT_EQ(body.value(QStringLiteral("birthday")).toString(), withBirthday ? QStringLiteral("86400000") : QStringLiteral("0"));
        // Unlike registration, the update sends no locale.
        EXPECT_FALSE(body.contains(QStringLiteral("locale")));
        EXPECT_FALSE(body.contains(QStringLiteral("userData")));
        // The server stored the new first name.
        EXPECT_EQ(server.userData(id).value(QStringLiteral("firstName")).toString(), QStringLiteral("Anna"));
    }
}

// Uploads a byte string and an empty one. It checks the multipart body byte for byte and the
// request order: login, upload, then user load. A refused upload follows.
TEST_F(AccountRequests, AvatarUploadLogsInFirstAndSendsTheMultipartBody)
{
    const quint64 id = signIn();
    // The session is fresh after the upload's own login; a session from before would not be needed.
    const QByteArray prefix = "--AaB03x\r\nContent-Disposition: form-data; name=\"avatar\" \r\nContent-Type: image/jpeg\r\n\r\n";
    // For the empty image the body is just the prefix followed by this suffix.
    const QByteArray suffix = "--AaB03x--\r\n";
    // The length 31 is given because the data holds a zero byte, which would otherwise end the
    // literal. The data also holds CRLF and the boundary text, yet the body must still be prefix +
    // data + suffix unchanged.
    for (const QByteArray &jpeg : {QByteArray("\xFF\xD8\xFF\xE0 jpeg \r\n--AaB03x bytes \x00\xFF\xD9", 31), QByteArray()}) {
        SCOPED_TRACE(jpeg.isEmpty() ? "empty image" : "image");
        server.clearRequests();
        // multipartBody is checked on its own, apart from any request.
        EXPECT_EQ(KDServerRequestUploadUserAvatarImage::multipartBody(jpeg), prefix + jpeg + suffix);
        Outcome outcome;
        engine->uploadUserAvatarImageAsData(jpeg, id, outcome.onSuccess<KDNUploadUserAvatarImageSuccessResponse>(), outcome.onError());
        ASSERT_TRUE(waitFor(outcome));
        ASSERT_EQ(outcome.events, QStringList{QStringLiteral("success")});
        EXPECT_EQ(outcome.successAs<KDNUploadUserAvatarImageSuccessResponse>()->avatarUrl(),
                  QStringLiteral("%1/avatars/%2.jpg").arg(server.baseURL()).arg(id));
        EXPECT_EQ(server.avatar(id), jpeg);
        // Waits until exactly one request to /users/<id> has arrived, because the user load can
        // come after the success callback.
        ASSERT_TRUE(waitUntil([&] { return server.requestCountTo(QStringLiteral("/users/%1").arg(id)) == 1; }));
        const QList<TestServerRequest> requests = server.requests();
        // Three requests: the upload's own login, the upload and a GET of the user.
        ASSERT_EQ(requests.size(), 3);
        EXPECT_EQ(requests[0].path, QStringLiteral("/auth/login"));
        EXPECT_EQ(requests[0].header("content-type"), QByteArray("application/json"));
        EXPECT_EQ(requests[1].path, QStringLiteral("/users/%1/avatar").arg(id));
        // The boundary AaB03x matches the one in the prefix and suffix.
        EXPECT_EQ(requests[1].header("content-type"), QByteArray("multipart/form-data; boundary=AaB03x"));
        EXPECT_EQ(requests[1].body, prefix + jpeg + suffix);
        EXPECT_EQ(requests[2].method, QStringLiteral("GET")); // the user load after the login
    }

    // A canned 413 for the next upload.
    server.enqueue(QStringLiteral("POST"), QStringLiteral("/users/%1/avatar").arg(id), TestServerReply::json(413, {}));
    Outcome refused;
    engine->uploadUserAvatarImageAsData("x", id, refused.onSuccess<KDNUploadUserAvatarImageSuccessResponse>(), refused.onError());
    ASSERT_TRUE(waitFor(refused));
    ASSERT_EQ(refused.events, QStringList{QStringLiteral("error")});
    EXPECT_EQ(refused.error->httpStatusCode(), 413);
    // The 413 comes with the status only, without a parsed error object.
    EXPECT_FALSE(refused.error->error().has_value());
}

// After a logout, a request to a protected path is dropped, with no automatic login and no old
// session. Only an explicit login brings access back.
TEST_F(AccountRequests, AfterALogoutNothingLogsInAgain)
{
    logIn();
    Outcome logout;
    engine->logoutWithSuccess(logout.onSuccess<KDNSuccessResponse>(), logout.onError());
    ASSERT_TRUE(waitFor(logout));
    ASSERT_EQ(logout.events, QStringList{QStringLiteral("success")});
    // The logout ended the server's only session.
    EXPECT_EQ(server.sessionCount(), 0);

    Outcome refused;
    add(refused, QStringLiteral("/private"));
    ASSERT_TRUE(waitFor(refused));
    EXPECT_EQ(refused.events, QStringList{QStringLiteral("dropped")});
    // Zero login requests: the engine did not log in again with the stored credentials.
    EXPECT_EQ(server.requestCountTo(QStringLiteral("/auth/login")), 0);
    // The request went without the old session cookie.
    EXPECT_TRUE(server.requestsTo(QStringLiteral("/private")).first().sessionToken.isEmpty());

    // A new login gives the credentials back.
    Outcome login;
    // engine->user() still holds the credentials, and this explicit login uses them.
    engine->loginUser(*engine->user(), login.onSuccess<KDNLoginSuccessResponse>(), login.onError());
    ASSERT_TRUE(waitFor(login));
    Outcome allowed;
    add(allowed, QStringLiteral("/private"));
    ASSERT_TRUE(waitFor(allowed));
    EXPECT_EQ(allowed.events, QStringList{QStringLiteral("success")});
}
