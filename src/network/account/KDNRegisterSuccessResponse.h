#pragma once
// The reply to a registration: the new account's server id ("userId"). Immutable.
#include "network/engine/KDNSuccessResponse.h"

#include <memory>

class KDNRegisterSuccessResponse : public KDNSuccessResponse {
public:
    KDNRegisterSuccessResponse(int httpStatusCode, std::optional<QVariantMap> responseDictionary);

    qint64 globalUserId() const { return m_globalUserId; }

    // The response, or null when the reply has no server id (a whole number from 1 to 2^63 - 1) as
    // "userId".
    static std::shared_ptr<KDNRegisterSuccessResponse> fromReply(int httpStatusCode, const std::optional<QVariantMap> &responseDictionary);

private:
    qint64 m_globalUserId = 0;
};
