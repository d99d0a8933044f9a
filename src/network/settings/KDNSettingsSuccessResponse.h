#pragma once
// The reply to the settings request: the two flags, each from its member ("showRateDialog",
// "enableCrossPromoScreen") when present, else its default (YES and NO). Immutable.
#include "network/engine/KDNSuccessResponse.h"
#include "network/settings/KDNetworkSettings.h"

class KDNSettingsSuccessResponse : public KDNSuccessResponse {
public:
    KDNSettingsSuccessResponse(int httpStatusCode, std::optional<QVariantMap> responseDictionary);

    const KDNetworkSettings &settings() const { return m_settings; }

private:
    KDNetworkSettings m_settings;
};
