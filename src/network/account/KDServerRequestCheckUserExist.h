#pragma once
// Ask whether an e-mail address or a social-network user id has an account
// (POST "/auth/checkUserExist"): {"email"} when an e-mail is given, else {"fbUserId"}.
#include "network/engine/KDServerOperation.h"

class KDServerRequestCheckUserExist : public KDServerOperation {
public:
    KDServerRequestCheckUserExist(const QString &email, const QString &facebookUserId);
    // Runs on the engine's account queue.
    bool isAccountRequest() const override { return true; }

    std::shared_ptr<KDNSuccessResponse> successResponseForHTTPStatusCode(
        int httpStatusCode, const std::optional<QVariantMap> &responseDictionary) const override;
};
