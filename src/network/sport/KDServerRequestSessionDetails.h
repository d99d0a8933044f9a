#pragma once
// Load of one sport session with the traces asked for (POST "/runsessions/v2/<id>/details"). The
// body holds one {"include": "true", "version": "1"} entry per kind asked for ("includeGpsTrace",
// "includeHeartRateTrace", "includeCadenceTrace", "includeSpeedTrace", "includeStepTrace"), and
// "includeHeartRateZones": "true" with the heart rate; asking for none sends {}. The reply is a
// KDNLoadSessionSuccessResponse.
#include "network/engine/KDServerOperation.h"

class KDServerRequestSessionDetails : public KDServerOperation {
public:
    // The option bits of the engine's `loadSessionWithGlobalId` (the bit of value 1 is not used).
    enum Option { IncludeGPS = 2, IncludeHeartRate = 4, IncludeCadence = 8, IncludeSpeed = 16, IncludeSteps = 32 };

    KDServerRequestSessionDetails(qint64 sessionId, bool includeGPS, bool includeHeartRate, bool includeCadence,
                                  bool includeSpeed, bool includeSteps);

    qint64 sessionId() const { return m_sessionId; }

    std::shared_ptr<KDNSuccessResponse> successResponseForHTTPStatusCode(
        int httpStatusCode, const std::optional<QVariantMap> &responseDictionary) const override;

private:
    qint64 m_sessionId;
};
