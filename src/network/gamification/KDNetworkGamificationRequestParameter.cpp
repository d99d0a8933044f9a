/*
 * Gives the parameter as a dictionary: a single lastUpdatedAt entry as server-time text, or an
 * empty map when no time is set.
 */
#include "network/gamification/KDNetworkGamificationRequestParameter.h"

#include "network/engine/KDServerTimestamp.h"

QVariantMap KDNetworkGamificationRequestParameter::dictionary() const
{
    if (!lastUpdatedAt.isValid())
        return {};
    return {{QStringLiteral("lastUpdatedAt"), KDServerTimestamp::serverTimestampString(lastUpdatedAt)}};
}
