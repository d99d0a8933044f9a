/*
 * Defines the achievement synchronisation request: the constructor fixes its path, its method and
 * a body built from the last update time, and each successful reply is parsed into the
 * gamification response.
 */
#include "network/gamification/KDServerRequestGamificationSync.h"

#include "network/engine/KDServerTimestamp.h"
#include "network/gamification/KDNetworkGamificationDataSuccessResponse.h"

namespace {
QVariantMap syncBody(const QDateTime &lastUpdatedAt)
{
    // An invalid time is sent as the text "0" rather than left out, so the body always carries
    // lastUpdatedAt.
    const QString text = lastUpdatedAt.isValid() ? KDServerTimestamp::serverTimestampString(lastUpdatedAt) : QStringLiteral("0");
    return {{QStringLiteral("lastUpdatedAt"), text}};
}
}

KDServerRequestGamificationSync::KDServerRequestGamificationSync(const QDateTime &lastUpdatedAt)
    : KDServerOperation(QStringLiteral("/users/gamification/sync"), QStringLiteral("POST"), syncBody(lastUpdatedAt))
{
}

std::shared_ptr<KDNSuccessResponse> KDServerRequestGamificationSync::successResponseForHTTPStatusCode(
    int httpStatusCode, const std::optional<QVariantMap> &responseDictionary) const
{
    // A null from fromReply, meaning a "now" that did not fit, is handed straight back to the
    // caller.
    return KDNetworkGamificationDataSuccessResponse::fromReply(httpStatusCode, responseDictionary);
}
