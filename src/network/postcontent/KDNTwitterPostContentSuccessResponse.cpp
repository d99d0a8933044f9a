/*
 * Checks that the Twitter reply's "message" is a string, and only then builds the response that
 * holds it.
 */
#include "network/postcontent/KDNTwitterPostContentSuccessResponse.h"

std::shared_ptr<KDNTwitterPostContentSuccessResponse> KDNTwitterPostContentSuccessResponse::fromReply(
    int httpStatusCode, const std::optional<QVariantMap> &responseDictionary)
{
    const QVariant message = responseDictionary.value_or(QVariantMap()).value(QStringLiteral("message"));
    // A missing reply or key gives an invalid variant, so the result is null; an empty string is
    // still accepted.
    if (message.typeId() != QMetaType::QString)
        return nullptr;
    std::shared_ptr<KDNTwitterPostContentSuccessResponse> response(
        new KDNTwitterPostContentSuccessResponse(httpStatusCode, responseDictionary));
    response->m_message = message.toString();
    return response;
}
