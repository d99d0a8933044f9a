#pragma once
// The reply to a heart-rate synchronisation: the server's "now" (1970 when missing) and one wire
// model per group of "measureGroups", in the reply's order. Immutable.
//
// A group gives "id" (the server id), "date", "updatedAt", "deletedAt" and, inside "measures",
// "heartRate", "measurementType", "feelingId", "measurementDuration" (integers), "temperature"
// and "notes"; each only when present, a JSON null counting as missing. A value of the wrong JSON
// type reads as the empty value of its kind.
#include "network/engine/KDNSuccessResponse.h"
#include "network/heartrate/KDNetworkHeartRateMeasurement.h"

#include <QDateTime>
#include <QList>

#include <memory>

class KDNSyncHeartRateMeasurementsSuccessResponse : public KDNSuccessResponse {
public:
    // Null when a group has no positive 64-bit id, or a time or figure does not fit its field.
    static std::shared_ptr<KDNSyncHeartRateMeasurementsSuccessResponse> fromReply(
        int httpStatusCode, const std::optional<QVariantMap> &responseDictionary);

    QDateTime serverSyncDate() const { return m_serverSyncDate; }
    const QList<KDNetworkHeartRateMeasurement> &updatedHeartRateMeasurements() const { return m_updatedHeartRateMeasurements; }

private:
    using KDNSuccessResponse::KDNSuccessResponse;

    QDateTime m_serverSyncDate;
    QList<KDNetworkHeartRateMeasurement> m_updatedHeartRateMeasurements;
};
