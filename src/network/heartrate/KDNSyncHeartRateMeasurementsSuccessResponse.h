#pragma once
// The reply to a heart-rate synchronisation: the server's "now" (1970 when missing) and one wire
// model per well-formed group of "measureGroups", in the reply's order. Immutable.
//
// A group gives "id" (the server id), "date", "updatedAt", "deletedAt" and, inside "measures",
// "heartRate", "measurementType", "feelingId", "measurementDuration" (integers), "temperature"
// and "notes"; each only when present, a JSON null counting as missing.
//
// A group that is malformed is skipped (with a console line), and the others are taken, so that one
// bad group does not hold back every later change: no object, no positive 64-bit id, a member of
// the wrong JSON type ("measures" no object, "notes" no text, a number or time that is no whole
// number or does not fit its field), or a heart rate that no measurement can have: only 0 (what an
// upload sends for a measurement without a value) and the decoder's range,
// KDFHeartRateDecoder::minHeartRate() to maxHeartRate() (35 to 220), are taken. A "now" that is
// no server time refuses the whole reply.
#include "network/engine/KDNSuccessResponse.h"
#include "network/heartrate/KDNetworkHeartRateMeasurement.h"

#include <QDateTime>
#include <QList>

#include <memory>

class KDNSyncHeartRateMeasurementsSuccessResponse : public KDNSuccessResponse {
public:
    // Null when "now" is no server time.
    static std::shared_ptr<KDNSyncHeartRateMeasurementsSuccessResponse> fromReply(
        int httpStatusCode, const std::optional<QVariantMap> &responseDictionary);

    // Whether a heart rate read from the server is one a measurement can have (see above).
    static bool isPlausibleHeartRate(qint64 heartRate);

    QDateTime serverSyncDate() const { return m_serverSyncDate; }
    const QList<KDNetworkHeartRateMeasurement> &updatedHeartRateMeasurements() const { return m_updatedHeartRateMeasurements; }
    // The groups left out as malformed.
    int skippedGroupCount() const { return m_skippedGroupCount; }

private:
    using KDNSuccessResponse::KDNSuccessResponse;

    QDateTime m_serverSyncDate;
    QList<KDNetworkHeartRateMeasurement> m_updatedHeartRateMeasurements;
    int m_skippedGroupCount = 0;
};
