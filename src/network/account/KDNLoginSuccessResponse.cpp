#include "network/account/KDNLoginSuccessResponse.h"

#include "network/engine/KDNJson.h"

KDNLoginSuccessResponse::KDNLoginSuccessResponse(int httpStatusCode, std::optional<QVariantMap> responseDictionary)
    : KDNSuccessResponse(httpStatusCode, std::move(responseDictionary))
    , m_globalUserId(KDNJson::unsignedLongLongValue(dictionary().value(QStringLiteral("userId"))))
{
}

std::shared_ptr<KDNLoginSuccessResponse> KDNLoginSuccessResponse::fromReply(int httpStatusCode,
                                                                             const std::optional<QVariantMap> &responseDictionary)
{
    const QVariant userId = responseDictionary ? responseDictionary->value(QStringLiteral("userId")) : QVariant();
    if (!KDNJson::isIntegral(userId) || KDNJson::longLongValue(userId) <= 0)
        return nullptr;
    return std::make_shared<KDNLoginSuccessResponse>(httpStatusCode, responseDictionary);
}
