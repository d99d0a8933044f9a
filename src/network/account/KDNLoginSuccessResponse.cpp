/*
 * Reads the server's user id from a login reply; fromReply returns null instead of a response when
 * the reply has no valid id.
 */
#include "network/account/KDNLoginSuccessResponse.h"

#include "network/engine/KDNReplyValue.h"

KDNLoginSuccessResponse::KDNLoginSuccessResponse(int httpStatusCode, std::optional<QVariantMap> responseDictionary)
    : KDNSuccessResponse(httpStatusCode, std::move(responseDictionary))
    , m_globalUserId(KDNReplyValue::serverId(dictionary().value(QStringLiteral("userId"))).value_or(0))
{
}

std::shared_ptr<KDNLoginSuccessResponse> KDNLoginSuccessResponse::fromReply(int httpStatusCode,
                                                                             const std::optional<QVariantMap> &responseDictionary)
{
    if (!responseDictionary || !KDNReplyValue::serverId(responseDictionary->value(QStringLiteral("userId"))))
        return nullptr;
    return std::make_shared<KDNLoginSuccessResponse>(httpStatusCode, responseDictionary);
}
