#pragma once
// The application settings (GET "/settings/apps", no body), answered as KDNSettingsSuccessResponse.
#include "network/engine/KDServerOperation.h"

class KDServerRequestSettings : public KDServerOperation {
public:
    KDServerRequestSettings();

    std::shared_ptr<KDNSuccessResponse> successResponseForHTTPStatusCode(
        int httpStatusCode, const std::optional<QVariantMap> &responseDictionary) const override;
};
