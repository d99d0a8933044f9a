#pragma once
// The server's Google+ post: its link ("url", an http or https address) and text ("message").
// Immutable.
#include "network/engine/KDNSuccessResponse.h"

#include <memory>

class KDNGooglePlusPostContentSuccessResponse : public KDNSuccessResponse {
public:
    // Null unless "url" is an http or https address and "message" a text.
    static std::shared_ptr<KDNGooglePlusPostContentSuccessResponse> fromReply(int httpStatusCode,
                                                                              const std::optional<QVariantMap> &responseDictionary);

    QString serverURLString() const { return m_serverURLString; }
    QString message() const { return m_message; }

private:
    using KDNSuccessResponse::KDNSuccessResponse;

    QString m_serverURLString;
    QString m_message;
};
