// Alerts, the animator, the application life cycle, keyboard notifications, the URL opener, the
// bundle font and the sound effect without a sound server.
#include "support/ScreenTestSupport.h"

#include "platform/Bundle.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/FakeAlertPresenter.h"
#include "platform/ui/FakeUrlOpener.h"
#include "platform/ui/Font.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/MessageBoxAlertPresenter.h"
#include "platform/ui/SoundEffect.h"
#include "support/ScopedDeviceProfile.h"

#include <QApplication>
#include <QFontInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

#include <optional>

namespace {

TEST_F(ScreenTest, FakeAlertRecordsAndAnswersAndIsNoPresentedScreen)
{
    auto fake = std::make_shared<FakeAlertPresenter>();
    // setShared returns the presenter it replaces, put back at the end so later tests get the
    // usual one.
    auto previous = AlertPresenter::setShared(fake);
    auto *root = new RecordingScreen(QStringLiteral("Root"), nullptr);
    window->setRootViewController(root);
    window->makeKeyAndVisible();

    int pressed = -1;
    // The cancel title comes first among the buttons, so "Retry" is index 1.
    AlertPresenter::present(Alert::alert(QStringLiteral("Incorrect email or password."), QStringLiteral("Please login again."),
                                         QStringLiteral("OK"), {QStringLiteral("Retry")}, [&](int index) { pressed = index; }));
    ASSERT_EQ(fake->openCount(), 1);
    EXPECT_EQ(fake->lastOpenAlert()->title, QStringLiteral("Incorrect email or password."));
    EXPECT_EQ(fake->lastOpenAlert()->message, QStringLiteral("Please login again."));
    EXPECT_EQ(fake->lastOpenAlert()->buttons, (QStringList{"OK", "Retry"}));
    // The fake records alerts without presenting a screen, so the root stays topmost.
    EXPECT_EQ(Window::topMostViewController(), root) << "an alert is not a presented screen";
    EXPECT_TRUE(fake->pressButtonWithTitle(QStringLiteral("Retry")));
    EXPECT_EQ(pressed, 1);
    // Answering closes the alert, leaving none open.
    EXPECT_EQ(fake->openCount(), 0);
    EXPECT_FALSE(fake->pressButton(0)) << "nothing left to answer";
    AlertPresenter::setShared(previous);
}

TEST(AlertTest, ActionSheetNumbersDestructiveFirstAndCancelLast)
{
    // Title, cancel, destructive, then other titles; the buttons are ordered destructive, others,
    // cancel, so destructive is 0 and cancel 2.
    const Alert sheet = Alert::actionSheet(QStringLiteral("3 measurements"), QStringLiteral("Ignore"),
                                           QStringLiteral("Take ownership"), {QStringLiteral("Later")});
    EXPECT_EQ(sheet.style, Alert::Style::ActionSheet);
    EXPECT_EQ(sheet.buttons, (QStringList{"Take ownership", "Later", "Ignore"}));
    EXPECT_EQ(sheet.destructiveButtonIndex, 0);
    EXPECT_EQ(sheet.cancelButtonIndex, 2);
    // An empty cancel title adds no cancel button, leaving index -1 and only "Ok".
    const Alert alert = Alert::alert(QString(), QStringLiteral("Saved"), QString(), {QStringLiteral("Ok")});
    EXPECT_EQ(alert.cancelButtonIndex, -1);
    EXPECT_EQ(alert.buttons, QStringList{"Ok"});
}

TEST_F(ScreenTest, MessageBoxAlertOpensWithoutBlockingAndReportsTheButton)
{
    window->setRootViewController(new RecordingScreen(QStringLiteral("Root"), nullptr));
    window->makeKeyAndVisible();
    MessageBoxAlertPresenter presenter;
    int pressed = -1;
    presenter.show(Alert::alert(QStringLiteral("Title"), QStringLiteral("Message"), QStringLiteral("Cancel"),
                                {QStringLiteral("OK")}, [&](int index) { pressed = index; }));
    // show() returned: no nested event loop ran.
    QMessageBox *box = window->findChild<QMessageBox *>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->text(), QStringLiteral("Title"));
    EXPECT_EQ(box->informativeText(), QStringLiteral("Message"));
    // Buttons are named AlertButton plus their index: Cancel is 0, OK is 1.
    auto *ok = box->findChild<QPushButton *>(QStringLiteral("AlertButton1"));
    ASSERT_NE(ok, nullptr);
    ok->click();
    // The answer can arrive after click() returns, so the test waits for it.
    EXPECT_TRUE(waitUntil([&] { return pressed == 1; }));
}

TEST_F(ScreenTest, AnActionSheetOverAScreenIsDrawnInsideTheWindowOverADimmedBackdrop)
{
    auto previous = AlertPresenter::setShared(std::make_shared<MessageBoxAlertPresenter>());
    auto *root = new RecordingScreen(QStringLiteral("Root"), nullptr);
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    QStringList heard;
    // Records the open count at each change; the token is held for the whole test so the observer
    // stays registered.
    const ObserverTokenPtr observer = NotificationCenter::defaultCenter().addObserver(
        AlertPresenter::kOpenAlertsDidChangeNotification,
        [&](const Notification &) { heard << QStringLiteral("changed, open %1").arg(AlertPresenter::openAlertCount()); });

    int pressed = -1;
    // Over a screen's view, as the application shows its sheets, not over the window itself.
    AlertPresenter::present(Alert::actionSheet(QStringLiteral("2 measurements"), QStringLiteral("Ignore"),
                                                QStringLiteral("Take ownership"), {},
                                                [&](int index) {
                                                    heard << QStringLiteral("answered, open %1").arg(AlertPresenter::openAlertCount());
                                                    pressed = index;
                                                }),
                            root->view());
    EXPECT_TRUE(AlertPresenter::isShowingAlert());
    EXPECT_EQ(heard, QStringList{"changed, open 1"});
    QMessageBox *box = window->findChild<QMessageBox *>();
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isWindow()) << "drawn in the phone window, not a window of its own";
    EXPECT_TRUE(box->isVisibleTo(window.get()));
    // The sheet's rectangle in window coordinates.
    const QRect sheet(box->mapTo(window.get(), QPoint(0, 0)), box->size());
    EXPECT_EQ(sheet.width(), window->width());
    // QRect::bottom() is y + height - 1, so the sheet ends on the window's last row.
    EXPECT_EQ(sheet.bottom(), window->height() - 1) << "at the bottom of the window";
    auto *backdrop = window->findChild<View *>(QStringLiteral("AlertBackdrop"));
    ASSERT_NE(backdrop, nullptr);
    EXPECT_TRUE(backdrop->isVisibleTo(window.get()));
    EXPECT_EQ(backdrop->geometry(), window->rect()) << "the whole window is dimmed";
    EXPECT_GT(backdrop->backgroundColor().alpha(), 0);
    // A touch meant for the screen below lands on the backdrop.
    QWidget *hit = window->childAt(window->width() / 2, 40);
    // A point near the top, where the screen's own view would be hit without the backdrop.
    EXPECT_TRUE(hit == backdrop || backdrop->isAncestorOf(hit));

    // The destructive button comes first, so it is AlertButton0.
    auto *take = box->findChild<QPushButton *>(QStringLiteral("AlertButton0"));
    ASSERT_NE(take, nullptr);
    EXPECT_EQ(take->text(), QStringLiteral("Take ownership"));
    take->click();
    ASSERT_TRUE(waitUntil([&] { return pressed == 0; }));
    EXPECT_FALSE(AlertPresenter::isShowingAlert());
    // Out of the count while its handler ran; the change told after it.
    EXPECT_EQ(heard, (QStringList{"changed, open 1", "answered, open 0", "changed, open 0"}));
    AlertPresenter::setShared(previous);
}

TEST_F(ScreenTest, AnAlertGoneWithoutAnAnswerLeavesTheCount)
{
    auto fake = std::make_shared<FakeAlertPresenter>();
    auto previous = AlertPresenter::setShared(fake);
    // Without a handler the count still rises while the fake holds the alert.
    AlertPresenter::present(Alert::alert(QStringLiteral("Title"), QString(), QStringLiteral("OK")));
    EXPECT_EQ(AlertPresenter::openAlertCount(), 1);
    AlertPresenter::setShared(previous);
    fake.reset(); // the presenter that held it is gone, the alert with it
    EXPECT_EQ(AlertPresenter::openAlertCount(), 0);
}

TEST(SoundEffectTest, WithoutASoundServerTheAudioBackendsComplaintStaysOffTheConsole)
{
    // Looks up beat.wav in the bundle's sounds folder; an empty path would leave nothing to play.
    SoundEffect beat(Bundle::main().pathForResource(QStringLiteral("beat"), QStringLiteral("wav"), QStringLiteral("sounds")));
    ASSERT_FALSE(beat.path().isEmpty());
    // No sound server to find: an empty runtime folder (no socket in it) and none named.
    QTemporaryDir runtime;
    // Both variables are saved as they were, set or unset, so they can be restored exactly after
    // play().
    const std::optional<QByteArray> savedRuntime =
        qEnvironmentVariableIsSet("XDG_RUNTIME_DIR") ? std::optional(qgetenv("XDG_RUNTIME_DIR")) : std::nullopt;
    const std::optional<QByteArray> savedServer =
        qEnvironmentVariableIsSet("PULSE_SERVER") ? std::optional(qgetenv("PULSE_SERVER")) : std::nullopt;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    qunsetenv("PULSE_SERVER");
    // Static because the handler is a capture-less lambda passed as a plain function pointer;
    // cleared in case an earlier run filled it.
    static QStringList messages;
    messages.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &message) { messages << message; });

    // The play still counts, though no sound server takes it.
    beat.play();
    EXPECT_EQ(beat.playCount(), 1);

    // The handler goes back first, so later messages reach the usual output.
    qInstallMessageHandler(previous);
    if (savedRuntime)
        qputenv("XDG_RUNTIME_DIR", *savedRuntime);
    else
        qunsetenv("XDG_RUNTIME_DIR");
    if (savedServer)
        qputenv("PULSE_SERVER", *savedServer);
    // Any message naming PulseAudio would have reached the console without this handler.
    EXPECT_TRUE(messages.filter(QStringLiteral("PulseAudio")).isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ScreenTest, AnimatorStepsWithTheClockAndReportsInterruption)
{
    // Real durations, so the 1 s animation takes 1000 ms of the fake clock.
    Animator::shared().setDurationScale(1);
    FakeClockHolder clock;
    View view(QRect(0, 0, 100, 100), nullptr);
    QList<bool> results;
    bool started = false;
    // Duration, changes, completion, then a 0.5 s delay with a linear curve, then a callback run
    // when the movement starts.
    Animator::animate(
        1.0, [&] { view.setFrame(QRect(100, 0, 100, 100)); }, [&](bool finished) { results << finished; },
        {0.5, Animator::Curve::Linear}, [&] { started = true; });
    EXPECT_EQ(view.frame(), QRect(0, 0, 100, 100)) << "the block's change is captured, not applied";
    clock.advance(400);
    // update() steps running animations to the fake clock's time; 400 ms is still inside the 500
    // ms delay.
    Animator::shared().update();
    EXPECT_FALSE(started) << "still in the delay";
    clock.advance(600); // 0.5 s into the movement
    Animator::shared().update();
    EXPECT_TRUE(started);
    // 1000 ms in: 500 of delay and 500 of the 1000 ms movement, halfway from x 0 to x 100, so 50.
    EXPECT_EQ(view.frame().x(), 50);
    // A new animation of the same property takes over from where it is.
    Animator::animate(0.2, [&] { view.setFrame(QRect(0, 0, 100, 100)); }, [&](bool finished) { results << finished; });
    // The interrupted animation's completion comes through the main queue, with false.
    drainMainQueue();
    EXPECT_EQ(results, QList<bool>{false});
    clock.advance(100);
    Animator::shared().update();
    // 100 of 200 ms, halfway from 50 back to 0: 25.
    EXPECT_EQ(view.frame().x(), 25);
    clock.advance(100);
    Animator::shared().update();
    drainMainQueue();
    EXPECT_EQ(view.frame().x(), 0);
    // Only the second animation completes with true.
    EXPECT_EQ(results, (QList<bool>{false, true}));
}

TEST_F(ScreenTest, ZeroDurationScaleAppliesAtOnceAndCompletesOnTheNextTurn)
{
    View view(QRect(0, 0, 10, 10), nullptr);
    bool done = false;
    // With a zero duration scale the 5 s animation takes no time: the alpha is set inside the
    // call, and the completion waits for the main queue.
    Animator::animate(5.0, [&] { view.setAlpha(0.25); }, [&](bool finished) { done = finished; });
    EXPECT_EQ(view.alpha(), 0.25);
    EXPECT_FALSE(done) << "a completion never runs inside the call";
    drainMainQueue();
    EXPECT_TRUE(done);
}

class LifeCycleTest : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // Each observer records the name without its "Notification" suffix, so
        // "ApplicationDidBecomeActiveNotification" is heard as "ApplicationDidBecomeActive".
        for (const QString &name : {Application::DidBecomeActiveNotification, Application::WillResignActiveNotification,
                                    Application::DidEnterBackgroundNotification,
                                    Application::WillEnterForegroundNotification}) {
            tokens.push_back(NotificationCenter::defaultCenter().addObserver(
                name, [this](const Notification &n) { posted << n.name.chopped(int(strlen("Notification"))); }));
        }
        // The application follows this window's visibility and minimised state.
        application.watch(window.get());
        window->setRootViewController(new RecordingScreen(QStringLiteral("Root"), nullptr));
    }

    Application application;
    QStringList posted;
    // Held so the observers stay registered for the whole test.
    std::vector<ObserverTokenPtr> tokens;
};

TEST_F(LifeCycleTest, ActiveOnceAtLaunchBackgroundWhenHiddenOrMinimisedNotOnFocus)
{
    window->makeKeyAndVisible();
    application.didFinishLaunching();
    EXPECT_TRUE(posted.isEmpty()) << "posted after the launch code, on the main queue";
    drainMainQueue();
    EXPECT_EQ(posted, QStringList{"ApplicationDidBecomeActive"});
    EXPECT_EQ(application.state(), Application::State::Active);

    posted.clear();
    QEvent deactivate(QEvent::WindowDeactivate);
    // Losing and regaining focus must post nothing.
    QCoreApplication::sendEvent(window.get(), &deactivate);
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(window.get(), &activate);
    EXPECT_TRUE(posted.isEmpty()) << "a focus change is no life-cycle change";

    // Hiding passes through inactive to background, in that order; showing returns through
    // foreground to active.
    window->hide();
    EXPECT_EQ(posted, (QStringList{"ApplicationWillResignActive", "ApplicationDidEnterBackground"}));
    EXPECT_EQ(application.state(), Application::State::Background);
    posted.clear();
    window->show();
    EXPECT_EQ(posted, (QStringList{"ApplicationWillEnterForeground", "ApplicationDidBecomeActive"}));

    posted.clear();
    // Minimising counts as hiding, and restoring as showing.
    window->setWindowState(Qt::WindowMinimized);
    EXPECT_EQ(posted, (QStringList{"ApplicationWillResignActive", "ApplicationDidEnterBackground"}));
    posted.clear();
    window->setWindowState(Qt::WindowNoState);
    EXPECT_EQ(posted, (QStringList{"ApplicationWillEnterForeground", "ApplicationDidBecomeActive"}));
}

TEST_F(ScreenTest, KeyboardNotificationsFollowTextFocus)
{
    QList<QPair<QString, QRect>> posted;
    std::vector<ObserverTokenPtr> tokens;
    for (const QString &name : {Keyboard::WillShowNotification, Keyboard::DidShowNotification,
                                Keyboard::WillHideNotification, Keyboard::DidHideNotification}) {
        // Each notification is stored with the keyboard's end frame.
        tokens.push_back(NotificationCenter::defaultCenter().addObserver(name, [&](const Notification &n) {
            posted << qMakePair(n.name, n.userInfo.value(Keyboard::FrameEndUserInfoKey).toRect());
        }));
    }
    // On a 320x568 screen the keyboard ends at y 568 - 216 = 352, full width; showing posts will,
    // then did.
    Keyboard::postShow(QSize(320, 568));
    ASSERT_EQ(posted.size(), 2);
    EXPECT_EQ(posted[0].first, Keyboard::WillShowNotification);
    EXPECT_EQ(posted[0].second, QRect(0, 352, 320, 216));
    Keyboard::postHide(QSize(320, 568));
    EXPECT_EQ(posted.last().first, Keyboard::DidHideNotification);

    posted.clear();
    window->setRootViewController(new RecordingScreen(QStringLiteral("Root"), nullptr));
    window->makeKeyAndVisible();
    // The window is made active, so the field can take keyboard focus.
    QApplication::setActiveWindow(window.get());
    auto *field = new QLineEdit(window->rootViewController()->view());
    field->show();
    QWidget *button = new View(QRect(0, 0, 10, 10), window->rootViewController()->view());
    // Strong focus lets this view take the focus from the field, which is what hides the keyboard.
    button->setFocusPolicy(Qt::StrongFocus);
    // A desktop types on its own keyboard: nothing covers the window, nothing is posted.
    field->setFocus();
    if (QApplication::focusWidget() != field)
        GTEST_SKIP() << "the platform gives no keyboard focus";
    EXPECT_TRUE(posted.isEmpty());
    EXPECT_FALSE(Keyboard::isShown());
    button->setFocus();

    // A phone's keyboard comes up with the text focus and goes with it.
    ScopedDeviceProfile phone([](DeviceProfile &profile) { profile.onScreenKeyboard = true; });
    // Under the profile's on-screen keyboard, in force until the scope ends, focusing the field
    // posts the show notifications.
    field->setFocus();
    // value(0) gives an empty pair if nothing was posted, so the check fails instead of reading
    // past the end.
    EXPECT_EQ(posted.value(0).first, Keyboard::WillShowNotification);
    button->setFocus();
    EXPECT_EQ(posted.last().first, Keyboard::DidHideNotification);
}

TEST(UrlOpenerTest, FakeRecordsAndOnlyWebAndMailLinksLeave)
{
    auto fake = std::make_shared<FakeUrlOpener>();
    auto previous = UrlOpener::setShared(fake);
    const struct {
        const char *url;
        bool opened;
    } cases[] = {{"https://example.org/shop", true}, {"http://example.org", true}, {"mailto:a@b.org", true},
                 {"file:///etc/passwd", false}, {"itms-apps://rate", false}};
    // Web and mail schemes are opened; the other two are refused.
    for (const auto &c : cases)
        EXPECT_EQ(UrlOpener::shared().openURL(QUrl(QString::fromLatin1(c.url))), c.opened) << c.url;
    // The fake records all five requests, the refused ones too.
    EXPECT_EQ(fake->openedUrls().size(), 5);
    UrlOpener::setShared(previous);
}

TEST(FontTest, BundleFontIsRegisteredUnderItsDesignName)
{
    // Registers the bundle's fonts, so the design name maps to the family of the bundled file.
    Font::registerBundleFonts();
    EXPECT_EQ(Font::familyForName(QStringLiteral("ChaletComprime-CologneSixty")), QStringLiteral("DejaVu Sans Condensed"));
    const QFont font = Font::named(QStringLiteral("ChaletComprime-CologneSixty"), 24);
    EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("DejaVu Sans Condensed"));
    // named() takes its size in pixels.
    EXPECT_EQ(font.pixelSize(), 24);
}

} // namespace
