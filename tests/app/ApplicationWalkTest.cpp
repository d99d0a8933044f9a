// The whole application walked through as a person would, against the test server, at each phone
// size: the launch and its start-up screen, the login flow's "Remind Me Later" with the terms to
// accept and the tour of the first start, an anonymous measurement from the bundled recording through the real camera layer
// and sensor, saved and in the history; the login by e-mail from the settings, the sheet that offers
// the anonymous measurement to the account (drawn in the window; nothing measured behind it) and
// "Take ownership"; a second measurement, saved, the rating prompt declined, both measurements in
// the history's list and chart and on the server; the daily reminder switched on the settings tab;
// the logout, a login as another account (nothing of the first left on the measure tab), a logout,
// and a new login whose first request the server refuses with 402: the login flow again, with its
// alert.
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
#include "profile/login/TermsOfServiceViewController.h"
#include "support/Screenshots.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QMouseEvent>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <algorithm>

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
        savePicture(*m_window, QStringLiteral("walk-%1-%2").arg(name).arg(GetParam()));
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
    void logInByEmail(const QString &email, const QString &stop)
    {
        KDLoginModuleViewController *flow = loginFlowInFront();
        ASSERT_TRUE(flow);
        tap(flow->startViewController()->lgButton()->button());
        clock.run(800);
        KDLoginViewController *login = flow->loginViewController();
        ASSERT_TRUE(login);
        typeInto(login->emailTextField(), email);
        typeInto(login->passwordTextField(), kPassword);
        clock.run(800); // the form has moved up above the keyboard
        picture(stop);
        tap(flow->nextButton());
    }

    // The tab bar in the window's root once the curl has ended.
    bool tabBarInFront() const { return m_window->rootViewController() == m_app->tabBarController() && !m_window->isTransitioning(); }

    // The alert or action sheet drawn in the window, if one shows.
    QMessageBox *shownAlert() const
    {
        for (QMessageBox *box : m_window->findChildren<QMessageBox *>())
            if (box->isVisibleTo(m_window))
                return box;
        return nullptr;
    }

    void tapAlertButton(const QString &title)
    {
        QMessageBox *box = shownAlert();
        ASSERT_TRUE(box);
        QAbstractButton *button = nullptr;
        for (QAbstractButton *candidate : box->buttons())
            if (candidate->text() == title)
                button = candidate;
        ASSERT_TRUE(button) << title.toStdString();
        tap(button);
        ASSERT_TRUE(runUntil([&] { return shownAlert() == nullptr; }));
    }

    // The measure tab measures the recording; once the rate is out the result screen opens and
    // "Save" is tapped. `rate` is the stored measurement's rate.
    void measureAndSave(const QString &previousId, const QString &stop, int *rate)
    {
        auto *measure = qobject_cast<MeasureViewController *>(m_app->measureViewController());
        ASSERT_TRUE(measure);
        // (The recording plays as fast as the sensor takes it: the whole measurement may pass
        // between two looks. The clock stands still meanwhile, so that however slowly this machine
        // decodes, the measurement cannot run into its time-out.)
        ASSERT_TRUE(waitUntil([&] { return measure->currentMeasurement() && measure->currentMeasurement()->objectId() != previousId; }))
            << "the recording gives a measurement";
        EXPECT_FALSE(measure->isMeasuring());
        *rate = measure->currentMeasurement()->heartRateValue().value_or(0);
        EXPECT_GE(*rate, 40);
        EXPECT_LE(*rate, 180);
        bool bound = false;
        for (const KDDatabaseHeartRateMeasurement::Ptr &own : measure->currentUser()->heartRateMeasurements())
            bound = bound || own->objectId() == measure->currentMeasurement()->objectId();
        EXPECT_TRUE(bound) << "bound to the user measuring";
        picture(stop + QStringLiteral("-measured"));

        ASSERT_TRUE(runUntil([] { return qobject_cast<MeasureDetailViewController *>(Window::topMostViewController()); }));
        auto *result = qobject_cast<MeasureDetailViewController *>(Window::topMostViewController());
        clock.run(2500); // the figure counts up
        picture(stop + QStringLiteral("-result"));
        ASSERT_EQ(result->navigationBar()->rightButton()->title(), QStringLiteral("Save"));
        tap(result->navigationBar()->rightButton());
    }

    // The history tab in front with `count` measurements listed, the newest showing `rate`.
    void expectHistoryWith(int count, int rate, const QString &stop)
    {
        ASSERT_TRUE(runUntil([&] {
            return Window::topMostViewController() == m_app->tabBarController()
                && m_app->tabBarController()->selectedIndex() == MainTabBarController::getHistoryViewControllerIndex();
        }));
        auto *history = qobject_cast<HistoryViewController *>(m_app->historyViewController());
        ASSERT_TRUE(history);
        EXPECT_EQ(history->currentUser(), qobject_cast<MeasureViewController *>(m_app->measureViewController())->currentUser());
        ASSERT_TRUE(runUntil([&] { return history->dataSource() && history->dataSource()->allMeasurements().size() == count; }));
        clock.run(1500);
        bool listed = false;
        for (const IndexPath &row : history->tableView()->indexPathsForVisibleRows())
            if (auto *cell = qobject_cast<HeartRateMeasurementCell *>(history->tableView()->cellForRowAtIndexPath(row)))
                listed = listed || (cell->isVisibleTo(m_window) && cell->heartRateLabel()->text().contains(QString::number(rate)));
        EXPECT_TRUE(listed) << "a visible row shows " << rate;
        // A bar for each measurement stands in the chart, grown.
        const auto standingBars = [&] {
            int bars = 0;
            for (BenchmarkBarView *bar : history->graphViewController()->barViews())
                bars += bar->isVisibleTo(m_window) && bar->height() > 0 ? 1 : 0;
            return bars;
        };
        EXPECT_TRUE(runUntil([&] { return standingBars() == count; }, 5000)) << standingBars() << " bars";
        clock.run(2000); // the average fades in once the bars stand
        Label *average = history->graphViewController()->averageValueLabel();
        EXPECT_TRUE(average->text().startsWith(QStringLiteral("AVG "))) << average->text().toStdString();
        EXPECT_EQ(m_window->childAt(average->mapTo(m_window, average->rect().center())), average) << "nothing covers the average";
        picture(stop);
    }

    const DeviceProfile m_savedProfile = DeviceProfile::current();
    std::shared_ptr<ReplayCaptureDevice> m_camera;
    std::unique_ptr<AppDelegate> m_app;
    Window *m_window = nullptr;
    std::unique_ptr<ReleaseCounter> m_releases;
};

TEST_P(ApplicationWalkTest, MeasureLogInTakeOwnershipMeasureAgainSwitchAccountsAndLogOut)
{
    const QString email = QStringLiteral("walker@example.org");
    const quint64 id = testServer.addUser(email, kPassword);
    const QString otherEmail = QStringLiteral("other@example.org");
    const quint64 otherId = testServer.addUser(otherEmail, kPassword);

    // ---- Launch: the start-up screen, then the login flow (nobody has logged in yet).
    launchApplication();
    picture(QStringLiteral("01-startup"));
    ASSERT_TRUE(runUntil([&] { return loginFlowInFront() && !m_window->isTransitioning(); }));
    clock.run(800);
    picture(QStringLiteral("02-login-start"));

    // ---- "Remind Me Later": the terms to accept first; then the tab bar curls up on the measure
    // tab, the tour of the first start over it.
    tap(loginFlowInFront()->startViewController()->ltButton());
    TermsOfServiceViewController *terms = nullptr;
    ASSERT_TRUE(runUntil([&] {
        auto *navigation = qobject_cast<NavigationController *>(Window::topMostViewController());
        terms = navigation ? qobject_cast<TermsOfServiceViewController *>(navigation->topViewController()) : nullptr;
        return terms && terms->acceptButton() && terms->acceptButton()->isVisibleTo(m_window);
    }));
    clock.run(800);
    picture(QStringLiteral("03-terms"));
    tap(terms->acceptButton());
    ASSERT_TRUE(runUntil([&] { return tabBarInFront(); }));
    EXPECT_EQ(m_app->tabBarController()->selectedIndex(), MainTabBarController::getMeasureViewControllerIndex());
    auto *measure = qobject_cast<MeasureViewController *>(m_app->measureViewController());
    ASSERT_TRUE(measure);
    ASSERT_TRUE(measure->currentUser());
    EXPECT_TRUE(measure->currentUser()->isLocal());
    ASSERT_TRUE(runUntil([] { return qobject_cast<TourViewController *>(Window::topMostViewController()); }));
    clock.run(800);
    picture(QStringLiteral("04-tour"));
    auto *tour = qobject_cast<TourViewController *>(Window::topMostViewController());
    tap(tour->closeButton());
    ASSERT_TRUE(runUntil([&] { return Window::topMostViewController() == m_app->tabBarController(); }));

    // ---- A first measurement, of the anonymous user: the instructions of the first use stand
    // clear of the tab bar's raised middle button; the result is saved and the history follows.
    Label *howTo = measure->howToMeasureLabel();
    ASSERT_TRUE(howTo->isVisibleTo(m_window));
    EXPECT_EQ(m_window->childAt(howTo->mapTo(m_window, QPoint(howTo->width() / 2, howTo->height() - 1))), howTo);
    int firstRate = 0;
    ASSERT_NO_FATAL_FAILURE(measureAndSave(QString(), QStringLiteral("05"), &firstRate));
    const QString firstId = measure->currentMeasurement()->objectId();
    ASSERT_NO_FATAL_FAILURE(expectHistoryWith(1, firstRate, QStringLiteral("06-history-anonymous")));

    // ---- Settings: "Login"; the login flow curls down; a login by e-mail curls the tab bar up on
    // the measure tab, and the sheet offers the anonymous measurement to the account.
    tapTab(MainTabBarController::getSettingsViewControllerIndex());
    auto *settings = qobject_cast<SettingsViewController *>(m_app->settingsViewController());
    ASSERT_TRUE(settings);
    EXPECT_FALSE(settings->userLoggedIn());
    tap(settings->loginButton());
    ASSERT_TRUE(runUntil([&] { return loginFlowInFront() && !m_window->isTransitioning(); }));
    logInByEmail(email, QStringLiteral("07-login-form"));
    ASSERT_TRUE(runUntil([&] { return tabBarInFront(); }));
    ASSERT_TRUE(m_app->currentUser());
    EXPECT_EQ(m_app->currentUser()->globalId(), id);
    EXPECT_TRUE(m_app->isWatchingAuthenticationFailures());
    EXPECT_EQ(m_app->tabBarController()->selectedIndex(), MainTabBarController::getMeasureViewControllerIndex());
    ASSERT_TRUE(runUntil([&] { return shownAlert() != nullptr; }));
    QMessageBox *sheet = shownAlert();
    EXPECT_EQ(sheet->text(), QStringLiteral("1 heart rate measurements are currently not bound to any user. What do you want to do?"));
    // Drawn in the window at its bottom, over the dimmed tab bar; nothing is measured behind it.
    EXPECT_FALSE(sheet->isWindow());
    const QRect sheetFrame(sheet->mapTo(m_window, QPoint(0, 0)), sheet->size());
    EXPECT_EQ(sheetFrame.left(), 0);
    EXPECT_EQ(sheetFrame.width(), m_window->width());
    EXPECT_EQ(sheetFrame.bottom(), m_window->height() - 1);
    EXPECT_TRUE(m_window->rect().contains(sheetFrame));
    clock.run(400);
    EXPECT_FALSE(measure->isMeasuring());
    EXPECT_EQ(measure->currentMeasurement()->objectId(), firstId);
    picture(QStringLiteral("08-ownership-sheet"));
    tapAlertButton(AppDelegate::kTakeOwnershipButtonTitle);
    EXPECT_EQ(measure->currentUser()->globalId(), id);
    // The card shows the measurement taken over.
    ASSERT_TRUE(measure->lastMeasurementCell());
    EXPECT_TRUE(measure->lastMeasurementCell()->heartRateLabel()->text().contains(QString::number(firstRate)));

    // ---- A second measurement, the account's: measuring starts once the sheet is answered. The
    // second save brings the rating prompt, declined; the history lists both, and the server has
    // both (the one taken over and the new one).
    int secondRate = 0;
    ASSERT_NO_FATAL_FAILURE(measureAndSave(firstId, QStringLiteral("09"), &secondRate));
    ASSERT_TRUE(runUntil([&] { return shownAlert() != nullptr; }));
    EXPECT_EQ(shownAlert()->text(), QStringLiteral("Rate ") + Bundle::main().objectForInfoDictionaryKey(QStringLiteral("CFBundleDisplayName")).toString());
    picture(QStringLiteral("10-rating-prompt"));
    tapAlertButton(QStringLiteral("No, Thanks"));
    ASSERT_NO_FATAL_FAILURE(expectHistoryWith(2, secondRate, QStringLiteral("11-history")));
    ASSERT_TRUE(runUntil([&] { return testServer.heartRateMeasurements(id).size() == 2; }));
    QList<int> uploaded;
    for (const QVariantMap &m : testServer.heartRateMeasurements(id))
        uploaded << m.value(QStringLiteral("measures")).toMap().value(QStringLiteral("heartRate")).toInt();
    std::sort(uploaded.begin(), uploaded.end());
    QList<int> measured{firstRate, secondRate};
    std::sort(measured.begin(), measured.end());
    EXPECT_EQ(uploaded, measured);

    // ---- Settings: the daily reminder switched.
    tapTab(MainTabBarController::getSettingsViewControllerIndex());
    EXPECT_TRUE(settings->userLoggedIn());
    picture(QStringLiteral("12-settings"));
    tap(settings->settingsTableViewController()->tableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(runUntil([&] { return qobject_cast<RemindMeViewController *>(settings->navigationController()->topViewController()); }));
    clock.run(800);
    auto *remindMe = qobject_cast<RemindMeViewController *>(settings->navigationController()->topViewController());
    const bool wasOn = UserDefaults::standard().boolForKey(RemindMeViewController::kRemindMeEnabledKey);
    tap(remindMe->switchCell()->remindMeSwitch());
    clock.run(800);
    EXPECT_NE(UserDefaults::standard().boolForKey(RemindMeViewController::kRemindMeEnabledKey), wasOn);
    EXPECT_EQ(remindMe->switchCell()->remindMeSwitch()->isOn(), !wasOn);
    picture(QStringLiteral("13-reminder"));
    tap(settings->navigationController()->navigationBar()->backButton());
    ASSERT_TRUE(runUntil([&] { return settings->navigationController()->topViewController() == settings; }));
    clock.run(800);

    // ---- Log out: the login flow curls down, nobody is watched for failed logins any more.
    tap(settings->logoutButton());
    ASSERT_TRUE(runUntil([&] { return loginFlowInFront() && !m_window->isTransitioning(); }));
    EXPECT_FALSE(m_app->isWatchingAuthenticationFailures());
    EXPECT_TRUE(UserDefaults::standard().stringForKey(KDMeModule::kUserLocalIdKey).isEmpty());
    clock.run(800);
    picture(QStringLiteral("14-logged-out"));

    // ---- Another account logs in: no sheet (nothing is left unbound), and nothing of the first
    // account stays on screen: the measure tab has no card, only the instructions.
    logInByEmail(otherEmail, QStringLiteral("15-other-login-form"));
    ASSERT_TRUE(runUntil([&] { return tabBarInFront(); }));
    ASSERT_TRUE(m_app->currentUser());
    EXPECT_EQ(m_app->currentUser()->globalId(), otherId);
    EXPECT_EQ(measure->currentUser()->globalId(), otherId);
    EXPECT_EQ(qobject_cast<HistoryViewController *>(m_app->historyViewController())->currentUser()->globalId(), otherId);
    EXPECT_EQ(shownAlert(), nullptr);
    EXPECT_EQ(measure->lastMeasurementCell(), nullptr);
    EXPECT_TRUE(measure->howToMeasureLabel()->isVisibleTo(m_window));
    EXPECT_FALSE(measure->lastMeasurementCellContainer()->isVisibleTo(m_window));
    picture(QStringLiteral("16-other-account"));
    tapTab(MainTabBarController::getSettingsViewControllerIndex());
    tap(settings->logoutButton());
    ASSERT_TRUE(runUntil([&] { return loginFlowInFront() && !m_window->isTransitioning(); }));
    clock.run(800);

    // ---- Log in again; the server refuses the synchronisation that follows with 402 (the password
    // was changed elsewhere): the login flow comes back with the alert that says so.
    testServer.enqueue(QStringLiteral("POST"), QStringLiteral("/users/heartrate/sync"), refusedWith402());
    logInByEmail(email, QStringLiteral("17-login-form-again"));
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
    picture(QStringLiteral("18-login-after-402"));
    tapAlertButton(AppDelegate::kOkButtonTitle);
    clock.run(400);
    picture(QStringLiteral("19-alert-answered"));
}

INSTANTIATE_TEST_SUITE_P(PhoneSizes, ApplicationWalkTest, ::testing::Values(568, 480),
                         [](const ::testing::TestParamInfo<int> &info) { return QStringLiteral("Height%1").arg(info.param).toStdString(); });
