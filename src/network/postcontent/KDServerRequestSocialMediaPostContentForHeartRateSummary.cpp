/*
 * Turns a heart-rate measurement into the decimal-text parameters of the heart-rate post and
 * passes them, with the fixed key, to the shared post request.
 */
#include "network/postcontent/KDServerRequestSocialMediaPostContentForHeartRateSummary.h"

const QString KDServerRequestSocialMediaPostContentForHeartRateSummary::kPostKey = QStringLiteral("Health.heartRate.summary");

KDServerRequestSocialMediaPostContentForHeartRateSummary::KDServerRequestSocialMediaPostContentForHeartRateSummary(
    int socialCommunityType, const std::optional<QString> &userMessage, const KDNHeartRateMeasurementSocialMedia &hrSummary)
    : KDServerRequestSocialMediaPostContentBase(socialCommunityType, userMessage, kPostKey, parameters(hrSummary))
{
}

QVariantMap KDServerRequestSocialMediaPostContentForHeartRateSummary::parameters(const KDNHeartRateMeasurementSocialMedia &hrSummary)
{
    QVariantMap parameters;
    parameters.insert(QStringLiteral("heartRate"), QString::number(hrSummary.heartRate));
    parameters.insert(QStringLiteral("measurementType"), QString::number(hrSummary.measurementType));
    // Only a rate above 0 is sent. The -1 that marks no resting measurement and a plain 0 are both
    // left out.
    if (hrSummary.averageRestingHeartRate > 0)
        parameters.insert(QStringLiteral("averageRestingHeartRate"), QString::number(hrSummary.averageRestingHeartRate));
    parameters.insert(QStringLiteral("numberOfMeasurements"), QString::number(hrSummary.numberOfMeasurements));
    // 0 means the measurement has no server id yet, so the key is omitted; any other id is written
    // as text through qint64.
    if (hrSummary.sportSessionId != 0)
        parameters.insert(QStringLiteral("sportSessionId"), QString::number(qint64(hrSummary.sportSessionId)));
    return parameters;
}
