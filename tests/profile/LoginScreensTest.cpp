// The screens around the flow: the login screen's checks and relogin form, the forgot-password
// screen against the test server, and the terms screen with its remembered acceptance.
#include "LoginFlowFixture.h"

#include "profile/login/KDForgotPasswordViewController.h"
#include "profile/login/KDLoginViewController.h"
#include "profile/login/TermsOfServiceViewController.h"

#include <QApplication>
#include <QTextBrowser>

// Each case overwrites both fields before validating. This shows the error label is replaced or
// cleared on every check.
TEST_F(LoginFlowTest, LoginScreenChecksTheAddressThenThePassword)
{
    openFlow();
    flow->startLoginProcess();
    settle();
    KDLoginViewController *login = flow->loginViewController();
    // "secre" (5 letters) fails and "secret" (6) passes, so 6 is the inclusive minimum. When both
    // the address and the password are bad, the password message is the one left showing.
    const struct {
        const char *email;
        const char *password;
        bool valid;
        const char *message;
    } cases[] = {
        {"ann@example.org", "secre", false, "Password must be at least 6 letters!"},
        {"ann@example.org", "secret", true, ""},
        {"ann@example", "secret1", false, "Please enter a valid email address!"},
        {"ann@example", "x", false, "Password must be at least 6 letters!"},
    };
    for (const auto &c : cases) {
        login->emailTextField()->setText(QString::fromLatin1(c.email));
        login->passwordTextField()->setText(QString::fromLatin1(c.password));
        EXPECT_EQ(login->validateInput(), c.valid) << c.email << " " << c.password;
        EXPECT_EQ(login->errorLabel()->text(), QString::fromLatin1(c.message));
        // The label is hidden exactly when there is no message.
        EXPECT_EQ(login->errorLabel()->isHidden(), QString::fromLatin1(c.message).isEmpty());
    }
    // Editing moves the fields up 80 points and fades the Facebook button; a touch beside them
    // brings them down.
    const QRect down = login->emailTextField()->frame();
    login->emailTextField()->becomeFirstResponder();
    settle();
    EXPECT_EQ(login->emailTextField()->frame(), down.translated(0, -80));
    // Exact values are expected because settle() lets the animations finish.
    EXPECT_EQ(login->facebookButton()->alpha(), 0.0);
    login->backgroundTouched();
    settle();
    EXPECT_EQ(login->emailTextField()->frame(), down);
    EXPECT_EQ(login->facebookButton()->alpha(), 1.0);
    // The background touch also ends editing, not just the slide back down.
    EXPECT_FALSE(login->emailTextField()->isEditing());
}

TEST_F(LoginFlowTest, TabMovesBetweenTheLoginFieldsAndReturnKeepsItsMeaning)
{
    openFlow();
    // The window is made active so that typed keys reach the focused line edit. Platforms that
    // still give no focus skip the test rather than fail.
    QApplication::setActiveWindow(window.get());
    flow->startLoginProcess();
    settle();
    KDLoginViewController *login = flow->loginViewController();
    TextField *email = login->emailTextField();
    TextField *password = login->passwordTextField();
    ASSERT_TRUE(email->becomeFirstResponder());
    if (QApplication::focusWidget() != static_cast<QWidget *>(email->lineEdit()))
        GTEST_SKIP() << "the platform gives no keyboard focus";
    typeKeys(QStringLiteral("ann@example.org"));
    pressKey(Qt::Key_Tab);
    typeKeys(QStringLiteral("secret1"));
    EXPECT_EQ(email->text(), QStringLiteral("ann@example.org"));
    EXPECT_EQ(password->text(), QStringLiteral("secret1"));
    pressKey(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_TRUE(email->isEditing());
    // Here Shift-Tab is pressed from the first field.
    pressKey(Qt::Key_Tab, Qt::ShiftModifier); // round to the last field
    EXPECT_TRUE(password->isEditing());
    pressKey(Qt::Key_Tab);
    EXPECT_TRUE(email->isEditing());
    // Return in the address still checks it and goes on to the password.
    email->setText(QStringLiteral("ann@example"));
    pressKey(Qt::Key_Return);
    EXPECT_TRUE(password->isEditing());
    EXPECT_EQ(login->errorLabel()->text(), QStringLiteral("Please enter a valid email address!"));
}

TEST_F(LoginFlowTest, TheLoginScreenStylesItselfWithoutAWarning)
{
    // The log is cleared before the flow opens, so only lines written while the login screen is
    // built are checked.
    env.clearLog();
    openFlow();
    flow->startLoginProcess();
    settle();
    KDLoginViewController *login = flow->loginViewController();
    ASSERT_NE(login, nullptr);
    for (const QString &line : env.logLines())
        EXPECT_FALSE(line.contains(QStringLiteral("Style >"))) << line.toStdString();
    // The labels still take their colours from the sheet.
    const auto colour = [](const char *name) {
        // Colours are read from the global style sheet's variables, so the test follows whatever
        // values the sheet defines.
        return KDStyleSheet::globalStyleSheet()->objectForVariableName(QString::fromLatin1(name)).value<QColor>();
    };
    EXPECT_EQ(login->borderLabel()->textColor(), colour("$textColorSubtle"));
    EXPECT_EQ(login->errorLabel()->textColor(), colour("$errorColor"));
}

TEST_F(LoginFlowTest, ReloginFormShowsWhyAndTheAddress)
{
    // A fresh user and controller are built for each relogin kind. Setting a Facebook token is
    // what switches the reason text.
    for (bool facebook : {false, true}) {
        KDDatabaseUser::Ptr user = workingUser(7, QStringLiteral("ann@example.org"), QStringLiteral("secret1"));
        if (facebook)
            user->setFacebookAccessToken(QStringLiteral("token"));
        // The controller is built directly from the user, outside the flow, with relogin set
        // before its view loads.
        KDLoginViewController login(user);
        login.setIsRelogin(true);
        login.loadViewIfNeeded();
        settle();
        EXPECT_FALSE(login.reloginBackgroundView()->isHidden());
        EXPECT_EQ(login.emailTextField()->text(), QStringLiteral("ann@example.org"));
        // The reason line is always followed by the same logout hint on a new line.
        EXPECT_EQ(login.reloginInfoLabel()->text(),
                  (facebook ? QStringLiteral("Facebook authentication invalid. Please try to login again.")
                            : QStringLiteral("It seems that your password/email has changed. Please login again."))
                      + QStringLiteral("\nOr logout to use a different account"));
    }
}

TEST_F(LoginFlowTest, ForgotPasswordSendsOnlyAValidAddressAndTellsTheOutcome)
{
    // Only ann is registered, so a reset for bob gets the not-found outcome from the test server.
    server.addUser(QStringLiteral("ann@example.org"), QStringLiteral("secret1"));
    openFlow();
    flow->startLoginProcess();
    settle();
    flow->forgotPasswordButtonPressed(nullptr);
    settle();
    auto *forgot = flow->findChild<KDForgotPasswordViewController *>();
    ASSERT_TRUE(forgot);
    TextField *field = forgot->emailTextField();
    // The address field starts out editing as soon as the screen opens.
    EXPECT_TRUE(field->isEditing());
    // The button turns on with the keystroke that makes the address valid.
    type(field, QStringLiteral("ann@example.o"));
    EXPECT_FALSE(forgot->resetPasswordButton()->isEnabled());
    QTest::keyClicks(field->lineEdit(), QStringLiteral("r"));
    EXPECT_TRUE(forgot->resetPasswordButton()->isEnabled());
    QTest::keyClick(field->lineEdit(), Qt::Key_Backspace);
    EXPECT_FALSE(forgot->resetPasswordButton()->isEnabled());

    // Cases with no reply use the test server's own handling of registered and unknown users. The
    // enqueued 503 forces a failure, and its status code appears in the message.
    const struct {
        const char *email;
        std::optional<TestServerReply> reply;
        const char *message;
    } cases[] = {
        {"ann@example.org", std::nullopt, "You will receive an email with instructions on how to reset your password shortly."},
        {"bob@example.org", std::nullopt, "The entered email was not found. Please enter your email again."},
        {"ann@example.org", TestServerReply::json(503, {}), "An error occurred while resetting your password. (503)"},
    };
    for (const auto &c : cases) {
        if (c.reply)
            server.enqueue(QStringLiteral("POST"), QStringLiteral("/auth/resetPassword"), *c.reply);
        field->setText(QString::fromLatin1(c.email));
        // The alert count is taken before pressing, so the wait below looks for this case's alert
        // only.
        const int before = int(alerts->shownAlerts().size());
        forgot->resetPasswordButtonPressed();
        // The progress text appears at once, before the server answers.
        EXPECT_EQ(hudText(), QStringLiteral("Resetting Password ..."));
        ASSERT_TRUE(settleUntil([&] { return alerts->shownAlerts().size() > before; }));
        const Alert alert = alerts->shownAlerts().last();
        EXPECT_EQ(alert.title, QString());
        EXPECT_EQ(alert.message, QString::fromLatin1(c.message));
        EXPECT_EQ(alert.buttons, QStringList{QStringLiteral("Ok")});
        // The progress display is gone once the outcome alert is up.
        EXPECT_EQ(hudText(), QString());
        // The alert is dismissed so the next case starts with none pending.
        alerts->pressButton(0);
    }
    // The first reset request must carry ann's address in its JSON body under "email".
    EXPECT_EQ(server.requestsTo(QStringLiteral("/auth/resetPassword")).first().json().value(QStringLiteral("email")).toString(),
              QStringLiteral("ann@example.org"));
    // The screen stays until Cancel.
    EXPECT_TRUE(forgot->isVisible());
    forgot->cancelButton()->trigger();
    settle();
    EXPECT_FALSE(flow->findChild<KDForgotPasswordViewController *>());
}

TEST_F(LoginFlowTest, TermsComeFromTheSiteOrTheBundleAndRememberTheAnswer)
{
    // One route serves every case. Its page includes a script tag alongside the visible text.
    network.server().addRoute(QStringLiteral("GET"), QStringLiteral("/in-app/iphone/com_pulsory_heartrate/terms"), false,
                              [](const TestServerRequest &, const auto &) {
                                  return TestServerReply::raw(200, "<html><body><p>Site terms</p><script>x()</script></body></html>",
                                                              "text/html");
                              });
    // Reachability is a shared singleton, so the test sets it per case and resets it afterwards.
    InternetReachabilityModule &reachability = InternetReachabilityModule::sharedInternetReachabilityModule();
    const struct {
        bool online;
        bool siteAnswers;
        const char *shows;
    } cases[] = {
        {false, true, "kept inside the application"},
        {true, true, "Site terms"},
        {true, false, "kept inside the application"}, // the site fails: the bundled page
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shows);
        reachability.setIsInternetReachable(c.online);
        // The failing case gets a 500 for its terms request, which should fall back to the bundled
        // page.
        if (!c.siteAnswers)
            network.server().enqueue(QStringLiteral("GET"), QStringLiteral("/in-app/iphone/com_pulsory_heartrate/terms"),
                                     TestServerReply::json(500, {}));
        // A new window and controller per case, so no loaded page carries over between cases.
        Window window;
        auto *terms = new TermsOfServiceViewController();
        terms->setShouldDisplayAcceptButton(true);
        window.setRootViewController(new KDUINavigationController(terms));
        window.makeKeyAndVisible();
        // Waits for loading to finish and for some text, then checks which source that text came
        // from.
        ASSERT_TRUE(settleUntil([&] { return !terms->webview()->isLoading() && !terms->webview()->pageText().isEmpty(); }));
        EXPECT_TRUE(terms->webview()->pageText().contains(QString::fromLatin1(c.shows))) << terms->webview()->pageText().toStdString();
        EXPECT_FALSE(terms->activityIndicator()->isAnimating());
        // The accept button spans the same width as the web view.
        EXPECT_EQ(terms->acceptButton()->width(), terms->webview()->width());
    }
    reachability.setIsInternetReachable(false);

    // Accept records YES; Cancel in accept mode records NO, also after a YES; Done records nothing.
    const struct {
        bool acceptMode;
        bool accept;
        bool before;
        bool after;
    } answers[] = {{true, true, false, true}, {true, false, true, false}, {false, false, true, true}};
    for (const auto &a : answers) {
        // Seeds the stored answer so each row starts from a known value.
        TermsOfServiceViewController::saveUserAcceptedTermsOfSerivce(a.before);
        TermsOfServiceViewController terms;
        terms.setShouldDisplayAcceptButton(a.acceptMode);
        terms.loadViewIfNeeded();
        // The accept button is hidden exactly when accept mode is off.
        EXPECT_EQ(terms.acceptButton()->isHidden(), !a.acceptMode);
        if (a.accept)
            terms.acceptButtonPressed();
        else
            terms.leftBarButtonItem()->trigger();
        EXPECT_EQ(TermsOfServiceViewController::acceptedTermsOfService(), a.after);
    }
}
