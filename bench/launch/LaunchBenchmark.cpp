// bench_launch [runs]: the application's process from its start to its first painted tab bar, and
// its peak memory by then, side by side with a bare Qt Widgets program showing one 320 x 568
// window; the two alternate, 10 runs each by default, on the offscreen platform and a fresh data
// folder with a logged-in user. Prints the medians and their ratios (goal: at most 1.5).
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

bool runProbe(const QStringList &arguments, const QString &dataDirectory, Run *run)
{
    QProcess process;
    process.setProcessEnvironment(environmentFor(dataDirectory));
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer timer;
    timer.start();
    process.start(QStringLiteral(KD_LAUNCH_PROBE), arguments);
    QByteArray output;
    while (!output.contains('\n')) {
        if (!process.waitForReadyRead(30000))
            break;
        output += process.readAllStandardOutput();
    }
    const double elapsed = double(timer.nsecsElapsed()) / 1e6;
    process.waitForFinished(30000);
    if (!output.startsWith("painted ")) {
        std::fprintf(stderr, "probe %s gave no paint: %s\n", qPrintable(arguments.join(QLatin1Char(' '))),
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
    // One run of each first: the first start schedules notifications and warms the file cache.
    if (!runProbe({}, data.path(), &ignored) || !runProbe({QStringLiteral("--bare")}, data.path(), &ignored))
        return 1;
    std::vector<double> appTimes, appMemory, bareTimes, bareMemory;
    for (int i = 0; i < runs; ++i) {
        Run application, bare;
        if (!runProbe({}, data.path(), &application) || !runProbe({QStringLiteral("--bare")}, data.path(), &bare))
            return 1;
        appTimes.push_back(application.milliseconds);
        appMemory.push_back(application.peakMegabytes);
        bareTimes.push_back(bare.milliseconds);
        bareMemory.push_back(bare.peakMegabytes);
    }
    const double appTime = median(appTimes), bareTime = median(bareTimes);
    const double appPeak = median(appMemory), barePeak = median(bareMemory);
    std::printf("start to first painted tab bar: application %.1f ms, bare window %.1f ms (medians of %d)\n", appTime,
                bareTime, runs);
    std::printf("peak memory by then: application %.1f MB, bare window %.1f MB\n", appPeak, barePeak);
    std::printf("ratio time %.2f (goal <= 1.5)\n", appTime / bareTime);
    std::printf("ratio memory %.2f (goal <= 1.5)\n", appPeak / barePeak);
    return 0;
}
