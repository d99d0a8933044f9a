#include "network/account/KDNRegisterSuccessResponse.h"

#include "network/engine/KDNJson.h"

KDNRegisterSuccessResponse::KDNRegisterSuccessResponse(int httpStatusCode, std::optional<QVariantMap> responseDictionary)
    : KDNSuccessResponse(httpStatusCode, std::move(responseDictionary))
    , m_globalUserId(KDNJson::longLongValue(dictionary().value(QStringLiteral("userId"))))
{
}

std::shared_ptr<KDNRegisterSuccessResponse> KDNRegisterSuccessResponse::fromReply(int httpStatusCode,
                                                                                   const std::optional<QVariantMap> &responseDictionary)
{
    const QVariant userId = responseDictionary ? responseDictionary->value(QStringLiteral("userId")) : QVariant();
    if (!KDNJson::isIntegral(userId) || KDNJson::longLongValue(userId) <= 0)
        return nullptr;
    return std::make_shared<KDNRegisterSuccessResponse>(httpStatusCode, responseDictionary);
}
