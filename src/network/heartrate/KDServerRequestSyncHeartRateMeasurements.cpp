/*
 * Builds the body of the sync request from the last download time and the server ids to delete,
 * and hands the reply to the sync success response for parsing.
 */
#include "network/heartrate/KDServerRequestSyncHeartRateMeasurements.h"

#include "network/heartrate/KDNSyncHeartRateMeasurementsSuccessResponse.h"

namespace {
QVariantMap syncBody(const QDateTime &lastUpdatedAt, const QList<qint64> &ids)
{
    QVariantMap body;
    // An invalid time leaves the key out, so a first download sends no lower bound.
    if (lastUpdatedAt.isValid())
        body.insert(QStringLiteral("lastUpdatedAt"), QString::number(lastUpdatedAt.toMSecsSinceEpoch()));
    if (!ids.isEmpty()) {
        // Ids go as decimal texts: for example, 42 becomes "42".
        QVariantList texts;
        for (const qint64 id : ids)
            texts.append(QString::number(id));
        body.insert(QStringLiteral("measurementsToBeDeleted"), texts);
    }
    return body;
}
}

KDServerRequestSyncHeartRateMeasurements::KDServerRequestSyncHeartRateMeasurements(const QDateTime &lastUpdatedAt,
                                                                                   const QList<qint64> &measurementsServerIdsToBeDeleted)
    : KDServerOperation(QStringLiteral("/users/heartrate/sync"), QStringLiteral("POST"),
                        syncBody(lastUpdatedAt, measurementsServerIdsToBeDeleted))
{
}

std::shared_ptr<KDNSuccessResponse> KDServerRequestSyncHeartRateMeasurements::successResponseForHTTPStatusCode(
    int httpStatusCode, const std::optional<QVariantMap> &responseDictionary) const
{
    return KDNSyncHeartRateMeasurementsSuccessResponse::fromReply(httpStatusCode, responseDictionary);
}
