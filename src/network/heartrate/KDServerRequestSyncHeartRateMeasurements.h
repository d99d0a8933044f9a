#pragma once
// The heart-rate synchronisation (POST "/users/heartrate/sync"; the session names the user). Body:
// "lastUpdatedAt" (milliseconds since 1970 as text, left out without a time) and
// "measurementsToBeDeleted" (the server ids as texts, left out when there is none). Answered as
// KDNSyncHeartRateMeasurementsSuccessResponse.
#include "network/engine/KDServerOperation.h"

#include <QDateTime>
#include <QList>

class KDServerRequestSyncHeartRateMeasurements : public KDServerOperation {
public:
    KDServerRequestSyncHeartRateMeasurements(const QDateTime &lastUpdatedAt, const QList<qint64> &measurementsServerIdsToBeDeleted);

    std::shared_ptr<KDNSuccessResponse> successResponseForHTTPStatusCode(
        int httpStatusCode, const std::optional<QVariantMap> &responseDictionary) const override;
};
