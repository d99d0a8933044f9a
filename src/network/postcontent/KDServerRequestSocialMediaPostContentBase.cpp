/*
 * Builds the request that every post-content request shares. The constructor turns community, key,
 * message and parameters into the path and the body, and the reply is handed to the parser of that
 * same community. Subclasses supply only the key and the parameters, so the community chosen here
 * fixes both where the request goes and how its reply is read.
 */
#include "network/postcontent/KDServerRequestSocialMediaPostContentBase.h"

#include "network/postcontent/KDNFacebookPostContentSuccessResponse.h"
#include "network/postcontent/KDNGooglePlusPostContentSuccessResponse.h"
#include "network/postcontent/KDNTwitterPostContentSuccessResponse.h"

namespace {
QVariantMap postBody(const std::optional<QString> &userMessage, const QString &postKey, QVariantMap parameters)
{
    // The message is added to this copy only and replaces any "message" the parameters already
    // had; an empty message is still inserted.
    if (userMessage)
        parameters.insert(QStringLiteral("message"), *userMessage);
    return {{QStringLiteral("postKey"), postKey}, {QStringLiteral("parameters"), parameters}};
}
}

KDServerRequestSocialMediaPostContentBase::KDServerRequestSocialMediaPostContentBase(int communityType,
                                                                                     const std::optional<QString> &userMessage,
                                                                                     const QString &postKey,
                                                                                     QVariantMap parameters)
    : KDServerOperation(QStringLiteral("/socialMedia/v2/sportSession/") + communityWord(communityType), QStringLiteral("POST"),
                        postBody(userMessage, postKey, std::move(parameters)))
    , m_communityType(communityType)
{
    // Sets the reply limit to kAccountReplyBytes, the same value the settings request uses.
    setMaximumReplyBytes(kAccountReplyBytes);
}

QString KDServerRequestSocialMediaPostContentBase::communityWord(int communityType)
{
    switch (communityType) {
    case Facebook:
        return QStringLiteral("facebook");
    case Twitter:
        return QStringLiteral("twitter");
    case GooglePlus:
        return QStringLiteral("gplus");
    default:
        // An unknown community yields the empty word, so the path ends right after
        // "sportSession/".
        return QString();
    }
}

std::shared_ptr<KDNSuccessResponse> KDServerRequestSocialMediaPostContentBase::successResponseForHTTPStatusCode(
    int httpStatusCode, const std::optional<QVariantMap> &responseDictionary) const
{
    switch (m_communityType) {
    case Facebook:
        return KDNFacebookPostContentSuccessResponse::fromReply(httpStatusCode, responseDictionary);
    case Twitter:
        return KDNTwitterPostContentSuccessResponse::fromReply(httpStatusCode, responseDictionary);
    case GooglePlus:
        return KDNGooglePlusPostContentSuccessResponse::fromReply(httpStatusCode, responseDictionary);
    default:
        // An unknown community has no parser, so its reply never becomes a post.
        return nullptr;
    }
}
