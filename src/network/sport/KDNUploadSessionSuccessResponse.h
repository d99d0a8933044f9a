#pragma once
// The reply to either session upload: the server's id of the session from "runSessionId", read by
// the strict id reader (KDNReplyValue::serverId): a whole number from 1 to 2^63 - 1, else 0. A 2xx
// reply without such an id is not a success (the session's id would be lost). An achievement entry
// ("gamification") stays in the dictionary for the achievement module. Immutable.
#include "network/engine/KDNSuccessResponse.h"

#include <memory>

class KDNUploadSessionSuccessResponse : public KDNSuccessResponse {
public:
    KDNUploadSessionSuccessResponse(int httpStatusCode, std::optional<QVariantMap> responseDictionary);

    qint64 globalSessionId() const { return m_globalSessionId; }

    // The response, or null when the reply has no usable "runSessionId".
    static std::shared_ptr<KDNUploadSessionSuccessResponse> fromReply(int httpStatusCode,
                                                                      const std::optional<QVariantMap> &responseDictionary);

private:
    qint64 m_globalSessionId = 0;
};
