#pragma once
// What both launch probes share: the first paint of a watched widget reported on the standard
// output as "painted <peak resident kB>", after which the process's loop ends; the bare window.
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace launchprobe {
inline long peakResidentKilobytes()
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
inline double millisecondsSinceProcessStart()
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

// A bare Qt Widgets program: one 320 x 568 window, its first paint reported.
inline int showBareWindow(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(320, 568);
    FirstPaintProbe probe;
    window.installEventFilter(&probe);
    window.show();
    return app.exec();
}
} // namespace launchprobe
