/*
 * Builds the POST that loads one session's details. The id goes into the path, and detailsBody
 * turns the five flags into body entries. Deciding whether a reply counts as success is left to
 * KDNLoadSessionSuccessResponse::fromReply.
 */
#include "network/sport/KDServerRequestSessionDetails.h"

#include "network/sport/KDNLoadSessionSuccessResponse.h"

namespace {
QVariantMap detailsBody(bool includeGPS, bool includeHeartRate, bool includeCadence, bool includeSpeed, bool includeSteps)
{
    // One include map serves every trace kind asked for; its values are strings, not booleans.
    const QVariantMap include{{QStringLiteral("include"), QStringLiteral("true")}, {QStringLiteral("version"), QStringLiteral("1")}};
    QVariantMap body;
    if (includeGPS)
        body.insert(QStringLiteral("includeGpsTrace"), include);
    if (includeHeartRate) {
        body.insert(QStringLiteral("includeHeartRateTrace"), include);
        // Zones are requested only together with the heart-rate trace; this body never asks for
        // cadence zones.
        body.insert(QStringLiteral("includeHeartRateZones"), QStringLiteral("true"));
    }
    if (includeCadence)
        body.insert(QStringLiteral("includeCadenceTrace"), include);
    if (includeSpeed)
        body.insert(QStringLiteral("includeSpeedTrace"), include);
    if (includeSteps)
        body.insert(QStringLiteral("includeStepTrace"), include);
    return body;
}
}

KDServerRequestSessionDetails::KDServerRequestSessionDetails(qint64 sessionId, bool includeGPS, bool includeHeartRate,
                                                             bool includeCadence, bool includeSpeed, bool includeSteps)
    : KDServerOperation(QStringLiteral("/runsessions/v2/%1/details").arg(sessionId), QStringLiteral("POST"),
                        detailsBody(includeGPS, includeHeartRate, includeCadence, includeSpeed, includeSteps))
    , m_sessionId(sessionId)
{
}

std::shared_ptr<KDNSuccessResponse> KDServerRequestSessionDetails::successResponseForHTTPStatusCode(
    int httpStatusCode, const std::optional<QVariantMap> &responseDictionary) const
{
    return KDNLoadSessionSuccessResponse::fromReply(httpStatusCode, responseDictionary);
}
