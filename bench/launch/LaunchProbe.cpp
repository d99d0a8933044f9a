// The application with a probe: when the tab bar is painted for the first time, the process prints
// "painted <peak resident kB>" on its standard output and ends. Animations run at once, so the time
// measured is the launch's work, not the start-up animation's 1.5 s.
//   pulsory-launch-probe            the application (as scripts/run starts it)
//   pulsory-launch-probe --bare     a bare Qt Widgets program: one 320 x 568 window
//   pulsory-launch-probe --seed     stores a logged-in user in the data folder and ends, so that the
//                                   launch goes to the tab bar and not to the login flow
#include "app/AppDelegate.h"
#include "app/ApplicationMain.h"
#include "database/KDDatabaseUser.h"
#include "database/store/KDPersistentStore.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Animator.h"
#include "profile/session/KDMeModule.h"

#include <QApplication>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstring>

namespace {
long peakResidentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Reports the first paint of the watched widget and ends the process's loop.
class FirstPaintProbe : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_reported) {
            m_reported = true;
            std::printf("painted %ld\n", peakResidentKilobytes());
            std::fflush(stdout);
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_reported = false;
};

int bare(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(320, 568);
    FirstPaintProbe probe;
    window.installEventFilter(&probe);
    window.show();
    return app.exec();
}

int seed(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (!KDPersistentStore::openDefaultStore().ok())
        return 1;
    KDDatabaseUser::Ptr user = KDDatabaseUser::createEntity();
    user->setGlobalId(1);
    user->setEmail(QStringLiteral("bench@example.org"));
    user->setImageURLString(QStringLiteral("http://127.0.0.1/avatar.png"));
    if (!user->saveAndWait().ok())
        return 1;
    UserDefaults::standard().setValue(KDMeModule::kUserLocalIdKey, user->objectId());
    return UserDefaults::standard().synchronize() ? 0 : 1;
}
} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--bare") == 0)
        return bare(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--seed") == 0)
        return seed(argc, argv);
    FirstPaintProbe probe;
    return applicationMain(argc, argv, [&probe](AppDelegate &delegate) {
        Animator::shared().setDurationScale(0);
        delegate.tabBarController()->view()->installEventFilter(&probe);
    });
}
