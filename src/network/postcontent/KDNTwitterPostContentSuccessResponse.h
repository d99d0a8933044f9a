#pragma once
// The server's tweet: its text ("message"). Immutable.
#include "network/engine/KDNSuccessResponse.h"

#include <memory>

class KDNTwitterPostContentSuccessResponse : public KDNSuccessResponse {
public:
    // Null unless "message" is a text.
    static std::shared_ptr<KDNTwitterPostContentSuccessResponse> fromReply(int httpStatusCode,
                                                                           const std::optional<QVariantMap> &responseDictionary);

    QString message() const { return m_message; }

private:
    using KDNSuccessResponse::KDNSuccessResponse;

    QString m_message;
};
