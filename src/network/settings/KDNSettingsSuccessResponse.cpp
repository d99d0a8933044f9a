/*
 * Reads the two settings flags from the reply in the constructor. A flag whose key is absent keeps
 * its KDNetworkSettings default.
 */
#include "network/settings/KDNSettingsSuccessResponse.h"

#include "network/engine/KDNReplyValue.h"

KDNSettingsSuccessResponse::KDNSettingsSuccessResponse(int httpStatusCode, std::optional<QVariantMap> responseDictionary)
    : KDNSuccessResponse(httpStatusCode, std::move(responseDictionary))
{
    const QVariantMap reply = dictionary();
    // Presence is decided by contains, so a key sent with any value is read through
    // KDNReplyValue::flag instead of keeping its default.
    if (reply.contains(QStringLiteral("showRateDialog")))
        m_settings.showRateDialog = KDNReplyValue::flag(reply.value(QStringLiteral("showRateDialog")));
    if (reply.contains(QStringLiteral("enableCrossPromoScreen")))
        m_settings.enableCrossPromoScreen = KDNReplyValue::flag(reply.value(QStringLiteral("enableCrossPromoScreen")));
}
