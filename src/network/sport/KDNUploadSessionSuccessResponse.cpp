#include "network/sport/KDNUploadSessionSuccessResponse.h"

#include "network/engine/KDNJson.h"

namespace {
const QString kRunSessionId = QStringLiteral("runSessionId");
}

KDNUploadSessionSuccessResponse::KDNUploadSessionSuccessResponse(int httpStatusCode, std::optional<QVariantMap> responseDictionary)
    : KDNSuccessResponse(httpStatusCode, std::move(responseDictionary))
    , m_globalSessionId(KDNJson::longLong(dictionary(), kRunSessionId))
{
}

std::shared_ptr<KDNUploadSessionSuccessResponse> KDNUploadSessionSuccessResponse::fromReply(
    int httpStatusCode, const std::optional<QVariantMap> &responseDictionary)
{
    const QVariant id = responseDictionary ? responseDictionary->value(kRunSessionId) : QVariant();
    if (!KDNJson::isIntegral(id) || KDNJson::longLongValue(id) <= 0)
        return nullptr;
    return std::make_shared<KDNUploadSessionSuccessResponse>(httpStatusCode, responseDictionary);
}
