#include "app/ApplicationMain.h"

#include "app/AppDelegate.h"
#include "app/SocialAccountsLaunch.h"
#include "app/views/startup/StartUpLoadingViewController.h"
#include "app/views/tabbar/MainTabBarController.h"
#include "network/engine/KDNetworkEngine.h"
#include "platform/Bundle.h"
#include "platform/ConsoleLog.h"
#include "platform/camera/CaptureDevice.h"
#include "platform/camera/QtCameraDevice.h"
#include "platform/camera/ReplayCaptureDevice.h"
#include "platform/ui/Application.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScreenSaverInhibitor.h"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QMessageBox>
#include <QThreadPool>

#include <cstdio>
#include <memory>

ExceptionCatchingApplication::ExceptionCatchingApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

bool ExceptionCatchingApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        if (!m_caught)
            m_caught = std::current_exception();
        QCoreApplication::exit(-1);
        return false;
    }
}

void ExceptionCatchingApplication::rethrowCaught()
{
    if (std::exception_ptr caught = std::exchange(m_caught, nullptr))
        std::rethrow_exception(caught);
}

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

void reportFailure(const QString &message)
{
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    if (QGuiApplication::instance() && QGuiApplication::platformName() != QStringLiteral("offscreen")
        && QGuiApplication::platformName() != QStringLiteral("minimal"))
        QMessageBox::critical(nullptr, QApplication::applicationDisplayName(), message);
}

// Work on other threads ends before the application object and Qt's own globals go: a request
// still under way on the server client's workers would be inside Qt's network code (holding its
// locks) while that is destroyed at exit.
void endBackgroundWork()
{
    // First what may still add a request (the delayed server-settings request), then the requests.
    QThreadPool::globalInstance()->waitForDone();
    KDNetworkEngine &engine = KDNetworkEngine::defaultEngine();
    engine.cancelAllRequests();
    engine.waitUntilAllRequestsAreFinished();
}

int run(ExceptionCatchingApplication &app, const ApplicationHooks &hooks)
{
    QApplication::setApplicationName(QStringLiteral("Pulsory"));
    QApplication::setApplicationDisplayName(Bundle::main().objectForInfoDictionaryKey(QStringLiteral("CFBundleDisplayName")).toString());
    installCameraProvider();
    Application::applyDeviceOptions(QApplication::arguments());
    // The largest pictures of the first screens are decoded on a worker while the launch goes on.
    Image::prefetch({StartUpLoadingViewController::splashImageName(), StartUpLoadingViewController::kLogoImageName,
                     MainTabBarController::kBackgroundImageName, QStringLiteral("navbar_bg")});
    Application application;
    // Closing the window ends the application (and with it the reminders).
    application.setClosesToTray(false);
    // While a measurement runs the desktop's screen saver is held off.
    application.setScreenSaverInhibitor(
        new ScreenSaverInhibitor(QDBusConnection::sessionBus(), QStringLiteral("Measuring the heart rate")));
    Font::registerBundleFonts();

    std::unique_ptr<AppDelegate> delegate;
    const auto launch = [&delegate, &hooks] {
        delegate = std::make_unique<AppDelegate>();
        if (hooks.willLaunch)
            hooks.willLaunch(*delegate);
        if (!delegate->didFinishLaunching()) {
            reportFailure(delegate->launchError());
            return false;
        }
        if (hooks.didLaunch)
            hooks.didLaunch(*delegate);
        return true;
    };
    if (SocialAccountsLaunch::isRequested(QApplication::arguments())) {
        // The accounts screen first; its Done launches (and a launch that cannot run ends the loop).
        SocialAccountsLaunch::show([launch] {
            if (!launch())
                QCoreApplication::exit(1);
        });
    } else if (!launch()) {
        return 1;
    }
    const int status = app.exec();
    endBackgroundWork();
    app.rethrowCaught();
    return status;
}
} // namespace

int applicationMain(int argc, char **argv, const ApplicationHooks &hooks)
{
    ExceptionCatchingApplication app(argc, argv);
    try {
        return run(app, hooks);
    } catch (const std::exception &exception) {
        reportFailure(QStringLiteral("The application stopped on an unexpected error: %1").arg(QString::fromLocal8Bit(exception.what())));
    } catch (...) {
        reportFailure(QStringLiteral("The application stopped on an unexpected error."));
    }
    return -1;
}
