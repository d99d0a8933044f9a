// The heart-rate application's entry point.
#include "common/KDAnalyticsEventLogger.h"
#include "common/KDEventLog.h"

#include "platform/Bundle.h"
#include "platform/ConsoleLog.h"
#include "platform/camera/CaptureDevice.h"
#include "platform/camera/QtCameraDevice.h"
#include "platform/camera/ReplayCaptureDevice.h"

#include "platform/ui/Application.h"
#include "platform/ui/Font.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include "stylesheet/KDStyleSheet.h"

#include <QApplication>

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
    Font::registerBundleFonts();
    KDStyleSheet::setGlobalStyleSheet(KDStyleSheet::styleSheetWithContentsOfFile(QStringLiteral("heartrate")));

    // Until the application's screens take their place, the window shows an empty root screen.
    Window window;
    window.setRootViewController(new ViewController());
    application.watch(&window);
    window.makeKeyAndVisible();
    application.didFinishLaunching();
    return app.exec();
}
