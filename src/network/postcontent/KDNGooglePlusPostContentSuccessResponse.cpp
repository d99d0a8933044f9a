/*
 * Checks a Google+ post reply and builds the response only when both the link and the text pass.
 * The address test is the one the Facebook response uses.
 */
#include "network/postcontent/KDNGooglePlusPostContentSuccessResponse.h"

#include "network/postcontent/KDNFacebookPostContentSuccessResponse.h"

std::shared_ptr<KDNGooglePlusPostContentSuccessResponse> KDNGooglePlusPostContentSuccessResponse::fromReply(
    int httpStatusCode, const std::optional<QVariantMap> &responseDictionary)
{
    const QVariantMap reply = responseDictionary.value_or(QVariantMap());
    const QVariant url = reply.value(QStringLiteral("url"));
    const QVariant message = reply.value(QStringLiteral("message"));
    // A missing reply reads as an empty map, and absent values fail both tests. An empty message
    // string passes; a number in "message" does not.
    if (!KDNFacebookPostContentSuccessResponse::isWebAddress(url) || message.typeId() != QMetaType::QString)
        return nullptr;
    std::shared_ptr<KDNGooglePlusPostContentSuccessResponse> response(
        new KDNGooglePlusPostContentSuccessResponse(httpStatusCode, responseDictionary));
    response->m_serverURLString = url.toString();
    response->m_message = message.toString();
    return response;
}
