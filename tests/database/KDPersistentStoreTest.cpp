// The store and its contexts on real SQLite files: ids, finds, transient records, nested saves
// across threads, what a fetch sees before a save, opening bad files and migrating old ones.
#include "StoreTestFixture.h"

#include "database/KDDatabaseHeartRateMeasurement.h"
#include "database/KDDatabaseUser.h"
#include "platform/Keychain.h"
#include "platform/Paths.h"
#include "support/Wait.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <thread>

using Measurement = KDDatabaseHeartRateMeasurement;

namespace {

// Maps each record to its heart rate, with -1 standing in for a record that has none, so that
// lists can be compared as plain ints; for example, records holding 90 and nothing give {90, -1}.
QList<int> heartRatesOf(const QList<Measurement::Ptr> &measurements)
{
    QList<int> values;
    for (const auto &measurement : measurements)
        values << measurement->heartRateValue().value_or(-1);
    return values;
}

// Creates a measurement, sets its value and saves it with a wait. EXPECT rather than ASSERT
// records a failed save but still hands the record back, because ASSERT cannot be used in a
// function that returns a value.
Measurement::Ptr savedMeasurement(int value)
{
    Measurement::Ptr measurement = Measurement::createEntity();
    measurement->setHeartRateValue(value);
    EXPECT_TRUE(measurement->saveAndWait().ok());
    return measurement;
}

} // namespace

// The id is fixed by createEntity, before any save: it is the scheme, the store's UUID, the table
// name and a "/p" key. The same text must find the row again after restart().
TEST_F(StoreTest, ObjectIdIsPermanentFromCreationAndSurvivesARestart)
{
    KDDatabaseUser::Ptr user = KDDatabaseUser::createEntity();
    ASSERT_TRUE(user);
    const QString idBeforeSave = user->objectId();
    EXPECT_TRUE(idBeforeSave.startsWith(QStringLiteral("x-kdstore://") + store->storeUUID() + QStringLiteral("/KDCoreDataUser/p")))
        << idBeforeSave.toStdString();
    user->setEmail(QStringLiteral("ann@example.org"));
    user->setWeightInKg(61.5f);
    ASSERT_TRUE(user->saveAndWait().ok());
    // Saving must not change the id, so an id taken before the save stays valid for later lookups.
    EXPECT_EQ(user->objectId(), idBeforeSave);

    restart();
    KDDatabaseUser::Ptr found = KDDatabaseUser::findByObjectId(idBeforeSave);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->objectId(), idBeforeSave);
    EXPECT_EQ(found->email(), QStringLiteral("ann@example.org"));
    // EXPECT_FLOAT_EQ allows a few units of rounding, so 61.5f read back from the file still
    // matches.
    EXPECT_FLOAT_EQ(found->weightInKg(), 61.5f);
}

// Each id below is well formed yet wrong in one part, or not well formed at all. Each must give a
// null result, never another row.
TEST_F(StoreTest, FindByObjectIdAnswersNilForMalformedForeignAndDeletedIds)
{
    KDDatabaseUser::Ptr user = KDDatabaseUser::createEntity();
    ASSERT_TRUE(user->saveAndWait().ok());
    const QString id = user->objectId();
    Measurement::Ptr measurement = savedMeasurement(70);

    // A second store in its own temporary folder; the URI of its saved object carries that store's
    // UUID, so the default store must not resolve it.
    QTemporaryDir otherDir;
    std::shared_ptr<KDPersistentStore> other;
    ASSERT_TRUE(KDPersistentStore::open(otherDir.filePath(QStringLiteral("other.sqlite")), &other).ok());
    KDManagedObjectPtr foreignObject = other->mainContext()->insertNewObject(KDDatabaseUser::coreDataClassForPersistentObject());
    ASSERT_TRUE(other->mainContext()->saveNestedAndWait().ok());
    const QString foreignId = foreignObject->objectURI();

    // Only the table name is changed, to one that is no entity.
    QString unknownEntity = id;
    unknownEntity.replace(QStringLiteral("KDCoreDataUser"), QStringLiteral("KDCoreDataNothing"));
    // Replaces the trailing key, so ".../p1" becomes ".../p999999", a row that does not exist.
    QString missingRow = id;
    missingRow.replace(QRegularExpression(QStringLiteral("/p\\d+$")), QStringLiteral("/p999999"));
    // These are, in turn: an empty string, no URI at all, a key that is not numeric, "/q" in place
    // of "/p", the wrong scheme, a quote and SQL-looking text in the store part, an unknown
    // entity, a missing row and another store's object.
    const QStringList badIds{QString(), QStringLiteral("garbage"), id + QStringLiteral("x"),
                             QString(id).replace(QStringLiteral("/p"), QStringLiteral("/q")),
                             QString(id).replace(QStringLiteral("x-kdstore"), QStringLiteral("http")),
                             QStringLiteral("x-kdstore://' OR 1=1 --/KDCoreDataUser/p1"),
                             unknownEntity, missingRow, foreignId};
    for (const QString &bad : badIds)
        EXPECT_FALSE(KDDatabaseUser::findByObjectId(bad)) << bad.toStdString();
    // An id of another record class is no user.
    EXPECT_FALSE(KDDatabaseUser::findByObjectId(measurement->objectId()));
    // The same id does resolve through the class that owns it, so the null result above comes from
    // the class check alone.
    EXPECT_TRUE(Measurement::findByObjectId(measurement->objectId()));

    // Deleted: at once in the deleting context, and in the file after the save.
    EXPECT_TRUE(KDDatabaseUser::findByObjectId(id));
    // The deletion hides the row from finds in this context at once, before anything is written.
    user->deleteEntity();
    EXPECT_FALSE(KDDatabaseUser::findByObjectId(id));
    ASSERT_TRUE(user->saveAndWait().ok());
    restart();
    EXPECT_FALSE(KDDatabaseUser::findByObjectId(id));
    // A key is never handed out twice, so the old id never names a newer row.
    KDDatabaseUser::Ptr newer = KDDatabaseUser::createEntity();
    ASSERT_TRUE(newer->saveAndWait().ok());
    // After the deletion is saved and the store restarted, the new row must get a different id.
    // The old id must still resolve to nothing.
    EXPECT_NE(newer->objectId(), id);
    EXPECT_FALSE(KDDatabaseUser::findByObjectId(id));
}

// Each find makes a new wrapper object. isEqual, not pointer identity, tells whether two records
// stand for one row in one context.
TEST_F(StoreTest, TwoFindsOfOneRowAreEqualButDistinctRecords)
{
    KDDatabaseUser::Ptr user = KDDatabaseUser::createEntity();
    ASSERT_TRUE(user->saveAndWait().ok());
    restart();
    KDDatabaseUser::Ptr first = KDDatabaseUser::findByObjectId(user->objectId());
    const QList<KDDatabaseUser::Ptr> all = KDDatabaseUser::findAll();
    ASSERT_TRUE(first);
    ASSERT_EQ(all.size(), 1);
    // Distinct pointers from findByObjectId and findAll, yet isEqual holds both ways and on
    // itself.
    EXPECT_NE(first.get(), all.first().get());
    EXPECT_TRUE(first->isEqual(all.first().get()));
    EXPECT_TRUE(first->isEqual(first.get()));

    // The same row in a background thread's context is another object.
    KDDatabaseUser::Ptr elsewhere;
    // A find inside a fresh std::thread goes through that thread's own context. isEqual is false
    // there even for the same row, so records must not be compared across threads.
    std::thread([&] { elsewhere = KDDatabaseUser::findByObjectId(user->objectId()); }).join();
    ASSERT_TRUE(elsewhere);
    EXPECT_FALSE(first->isEqual(elsewhere.get()));

    // A record travels in a QVariant.
    const QVariant carried = QVariant::fromValue(first);
    // The record taken back out of the QVariant still equals the one from findAll.
    EXPECT_TRUE(carried.value<KDDatabaseUser::Ptr>()->isEqual(all.first().get()));
}

// The default transient user takes values and accepts every kind of save. Yet nothing reaches the
// context, the file or the keychain, and the values stay only in memory.
TEST_F(StoreTest, TransientRecordIsNeverStored)
{
    KDDatabaseUser::Ptr working = KDDatabaseUser::defaultTransientUser();
    ASSERT_TRUE(working);
    working->setFirstname(QStringLiteral("Ann"));
    working->setEmail(QStringLiteral("ann@example.org"));
    working->setPassword(QStringLiteral("pw"));
    // Setters on the transient record leave its context without changes, so no later save of that
    // context writes them.
    EXPECT_FALSE(working->managedObjectContext()->hasChanges());
    EXPECT_TRUE(working->saveAndWait().ok());
    working->save();
    bool chainDone = false;
    // The completion must still run with an ok error; waitUntil returning false fails the ASSERT
    // instead of hanging.
    working->saveWithCompletion([&](const KDDatabaseError &error) {
        EXPECT_TRUE(error.ok());
        chainDone = true;
    });
    ASSERT_TRUE(waitUntil([&] { return chainDone; }));

    EXPECT_EQ(working->firstname(), QStringLiteral("Ann"));
    EXPECT_EQ(working->password(), QStringLiteral("pw"));
    // A password is looked up under kKeychainService with the account objectId + "#password". None
    // may exist for a transient user.
    EXPECT_FALSE(Keychain::shared().secret(KDDatabaseUser::kKeychainService, working->objectId() + QStringLiteral("#password")));
    EXPECT_EQ(countInFile(QStringLiteral("KDCoreDataUser")), 0);
    EXPECT_TRUE(KDDatabaseUser::findAll().isEmpty());
    restart();
    EXPECT_TRUE(KDDatabaseUser::findAll().isEmpty());
}

// A record made on a background thread lives in a context other than the main one. Its non-waiting
// save() must reach both the file and the main context.
TEST_F(StoreTest, BackgroundNestedSaveReachesTheMainContextAndTheFile)
{
    QString id;
    std::thread([&] {
        Measurement::Ptr measurement = Measurement::createEntity();
        ASSERT_TRUE(measurement);
        EXPECT_NE(measurement->managedObjectContext(), store->mainContext());
        measurement->setHeartRateValue(77);
        id = measurement->objectId();
        measurement->save();
    }).join();

    // save() returns before the write, so the test polls the file until the row appears.
    ASSERT_TRUE(waitUntil([&] { return countInFile(QStringLiteral("KDCoreDataHeartRateMeasurement")) == 1; }));
    const QList<Measurement::Ptr> inMain = Measurement::findAll();
    ASSERT_EQ(inMain.size(), 1);
    EXPECT_EQ(inMain.first()->managedObjectContext(), store->mainContext());
    EXPECT_EQ(inMain.first()->objectId(), id);
    EXPECT_EQ(inMain.first()->heartRateValue(), 77);
    // The merged change arrives in the main context without leaving unsaved changes there.
    EXPECT_FALSE(store->mainContext()->hasChanges());
}

// A fetch combines the file with the context's unsaved state. Trace: the file holds 50, 60 and 70;
// 50 becomes 90, 60 is deleted and 80 is inserted. A fetch for "> 55" then gives 90 and 70 in file
// order, then the pending 80.
TEST_F(StoreTest, FetchSeesPendingInsertsChangesAndDeletionsOfItsContextAndParents)
{
    Measurement::Ptr fifty = savedMeasurement(50);
    Measurement::Ptr sixty = savedMeasurement(60);
    Measurement::Ptr seventy = savedMeasurement(70);

    fifty->setHeartRateValue(90);                 // now matches
    sixty->deleteEntity();                        // gone before any save
    Measurement::Ptr fresh = Measurement::createEntity();
    fresh->setHeartRateValue(80);                 // new
    const KDPredicate above55 = KDPredicate::predicateWithFormat(QStringLiteral("heartRateValue > 55"));

    EXPECT_EQ(heartRatesOf(Measurement::findAllByPredicate(above55)), (QList<int>{90, 70, 80})); // store order
    // Sorting on the attribute, descending, orders the pending values too: 90, 80, 70.
    EXPECT_EQ(heartRatesOf(Measurement::findAllSortedByAttribute(QStringLiteral("heartRateValue"), false)), (QList<int>{90, 80, 70}));
    // Still three rows in the file: nothing has been saved, and the deleted 60 is still on disk.
    EXPECT_EQ(countInFile(QStringLiteral("KDCoreDataHeartRateMeasurement")), 3);

    // A background context sees its parent's pending changes, plus its own.
    QList<int> seenInBackground;
    // The thread's context sees the main context's pending state. Its own change of 90 to 40 drops
    // that row from its answer, while the main context still answers 90, 70, 80.
    std::thread([&] {
        QList<Measurement::Ptr> found = Measurement::findAllByPredicate(above55);
        // first() is the 90, since the pending change keeps the row in its file position.
        found.first()->setHeartRateValue(40); // the 90, changed here only
        seenInBackground = heartRatesOf(Measurement::findAllByPredicate(above55));
    }).join();
    EXPECT_EQ(seenInBackground, (QList<int>{70, 80}));
    EXPECT_EQ(heartRatesOf(Measurement::findAllByPredicate(above55)), (QList<int>{90, 70, 80}));

    // Saving one record saves its whole context: 60 leaves, 80 arrives and 50 becomes 90, so the
    // count stays at 3. The background 40 was never saved and does not appear.
    ASSERT_TRUE(fresh->saveAndWait().ok());
    EXPECT_EQ(countInFile(QStringLiteral("KDCoreDataHeartRateMeasurement")), 3);
    EXPECT_EQ(countInFile(QStringLiteral("KDCoreDataHeartRateMeasurement"), QStringLiteral("heartRateValue = 90")), 1);
    restart();
    EXPECT_EQ(heartRatesOf(Measurement::findAll()), (QList<int>{90, 70, 80}));
}

TEST_F(StoreTest, ALookupRightAfterASaveThatDoesNotWaitFindsTheRecordWhileItIsWritten)
{
    // The synchronisation's merge: look up by server id, create when missing, save without
    // waiting, next. The saves reach the file meanwhile; no lookup may miss a record on its way
    // there (a miss creates a duplicate).
    KDDatabaseUser::Ptr user = KDDatabaseUser::createEntity();
    ASSERT_TRUE(user->saveAndWait().ok());
    const QString userId = user->objectId();
    // Many items, so that lookups overlap with saves still in flight.
    constexpr int kItems = 3000;
    std::atomic<int> missed{0};
    std::atomic<bool> done{false};
    std::thread merge([&] {
        KDDatabaseUser::Ptr mine = KDDatabaseUser::findByObjectId(userId);
        for (int i = 0; i < kItems; ++i) {
            // The lookup goes through the user's measurements by server id. A miss would create a
            // second record for the same server id.
            Measurement::Ptr m = mine->heartRateMeasurementWithServerId(1000 + i);
            if (!m) {
                m = Measurement::createEntity();
                m->setServerId(1000 + i);
                mine->addHeartRateMeasurement(m);
            }
            // Values cycle through 60 to 99 (i % 40), so repeated records still get varied values.
            m->setHeartRateValue(60 + i % 40);
            m->save();
            // Every earlier record is found again, wherever its save has got to.
            if (!mine->heartRateMeasurementWithServerId(1000 + i) || !mine->heartRateMeasurementWithServerId(1000 + i / 2))
                ++missed;
        }
        EXPECT_TRUE(mine->saveAndWait().ok());
        done = true;
    });
    // A longer limit than the default, for 3000 saves. The thread is joined only after done, so
    // its EXPECTs have finished.
    ASSERT_TRUE(waitUntil([&] { return done.load(); }, 60000));
    merge.join();
    EXPECT_EQ(missed.load(), 0);
    // Exactly kItems rows shows that no lookup missed and made a duplicate.
    EXPECT_EQ(countInFile(QStringLiteral("KDCoreDataHeartRateMeasurement")), kItems);
}

// A row deleted and saved from another thread's context leaves this record pointing at nothing.
// Reads then give empty values instead of failing.
TEST_F(StoreTest, ReadsOfARowDeletedElsewhereFailSoft)
{
    Measurement::Ptr measurement = savedMeasurement(64);
    EXPECT_EQ(measurement->heartRateValue(), 64);
    std::thread([&] {
        Measurement::Ptr mine = Measurement::findByObjectId(measurement->objectId());
        ASSERT_TRUE(mine);
        mine->deleteEntity();
        EXPECT_TRUE(mine->saveAndWait().ok());
    }).join();
    EXPECT_EQ(countInFile(QStringLiteral("KDCoreDataHeartRateMeasurement")), 0);
    // heartRateValue() is an optional here, and it is empty once the row is gone.
    EXPECT_FALSE(measurement->heartRateValue());
    EXPECT_FALSE(measurement->date().isValid());
    EXPECT_TRUE(Measurement::findAll().isEmpty());
}

// Each save form reports through its own callback. A record kept after its store is released gets
// a StoreClosed error but keeps its in-memory value.
TEST_F(StoreTest, SaveReportsItsOutcomeAndARecordOutlivingItsStoreFailsSoft)
{
    Measurement::Ptr measurement = Measurement::createEntity();
    measurement->setHeartRateValue(71);
    std::optional<KDDatabaseError> outcome;
    // The completion receives the save's error; ok() means the row is in the file, as the count
    // shows.
    measurement->saveWithCompletion([&](const KDDatabaseError &error) { outcome = error; });
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
    EXPECT_TRUE(outcome->ok());
    EXPECT_EQ(countInFile(QStringLiteral("KDCoreDataHeartRateMeasurement")), 1);

    bool errorSeen = false, completed = false;
    measurement->setNotes(QStringLiteral("after"));
    // The first callback is for errors only and must not run; the second marks the end.
    measurement->saveInBackgroundWithErrorHandler([&](const KDDatabaseError &) { errorSeen = true; }, [&] { completed = true; });
    ASSERT_TRUE(waitUntil([&] { return completed; }));
    EXPECT_FALSE(errorSeen);
    // The count is limited by a WHERE condition, so it proves that the changed notes were written,
    // not just the row.
    EXPECT_EQ(countInFile(QStringLiteral("KDCoreDataHeartRateMeasurement"), QStringLiteral("notes = 'after'")), 1);

    bool changed = false;
    // performBlock runs the change, then the second block once it is done.
    measurement->performBlock([&] { measurement->setFeelingId(3); }, [&] { changed = true; });
    ASSERT_TRUE(waitUntil([&] { return changed; }));

    // Clears the default store and drops the fixture's reference, so the record outlives its
    // store.
    KDPersistentStore::setDefaultStore(nullptr);
    store.reset();
    measurement->setHeartRateValue(72);
    const KDDatabaseError error = measurement->saveAndWait();
    EXPECT_EQ(error.code(), KDDatabaseError::StoreClosed);
    // The failed save leaves the value set in memory readable.
    EXPECT_EQ(measurement->heartRateValue(), 72);
}

namespace {

// Gives an empty array when the file cannot be opened; callers assert that the "before" bytes are
// not empty, so two failed reads never compare equal.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The store file, its -wal and -shm siblings and the data folder must carry no group or other
// bits. An older file opened with wider rights is narrowed.
TEST_F(StoreTest, TheStoreAndItsJournalAreReadableByTheirOwnerOnly)
{
    // Owner read and write must be set; every group and other bit, execute included, must be
    // clear.
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    auto expectPrivate = [&](const QString &path) {
        const QFileDevice::Permissions mode = QFileInfo(path).permissions();
        EXPECT_EQ(mode & others, QFileDevice::Permissions()) << path.toStdString();
        EXPECT_EQ(mode & ownerOnly, ownerOnly) << path.toStdString();
    };
    // The fixture's store, made in the data folder.
    Measurement::Ptr measurement = savedMeasurement(72);
    // The -wal and -shm files are SQLite's write-ahead journal; their presence after a save shows
    // the store runs in that mode.
    for (const QString &path : {storePath(), storePath() + QStringLiteral("-wal"), storePath() + QStringLiteral("-shm")}) {
        ASSERT_TRUE(QFileInfo::exists(path)) << path.toStdString();
        expectPrivate(path);
    }
    EXPECT_EQ(QFileInfo(env.dataDirectory()).permissions() & others, QFileDevice::Permissions());

    // An older store that others could read is made private when it is opened.
    measurement.reset();
    KDPersistentStore::setDefaultStore(nullptr);
    store.reset();
    // Adds group and other read to the owner bits, to stand for an older, readable file.
    const QFileDevice::Permissions open = ownerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(storePath(), open));
    restart();
    expectPrivate(storePath());
    EXPECT_EQ(Measurement::findAll().size(), 1);
}

// Each case makes a file the store must not write. open must refuse it with the case's error code
// and log line, changing no byte, no permission and no folder entry.
TEST_F(StoreTest, FilesTheStoreCannotSafelyWriteAreRefusedUntouched)
{
    // A store of this application with enough rows for many pages, in a journal of its own.
    auto makeStore = [&](const QString &path) {
        std::shared_ptr<KDPersistentStore> made;
        ASSERT_TRUE(KDPersistentStore::open(path, &made).ok());
        for (int i = 0; i < 400; ++i) {
            KDManagedObjectPtr m = made->mainContext()->insertNewObject(Measurement::coreDataClassForPersistentObject());
            m->setValueForKey(QStringLiteral("notes"), QStringLiteral("note %1 ").arg(i).repeated(20));
        }
        ASSERT_TRUE(made->mainContext()->saveNestedAndWait().ok());
        made.reset();
        ASSERT_TRUE(runOnFile(path, {QStringLiteral("PRAGMA journal_mode=DELETE")}));
    };
    // A case has its name for the trace, the function that builds the file and the error code that
    // open must return.
    struct Case {
        const char *name;
        std::function<void(const QString &path)> make;
        KDDatabaseError::Code code;
    };
    const QList<Case> cases = {
        {"bytes that are no database", [](const QString &path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write(QByteArray("this is not a database, just some bytes that a broken copy left behind\n").repeated(200));
         }, KDDatabaseError::NotAStore},
        {"a store with a damaged page", [&](const QString &path) {
             makeStore(path);
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             // Needs more than 12 pages of 4096 bytes; 64 bytes of 0xff are then written at offset
             // 32768, the start of page index 8, inside the data.
             ASSERT_GT(file.size(), 4096 * 12);
             file.seek(4096 * 8);
             file.write(QByteArray(64, char(0xff)));
         }, KDDatabaseError::Damaged},
        {"a store its owner made read-only", [&](const QString &path) {
             makeStore(path);
             // Read-only for the owner and the group, with no write bit for anyone.
             ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
         }, KDDatabaseError::ReadOnly},
        {"a store in a folder that cannot be written", [&](const QString &path) {
             makeStore(path);
             // Read and execute only, so the folder allows no new journal file beside the store.
             ASSERT_TRUE(QFile::setPermissions(QFileInfo(path).absolutePath(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
         }, KDDatabaseError::ReadOnly},
        {"another program's database", [](const QString &path) {
             ASSERT_TRUE(runOnFile(path, {QStringLiteral("CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT)"),
                                          QStringLiteral("INSERT INTO notes VALUES (1, 'keep me')")}));
         }, KDDatabaseError::ForeignSchema},
        {"a table of ours without its key", [](const QString &path) {
             ASSERT_TRUE(runOnFile(path, {QStringLiteral("CREATE TABLE \"KDCoreDataUser\" (id INTEGER, email TEXT)"),
                                          QStringLiteral("INSERT INTO \"KDCoreDataUser\" VALUES (1, 'ann@example.org')")}));
         }, KDDatabaseError::ForeignSchema},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(KDPersistentStore::kStoreFileName);
        c.make(path);
        // An ASSERT inside make only leaves the lambda, so the loop stops here if one failed.
        if (::testing::Test::HasFatalFailure())
            return;
        const QByteArray before = bytesOf(path);
        const QFileDevice::Permissions modeBefore = QFileInfo(path).permissions();
        ASSERT_FALSE(before.isEmpty());
        // The log is cleared first, so logContains below sees only this open.
        env.clearLog();

        std::shared_ptr<KDPersistentStore> refused;
        const KDDatabaseError error = KDPersistentStore::open(path, &refused);
        EXPECT_EQ(error.code(), c.code) << error.message().toStdString();
        EXPECT_FALSE(refused);
        EXPECT_TRUE(env.logContains(QStringLiteral("Store: cannot open")));
        EXPECT_EQ(bytesOf(path), before);
        EXPECT_EQ(QFileInfo(path).permissions(), modeBefore);
        // Only the store file may remain, with no journal or lock files.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{KDPersistentStore::kStoreFileName});
        // Gives the owner back write access, so QTemporaryDir can remove a folder the read-only
        // case locked.
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    // At the default path the launch learns why there is no store, and no new user is made.
    QTemporaryDir otherRoot;
    cases.last().make(otherRoot.filePath(KDPersistentStore::kStoreFileName));
    const QByteArray before = bytesOf(otherRoot.filePath(KDPersistentStore::kStoreFileName));
    KDPersistentStore::setDefaultStore(nullptr);
    Paths::setRoot(otherRoot.path());
    EXPECT_EQ(KDPersistentStore::openDefaultStore().code(), KDDatabaseError::ForeignSchema);
    EXPECT_FALSE(KDPersistentStore::defaultStore());
    EXPECT_FALSE(KDDatabaseUser::defaultUser());
    // Puts the fixture's root back, so later tests use its data folder.
    Paths::setRoot(env.dataDirectory());
    EXPECT_EQ(bytesOf(otherRoot.filePath(KDPersistentStore::kStoreFileName)), before);
}

// The old table has only four columns and a clear-text password. Opening adds the missing columns.
// The password leaves the column only once a keychain that reports isPersistent() holds it.
TEST_F(StoreTest, OpeningAnOlderFileAddsWhatTheSchemaHasAndMovesAClearTextPasswordOnlyIntoALastingKeychain)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("old.sqlite"));
    {
        const QString name = QStringLiteral("old-file");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(path);
            ASSERT_TRUE(db.open());
            QSqlQuery query(db);
            // The old layout keys rows by "_pk", and row 7 sets where new keys continue.
            ASSERT_TRUE(query.exec(QStringLiteral("CREATE TABLE \"KDCoreDataUser\" (\"_pk\" INTEGER PRIMARY KEY, \"email\" TEXT, \"password\" TEXT, \"firstName\" TEXT)")));
            ASSERT_TRUE(query.exec(QStringLiteral("INSERT INTO \"KDCoreDataUser\" VALUES (7, 'ann@example.org', 'old secret', 'Ann')")));
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    // Releases the default store and the fixture's handle before opening the file again, so only
    // one store has it open.
    auto reopen = [&] {
        KDPersistentStore::setDefaultStore(nullptr);
        store.reset();
        ASSERT_TRUE(KDPersistentStore::open(path, &store).ok());
        KDPersistentStore::setDefaultStore(store);
    };
    // Counts rows that still hold the password in clear text.
    const QString inClearText = QStringLiteral("SELECT count(*) FROM \"KDCoreDataUser\" WHERE password = 'old secret'");
    reopen();

    QList<KDDatabaseUser::Ptr> users = KDDatabaseUser::findAll();
    ASSERT_EQ(users.size(), 1);
    EXPECT_EQ(users.first()->email(), QStringLiteral("ann@example.org"));
    EXPECT_EQ(users.first()->firstname(), QStringLiteral("Ann"));
    // imageURLString is null: it is a column added on open, with no value.
    EXPECT_TRUE(users.first()->imageURLString().isNull());
    // The test's keychain keeps secrets in memory only: the column keeps the password, or it would be
    // gone after a restart.
    EXPECT_EQ(users.first()->password(), QStringLiteral("old secret"));
    users.first()->setImageURLString(QStringLiteral("https://example.org/a.jpg"));
    ASSERT_TRUE(users.first()->saveAndWait().ok());
    // The save after the migration keeps the clear text: the memory keychain is not lasting. The
    // log says so.
    EXPECT_EQ(queryFile(path, inClearText).value(0).toInt(), 1);
    EXPECT_TRUE(env.logContains(QStringLiteral("no lasting keychain took the password")));
    // The table has one key column plus one column per entity attribute, so every missing
    // attribute was added.
    EXPECT_EQ(queryFile(path, QStringLiteral("SELECT count(*) FROM pragma_table_info('KDCoreDataUser')")).value(0).toInt(),
              1 + KDDatabaseUser::coreDataClassForPersistentObject().attributeCount());

    // A new user continues after the old keys.
    KDDatabaseUser::Ptr second = KDDatabaseUser::createEntity();
    // Old key 7 is the highest, so the next key is 8.
    EXPECT_TRUE(second->objectId().endsWith(QStringLiteral("/p8")));
    const QString id = users.first()->objectId();
    // References are dropped before reopen so no record keeps the old store.
    users.clear();
    second.reset();

    // A restart (the memory keychain starts empty) still finds it.
    Keychain::setShared(std::make_shared<MemoryKeychain>());
    reopen();
    KDDatabaseUser::Ptr again = KDDatabaseUser::findByObjectId(id);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->password(), QStringLiteral("old secret"));
    EXPECT_EQ(again->imageURLString(), QStringLiteral("https://example.org/a.jpg"));

    // A keychain that outlives the process takes it, and only then is the column cleared.
    class LastingKeychain : public MemoryKeychain {
    public:
        bool isPersistent() const override { return true; }
    };
    auto lasting = std::make_shared<LastingKeychain>();
    Keychain::setShared(lasting);
    // Reading still gives the password before the save moves it.
    EXPECT_EQ(again->password(), QStringLiteral("old secret"));
    ASSERT_TRUE(again->saveAndWait().ok());
    // After this save the column no longer holds the clear text, and the keychain holds it under
    // id + "#password".
    EXPECT_EQ(queryFile(path, inClearText).value(0).toInt(), 0);
    again.reset();
    reopen();
    EXPECT_EQ(KDDatabaseUser::findByObjectId(id)->password(), QStringLiteral("old secret"));
    EXPECT_EQ(lasting->secret(KDDatabaseUser::kKeychainService, id + QStringLiteral("#password")), QStringLiteral("old secret"));
}
