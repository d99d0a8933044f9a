// The local backends of the outside services: the once-only ad conversion, the analytics session
// line, and crash reports written from the signal and terminate handlers of a dying process.
#include "app/services/AdConversionTracker.h"
#include "app/services/CrashReporter.h"
#include "common/KDAnalyticsEventLogger.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <csignal>
#include <stdexcept>

TEST(LocalAdConversion, ANonRepeatablePingCountsOncePerInstall)
{
    TestEnvironment env;
    // The tracker remembers each conversion and label it reported. A non-repeatable report of a
    // pair already marked writes no log line.
    LocalAdConversionTracker tracker;
    for (int i = 0; i < 3; ++i)
        tracker.reportWithConversionId(QStringLiteral("413068275"), QStringLiteral("label"), QStringLiteral("0"), false);
    EXPECT_TRUE(LocalAdConversionTracker::hasReported(QStringLiteral("413068275"), QStringLiteral("label")));
    EXPECT_EQ(env.logLines().filter(QStringLiteral("413068275")).size(), 1);

    env.restartDefaults(); // a later start of the same install
    LocalAdConversionTracker().reportWithConversionId(QStringLiteral("413068275"), QStringLiteral("label"), QStringLiteral("0"), false);
    // Still one line: the mark outlived the restart.
    EXPECT_EQ(env.logLines().filter(QStringLiteral("413068275")).size(), 1);
    // A repeatable ping counts every time; another conversion is its own.
    tracker.reportWithConversionId(QStringLiteral("413068275"), QStringLiteral("label"), QStringLiteral("0"), true);
    tracker.reportWithConversionId(QStringLiteral("9"), QStringLiteral("other"), QStringLiteral("0"), false);
    // The repeatable ping added a second line although the pair was already marked.
    EXPECT_EQ(env.logLines().filter(QStringLiteral("413068275")).size(), 2);
    EXPECT_TRUE(LocalAdConversionTracker::hasReported(QStringLiteral("9"), QStringLiteral("other")));
}

TEST(JsonLinesAnalytics, ASessionStartIsALineOfItsOwnWithoutTheKey)
{
    QTemporaryDir dir;
    // The backend appends one JSON object per line to the given file.
    JsonLinesAnalyticsBackend backend(dir.filePath(QStringLiteral("analytics.jsonl")));
    backend.startSession(QStringLiteral("QH2KW7MZN4PB8TJC6XLA"));
    backend.logEvent(QStringLiteral("Measure.Opened"));
    QFile file(backend.filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(QJsonDocument::fromJson(lines[0]).object().value(QStringLiteral("session")).toString(), QStringLiteral("start"));
    // The session key passed to startSession is not written into the start line.
    EXPECT_FALSE(lines[0].contains("QH2KW7MZN4PB8TJC6XLA"));
    EXPECT_EQ(QJsonDocument::fromJson(lines[1]).object().value(QStringLiteral("event")).toString(), QStringLiteral("Measure.Opened"));
}

namespace {
void throwFailure()
{
    throw std::runtime_error("a failure nobody caught");
}

// An exception may not leave this function: it ends the process through the terminate handler.
void callWithoutUnwinding(void (*fn)()) noexcept
{
    fn();
}

// Returns the text of the only report, or a count such as "0 reports", so a failing check shows
// how many were found.
QString onlyReport(const QString &directory)
{
    const QStringList reports = LocalCrashReporter(directory).reports();
    if (reports.size() != 1)
        return QStringLiteral("%1 reports").arg(reports.size());
    QFile file(reports.first());
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}
} // namespace

TEST(LocalCrashReports, ADyingProcessLeavesAReportAndDiesOfTheSameCause)
{
    // The fast style forks the child straight from this point, so the child runs the current case
    // and the parent then reads the report the child left.
    GTEST_FLAG_SET(death_test_style, "fast");
    struct Case {
        const char *name;
        std::function<void()> crash;
        int signal;
        QString expected;
    } cases[] = {
        {"a fatal signal", [] { std::raise(SIGSEGV); }, SIGSEGV, QStringLiteral("Signal: SIGSEGV (11)")},
        {"an abort", [] { std::abort(); }, SIGABRT, QStringLiteral("Signal: SIGABRT (6)")},
        {"an exception nobody caught", [] { callWithoutUnwinding(throwFailure); }, SIGABRT,
         QStringLiteral("Uncaught exception: a failure nobody caught")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        // A directory not yet made, inside a fresh temporary one, so no report from another case
        // can be counted.
        const QString directory = dir.filePath(QStringLiteral("CrashReports"));
        // The crash runs in a child process. Dying of the expected signal shows the handlers write
        // the report and then let the original cause end the process, with an uncaught exception
        // ending as SIGABRT.
        EXPECT_EXIT(
            {
                LocalCrashReporter reporter(directory);
                reporter.configureWithIdentifier(QStringLiteral("4b19e0c7a2f85d63e9014bc7fa36e258"), nullptr);
                reporter.startManager();
                c.crash();
            },
            ::testing::KilledBySignal(c.signal), "");
        // Read in the parent after the child has died, so the report must already be on disk.
        const QString report = onlyReport(directory);
        EXPECT_TRUE(report.contains(QStringLiteral("Identifier: 4b19e0c7a2f85d63e9014bc7fa36e258"))) << report.toStdString();
        EXPECT_TRUE(report.contains(c.expected)) << report.toStdString();
        EXPECT_TRUE(report.contains(QStringLiteral("Backtrace:"))) << report.toStdString();
        // 0x0077 covers every group and other permission bit, so none may be set.
        EXPECT_EQ(QFile::permissions(LocalCrashReporter(directory).reports().value(0)) & 0x0077, 0) << "owner only";
    }
}

TEST(LocalCrashReports, ReportsOfEarlierRunsAreNamedAtTheNextStart)
{
    // The child reports through its exit code. std::_Exit ends it at once with 0 only when the
    // earlier report was named in the log, the new report path lies in the same directory and no
    // file exists yet.
    GTEST_FLAG_SET(death_test_style, "fast");
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("CrashReports")));
    // A report from an earlier run, named in the crash- form that the reporter's own path is
    // checked for below.
    QFile old(dir.filePath(QStringLiteral("CrashReports/crash-20260101-120000-42.log")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("Signal: SIGSEGV (11)\n");
    old.close();
    // In a process of its own: the handlers stay for the rest of a process once installed.
    EXPECT_EXIT(
        {
            TestEnvironment env;
            LocalCrashReporter reporter(dir.filePath(QStringLiteral("CrashReports")));
            reporter.startManager();
            const bool named = env.logContains(QStringLiteral("crash-20260101-120000-42.log"));
            const bool ownPath = reporter.reportPath().startsWith(dir.filePath(QStringLiteral("CrashReports/crash-")));
            const bool nothingWritten = !QFile::exists(reporter.reportPath());
            std::_Exit(named && ownPath && nothingWritten ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
