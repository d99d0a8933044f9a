#pragma once
// The reply to a heart-rate upload: one summary per well-formed group of "measureGroups" ({"date",
// "id", "updatedAt"}, numbers or numeric texts), in the reply's order. Immutable.
//
// A malformed group (no object, "date" or a given "updatedAt" no server time, "id" no positive
// 64-bit id; a missing "updatedAt" reads as 1970)
// is skipped with a console line, and the others are taken: the server has stored every group it
// answers, so each measurement that can be matched keeps its id. Groups that share one id are all
// skipped: a server id names one measurement, and which of them it belongs to cannot be told.
#include "network/engine/KDNSuccessResponse.h"
#include "network/heartrate/KDNHeartRateMeasurementSummary.h"

#include <QList>

#include <memory>

class KDNUploadHeartRateMeasurementsSuccessResponse : public KDNSuccessResponse {
public:
    static std::shared_ptr<KDNUploadHeartRateMeasurementsSuccessResponse> fromReply(
        int httpStatusCode, const std::optional<QVariantMap> &responseDictionary);

    const QList<KDNHeartRateMeasurementSummary> &measureSummaries() const { return m_measureSummaries; }
    // The groups left out as malformed or for a shared id.
    int skippedGroupCount() const { return m_skippedGroupCount; }

private:
    using KDNSuccessResponse::KDNSuccessResponse;

    QList<KDNHeartRateMeasurementSummary> m_measureSummaries;
    int m_skippedGroupCount = 0;
};
