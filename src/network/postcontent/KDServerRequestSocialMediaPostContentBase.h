#pragma once
// The contents of a social-network post, written by the server from the facts the client sends
// (POST "/socialMedia/v2/sportSession/<community word>": "facebook", "twitter" or "gplus").
//
// Body {"postKey": the key, "parameters": the facts}; a user message, when given (even an empty
// one), goes into the parameters as "message". The reply is read by the community: a
// KDNFacebookPostContentSuccessResponse, a KDNTwitterPostContentSuccessResponse or a
// KDNGooglePlusPostContentSuccessResponse. A reply that is not what the community needs (texts
// that are no strings, a link without an http or https address, another community) is an error
// response, never a post.
#include "network/engine/KDServerOperation.h"

#include <optional>

class KDServerRequestSocialMediaPostContentBase : public KDServerOperation {
public:
    enum CommunityType { Facebook = 0, Twitter = 1, GooglePlus = 2 };

    KDServerRequestSocialMediaPostContentBase(int communityType, const std::optional<QString> &userMessage,
                                              const QString &postKey, QVariantMap parameters);

    int communityType() const { return m_communityType; }
    // "facebook", "twitter", "gplus"; the empty text for any other value.
    static QString communityWord(int communityType);

    std::shared_ptr<KDNSuccessResponse> successResponseForHTTPStatusCode(
        int httpStatusCode, const std::optional<QVariantMap> &responseDictionary) const override;

private:
    int m_communityType;
};
