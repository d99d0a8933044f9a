#pragma once
// The reply to a session load: a new session read from the reply's "runSessions" object (a reply
// without that object, or whose "id" is no positive whole number of 64 bits, is not a success).
// Immutable.
//
// Read: id, start, end and update times (64-bit), duration, distance (an integer), sport type,
// calories, elevation gain and loss, the manual flag and the wheel circumference (the server's
// value / 100, cut); notes, codes (minus 1) and temperature of "additionalInfoData"; the GPS,
// heart-rate, cadence and speed traces; average and maximum heart rate and cadence and the zone
// limits (five heart-rate or four cadence entries at least, else the limits stay 0); the maximum
// speed (km/h into metres per second); the four sensors. A trace that does not unpack leaves its
// list empty; the rest is still read. Step figures and the elevation trace are not read.
#include "network/engine/KDNSuccessResponse.h"
#include "network/sport/KDNetworkSession.h"

#include <memory>

class KDNLoadSessionSuccessResponse : public KDNSuccessResponse {
public:
    KDNLoadSessionSuccessResponse(int httpStatusCode, std::optional<QVariantMap> responseDictionary);

    const KDNetworkSession &session() const { return m_session; }

    // The response, or null when the reply has no "runSessions" object with a usable "id".
    static std::shared_ptr<KDNLoadSessionSuccessResponse> fromReply(int httpStatusCode,
                                                                    const std::optional<QVariantMap> &responseDictionary);
    static KDNetworkSession sessionFromDictionary(const QVariantMap &runSession);
    // The four keys, each taken when present and not null.
    static KDNetworkSensorHardwareInfo sensorHardwareInfoForDictionary(const QVariantMap &dictionary);

private:
    KDNetworkSession m_session;
};
