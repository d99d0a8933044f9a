// The heart-rate application's entry point.
#include "common/KDAnalyticsEventLogger.h"
#include "common/KDEventLog.h"

#include "platform/Bundle.h"
#include "platform/DeviceProfile.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pulsory"));
    QApplication::setApplicationDisplayName(
        Bundle::main().objectForInfoDictionaryKey(QStringLiteral("CFBundleDisplayName")).toString());

    KDEventLog::sharedLog().addLogger(std::make_shared<KDAnalyticsEventLogger>());

    QWidget window;
    const QSize screen = DeviceProfile::current().screenSizePoints;
    window.setFixedSize(screen);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QApplication::applicationDisplayName()), 0, Qt::AlignCenter);
    window.show();
    return app.exec();
}
