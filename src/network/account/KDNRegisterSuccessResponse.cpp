/*
 * Reads the new account's server id from a registration reply; fromReply returns null instead of a
 * response when the reply has no valid id.
 */
#include "network/account/KDNRegisterSuccessResponse.h"

#include "network/engine/KDNReplyValue.h"

KDNRegisterSuccessResponse::KDNRegisterSuccessResponse(int httpStatusCode, std::optional<QVariantMap> responseDictionary)
    : KDNSuccessResponse(httpStatusCode, std::move(responseDictionary))
    , m_globalUserId(static_cast<qint64>(KDNReplyValue::serverId(dictionary().value(QStringLiteral("userId"))).value_or(0)))
{
}

std::shared_ptr<KDNRegisterSuccessResponse> KDNRegisterSuccessResponse::fromReply(int httpStatusCode,
                                                                                   const std::optional<QVariantMap> &responseDictionary)
{
    if (!responseDictionary || !KDNReplyValue::serverId(responseDictionary->value(QStringLiteral("userId"))))
        return nullptr;
    return std::make_shared<KDNRegisterSuccessResponse>(httpStatusCode, responseDictionary);
}
