#pragma once
// Upload of a recorded sport session with its packed traces (POST "/runsessions/v2/upload"). The
// first try always logs the engine's user in. The body is built from the session when the request
// is made; the session is not kept. The reply is a KDNUploadSessionSuccessResponse.
//
// Body: start and end time, duration, distance, sport type, pause and elevation figures as decimal
// text ("oldSessionId" only for a session already on the server); "gpsData", "stepRateData" and
// "elevationData" when those traces have samples; "heartRateData" and "cadenceData" when they have
// any entry (averages, traces with their zone lists, sensors); "speedData" always, its average and
// maximum in km/h; "additionalInfoData" (weather, feeling, surface, notes, temperature) when any is
// given. A trace's "zones" list is sent only when the session has zone limits of that kind.
#include "network/engine/KDServerOperation.h"
#include "network/sport/KDNetworkSession.h"

class KDServerRequestUploadSession : public KDServerOperation {
public:
    explicit KDServerRequestUploadSession(const KDNetworkSession &session);

    std::shared_ptr<KDNSuccessResponse> successResponseForHTTPStatusCode(
        int httpStatusCode, const std::optional<QVariantMap> &responseDictionary) const override;

    static QVariantMap bodyForSession(const KDNetworkSession &session);
    // {"vendor", "connectionType", "name", "firmwareVersion"}, each only when set.
    static QVariantMap dictionaryForSensorInfo(const KDNetworkSensorHardwareInfo &sensorInfo);
    // "weatherId", "feelingId", "surfaceId" (numbers, the code plus 1, when given), "notes" (when
    // not empty) and "temperature" (when given).
    static QVariantMap additionalInfoDataForSession(const KDNetworkSession &session);
};
