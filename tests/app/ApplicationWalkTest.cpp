// The whole application walked through as a person would, against the test server, at each phone
// size: the launch and its start-up screen, the login flow (log in by e-mail), the tour of the first
// start, a measurement from the bundled recording through the real camera layer and sensor, the
// result saved, the measurement in the history's list and chart and on the server, the daily
// reminder switched on the settings tab, the logout back to the login flow, and a new login whose
// first request the server refuses with 402: the login flow again, with its alert.
//
// Every tap is a mouse click on the window at the middle of what a person would tap, routed by Qt
// to whatever lies there (so a covered or hidden control fails the walk); text is typed key by key
// into the field that has the focus. The application delegate is the real one; only the outside
// services that would reach beyond the test (crash-report handlers, the desktop's notifications)
// are stand-ins. Pictures of every stop go to KD_SCREENSHOT_DIR.
//
// Under an X server (QT_QPA_PLATFORM=xcb) with KD_WALK_INPUT=xdotool (scripts/walk-xvfb), the clicks
// and the typing go through xdotool to the X server, as a person's mouse and keyboard would, and
// every stop is also pictured as the X server shows it ("xwalk-...").
#include "AppDelegateFixture.h"

#include "app/detail/MeasureDetailViewController.h"
#include "app/history/BenchmarkBarView.h"
#include "app/history/HeartRateMeasurementCell.h"
#include "app/history/HistoryViewController.h"
#include "app/measure/MeasureViewController.h"
#include "app/views/AttributedLabel.h"
#include "app/views/settings/RemindMeSwitchCell.h"
#include "app/views/settings/RemindMeViewController.h"
#include "app/views/settings/SettingsTableViewController.h"
#include "app/views/settings/SettingsViewController.h"
#include "app/views/tabbar/MainTabBarController.h"
#include "app/views/tour/TourViewController.h"
#include "platform/Bundle.h"
#include "platform/DeviceProfile.h"
#include "platform/camera/CaptureDevice.h"
#include "platform/camera/ReplayCaptureDevice.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "profile/login/KDLoginModuleViewController.h"
#include "profile/login/KDLoginStartViewController.h"
#include "profile/login/KDLoginViewController.h"
#include "support/Screenshots.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QMouseEvent>
#include <QProcess>
#include <QScreen>
#include <QTest>

namespace {
const QString kPassword = QStringLiteral("secret1");

// Mouse and keys through the X server (see above).
bool inputThroughXServer()
{
    static const bool on = QGuiApplication::platformName() == QLatin1String("xcb")
                        && qEnvironmentVariable("KD_WALK_INPUT") == QLatin1String("xdotool");
    return on;
}

// Runs xdotool with `arguments` while the main thread's events go on; true when it succeeded.
bool xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForStarted(kWaitTimeoutMs))
        return false;
    waitUntil([&] { return process.state() == QProcess::NotRunning; });
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Counts the mouse releases that reach the widgets of one window.
class ReleaseCounter : public QObject {
public:
    explicit ReleaseCounter(QWidget *window) : m_window(window) { qApp->installEventFilter(this); }
    ~ReleaseCounter() override { qApp->removeEventFilter(this); }
    int count() const { return m_count; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->window() == m_window)
            ++m_count;
        return false;
    }

private:
    QWidget *m_window;
    int m_count = 0;
};

TestServerReply refusedWith402()
{
    TestServerReply reply;
    reply.status = 402;
    reply.body = "{}";
    return reply;
}
} // namespace

class ApplicationWalkTest : public LaunchTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        LaunchTest::SetUp();
        // The application's own alerts, drawn in the window, answered by a tap.
        AlertPresenter::setShared(nullptr);
        DeviceProfile profile = m_savedProfile;
        profile.screenSizePoints = QSize(320, GetParam());
        DeviceProfile::setCurrent(profile);
        // No webcam here: the camera layer plays the bundled recording, as fast as the sensor takes it.
        const QString recording = Bundle::main().pathForResource(QStringLiteral("subject_02"), QStringLiteral("csv"),
                                                                 QStringLiteral("recordings"));
        QString error;
        m_camera = ReplayCaptureDevice::fromFile(recording, &error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        CaptureDevice::setProvider([camera = m_camera] { return std::vector<std::shared_ptr<CaptureDevice>>{camera}; });
    }

    void TearDown() override
    {
        m_releases.reset();
        m_app.reset();
        LaunchTest::TearDown();
        CaptureDevice::setProvider(nullptr);
        m_camera.reset();
        DeviceProfile::setCurrent(m_savedProfile);
    }

    // The application delegate as the application's process makes it, with stand-ins only for the
    // crash-report handlers (they would stay for the whole test process) and the desktop's
    // notifications; the ad conversion and analytics services write to the test's data folder.
    void launchApplication()
    {
        application = std::make_unique<Application>();
        KDPersistentStore::setDefaultStore(nullptr);
        m_app = std::make_unique<AppDelegate>(AppDelegate::Services{nullptr, nullptr, crashReporter, engine, notifications});
        ASSERT_TRUE(m_app->didFinishLaunching()) << m_app->launchError().toStdString();
        m_window = m_app->window();
        if (inputThroughXServer()) {
            // The X server shows the window and gives it the keyboard before the walk begins.
            m_releases = std::make_unique<ReleaseCounter>(m_window);
            ASSERT_TRUE(waitUntil([&] { return m_window->windowHandle() && m_window->windowHandle()->isExposed(); }));
            m_window->activateWindow();
            ASSERT_TRUE(waitUntil([&] { return m_window->isActiveWindow(); }));
        }
    }

    // Runs the clock (and the network, and the camera's thread) until `condition` holds.
    bool runUntil(const std::function<bool()> &condition, int limitMs = kWaitTimeoutMs)
    {
        return waitUntil([&] {
            clock.advance(16);
            return condition();
        }, limitMs);
    }

    void picture(const QString &name)
    {
        saveScreenshot(m_window->snapshot(), QStringLiteral("walk-%1-%2").arg(name).arg(GetParam()));
        if (inputThroughXServer()) {
            drainMainQueue(); // the window's last paint reaches the X server
            const QPoint origin = m_window->mapToGlobal(QPoint(0, 0));
            const QPixmap shown = m_window->screen()->grabWindow(0, origin.x(), origin.y(), m_window->width(), m_window->height());
            saveScreenshot(shown.toImage(), QStringLiteral("xwalk-%1-%2").arg(name).arg(GetParam()));
        }
    }

    // A mouse click at `point` of the window, delivered to whatever widget lies there: by Qt, or by
    // the X server from xdotool's pointer.
    void clickAt(const QPoint &point)
    {
        if (inputThroughXServer()) {
            const QPoint global = m_window->mapToGlobal(point);
            const int released = m_releases->count();
            ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QString::number(global.x()),
                                 QString::number(global.y()), QStringLiteral("click"), QStringLiteral("1")}));
            ASSERT_TRUE(waitUntil([&] { return m_releases->count() > released; })) << "the click reached the window";
        } else {
            QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, {}, point);
        }
        clock.run(50);
    }

    // A click at the middle of `target`, which must be what a person sees there (nothing over it).
    void tap(QWidget *target)
    {
        ASSERT_TRUE(target);
        ASSERT_TRUE(target->isVisibleTo(m_window)) << target->metaObject()->className();
        const QPoint point = target->mapTo(m_window, target->rect().center());
        QWidget *hit = m_window->childAt(point);
        ASSERT_TRUE(hit == target || target->isAncestorOf(hit))
            << target->metaObject()->className() << " is covered by " << (hit ? hit->metaObject()->className() : "nothing");
        clickAt(point);
    }

    void tapTab(int index)
    {
        TabBar *bar = m_app->tabBarController()->tabBar();
        clickAt(bar->mapTo(m_window, bar->itemRect(index).center()));
        clock.run(400);
    }

    // Taps the field and types `text` key by key into whatever took the focus.
    void typeInto(TextField *field, const QString &text)
    {
        ASSERT_TRUE(field);
        tap(field->lineEdit());
        QWidget *focus = QApplication::focusWidget();
        ASSERT_EQ(focus, field->lineEdit()) << "the tapped field has the focus";
        if (inputThroughXServer()) {
            ASSERT_TRUE(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("10"), text}));
            ASSERT_TRUE(waitUntil([&] { return field->lineEdit()->text() == text; })) << field->lineEdit()->text().toStdString();
        } else {
            QTest::keyClicks(focus, text);
        }
    }

    KDLoginModuleViewController *loginFlowInFront()
    {
        return qobject_cast<KDLoginModuleViewController *>(m_window->rootViewController());
    }

    // From the login flow's start screen: "I have an Account", the e-mail and password typed, "Login".
    void logInByEmail(const QString &email)
    {
        KDLoginModuleViewController *flow = loginFlowInFront();
        ASSERT_TRUE(flow);
        tap(flow->startViewController()->lgButton()->button());
        clock.run(800);
        KDLoginViewController *login = flow->loginViewController();
        ASSERT_TRUE(login);
        typeInto(login->emailTextField(), email);
        typeInto(login->passwordTextField(), kPassword);
        picture(QStringLiteral("03-login-form"));
        tap(flow->nextButton());
    }

    const DeviceProfile m_savedProfile = DeviceProfile::current();
    std::shared_ptr<ReplayCaptureDevice> m_camera;
    std::unique_ptr<AppDelegate> m_app;
    Window *m_window = nullptr;
    std::unique_ptr<ReleaseCounter> m_releases;
};

TEST_P(ApplicationWalkTest, LaunchLogInMeasureSaveSeeItInTheHistoryAndOnTheServerChangeASettingLogOut)
{
    const QString email = QStringLiteral("walker@example.org");
    const quint64 id = testServer.addUser(email, kPassword);

    // ---- Launch: the start-up screen, then the login flow (nobody has logged in yet).
    launchApplication();
    picture(QStringLiteral("01-startup"));
    ASSERT_TRUE(runUntil([&] { return loginFlowInFront() && !m_window->isTransitioning(); }));
    clock.run(800);
    picture(QStringLiteral("02-login-start"));

    // ---- Log in by e-mail: the tab bar curls up on the measure tab, the tour of the first start over it.
    logInByEmail(email);
    ASSERT_TRUE(runUntil([&] { return m_window->rootViewController() == m_app->tabBarController() && !m_window->isTransitioning(); }));
    ASSERT_TRUE(m_app->currentUser());
    EXPECT_EQ(m_app->currentUser()->globalId(), id);
    EXPECT_TRUE(m_app->isWatchingAuthenticationFailures());
    EXPECT_EQ(m_app->tabBarController()->selectedIndex(), MainTabBarController::getMeasureViewControllerIndex());
    ASSERT_TRUE(runUntil([] { return qobject_cast<TourViewController *>(Window::topMostViewController()); }));
    clock.run(800);
    picture(QStringLiteral("04-tour"));
    auto *tour = qobject_cast<TourViewController *>(Window::topMostViewController());
    tap(tour->closeButton());
    ASSERT_TRUE(runUntil([&] { return Window::topMostViewController() == m_app->tabBarController(); }));

    // ---- Measure: the tab in front runs the camera; the recording's pulse fills the circle.
    auto *measure = qobject_cast<MeasureViewController *>(m_app->measureViewController());
    ASSERT_TRUE(measure);
    EXPECT_EQ(measure->currentUser(), m_app->currentUser());
    // (The recording plays as fast as the sensor takes it: the whole measurement may pass between
    // two looks. The clock stands still meanwhile, so that however slowly this machine decodes, the
    // measurement cannot run into its time-out.)
    ASSERT_TRUE(waitUntil([&] { return measure->currentMeasurement() != nullptr; })) << "the recording gives a measurement";
    EXPECT_FALSE(measure->isMeasuring());
    const int rate = measure->currentMeasurement()->heartRateValue().value_or(0);
    EXPECT_GE(rate, 40);
    EXPECT_LE(rate, 180);
    picture(QStringLiteral("05-measured"));
    // The first measurement's instructions stand clear of the tab bar's raised middle button.
    Label *howTo = measure->howToMeasureLabel();
    ASSERT_TRUE(howTo->isVisibleTo(m_window));
    EXPECT_EQ(m_window->childAt(howTo->mapTo(m_window, QPoint(howTo->width() / 2, howTo->height() - 1))), howTo);

    // ---- The result screen: "Save".
    ASSERT_TRUE(runUntil([] { return qobject_cast<MeasureDetailViewController *>(Window::topMostViewController()); }));
    auto *result = qobject_cast<MeasureDetailViewController *>(Window::topMostViewController());
    clock.run(2500); // the figure counts up
    picture(QStringLiteral("06-result"));
    ASSERT_EQ(result->navigationBar()->rightButton()->title(), QStringLiteral("Save"));
    tap(result->navigationBar()->rightButton());

    // ---- The history tab follows the first save: the measurement in the list and the chart ...
    ASSERT_TRUE(runUntil([&] {
        return Window::topMostViewController() == m_app->tabBarController()
            && m_app->tabBarController()->selectedIndex() == MainTabBarController::getHistoryViewControllerIndex();
    }));
    auto *history = qobject_cast<HistoryViewController *>(m_app->historyViewController());
    ASSERT_TRUE(history);
    EXPECT_EQ(history->currentUser(), m_app->currentUser());
    ASSERT_TRUE(runUntil([&] { return history->dataSource() && history->dataSource()->allMeasurements().size() == 1; }));
    clock.run(1500);
    bool listed = false;
    for (const IndexPath &row : history->tableView()->indexPathsForVisibleRows())
        if (auto *cell = qobject_cast<HeartRateMeasurementCell *>(history->tableView()->cellForRowAtIndexPath(row)))
            listed = listed || (cell->isVisibleTo(m_window) && cell->heartRateLabel()->text().contains(QString::number(rate)));
    EXPECT_TRUE(listed) << "a visible row shows " << rate;
    // One bar stands in the chart, grown.
    const auto standingBars = [&] {
        int count = 0;
        for (BenchmarkBarView *bar : history->graphViewController()->barViews())
            count += bar->isVisibleTo(m_window) && bar->height() > 0 ? 1 : 0;
        return count;
    };
    EXPECT_TRUE(runUntil([&] { return standingBars() == 1; }, 5000)) << standingBars() << " bars";
    clock.run(2000); // the average fades in once the bars stand
    Label *average = history->graphViewController()->averageValueLabel();
    EXPECT_EQ(average->text(), QStringLiteral("AVG %1").arg(rate));
    EXPECT_EQ(m_window->childAt(average->mapTo(m_window, average->rect().center())), average) << "nothing covers the average";
    picture(QStringLiteral("07-history"));

    // ... and on the server, uploaded by the synchronisation.
    ASSERT_TRUE(runUntil([&] { return testServer.heartRateMeasurements(id).size() == 1; }));
    EXPECT_EQ(testServer.heartRateMeasurements(id).first().value(QStringLiteral("measures")).toMap().value(QStringLiteral("heartRate")).toInt(),
              rate);

    // ---- Settings: the daily reminder switched.
    tapTab(MainTabBarController::getSettingsViewControllerIndex());
    auto *settings = qobject_cast<SettingsViewController *>(m_app->settingsViewController());
    ASSERT_TRUE(settings);
    EXPECT_TRUE(settings->userLoggedIn());
    picture(QStringLiteral("08-settings"));
    tap(settings->settingsTableViewController()->tableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(runUntil([&] { return qobject_cast<RemindMeViewController *>(settings->navigationController()->topViewController()); }));
    clock.run(800);
    auto *remindMe = qobject_cast<RemindMeViewController *>(settings->navigationController()->topViewController());
    const bool wasOn = UserDefaults::standard().boolForKey(RemindMeViewController::kRemindMeEnabledKey);
    tap(remindMe->switchCell()->remindMeSwitch());
    clock.run(800);
    EXPECT_NE(UserDefaults::standard().boolForKey(RemindMeViewController::kRemindMeEnabledKey), wasOn);
    EXPECT_EQ(remindMe->switchCell()->remindMeSwitch()->isOn(), !wasOn);
    picture(QStringLiteral("09-reminder"));
    tap(settings->navigationController()->navigationBar()->backButton());
    ASSERT_TRUE(runUntil([&] { return settings->navigationController()->topViewController() == settings; }));
    clock.run(800);

    // ---- Log out: the login flow curls down, nobody is watched for failed logins any more.
    tap(settings->logoutButton());
    ASSERT_TRUE(runUntil([&] { return loginFlowInFront() && !m_window->isTransitioning(); }));
    EXPECT_FALSE(m_app->isWatchingAuthenticationFailures());
    EXPECT_TRUE(UserDefaults::standard().stringForKey(KDMeModule::kUserLocalIdKey).isEmpty());
    clock.run(800);
    picture(QStringLiteral("10-logged-out"));

    // ---- Log in again; the server refuses the synchronisation that follows with 402 (the password
    // was changed elsewhere): the login flow comes back with the alert that says so.
    testServer.enqueue(QStringLiteral("POST"), QStringLiteral("/users/heartrate/sync"), refusedWith402());
    logInByEmail(email);
    const auto shownAlert = [&]() -> QMessageBox * {
        for (QMessageBox *box : m_window->findChildren<QMessageBox *>())
            if (box->isVisibleTo(m_window))
                return box;
        return nullptr;
    };
    ASSERT_TRUE(runUntil([&] { return shownAlert() != nullptr; }));
    QMessageBox *alert = shownAlert();
    EXPECT_EQ(alert->text(), AppDelegate::kLoginInvalidTitle);
    EXPECT_EQ(alert->informativeText(), AppDelegate::kLoginInvalidMessage);
    ASSERT_EQ(alert->buttons().size(), 1);
    EXPECT_EQ(alert->buttons().first()->text(), AppDelegate::kOkButtonTitle);
    EXPECT_TRUE(loginFlowInFront());
    EXPECT_FALSE(m_window->isTransitioning()) << "the alert follows the curl";
    EXPECT_FALSE(m_app->isWatchingAuthenticationFailures());
    EXPECT_TRUE(UserDefaults::standard().stringForKey(KDMeModule::kUserLocalIdKey).isEmpty()) << "logged out";
    clock.run(800);
    picture(QStringLiteral("11-login-after-402"));
    tap(alert->buttons().first());
    ASSERT_TRUE(runUntil([&] { return shownAlert() == nullptr; }));
    clock.run(400);
    picture(QStringLiteral("12-alert-answered"));
}

INSTANTIATE_TEST_SUITE_P(PhoneSizes, ApplicationWalkTest, ::testing::Values(568, 480),
                         [](const ::testing::TestParamInfo<int> &info) { return QStringLiteral("Height%1").arg(info.param).toStdString(); });
