// Store benchmarks on real SQLite files in a temporary folder:
//   InsertAndSave        10,000 measurements for one user, inserted and saved (rows/s)
//   FetchLiveSorted*     that user's live measurements (among other users' and deleted rows),
//                        fetched, wrapped as records and sorted by date (rows/s); warm, just after
//                        a restart, and with the order done by SQL
//   SaveOne/N            inserting and saving one measurement into a store of N rows
#include "database/KDDatabaseHeartRateMeasurement.h"
#include "database/KDDatabaseUser.h"
#include "database/store/KDPersistentStore.h"
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

using Measurement = KDDatabaseHeartRateMeasurement;
constexpr int kRows = 10000;

std::shared_ptr<KDPersistentStore> openStore(const QString &path)
{
    std::shared_ptr<KDPersistentStore> store = KDPersistentStore::open(path);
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

void BM_InsertAndSave(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        std::shared_ptr<KDPersistentStore> store = openStore(dir.filePath(KDPersistentStore::kStoreFileName));
        KDDatabaseUser::Ptr user = KDDatabaseUser::createEntity();
        state.ResumeTiming();

        addMeasurements(user, kRows, 50);
        if (user->saveAndWait())
            state.SkipWithError("save failed");

        state.PauseTiming();
        KDPersistentStore::setDefaultStore(nullptr);
        user.reset();
        store.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_InsertAndSave)->Unit(benchmark::kMillisecond)->Iterations(5);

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
        QList<Measurement::Ptr> measurements =
            Measurement::managedObjectsWithCoreDataObjects(f.store->mainContext()->executeFetchRequest(request));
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
        if (m->saveAndWait())
            state.SkipWithError("save failed");
    }
    KDPersistentStore::setDefaultStore(nullptr);
}
BENCHMARK(BM_SaveOne)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir root;
    Paths::setRoot(root.path());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
