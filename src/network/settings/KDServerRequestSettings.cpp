/*
 * Requests the settings with a GET that has no body and turns every reply into a settings
 * response.
 */
#include "network/settings/KDServerRequestSettings.h"

#include "network/settings/KDNSettingsSuccessResponse.h"

KDServerRequestSettings::KDServerRequestSettings()
    : KDServerOperation(QStringLiteral("/settings/apps"), QStringLiteral("GET"), std::nullopt)
{
    setMaximumReplyBytes(kAccountReplyBytes);
}

std::shared_ptr<KDNSuccessResponse> KDServerRequestSettings::successResponseForHTTPStatusCode(
    int httpStatusCode, const std::optional<QVariantMap> &responseDictionary) const
{
    // Never null: a reply that lacks either flag still succeeds, with that flag at its default.
    return std::make_shared<KDNSettingsSuccessResponse>(httpStatusCode, responseDictionary);
}
