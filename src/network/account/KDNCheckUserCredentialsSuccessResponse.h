#pragma once
// The reply to "does this e-mail address or social-network user have an account": true exactly
// when the reply's "exists" is the string "true". Immutable.
#include "network/engine/KDNSuccessResponse.h"

class KDNCheckUserCredentialsSuccessResponse : public KDNSuccessResponse {
public:
    KDNCheckUserCredentialsSuccessResponse(int httpStatusCode, std::optional<QVariantMap> responseDictionary);

    bool credentialExists() const { return m_credentialExists; }

private:
    bool m_credentialExists = false;
};
