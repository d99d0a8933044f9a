#pragma once
// The server's Facebook post: its link ("url", an http or https address; none or empty when the
// post goes to the user's feed) and the post's parameters ("post", an object of texts), which the
// sharing screens copy into the post. Immutable.
#include "network/engine/KDNSuccessResponse.h"

#include <memory>

class KDNFacebookPostContentSuccessResponse : public KDNSuccessResponse {
public:
    // Null unless "post" is an object whose values are texts and "url", when given and not empty,
    // an http or https address.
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
