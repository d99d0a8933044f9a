#pragma once
// The reply to a heart-rate upload: one summary per group of "measureGroups" ({"date", "id",
// "updatedAt"}, numbers or numeric texts), in the reply's order. Immutable.
#include "network/engine/KDNSuccessResponse.h"
#include "network/heartrate/KDNHeartRateMeasurementSummary.h"

#include <QList>

#include <memory>

class KDNUploadHeartRateMeasurementsSuccessResponse : public KDNSuccessResponse {
public:
    // Null when an id is not a positive 64-bit number or a time lies outside the years 1 to 9999.
    static std::shared_ptr<KDNUploadHeartRateMeasurementsSuccessResponse> fromReply(
        int httpStatusCode, const std::optional<QVariantMap> &responseDictionary);

    const QList<KDNHeartRateMeasurementSummary> &measureSummaries() const { return m_measureSummaries; }

private:
    using KDNSuccessResponse::KDNSuccessResponse;

    QList<KDNHeartRateMeasurementSummary> m_measureSummaries;
};
