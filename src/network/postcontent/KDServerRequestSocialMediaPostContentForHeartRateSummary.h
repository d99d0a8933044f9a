#pragma once
// The post contents for a shared heart-rate measurement (post key "Health.heartRate.summary").
// Parameters, all decimal texts: "heartRate", "measurementType", "numberOfMeasurements" always,
// "averageRestingHeartRate" only when above 0, "sportSessionId" only when not 0; plus "message"
// when a user message is given.
#include "network/postcontent/KDNHeartRateMeasurementSocialMedia.h"
#include "network/postcontent/KDServerRequestSocialMediaPostContentBase.h"

class KDServerRequestSocialMediaPostContentForHeartRateSummary : public KDServerRequestSocialMediaPostContentBase {
public:
    static const QString kPostKey; // "Health.heartRate.summary"

    KDServerRequestSocialMediaPostContentForHeartRateSummary(int socialCommunityType, const std::optional<QString> &userMessage,
                                                             const KDNHeartRateMeasurementSocialMedia &hrSummary);

    static QVariantMap parameters(const KDNHeartRateMeasurementSocialMedia &hrSummary);
};
