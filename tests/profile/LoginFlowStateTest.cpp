// The account flow as a state table: from the start screen, each row arranges the servers, acts as
// a person would and reads where the flow stands (stage, step), what the person was told (alerts,
// HUD) and what the session module heard. Every row starts from a new world.
#include "LoginFlowFixture.h"

#include "common/KDEventLog.h"
#include "profile/login/KDLoginViewController.h"
#include "profile/login/TermsOfServiceViewController.h"

#include <mutex>

namespace {
// Every usage event, with its "RegisterType" when it has one.
class EventRecorder : public KDEventLogger {
public:
    // Builds one recorder on the first call and registers it with the shared event log only then,
    // because a function-local static is initialised once. The recorder lives for the whole
    // process and collects events across every row, so each row's SetUp empties it before use.
    static EventRecorder &shared()
    {
        static std::shared_ptr<EventRecorder> recorder = [] {
            auto r = std::make_shared<EventRecorder>();
            KDEventLog::sharedLog().addLogger(r);
            return r;
        }();
        return *recorder;
    }
    // Takes the same lock as events() and SetUp, so an append cannot overlap a read or a clear.
    void logEvent(const QString &name) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        events << name;
    }
    void logEventWithParameters(const QString &name, const QVariantMap &parameters) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Keeps only the "RegisterType" parameter: "Register.Step.Name" with {RegisterType:
        // "Normal"} is stored as "Register.Step.Name Normal". Without that key, the invalid
        // QVariant's toString() is empty and the entry ends in a bare space.
        events << name + QLatin1Char(' ') + parameters.value(QStringLiteral("RegisterType")).toString();
    }
    std::mutex mutex;
    QStringList events;
};

// Shared account data for the rows: the address and password of the e-mail user, and the token of
// the Facebook account.
const QString kAnn = QStringLiteral("ann@example.org");
const QString kPassword = QStringLiteral("secret1");
const QString kToken = QStringLiteral("fb-token-1");

QVariantMap facebookProfile(const QString &id, const QString &birthday = QStringLiteral("05/17/1990"))
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("email"), QStringLiteral("fb@example.org")},
            {QStringLiteral("first_name"), QStringLiteral("Fay")},
            {QStringLiteral("last_name"), QStringLiteral("Book")},
            {QStringLiteral("gender"), QStringLiteral("female")},
            {QStringLiteral("birthday"), birthday}};
}
} // namespace

// Declared ahead because FlowRow's callbacks take a LoginFlowStates& before that class is defined.
class LoginFlowStates;

// One row of the table: setup, action and the expected end state, all read by the Row test.
struct FlowRow {
    const char *name;
    // Runs before openFlow(), so servers, accounts and stored terms are in place when the flow
    // first asks for them.
    std::function<void(LoginFlowStates &)> arrange; // before the flow opens
    std::function<void(LoginFlowStates &)> act;     // from the start screen
    // Compared with flow->loginModuleStage() after everything has settled.
    int stage;
    // Compared with flow->currentViewControllerIndex(); the rows that end outside the registration
    // steps expect -1.
    int index;
    QStringList alerts;  // "title / message"
    QString hudError;    // the last error the HUD showed ("" for none); it is down when all has settled
    // Optional extra checks on the settled flow, run after the common ones.
    std::function<void(LoginFlowStates &)> check;
};

// Lets gtest print a failing parameter as its row name instead of dumping the struct's bytes.
void PrintTo(const FlowRow &row, std::ostream *os)
{
    *os << row.name;
}

// Each row gets a fresh fixture instance, so SetUp and TearDown run once per row, giving every row
// new servers, module and window.
class LoginFlowStates : public LoginFlowTest, public ::testing::WithParamInterface<FlowRow> {
public:
    void SetUp() override
    {
        LoginFlowTest::SetUp();
        // Needed because the recorder outlives earlier rows. Without it, the exact event list
        // checked in the registration row would also hold the previous rows' events.
        std::lock_guard<std::mutex> lock(EventRecorder::shared().mutex);
        EventRecorder::shared().events.clear();
    }

    // ---- What a person does ----
    void tapStartButton(KDLargeButton *button)
    {
        // A KDLargeButton wraps the real button. Settling afterwards lets the push animation and
        // queued calls finish before the next action.
        button->button()->click();
        settle();
    }
    // Goes to the login screen, sets the fields directly (so no typing delegate is involved), then
    // waits until no request is under way. The wait's result is ignored: when validation stops the
    // login, nothing is sent and the wait ends at once.
    void logInWithEmail(const QString &email, const QString &password)
    {
        tapStartButton(flow->startViewController()->lgButton());
        flow->loginViewController()->emailTextField()->setText(email);
        flow->loginViewController()->passwordTextField()->setText(password);
        tapNext();
        // flow is a QPointer, so it reads null if the controller was deleted. The !flow test ends
        // the wait rather than dereferencing a dead object.
        settleUntil([&] { return !flow || !flow->isRequestUnderWay(); });
    }
    // Waits for the network's and the server's answers to have been taken.
    void settleFacebook(const std::function<bool()> &done) { ASSERT_TRUE(settleUntil(done, 15000)); }
    // Idle means the network engine holds no operations, so no reply is still waiting to be
    // handled.
    bool engineIdle() { return engine->operationCount() == 0; }
    // Returns a copy taken under the lock, so callers can compare it freely while logging
    // continues.
    QStringList events()
    {
        std::lock_guard<std::mutex> lock(EventRecorder::shared().mutex);
        return EventRecorder::shared().events;
    }
    // Builds the notice string the recording delegate is expected to hold: kind "login" with annId
    // 42 gives "login 42".
    QString noticeOfAnn(const char *kind) const { return QStringLiteral("%1 %2").arg(QLatin1String(kind)).arg(annId); }

    // Stays 0 unless a row's arrange stores the id the test server returned for the user it added.
    quint64 annId = 0;
};

// Arrange, open the flow on its start screen, act, settle, then compare the common fields before
// the row's own check.
TEST_P(LoginFlowStates, Row)
{
    const FlowRow &row = GetParam();
    if (row.arrange)
        row.arrange(*this);
    openFlow();
    row.act(*this);
    settle();
    // Stops the row if the flow controller is gone, so none of the expectations below dereference
    // a null pointer.
    ASSERT_TRUE(flow);
    EXPECT_EQ(flow->loginModuleStage(), row.stage);
    EXPECT_EQ(flow->currentViewControllerIndex(), row.index);
    EXPECT_EQ(alertTexts(), row.alerts);
    EXPECT_EQ(hudError(), row.hudError);
    // After settling, no HUD may still be showing a message; only the last error it showed is kept
    // in hudError().
    EXPECT_EQ(hudText(), QString());
    if (row.check)
        row.check(*this);
}

namespace {
using S = LoginFlowStates;
// A login failure with no message from the server shows an alert with an empty message, so only
// the title and separator remain.
const QString kLoginFailed = QStringLiteral("Login failed / ");
const QString kCheckAccount = QStringLiteral("Couldn't connect to Facebook / Please check your Facebook account in Settings of your iOS device.");

// The rows run in this order, each with its own fixture, so no row depends on another.
const FlowRow kRows[] = {
    // ---- E-mail login ----
    {"login with an invalid address sends nothing", nullptr,
     [](S &t) { t.logInWithEmail(QStringLiteral("ann@example"), kPassword); }, 3, -1, {}, QString(),
     [](S &t) {
         // No request reached /auth/login, so validation stopped the login before the network.
         EXPECT_EQ(t.server.requestCountTo(QStringLiteral("/auth/login")), 0);
         EXPECT_EQ(t.flow->loginViewController()->errorLabel()->text(), QStringLiteral("Please enter a valid email address!"));
         // The button titles carry padding spaces on the arrow side, and the comparison includes
         // them.
         EXPECT_EQ(t.flow->nextButton()->title(), QStringLiteral("Login    "));
         EXPECT_EQ(t.flow->previousButton()->title(), QStringLiteral("    Back"));
     }},
    {"login refused with 402", [](S &t) { t.server.addUser(kAnn, kPassword); },
     [](S &t) { t.logInWithEmail(kAnn, QStringLiteral("wrong-password")); }, 3, -1,
     {QStringLiteral("Login failed / Incorrect email or password.")}, QString(),
     [](S &t) {
         // After a refused login the Next bar button is enabled again, so the person can retry.
         EXPECT_TRUE(t.flow->nextBarButton()->isEnabled());
         EXPECT_TRUE(t.notices->notices.isEmpty());
     }},
    {"login failing otherwise", [](S &t) {
         t.server.addUser(kAnn, kPassword);
         // Queues a 500 reply for the next POST to /auth/login, so the login meets a server
         // failure rather than a refusal.
         t.server.enqueue(QStringLiteral("POST"), QStringLiteral("/auth/login"), TestServerReply::json(500, {}));
     },
     [](S &t) { t.logInWithEmail(kAnn, kPassword); }, 3, -1, {kLoginFailed}, QString(),
     [](S &t) { EXPECT_TRUE(t.flow->nextBarButton()->isEnabled()); }},
    {"login", [](S &t) { t.annId = t.server.addUser(kAnn, kPassword, {{QStringLiteral("firstName"), QStringLiteral("Ann")}}); },
     [](S &t) {
         t.logInWithEmail(kAnn, kPassword);
         // Waits for every request to be answered and for at least two notices. The check below
         // expects the first of them to be the login.
         t.settleFacebook([&] { return t.engineIdle() && t.notices->notices.size() >= 2; });
     },
     3, -1, {}, QString(),
     [](S &t) {
         // Expects the module's first notice to be the login of the user the server created in
         // arrange.
         EXPECT_EQ(t.notices->notices.first(), t.noticeOfAnn("login"));
         EXPECT_EQ(t.module->currentUser()->globalId(), t.annId);
         EXPECT_EQ(t.module->currentUser()->firstname(), QStringLiteral("Ann"));
         // The module's current user keeps the password typed on the login screen.
         EXPECT_EQ(t.module->currentUser()->password(), kPassword);
         // The module took the flow's report and let go of it.
         EXPECT_EQ(t.flow->loginDelegate(), nullptr);
         EXPECT_TRUE(t.events().contains(QStringLiteral("Login.NormalLogin")));
     }},
    {"Back from the login screen returns to the start", nullptr,
     [](S &t) {
         // Opens the login screen from the start screen; Back should pop it again.
         t.tapStartButton(t.flow->startViewController()->lgButton());
         t.tapBack();
     },
     0, -1, {}, QString(), [](S &t) { EXPECT_EQ(t.flow->navController()->topViewController(), t.flow->startViewController()); }},

    // ---- Registration ----
    {"Back from the first step forgets the step list", nullptr,
     [](S &t) {
         // Opens the first registration step, then leaves it at once with Back.
         t.tapStartButton(t.flow->startViewController()->emailButton());
         t.tapBack();
     },
     0, -1, {}, QString(),
     [](S &t) {
         EXPECT_TRUE(t.flow->registerViewControllers().isEmpty());
         // Both the step header and the button bar return to their hidden frames.
         EXPECT_EQ(t.flow->registerHeaderView()->frame(), t.flow->registerHeaderViewFrameHidden());
         EXPECT_EQ(t.flow->buttonBarView()->frame(), t.flow->buttonBarViewFrameHidden());
         // A new sign-up starts again at step 1 with a new header.
         t.tapStartButton(t.flow->startViewController()->emailButton());
         // A new sign-up rebuilds the steps: index 0, progress at 0 of 5, and the header is shown
         // again.
         EXPECT_EQ(t.flow->currentViewControllerIndex(), 0);
         ASSERT_TRUE(t.flow->stepProgressView());
         EXPECT_EQ(t.flow->stepProgressView()->activeStepIndex(), 0);
         EXPECT_EQ(t.flow->stepProgressView()->numberOfSteps(), 5);
         EXPECT_EQ(t.flow->registerHeaderView()->frame(), t.flow->registerHeaderViewFrameVisible());
     }},
    {"registration through the five steps", nullptr,
     [](S &t) {
         // Four good steps take the flow from step 0 to step 4, and the progress view follows each
         // move. On the last step Next reads "Register" and sends the registration.
         t.tapStartButton(t.flow->startViewController()->emailButton());
         for (int step = 0; step < 4; ++step) {
             EXPECT_EQ(t.flow->nextButton()->title(), QStringLiteral("Next    "));
             // The step number is streamed into the failure message so a stuck step can be told
             // apart.
             ASSERT_TRUE(t.passStep()) << step;
             EXPECT_EQ(t.flow->stepProgressView()->activeStepIndex(), step + 1);
         }
         EXPECT_EQ(t.flow->nextButton()->title(), QStringLiteral("Register    "));
         t.tapNext();
         // The flow reports the new account more than once, so the wait is for two notices.
         t.settleFacebook([&] { return t.engineIdle() && t.notices->notices.size() >= 2; });
     },
     1, 4, {}, QString(),
     [](S &t) {
         // The server now holds the account built from passStep's values.
         ASSERT_TRUE(t.server.hasUserWithEmail(QStringLiteral("new@example.org")));
         const QVariantMap sent = t.server.requestsTo(QStringLiteral("/auth/register")).first().json();
         EXPECT_EQ(sent.value(QStringLiteral("password")).toString(), kPassword);
         const QVariantMap data = sent.value(QStringLiteral("userData")).toMap();
         EXPECT_EQ(data.value(QStringLiteral("firstName")).toString(), QStringLiteral("Ann"));
         EXPECT_EQ(data.value(QStringLiteral("lastName")).toString(), QStringLiteral("Lee"));
         // passStep leaves the weight and height steps alone, so "1.80" and "75.00" come from
         // those steps' initial values, sent as text with two decimals.
         EXPECT_EQ(data.value(QStringLiteral("height")).toString(), QStringLiteral("1.80"));
         EXPECT_EQ(data.value(QStringLiteral("weight")).toString(), QStringLiteral("75.00"));
         // The module heard of the new account once, though the flow reported twice.
         EXPECT_EQ(t.notices->notices.count(QStringLiteral("login %1").arg(t.module->currentUser()->globalId())), 1);
         // The current user is the registered server account, not a local one.
         EXPECT_FALSE(t.module->currentUser()->isLocal());
         EXPECT_EQ(t.module->currentUser()->email(), QStringLiteral("new@example.org"));
         // Registering through the steps also stores acceptance of the terms.
         EXPECT_TRUE(TermsOfServiceViewController::acceptedTermsOfService());
         // The exact order of events: the login event, the choice of e-mail, one event per step
         // tagged "Normal", then Done.
         EXPECT_EQ(t.events(), (QStringList{QStringLiteral("Login.NormalLogin"), QStringLiteral("Register.Email"),
                                            QStringLiteral("Register.Step.EmailPassword Normal"), QStringLiteral("Register.Step.Name Normal"),
                                            QStringLiteral("Register.Step.GenderBirthday Normal"), QStringLiteral("Register.Step.Weight Normal"),
                                            QStringLiteral("Register.Step.Height Normal"), QStringLiteral("Register.Step.Done Normal")}));
     }},
    {"registration refused with 460 lands on the first step", nullptr,
     [](S &t) {
         // The address was free when step one looked it up; adding it to the server just before
         // Register makes the registration itself meet the conflict.
         t.tapStartButton(t.flow->startViewController()->emailButton());
         for (int step = 0; step < 4; ++step)
             ASSERT_TRUE(t.passStep());
         // Someone took the address meanwhile.
         t.server.addUser(QStringLiteral("new@example.org"), QStringLiteral("other1"));
         t.tapNext();
         // Waits only for the engine; no notice is expected after a refusal.
         t.settleFacebook([&] { return t.engineIdle(); });
     },
     1, 0, {QStringLiteral("Register User failed / A user with this email address already exists.")}, QString(),
     [](S &t) {
         // The flow went back to the first step, so the person can enter another address.
         EXPECT_EQ(t.flow->stepProgressView()->activeStepIndex(), 0);
         EXPECT_EQ(t.flow->navController()->topViewController(), t.flow->registerViewControllers().first());
         EXPECT_TRUE(t.flow->nextBarButton()->isEnabled());
         EXPECT_EQ(t.flow->nextButton()->title(), QStringLiteral("Next    "));
         // The module heard nothing because no account was created.
         EXPECT_TRUE(t.notices->notices.isEmpty());
     }},
    {"registration failing otherwise stays on the last step", nullptr,
     [](S &t) {
         t.tapStartButton(t.flow->startViewController()->emailButton());
         for (int step = 0; step < 4; ++step)
             ASSERT_TRUE(t.passStep());
         // Queues a 500 for the registration, the failure that is neither a refusal nor a success.
         t.server.enqueue(QStringLiteral("POST"), QStringLiteral("/auth/register"), TestServerReply::json(500, {}));
         t.tapNext();
         t.settleFacebook([&] { return t.engineIdle(); });
     },
     1, 4, {QStringLiteral("Register User failed / ")}, QString(),
     [](S &t) { EXPECT_TRUE(t.flow->nextBarButton()->isEnabled()); }},
    {"a second Next while registering sends nothing", nullptr,
     [](S &t) {
         t.tapStartButton(t.flow->startViewController()->emailButton());
         for (int step = 0; step < 4; ++step)
             ASSERT_TRUE(t.passStep());
         // A held reply stays unanswered until releaseHeld(), so the registration is still under
         // way while the second attempt is made.
         t.server.enqueue(QStringLiteral("POST"), QStringLiteral("/auth/register"), TestServerReply::held());
         t.tapNext();
         // While the request is held, the HUD shows "Logging in..." and Next is disabled.
         EXPECT_EQ(t.hudText(), QStringLiteral("Logging in..."));
         EXPECT_FALSE(t.flow->nextBarButton()->isEnabled());
         // The height step's return key cannot send it again either.
         t.flow->nextStep(t.flow->registerViewControllers().last());
         // Waits until the single request has arrived before letting its answer through.
         t.settleFacebook([&] { return t.server.requestCountTo(QStringLiteral("/auth/register")) == 1; });
         t.server.releaseHeld();
         // Waits for the answer to be handled and the module to be told.
         t.settleFacebook([&] { return t.engineIdle() && !t.notices->notices.isEmpty(); });
     },
     1, 4, {}, QString(), [](S &t) { EXPECT_EQ(t.server.requestCountTo(QStringLiteral("/auth/register")), 1); }},

    // ---- Facebook ----
    {"Facebook sign-up of a new account shows the steps filled from the profile",
     [](S &t) { t.addFacebookAccount(kToken, facebookProfile(QStringLiteral("fb-1"))); },
     [](S &t) {
         t.tapStartButton(t.flow->startViewController()->fbButton());
         t.settleFacebook([&] { return t.flow->loginModuleStage() == KDLoginModuleViewController::StageFacebookSignUp; });
     },
     2, 0, {}, QString(),
     [](S &t) {
         // The flow's user is filled from the "/me" profile: token, e-mail and names, gender
         // "female" read as not male, and the birthday parsed as 17 May 1990.
         const KDDatabaseUser::Ptr user = t.flow->user();
         EXPECT_EQ(user->facebookAccessToken(), kToken);
         EXPECT_EQ(user->email(), QStringLiteral("fb@example.org"));
         EXPECT_EQ(user->firstname(), QStringLiteral("Fay"));
         EXPECT_FALSE(user->genderIsMale());
         EXPECT_EQ(user->birthday().date(), QDate(1990, 5, 17));
         auto *email = qobject_cast<KDRegisterEmailViewController *>(t.flow->registerViewControllers().first());
         EXPECT_EQ(email->emailTextField()->text(), QStringLiteral("fb@example.org"));
         // A Facebook sign-up shows all five steps, starting with the e-mail step already filled.
         EXPECT_EQ(t.flow->registerViewControllers().size(), 5);
         EXPECT_TRUE(t.events().contains(QStringLiteral("Register.Facebook")));
         EXPECT_TRUE(t.events().contains(QStringLiteral("Register.Step.EmailPassword Facebook")));
     }},
    {"Facebook birthday without a year leaves no birthday",
     [](S &t) { t.addFacebookAccount(kToken, facebookProfile(QStringLiteral("fb-1"), QStringLiteral("05/17"))); },
     [](S &t) {
         // The profile's birthday "05/17" has no year, and no birthday is set from it.
         t.tapStartButton(t.flow->startViewController()->fbButton());
         t.settleFacebook([&] { return t.flow->loginModuleStage() == KDLoginModuleViewController::StageFacebookSignUp; });
     },
     2, 0, {}, QString(), [](S &t) { EXPECT_FALSE(t.flow->user()->birthday().isValid()); }},
    {"Facebook sign-up of a registered account logs in without a step",
     [](S &t) {
         // The server gets a user bound to the same token and Facebook id, so the account check
         // finds it and the flow logs in without showing a step.
         t.addFacebookAccount(kToken, facebookProfile(QStringLiteral("fb-2")));
         t.annId = t.server.addUser(QStringLiteral("fb@example.org"), QString(), {}, kToken, QStringLiteral("fb-2"));
     },
     [](S &t) {
         t.tapStartButton(t.flow->startViewController()->fbButton());
         t.settleFacebook([&] { return !t.notices->notices.isEmpty() && t.engineIdle(); });
     },
     0, -1, {}, QString(),
     [](S &t) {
         EXPECT_EQ(t.notices->notices.first(), t.noticeOfAnn("login"));
         EXPECT_EQ(t.module->currentUser()->facebookAccessToken(), kToken);
         EXPECT_TRUE(t.flow->registerViewControllers().isEmpty());
     }},
    {"Facebook without an account on this machine", nullptr,
     [](S &t) {
         // The social account store is empty, so the flow alerts before any network call.
         t.tapStartButton(t.flow->startViewController()->fbButton());
         t.settleFacebook([&] { return !t.alerts->shownAlerts().isEmpty(); });
     },
     0, -1,
     {QStringLiteral("No Facebook Account / There are no Facebook accounts configured. You can add or create a Facebook account in Settings.")},
     QString(), nullptr},
    {"Facebook access refused", [](S &t) {
         // The scripted prompter refuses access to the account on this machine.
         t.addFacebookAccount(kToken, facebookProfile(QStringLiteral("fb-1")));
         // Refusing access stops the flow before "/me" is asked, as the check below shows.
         t.prompter->grants = false;
     },
     [](S &t) {
         t.tapStartButton(t.flow->startViewController()->fbButton());
         t.settleFacebook([&] { return !t.alerts->shownAlerts().isEmpty(); });
     },
     0, -1, {QStringLiteral("Access denied / You must grant Pulsory access to your Facebook account in Settings.")}, QString(),
     [](S &t) { EXPECT_EQ(t.network.server().requestCountTo(QStringLiteral("/graph/me")), 0); }},
    {"Facebook token refused after one renewal: the check-account alert",
     [](S &t) {
         t.addFacebookAccount(kToken, facebookProfile(QStringLiteral("fb-1")));
         // The two "/me" requests expected below are one with the token and one after renewing it;
         // when both fail, the check-account alert is shown.
         t.network.expireFacebookToken(kToken);
     },
     [](S &t) {
         t.tapStartButton(t.flow->startViewController()->fbButton());
         t.settleFacebook([&] { return !t.alerts->shownAlerts().isEmpty(); });
     },
     0, -1, {kCheckAccount}, QString(),
     [](S &t) { EXPECT_EQ(t.network.server().requestCountTo(QStringLiteral("/graph/me")), 2); }},
    {"Facebook profile without an id", [](S &t) { t.addFacebookAccount(kToken, {{QStringLiteral("email"), QStringLiteral("x@example.org")}}); },
     [](S &t) {
         // A profile without an "id" ends with the HUD error "Login failed." and no account check
         // on the server.
         t.tapStartButton(t.flow->startViewController()->fbButton());
         t.settleFacebook([&] { return t.hudError() == QStringLiteral("Login failed."); });
     },
     0, -1, {}, QStringLiteral("Login failed."),
     [](S &t) { EXPECT_EQ(t.server.requestCountTo(QStringLiteral("/auth/checkUserExist")), 0); }},
    {"an e-mail sign-up after a Facebook try registers without its token",
     [](S &t) {
         // A 500 on the account check makes the Facebook attempt end with "No Connection", but the
         // flow's user keeps the token.
         t.addFacebookAccount(kToken, facebookProfile(QStringLiteral("fb-1")));
         t.server.enqueue(QStringLiteral("POST"), QStringLiteral("/auth/checkUserExist"), TestServerReply::json(500, {}));
     },
     [](S &t) {
         t.tapStartButton(t.flow->startViewController()->fbButton());
         t.settleFacebook([&] { return t.hudError() == QStringLiteral("No Connection"); });
         // Confirms the token is still on the flow's user before switching to e-mail.
         ASSERT_EQ(t.flow->user()->facebookAccessToken(), kToken);
         // passStep keeps a non-empty e-mail field, so the address taken from the profile is
         // registered.
         t.tapStartButton(t.flow->startViewController()->emailButton());
         for (int step = 0; step < 4; ++step)
             ASSERT_TRUE(t.passStep());
         t.tapNext();
         // The expected hudError stays "No Connection" because the HUD error is the last one seen,
         // and the e-mail sign-up shows none.
         t.settleFacebook([&] { return t.engineIdle() && t.notices->notices.size() >= 2; });
     },
     1, 4, {}, QStringLiteral("No Connection"),
     [](S &t) {
         // The registration carries the profile's address but no access token, and the new current
         // user has no token.
         const QVariantMap sent = t.server.requestsTo(QStringLiteral("/auth/register")).value(0).json();
         EXPECT_EQ(sent.value(QStringLiteral("email")).toString(), QStringLiteral("fb@example.org"));
         EXPECT_FALSE(sent.contains(QStringLiteral("accessToken"))) << "an e-mail account, not one that ends with the token";
         EXPECT_TRUE(t.module->currentUser()->facebookAccessToken().isEmpty());
         EXPECT_TRUE(t.events().contains(QStringLiteral("Register.Step.Done Normal")));
     }},
    {"Facebook account check failing", [](S &t) {
         // Same failing account check as above, but the row stops on the start screen.
         t.addFacebookAccount(kToken, facebookProfile(QStringLiteral("fb-1")));
         t.server.enqueue(QStringLiteral("POST"), QStringLiteral("/auth/checkUserExist"), TestServerReply::json(500, {}));
     },
     [](S &t) {
         t.tapStartButton(t.flow->startViewController()->fbButton());
         t.settleFacebook([&] { return t.hudError() == QStringLiteral("No Connection"); });
     },
     0, -1, {}, QStringLiteral("No Connection"), nullptr},
    {"Facebook login from the login screen",
     [](S &t) {
         // A server user bound to the token, reached this time from the login screen's Facebook
         // button; the stage stays on the login screen.
         t.addFacebookAccount(kToken, facebookProfile(QStringLiteral("fb-2")));
         t.annId = t.server.addUser(QStringLiteral("fb@example.org"), QString(), {}, kToken, QStringLiteral("fb-2"));
     },
     [](S &t) {
         t.tapStartButton(t.flow->startViewController()->lgButton());
         t.flow->loginViewController()->facebookButton()->click();
         t.settleFacebook([&] { return !t.notices->notices.isEmpty() && t.engineIdle(); });
     },
     3, -1, {}, QString(), [](S &t) { EXPECT_EQ(t.notices->notices.first(), t.noticeOfAnn("login")); }},
    {"Facebook login refused by the server", [](S &t) { t.addFacebookAccount(kToken, facebookProfile(QStringLiteral("fb-2"))); },
     [](S &t) {
         // No server user matches the token, so the login ends with the HUD error and no notice.
         t.tapStartButton(t.flow->startViewController()->lgButton());
         t.flow->loginViewController()->facebookButton()->click();
         t.settleFacebook([&] { return t.hudError() == QStringLiteral("Login failed."); });
     },
     3, -1, {}, QStringLiteral("Login failed."), [](S &t) { EXPECT_TRUE(t.notices->notices.isEmpty()); }},

    // ---- Remind later and the terms ----
    {"remind later with the terms accepted ends the flow at once",
     [](S &) { TermsOfServiceViewController::saveUserAcceptedTermsOfSerivce(true); },
     [](S &t) {
         // With the terms already accepted, "later" shows the start screen's activity indicator at
         // once, checked before settling, and then ends the flow.
         t.flow->startViewController()->ltButton()->click();
         EXPECT_TRUE(t.flow->startViewController()->activityIndicator()->isAnimating());
         t.settle();
     },
     0, -1, {}, QString(),
     [](S &t) {
         // "later 0" is the remind-later notice with id 0.
         EXPECT_EQ(t.notices->notices, QStringList{QStringLiteral("later 0")});
         EXPECT_FALSE(t.flow->presentedViewController());
         EXPECT_TRUE(t.events().contains(QStringLiteral("Login.RemindMeLater")));
     }},
    {"remind later, terms declined: the start screen stays", nullptr,
     [](S &t) {
         // Without accepted terms, "later" presents the terms with an accept button.
         t.flow->startViewController()->ltButton()->click();
         t.settle();
         auto *terms = t.flow->findChild<TermsOfServiceViewController *>();
         ASSERT_TRUE(terms);
         EXPECT_TRUE(terms->shouldDisplayAcceptButton());
         // The left bar item declines: the terms close, nothing is reported and acceptance stays
         // unset.
         terms->leftBarButtonItem()->trigger();
     },
     0, -1, {}, QString(),
     [](S &t) {
         EXPECT_TRUE(t.notices->notices.isEmpty());
         EXPECT_FALSE(t.flow->presentedViewController());
         EXPECT_FALSE(TermsOfServiceViewController::acceptedTermsOfService());
         EXPECT_TRUE(t.flow->startViewController()->isVisible());
     }},
    {"remind later, terms accepted: the flow ends after the terms are gone", nullptr,
     [](S &t) {
         // Accepting the terms stores the acceptance and then ends the flow with the same "later
         // 0" notice.
         t.flow->startViewController()->ltButton()->click();
         t.settle();
         t.flow->findChild<TermsOfServiceViewController *>()->acceptButton()->click();
     },
     0, -1, {}, QString(),
     [](S &t) {
         EXPECT_EQ(t.notices->notices, QStringList{QStringLiteral("later 0")});
         EXPECT_FALSE(t.flow->presentedViewController());
         EXPECT_TRUE(TermsOfServiceViewController::acceptedTermsOfService());
         // Remind later leaves a local user as the module's current user.
         EXPECT_TRUE(t.module->currentUser()->isLocal());
     }},
};
} // namespace

// Turns each row name into a gtest-legal parameter name by dropping every non-alphanumeric
// character and capitalising the letter after it. For example, "login refused with 402" becomes
// "LoginRefusedWith402". The row names must stay distinct after this, since gtest rejects
// duplicate names.
INSTANTIATE_TEST_SUITE_P(Flow, LoginFlowStates, ::testing::ValuesIn(kRows), [](const auto &info) {
    QString name = QString::fromLatin1(info.param.name);
    QString id;
    bool upper = true;
    for (QChar c : name) {
        if (!c.isLetterOrNumber()) {
            upper = true;
            continue;
        }
        id += upper ? c.toUpper() : c;
        upper = false;
    }
    return id.toStdString();
});

// The two other modes an owner can start: editing the profile (the steps without the e-mail step,
// "Save" at the end) and the relogin form (the login screen only, Back logs out).
namespace {
// Records, in call order, each report a flow sends to its owner as a short string.
class FlowReports : public KDLoginModuleViewControllerDelegate {
public:
    void userChangedTo(const KDDatabaseUser::Ptr &) override { reports << QStringLiteral("changed"); }
    void loginModuleViewControllerDidFinishWithUser(KDLoginModuleViewController *, const KDDatabaseUser::Ptr &user) override
    {
        // "finished" means the flow ended without a user, as Back on the first profile step does.
        reports << (user ? QStringLiteral("finished with the user") : QStringLiteral("finished"));
    }
    void loginModuleViewControllerLogoutUser(KDLoginModuleViewController *) override { reports << QStringLiteral("logout"); }
    void loginModuleViewControllerDidShowWithLoginModuleType(KDLoginModuleViewController *, int type) override
    {
        reports << QStringLiteral("shown %1").arg(type);
    }
    QStringList reports;
};
} // namespace

// Builds the flow directly, without the session module, so the mode and the starting user can be
// chosen.
class LoginFlowModes : public LoginFlowTest {
public:
    // Reports are cleared on each open, and the delegate, type and user are set before the window
    // shows the flow, so the "shown" report is recorded first.
    void openFlowOfType(int type, const KDDatabaseUser::Ptr &user)
    {
        reports.reports.clear();
        window = std::make_unique<Window>();
        flow = new KDLoginModuleViewController();
        flow->setNetworkEngine(engine);
        flow->setLoginDelegate(&reports);
        flow->setLoginModuleType(type);
        flow->setUser(user);
        window->setRootViewController(flow);
        window->makeKeyAndVisible();
        settle();
    }
    FlowReports reports;
};

TEST_F(LoginFlowModes, EditingTheProfileSavesTheGivenUserOrLeavesWithout)
{
    // A user whose names and birthday are already set, so the profile steps open filled.
    KDDatabaseUser::Ptr user = workingUser(7, kAnn, kPassword);
    user->setFirstname(QStringLiteral("Ann"));
    user->setLastname(QStringLiteral("Lee"));
    user->setBirthday(QDateTime(QDate(1990, 5, 17), QTime(12, 0)));

    // Back on the first step leaves without a user.
    openFlowOfType(KDLoginModuleViewController::TypeEditProfile, user);
    // Editing the profile shows four steps without the e-mail step; the first is the name step,
    // filled from the user.
    EXPECT_EQ(flow->loginModuleStage(), KDLoginModuleViewController::StageUserData);
    EXPECT_EQ(flow->currentViewControllerIndex(), 0);
    ASSERT_EQ(flow->registerViewControllers().size(), 4);
    auto *name = qobject_cast<KDRegisterNameViewController *>(flow->registerViewControllers().first());
    ASSERT_TRUE(name);
    EXPECT_EQ(name->firstNameTextField()->text(), QStringLiteral("Ann"));
    EXPECT_EQ(flow->stepProgressView()->numberOfSteps(), 4);
    // Back on the first step reports "finished" without a user.
    tapBack();
    EXPECT_EQ(reports.reports, (QStringList{QStringLiteral("shown 1"), QStringLiteral("finished")}));

    // Through the four steps, "Save" ends the flow with the user; nothing goes to the server.
    window.reset();
    settle();
    openFlowOfType(KDLoginModuleViewController::TypeEditProfile, user);
    // Three good steps reach the last one, whose Next reads "Save".
    for (int step = 0; step < 3; ++step)
        ASSERT_TRUE(passStep()) << step;
    EXPECT_EQ(flow->nextButton()->title(), QStringLiteral("Save    "));
    tapNext();
    // Save finishes with the same user object, keeps its values and sends nothing to
    // /auth/register.
    EXPECT_EQ(reports.reports, (QStringList{QStringLiteral("shown 1"), QStringLiteral("finished with the user")}));
    EXPECT_EQ(flow->user(), user);
    EXPECT_EQ(user->lastname(), QStringLiteral("Lee"));
    EXPECT_EQ(server.requestCountTo(QStringLiteral("/auth/register")), 0);
}

TEST_F(LoginFlowModes, ReloginLogsInAgainOrLogsOut)
{
    server.addUser(kAnn, kPassword);
    // A local user with a stale password; the server knows the right one.
    KDDatabaseUser::Ptr user = workingUser(0, kAnn, QStringLiteral("old-password"));
    openFlowOfType(KDLoginModuleViewController::TypeRelogin, user);
    ASSERT_TRUE(flow->loginViewController());
    EXPECT_EQ(flow->loginModuleStage(), KDLoginModuleViewController::StageLogin);
    // The relogin form shows its background, fills in the e-mail and offers "Logout" in place of
    // Back.
    EXPECT_FALSE(flow->loginViewController()->reloginBackgroundView()->isHidden());
    EXPECT_EQ(flow->loginViewController()->emailTextField()->text(), kAnn);
    EXPECT_EQ(flow->previousButton()->title(), QStringLiteral("    Logout"));
    EXPECT_EQ(flow->nextButton()->title(), QStringLiteral("Login    "));

    // Back in this mode only reports a logout; the flow stays on the login screen.
    tapBack();
    EXPECT_EQ(reports.reports, (QStringList{QStringLiteral("shown 3"), QStringLiteral("logout")}));
    EXPECT_EQ(flow->loginModuleStage(), KDLoginModuleViewController::StageLogin);

    flow->loginViewController()->passwordTextField()->setText(kPassword);
    tapNext();
    // After the logout, the third report is the change to the logged-in user.
    ASSERT_TRUE(settleUntil([&] { return reports.reports.size() == 3; }));
    EXPECT_EQ(reports.reports.last(), QStringLiteral("changed"));
    // The user now has the password that worked and a server id in place of 0.
    EXPECT_EQ(user->password(), kPassword);
    EXPECT_NE(user->globalId(), 0u);
}
