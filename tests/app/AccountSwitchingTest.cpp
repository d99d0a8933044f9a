// Account switching at the application's frame: remind-later and login curl up to the measure tab
// (the tour once, on the first start), the ownership sheet for anonymous measurements, logout, and
// the authentication-failure path with its alert, and the relogin form for a password that a restart
// lost.
#include "AppDelegateFixture.h"

#include "app/views/settings/SettingsViewController.h"
#include "app/views/tabbar/MainTabBarController.h"
#include "app/views/tour/TourViewController.h"
#include "platform/Keychain.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "profile/login/KDLoginModuleViewController.h"
#include "support/Screenshots.h"

namespace {
// A reply with the status; a held one waits at the server until the test releases it.
TestServerReply replyWithStatus(int status, bool held = false)
{
    // The body is an empty JSON object, so the status alone decides how the client reacts.
    TestServerReply reply;
    reply.status = status;
    reply.body = "{}";
    reply.holdUntilReleased = held;
    return reply;
}

KDDatabaseUser::Ptr workingUser(quint64 globalId, const QString &email, const QString &password)
{
    // Built from the default transient user with the server id, e-mail and password set, in the
    // form the login module hands over.
    KDDatabaseUser::Ptr user = KDDatabaseUser::defaultTransientUser();
    user->setGlobalId(globalId);
    user->setEmail(email);
    user->setPassword(password);
    return user;
}
} // namespace

class AccountSwitchingTest : public LaunchTest {
protected:
    // Runs the clock (and the network) until `condition` holds.
    bool runUntil(const std::function<bool()> &condition, int limitMs = 10000)
    {
        // Each check first moves the test clock on by 16 ms, so timers, animations and network
        // replies make progress while waiting; limitMs bounds the wait.
        return waitUntil([&] {
            clock.advance(16);
            return condition();
        }, limitMs);
    }

    int measurementsOf(const QString &userObjectId)
    {
        // Users are read fresh from the store each time; -1 means no user has that object id, so
        // it never equals an expected count.
        const QList<KDDatabaseUser::Ptr> users = KDDatabaseUser::findAll();
        for (const KDDatabaseUser::Ptr &user : users)
            if (user->objectId() == userObjectId)
                return int(user->heartRateMeasurements().size());
        return -1;
    }
};

TEST_F(AccountSwitchingTest, RemindLaterCurlsUpToTheMeasureTabAndShowsTheTourOnlyOnTheFirstStart)
{
    // Two launches in one test: the start count is 1, then 2, and only the first start should show
    // the tour.
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        TestAppDelegate &app = launch();
        ASSERT_EQ(AppStatistics::appStartCount(), quint64(start));
        finishStartUp();
        ASSERT_EQ(app.window()->rootViewController(), app.lastLogin.data());
        const KDDatabaseUser::Ptr local = app.currentUser();
        // The history tab is chosen first so that landing on the measure tab after the curl proves
        // a switch.
        app.tabBarController()->setSelectedIndex(MainTabBarController::getHistoryViewControllerIndex());
        app.screenCalls.clear();
        analytics->events.clear();

        app.meModule()->loginModuleViewControllerDidFinishWithUser(nullptr, nullptr); // "Remind Me Later"
        // Long enough for the curl up to the tab bar to finish.
        clock.run(1200);

        EXPECT_EQ(app.window()->rootViewController(), app.tabBarController())
            << app.window()->rootViewController()->metaObject()->className() << " " << app.screenCalls.join(",").toStdString();
        EXPECT_EQ(app.tabBarController()->selectedIndex(), MainTabBarController::getMeasureViewControllerIndex());
        EXPECT_EQ(app.screenCalls.value(0), QStringLiteral("user local"));
        EXPECT_EQ(app.currentUser(), local);
        auto *settings = qobject_cast<SettingsViewController *>(app.settingsViewController());
        ASSERT_TRUE(settings);
        EXPECT_EQ(settings->currentUser(), local);
        auto *tour = qobject_cast<TourViewController *>(Window::topMostViewController());
        EXPECT_EQ(bool(tour), start == 1);
        EXPECT_EQ(analytics->events.contains(AppDelegate::kTourStartEvent), start == 1);
        // The key is set after both starts, which is why the second start skips the tour.
        EXPECT_TRUE(UserDefaults::standard().boolForKey(AppDelegate::kTourAlreadyShownKey));
        // With only the local user nobody is logged in, so no authentication failure is watched.
        EXPECT_FALSE(app.isWatchingAuthenticationFailures());
        if (tour) {
            clock.run(600); // the tour's own presentation
            app.tourCloseButtonPressed(*tour);
            clock.run(600);
            EXPECT_EQ(Window::topMostViewController(), app.tabBarController());
        }
    }
}

TEST_F(AccountSwitchingTest, ALoginOffersOwnershipOfTheAnonymousMeasurementsAndStartsMeasuringEitherWay)
{
    struct Case {
        const char *name;
        const char *button;
        int ownedByUser;
        int keptAnonymous;
    } cases[] = {
        {"take ownership", "Take ownership", 2, 0},
        {"ignore", "Ignore", 0, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The first four letters of the case name make a distinct address per case, so each case
        // registers its own server user.
        const QString email = QStringLiteral("%1@example.org").arg(QLatin1String(c.name).left(4));
        const quint64 id = testServer.addUser(email, QStringLiteral("secret1"));
        storeAnonymousMeasurements(2);
        // Marks the tour as shown, so after the login the tab bar is on top.
        UserDefaults::standard().setValue(AppDelegate::kTourAlreadyShownKey, true);
        TestAppDelegate &app = launch();
        finishStartUp();
        const QString anonymousId = app.currentUser()->objectId();
        app.screenCalls.clear();

        // A logged-in user arrives while two anonymous measurements are stored, which raises the
        // ownership sheet.
        app.meModule()->userChangedTo(workingUser(id, email, QStringLiteral("secret1")));
        ASSERT_TRUE(waitUntil([&] { return alerts->openCount() == 1; }));
        const Alert &sheet = *alerts->lastOpenAlert();
        EXPECT_EQ(sheet.style, Alert::Style::ActionSheet);
        EXPECT_EQ(sheet.title, QStringLiteral("2 heart rate measurements are currently not bound to any user. What do you want to do?"));
        EXPECT_EQ(sheet.buttons, (QStringList{"Take ownership", "Ignore"}));
        EXPECT_EQ(sheet.destructiveButtonIndex, 0);
        EXPECT_TRUE(app.isWatchingAuthenticationFailures());
        EXPECT_TRUE(app.screenCalls.isEmpty()) << "the user is handed over once the sheet is answered";

        ASSERT_TRUE(alerts->pressButtonWithTitle(QLatin1String(c.button)));
        // Either button hands the user over and starts measuring, in that order.
        EXPECT_EQ(app.screenCalls, (QStringList{QStringLiteral("user %1").arg(id), QStringLiteral("start")}));
        const QString userId = app.currentUser()->objectId();
        clock.run(1200);
        EXPECT_EQ(app.window()->rootViewController(), app.tabBarController());
        EXPECT_EQ(Window::topMostViewController(), app.tabBarController()) << "no tour after it was shown once";

        // Saved at once: a new process reads the same owners from the file.
        std::shared_ptr<KDPersistentStore> store = KDPersistentStore::defaultStore();
        // Waits until the main context has nothing unsaved, then drops the store and the delegate
        // and reopens the store, so the counts below come from the file.
        ASSERT_TRUE(waitUntil([&] { return !store->mainContext()->hasChanges(); }));
        store.reset();
        delegate.reset();
        KDPersistentStore::setDefaultStore(nullptr);
        ASSERT_TRUE(KDPersistentStore::openDefaultStore().ok());
        // Take ownership moves both measurements to the user (2 and 0); Ignore leaves them
        // anonymous (0 and 2).
        EXPECT_EQ(measurementsOf(userId), c.ownedByUser);
        EXPECT_EQ(measurementsOf(anonymousId), c.keptAnonymous);
        // The next case starts from nobody logged in and no measurements.
        for (const KDDatabaseHeartRateMeasurement::Ptr &m : KDDatabaseHeartRateMeasurement::findAll())
            m->deleteEntity();
        KDDatabaseUser::findAll().first()->saveAndWait();
        // With no local user id and no default store, the next case launches as on a fresh
        // install.
        UserDefaults::standard().removeObjectForKey(KDMeModule::kUserLocalIdKey);
        KDPersistentStore::setDefaultStore(nullptr);
    }
}

TEST_F(AccountSwitchingTest, ALoginOnTheHistoryTabOrUnderTheTourDoesNotStartMeasuring)
{
    const quint64 id = testServer.addUser(QStringLiteral("ann@example.org"), QStringLiteral("secret1"));
    storeAnonymousMeasurements(1);
    TestAppDelegate &app = launch(); // first start: the tour follows the curl
    finishStartUp();
    app.meModule()->userChangedTo(workingUser(id, QStringLiteral("ann@example.org"), QStringLiteral("secret1")));
    ASSERT_TRUE(waitUntil([&] { return alerts->openCount() == 1; }));
    clock.run(1200);
    // On the first start the tour sits on top when the sheet is answered.
    ASSERT_TRUE(qobject_cast<TourViewController *>(Window::topMostViewController()));
    app.screenCalls.clear();
    ASSERT_TRUE(alerts->pressButtonWithTitle(QStringLiteral("Ignore")));
    // Only the user is handed over; no "start" follows because the tour is in front.
    EXPECT_EQ(app.screenCalls, QStringList{QStringLiteral("user %1").arg(id)});
}

TEST_F(AccountSwitchingTest, AFailedAuthenticationLogsOutAndShowsTheLoginWithItsAlert)
{
    struct Case {
        const char *name;
        bool facebook;
        QString title;
        QString message;
    } cases[] = {
        {"e-mail login", false, AppDelegate::kLoginInvalidTitle, AppDelegate::kLoginInvalidMessage},
        {"Facebook login", true, AppDelegate::kFacebookLoginExpiredTitle, AppDelegate::kFacebookLoginExpiredMessage},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Stores a logged-in user; the Facebook flag decides which alert text the failure should
        // bring.
        storeLoggedInUser(c.facebook);
        // Counted before the launch so the launch's own settings fetch can be recognised below.
        const int settingsFetches = testServer.requestCountTo(QStringLiteral("/settings/apps"));
        TestAppDelegate &app = launch();
        finishStartUp();
        ASSERT_EQ(app.window()->rootViewController(), app.tabBarController());
        ASSERT_TRUE(app.isWatchingAuthenticationFailures());
        // The launch's own requests (the history's synchronisation, the server settings a second
        // later) are answered before the refused one is scripted.
        ASSERT_TRUE(waitUntil([&] {
            return testServer.requestCountTo(QStringLiteral("/settings/apps")) == settingsFetches + 1 && engine->operationCount() == 0;
        }));
        // One 402 is scripted for two requests: the first gets it and the logout it causes cancels
        // the second.
        testServer.enqueue(QStringLiteral("GET"), QStringLiteral("/settings/apps"), replyWithStatus(402));
        int answers = 0;
        for (int i = 0; i < 2; ++i)
            engine->requestServerSettings([&](const auto &) { ++answers; }, [&](const auto &) { ++answers; });

        const int before = int(alerts->shownAlerts().size());
        // runUntil is needed because the alert and the switch to the login only come while the
        // clock runs.
        ASSERT_TRUE(runUntil([&] { return alerts->shownAlerts().size() == before + 1; }));
        const Alert alert = alerts->shownAlerts().last();
        EXPECT_EQ(alert.title, c.title);
        EXPECT_EQ(alert.message, c.message);
        EXPECT_EQ(alert.buttons, QStringList{"OK"});
        EXPECT_EQ(app.window()->rootViewController(), app.lastLogin.data());
        EXPECT_FALSE(app.isWatchingAuthenticationFailures());
        EXPECT_TRUE(UserDefaults::standard().stringForKey(KDMeModule::kUserLocalIdKey).isEmpty()) << "logged out";
        EXPECT_TRUE(waitUntil([&] { return engine->operationCount() == 0; }));
        EXPECT_EQ(answers, 1) << "the failed request answers; the one queued behind it was cancelled";
        // The alert is dismissed and the user id cleared so the next case starts from a stored
        // user again.
        alerts->pressButton(0);
        UserDefaults::standard().removeObjectForKey(KDMeModule::kUserLocalIdKey);
    }
}

TEST_F(AccountSwitchingTest, AFailureAnsweredAfterALogoutIsIgnored)
{
    storeLoggedInUser();
    TestAppDelegate &app = launch();
    finishStartUp();
    // The 402 is held at the server, so it can be released only after the logout.
    testServer.enqueue(QStringLiteral("GET"), QStringLiteral("/settings/apps"), replyWithStatus(402, true));
    const int sent = testServer.requestCountTo(QStringLiteral("/settings/apps"));
    bool answered = false;
    engine->requestServerSettings([&](const auto &) { answered = true; }, [&](const auto &) { answered = true; });
    // The request waits at the server while the user logs out.
    ASSERT_TRUE(waitUntil([&] { return testServer.requestCountTo(QStringLiteral("/settings/apps")) > sent; }));
    auto *settings = qobject_cast<SettingsViewController *>(app.settingsViewController());
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->delegate(), &app);
    EXPECT_TRUE(settings->userLoggedIn());
    // Logs out through the settings screen while the request still waits at the server.
    app.settingsViewControllerAsksToShowLogin(*settings); // "Logout": the request was queued before it
    EXPECT_FALSE(app.isWatchingAuthenticationFailures());
    // Kept to show that the late failure brings neither a new login screen nor an alert.
    QPointer<ViewController> login = app.lastLogin;
    // Delivers the 402 only now, after the logout has stopped watching failures.
    testServer.releaseHeld();
    ASSERT_TRUE(runUntil([&] { return answered; }));
    clock.run(1200);
    EXPECT_TRUE(alerts->shownAlerts().isEmpty());
    EXPECT_EQ(app.window()->rootViewController(), login.data());
    EXPECT_EQ(app.lastLogin, login) << "no second login screen";
}

TEST_F(AccountSwitchingTest, AnEarlyFailureKeepsTheLoginInFrontOfTheStartUpScreensTarget)
{
    storeLoggedInUser();
    // Scripted before the launch, so the very first settings request fails during start-up.
    testServer.enqueue(QStringLiteral("GET"), QStringLiteral("/settings/apps"), replyWithStatus(402));
    TestAppDelegate &app = launch();
    engine->requestServerSettings([](const auto &) {}, [](const auto &) {});
    // waitUntil does not move the clock, so the login screen is made while the start-up animation
    // stands still.
    ASSERT_TRUE(waitUntil([&] { return bool(app.lastLogin); })); // the clock stands: the start-up animation too
    // Letting the start-up animation end must not put its own target in front of the login, and
    // the alert shows once.
    clock.run(2500);
    EXPECT_EQ(app.window()->rootViewController(), app.lastLogin.data());
    EXPECT_EQ(alerts->shownAlerts().size(), 1);
}

TEST_F(AccountSwitchingTest, AfterARestartThatLostThePasswordTheReloginFormAsksOnceAndTheUploadFollows)
{
    // Returns the server id of the stored user, used below to read what reached the server.
    const quint64 id = storeLoggedInUser();
    UserDefaults::standard().setValue(AppDelegate::kTourAlreadyShownKey, true);
    // A measurement of the user that was never uploaded.
    ASSERT_TRUE(KDPersistentStore::openDefaultStore().ok());
    // The stored user is found through the local id kept in the defaults.
    const KDDatabaseUser::Ptr stored = KDDatabaseUser::findByObjectId(UserDefaults::standard().stringForKey(KDMeModule::kUserLocalIdKey));
    ASSERT_TRUE(stored);
    KDDatabaseHeartRateMeasurement::Ptr waiting = KDDatabaseHeartRateMeasurement::createEntity();
    // A fixed date and the value 66, which is what the server is expected to receive after the
    // relogin.
    waiting->setDate(QDateTime::fromMSecsSinceEpoch(1735718400000, Qt::UTC));
    waiting->setHeartRateValue(66);
    stored->addHeartRateMeasurement(waiting);
    ASSERT_TRUE(waiting->saveAndWait().ok());
    waiting.reset();
    // The store is closed so the launch opens it on its own.
    KDPersistentStore::setDefaultStore(nullptr);
    // The restart: no secret service ran, so the password was kept in memory only.
    Keychain::setShared(std::make_shared<MemoryKeychain>());

    TestAppDelegate &app = launch();
    ASSERT_TRUE(app.isWatchingAuthenticationFailures());
    // The history's synchronisation meets the server's 401 without a password to log in with.
    KDLoginModuleViewController *relogin = nullptr;
    ASSERT_TRUE(runUntil([&] {
        relogin = qobject_cast<KDLoginModuleViewController *>(app.window()->rootViewController());
        // Waits until the relogin form is the root and its inner login view controller exists,
        // since both are read below.
        return relogin && relogin->loginViewController();
    }));
    EXPECT_EQ(relogin->loginModuleType(), int(KDLoginModuleViewController::TypeRelogin));
    // The form is filled with the stored user's e-mail; nothing has been uploaded and the user
    // stays logged in.
    EXPECT_EQ(relogin->loginViewController()->emailTextField()->text(), QStringLiteral("ann@example.org"));
    EXPECT_TRUE(testServer.heartRateMeasurements(id).isEmpty());
    EXPECT_FALSE(UserDefaults::standard().stringForKey(KDMeModule::kUserLocalIdKey).isEmpty()) << "still logged in";
    // Asked once: another request that needs the password shows no second form.
    bool answered = false;
    // A 401 for a second request that also needs the password.
    testServer.enqueue(QStringLiteral("GET"), QStringLiteral("/settings/apps"), replyWithStatus(401));
    engine->requestServerSettings([&](const auto &) { answered = true; }, [&](const auto &) { answered = true; });
    ASSERT_TRUE(runUntil([&] { return engine->operationCount() == 0; }));
    clock.run(1200);
    // Still the same form and no alert: the password is asked for only once.
    EXPECT_EQ(app.window()->rootViewController(), relogin);
    EXPECT_TRUE(alerts->shownAlerts().isEmpty());
    savePicture(*app.window(), QStringLiteral("relogin-after-restart-568"));

    // The password, and Login: back to the tab bar, and the measurement reaches the server.
    relogin->loginViewController()->passwordTextField()->setText(QStringLiteral("secret1"));
    // nextStep with the password typed in logs in; the upload of the waiting measurement can take
    // longer, hence 20000 ms.
    relogin->nextStep(nullptr);
    ASSERT_TRUE(runUntil([&] { return testServer.heartRateMeasurements(id).size() == 1; }, 20000));
    // The server keeps the value under "measures", as "heartRate".
    EXPECT_EQ(testServer.heartRateMeasurements(id).first().value(QStringLiteral("measures")).toMap().value(QStringLiteral("heartRate")), 66);
    ASSERT_TRUE(runUntil([&] { return app.window()->rootViewController() == app.tabBarController(); }));
    EXPECT_TRUE(app.isWatchingAuthenticationFailures());
    EXPECT_EQ(app.currentUser()->globalId(), id);
    EXPECT_EQ(app.currentUser()->password(), QStringLiteral("secret1"));

    // The form at both phone sizes, settled (the band and the bar slid in).
    screenshotsAtBothSizes(QStringLiteral("relogin-form"), [&](const QSize &) {
        // Each size gets its own window with the relogin form as root, and 1500 ms for the band
        // and the bar to slide in.
        Window window;
        auto *form = qobject_cast<KDLoginModuleViewController *>(app.meModule()->reloginViewController());
        window.setRootViewController(form);
        window.makeKeyAndVisible();
        clock.run(1500);
        const QRect band = form->loginViewController()->reloginInfoLabel()->frame();
        // The info label must fit its text in the height it was given, or the text would be cut.
        EXPECT_LE(form->loginViewController()->reloginInfoLabel()->sizeThatFits(band.size()).height(), band.height());
        return checkedPicture(window);
    });
}

TEST_F(AccountSwitchingTest, TheReloginFormsLogoutGivesTheOrdinaryLoginFlow)
{
    storeLoggedInUser();
    Keychain::setShared(std::make_shared<MemoryKeychain>());
    TestAppDelegate &app = launch();
    KDLoginModuleViewController *relogin = nullptr;
    ASSERT_TRUE(runUntil([&] {
        relogin = qobject_cast<KDLoginModuleViewController *>(app.window()->rootViewController());
        return relogin && relogin->loginViewController();
    }));
    // previousStep is the form's logout.
    relogin->previousStep(nullptr); // "Logout"
    // The ordinary login is made and put at the root, the local user id is cleared and failures
    // are no longer watched.
    ASSERT_TRUE(runUntil([&] { return app.lastLogin && app.window()->rootViewController() == app.lastLogin.data(); }));
    EXPECT_TRUE(UserDefaults::standard().stringForKey(KDMeModule::kUserLocalIdKey).isEmpty());
    EXPECT_FALSE(app.isWatchingAuthenticationFailures());
}
