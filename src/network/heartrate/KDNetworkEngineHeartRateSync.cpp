#include "network/heartrate/KDNetworkEngineHeartRateSync.h"

#include "database/store/KDPersistentStore.h"
#include "network/engine/KDNErrorResponse.h"
#include "network/engine/KDNetworkEngine.h"
#include "network/heartrate/KDDatabaseHeartRateMeasurementNetwork.h"
#include "network/heartrate/KDNSyncHeartRateMeasurementsSuccessResponse.h"
#include "network/heartrate/KDNUploadHeartRateMeasurementsSuccessResponse.h"
#include "network/heartrate/KDNetworkHeartRateMeasurementDatabaseMeasurement.h"
#include "platform/ConsoleLog.h"
#include "platform/MainQueue.h"
#include "platform/UserDefaults.h"

#include <map>
#include <unordered_map>
#include <vector>

using Sync = KDNetworkEngineHeartRateSync;
using Measurement = KDDatabaseHeartRateMeasurement;

namespace {

// Engines with an upload run under way. Main thread only.
std::vector<std::weak_ptr<const KDNetworkEngine>> &uploadingEngines()
{
    static std::vector<std::weak_ptr<const KDNetworkEngine>> engines;
    return engines;
}

void setUploading(const KDNetworkEngine &engine, bool uploading)
{
    auto &engines = uploadingEngines();
    std::erase_if(engines, [&](const std::weak_ptr<const KDNetworkEngine> &weak) {
        const auto strong = weak.lock();
        return !strong || strong.get() == &engine;
    });
    if (uploading)
        engines.push_back(engine.shared_from_this());
}

KDNError syncError(KDNetworkErrorCode code, const QString &why)
{
    return KDNError(KDNetworkErrorDomain, code, why);
}

KDNError errorOf(const KDNErrorResponse &response)
{
    return response.error().value_or(KDNError(KDNetworkErrorDomain, response.httpStatusCode()));
}

// The stored user is the engine's account: a server user whose id is the engine user's.
bool isEnginesAccount(const KDNetworkEngine &engine, const KDDatabaseUser::Ptr &user)
{
    const std::optional<KDNetworkUser> engineUser = engine.user();
    return user && user->coreDataObject() && !user->isLocal() && engineUser && engineUser->globalId == user->globalId();
}

const KDNError kOtherAccount = syncError(KDNetworkErrorOtherAccount, QStringLiteral("The user is not the server client's account."));

// One upload run: passes until nothing is left to send, or an error.
class UploadRun : public std::enable_shared_from_this<UploadRun> {
public:
    UploadRun(const std::shared_ptr<KDNetworkEngine> &engine, KDDatabaseUser::Ptr user, Sync::SuccessBlock success,
              Sync::ErrorBlock error)
        : m_engine(engine)
        , m_user(std::move(user))
        , m_success(std::move(success))
        , m_error(std::move(error))
    {
    }

    void pass()
    {
        const std::shared_ptr<KDNetworkEngine> engine = m_engine.lock();
        if (!engine)
            return;
        if (!isEnginesAccount(*engine, m_user)) {
            finish(kOtherAccount);
            return;
        }
        const KDDatabaseUser::MeasurementList unsynced = m_user->unsyncedHeartRateMeasurements();
        if (unsynced.isEmpty()) {
            finish(std::nullopt);
            return;
        }
        QList<KDNetworkHeartRateMeasurement> wire;
        wire.reserve(unsynced.size());
        // Measurements sharing a millisecond keep their order, so that each gets its own id.
        auto byDate = std::make_shared<std::multimap<qint64, Measurement::Ptr>>();
        for (const Measurement::Ptr &measurement : unsynced) {
            wire.append(KDNetworkHeartRateMeasurementDatabaseMeasurement::networkMeasurementFromDatabaseMeasurement(*measurement));
            byDate->emplace(measurement->date().toMSecsSinceEpoch(), measurement);
        }
        auto self = shared_from_this();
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

private:
    void writeBack(std::multimap<qint64, Measurement::Ptr> &byDate, const KDNUploadHeartRateMeasurementsSuccessResponse &response)
    {
        Measurement::Ptr written;
        for (const KDNHeartRateMeasurementSummary &summary : response.measureSummaries()) {
            const auto it = byDate.find(summary.date.toMSecsSinceEpoch());
            if (it == byDate.end())
                continue;
            written = it->second;
            byDate.erase(it);
            written->setServerId(summary.serverId);
            written->setUpdatedAt(summary.updatedAt);
        }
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
            self->pass();
        });
    }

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
    KDDatabaseUser::Ptr m_user;
    Sync::SuccessBlock m_success;
    Sync::ErrorBlock m_error;
};

// Merges a download reply into the store on a private context; see the header for the rules.
void merge(const std::shared_ptr<KDNSyncHeartRateMeasurementsSuccessResponse> &response, const QString &userObjectId,
           quint64 accountId, Sync::SuccessBlock success, Sync::ErrorBlock error)
{
    const std::shared_ptr<KDPersistentStore> store = KDPersistentStore::defaultStore();
    if (!store) {
        MainQueue::async([error] { error(syncError(KDNetworkErrorStoreNotWritten, QStringLiteral("No store is open."))); });
        return;
    }
    const KDManagedObjectContextPtr context = store->newPrivateContext();
    context->performBlock([context, response, userObjectId, accountId, success, error] {
        const KDDatabaseUser::Ptr user = KDDatabaseUser::findByObjectId(userObjectId);
        if (!user || user->globalId() != accountId) {
            MainQueue::async([error] { error(kOtherAccount); });
            return;
        }
        // The user's measurements by server id, the last one winning as a lookup by id would.
        std::unordered_map<qint64, Measurement::Ptr> byServerId;
        const QList<Measurement::Ptr> known = Measurement::findAllByPredicate(
            KDPredicate::predicateWithFormat(QStringLiteral("userId == %@ AND serverId != nil"), {userObjectId}));
        for (const Measurement::Ptr &measurement : known)
            byServerId[*measurement->serverId()] = measurement;

        for (const KDNetworkHeartRateMeasurement &wire : response->updatedHeartRateMeasurements()) {
            const qint64 serverId = wire.serverId().value_or(0);
            const auto it = byServerId.find(serverId);
            if (it != byServerId.end()) {
                Measurement::Ptr measurement = it->second;
                // A change made here and not yet uploaded wins over the server's older values.
                if (!wire.deletedAt().isValid() && !measurement->updatedAt().isValid())
                    continue;
                KDDatabaseHeartRateMeasurementNetwork::updateFromNetworkHeartRateMeasurement(*measurement, wire);
                if (measurement->deletedAt().isValid()) {
                    measurement->deleteEntity();
                    byServerId.erase(it);
                }
            } else if (!wire.deletedAt().isValid()) {
                Measurement::Ptr measurement = Measurement::createEntity();
                if (!measurement)
                    continue;
                KDDatabaseHeartRateMeasurementNetwork::updateFromNetworkHeartRateMeasurement(*measurement, wire);
                user->addHeartRateMeasurement(measurement);
                byServerId[serverId] = measurement;
            }
        }
        const QDateTime serverSyncDate = response->serverSyncDate();
        context->saveNested([userObjectId, serverSyncDate, success, error](const KDDatabaseError &saveError) {
            if (!saveError.ok()) {
                ConsoleLog::log(QStringLiteral("Heart-rate sync: the download could not be saved: %1").arg(saveError.message()));
                error(syncError(KDNetworkErrorStoreNotWritten, saveError.message()));
                return;
            }
            UserDefaults &defaults = UserDefaults::standard();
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
    if (isUploading(engine))
        return;
    setUploading(engine, true);
    std::make_shared<UploadRun>(engine.shared_from_this(), user, std::move(success), std::move(error))->pass();
}

void KDNetworkEngineHeartRateSync::downloadHeartRateMeasurementsOfUser(KDNetworkEngine &engine, const KDDatabaseUser::Ptr &user,
                                                                       SuccessBlock success, ErrorBlock error)
{
    Q_ASSERT_X(success && error, "KDNetworkEngineHeartRateSync", "Success and error blocks are needed.");
    if (!isEnginesAccount(engine, user)) {
        MainQueue::async([error] { error(kOtherAccount); });
        return;
    }
    const QString userObjectId = user->objectId();
    const quint64 accountId = user->globalId();
    QList<qint64> deleted;
    for (const Measurement::Ptr &measurement : user->markedToBeDeletedHeartRateMeasurements()) {
        if (const std::optional<qint64> serverId = measurement->serverId())
            deleted.append(*serverId);
    }
    std::weak_ptr<KDNetworkEngine> weakEngine = engine.shared_from_this();
    engine.syncHeartRateMeasurementsWithLastUpdatedAt(
        lastDownloadTime(*user), deleted,
        [weakEngine, userObjectId, accountId, success, error](const std::shared_ptr<KDNSyncHeartRateMeasurementsSuccessResponse> &response) {
            const std::shared_ptr<KDNetworkEngine> engine = weakEngine.lock();
            const std::optional<KDNetworkUser> engineUser = engine ? engine->user() : std::nullopt;
            if (!engineUser || engineUser->globalId != accountId) {
                error(kOtherAccount);
                return;
            }
            merge(response, userObjectId, accountId, success, error);
        },
        [error](const std::shared_ptr<KDNErrorResponse> &response) { error(errorOf(*response)); });
}

QDateTime KDNetworkEngineHeartRateSync::lastDownloadTime(const KDDatabaseUser &user)
{
    return UserDefaults::standard().dateForKey(user.objectId());
}

bool KDNetworkEngineHeartRateSync::isUploading(const KDNetworkEngine &engine)
{
    for (const auto &weak : uploadingEngines()) {
        if (weak.lock().get() == &engine)
            return true;
    }
    return false;
}
