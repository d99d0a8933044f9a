// The heart-rate application's entry point.
#include "app/MainStoryboard.h"
#include "app/measure/MeasureViewController.h"
#include "app/notifications/AppStatistics.h"
#include "app/notifications/LocalNotificationManager.h"
#include "app/settings/HeartrateSettings.h"
#include "app/views/tabbar/MainTabBarController.h"
#include "common/KDAnalyticsEventLogger.h"
#include "common/KDEventLog.h"
#include "database/KDDatabaseUser.h"

#include "network/engine/KDNErrorResponse.h"
#include "network/engine/KDNetworkEngine.h"
#include "network/settings/KDNSettingsSuccessResponse.h"

#include "platform/Bundle.h"
#include "platform/ConsoleLog.h"
#include "platform/LifetimeGuard.h"
#include "platform/MainQueue.h"
#include "platform/camera/CaptureDevice.h"
#include "platform/camera/QtCameraDevice.h"
#include "platform/camera/ReplayCaptureDevice.h"
#include "platform/notifications/DBusNotificationPresenter.h"
#include "platform/notifications/LocalNotificationScheduler.h"

#include "platform/ui/Application.h"
#include "platform/ui/Font.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenSaverInhibitor.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"

#include "profile/session/KDMeModule.h"
#include "profile/session/KDMeModuleUserDelegate.h"

#include "stylesheet/KDStyleSheet.h"

#include <QApplication>
#include <QDBusConnection>

#include <functional>
#include <memory>
#include <utility>

namespace {

// The cameras the sensor may use: the machine's webcams, or, without one, the bundled recording
// played at its own pace and started over when it ends.
void installCameraProvider()
{
    CaptureDevice::setProvider([] {
        std::vector<std::shared_ptr<CaptureDevice>> devices = QtCameraDevice::availableDevices();
        if (!devices.empty())
            return devices;
        static std::shared_ptr<ReplayCaptureDevice> replay = [] {
            const QString path = Bundle::main().pathForResource(QStringLiteral("subject_02"), QStringLiteral("csv"),
                                                                QStringLiteral("recordings"));
            QString error;
            auto device = ReplayCaptureDevice::fromFile(path, &error);
            if (!error.isEmpty())
                ConsoleLog::log(QStringLiteral("Camera: no webcam, and the bundled recording is unusable: %1").arg(error));
            else
                ConsoleLog::log(QStringLiteral("Camera: no webcam; measuring from the bundled recording %1").arg(path));
            device->setRealtime(true);
            device->setLoops(true);
            return device;
        }();
        devices.push_back(replay);
        return devices;
    });
}

// Local notifications are shown through the desktop's notification service while the application
// runs; a click on one brings the window forward on the measure tab.
void installLocalNotifications(Window &window)
{
    auto scheduler = std::make_shared<LocalNotificationScheduler>(std::make_shared<DBusNotificationPresenter>());
    Window *target = &window;
    scheduler->setReceiveHandler(bindToLifetime(target, [target](const LocalNotification &, LocalNotificationScheduler::Delivery delivery) {
        if (Application *application = Application::shared())
            application->setApplicationIconBadgeNumber(0);
        if (delivery != LocalNotificationScheduler::Delivery::Clicked)
            return;
        target->showNormal();
        target->raise();
        target->activateWindow();
        if (auto *tabs = qobject_cast<MainTabBarController *>(target->rootViewController())) {
            tabs->setSelectedIndex(MainTabBarController::getMeasureViewControllerIndex());
            if (auto *navigation = qobject_cast<NavigationController *>(tabs->selectedViewController()))
                navigation->popToRootViewControllerAnimated(true);
        }
    }));
    LocalNotificationScheduler::setShared(scheduler);
    scheduler->start();
}

// While no one is logged in the window shows the login flow; a login, a registration or "Remind Me
// Later" gives way to the tab bar, once.
class ShowTabsOnceAccountChosen : public KDMeModuleUserDelegate {
public:
    explicit ShowTabsOnceAccountChosen(std::function<void()> showTabs) : m_showTabs(std::move(showTabs)) {}
    void meModuleDidLoginUser(KDMeModule *, const KDDatabaseUser::Ptr &) override { showTabs(); }
    void meModuleWillRemindUserLaterToLogin(KDMeModule *, const KDDatabaseUser::Ptr &) override { showTabs(); }

private:
    void showTabs()
    {
        if (auto show = std::exchange(m_showTabs, nullptr))
            show();
    }
    std::function<void()> m_showTabs;
};

// The measure screen measures for the session's current user.
void giveMeasureScreenTheUser(ViewController *root, const KDDatabaseUser::Ptr &user)
{
    auto *tabs = qobject_cast<MainTabBarController *>(root);
    auto *navigation = tabs ? qobject_cast<NavigationController *>(tabs->viewControllers().value(MainTabBarController::getMeasureViewControllerIndex()))
                            : nullptr;
    if (auto *measure = navigation ? qobject_cast<MeasureViewController *>(navigation->viewControllers().value(0)) : nullptr)
        measure->setCurrentUser(user);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pulsory"));
    QApplication::setApplicationDisplayName(
        Bundle::main().objectForInfoDictionaryKey(QStringLiteral("CFBundleDisplayName")).toString());

    KDEventLog::sharedLog().addLogger(std::make_shared<KDAnalyticsEventLogger>());
    installCameraProvider();

    Application::applyDeviceOptions(QApplication::arguments());
    Application application;
    // Closing the window ends the application (and with it the reminders).
    application.setClosesToTray(false);
    // While a measurement runs the desktop's screen saver is held off.
    application.setScreenSaverInhibitor(
        new ScreenSaverInhibitor(QDBusConnection::sessionBus(), QStringLiteral("Measuring the heart rate")));
    Font::registerBundleFonts();
    KDStyleSheet::setGlobalStyleSheet(KDStyleSheet::styleSheetWithContentsOfFile(QStringLiteral("heartrate")));

    Window window;
    installLocalNotifications(window);
    AppStatistics::incrementAppStartCounter();
    if (AppStatistics::appStartCount() == 1) {
        LocalNotificationScheduler::shared().cancelAllLocalNotifications();
        LocalNotificationManager::startDefaultNotifications();
    }

    // The server's settings, as last answered, and a second after launch the server's new answer.
    HeartrateSettings heartrateSettings;
    MainQueue::asyncAfter(1000, bindToLifetime(&heartrateSettings, [&heartrateSettings] {
        KDNetworkEngine::defaultEngine().requestServerSettings(
            bindToLifetime(&heartrateSettings, [&heartrateSettings](const std::shared_ptr<KDNSettingsSuccessResponse> &reply) {
                heartrateSettings.takeServerSettings(reply->settings());
            }),
            [](const std::shared_ptr<KDNErrorResponse> &) {});
    }));

    MainStoryboard::registerStoryboard();
    // The user session: the current user across launches, handed to the server client.
    KDMeModule meModule;
    const auto showTabs = [&window, &meModule] {
        ViewController *tabs = Storyboard::storyboardWithName(MainStoryboard::kName)->instantiateInitialViewController();
        giveMeasureScreenTheUser(tabs, meModule.currentUser());
        window.setRootViewController(tabs);
    };
    if (meModule.shouldPresentLoginViewController()) {
        meModule.addUserDelegate(std::make_shared<ShowTabsOnceAccountChosen>(showTabs));
        window.setRootViewController(meModule.loginViewController());
    } else {
        showTabs();
    }
    application.watch(&window);
    window.makeKeyAndVisible();
    application.didFinishLaunching();
    const int status = app.exec();
    // The scheduler's timer and bus connection go while the application object still exists.
    LocalNotificationScheduler::setShared(nullptr);
    return status;
}
