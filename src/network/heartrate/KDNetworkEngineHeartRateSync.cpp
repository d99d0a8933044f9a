/*
 * Carries the heart-rate download and upload for an engine, with per-engine state kept in a
 * process-wide list on the main thread. A download is counted in that state from its start until
 * its merge, its error or its drop callback ends it. An upload run is kept alive by shared
 * pointers in its own callbacks, and it queues each pass through afterDownloads so the pass waits
 * for that count to reach zero. A pass turns the user's unsynced measurements into wire models,
 * sends them, writes the returned ids back by date, saves, and then schedules the next pass.
 * finish clears the uploading flag and posts the outcome block, while a download's merge runs on a
 * private store context.
 */
#include "network/heartrate/KDNetworkEngineHeartRateSync.h"

#include "database/store/KDPersistentStore.h"
#include "network/engine/KDNErrorResponse.h"
#include "network/engine/KDNetworkEngine.h"
#include "network/heartrate/KDDatabaseHeartRateMeasurementNetwork.h"
#include "network/heartrate/KDHeartRateUploadHold.h"
#include "network/heartrate/KDNSyncHeartRateMeasurementsSuccessResponse.h"
#include "network/heartrate/KDNUploadHeartRateMeasurementsSuccessResponse.h"
#include "network/heartrate/KDNetworkHeartRateMeasurementDatabaseMeasurement.h"
#include "platform/Clock.h"
#include "platform/ConsoleLog.h"
#include "platform/MainQueue.h"
#include "platform/UserDefaults.h"

#include <map>
#include <unordered_map>
#include <vector>

using Sync = KDNetworkEngineHeartRateSync;
using Measurement = KDDatabaseHeartRateMeasurement;

namespace {

// What the synchronisation keeps per engine. Main thread only.
struct EngineState {
    // Weak, so the list never keeps an engine alive; an expired entry matches no engine and is
    // removed the next time stateOf adds an entry.
    std::weak_ptr<const KDNetworkEngine> engine;
    // Set by the public upload call before its run's first pass is scheduled, and cleared by
    // finish or by the upload request's third callback; isUploading reads it.
    bool uploading = false;
    // Downloads whose request or merge has not ended, and the upload passes waiting for them.
    int downloads = 0;
    std::vector<std::function<void()>> afterDownloads;
};

// A function-local static built on first use. A reference from stateOf stays valid only until the
// next call that adds an entry, because push_back and erase_if may move the elements.
std::vector<EngineState> &engineStates()
{
    static std::vector<EngineState> states;
    return states;
}

// Linear search by address: each entry's engine is locked and compared with the given one. Returns
// null for an engine that has no entry yet.
EngineState *findState(const KDNetworkEngine &engine)
{
    for (EngineState &state : engineStates()) {
        if (state.engine.lock().get() == &engine)
            return &state;
    }
    return nullptr;
}

// Returns the engine's entry and creates it on first use. The engine must already be owned by a
// shared_ptr, because shared_from_this needs one.
EngineState &stateOf(const KDNetworkEngine &engine)
{
    if (EngineState *state = findState(engine))
        return *state;
    // Dead entries are dropped only here, just before the list grows.
    std::erase_if(engineStates(), [](const EngineState &state) { return state.engine.expired(); });
    engineStates().push_back(EngineState{engine.shared_from_this()});
    return engineStates().back();
}

void setUploading(const KDNetworkEngine &engine, bool uploading)
{
    stateOf(engine).uploading = uploading;
}

// Runs `pass` now, or once the engine's downloads under way have ended.
void afterDownloads(const KDNetworkEngine &engine, std::function<void()> pass)
{
    // With no download counted, the pass runs synchronously inside this call. Otherwise it is
    // queued, and downloadEnded posts it once the count is back at zero.
    EngineState &state = stateOf(engine);
    if (state.downloads > 0)
        state.afterDownloads.push_back(std::move(pass));
    else
        pass();
}

void downloadStarted(const KDNetworkEngine &engine)
{
    ++stateOf(engine).downloads;
}

// Takes a weak engine because it runs from request callbacks that may outlive the engine; passes
// still waiting then stay in the expired entry until it is pruned.
void downloadEnded(const std::weak_ptr<KDNetworkEngine> &weakEngine)
{
    const std::shared_ptr<KDNetworkEngine> engine = weakEngine.lock();
    if (!engine)
        return;
    EngineState &state = stateOf(*engine);
    // Keeps the count at zero or above even if more ends than starts are reported.
    if (state.downloads > 0)
        --state.downloads;
    if (state.downloads > 0)
        return;
    // The list is swapped out before anything is posted, so a pass that queues itself again lands
    // in a fresh list. Posting runs each pass on a later turn, after this callback has returned.
    std::vector<std::function<void()>> waiting = std::exchange(state.afterDownloads, {});
    for (std::function<void()> &pass : waiting)
        MainQueue::async(std::move(pass));
}

KDNError syncError(KDNetworkErrorCode code, const QString &why)
{
    return KDNError(KDNetworkErrorDomain, code, why);
}

// Uses the response's own error when it has one; otherwise it builds an error in the network
// domain whose code is the HTTP status.
KDNError errorOf(const KDNErrorResponse &response)
{
    return response.error().value_or(KDNError(KDNetworkErrorDomain, response.httpStatusCode()));
}

// The stored user is the engine's account: a server user whose id is the engine user's.
bool isEnginesAccount(const KDNetworkEngine &engine, const KDDatabaseUser::Ptr &user)
{
    const std::optional<KDNetworkUser> engineUser = engine.user();
    // Every condition must hold: a null user, one without a stored record, a local user or an
    // engine with no user all give false.
    return user && user->coreDataObject() && !user->isLocal() && engineUser && engineUser->globalId == user->globalId();
}

const KDNError kOtherAccount = syncError(KDNetworkErrorOtherAccount, QStringLiteral("The user is not the server client's account."));

// One upload run: passes until nothing is left to send, or an error.
class UploadRun : public std::enable_shared_from_this<UploadRun> {
public:
    // The engine is held weakly, so a run never keeps the engine alive. The run itself lives only
    // through the shared pointers its pending callbacks capture.
    UploadRun(const std::shared_ptr<KDNetworkEngine> &engine, KDDatabaseUser::Ptr user, Sync::SuccessBlock success,
              Sync::ErrorBlock error)
        : m_engine(engine)
        , m_user(std::move(user))
        , m_success(std::move(success))
        , m_error(std::move(error))
    {
    }

    // The next pass, on a later turn of the main queue once no download of the engine is under way.
    void schedulePass()
    {
        // The hop through the main queue makes even the first pass start after the public call has
        // returned. If the engine is gone by then, the run stops and calls neither block.
        MainQueue::async([self = shared_from_this()] {
            if (const std::shared_ptr<KDNetworkEngine> engine = self->m_engine.lock())
                afterDownloads(*engine, [self] { self->pass(); });
        });
    }

private:
    void pass()
    {
        const std::shared_ptr<KDNetworkEngine> engine = m_engine.lock();
        if (!engine)
            return;
        // Checked on every pass, since the engine's user can change between passes.
        if (!isEnginesAccount(*engine, m_user)) {
            finish(kOtherAccount);
            return;
        }
        QList<KDNetworkHeartRateMeasurement> wire;
        // Measurements sharing a millisecond keep their order, so that each gets its own id.
        auto byDate = std::make_shared<std::multimap<qint64, Measurement::Ptr>>();
        for (const Measurement::Ptr &measurement : m_user->unsyncedHeartRateMeasurements()) {
            // One with a server id is on the server: a change made here since is not sent.
            if (measurement->serverId() || KDHeartRateUploadHold::isHeld(measurement->objectId()))
                continue;
            wire.append(KDNetworkHeartRateMeasurementDatabaseMeasurement::networkMeasurementFromDatabaseMeasurement(*measurement));
            // Keyed in milliseconds, the unit the request's date field uses, so the reply's
            // summaries can be matched back; the wire list and this map are filled together.
            byDate->emplace(measurement->date().toMSecsSinceEpoch(), measurement);
        }
        // Finding nothing to send is the normal end of a run, reached after the last pass has had
        // all its ids written back.
        if (wire.isEmpty()) {
            finish(std::nullopt);
            return;
        }
        auto self = shared_from_this();
        // Each callback captures the run, which keeps it alive while the request is out. The third
        // callback only clears the uploading flag and calls neither block.
        engine->uploadHeartRateMeasurements(
            wire, m_user->globalId(),
            [self, byDate](const std::shared_ptr<KDNUploadHeartRateMeasurementsSuccessResponse> &response) {
                self->writeBack(*byDate, *response);
            },
            [self](const std::shared_ptr<KDNErrorResponse> &response) { self->finish(errorOf(*response)); },
            [self] {
                if (const auto engine = self->m_engine.lock())
                    setUploading(*engine, false);
            });
    }

    // For each summary, one measurement still in the map at that millisecond is taken and removed,
    // so a second summary with the same date goes to a different measurement. A summary whose date
    // matches nothing left is ignored.
    void writeBack(std::multimap<qint64, Measurement::Ptr> &byDate, const KDNUploadHeartRateMeasurementsSuccessResponse &response)
    {
        // Only one save is started below, on the last measurement or marker written.
        Measurement::Ptr written;
        for (const KDNHeartRateMeasurementSummary &summary : response.measureSummaries()) {
            const auto it = byDate.find(summary.date.toMSecsSinceEpoch());
            if (it == byDate.end())
                continue;
            Measurement::Ptr measurement = it->second;
            byDate.erase(it);
            // Looked up again: a write to a measurement deleted meanwhile would go nowhere.
            if (!Measurement::findByObjectId(measurement->objectId())) {
                if (Measurement::Ptr marker = deletedMarker(summary))
                    written = marker;
                continue;
            }
            // With its server id set, this measurement is skipped by the next pass's check.
            measurement->setServerId(summary.serverId);
            measurement->setUpdatedAt(summary.updatedAt);
            written = measurement;
        }
        // No write means no summary matched a live measurement or produced a marker. Stopping here
        // keeps the next pass from sending the same unchanged set again.
        if (!written) {
            finish(syncError(KDNetworkErrorUploadMadeNoProgress,
                             QStringLiteral("The server's upload reply gave none of the measurements sent an id.")));
            return;
        }
        // The flag stays set until the ids are saved: a call in between must not send them again.
        auto self = shared_from_this();
        written->saveWithCompletion([self](const KDDatabaseError &saveError) {
            if (!saveError.ok()) {
                self->finish(syncError(KDNetworkErrorStoreNotWritten, saveError.message()));
                return;
            }
            // The next pass starts only after a successful save, and it goes through schedulePass
            // so it again waits for downloads.
            self->schedulePass();
        });
    }

    // The server now holds a measurement that was deleted here while its upload was under way: a
    // soft-deleted measurement with the server's id stands in for it until the next download has
    // deleted it on the server.
    Measurement::Ptr deletedMarker(const KDNHeartRateMeasurementSummary &summary)
    {
        // If no entity can be created, the summary leaves no marker, and writeBack does not count
        // it as written.
        Measurement::Ptr marker = Measurement::createEntity();
        if (!marker)
            return nullptr;
        marker->setDate(summary.date);
        marker->setServerId(summary.serverId);
        marker->setUpdatedAt(summary.updatedAt);
        // The marker's date, id and update time come from the summary, its deletion time is the
        // clock's current time in UTC, and its other fields stay empty.
        marker->setDeletedAt(Clock::shared().now().toUTC());
        m_user->addHeartRateMeasurement(marker);
        ConsoleLog::log(QStringLiteral("Heart-rate upload: measurement %1 was deleted while it was uploaded; the next "
                                       "synchronisation deletes it on the server")
                            .arg(summary.serverId));
        return marker;
    }

    // Both outcomes are posted to the main queue, never called inline. The flag is already cleared
    // when a block runs, so an upload call made from the block starts a new run.
    void finish(const std::optional<KDNError> &error)
    {
        if (const auto engine = m_engine.lock())
            setUploading(*engine, false);
        if (error)
            MainQueue::async([block = m_error, error = *error] { block(error); });
        else
            MainQueue::async(m_success);
    }

    std::weak_ptr<KDNetworkEngine> m_engine;
    // The main-thread record whose unsynced measurements each pass reads and to which deleted
    // markers are added.
    KDDatabaseUser::Ptr m_user;
    Sync::SuccessBlock m_success;
    Sync::ErrorBlock m_error;
};

// Merges a download reply into the store on a private context; see the header for the rules.
void merge(const std::shared_ptr<KDNSyncHeartRateMeasurementsSuccessResponse> &response, const QString &userObjectId,
           quint64 accountId, Sync::SuccessBlock success, Sync::ErrorBlock error)
{
    // With no open store, the download ends through the wrapped error block, which also lowers the
    // download count.
    const std::shared_ptr<KDPersistentStore> store = KDPersistentStore::defaultStore();
    if (!store) {
        MainQueue::async([error] { error(syncError(KDNetworkErrorStoreNotWritten, QStringLiteral("No store is open."))); });
        return;
    }
    // The whole merge runs on this private context. Only ids cross over, and the user is looked up
    // again by object id inside the block rather than passed as a record.
    const KDManagedObjectContextPtr context = store->newPrivateContext();
    context->performBlock([context, response, userObjectId, accountId, success, error] {
        const KDDatabaseUser::Ptr user = KDDatabaseUser::findByObjectId(userObjectId);
        // Checked again because the record may be gone, or may belong to another account, by the
        // time the block runs.
        if (!user || user->globalId() != accountId) {
            MainQueue::async([error] { error(kOtherAccount); });
            return;
        }
        // The user's measurements by server id, the last one winning as a lookup by id would; those
        // without one by the millisecond of their date, in store order.
        std::unordered_map<qint64, Measurement::Ptr> byServerId;
        std::multimap<qint64, Measurement::Ptr> withoutServerId;
        const QList<Measurement::Ptr> known = Measurement::findAllByPredicate(
            KDPredicate::predicateWithFormat(QStringLiteral("userId == %@"), {userObjectId}));
        // A measurement with neither a server id nor a valid date is left out of both maps, so no
        // reply entry can match it.
        for (const Measurement::Ptr &measurement : known) {
            if (const std::optional<qint64> serverId = measurement->serverId())
                byServerId[*serverId] = measurement;
            else if (measurement->date().isValid())
                withoutServerId.emplace(measurement->date().toMSecsSinceEpoch(), measurement);
        }

        for (const KDNetworkHeartRateMeasurement &wire : response->updatedHeartRateMeasurements()) {
            // A reply entry without a server id is treated as id 0.
            const qint64 serverId = wire.serverId().value_or(0);
            const auto it = byServerId.find(serverId);
            if (it != byServerId.end()) {
                Measurement::Ptr measurement = it->second;
                // A change made here wins over the server's values.
                if (!wire.deletedAt().isValid() && !measurement->updatedAt().isValid())
                    continue;
                // Reached when the server deleted the measurement or the local copy has an update
                // time. For example, server id 7 edited here (update time cleared) and not deleted
                // on the server is skipped above; deleted there, it gets the server's values here.
                KDDatabaseHeartRateMeasurementNetwork::updateFromNetworkHeartRateMeasurement(*measurement, wire);
                // This tests the deletion time just copied, so a server deletion becomes a hard
                // delete. The id leaves the map, and a later live entry with that id creates a new
                // record.
                if (measurement->deletedAt().isValid()) {
                    measurement->deleteEntity();
                    byServerId.erase(it);
                }
                continue;
            }
            // A server deletion of something unknown here has nothing to remove.
            if (wire.deletedAt().isValid())
                continue;
            Measurement::Ptr measurement;
            // The server's copy of a measurement uploaded from here whose reply was lost.
            if (const auto same = wire.date().isValid() ? withoutServerId.find(wire.date().toMSecsSinceEpoch()) : withoutServerId.end();
                same != withoutServerId.end()) {
                measurement = same->second;
                withoutServerId.erase(same);
            } else {
                // createEntity may return null; that entry is then skipped and the rest are still
                // merged.
                measurement = Measurement::createEntity();
                if (!measurement)
                    continue;
                user->addHeartRateMeasurement(measurement);
            }
            KDDatabaseHeartRateMeasurementNetwork::updateFromNetworkHeartRateMeasurement(*measurement, wire);
            // Recorded so that a later reply entry with the same server id updates this record
            // instead of creating another.
            byServerId[serverId] = measurement;
        }
        const QDateTime serverSyncDate = response->serverSyncDate();
        context->saveNested([userObjectId, serverSyncDate, success, error](const KDDatabaseError &saveError) {
            if (!saveError.ok()) {
                ConsoleLog::log(QStringLiteral("Heart-rate sync: the download could not be saved: %1").arg(saveError.message()));
                error(syncError(KDNetworkErrorStoreNotWritten, saveError.message()));
                return;
            }
            UserDefaults &defaults = UserDefaults::standard();
            // Written only after the save has succeeded, under the key lastDownloadTime reads.
            defaults.setValue(userObjectId, serverSyncDate);
            defaults.synchronize();
            success();
        });
    });
}

} // namespace

void KDNetworkEngineHeartRateSync::uploadUnsyncedHeartRateMeasurementsForUser(KDNetworkEngine &engine,
                                                                              const KDDatabaseUser::Ptr &user,
                                                                              SuccessBlock success, ErrorBlock error)
{
    Q_ASSERT_X(success && error, "KDNetworkEngineHeartRateSync", "Success and error blocks are needed.");
    // The flag is set before the first pass is even scheduled, so a call made before that pass
    // starts also returns at once and calls neither block.
    if (isUploading(engine))
        return;
    setUploading(engine, true);
    // After this line the run is referenced only by the closure that schedulePass posts.
    std::make_shared<UploadRun>(engine.shared_from_this(), user, std::move(success), std::move(error))->schedulePass();
}

void KDNetworkEngineHeartRateSync::downloadHeartRateMeasurementsOfUser(KDNetworkEngine &engine, const KDDatabaseUser::Ptr &user,
                                                                       SuccessBlock success, ErrorBlock error)
{
    Q_ASSERT_X(success && error, "KDNetworkEngineHeartRateSync", "Success and error blocks are needed.");
    if (!isEnginesAccount(engine, user)) {
        MainQueue::async([error] { error(kOtherAccount); });
        return;
    }
    // Only ids are taken from the record, because the reply is handled later and the merge runs on
    // another context.
    const QString userObjectId = user->objectId();
    const quint64 accountId = user->globalId();
    QList<qint64> deleted;
    // Only soft-deleted measurements that already have a server id are sent; one never uploaded
    // has no id to send.
    for (const Measurement::Ptr &measurement : user->markedToBeDeletedHeartRateMeasurements()) {
        if (const std::optional<qint64> serverId = measurement->serverId())
            deleted.append(*serverId);
    }
    std::weak_ptr<KDNetworkEngine> weakEngine = engine.shared_from_this();
    // However the download ends, the upload passes waiting for it may start.
    const auto ended = [weakEngine](auto block) {
        return [weakEngine, block](auto &&...arguments) {
            downloadEnded(weakEngine);
            block(std::forward<decltype(arguments)>(arguments)...);
        };
    };
    // Counted before the request is made, so an upload pass scheduled from now on waits even if
    // the reply comes at once.
    downloadStarted(engine);
    // The third callback lowers the count without calling either block. The wrapped success and
    // error are called only at the end of the merge, so the download stays counted while the merge
    // and its save run.
    engine.syncHeartRateMeasurementsWithLastUpdatedAt(
        lastDownloadTime(*user), deleted,
        [weakEngine, userObjectId, accountId, success = ended(success), error = ended(error)](
            const std::shared_ptr<KDNSyncHeartRateMeasurementsSuccessResponse> &response) {
            const std::shared_ptr<KDNetworkEngine> engine = weakEngine.lock();
            const std::optional<KDNetworkUser> engineUser = engine ? engine->user() : std::nullopt;
            // Checked again on the reply, since the engine may have switched users while the
            // request was out.
            if (!engineUser || engineUser->globalId != accountId) {
                error(kOtherAccount);
                return;
            }
            merge(response, userObjectId, accountId, success, error);
        },
        ended([error](const std::shared_ptr<KDNErrorResponse> &response) { error(errorOf(*response)); }),
        [weakEngine] { downloadEnded(weakEngine); });
}

QDateTime KDNetworkEngineHeartRateSync::lastDownloadTime(const KDDatabaseUser &user)
{
    return UserDefaults::standard().dateForKey(user.objectId());
}

bool KDNetworkEngineHeartRateSync::isUploading(const KDNetworkEngine &engine)
{
    // An engine never seen has no entry and counts as not uploading.
    const EngineState *state = findState(engine);
    return state && state->uploading;
}
