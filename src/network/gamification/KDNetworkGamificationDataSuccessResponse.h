#pragma once
// The reply to the achievement synchronisation: the server's "now" and the badges and exercise
// records that changed since the time sent. A 204 reply (nothing new) has neither; an empty or
// missing list reads as empty. Immutable.
//
// Read from every item: "entityType", "entityId", "resourceType", "resourceId",
// "resourceTimestamp", "resourceVersionCreated" and the objects "content" and "state" (absent when
// missing, null or empty); inside them the texts, the "translations", "stateAssetBaseUrls" and
// "stateReached" objects and the "values" list (see the value classes). An item that is malformed
// is skipped with a console line and the others are taken: no object, no positive "resourceId", or
// an id, number or time that does not fit its field (beyond 64 bits, the years 1 to 9999). A "now"
// that is no server time makes the whole reply unreadable (`fromReply` answers null).
#include "network/engine/KDNSuccessResponse.h"
#include "network/gamification/KDNetworkGamificationData.h"

#include <QDateTime>
#include <QList>

#include <memory>

class KDNetworkGamificationDataSuccessResponse : public KDNSuccessResponse {
public:
    // Null when "now" is out of range.
    static std::shared_ptr<KDNetworkGamificationDataSuccessResponse> fromReply(
        int httpStatusCode, const std::optional<QVariantMap> &responseDictionary);

    QDateTime now() const { return m_now; } // invalid when the reply had none
    const QList<KDNetworkGamificationData> &badges() const { return m_badges; }
    const QList<KDNetworkGamificationData> &records() const { return m_records; }

private:
    KDNetworkGamificationDataSuccessResponse(int httpStatusCode, std::optional<QVariantMap> responseDictionary);

    QDateTime m_now;
    QList<KDNetworkGamificationData> m_badges;
    QList<KDNetworkGamificationData> m_records;
};
