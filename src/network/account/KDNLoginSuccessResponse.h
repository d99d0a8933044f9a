#pragma once
// The reply to a login: the server's id of the user ("userId"). Immutable.
#include "network/engine/KDNSuccessResponse.h"

#include <memory>

class KDNLoginSuccessResponse : public KDNSuccessResponse {
public:
    KDNLoginSuccessResponse(int httpStatusCode, std::optional<QVariantMap> responseDictionary);

    quint64 globalUserId() const { return m_globalUserId; }

    // The response, or null when the reply has no server id (a whole number from 1 to 2^63 - 1) as
    // "userId" (a failed login).
    static std::shared_ptr<KDNLoginSuccessResponse> fromReply(int httpStatusCode, const std::optional<QVariantMap> &responseDictionary);

private:
    quint64 m_globalUserId = 0;
};
