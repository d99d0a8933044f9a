#pragma once
// The application's frame: the launch, the window's root, the life cycle, local notifications,
// account switching and the server's authentication failures.
//
// `didFinishLaunching` sets everything up in a fixed order (the names below are what the launch-step
// observer hears, in this order):
//   "adConversion"   one ping of the ad conversion service (not repeatable; ids from the settings);
//   "store"          the data folder is claimed for this instance through the lock file
//                    "heartrate-model.sqlite.lock" beside the store, and the local store
//                    "heartrate-model.sqlite" is opened (a folder another running instance holds, or
//                    a refused file, ends the launch: `didFinishLaunching` answers false and
//                    `launchError` says why; a lock left by an instance that is no longer running
//                    is taken over);
//   "serverClient"   the server client takes its base URL, key, secret and version from the settings;
//   "socialDefaults" the Facebook login and post options (app id from the settings);
//   "sessionModule"  the user session module, with this object as its UI and user delegate;
//                    authentication failures are watched when a logged-in user is current;
//   "startCounter"   the application start is counted;
//   "styleSheet"     the sheet "heartrate" becomes the global style sheet;
//   "analytics"      the analytics session starts with its key and the event log feeds it;
//   "crashReports"   the crash-report service is configured, started and sends by itself;
//   "notifications"  on the first start every local notification is cancelled and the defaults
//                    are scheduled;
//   "audio"          nothing to set on a desktop (sounds always mix with other audio);
//   "settings"       the server-driven settings mirror;
//   "currentUser"    the session module's current user;
//   "tabBar"         the tab bar of "MainStoryboard"; its history, measure and settings screens get
//                    the current user;
//   "appearance"     navigation bars and bar buttons take the application's pictures;
//   "window"         the window shows the tab bar, then the start-up screen, whose animation ends
//                    in a 0.5 s cross-dissolve to the login flow (no logged-in user) or the tab bar
//                    (only while the start-up screen is still the root);
//   "serverSettings" a second later the server's settings are fetched (errors ignored);
//   "richMediaAds"   the rich-media ad service's location use is off.
//
// Life cycle (the platform Application's notifications): entering the background on the measure tab
// stops detection and lets the screen saver run again; becoming active on the measure tab, with the
// tab bar top-most, starts detection and holds the screen saver off. A local notification clicked
// on the desktop brings the window forward and, when the tab bar is the root, shows the measure tab
// at the root of its stack.
//
// Accounts: a login curls up to the tab bar on the measure tab (the tour once, on the first start),
// offers "Take ownership" of the anonymous user's measurements (saved at once) and starts measuring
// when the measure tab is in front; "remind me later" curls up the same way; a logout stops watching
// authentication failures; showing the login logs out and curls down to the login flow. A 402 reply
// while a logged-in user is current cancels every request, shows the login and then the alert that
// the login is no longer valid. When the server asks for a login and the logged-in user's password
// is not known here (a restart where the secret service kept nothing), the requests are dropped and
// the login flow curls down once in relogin form; its login curls up again and synchronises what
// waits (the measurements stay in the store), its Logout gives the ordinary login flow.
//
// Seams for tests: the outside services are given in `Services`; the login flow, the hand-over of the
// user to the screens and the measure screen's detection are virtual. Main thread only. The delegate
// owns the window, the session module, the settings mirror and the tab bar.
#include "app/services/CrashReporter.h"
#include "app/views/settings/SettingsViewControllerDelegate.h"
#include "app/views/tabbar/MainTabBarController.h"
#include "app/views/tour/TourViewControllerDelegate.h"
#include "database/KDDatabaseUser.h"
#include "platform/NotificationCenter.h"
#include "platform/notifications/LocalNotificationScheduler.h"
#include "platform/ui/ViewController.h"
#include "profile/session/KDMeModuleUIDelegate.h"

#include <QLockFile>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class AdConversionTracker;
class AnalyticsBackend;
class HeartrateSettings;
class KDMeModule;
class KDEventLogger;
class KDMeModuleUserDelegate;
class KDNetworkEngine;
class LocalNotification;
class LocalNotificationPresenter;
class Window;

class AppDelegate : public QObject,
                    public KDMeModuleUIDelegate,
                    public TourViewControllerDelegate,
                    public SettingsViewControllerDelegate,
                    public CrashReporterDelegate {
    Q_OBJECT
public:
    static const QString kTourAlreadyShownKey;           // "loginModuleDelegateTourAlreadyShownKey"
    static const QString kTourStartEvent;                // "Tour.Info.Start"
    static const QString kOwnershipMessageFormat;        // "%d heart rate measurements are currently not bound ..."
    static const QString kIgnoreButtonTitle;             // "Ignore"
    static const QString kTakeOwnershipButtonTitle;      // "Take ownership"
    static const QString kLoginInvalidTitle;             // "Incorrect email or password."
    static const QString kLoginInvalidMessage;           // "It seems that your password/email has changed. ..."
    static const QString kFacebookLoginExpiredTitle;     // "Your Facebook login has expired"
    static const QString kFacebookLoginExpiredMessage;   // "Please re-login with your Facebook account ..."
    static const QString kOkButtonTitle;                 // "OK"
    static constexpr double kSplashTransitionDuration = 0.5;
    static constexpr double kCurlTransitionDuration = 1.0;
    static constexpr double kServerSettingsDelay = 1.0;

    // The outside services; a null member takes the local backend.
    struct Services {
        std::shared_ptr<AdConversionTracker> adConversionTracker;
        std::shared_ptr<AnalyticsBackend> analytics;
        std::shared_ptr<CrashReporter> crashReporter;
        std::shared_ptr<KDNetworkEngine> networkEngine;          // the shared server client when null
        std::shared_ptr<LocalNotificationPresenter> notificationPresenter; // the desktop's when null
    };

    explicit AppDelegate(Services services = {}, QObject *parent = nullptr);
    ~AppDelegate() override;

    // The launch (see above). False when the application cannot run (`launchError` says why).
    bool didFinishLaunching();
    QString launchError() const { return m_launchError; }
    // Called with each launch step's name once the step is done.
    void setLaunchStepObserver(std::function<void(const QString &step)> observer) { m_stepObserver = std::move(observer); }

    // ---- Life cycle
    void applicationDidEnterBackground();
    void applicationDidBecomeActive();
    // A local notification reached the application: `opened` when the person clicked it.
    void didReceiveLocalNotification(const LocalNotification &notification, bool opened);

    // ---- Account switching (the session module's notices land here)
    void meModuleDidLoginUser(KDMeModule *module, const KDDatabaseUser::Ptr &user);
    void meModuleDidLogoutUser(KDMeModule *module, const KDDatabaseUser::Ptr &user);
    void meModuleWillRemindUserLaterToLogin(KDMeModule *module, const KDDatabaseUser::Ptr &user);
    // The settings screen asks for the login (its Login and Logout buttons).
    void settingsViewControllerAsksToShowLogin(SettingsViewController &settings) override;
    void showTourViewController();
    bool isWatchingAuthenticationFailures() const { return m_watchingAuthenticationFailures; }

    // ---- KDMeModuleUIDelegate (the module's screens are not shown by this application)
    void meModuleDisplayLoginModuleViewController(KDMeModule *, ViewController *) override {}
    void meModuleWillDisplaySettingsViewController(KDMeModule *, ViewController *) override {}
    void meModuleSettingsButtonPressed(KDMeModule *) override {}
    // ---- TourViewControllerDelegate
    void tourCloseButtonPressed(TourViewController &tour) override;
    // ---- CrashReporterDelegate: no identifier of our own.
    QString customDeviceIdentifierForUpdateManager() override { return {}; }

    Window *window() const { return m_window.get(); }
    MainTabBarController *tabBarController() const { return m_tabBarController; }
    KDMeModule *meModule() const { return m_meModule.get(); }
    HeartrateSettings *heartrateSettings() const { return m_heartrateSettings; }
    KDDatabaseUser::Ptr currentUser() const { return m_currentUser; }
    ViewController *historyViewController() const { return m_historyViewController; }
    ViewController *measureViewController() const { return m_measureViewController; }
    ViewController *settingsViewController() const { return m_settingsViewController; }
    KDNetworkEngine &networkEngine() const { return *m_networkEngine; }

protected:
    // A new login flow of the session module (the window takes it as its root).
    virtual ViewController *loginViewController();
    // The same in relogin form, for the current user.
    virtual ViewController *reloginViewController();
    // Gives the history, measure and settings screens the user.
    virtual void handOverUser(const KDDatabaseUser::Ptr &user);
    virtual void startHeartrateDetection();
    virtual void stopHeartrateDetection();

private:
    void step(const QString &name);
    void pingAdConversion();
    bool openStore();
    void configureServerClient();
    void setUpSocialDefaults();
    void setUpSessionModule();
    void startAnalytics();
    void startCrashReports();
    void installLocalNotifications();
    void scheduleFirstStartNotifications();
    void makeTabBar();
    void applyAppearance();
    void makeWindow();
    void fetchServerSettingsLater();

    void watchAuthenticationFailures();
    void stopWatchingAuthenticationFailures();
    void userAuthenticationFailed();
    void userCredentialsMissing();
    void showLogin(std::function<void()> completion);
    void curlUpToTabBar();
    void offerOwnershipOrHandOver();
    void ownershipSheetDismissed(bool takeOwnership);
    // The measure tab is selected and nothing covers the tab bar.
    bool measureTabInFront() const;
    bool measureTabSelected() const;

    Services m_services;
    std::shared_ptr<KDNetworkEngine> m_networkEngine;
    std::unique_ptr<KDMeModule> m_meModule;
    std::shared_ptr<KDMeModuleUserDelegate> m_userDelegate;
    std::shared_ptr<LocalNotificationScheduler> m_scheduler;
    std::shared_ptr<KDEventLogger> m_analyticsLogger;
    HeartrateSettings *m_heartrateSettings = nullptr;
    std::unique_ptr<Window> m_window;
    QPointer<MainTabBarController> m_tabBarController;
    QPointer<ViewController> m_historyViewController;
    QPointer<ViewController> m_measureViewController;
    QPointer<ViewController> m_settingsViewController;
    KDDatabaseUser::Ptr m_currentUser;
    bool m_watchingAuthenticationFailures = false;
    QPointer<ViewController> m_reloginViewController; // the relogin flow while it is shown
    QString m_launchError;
    // Held from the launch to the end: one instance per data folder, as a phone runs one.
    std::unique_ptr<QLockFile> m_instanceLock;
    std::function<void(const QString &)> m_stepObserver;
    ObserverTokenPtr m_backgroundObserver;
    ObserverTokenPtr m_activeObserver;
};
