// Synchronisation benchmarks of bench_store, against the test server running in this process (on
// threads of its own, over real sockets on 127.0.0.1):
//   SyncDownloadAndMerge  10,000 of the user's measurements on the server (half of them already in
//                         the store from an earlier download), downloaded and merged until the
//                         last-download time is stored
//   SyncUpload            10,000 unsynced measurements uploaded in the server's passes, ids and
//                         times written back and saved, until the run reports success
// Both are bounded by InsertAndSave of the same run (see the ratios at the end of the output).
#include "database/KDDatabaseUser.h"
#include "database/store/KDPersistentStore.h"
#include "network/account/KDNLoginSuccessResponse.h"
#include "network/engine/KDNetworkEngine.h"
#include "network/heartrate/KDNetworkEngineHeartRateSync.h"
#include "support/TestServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using Measurement = KDDatabaseHeartRateMeasurement;
using Sync = KDNetworkEngineHeartRateSync;
constexpr int kSyncRows = 10000;
const qint64 kFirstDate = 1735711200000; // 2025-01-01 06:00 UTC

// Turns the main thread's events (where replies and save completions arrive) until `done`.
bool turnUntil(const bool &done, int timeoutMs = 120000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done;
}

// The test server with one account, and an engine logged in as it.
struct SyncWorld {
    TestServer server;
    std::shared_ptr<KDNetworkEngine> engine = KDNetworkEngine::create();
    quint64 userId = 0;

    SyncWorld()
    {
        server.setKeepsRequests(false);
        server.configure(*engine);
        userId = server.addUser(QStringLiteral("bench@example.org"), QStringLiteral("bench-pw"));
        KDNetworkUser user;
        user.email = QStringLiteral("bench@example.org");
        user.password = QStringLiteral("bench-pw");
        bool done = false;
        engine->loginUser(user, [&](const std::shared_ptr<KDNLoginSuccessResponse> &) { done = true; },
                          [&](const std::shared_ptr<KDNErrorResponse> &) { done = true; });
        turnUntil(done);
    }

    // A fresh store with a stored user for the account.
    std::pair<std::shared_ptr<KDPersistentStore>, KDDatabaseUser::Ptr> freshStore(const QTemporaryDir &dir) const
    {
        std::shared_ptr<KDPersistentStore> store;
        KDPersistentStore::open(dir.filePath(KDPersistentStore::kStoreFileName), &store);
        KDPersistentStore::setDefaultStore(store);
        KDDatabaseUser::Ptr user = KDDatabaseUser::createEntity();
        user->setGlobalId(userId);
        user->saveAndWait();
        return {store, user};
    }
};

// Runs one synchronisation call to its end; false when it failed.
bool runSync(const std::function<void(Sync::SuccessBlock, Sync::ErrorBlock)> &call)
{
    bool done = false;
    bool succeeded = false;
    call([&] { done = succeeded = true; }, [&](const KDNError &) { done = true; });
    return turnUntil(done) && succeeded;
}

void BM_SyncDownloadAndMerge(benchmark::State &state)
{
    SyncWorld world;
    QList<qint64> ids;
    for (int i = 0; i < kSyncRows; ++i)
        ids.append(world.server.addHeartRateMeasurement(
            world.userId, kFirstDate + qint64(i) * 3600000,
            {{QStringLiteral("heartRate"), 50 + i % 60}, {QStringLiteral("measurementType"), 1 + i % 5},
             {QStringLiteral("measurementDuration"), 30}, {QStringLiteral("notes"), QStringLiteral("note %1").arg(i)}}));
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        auto [store, user] = world.freshStore(dir);
        // Half of the server's measurements came down before (with an older update time).
        for (int i = 0; i < kSyncRows; i += 2) {
            Measurement::Ptr known = Measurement::createEntity();
            known->setServerId(ids[i]);
            known->setDate(QDateTime::fromMSecsSinceEpoch(kFirstDate + qint64(i) * 3600000, Qt::UTC));
            known->setHeartRateValue(0);
            known->setUpdatedAt(QDateTime::fromMSecsSinceEpoch(kFirstDate, Qt::UTC));
            user->addHeartRateMeasurement(known);
        }
        user->saveAndWait();
        state.ResumeTiming();

        const bool ok = runSync([&](auto success, auto error) {
            Sync::downloadHeartRateMeasurementsOfUser(*world.engine, user, success, error);
        });

        state.PauseTiming();
        if (!ok || user->heartRateMeasurements().size() != kSyncRows)
            state.SkipWithError("download failed or lost rows");
        KDPersistentStore::setDefaultStore(nullptr);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kSyncRows);
}
BENCHMARK(BM_SyncDownloadAndMerge)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_SyncUpload(benchmark::State &state)
{
    SyncWorld world;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        auto [store, user] = world.freshStore(dir);
        for (int i = 0; i < kSyncRows; ++i) {
            Measurement::Ptr m = Measurement::createEntity();
            m->setDate(QDateTime::fromMSecsSinceEpoch(kFirstDate + qint64(i) * 60000, Qt::UTC));
            m->setHeartRateValue(50 + i % 60);
            m->setMeasurementType(1 + i % 5);
            m->setMeasurementDuration(10.5);
            user->addHeartRateMeasurement(m);
        }
        user->saveAndWait();
        state.ResumeTiming();

        const bool ok = runSync([&](auto success, auto error) {
            Sync::uploadUnsyncedHeartRateMeasurementsForUser(*world.engine, user, success, error);
        });

        state.PauseTiming();
        if (!ok || !user->unsyncedHeartRateMeasurements().isEmpty())
            state.SkipWithError("upload failed or left rows unsynced");
        KDPersistentStore::setDefaultStore(nullptr);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kSyncRows);
}
BENCHMARK(BM_SyncUpload)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
