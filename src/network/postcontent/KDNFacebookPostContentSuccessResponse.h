#pragma once
// The server's Facebook post: its link ("url", an http or https address) and the post's parameters
// ("post", an object of texts), which the sharing screens copy into the post. Immutable.
#include "network/engine/KDNSuccessResponse.h"

#include <memory>

class KDNFacebookPostContentSuccessResponse : public KDNSuccessResponse {
public:
    // Null unless "url" is an http or https address and "post" an object whose values are texts.
    static std::shared_ptr<KDNFacebookPostContentSuccessResponse> fromReply(int httpStatusCode,
                                                                            const std::optional<QVariantMap> &responseDictionary);

    QString serverURLString() const { return m_serverURLString; }
    const QVariantMap &parametersDictionary() const { return m_parametersDictionary; }

    // True for a text that is an absolute http or https address with a host.
    static bool isWebAddress(const QVariant &value);
    // The value when it is an object whose values are all texts.
    static std::optional<QVariantMap> textObject(const QVariant &value);

private:
    using KDNSuccessResponse::KDNSuccessResponse;

    QString m_serverURLString;
    QVariantMap m_parametersDictionary;
};
