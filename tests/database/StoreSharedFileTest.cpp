// One store file used by several processes at once (the application and pulsory-measure on one data
// folder), and saves the file partly refuses: nothing saved is lost, and a refused change neither
// fails every later save nor vanishes.
#include "StoreTestFixture.h"

#include "database/KDDatabaseHeartRateMeasurement.h"
#include "database/KDDatabaseUser.h"
#include "platform/SerialQueue.h"
#include "support/Wait.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>

#include <memory>
#include <vector>

using Measurement = KDDatabaseHeartRateMeasurement;

namespace {
// The number of measurements each writer child saves, and also the number the parent saves while
// the writers run. The expected total below uses it both ways.
constexpr int kWriterSaves = 40;
// These variables carry the file path and the writer's name to the child. The child skips when the
// path is empty, so running the disabled test directly does nothing.
const char *const kWriterPathVariable = "KD_STORE_WRITER_PATH";
const char *const kWriterNameVariable = "KD_STORE_WRITER_NAME";

// Reads the store's unsaved-changes file as one JSON object per line. A missing or unreadable file
// yields an empty list, which the tests take to mean nothing was set aside. A line that is not
// valid JSON becomes an empty object.
QList<QJsonObject> unsavedChangesOf(const KDPersistentStore &store)
{
    QList<QJsonObject> lines;
    QFile file(store.unsavedChangesPath());
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    // Splitting on '\n' leaves an empty last piece when the file ends with a newline. Skipping
    // empty pieces keeps that piece from being counted as a change.
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (!line.isEmpty())
            lines << QJsonDocument::fromJson(line).object();
    }
    return lines;
}
} // namespace

// The writer child: a user of its own, then measurements of that user saved one by one, each save
// checked. Runs only when started by the test below.
TEST(StoreWriterChild, DISABLED_SavesMeasurementsOneByOne)
{
    const QString path = qEnvironmentVariable(kWriterPathVariable);
    const QString name = qEnvironmentVariable(kWriterNameVariable);
    if (path.isEmpty())
        GTEST_SKIP() << "started only by StoreSharedFileTest";
    std::shared_ptr<KDPersistentStore> store;
    ASSERT_TRUE(KDPersistentStore::open(path, &store).ok());
    // The entity helpers below take no store, so the child installs its own store as the default
    // first.
    KDPersistentStore::setDefaultStore(store);
    KDDatabaseUser::Ptr user = KDDatabaseUser::createEntity();
    ASSERT_TRUE(user && user->coreDataObject());
    user->setFirstname(name);
    // The user is saved before any measurement, so each measurement later links to a user who is
    // already in the file.
    const KDDatabaseError userSaved = user->saveAndWait();
    ASSERT_TRUE(userSaved.ok()) << userSaved.message().toStdString();
    for (int i = 0; i < kWriterSaves; ++i) {
        Measurement::Ptr measurement = Measurement::createEntity();
        ASSERT_TRUE(measurement && measurement->coreDataObject());
        // The heart rate 60+i and the notes "name i" make each row distinct. The parent counts
        // distinct notes to detect rows that were overwritten.
        measurement->setHeartRateValue(60 + i);
        measurement->setNotes(QStringLiteral("%1 %2").arg(name).arg(i));
        user->addHeartRateMeasurement(measurement);
        const KDDatabaseError saved = measurement->saveAndWait();
        // A failing save makes the gtest run exit with a nonzero code, which the parent checks
        // below.
        ASSERT_TRUE(saved.ok()) << "save " << i << ": " << saved.message().toStdString();
    }
    KDPersistentStore::setDefaultStore(nullptr);
}

TEST_F(StoreTest, ProcessesSavingIntoOneFileAtOnceLoseNothing)
{
    // A store of this process holds rows already; four more processes write beside it.
    Measurement::Ptr earlier = Measurement::createEntity();
    earlier->setNotes(QStringLiteral("earlier"));
    ASSERT_TRUE(earlier->saveAndWait().ok());

    const QStringList names{QStringLiteral("w0"), QStringLiteral("w1"), QStringLiteral("w2"), QStringLiteral("w3")};
    std::vector<std::unique_ptr<QProcess>> writers;
    for (const QString &name : names) {
        auto writer = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kWriterPathVariable), storePath());
        environment.insert(QString::fromLatin1(kWriterNameVariable), name);
        // Each child gets its own data folder but the same store path, so the store file is the
        // only thing they share.
        environment.insert(QStringLiteral("KD_DATA_DIR"), env.dataDirectory() + QStringLiteral("/") + name);
        writer->setProcessEnvironment(environment);
        // With the channels merged, `readAll` returns both stdout and stderr, and this output is
        // printed when a writer fails.
        writer->setProcessChannelMode(QProcess::MergedChannels);
        // The child is this same test binary, filtered to the disabled writer test and told to run
        // disabled tests.
        writer->start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--gtest_filter=StoreWriterChild.*"), QStringLiteral("--gtest_also_run_disabled_tests")});
        ASSERT_TRUE(writer->waitForStarted(scaledTimeout(10000)));
        writers.push_back(std::move(writer));
    }
    // This process goes on saving while they run.
    for (int i = 0; i < kWriterSaves; ++i) {
        Measurement::Ptr measurement = Measurement::createEntity();
        ASSERT_TRUE(measurement && measurement->coreDataObject());
        measurement->setNotes(QStringLiteral("parent %1").arg(i));
        const KDDatabaseError saved = measurement->saveAndWait();
        ASSERT_TRUE(saved.ok()) << saved.message().toStdString();
    }
    for (size_t i = 0; i < writers.size(); ++i) {
        QProcess &writer = *writers[i];
        // The children are waited for only after the parent's own saves, each for up to a scaled
        // 120 seconds.
        ASSERT_TRUE(writer.waitForFinished(scaledTimeout(120000))) << names[int(i)].toStdString();
        const QByteArray output = writer.readAll();
        EXPECT_EQ(writer.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(writer.exitCode(), 0) << names[int(i)].toStdString() << ": " << output.toStdString();
    }

    // Every save of every process is in the file, each row its own, each measurement with its user.
    restart();
    // 1 + 40 + 4 × 40 = 201: the earlier row, the parent's 40 saves, and 40 saves from each
    // writer.
    const qint64 expected = 1 + kWriterSaves + qint64(names.size()) * kWriterSaves;
    EXPECT_EQ(countInFile(QStringLiteral("KDCoreDataHeartRateMeasurement")), expected);
    // Every note is unique ("earlier", "parent i", "wN i"), so a distinct count equal to the total
    // rules out rows that were duplicated or overwritten.
    EXPECT_EQ(queryFile(storePath(), QStringLiteral("SELECT count(DISTINCT notes) FROM \"KDCoreDataHeartRateMeasurement\"")).value(0).toLongLong(),
              expected);
    for (const QString &name : names) {
        // Each writer's user must exist exactly once and own all 40 of its measurements, which
        // shows that the links were saved along with the rows.
        const QList<KDDatabaseUser::Ptr> users = KDDatabaseUser::findAllByAttribute(QStringLiteral("firstname"), name);
        ASSERT_EQ(users.size(), 1) << name.toStdString();
        EXPECT_EQ(users.first()->heartRateMeasurements().size(), kWriterSaves) << name.toStdString();
    }
    // If no unsaved-changes file exists, no save in any process was partly refused.
    EXPECT_FALSE(QFile::exists(store->unsavedChangesPath())) << "nothing was refused";
}

TEST_F(StoreTest, AnUpdateOfARowDeletedElsewhereIsSetAsideAndReportedWhileTheRestIsSaved)
{
    Measurement::Ptr gone = Measurement::createEntity();
    gone->setHeartRateValue(70);
    Measurement::Ptr kept = Measurement::createEntity();
    kept->setHeartRateValue(71);
    ASSERT_TRUE(gone->saveAndWait().ok());

    // Another process deletes one row; this one then changes both.
    std::shared_ptr<KDPersistentStore> other;
    // A second store on the same file stands in for the other process. It deletes the row through
    // its own context.
    ASSERT_TRUE(KDPersistentStore::open(storePath(), &other).ok());
    {
        const KDManagedObjectPtr there = other->mainContext()->existingObjectWithKey(gone->coreDataObject()->objectKey());
        ASSERT_TRUE(there);
        other->mainContext()->deleteObject(*there);
        ASSERT_TRUE(other->mainContext()->saveNestedAndWait().ok());
    }
    gone->setServerId(4711);
    gone->setNotes(QStringLiteral("given an id after its deletion"));
    kept->setServerId(4712);
    // Saving `kept` also carries the pending change of `gone` from the same context. The error
    // therefore names `gone` only, while `kept`'s serverId 4712 is still written.
    const KDDatabaseError error = kept->saveAndWait();
    EXPECT_EQ(error.code(), KDDatabaseError::NoSuchRow) << error.message().toStdString();
    EXPECT_EQ(error.objectIds(), QStringList{gone->objectId()});
    EXPECT_EQ(countInFile(QStringLiteral("KDCoreDataHeartRateMeasurement"), QStringLiteral("serverId = 4712")), 1);
    // Only one row is in the file, so the update to the deleted row did not insert it again.
    EXPECT_EQ(countInFile(QStringLiteral("KDCoreDataHeartRateMeasurement")), 1) << "the deleted row is not brought back";

    // The change is kept beside the store, and later saves go through.
    const QList<QJsonObject> unsaved = unsavedChangesOf(*store);
    // The refused update is set aside as one JSON line holding the object id, the kind of change,
    // and the changed values.
    ASSERT_EQ(unsaved.size(), 1);
    EXPECT_EQ(unsaved[0].value(QStringLiteral("objectId")).toString(), gone->objectId());
    EXPECT_EQ(unsaved[0].value(QStringLiteral("change")).toString(), QStringLiteral("update"));
    EXPECT_EQ(unsaved[0].value(QStringLiteral("values")).toObject().value(QStringLiteral("serverId")).toInteger(), 4711);
    EXPECT_EQ(unsaved[0].value(QStringLiteral("values")).toObject().value(QStringLiteral("notes")).toString(),
              QStringLiteral("given an id after its deletion"));
    // The mask 0077 matches the group and other flags of QFile::Permissions, so only the owner may
    // read or write the file of set-aside changes.
    EXPECT_EQ(QFile::permissions(store->unsavedChangesPath()) & 0077, 0);
    kept->setNotes(QStringLiteral("later"));
    // A later save on the same context succeeds, so the set-aside change no longer blocks saving.
    EXPECT_TRUE(kept->saveAndWait().ok());
    EXPECT_EQ(countInFile(QStringLiteral("KDCoreDataHeartRateMeasurement"), QStringLiteral("notes = 'later'")), 1);
    // The file still holds exactly one line, so the later save neither added to it nor cleared it.
    EXPECT_EQ(unsavedChangesOf(*store).size(), 1);
}

TEST_F(StoreTest, AnInsertTheFileRefusesNoLongerFailsEveryLaterSave)
{
    // Another program takes the key this store will hand out next.
    Measurement::Ptr first = Measurement::createEntity();
    // The key is handed out when the object is created, before any save. The foreign insert takes
    // the next key, firstKey + 1.
    const qint64 firstKey = first->coreDataObject()->objectKey().key;
    ASSERT_TRUE(runOnFile(storePath(), {QStringLiteral("INSERT INTO \"KDCoreDataHeartRateMeasurement\" (_pk, notes) VALUES (%1, 'foreign')").arg(firstKey + 1)}));
    Measurement::Ptr clashing = Measurement::createEntity();
    // This confirms that the new object received the key the foreign row already occupies, which
    // sets up the clash.
    ASSERT_EQ(clashing->coreDataObject()->objectKey().key, firstKey + 1);
    clashing->setHeartRateValue(80);
    first->setHeartRateValue(79);

    // The save writes `first`'s 79 but is refused for `clashing`'s insert. It reports Rejected
    // naming only that object, and the foreign row stays as it was.
    const KDDatabaseError error = first->saveAndWait();
    EXPECT_EQ(error.code(), KDDatabaseError::Rejected) << error.message().toStdString();
    EXPECT_EQ(error.objectIds(), QStringList{clashing->objectId()});
    EXPECT_EQ(countInFile(QStringLiteral("KDCoreDataHeartRateMeasurement"), QStringLiteral("heartRateValue = 79")), 1);
    EXPECT_EQ(countInFile(QStringLiteral("KDCoreDataHeartRateMeasurement"), QStringLiteral("notes = 'foreign'")), 1);
    const QList<QJsonObject> unsaved = unsavedChangesOf(*store);
    ASSERT_EQ(unsaved.size(), 1);
    // The refused insert is kept as an "insert" line that holds its value of 80.
    EXPECT_EQ(unsaved[0].value(QStringLiteral("change")).toString(), QStringLiteral("insert"));
    EXPECT_EQ(unsaved[0].value(QStringLiteral("values")).toObject().value(QStringLiteral("heartRateValue")).toInteger(), 80);

    // Two further inserts each save without error, so the refused insert does not fail every later
    // save.
    for (int value : {81, 82}) {
        Measurement::Ptr later = Measurement::createEntity();
        later->setHeartRateValue(value);
        const KDDatabaseError saved = later->saveAndWait();
        EXPECT_TRUE(saved.ok()) << saved.message().toStdString();
    }
    EXPECT_EQ(countInFile(QStringLiteral("KDCoreDataHeartRateMeasurement"), QStringLiteral("heartRateValue IN (81, 82)")), 2);
}

TEST_F(StoreTest, CommitsAreSyncedToTheDiskBeforeTheyAreReported)
{
    // The writing connection is the root queue's; ask it, and a reading thread's, what they use.
    QVariant writing, reading;
    // The lambda runs on the root queue, where the writing connection lives. The next line asks
    // the calling thread's reading connection.
    store->rootQueue()->sync([&] { writing = store->connectionSetting(QStringLiteral("synchronous")); });
    reading = store->connectionSetting(QStringLiteral("synchronous"));
    // SQLite reports synchronous FULL as 2, which syncs commits to disk before they return.
    EXPECT_EQ(writing.toInt(), 2) << "FULL";
    EXPECT_EQ(reading.toInt(), 2) << "FULL";
}
