#pragma once
// Upload of a manually entered sport session, without traces (POST "/runsessions/uploadManual").
// The body is built when the request is made; the reply is a KDNUploadSessionSuccessResponse.
//
// Body: "oldSessionId" (always; "0" for a new session), sport type, start time, duration, pause,
// distance and calories as decimal text; "additionalInfoData" when any of weather, feeling, surface,
// notes, average or maximum pulse, temperature, average or maximum cadence is given; "extendedData"
// when not empty; "gamification" {"lastUpdatedAt"} when a date is given.
#include "network/engine/KDServerOperation.h"
#include "network/sport/KDNetworkSession.h"

#include <QDateTime>

class KDServerRequestUploadManualSession : public KDServerOperation {
public:
    KDServerRequestUploadManualSession(const KDNetworkSession &session, const std::optional<QDateTime> &lastGamificationUpdatedAt);

    std::shared_ptr<KDNSuccessResponse> successResponseForHTTPStatusCode(
        int httpStatusCode, const std::optional<QVariantMap> &responseDictionary) const override;

    static QVariantMap bodyForSession(const KDNetworkSession &session, const std::optional<QDateTime> &lastGamificationUpdatedAt);
};
