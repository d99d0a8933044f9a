/*
 * Replaces the process-wide singletons with test ones in SetUp: the default store, the start time,
 * the ad networks, the settings and the alert presenter. TearDown puts them back after destroying
 * the delegate and application. launch() acts like a fresh process: it clears the same per-process
 * state, creates Application before TestAppDelegate, and routes every launch step into `steps` and
 * then into the optional `onStep` hook. The store helpers open the default store, write through it
 * and close it again, so the next launch opens it on its own. The fakes turn each call into a
 * string, so tests compare whole call sequences with plain lists.
 */
#pragma once
// The launch tests' world: a temporary data folder with the default store on it, settings that
// point the server client at the test server, fake outside services (ad conversion, analytics,
// crash reports, the desktop's notifications), a fake alert presenter and the animator on a fake
// clock. `TestAppDelegate` stands a plain page in for the login flow and records what reaches the
// tab bar's screens (hand-over of the user, start and stop of detection).
#include "ViewTestSupport.h"

#include "app/AppDelegate.h"
#include "app/ads/AdNetworks.h"
#include "app/notifications/AppStatistics.h"
#include "app/services/AdConversionTracker.h"
#include "app/services/CrashReporter.h"
#include "app/views/PlaceholderViewController.h"
#include "common/KDAnalyticsEventLogger.h"
#include "database/KDDatabaseHeartRateMeasurement.h"
#include "database/KDDatabaseUser.h"
#include "database/store/KDPersistentStore.h"
#include "network/engine/KDNetworkEngine.h"
#include "platform/Settings.h"
#include "platform/UserDefaults.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/FakeAlertPresenter.h"
#include "profile/session/KDMeModule.h"
#include "support/NotificationTestSupport.h"
#include "support/TestEnvironment.h"
#include "support/TestServer.h"

#include <gtest/gtest.h>

#include <QPointer>

#include <ostream>

// gtest prints the values of a failed expectation through a PrintTo overload for their type; this
// one shows a QString as quoted text.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

// Joins the entries with ", ", so an entry that itself contains ", " reads like two entries in a
// failure message.
inline void PrintTo(const QStringList &list, std::ostream *os)
{
    *os << "[" << list.join(QStringLiteral(", ")).toStdString() << "]";
}

// Each report becomes one line, "id label value once" or "... repeatable", so a test can compare
// what was reported and how often.
class FakeAdConversionTracker : public AdConversionTracker {
public:
    void reportWithConversionId(const QString &id, const QString &label, const QString &value, bool repeatable) override
    {
        calls << QStringLiteral("%1 %2 %3 %4").arg(id, label, value, repeatable ? QStringLiteral("repeatable") : QStringLiteral("once"));
    }
    QStringList calls;
};

// Parameters are dropped, so an event logged with parameters shows up in `events` exactly like one
// logged without.
class FakeAnalytics : public AnalyticsBackend {
public:
    void startSession(const QString &apiKey) override { sessions << apiKey; }
    void logEvent(const QString &eventName) override { events << eventName; }
    void logEventWithParameters(const QString &eventName, const QVariantMap &) override { events << eventName; }
    QStringList sessions;
    QStringList events;
};

// Records configuration, start and report mode as strings in call order, and keeps the delegate it
// was given so a test can check it is the application delegate.
class FakeCrashReporter : public CrashReporter {
public:
    void configureWithIdentifier(const QString &appIdentifier, CrashReporterDelegate *delegate) override
    {
        calls << QStringLiteral("configure ") + appIdentifier;
        // Not owned: the fake only remembers the pointer for comparison.
        this->delegate = delegate;
    }
    void startManager() override { calls << QStringLiteral("start"); }
    void setSendsReportsAutomatically(bool automatically) override
    {
        calls << (automatically ? QStringLiteral("automatic") : QStringLiteral("manual"));
    }
    QStringList calls;
    CrashReporterDelegate *delegate = nullptr;
};

class TestAppDelegate : public AppDelegate {
public:
    using AppDelegate::AppDelegate;

    QStringList screenCalls;
    // A QPointer turns null if the login page is destroyed, so comparing it with the window's root
    // never reads a freed object.
    QPointer<ViewController> lastLogin;
    // When false, loginViewController returns null, and the launch tests expect the tab bar in
    // place of a login page.
    bool hasLoginFlow = true;

protected:
    ViewController *loginViewController() override
    {
        if (!hasLoginFlow)
            return nullptr;
        // Every call makes a new page; only the latest is remembered.
        lastLogin = new PlaceholderViewController(QStringLiteral("Login"));
        return lastLogin;
    }
    void handOverUser(const KDDatabaseUser::Ptr &user) override
    {
        // Writes "user none" for a null user, "user local" for the local user, otherwise the
        // server id; a user with global id 42 gives "user 42".
        screenCalls << QStringLiteral("user %1").arg(user ? (user->isLocal() ? QStringLiteral("local") : QString::number(user->globalId()))
                                                          : QStringLiteral("none"));
        // Calls the base so the real hand-over to the tab screens still happens; the tests read
        // each screen's currentUser afterwards.
        AppDelegate::handOverUser(user);
    }
    // Neither override calls the base, so no real detection runs; the tests only see the order of
    // start and stop requests.
    void startHeartrateDetection() override { screenCalls << QStringLiteral("start"); }
    void stopHeartrateDetection() override { screenCalls << QStringLiteral("stop"); }
};

class LaunchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // No store from an earlier test carries over; the first launch or helper opens its own.
        KDPersistentStore::setDefaultStore(nullptr);
        AppStatistics::resetAppStartTime();
        AdNetworks::setCurrent(AdNetworks::stubs());
        // Settings::merged combines nested maps key by key, so this server section adds the test
        // server's address and secret to the default server settings without dropping their other
        // keys.
        QVariantMap server{{QStringLiteral("baseURL"), testServer.baseURL()},
                           {QStringLiteral("allowPlainHttp"), true},
                           {QStringLiteral("applicationSecret"), TestServer::kAppSecret}};
        Settings::setShared(std::make_shared<Settings>(
            Settings::merged(Settings::loadDefault()->values(), {{QStringLiteral("server"), server}})));
        // setShared returns the presenter it replaced, and TearDown restores it.
        previousAlerts = AlertPresenter::setShared(alerts);
        // A single engine per test: every launch gets it through services(), so requests from all
        // launches reach the same test server and are cancelled together in TearDown.
        engine = KDNetworkEngine::create();
    }

    void TearDown() override
    {
        // The delegate goes first, while the Application it was created under still exists. Then
        // requests are cancelled and the main queue drained, so queued callbacks run before the
        // shared settings and alerts are reset.
        delegate.reset();
        application.reset();
        engine->cancelAllRequests();
        drainMainQueue();
        AlertPresenter::setShared(previousAlerts);
        Settings::setShared(nullptr);
        KDPersistentStore::setDefaultStore(nullptr);
    }

    // The same fake instances go to every delegate of a test, so their records pile up across
    // launches unless a test clears them.
    AppDelegate::Services services()
    {
        return {adConversion, analytics, crashReporter, engine, notifications};
    }

    // Launches a new application delegate (as a new process would), recording the launch steps.
    TestAppDelegate &launch(bool hasLoginFlow = true)
    {
        // Clears what a new process would not have: the old delegate and application, the open
        // default store and the start time. The new delegate then opens the store and counts a
        // start itself. onStep survives between launches; steps does not.
        delegate.reset();
        application.reset();
        KDPersistentStore::setDefaultStore(nullptr);
        AppStatistics::resetAppStartTime();
        steps.clear();
        application = std::make_unique<Application>();
        delegate = std::make_unique<TestAppDelegate>(services());
        delegate->hasLoginFlow = hasLoginFlow;
        delegate->setLaunchStepObserver([this](const QString &step) {
            steps << step;
            if (onStep)
                onStep(step);
        });
        // EXPECT rather than ASSERT, so the caller still gets the delegate and can inspect it; the
        // launch error is printed with the failure.
        EXPECT_TRUE(delegate->didFinishLaunching()) << delegate->launchError().toStdString();
        return *delegate;
    }

    // Runs the start-up animation and the cross-dissolve that follows it.
    void finishStartUp() { clock.run(1000 + 500 + 100); }

    // A user with a server id, stored and remembered as the current user (a login of an earlier run).
    quint64 storeLoggedInUser(bool facebook = false)
    {
        // The Facebook user is registered with token "fb-token", and the same token is stored
        // locally below, so the launch's login against the server matches.
        const quint64 id = facebook ? testServer.addUser(QStringLiteral("fb@example.org"), QStringLiteral("unused"), {},
                                                         QStringLiteral("fb-token"), QStringLiteral("fb-1"))
                                    : testServer.addUser(QStringLiteral("ann@example.org"), QStringLiteral("secret1"));
        // SetUp and launch() leave no default store open, so the helper opens one for itself and
        // closes it at the end for the next launch to reopen.
        EXPECT_TRUE(KDPersistentStore::openDefaultStore().ok());
        KDDatabaseUser::Ptr user = KDDatabaseUser::createEntity();
        user->setGlobalId(id);
        if (facebook) {
            user->setFacebookAccessToken(QStringLiteral("fb-token"));
        } else {
            user->setEmail(QStringLiteral("ann@example.org"));
            user->setPassword(QStringLiteral("secret1"));
        }
        user->setImageURLString(QStringLiteral("http://127.0.0.1/avatar.png"));
        EXPECT_TRUE(user->saveAndWait().ok());
        // The launch reads this key to find the current user; the case tests remove it again so
        // that later cases start with nobody logged in.
        UserDefaults::standard().setValue(KDMeModule::kUserLocalIdKey, user->objectId());
        KDPersistentStore::setDefaultStore(nullptr);
        return id;
    }

    // Measurements taken before any login: owned by the anonymous local user.
    void storeAnonymousMeasurements(int count)
    {
        // An ASSERT inside this void helper only returns from the helper, not from the calling
        // test.
        ASSERT_TRUE(KDPersistentStore::openDefaultStore().ok());
        KDDatabaseUser::Ptr anonymous = KDDatabaseUser::defaultUser();
        ASSERT_TRUE(anonymous);
        for (int i = 0; i < count; ++i) {
            KDDatabaseHeartRateMeasurement::Ptr measurement = KDDatabaseHeartRateMeasurement::createEntity();
            // Measurement i is dated (i + 1) minutes ago with value 60 + i; a count of 3 gives 60,
            // 61 and 62 at one, two and three minutes ago.
            measurement->setDate(QDateTime::currentDateTimeUtc().addSecs(-60 * (i + 1)));
            measurement->setHeartRateValue(60 + i);
            anonymous->addHeartRateMeasurement(measurement);
        }
        EXPECT_TRUE(anonymous->saveAndWait().ok());
        // The anonymous user becomes the remembered current user.
        UserDefaults::standard().setValue(KDMeModule::kUserLocalIdKey, anonymous->objectId());
        KDPersistentStore::setDefaultStore(nullptr);
    }

    TestEnvironment env;
    TestServer testServer;
    // Drives every animation and timer of the launched application; tests move time forward with
    // clock.run.
    AnimationClock clock;
    std::unique_ptr<Application> application;
    std::shared_ptr<KDNetworkEngine> engine;
    std::shared_ptr<FakeAdConversionTracker> adConversion = std::make_shared<FakeAdConversionTracker>();
    std::shared_ptr<FakeAnalytics> analytics = std::make_shared<FakeAnalytics>();
    std::shared_ptr<FakeCrashReporter> crashReporter = std::make_shared<FakeCrashReporter>();
    std::shared_ptr<RecordingNotificationPresenter> notifications = std::make_shared<RecordingNotificationPresenter>();
    std::shared_ptr<FakeAlertPresenter> alerts = std::make_shared<FakeAlertPresenter>();
    std::shared_ptr<AlertPresenter> previousAlerts;
    std::unique_ptr<TestAppDelegate> delegate;
    QStringList steps;
    // Called from the launch-step observer after the step is appended to steps; it is never reset
    // by launch().
    std::function<void(const QString &)> onStep;
};
