// The launch in its order, the start-up screen's hand-over, the server settings a second later,
// the life cycle and the notification click.
#include "AppDelegateFixture.h"

#include "app/history/HistoryViewController.h"
#include "app/measure/MeasureViewController.h"
#include "app/settings/HeartrateSettings.h"
#include "app/views/settings/SettingsViewController.h"
#include "app/views/startup/StartUpLoadingViewController.h"
#include "app/views/tabbar/MainTabBarController.h"
#include "common/KDEventLog.h"
#include "platform/Bundle.h"
#include "platform/notifications/LocalNotification.h"
#include "platform/notifications/LocalNotificationScheduler.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "stylesheet/KDStyleSheet.h"
#include "support/Screenshots.h"

// A single launch records both the order of the steps and, through onStep, the state of the
// services as each step reports.
TEST_F(LaunchTest, SetsEveryServiceUpInItsOrderWithTheValuesOfTheSettings)
{
    // A data folder's settings that still carry a copy of the application's key and version (as an
    // older override did): the server client takes the bundle's own all the same.
    Settings::setShared(std::make_shared<Settings>(Settings::merged(
        Settings::shared().values(),
        {{QStringLiteral("server"), QVariantMap{{QStringLiteral("applicationKey"), QStringLiteral("com.example.stale")},
                                                {QStringLiteral("version"), QStringLiteral("0.9")}}}})));
    // What each step has done by the time it reports (and what the next one has not yet done).
    QStringList seen;
    // Steps without a branch here add nothing to seen, so seen has fewer entries than steps.
    onStep = [&](const QString &step) {
        if (step == QLatin1String("adConversion"))
            seen << QStringLiteral("ping: ") + adConversion->calls.join(QLatin1Char(','));
        if (step == QLatin1String("serverClient"))
            seen << QStringLiteral("server: %1 %2 %3").arg(engine->serverDomain(), engine->appKey(), engine->appVersion());
        if (step == QLatin1String("sessionModule"))
            seen << QStringLiteral("starts before counting: %1").arg(AppStatistics::appStartCount());
        if (step == QLatin1String("startCounter"))
            seen << QStringLiteral("starts: %1").arg(AppStatistics::appStartCount());
        if (step == QLatin1String("analytics"))
            seen << QStringLiteral("analytics: ") + analytics->sessions.join(QLatin1Char(','));
        if (step == QLatin1String("crashReports"))
            seen << QStringLiteral("crash reports: ") + crashReporter->calls.join(QLatin1Char(','));
        if (step == QLatin1String("notifications"))
            seen << QStringLiteral("scheduled: %1").arg(LocalNotificationScheduler::shared().scheduledLocalNotifications().isEmpty() ? "none" : "some");
        if (step == QLatin1String("window"))
            seen << QStringLiteral("root: ") + QLatin1String(delegate->window()->rootViewController()->metaObject()->className());
    };
    TestAppDelegate &app = launch();

    // Eighteen steps. sessionModule reports before startCounter, which is why seen reads 0 and
    // then 1 for the start count.
    EXPECT_EQ(steps, (QStringList{"adConversion", "store", "serverClient", "socialDefaults", "sessionModule", "startCounter",
                                  "styleSheet", "analytics", "crashReports", "notifications", "audio", "settings",
                                  "currentUser", "tabBar", "appearance", "window", "serverSettings", "richMediaAds"}));
    // The server line expects the bundle's identifier and short version, not the stale key and
    // "0.9" merged into the settings above.
    EXPECT_EQ(seen, (QStringList{
                        "ping: 413068275 pLmRWqaHyEKT7u5Y0zt 0 once",
                        QStringLiteral("server: %1 %2 %3")
                            .arg(testServer.baseURL(), Bundle::main().bundleIdentifier(),
                                 Bundle::main().objectForInfoDictionaryKey(QStringLiteral("CFBundleShortVersionString")).toString()),
                        "starts before counting: 0",
                        "starts: 1",
                        "analytics: QH2KW7MZN4PB8TJC6XLA",
                        "crash reports: configure 4b19e0c7a2f85d63e9014bc7fa36e258,start,automatic",
                        "scheduled: some",
                        "root: StartUpLoadingViewController",
                    }));
    // The crash reporter is configured with the application delegate itself as its delegate.
    EXPECT_EQ(crashReporter->delegate, &app);
    EXPECT_TRUE(KDStyleSheet::globalStyleSheet());
    // The rich media ad network is left with location services off after the launch.
    EXPECT_FALSE(AdNetworks::current().richMedia->locationServicesEnabled());
    ASSERT_TRUE(app.currentUser());
    EXPECT_TRUE(app.currentUser()->isLocal());
    // With no stored user, the launch hands the local user to the screens exactly once.
    EXPECT_EQ(app.screenCalls, QStringList{"user local"});

    // Usage events reach the analytics service from the launch on.
    KDEventLog::sharedLog().logEvent(QStringLiteral("Launch.Test"));
    EXPECT_TRUE(analytics->events.contains(QStringLiteral("Launch.Test")));
}

TEST_F(LaunchTest, TheApplicationGoesByOneNameFromTheBundle)
{
    TestAppDelegate &app = launch();
    const QString name = Bundle::main().objectForInfoDictionaryKey(QStringLiteral("CFBundleDisplayName")).toString();
    ASSERT_FALSE(name.isEmpty());
    // The window's title and the settings' version line (the product's name) say the same name.
    EXPECT_EQ(app.window()->windowTitle(), name);
    // view() loads the screen, so its version label has text to compare.
    auto *settings = qobject_cast<SettingsViewController *>(app.settingsViewController());
    ASSERT_TRUE(settings);
    settings->view();
    // The space after the name means "App 1.2" passes while "Apps 1.2" fails for a name "App".
    EXPECT_TRUE(settings->versionLabel()->text().startsWith(name + QLatin1Char(' '))) << settings->versionLabel()->text().toStdString();
}

TEST_F(LaunchTest, OnlyTheFirstStartSchedulesTheDefaultNotifications)
{
    launch();
    // Cancelling after the first launch means anything scheduled now could only come from the
    // second.
    LocalNotificationScheduler::shared().cancelAllLocalNotifications();
    launch(); // a second process: the start counter is at 2
    EXPECT_EQ(AppStatistics::appStartCount(), 2u);
    EXPECT_TRUE(LocalNotificationScheduler::shared().scheduledLocalNotifications().isEmpty());
}

TEST_F(LaunchTest, TheStartUpAnimationEndsInTheLoginFlowOrTheTabBar)
{
    // Each case starts from a launch with or without a remembered user and a login page, and names
    // the screen expected once the start-up is over.
    struct Case {
        const char *name;
        bool loggedIn;
        bool hasLoginFlow;
        bool expectTabBar;
    } cases[] = {
        {"nobody logged in: the login flow", false, true, false},
        {"nobody logged in, no login flow: the tab bar", false, false, true},
        {"a logged-in user: the tab bar", true, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.loggedIn)
            storeLoggedInUser();
        TestAppDelegate &app = launch(c.hasLoginFlow);
        auto *splash = qobject_cast<StartUpLoadingViewController *>(app.window()->rootViewController());
        ASSERT_TRUE(splash);
        // Right after the launch the splash hides its server label, is animating, starts the logo
        // one frame height above its resting place and keeps the activity indicator invisible.
        EXPECT_TRUE(splash->serverLabel()->isHidden());
        EXPECT_TRUE(splash->isAnimating());
        const QRect rest = splash->logoRestFrame();
        // For a rest frame at y 200 with height 100, the logo starts at y 100.
        EXPECT_EQ(splash->logoImageView()->frame(), rest.translated(0, -rest.height()));
        EXPECT_EQ(splash->activityIndicator()->alpha(), 0.0);

        // At 900 ms the splash is still the root. At 1100 ms the logo has reached its rest frame.
        // At 1700 ms, past the 1600 of finishStartUp, the root is the tab bar or the login page.
        clock.run(900);
        EXPECT_EQ(app.window()->rootViewController(), splash) << "still animating";
        clock.run(200);
        EXPECT_EQ(splash ? splash->logoImageView()->frame() : rest, rest);
        clock.run(600);
        ViewController *root = app.window()->rootViewController();
        if (c.expectTabBar)
            EXPECT_EQ(root, app.tabBarController());
        else
            EXPECT_EQ(root, app.lastLogin.data());
        // The delegate watches for authentication failures only when the launch found a logged-in
        // user.
        EXPECT_EQ(app.isWatchingAuthenticationFailures(), c.loggedIn);
        // The stored user stays in the database, but with no remembered id the next case starts
        // with nobody logged in.
        UserDefaults::standard().removeObjectForKey(KDMeModule::kUserLocalIdKey);
    }
}

TEST_F(LaunchTest, UnderTheStartUpScreenNoTabAppearsAndOnlyTheMeasureTabIsBuilt)
{
    storeLoggedInUser();
    TestAppDelegate &app = launch();
    // The measure screen logs kOpenedEvent when it appears, so the count shows whether it was on
    // screen.
    const auto opened = [&] { return analytics->events.count(MeasureViewController::kOpenedEvent); };
    EXPECT_EQ(opened(), 0) << "the measure screen appeared under the start-up screen";
    // The measure tab's view is loaded under the splash, but it counts as appeared only once the
    // splash is gone; the history view waits until its tab is selected.
    EXPECT_TRUE(app.measureViewController()->isViewLoaded());
    EXPECT_FALSE(app.historyViewController()->isViewLoaded());

    finishStartUp();
    ASSERT_EQ(app.window()->rootViewController(), app.tabBarController());
    EXPECT_EQ(opened(), 1);
    EXPECT_FALSE(app.historyViewController()->isViewLoaded());
    app.tabBarController()->setSelectedIndex(MainTabBarController::getHistoryViewControllerIndex());
    EXPECT_TRUE(app.historyViewController()->isViewLoaded());
    UserDefaults::standard().removeObjectForKey(KDMeModule::kUserLocalIdKey);
}

TEST_F(LaunchTest, StartUpScreenPicturesAtBothSizes)
{
    // Called once per screen size. It returns the picture taken 500 ms into the animation for
    // comparison, and saves a second picture after 1020 ms named by the screen height.
    screenshotsAtBothSizes(QStringLiteral("startup-animating"), [&](const QSize &screen) {
        TestAppDelegate &app = launch();
        EXPECT_EQ(app.window()->size(), screen);
        QPointer<StartUpLoadingViewController> splash = qobject_cast<StartUpLoadingViewController *>(app.window()->rootViewController());
        clock.run(500);
        Picture animating = checkedPicture(*app.window());
        clock.run(520);
        EXPECT_TRUE(splash && app.window()->contentView()->rect().contains(splash->logoImageView()->geometry()));
        savePicture(*app.window(), QStringLiteral("startup-done-%1").arg(screen.height()));
        // The window of this size goes away before the helper moves to the next size.
        delegate.reset();
        return animating;
    });
}

TEST_F(LaunchTest, FetchesTheServerSettingsASecondAfterLaunch)
{
    // The server answers with the cross-promo screen off, while the default settings have it on,
    // so the change shows when the fetch arrived.
    testServer.setAppSettings({{QStringLiteral("enableCrossPromoScreen"), false}});
    TestAppDelegate &app = launch();
    ASSERT_TRUE(app.heartrateSettings()->enableCrossPromoScreen());
    // 990 ms leaves no request even after the main queue is drained; 20 ms more crosses the
    // one-second mark.
    clock.run(990);
    drainMainQueue();
    EXPECT_EQ(testServer.requestCountTo(QStringLiteral("/settings/apps")), 0);
    clock.run(20);
    // The response arrives asynchronously, hence the wait for the setting to change before
    // counting requests.
    EXPECT_TRUE(waitUntil([&] { return !app.heartrateSettings()->enableCrossPromoScreen(); }));
    EXPECT_EQ(testServer.requestCountTo(QStringLiteral("/settings/apps")), 1);
    // The fetched value is also written to the user defaults under the setting's own key.
    EXPECT_FALSE(UserDefaults::standard().value(QStringLiteral("enableCrossPromoScreen")).toBool());
}

TEST_F(LaunchTest, TheLaunchHandsTheLoggedInUserToTheTabsAndTheHistorySynchronisesThroughTheLaunchsServerClient)
{
    const quint64 id = storeLoggedInUser();
    TestAppDelegate &app = launch();
    ASSERT_TRUE(app.currentUser());
    ASSERT_EQ(app.currentUser()->globalId(), id);
    auto *history = qobject_cast<HistoryViewController *>(app.historyViewController());
    auto *measure = qobject_cast<MeasureViewController *>(app.measureViewController());
    auto *settings = qobject_cast<SettingsViewController *>(app.settingsViewController());
    ASSERT_TRUE(history && measure && settings);
    EXPECT_EQ(history->currentUser(), app.currentUser());
    EXPECT_EQ(measure->currentUser(), app.currentUser());
    EXPECT_EQ(settings->currentUser(), app.currentUser());
    // The history synchronises the user it was given with the server the launch configured (before
    // its screen is built).
    EXPECT_TRUE(waitUntil([&] { return testServer.requestCountTo(QStringLiteral("/users/heartrate/sync")) >= 1; }));
    // Its chart, built with the screen when the tab is first shown, charts that user.
    finishStartUp();
    app.tabBarController()->setSelectedIndex(MainTabBarController::getHistoryViewControllerIndex());
    // The chart exists only after the history tab is selected, and it charts the user handed over
    // at launch.
    ASSERT_TRUE(history->graphViewController());
    EXPECT_EQ(history->graphViewController()->currentUser(), app.currentUser());
}

TEST_F(LaunchTest, LifeCycleStartsAndStopsDetectionOnlyOnTheMeasureTabInFront)
{
    struct Case {
        const char *name;
        int tab;
        bool presented;
        // The measure tab in front stops detection on entering the background and starts it again
        // on becoming active. A screen presented over it blocks the restart, and the history tab
        // sends neither call.
        QStringList expected; // after entering the background and becoming active again
    } cases[] = {
        {"measure tab", MainTabBarController::getMeasureViewControllerIndex(), false, {"stop", "start"}},
        {"measure tab under a presented screen", MainTabBarController::getMeasureViewControllerIndex(), true, {"stop"}},
        {"history tab", MainTabBarController::getHistoryViewControllerIndex(), false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestAppDelegate &app = launch(false);
        finishStartUp();
        ASSERT_EQ(app.window()->rootViewController(), app.tabBarController());
        app.tabBarController()->setSelectedIndex(c.tab);
        if (c.presented) {
            app.tabBarController()->presentViewController(new PlaceholderViewController(QStringLiteral("Result")), false);
            clock.run(100);
        }
        // Clearing leaves only the calls caused by the background and active transitions below.
        app.screenCalls.clear();

        app.window()->hide(); // minimised or hidden: the background
        EXPECT_EQ(application->state(), Application::State::Background);
        if (c.tab == MainTabBarController::getMeasureViewControllerIndex()) {
            // Entering the background leaves the idle timer enabled on the measure tab.
            EXPECT_FALSE(application->isIdleTimerDisabled());
        }
        app.window()->show(); // shown again: active
        EXPECT_EQ(application->state(), Application::State::Active);
        EXPECT_EQ(app.screenCalls, c.expected);
        // The idle timer is disabled exactly when detection was started again.
        EXPECT_EQ(application->isIdleTimerDisabled(), c.expected.contains(QStringLiteral("start")));
        application->setIdleTimerDisabled(false);
    }
}

TEST_F(LaunchTest, AFocusChangeIsNoChangeOfTheLifeCycle)
{
    TestAppDelegate &app = launch(false);
    finishStartUp();
    app.screenCalls.clear();
    // Focus events sent straight to the window leave the application active and produce no start
    // or stop.
    QEvent deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(app.window(), &deactivate);
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(app.window(), &activate);
    EXPECT_TRUE(app.screenCalls.isEmpty());
    EXPECT_EQ(application->state(), Application::State::Active);
}

TEST_F(LaunchTest, AClickedNotificationShowsTheMeasureTabAtTheRootOfItsStack)
{
    TestAppDelegate &app = launch(false);
    finishStartUp();
    MainTabBarController *tabs = app.tabBarController();
    tabs->setSelectedIndex(MainTabBarController::getMeasureViewControllerIndex());
    auto *measureStack = qobject_cast<NavigationController *>(tabs->selectedViewController());
    ASSERT_TRUE(measureStack);
    measureStack->pushViewController(new PlaceholderViewController(QStringLiteral("Result")), false);
    tabs->setSelectedIndex(MainTabBarController::getHistoryViewControllerIndex());
    // A badge of 3 shows whether a notification clears it.
    application->setApplicationIconBadgeNumber(3);

    LocalNotification reminder;
    // Received while in front, the notification only clears the badge to 0; the history tab stays
    // selected.
    app.didReceiveLocalNotification(reminder, false); // shown while the application is in front
    EXPECT_EQ(application->applicationIconBadgeNumber(), 0);
    EXPECT_EQ(tabs->selectedIndex(), MainTabBarController::getHistoryViewControllerIndex());

    // A clicked notification selects the measure tab and pops its stack back to the root, dropping
    // the pushed "Result" page, so one controller is left after 600 ms.
    app.didReceiveLocalNotification(reminder, true);
    clock.run(600);
    EXPECT_EQ(tabs->selectedIndex(), MainTabBarController::getMeasureViewControllerIndex());
    EXPECT_EQ(measureStack->viewControllers().size(), 1);
}

TEST_F(LaunchTest, AClickedNotificationLeavesTheLoginFlowInPlace)
{
    TestAppDelegate &app = launch();
    finishStartUp();
    ASSERT_EQ(app.window()->rootViewController(), app.lastLogin.data());
    // With the login page as the root, a clicked notification does not replace it with the tab
    // bar.
    app.didReceiveLocalNotification(LocalNotification(), true);
    clock.run(600);
    EXPECT_EQ(app.window()->rootViewController(), app.lastLogin.data());
}
