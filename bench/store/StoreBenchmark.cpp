// Store benchmarks on real SQLite files in a temporary folder:
//   InsertAndSave        10,000 measurements for one user, inserted and saved (rows/s)
//   InsertAndSaveCrashOnly  the same on a store whose commits are not synced to the disk (the
//                        durability the store had before it synced every commit: safe from a killed
//                        process, not from a power loss)
//   SaveOneByOne, SaveOneByOneCrashOnly  100 measurements, each inserted and saved on its own (as
//                        the application saves), on either store
//   FetchLiveSorted*     that user's live measurements (among other users' and deleted rows),
//                        fetched, wrapped as records and sorted by date (rows/s); warm, just after
//                        a restart, and with the order done by SQL
//   SaveOne/N            inserting and saving one measurement into a store of N rows
//   MergeDownloaded      a synchronisation-style merge of 10,000 downloaded measurements (half known,
//                        half new) on a background thread: look up by server id, update or create,
//                        a save that does not wait, for each; then everything written
//   FetchUserRows*       one user's 1,000 live rows, fetched and wrapped, in a context that is clean
//                        and in one that holds 1,000 unsaved updates of another user's rows
//   SyncDownloadAndMerge, SyncUpload  the heart-rate synchronisation against the test server
//                        (SyncBenchmark.cpp)
// After the run, the figures that must stay within a bound are printed as ratios to their baseline
// measured in the same run (MergeDownloaded / InsertAndSave, FetchUserRowsDirty / FetchUserRowsClean,
// SyncDownloadAndMerge / InsertAndSave, SyncUpload / InsertAndSave), and the cost of syncing every
// commit as two ratios without a bound (InsertAndSave / InsertAndSaveCrashOnly, SaveOneByOne /
// SaveOneByOneCrashOnly); it depends on the disk under the temporary folder.
#include "database/KDDatabaseHeartRateMeasurement.h"
#include "database/KDDatabaseUser.h"
#include "database/store/KDPersistentStore.h"
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include <unistd.h>

namespace {

using Measurement = KDDatabaseHeartRateMeasurement;
constexpr int kRows = 10000;

using Durability = KDPersistentStore::Durability;

std::shared_ptr<KDPersistentStore> openStore(const QString &path, Durability durability = Durability::PowerLoss)
{
    std::shared_ptr<KDPersistentStore> store;
    KDPersistentStore::open(path, &store, KDStoreSchema::current(), durability);
    KDPersistentStore::setDefaultStore(store);
    return store;
}

void addMeasurements(const KDDatabaseUser::Ptr &user, int count, int firstValue)
{
    const QDateTime start(QDate(2025, 1, 1), QTime(7, 0));
    for (int i = 0; i < count; ++i) {
        Measurement::Ptr m = Measurement::createEntity();
        // Dates out of creation order, so that sorting has work to do.
        m->setDate(start.addSecs(qint64((i * 7919) % count) * 3600));
        m->setHeartRateValue(firstValue + i % 60);
        m->setMeasurementType(1 + i % 5);
        m->setMeasurementDuration(10.5);
        user->addHeartRateMeasurement(m);
    }
}

// Runs `work` once per iteration on a new store of the given durability with one user (saved),
// timing only the work.
void inNewStore(benchmark::State &state, Durability durability, int items,
                const std::function<bool(const KDDatabaseUser::Ptr &)> &work)
{
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        std::shared_ptr<KDPersistentStore> store = openStore(dir.filePath(KDPersistentStore::kStoreFileName), durability);
        KDDatabaseUser::Ptr user = KDDatabaseUser::createEntity();
        user->saveAndWait();
        state.ResumeTiming();

        if (!work(user))
            state.SkipWithError("save failed");

        state.PauseTiming();
        KDPersistentStore::setDefaultStore(nullptr);
        user.reset();
        store.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * items);
}

void insertAndSave(benchmark::State &state, Durability durability)
{
    inNewStore(state, durability, kRows, [](const KDDatabaseUser::Ptr &user) {
        addMeasurements(user, kRows, 50);
        return user->saveAndWait().ok();
    });
}

void BM_InsertAndSave(benchmark::State &state) { insertAndSave(state, Durability::PowerLoss); }
BENCHMARK(BM_InsertAndSave)->Unit(benchmark::kMillisecond)->Iterations(5);
void BM_InsertAndSaveCrashOnly(benchmark::State &state) { insertAndSave(state, Durability::CrashOnly); }
BENCHMARK(BM_InsertAndSaveCrashOnly)->Unit(benchmark::kMillisecond)->Iterations(5);

constexpr int kOneByOne = 100;

void saveOneByOne(benchmark::State &state, Durability durability)
{
    inNewStore(state, durability, kOneByOne, [](const KDDatabaseUser::Ptr &user) {
        bool saved = true;
        for (int i = 0; i < kOneByOne; ++i) {
            Measurement::Ptr m = Measurement::createEntity();
            m->setDate(QDateTime(QDate(2026, 1, 1), QTime(8, 0)).addSecs(i));
            m->setHeartRateValue(72);
            user->addHeartRateMeasurement(m);
            saved = m->saveAndWait().ok() && saved;
        }
        return saved;
    });
}

void BM_SaveOneByOne(benchmark::State &state) { saveOneByOne(state, Durability::PowerLoss); }
BENCHMARK(BM_SaveOneByOne)->Unit(benchmark::kMillisecond)->Iterations(5);
void BM_SaveOneByOneCrashOnly(benchmark::State &state) { saveOneByOne(state, Durability::CrashOnly); }
BENCHMARK(BM_SaveOneByOneCrashOnly)->Unit(benchmark::kMillisecond)->Iterations(5);

// A store with kRows live measurements of one user, plus another user's rows and soft-deleted ones.
struct Fixture {
    QTemporaryDir dir;
    QString path;
    std::shared_ptr<KDPersistentStore> store;
    KDDatabaseUser::Ptr user;
    QString userId;

    Fixture()
    {
        path = dir.filePath(KDPersistentStore::kStoreFileName);
        store = openStore(path);
        user = KDDatabaseUser::createEntity();
        KDDatabaseUser::Ptr other = KDDatabaseUser::createEntity();
        addMeasurements(user, kRows, 50);
        addMeasurements(other, kRows / 2, 50);
        for (int i = 0; i < 500; ++i) {
            Measurement::Ptr deleted = Measurement::createEntity();
            deleted->setHeartRateValue(70);
            deleted->markAsDeleted();
            user->addHeartRateMeasurement(deleted);
        }
        user->saveAndWait();
        userId = user->objectId();
    }

    void restart()
    {
        KDPersistentStore::setDefaultStore(nullptr);
        user.reset();
        store.reset();
        store = openStore(path);
        user = KDDatabaseUser::findByObjectId(userId);
    }
};

Fixture &fixture()
{
    static Fixture *shared = new Fixture;
    return *shared;
}

void sortByDate(QList<Measurement::Ptr> &measurements)
{
    // Read each date once, then sort, as the history does.
    std::vector<std::pair<QDateTime, Measurement::Ptr>> keyed;
    keyed.reserve(size_t(measurements.size()));
    for (const auto &m : measurements)
        keyed.emplace_back(m->date(), m);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    for (qsizetype i = 0; i < measurements.size(); ++i)
        measurements[i] = keyed[size_t(i)].second;
}

void BM_FetchLiveSortedWarm(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        QList<Measurement::Ptr> measurements = f.user->heartRateMeasurements();
        sortByDate(measurements);
        if (measurements.size() != kRows)
            state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(measurements);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_FetchLiveSortedWarm)->Unit(benchmark::kMillisecond);

void BM_FetchLiveSortedAfterRestart(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        f.restart();
        state.ResumeTiming();
        QList<Measurement::Ptr> measurements = f.user->heartRateMeasurements();
        sortByDate(measurements);
        if (measurements.size() != kRows)
            state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(measurements);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_FetchLiveSortedAfterRestart)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_FetchLiveSortedBySql(benchmark::State &state)
{
    Fixture &f = fixture();
    KDFetchRequest request;
    request.entity = &Measurement::coreDataClassForPersistentObject();
    request.predicate = KDPredicate::predicateWithFormat(QStringLiteral("userId == %@ AND deletedAt == nil"), {f.userId});
    request.sortAttribute = QStringLiteral("date");
    request.ascending = false;
    for (auto _ : state) {
        QList<KDManagedObjectPtr> objects;
        if (!f.store->mainContext()->executeFetchRequest(request, &objects).ok())
            state.SkipWithError("fetch failed");
        QList<Measurement::Ptr> measurements = Measurement::managedObjectsWithCoreDataObjects(objects);
        if (measurements.size() != kRows)
            state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(measurements);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_FetchLiveSortedBySql)->Unit(benchmark::kMillisecond);

void BM_SaveOne(benchmark::State &state)
{
    const int existing = int(state.range(0));
    QTemporaryDir dir;
    std::shared_ptr<KDPersistentStore> store = openStore(dir.filePath(KDPersistentStore::kStoreFileName));
    KDDatabaseUser::Ptr user = KDDatabaseUser::createEntity();
    for (int done = 0; done < existing;) {
        const int batch = std::min(20000, existing - done);
        addMeasurements(user, batch, 50);
        user->saveAndWait();
        done += batch;
    }
    int i = 0;
    for (auto _ : state) {
        Measurement::Ptr m = Measurement::createEntity();
        m->setDate(QDateTime(QDate(2026, 1, 1), QTime(8, 0)).addSecs(i++));
        m->setHeartRateValue(72);
        user->addHeartRateMeasurement(m);
        if (!m->saveAndWait().ok())
            state.SkipWithError("save failed");
    }
    KDPersistentStore::setDefaultStore(nullptr);
}
BENCHMARK(BM_SaveOne)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// One downloaded measurement as the synchronisation receives it.
struct Downloaded {
    qint64 serverId = 0;
    QDateTime date;
    int heartRate = 0;
    int type = 0;
    QDateTime updatedAt;
};

void applyDownloaded(const Measurement::Ptr &m, const Downloaded &d)
{
    m->setServerId(d.serverId);
    m->setDate(d.date);
    m->setHeartRateValue(d.heartRate);
    m->setMeasurementType(d.type);
    m->setMeasurementDuration(30.0);
    m->setUpdatedAt(d.updatedAt);
}

// Runs `work` on a thread of its own while the main thread turns its event loop (the main-thread
// context saves there), and returns when the work is done.
void runInBackground(const std::function<void()> &work)
{
    QThread *thread = QThread::create(work);
    QEventLoop loop;
    QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    loop.exec();
    thread->wait();
    delete thread;
}

void BM_MergeDownloaded(benchmark::State &state)
{
    const QDateTime start(QDate(2025, 1, 1), QTime(7, 0));
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        std::shared_ptr<KDPersistentStore> store = openStore(dir.filePath(KDPersistentStore::kStoreFileName));
        KDDatabaseUser::Ptr user = KDDatabaseUser::createEntity();
        std::vector<Downloaded> downloaded;
        downloaded.reserve(kRows);
        // Half of the reply is already in the store (uploaded earlier), half is new.
        for (int i = 0; i < kRows; ++i) {
            const Downloaded d{1000000 + i, start.addSecs(qint64(i) * 3600), 50 + i % 60, 1 + i % 5,
                               start.addDays(400)};
            if (i % 2 == 0) {
                Measurement::Ptr known = Measurement::createEntity();
                applyDownloaded(known, d);
                known->setHeartRateValue(0);
                user->addHeartRateMeasurement(known);
            }
            downloaded.push_back(d);
        }
        user->saveAndWait();
        const QString userId = user->objectId();
        state.ResumeTiming();

        bool failed = false;
        runInBackground([&] {
            KDDatabaseUser::Ptr merging = KDDatabaseUser::findByObjectId(userId);
            for (const Downloaded &d : downloaded) {
                Measurement::Ptr m = merging->heartRateMeasurementWithServerId(d.serverId);
                if (!m) {
                    m = Measurement::createEntity();
                    applyDownloaded(m, d);
                    merging->addHeartRateMeasurement(m);
                } else {
                    applyDownloaded(m, d);
                }
                m->save();
            }
            failed = !merging->saveAndWait().ok();
        });

        state.PauseTiming();
        if (failed || user->heartRateMeasurements().size() != kRows)
            state.SkipWithError("merge lost rows");
        KDPersistentStore::setDefaultStore(nullptr);
        user.reset();
        store.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_MergeDownloaded)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

constexpr int kUserRows = 1000;

// Two users with 1,000 saved measurements each, and a context in which 1,000 of the other user's
// measurements have unsaved edits (values, notes, types, a quarter marked deleted).
struct TwoUsers {
    QTemporaryDir dir;
    std::shared_ptr<KDPersistentStore> store;
    QString userId;
    KDManagedObjectContextPtr dirty;
    std::vector<Measurement::Ptr> edited;

    TwoUsers()
    {
        store = openStore(dir.filePath(KDPersistentStore::kStoreFileName));
        KDDatabaseUser::Ptr user = KDDatabaseUser::createEntity();
        KDDatabaseUser::Ptr other = KDDatabaseUser::createEntity();
        addMeasurements(user, kUserRows, 50);
        addMeasurements(other, kUserRows, 50);
        user->saveAndWait();
        userId = user->objectId();

        dirty = store->newPrivateContext();
        dirty->performBlockAndWait([&] {
            KDDatabaseUser::Ptr otherHere = KDDatabaseUser::findByObjectId(other->objectId());
            int i = 0;
            for (const Measurement::Ptr &m : otherHere->heartRateMeasurements()) {
                m->setHeartRateValue(90 + i % 30);
                m->setNotes(QStringLiteral("edited %1").arg(i));
                m->setMeasurementType(1 + (i + 1) % 5);
                if (i % 4 == 0)
                    m->markAsDeleted();
                edited.push_back(m);
                ++i;
            }
        });
    }

    QList<Measurement::Ptr> fetch(const KDManagedObjectContextPtr &context) const
    {
        QList<Measurement::Ptr> found;
        context->performBlockAndWait([&] { found = KDDatabaseUser::findByObjectId(userId)->heartRateMeasurements(); });
        return found;
    }
};

TwoUsers &twoUsers()
{
    static TwoUsers *shared = new TwoUsers;
    KDPersistentStore::setDefaultStore(shared->store);
    return *shared;
}

void fetchUserRows(benchmark::State &state, bool withEdits)
{
    TwoUsers &f = twoUsers();
    const KDManagedObjectContextPtr context = withEdits ? f.dirty : f.store->newPrivateContext();
    if (withEdits && !context->hasChanges())
        state.SkipWithError("the edits are gone");
    for (auto _ : state) {
        QList<Measurement::Ptr> measurements = f.fetch(context);
        if (measurements.size() != kUserRows)
            state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(measurements);
    }
    state.SetItemsProcessed(state.iterations() * kUserRows);
}

void BM_FetchUserRowsClean(benchmark::State &state) { fetchUserRows(state, false); }
BENCHMARK(BM_FetchUserRowsClean)->Unit(benchmark::kMicrosecond);

void BM_FetchUserRowsDirty(benchmark::State &state) { fetchUserRows(state, true); }
BENCHMARK(BM_FetchUserRowsDirty)->Unit(benchmark::kMicrosecond);

// The console output, then each bounded figure as a ratio to its baseline from the same run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal.
    RatioReporter()
        : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_None)
    {
    }

    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0)
                m_seconds[run.run_name.function_name] = run.real_accumulated_time / double(run.iterations);
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        struct Bound {
            const char *figure;
            const char *baseline;
            double limit;
        };
        for (const Bound &bound : {Bound{"BM_MergeDownloaded", "BM_InsertAndSave", 3.0},
                                   Bound{"BM_FetchUserRowsDirty", "BM_FetchUserRowsClean", 2.0},
                                   Bound{"BM_SyncDownloadAndMerge", "BM_InsertAndSave", 5.0},
                                   Bound{"BM_SyncUpload", "BM_InsertAndSave", 5.0}}) {
            const auto figure = m_seconds.find(bound.figure);
            const auto baseline = m_seconds.find(bound.baseline);
            if (figure == m_seconds.end() || baseline == m_seconds.end() || baseline->second <= 0)
                continue;
            const double ratio = figure->second / baseline->second;
            std::printf("ratio %s / %s = %.2f (bound %.1f)%s\n", bound.figure, bound.baseline, ratio, bound.limit,
                        ratio <= bound.limit ? "" : "  OVER THE BOUND");
        }
        // The price of a save that survives a power loss, against one that survives a killed process.
        for (const auto &[figure, baseline] : {std::pair{"BM_InsertAndSave", "BM_InsertAndSaveCrashOnly"},
                                               std::pair{"BM_SaveOneByOne", "BM_SaveOneByOneCrashOnly"}}) {
            const auto synced = m_seconds.find(figure);
            const auto unsynced = m_seconds.find(baseline);
            if (synced != m_seconds.end() && unsynced != m_seconds.end() && unsynced->second > 0)
                std::printf("ratio %s / %s = %.2f (the cost of syncing every commit)\n", figure, baseline,
                            synced->second / unsynced->second);
        }
    }

private:
    std::map<std::string, double> m_seconds;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir root;
    Paths::setRoot(root.path());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
