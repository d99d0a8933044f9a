// bench_launch [runs]: the application's process from its start to its first painted tab bar, and
// its peak memory by then, side by side with a bare Qt Widgets program showing one 320 x 568
// window; they alternate, 10 runs each by default, on the offscreen platform (the same platform
// plugin, fonts and environment for both) and a fresh data folder with a logged-in user. Prints the
// medians and their ratios (goal: at most 1.5). A third program alternates with them: the
// application's own binary showing the bare window, which tells the part of the application's
// figures that loading the libraries it links takes, before its launch does anything.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
struct Run {
    double milliseconds = 0;
    double peakMegabytes = 0;
};

QProcessEnvironment environmentFor(const QString &dataDirectory)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("KD_DATA_DIR"), dataDirectory);
    if (!environment.contains(QStringLiteral("KD_BUNDLE_DIR")))
        environment.insert(QStringLiteral("KD_BUNDLE_DIR"), QStringLiteral(KD_SOURCE_BUNDLE_DIR));
    // Nothing of the desktop: no session bus to reach.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent"));
    return environment;
}

bool runProbe(const QString &program, const QStringList &arguments, const QString &dataDirectory, Run *run)
{
    QProcess process;
    process.setProcessEnvironment(environmentFor(dataDirectory));
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    QByteArray output;
    while (!output.contains('\n')) {
        if (!process.waitForReadyRead(30000))
            break;
        output += process.readAllStandardOutput();
    }
    const double elapsed = double(timer.nsecsElapsed()) / 1e6;
    process.waitForFinished(30000);
    if (!output.startsWith("painted ")) {
        std::fprintf(stderr, "%s %s gave no paint: %s\n", qPrintable(program), qPrintable(arguments.join(QLatin1Char(' '))),
                     process.readAllStandardError().constData());
        return false;
    }
    run->milliseconds = elapsed;
    run->peakMegabytes = output.mid(8).trimmed().toDouble() / 1024.0;
    return true;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 10;
    QTemporaryDir data;
    Run ignored;
    QProcess seed;
    seed.setProcessEnvironment(environmentFor(data.path()));
    seed.start(QStringLiteral(KD_LAUNCH_PROBE), {QStringLiteral("--seed")});
    if (!data.isValid() || !seed.waitForFinished(30000) || seed.exitCode() != 0) {
        std::fprintf(stderr, "could not seed the data folder\n");
        return 1;
    }
    struct Program {
        QString path;
        QStringList arguments;
        std::vector<double> times, memory;
    };
    Program programs[] = {
        {QStringLiteral(KD_LAUNCH_PROBE), {}, {}, {}},
        {QStringLiteral(KD_BARE_WINDOW), {}, {}, {}},
        {QStringLiteral(KD_LAUNCH_PROBE), {QStringLiteral("--bare")}, {}, {}},
    };
    // One run of each first: the first start schedules notifications and warms the file cache.
    for (const Program &program : programs) {
        if (!runProbe(program.path, program.arguments, data.path(), &ignored))
            return 1;
    }
    for (int i = 0; i < runs; ++i) {
        for (Program &program : programs) {
            Run run;
            if (!runProbe(program.path, program.arguments, data.path(), &run))
                return 1;
            program.times.push_back(run.milliseconds);
            program.memory.push_back(run.peakMegabytes);
        }
    }
    const double appTime = median(programs[0].times), bareTime = median(programs[1].times);
    const double appPeak = median(programs[0].memory), barePeak = median(programs[1].memory);
    const double linkedTime = median(programs[2].times), linkedPeak = median(programs[2].memory);
    std::printf("start to first painted tab bar: application %.1f ms, bare window %.1f ms (medians of %d)\n", appTime,
                bareTime, runs);
    std::printf("peak memory by then: application %.1f MB, bare window %.1f MB\n", appPeak, barePeak);
    std::printf("ratio time %.2f (goal <= 1.5)\n", appTime / bareTime);
    std::printf("ratio memory %.2f (goal <= 1.5)\n", appPeak / barePeak);
    std::printf("the bare window shown by the application's binary (its libraries loaded, no launch): %.1f ms, %.1f MB "
                "(ratios %.2f and %.2f)\n",
                linkedTime, linkedPeak, linkedTime / bareTime, linkedPeak / barePeak);
    return 0;
}
