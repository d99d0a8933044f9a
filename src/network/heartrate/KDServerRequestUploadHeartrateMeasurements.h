#pragma once
// Upload of heart-rate measurements (POST "/users/<server user id>/heartrate"). Body
// {"measureGroups": [one group per measurement, in order]}, every value a JSON string:
//   "date"     milliseconds since 1970, truncated
//   "measures" "heartRate" and "measurementType" ("%d", "0" when none); "feelingId" when set and
//              0 or more; "notes" when not empty; "temperature" ("%f") when set;
//              "measurementDuration" in whole seconds when set
// A group carries nothing else (no server id: the upload makes new measurements on the server).
// Answered as KDNUploadHeartRateMeasurementsSuccessResponse.
#include "network/engine/KDServerOperation.h"
#include "network/heartrate/KDNetworkHeartRateMeasurement.h"

#include <QList>

class KDServerRequestUploadHeartrateMeasurements : public KDServerOperation {
public:
    KDServerRequestUploadHeartrateMeasurements(const QList<KDNetworkHeartRateMeasurement> &heartrateMeasurementDataArray,
                                               quint64 globalUserId);

    static QVariantMap measureGroup(const KDNetworkHeartRateMeasurement &measurement);

    std::shared_ptr<KDNSuccessResponse> successResponseForHTTPStatusCode(
        int httpStatusCode, const std::optional<QVariantMap> &responseDictionary) const override;
};
