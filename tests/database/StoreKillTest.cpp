// Durability: a process killed (SIGKILL) in the middle of its saves leaves a file that opens with
// a state some save left: every save is one transaction, so a batch of rows is there whole or not
// at all. The test runs this binary again as a writer child and kills it.
#include "StoreTestFixture.h"

#include "database/KDDatabaseHeartRateMeasurement.h"
#include "support/Wait.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <cstdio>

namespace {
constexpr int kBatchRows = 400;
constexpr int kMaxBatches = 300;
const char *const kChildPathVariable = "KD_STORE_KILL_CHILD_PATH";
} // namespace

// The writer child: saves batches of measurements until it is killed (or has written them all),
// reporting each batch once it is on disk. Runs only when started by the test below.
TEST(StoreKillChild, DISABLED_WritesBatchesUntilKilled)
{
    const QString path = qEnvironmentVariable(kChildPathVariable);
    if (path.isEmpty())
        GTEST_SKIP() << "started only by StoreKillTest";
    std::shared_ptr<KDPersistentStore> store;
    ASSERT_TRUE(KDPersistentStore::open(path, &store).ok());
    const KDManagedObjectContextPtr context = store->mainContext();
    const KDEntityDescription &entity = KDDatabaseHeartRateMeasurement::coreDataClassForPersistentObject();
    KDFetchRequest all;
    all.entity = &entity;
    QList<KDManagedObjectPtr> earlier;
    ASSERT_TRUE(context->executeFetchRequest(all, &earlier).ok());
    const int start = int(earlier.size() / kBatchRows); // batches of earlier rounds
    for (int batch = start; batch < start + kMaxBatches; ++batch) {
        for (int i = 0; i < kBatchRows; ++i) {
            KDManagedObjectPtr object = context->insertNewObject(entity);
            object->setValueForKey(QStringLiteral("heartRateValue"), batch);
            object->setValueForKey(QStringLiteral("notes"), QStringLiteral("batch %1 row %2 ").arg(batch).arg(i).repeated(8));
        }
        ASSERT_TRUE(context->saveNestedAndWait().ok());
        std::printf("committed %d\n", batch);
        std::fflush(stdout);
    }
}

TEST_F(StoreTest, AKilledWriterLeavesTheOldOrTheNewStateOfEachSave)
{
    const QString path = env.dataDirectory() + QStringLiteral("/killed.sqlite");
    int committedBefore = 0;
    for (int round = 0; round < 3; ++round) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kChildPathVariable), path);
        environment.insert(QStringLiteral("KD_DATA_DIR"), env.dataDirectory() + QStringLiteral("/child"));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=StoreKillChild.*"), QStringLiteral("--gtest_also_run_disabled_tests")});
        ASSERT_TRUE(child.waitForStarted(scaledTimeout(10000)));
        // Kill it while it writes: after a different number of reported saves each round.
        const int killAfter = committedBefore + 2 + 3 * round;
        QByteArray output;
        int reported = -1;
        auto readReports = [&] {
            output += child.readAllStandardOutput();
            const int at = output.lastIndexOf("committed ");
            if (at >= 0) {
                const int end = output.indexOf('\n', at);
                if (end > at)
                    reported = output.mid(at + 10, end - at - 10).toInt();
            }
        };
        ASSERT_TRUE(waitUntil([&] {
            readReports();
            return reported >= killAfter || child.state() == QProcess::NotRunning;
        }, 60000)) << output.toStdString();
        ASSERT_EQ(child.state(), QProcess::Running) << "the writer ended before it was killed: " << output.toStdString()
                                                    << child.readAllStandardError().toStdString();
        child.kill(); // SIGKILL
        ASSERT_TRUE(child.waitForFinished(scaledTimeout(10000)));
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
        readReports(); // saves it reported between the last look and the kill

        // The file opens, is sound, and holds whole batches only: every save of this round that
        // was reported, perhaps the one that was running, never a part of one.
        EXPECT_EQ(queryFile(path, QStringLiteral("PRAGMA integrity_check")).value(0).toString(), QStringLiteral("ok"));
        std::shared_ptr<KDPersistentStore> reopened;
        const KDDatabaseError error = KDPersistentStore::open(path, &reopened);
        ASSERT_TRUE(error.ok()) << error.message().toStdString();
        const QVariantList perBatch = queryFile(path, QStringLiteral(
            "SELECT count(*) FROM \"KDCoreDataHeartRateMeasurement\" GROUP BY heartRateValue"));
        qint64 total = 0;
        for (const QVariant &count : perBatch) {
            EXPECT_EQ(count.toLongLong() % kBatchRows, 0) << "a partial save survived";
            total += count.toLongLong();
        }
        EXPECT_EQ(total % kBatchRows, 0);
        const qint64 batches = total / kBatchRows;
        EXPECT_GE(batches, reported + 1) << "a reported save is missing";
        EXPECT_LE(batches, reported + 2);
        committedBefore = int(batches);
    }
}
