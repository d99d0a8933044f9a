/*
 * Launches the application and then keeps the window's screens in step with the session.
 * didFinishLaunching runs a fixed order of steps, reporting each name to the step observer, and
 * gives up with m_launchError set when the store cannot be claimed or opened. Later steps lean on
 * earlier ones: the session module must exist before the current user is read, and the tab bar
 * before the window. Afterwards, background and active notices stop or start heart-rate detection
 * on the measure tab. Session notices arrive through a forwarder and switch the engine's
 * authentication-failure and missing-credentials blocks on and off, guarded by
 * m_watchingAuthenticationFailures, which decides when the login, relogin or tab-bar screen
 * becomes the window's root.
 */
#include "app/AppDelegate.h"

#include "app/MainStoryboard.h"
#include "app/ads/AdNetworks.h"
#include "app/history/HistoryViewController.h"
#include "app/measure/MeasureViewController.h"
#include "app/notifications/AppStatistics.h"
#include "app/notifications/LocalNotificationManager.h"
#include "app/services/AdConversionTracker.h"
#include "app/settings/HeartrateSettings.h"
#include "app/tools/HeartrateStyleSheet.h"
#include "app/views/settings/SettingsViewController.h"
#include "app/views/startup/StartUpLoadingViewController.h"
#include "app/views/tabbar/MainTabBarController.h"
#include "app/views/tour/TourViewController.h"
#include "common/KDAnalyticsEventLogger.h"
#include "common/KDEventLog.h"
#include "common/KDLocalization.h"
#include "database/KDDatabaseHeartRateMeasurement.h"
#include "database/store/KDPersistentStore.h"
#include "network/engine/KDNErrorResponse.h"
#include "network/engine/KDNetworkEngine.h"
#include "network/settings/KDNSettingsSuccessResponse.h"
#include "platform/ConsoleLog.h"
#include "platform/Format.h"
#include "platform/LifetimeGuard.h"
#include "platform/MainQueue.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "platform/UserDefaults.h"
#include "platform/notifications/DBusNotificationPresenter.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"
#include "profile/login/KDLoginModuleViewController.h"
#include "profile/session/KDMeModule.h"
#include "profile/session/KDMeModuleUserDelegate.h"
#include "social/login/KDSConstants.h"
#include "social/login/KDSLogin.h"
#include "social/post/KDSPost.h"
#include "social/request/SocialNetworkSettings.h"
#include "stylesheet/KDStyleSheet.h"

#include <QCoreApplication>
#include <QFile>
#include <QThreadPool>

// UserDefaults key written by showTourViewController; curlUpToTabBar reads it and offers the tour
// only on the first start while it is unset.
const QString AppDelegate::kTourAlreadyShownKey = QStringLiteral("loginModuleDelegateTourAlreadyShownKey");
const QString AppDelegate::kTourStartEvent = QStringLiteral("Tour.Info.Start");
// The %d is filled with the count of unowned measurements by offerOwnershipOrHandOver, which tries
// the localized text first and then this one.
const QString AppDelegate::kOwnershipMessageFormat =
    QStringLiteral("%d heart rate measurements are currently not bound to any user. What do you want to do?");
const QString AppDelegate::kIgnoreButtonTitle = QStringLiteral("Ignore");
const QString AppDelegate::kTakeOwnershipButtonTitle = QStringLiteral("Take ownership");
// This pair and the Facebook pair below are chosen by userAuthenticationFailed, depending on
// whether the current user is a Facebook user.
const QString AppDelegate::kLoginInvalidTitle = QStringLiteral("Incorrect email or password.");
const QString AppDelegate::kLoginInvalidMessage = QStringLiteral("It seems that your password/email has changed. Please login again.");
const QString AppDelegate::kFacebookLoginExpiredTitle = QStringLiteral("Your Facebook login has expired");
const QString AppDelegate::kFacebookLoginExpiredMessage =
    QStringLiteral("Please re-login with your Facebook account to continue using Facebook.");
const QString AppDelegate::kOkButtonTitle = QStringLiteral("OK");

namespace {
// Null when the controller is null or is not a NavigationController.
NavigationController *navigationOf(ViewController *controller)
{
    return qobject_cast<NavigationController *>(controller);
}

// The last screen of a tab's stack (the tab itself when it is no stack).
ViewController *rootScreenOf(ViewController *tab)
{
    // A null tab gives null, and so does a stack with no screens.
    if (NavigationController *navigation = navigationOf(tab)) {
        const QList<ViewController *> stack = navigation->viewControllers();
        return stack.isEmpty() ? nullptr : stack.last();
    }
    return tab;
}

// The session module tells its user delegates through shared pointers; this one forwards to the
// application delegate while it lives.
class UserDelegateForwarder : public KDMeModuleUserDelegate {
public:
    // m_owner is a QPointer, so it reads null once the application delegate is destroyed, even
    // while the session module still holds this forwarder.
    explicit UserDelegateForwarder(AppDelegate *owner) : m_owner(owner) {}
    void meModuleDidLoginUser(KDMeModule *module, const KDDatabaseUser::Ptr &user) override
    {
        if (m_owner)
            m_owner->meModuleDidLoginUser(module, user);
    }
    void meModuleDidLogoutUser(KDMeModule *module, const KDDatabaseUser::Ptr &user) override
    {
        if (m_owner)
            m_owner->meModuleDidLogoutUser(module, user);
    }
    void meModuleWillRemindUserLaterToLogin(KDMeModule *module, const KDDatabaseUser::Ptr &user) override
    {
        if (m_owner)
            m_owner->meModuleWillRemindUserLaterToLogin(module, user);
    }

private:
    // Each forward checks this first, so notices arriving after the delegate is gone are dropped.
    QPointer<AppDelegate> m_owner;
};
} // namespace

// Any service left empty by the caller gets a default here, so the rest of the class dereferences
// them without checks.
AppDelegate::AppDelegate(Services services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
{
    if (!m_services.adConversionTracker)
        m_services.adConversionTracker = std::make_shared<LocalAdConversionTracker>();
    if (!m_services.analytics)
        m_services.analytics = AnalyticsBackend::shared();
    if (!m_services.crashReporter)
        m_services.crashReporter = std::make_shared<LocalCrashReporter>();
    // shared_from_this requires the default engine to be owned by a std::shared_ptr already.
    m_networkEngine = m_services.networkEngine ? m_services.networkEngine
                                               : KDNetworkEngine::defaultEngine().shared_from_this();
}

AppDelegate::~AppDelegate()
{
    // The block is cleared only when this object installed it, leaving another owner's block
    // alone.
    if (m_watchingAuthenticationFailures)
        m_networkEngine->setUserAuthenticationFailedBlock(nullptr);
    if (m_analyticsLogger)
        KDEventLog::sharedLog().removeLogger(m_analyticsLogger);
    // The forwarder is detached before the module goes, and the module goes before the window.
    if (m_meModule && m_userDelegate)
        m_meModule->removeUserDelegate(m_userDelegate);
    m_meModule.reset();
    // The shared scheduler is cleared only when it is still this object's, so a scheduler
    // installed since then stays.
    if (m_scheduler && &LocalNotificationScheduler::shared() == m_scheduler.get())
        LocalNotificationScheduler::setShared(nullptr);
    // The window goes before the screens it shows (the tab bar is this object's child).
    m_window.reset();
}

// The observer is optional; with none set, the step names go nowhere.
void AppDelegate::step(const QString &name)
{
    if (m_stepObserver)
        m_stepObserver(name);
}

bool AppDelegate::didFinishLaunching()
{
    // Installed before the store is opened, so that the scheduler is shared before
    // scheduleFirstStartNotifications uses it.
    installLocalNotifications();

    pingAdConversion();
    step(QStringLiteral("adConversion"));
    // On failure the remaining steps do not run, and m_launchError holds the reason.
    if (!openStore())
        return false;
    step(QStringLiteral("store"));
    configureServerClient();
    step(QStringLiteral("serverClient"));
    setUpSocialDefaults();
    step(QStringLiteral("socialDefaults"));
    setUpSessionModule();
    step(QStringLiteral("sessionModule"));
    // Counted before scheduleFirstStartNotifications: on the first launch the count becomes 1 and
    // the defaults are scheduled; on the second it is 2 and they are skipped.
    AppStatistics::incrementAppStartCounter();
    step(QStringLiteral("startCounter"));
    KDStyleSheet::setGlobalStyleSheet(KDStyleSheet::styleSheetWithContentsOfFile(HeartrateStyleSheet::kSheetName));
    step(QStringLiteral("styleSheet"));
    startAnalytics();
    step(QStringLiteral("analytics"));
    startCrashReports();
    step(QStringLiteral("crashReports"));
    scheduleFirstStartNotifications();
    step(QStringLiteral("notifications"));
    // The phone's ambient audio category (sounds mix with other audio) is how desktop sound plays.
    step(QStringLiteral("audio"));
    // Made before fetchServerSettingsLater, whose success block dereferences it.
    m_heartrateSettings = new HeartrateSettings(this);
    step(QStringLiteral("settings"));
    // Read before makeTabBar, which hands this user to the tab screens.
    m_currentUser = m_meModule->currentUser();
    step(QStringLiteral("currentUser"));
    makeTabBar();
    step(QStringLiteral("tabBar"));
    applyAppearance();
    step(QStringLiteral("appearance"));
    makeWindow();
    step(QStringLiteral("window"));
    fetchServerSettingsLater();
    step(QStringLiteral("serverSettings"));
    AdNetworks::current().richMedia->setLocationServicesEnabled(false);
    step(QStringLiteral("richMediaAds"));

    // Without a shared Application, no observers are installed and the launch still reports
    // success.
    if (Application *application = Application::shared()) {
        application->watch(m_window.get());
        m_backgroundObserver = NotificationCenter::defaultCenter().addObserver(
            Application::DidEnterBackgroundNotification, application, [this](const Notification &) { applicationDidEnterBackground(); });
        m_activeObserver = NotificationCenter::defaultCenter().addObserver(
            Application::DidBecomeActiveNotification, application, [this](const Notification &) { applicationDidBecomeActive(); });
        application->didFinishLaunching();
    }
    return true;
}

// ---- Launch steps ----

void AppDelegate::pingAdConversion()
{
    const Settings &settings = Settings::shared();
    // The identifier, label and value all come from the shared settings.
    m_services.adConversionTracker->reportWithConversionId(settings.string(AdConversionTracker::kSettingConversionId),
                                                           settings.string(AdConversionTracker::kSettingLabel),
                                                           settings.string(AdConversionTracker::kSettingValue), false);
}

bool AppDelegate::openStore()
{
    // A second instance on the same data folder would save into the same store and schedule the
    // same reminders: it is refused.
    const QString lockPath = KDPersistentStore::defaultStorePath() + QStringLiteral(".lock");
    auto lock = std::make_unique<QLockFile>(lockPath);
    lock->setStaleLockTime(0); // a lock is left behind only when its process is gone, never by age
    // A wait of 0 makes the attempt return at once instead of blocking on another instance.
    if (!lock->tryLock(0)) {
        qint64 pid = 0;
        QString host, application;
        // Only a lock held by another process yields its pid; any other failure, such as a folder
        // that cannot be written, gives the second message.
        if (lock->error() == QLockFile::LockFailedError && lock->getLockInfo(&pid, &host, &application))
            m_launchError = QStringLiteral("%1 is already running on the data folder %2 (process %3): one instance at a time can use it.")
                                .arg(QCoreApplication::applicationName(), Paths::dataDirectory(), QString::number(pid));
        else
            m_launchError = QStringLiteral("The data folder %1 cannot be claimed for this instance: the lock file %2 cannot be made.")
                                .arg(Paths::dataDirectory(), lockPath);
        ConsoleLog::log(m_launchError);
        return false;
    }
    // The lock file is limited to its owner's read and write.
    QFile::setPermissions(lockPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Held for this object's lifetime; the lock is released when the QLockFile is destroyed with
    // it.
    m_instanceLock = std::move(lock);

    const KDDatabaseError error = KDPersistentStore::openDefaultStore();
    if (error.ok())
        return true;
    m_launchError = QStringLiteral("The measurements' store %1 cannot be used: %2")
                        .arg(KDPersistentStore::defaultStorePath(), error.message());
    ConsoleLog::log(m_launchError);
    return false;
}

void AppDelegate::configureServerClient()
{
    m_networkEngine->configureFromSettings(Settings::shared());
}

void AppDelegate::setUpSocialDefaults()
{
    // One app id serves both login and posting: login asks for profile permissions with an only-me
    // audience, posting asks for publishing permissions with a friends audience.
    const QString appId = SocialNetworkSettings::facebookAppId();
    KDSLogin::setDefaultOptions({{KDSLoginOptionFacebookAppIdKey, appId},
                                 {KDSLoginOptionFacebookPermissionsKey,
                                  QStringList{QStringLiteral("user_birthday"), QStringLiteral("email"), QStringLiteral("user_about_me")}},
                                 {KDSLoginOptionFacebookAudienceKey, KDSLoginOptionFacebookAudienceOnlyMe}},
                                KDSSocialCommunityTypeFacebook);
    KDSPost::setDefaultOptions({{KDSPostOptionFacebookAppIdKey, appId},
                                {KDSPostOptionFacebookPermissionsKey,
                                 QStringList{QStringLiteral("publish_stream"), QStringLiteral("publish_actions")}},
                                {KDSPostOptionFacebookAudienceKey, KDSPostOptionFacebookAudienceFriends}},
                               KDSSocialCommunityTypeFacebook);
}

void AppDelegate::setUpSessionModule()
{
    // The module gets this engine, so the session and the launch share one server client.
    m_meModule = std::make_unique<KDMeModule>(m_networkEngine);
    m_meModule->setUiDelegate(this);
    m_userDelegate = std::make_shared<UserDelegateForwarder>(this);
    m_meModule->addUserDelegate(m_userDelegate);
    // Watching starts now only when a user is already logged in; otherwise it starts in
    // meModuleDidLoginUser.
    if (!m_meModule->shouldPresentLoginViewController())
        watchAuthenticationFailures();
}

void AppDelegate::startAnalytics()
{
    m_services.analytics->startSession(Settings::shared().string(AnalyticsBackend::kSettingApiKey));
    // The logger is added to the shared event log, and the destructor removes it again.
    m_analyticsLogger = std::make_shared<KDAnalyticsEventLogger>(m_services.analytics);
    KDEventLog::sharedLog().addLogger(m_analyticsLogger);
}

void AppDelegate::startCrashReports()
{
    CrashReporter &reporter = *m_services.crashReporter;
    // Configured with this object before the manager starts and before reports are sent
    // automatically.
    reporter.configureWithIdentifier(Settings::shared().string(CrashReporter::kSettingAppIdentifier), this);
    reporter.startManager();
    reporter.setSendsReportsAutomatically(true);
}

void AppDelegate::installLocalNotifications()
{
    // A caller-given presenter is used when there is one, and desktop notifications over D-Bus
    // otherwise.
    std::shared_ptr<LocalNotificationPresenter> presenter = m_services.notificationPresenter;
    if (!presenter)
        presenter = std::make_shared<DBusNotificationPresenter>();
    m_scheduler = std::make_shared<LocalNotificationScheduler>(presenter);
    m_scheduler->setReceiveHandler(
        bindToLifetime(this, [this](const LocalNotification &notification, LocalNotificationScheduler::Delivery delivery) {
            // Only a Clicked delivery counts as opened; any other delivery just clears the badge.
            didReceiveLocalNotification(notification, delivery == LocalNotificationScheduler::Delivery::Clicked);
        }));
    LocalNotificationScheduler::setShared(m_scheduler);
    m_scheduler->start();
}

void AppDelegate::scheduleFirstStartNotifications()
{
    // Runs only on the very first start, where any notifications left over are cancelled before
    // the defaults are scheduled.
    if (AppStatistics::appStartCount() != 1)
        return;
    LocalNotificationScheduler::shared().cancelAllLocalNotifications();
    LocalNotificationManager::startDefaultNotifications();
}

void AppDelegate::makeTabBar()
{
    // The main storyboard must be registered before it is looked up by name.
    MainStoryboard::registerStoryboard();
    ViewController *initial = Storyboard::storyboardWithName(MainStoryboard::kName)->instantiateInitialViewController();
    m_tabBarController = qobject_cast<MainTabBarController *>(initial);
    // The assertion checks only in debug builds; in a release build a null controller gets
    // through.
    Q_ASSERT_X(m_tabBarController, "AppDelegate", "the main storyboard starts with the tab bar");
    // Kept by this object, so that the window does not delete it while another screen is the root.
    m_tabBarController->setParent(this);
    const QList<ViewController *> tabs = m_tabBarController->viewControllers();
    // QList::value gives null for an index with no tab, and each qobject_cast below then skips
    // that screen.
    m_historyViewController = tabs.value(MainTabBarController::getHistoryViewControllerIndex());
    // Measure and settings tabs may be navigation stacks, so their screen is taken through
    // rootScreenOf; the history tab is used as it is.
    m_measureViewController = rootScreenOf(tabs.value(MainTabBarController::getMeasureViewControllerIndex()));
    m_settingsViewController = rootScreenOf(tabs.value(MainTabBarController::getSettingsViewControllerIndex()));
    if (auto *settings = qobject_cast<SettingsViewController *>(m_settingsViewController))
        settings->setDelegate(this);
    // The history synchronises through the same server client as the rest of the launch.
    if (auto *history = qobject_cast<HistoryViewController *>(m_historyViewController))
        history->setNetworkEngine(m_networkEngine);
    // The user read in didFinishLaunching, which may be null when nobody is logged in.
    handOverUser(m_currentUser);
}

void AppDelegate::applyAppearance()
{
    // Black images for plain and bordered buttons, red for done buttons, with a pressed red for
    // the selected done state.
    NavigationBar::setAppearanceBackgroundImage(Image::named(QStringLiteral("navbar_bg")));
    const Image black = HeartrateStyleSheet::navBarButtonImageBlack();
    BarButtonItem::setAppearanceBackgroundImage(black, BarButtonItem::Plain, Button::Normal);
    BarButtonItem::setAppearanceBackgroundImage(black, BarButtonItem::Bordered, Button::Normal);
    BarButtonItem::setAppearanceBackButtonBackgroundImage(HeartrateStyleSheet::navBarBackButtonImageBlack(), Button::Normal);
    BarButtonItem::setAppearanceBackgroundImage(HeartrateStyleSheet::navBarButtonImageRed(), BarButtonItem::Done, Button::Normal);
    BarButtonItem::setAppearanceBackgroundImage(HeartrateStyleSheet::navBarButtonImageRedPressed(), BarButtonItem::Done, Button::Selected);
}

void AppDelegate::makeWindow()
{
    m_window = std::make_unique<Window>();
    m_window->setRootViewController(m_tabBarController);
    auto *splash = new StartUpLoadingViewController();
    m_window->setRootViewController(splash);
    // Shown once the start-up screen covers the tab bar: this window shows (and its screens appear)
    // at once, so made visible before, the tab bar would appear under the start-up screen and
    // disappear again, the measure screen switching the camera on and off.
    m_window->makeKeyAndVisible();

    // The login screen becomes the target only when the session module asks for it; as a QPointer,
    // the target reads null once that screen is deleted.
    QPointer<ViewController> target = m_meModule->shouldPresentLoginViewController() ? loginViewController() : nullptr;
    if (!target)
        target = m_tabBarController.data();
    else if (!target->parent())
        target->setParent(m_window.get()); // owned by the window even if it never takes its place
    // Guards the splash, so the completion can tell whether it is still alive and still the root.
    QPointer<StartUpLoadingViewController> splashGuard(splash);
    splash->animateLoadingCompletionHandler(bindToLifetime(this, [this, splashGuard, target] {
        // An early answer (a 402) may have put another screen in its place: leave that one.
        if (!splashGuard || m_window->rootViewController() != splashGuard || !target)
            return;
        // Otherwise the splash is replaced by the tab bar or the login screen.
        m_window->setRootViewController(target, Window::Transition::CrossDissolve, kSplashTransitionDuration);
    }));
}

void AppDelegate::fetchServerSettingsLater()
{
    // A weak pointer: the delayed request neither keeps the engine alive nor runs once the engine
    // is gone.
    std::weak_ptr<KDNetworkEngine> weakEngine = m_networkEngine;
    auto success = bindToLifetime(this, [this](const std::shared_ptr<KDNSettingsSuccessResponse> &reply) {
        // A null reply changes nothing, and errors are ignored.
        if (reply)
            m_heartrateSettings->takeServerSettings(reply->settings());
    });
    // Sent after kServerSettingsDelay, with this object as the context of the delay.
    Animator::shared().performAfterDelay(kServerSettingsDelay, this, [weakEngine, success] {
        // Sent from a background thread; the reply comes back on the main queue.
        QThreadPool::globalInstance()->start([weakEngine, success] {
            if (std::shared_ptr<KDNetworkEngine> engine = weakEngine.lock())
                engine->requestServerSettings(success, [](const std::shared_ptr<KDNErrorResponse> &) {});
        });
    });
}

// ---- Life cycle ----

bool AppDelegate::measureTabSelected() const
{
    // False whenever another screen such as the splash, login or relogin form is the window's
    // root, even when the tab bar's selected index is the measure tab.
    return m_window && m_tabBarController && m_window->rootViewController() == m_tabBarController
        && m_tabBarController->selectedIndex() == MainTabBarController::getMeasureViewControllerIndex();
}

bool AppDelegate::measureTabInFront() const
{
    // Also false when something is presented over the tab bar; with the tour open, the topmost
    // controller is the tour and this returns false.
    return measureTabSelected() && Window::topMostViewController() == m_tabBarController;
}

void AppDelegate::applicationDidEnterBackground()
{
    // Checks only that the tab is selected, so detection also stops when a screen covers the tab.
    if (!measureTabSelected())
        return;
    if (Application *application = Application::shared())
        application->setIdleTimerDisabled(false);
    stopHeartrateDetection();
}

void AppDelegate::applicationDidBecomeActive()
{
    // Needs the tab in front, so detection does not start under a presented screen.
    if (!measureTabInFront())
        return;
    if (Application *application = Application::shared())
        application->setIdleTimerDisabled(true);
    startHeartrateDetection();
}

void AppDelegate::didReceiveLocalNotification(const LocalNotification &, bool opened)
{
    // The badge is cleared on every delivery, clicked or not.
    if (Application *application = Application::shared())
        application->setApplicationIconBadgeNumber(0);
    // Only a click with a window present goes on to bring the window forward.
    if (!opened || !m_window)
        return;
    // A click on the desktop's notification: the window comes forward.
    m_window->showNormal();
    m_window->raise();
    m_window->activateWindow();
    // When the root is the login or relogin form, the window comes forward but no tab changes.
    if (m_window->rootViewController() != m_tabBarController)
        return;
    // Selects the measure tab and, if it is a stack, pops it to its first screen.
    m_tabBarController->setSelectedIndex(MainTabBarController::getMeasureViewControllerIndex());
    if (NavigationController *navigation = navigationOf(m_tabBarController->selectedViewController()))
        navigation->popToRootViewControllerAnimated(true);
}

// ---- Screens ----

ViewController *AppDelegate::loginViewController()
{
    // Null until setUpSessionModule has made the module.
    return m_meModule ? m_meModule->loginViewController() : nullptr;
}

ViewController *AppDelegate::reloginViewController()
{
    return m_meModule ? m_meModule->reloginViewController() : nullptr;
}

void AppDelegate::handOverUser(const KDDatabaseUser::Ptr &user)
{
    // Each screen is updated only when it exists and has the expected type; the user may be null.
    if (auto *history = qobject_cast<HistoryViewController *>(m_historyViewController))
        history->setCurrentUser(user);
    if (auto *measure = qobject_cast<MeasureViewController *>(m_measureViewController))
        measure->setCurrentUser(user);
    if (auto *settings = qobject_cast<SettingsViewController *>(m_settingsViewController))
        settings->setCurrentUser(user);
}

void AppDelegate::startHeartrateDetection()
{
    if (auto *measure = qobject_cast<MeasureViewController *>(m_measureViewController))
        measure->startHeartrateDetection();
}

void AppDelegate::stopHeartrateDetection()
{
    if (auto *measure = qobject_cast<MeasureViewController *>(m_measureViewController))
        measure->stopHeartrateDetection();
}

// ---- Accounts ----

void AppDelegate::watchAuthenticationFailures()
{
    // The flag is set first; userCredentialsMissing and userAuthenticationFailed ignore calls
    // while it is false.
    m_watchingAuthenticationFailures = true;
    // The engine runs the block on the main queue; a block of a request queued before a logout
    // finds nobody watching any more.
    m_networkEngine->setUserAuthenticationFailedBlock(bindToLifetime(this, [this] { userAuthenticationFailed(); }));
    // Both blocks are replaced together and cleared together in
    // stopWatchingAuthenticationFailures.
    m_networkEngine->setUserCredentialsMissingBlock(bindToLifetime(this, [this] { userCredentialsMissing(); }));
}

void AppDelegate::stopWatchingAuthenticationFailures()
{
    m_watchingAuthenticationFailures = false;
    m_networkEngine->setUserAuthenticationFailedBlock(nullptr);
    m_networkEngine->setUserCredentialsMissingBlock(nullptr);
}

void AppDelegate::userCredentialsMissing()
{
    // Ignored when not watching, without a module or window, or when the login screen is due
    // anyway.
    if (!m_watchingAuthenticationFailures || !m_meModule || m_meModule->shouldPresentLoginViewController() || !m_window)
        return;
    // Asked once: nothing is watched until the person has logged in again (or out). A mistyped
    // password on the relogin form is the form's own refusal, not a reason to log out.
    stopWatchingAuthenticationFailures();
    ViewController *relogin = reloginViewController();
    // With no relogin screen nothing is shown, and watching stays off.
    if (!relogin)
        return;
    // Remembered so meModuleDidLogoutUser can tell whether the relogin form is still the root.
    m_reloginViewController = relogin;
    m_window->setRootViewController(relogin, Window::Transition::CurlDown, kCurlTransitionDuration);
}

void AppDelegate::userAuthenticationFailed()
{
    // The same guards as userCredentialsMissing, except the window is not required here.
    if (!m_watchingAuthenticationFailures || !m_meModule || m_meModule->shouldPresentLoginViewController())
        return;
    // Cleared at once, so a second failure arriving before the logout raises no second alert.
    m_watchingAuthenticationFailures = false;
    // Pending requests are cancelled before showLogin logs the user out.
    m_networkEngine->cancelAllRequests();
    const KDDatabaseUser::Ptr user = m_meModule->currentUser();
    // With no current user, the ordinary invalid-login texts are used.
    const bool facebook = user && user->isFacebookUser();
    const QString title = KDLocalizedString(facebook ? kFacebookLoginExpiredTitle : kLoginInvalidTitle);
    const QString message = KDLocalizedString(facebook ? kFacebookLoginExpiredMessage : kLoginInvalidMessage);
    // The alert is queued on the main queue once the login screen's transition completes.
    showLogin(bindToLifetime(this, [title, message] {
        MainQueue::async([title, message] { AlertPresenter::present(Alert::alert(title, message, KDLocalizedString(kOkButtonTitle))); });
    }));
}

void AppDelegate::settingsViewControllerAsksToShowLogin(SettingsViewController &)
{
    showLogin({});
}

void AppDelegate::showLogin(std::function<void()> completion)
{
    // From here on nobody is logged in, whenever the module's notice arrives.
    m_watchingAuthenticationFailures = false;
    // Logs out before the login screen is fetched, so that screen belongs to the logged-out state.
    m_meModule->logoutUser();
    ViewController *login = loginViewController();
    // With no login screen the completion still runs, posted to the main queue, so callers get it
    // asynchronously either way.
    if (!login) {
        if (completion)
            MainQueue::async(std::move(completion));
        return;
    }
    // The completion runs after the curl-down transition; its finished flag is ignored.
    m_window->setRootViewController(login, Window::Transition::CurlDown, kCurlTransitionDuration,
                                    [completion = std::move(completion)](bool) {
                                        if (completion)
                                            completion();
                                    });
}

void AppDelegate::curlUpToTabBar()
{
    // The measure tab is selected before the transition, so it is the tab that curls in.
    m_tabBarController->setSelectedIndex(MainTabBarController::getMeasureViewControllerIndex());
    m_window->setRootViewController(m_tabBarController, Window::Transition::CurlUp, kCurlTransitionDuration,
                                    bindToLifetime(this, [this](bool) {
                                        // The tour is offered only on the first start and only
                                        // while the key is unset; the count comes from
                                        // AppStatistics.
                                        if (AppStatistics::appStartCount() == 1
                                            && !UserDefaults::standard().boolForKey(kTourAlreadyShownKey))
                                            showTourViewController();
                                    }));
}

void AppDelegate::meModuleDidLoginUser(KDMeModule *, const KDDatabaseUser::Ptr &user)
{
    // Watching restarts for the new user before the tab bar returns.
    watchAuthenticationFailures();
    curlUpToTabBar();
    // Set before offerOwnershipOrHandOver, which compares the default user with this one.
    m_currentUser = user;
    offerOwnershipOrHandOver();
}

void AppDelegate::meModuleWillRemindUserLaterToLogin(KDMeModule *, const KDDatabaseUser::Ptr &user)
{
    // The user chose to log in later: the tabs get this user, but nothing is watched.
    handOverUser(user);
    curlUpToTabBar();
}

void AppDelegate::meModuleDidLogoutUser(KDMeModule *, const KDDatabaseUser::Ptr &)
{
    // Stops watching on every logout, whoever triggered it.
    stopWatchingAuthenticationFailures();
    // The relogin form's Logout: the ordinary login flow takes its place.
    if (m_reloginViewController && m_window && m_window->rootViewController() == m_reloginViewController) {
        if (ViewController *login = loginViewController())
            m_window->setRootViewController(login);
    }
}

void AppDelegate::offerOwnershipOrHandOver()
{
    // The count is 0 when there is no default user, nobody is logged in, or both are the same
    // object; a different default user holding 3 measurements gives 3, and the sheet is shown.
    const KDDatabaseUser::Ptr anonymous = KDDatabaseUser::defaultUser();
    const int count = anonymous && m_currentUser && anonymous->objectId() != m_currentUser->objectId()
                          ? int(anonymous->heartRateMeasurements().size())
                          : 0;
    if (count == 0) {
        // With nothing to claim, the user goes straight to the tabs; otherwise the hand-over waits
        // for the sheet.
        handOverUser(m_currentUser);
        return;
    }
    // The localized format first, then the untranslated one, then an empty string when both fail.
    const QString message = Format::formatOr(KDLocalizedString(kOwnershipMessageFormat), {count},
                                             Format::formatOr(kOwnershipMessageFormat, {count}, QString()));
    Alert sheet = Alert::actionSheet(message, KDLocalizedString(kIgnoreButtonTitle), KDLocalizedString(kTakeOwnershipButtonTitle), {},
                                     bindToLifetime(this, [this](int index) { ownershipSheetDismissed(index == 0); }));
    // Anchored to the tab bar's view when there is one, and without an anchor otherwise.
    AlertPresenter::present(sheet, m_tabBarController ? m_tabBarController->view() : nullptr);
}

void AppDelegate::ownershipSheetDismissed(bool takeOwnership)
{
    if (takeOwnership && m_currentUser) {
        // Checked again, since the default user may have changed while the sheet was open.
        const KDDatabaseUser::Ptr anonymous = KDDatabaseUser::defaultUser();
        if (anonymous && anonymous->objectId() != m_currentUser->objectId()) {
            // A local copy is iterated, so whatever addHeartRateMeasurement does to the anonymous
            // user's list does not disturb the loop.
            const KDDatabaseUser::MeasurementList measurements = anonymous->heartRateMeasurements();
            for (const KDDatabaseHeartRateMeasurement::Ptr &measurement : measurements)
                m_currentUser->addHeartRateMeasurement(measurement);
            // Saved now (one save of their context): the new owner's synchronisation must see them.
            if (!measurements.isEmpty())
                measurements.last()->saveInBackgroundWithErrorHandler(
                    [](const KDDatabaseError &error) {
                        // A failed save is only logged; the measurements stay added in memory.
                        ConsoleLog::log(QStringLiteral("Taking ownership of the anonymous measurements was not saved: %1")
                                            .arg(error.message()));
                    },
                    {});
        }
    }
    // Runs whether ownership was taken or ignored, which ends the wait begun in
    // offerOwnershipOrHandOver.
    handOverUser(m_currentUser);
    // Detection is restarted only when the measure tab is in front.
    if (measureTabInFront())
        startHeartrateDetection();
}

void AppDelegate::showTourViewController()
{
    // Made from the main storyboard by its identifier.
    auto *tour = qobject_cast<TourViewController *>(
        Storyboard::storyboardWithName(MainStoryboard::kName)->instantiateViewControllerWithIdentifier(TourViewController::kStoryboardIdentifier));
    // When it cannot be shown, the key is left unset, so a later curl-up on the first start offers
    // the tour again.
    if (!tour || !m_window || !m_window->rootViewController())
        return;
    tour->setDelegate(this);
    // Presented over whatever the window's root is at that moment.
    m_window->rootViewController()->presentViewController(tour, true);
    KDEventLog::sharedLog().logEvent(kTourStartEvent);
    // Stored and synchronized, so the tour is not offered again on any later start.
    UserDefaults::standard().setValue(kTourAlreadyShownKey, true);
    UserDefaults::standard().synchronize();
}

void AppDelegate::tourCloseButtonPressed(TourViewController &tour)
{
    // Closing only dismisses the tour; the shown key was already stored when the tour opened.
    tour.dismissViewControllerAnimated(true);
}
