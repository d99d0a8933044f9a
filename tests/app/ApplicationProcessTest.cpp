// The application as a process: what ends it, and how.
#include "database/store/KDPersistentStore.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace {
// The exit code and everything the process wrote to standard error.
struct Outcome {
    int exitCode = 0;
    QString errors;
};

// Starts the program with the system environment plus its own data and bundle folders and Qt's
// offscreen platform, so it runs without a display.
void startProcess(QProcess &process, const QString &program, const QString &dataDirectory)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KD_DATA_DIR"), dataDirectory);
    environment.insert(QStringLiteral("KD_BUNDLE_DIR"), QStringLiteral(KD_SOURCE_BUNDLE_DIR));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // No desktop services here: the process finds no session bus.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent"));
    process.setProcessEnvironment(environment);
    process.start(program, {});
}

Outcome runProcess(const QString &program, const QString &dataDirectory)
{
    QProcess process;
    startProcess(process, program, dataDirectory);
    // On timeout the process is killed and the outcome carries -1000 with "did not end", which
    // none of the expected exit codes matches.
    if (!process.waitForFinished(scaledTimeout(60000))) {
        process.kill();
        process.waitForFinished();
        return {-1000, QStringLiteral("did not end")};
    }
    // A crash would show as CrashExit here, separately from the exit code checked by the caller.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardError())};
}

// The process named by the lock file beside the store (its first line), 0 when there is none.
qint64 lockHolder(const QString &dataDirectory)
{
    // The lock sits beside the store, named after the store file with ".lock" appended. toLongLong
    // gives 0 for a first line that is not a number, so an unreadable lock also reads as 0.
    QFile lock(dataDirectory + QStringLiteral("/") + KDPersistentStore::kStoreFileName + QStringLiteral(".lock"));
    return lock.open(QIODevice::ReadOnly) ? lock.readLine().trimmed().toLongLong() : 0;
}
} // namespace

TEST(ApplicationProcess, AnExceptionInsideTheEventLoopEndsTheProcessWithItsMessage)
{
    QTemporaryDir data;
    const Outcome outcome = runProcess(QStringLiteral(KD_THROWING_PROBE), data.path());
    // An exception thrown inside the event loop ends the process with code 255 and its message on
    // standard error.
    EXPECT_EQ(outcome.exitCode, 255) << outcome.errors.toStdString();
    EXPECT_TRUE(outcome.errors.contains(QStringLiteral("unexpected error: thrown inside the event loop"))) << outcome.errors.toStdString();
}

TEST(ApplicationProcess, AStoreItCannotUseEndsTheLaunchWithTheReason)
{
    QTemporaryDir data;
    QFile store(data.filePath(KDPersistentStore::kStoreFileName));
    ASSERT_TRUE(store.open(QIODevice::WriteOnly));
    // 4096 'x' bytes: afterwards the file must still hold exactly these bytes.
    store.write(QByteArray(4096, 'x')); // no SQLite database
    store.close();
    const Outcome outcome = runProcess(QStringLiteral(KD_APPLICATION_BINARY), data.path());
    EXPECT_EQ(outcome.exitCode, 1) << outcome.errors.toStdString();
    EXPECT_TRUE(outcome.errors.contains(QStringLiteral("cannot be used"))) << outcome.errors.toStdString();
    QFile again(store.fileName());
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), QByteArray(4096, 'x')) << "the file is left as it was";
}

TEST(ApplicationProcess, TheSocialAccountsOptionShowsTheAccountsBeforeTheLaunch)
{
    // A store the launch refuses: had the application launched, the process would end with 1.
    QTemporaryDir data;
    QFile store(data.filePath(KDPersistentStore::kStoreFileName));
    ASSERT_TRUE(store.open(QIODevice::WriteOnly));
    store.write(QByteArray(4096, 'x'));
    store.close();
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KD_DATA_DIR"), data.path());
    environment.insert(QStringLiteral("KD_BUNDLE_DIR"), QStringLiteral(KD_SOURCE_BUNDLE_DIR));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent"));
    process.setProcessEnvironment(environment);
    // Same refused store as above, but with --social-accounts the process should stop at the
    // accounts screen and still be running.
    process.start(QStringLiteral(KD_APPLICATION_BINARY), {QStringLiteral("--social-accounts")});
    QString errors;
    // readAllStandardError drains what has arrived so far, so the output is accumulated over the
    // polls; the wait also ends if the process exits.
    const bool shown = waitUntil([&] {
        errors += QString::fromLocal8Bit(process.readAllStandardError());
        return errors.contains(QStringLiteral("the accounts screen comes first")) || process.state() == QProcess::NotRunning;
    }, 60000);
    // One more read picks up output that arrived after the last poll.
    errors += QString::fromLocal8Bit(process.readAllStandardError());
    EXPECT_TRUE(shown);
    EXPECT_TRUE(errors.contains(QStringLiteral("the accounts screen comes first"))) << errors.toStdString();
    EXPECT_EQ(process.state(), QProcess::Running) << "waiting on the accounts, not launched: " << errors.toStdString();
    EXPECT_FALSE(errors.contains(QStringLiteral("cannot be used"))) << errors.toStdString();
    process.kill();
    process.waitForFinished();
}

TEST(ApplicationProcess, ASecondInstanceOnTheSameDataFolderIsRefusedWithItsReason)
{
    QTemporaryDir data;
    QProcess first;
    startProcess(first, QStringLiteral(KD_APPLICATION_BINARY), data.path());
    ASSERT_TRUE(first.waitForStarted(scaledTimeout(10000)));
    // The wait's result is not checked here; the ASSERT that follows checks the lock holder
    // itself.
    waitUntil([&] { return lockHolder(data.path()) == first.processId() || first.state() == QProcess::NotRunning; }, 60000);
    ASSERT_EQ(lockHolder(data.path()), first.processId()) << first.readAllStandardError().toStdString();

    const Outcome second = runProcess(QStringLiteral(KD_APPLICATION_BINARY), data.path());
    EXPECT_EQ(second.exitCode, 1) << second.errors.toStdString();
    // The refusal names both the data folder and the process id found in the lock.
    EXPECT_TRUE(second.errors.contains(QStringLiteral("is already running on the data folder %1 (process %2)")
                                           .arg(data.path(), QString::number(first.processId()))))
        << second.errors.toStdString();
    EXPECT_EQ(first.state(), QProcess::Running) << "the first instance goes on";

    // The lock of an instance that crashed does not keep the next one out.
    first.kill();
    ASSERT_TRUE(first.waitForFinished(scaledTimeout(10000)));
    QProcess third;
    startProcess(third, QStringLiteral(KD_APPLICATION_BINARY), data.path());
    ASSERT_TRUE(third.waitForStarted(scaledTimeout(10000)));
    waitUntil([&] { return lockHolder(data.path()) == third.processId() || third.state() == QProcess::NotRunning; }, 60000);
    EXPECT_EQ(lockHolder(data.path()), third.processId()) << third.readAllStandardError().toStdString();
    third.kill();
    third.waitForFinished(scaledTimeout(10000));
}
