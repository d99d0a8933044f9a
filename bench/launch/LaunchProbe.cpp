// The application with a probe: when the tab bar is painted for the first time, the process prints
// "painted <peak resident kB>" on its standard output and ends. Animations run at once, so the time
// measured is the launch's work, not the start-up animation's 1.5 s.
//   pulsory-launch-probe            the application (as scripts/run starts it)
//   pulsory-launch-probe --bare     a bare Qt Widgets program: one 320 x 568 window
//   pulsory-launch-probe --steps    the application, printing on the standard error when each launch
//                                   step ended (milliseconds since the process began)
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
#include <ctime>
#include <unistd.h>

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

// Since the process began: its start time in /proc/self/stat is in clock ticks after boot (so the
// figures share that tick's granularity), the time now is read from the boot clock to the nanosecond
// (so the differences between steps are exact).
double millisecondsSinceProcessStart()
{
    static const double startMilliseconds = [] {
        QFile stat(QStringLiteral("/proc/self/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            return 0.0;
        const QByteArray line = stat.readAll();
        // Fields after the command name (which may hold spaces) start after the last ')'.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        return fields.value(19).toDouble() * 1000.0 / double(sysconf(_SC_CLK_TCK)); // field 22 of the whole line
    }();
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6 - startMilliseconds;
}

// Reports the first paint of the watched widget and ends the process's loop.
class FirstPaintProbe : public QObject {
public:
    explicit FirstPaintProbe(bool timed = false) : m_timed(timed) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_reported) {
            m_reported = true;
            if (m_timed)
                std::fprintf(stderr, "%8.1f ms  first paint\n", millisecondsSinceProcessStart());
            std::printf("painted %ld\n", peakResidentKilobytes());
            std::fflush(stdout);
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_timed;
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
    if (argc > 1 && std::strcmp(argv[1], "--steps") == 0)
        std::fprintf(stderr, "%8.1f ms  main\n", millisecondsSinceProcessStart());
    if (argc > 1 && std::strcmp(argv[1], "--bare") == 0)
        return bare(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--seed") == 0)
        return seed(argc, argv);
    const bool steps = argc > 1 && std::strcmp(argv[1], "--steps") == 0;
    FirstPaintProbe probe(steps);
    ApplicationHooks hooks;
    hooks.willLaunch = [steps](AppDelegate &delegate) {
        // The start-up animation and the cross-dissolve after it end at once.
        Animator::shared().setDurationScale(0);
        if (!steps)
            return;
        std::fprintf(stderr, "%8.1f ms  launch begins\n", millisecondsSinceProcessStart());
        delegate.setLaunchStepObserver([](const QString &step) {
            std::fprintf(stderr, "%8.1f ms  %s\n", millisecondsSinceProcessStart(), qPrintable(step));
        });
    };
    hooks.didLaunch = [&probe](AppDelegate &delegate) { delegate.tabBarController()->view()->installEventFilter(&probe); };
    return applicationMain(argc, argv, hooks);
}
