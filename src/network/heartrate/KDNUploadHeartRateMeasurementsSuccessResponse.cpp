#include "network/heartrate/KDNUploadHeartRateMeasurementsSuccessResponse.h"

#include "network/engine/KDNJson.h"
#include "network/engine/KDNReplyValue.h"

std::shared_ptr<KDNUploadHeartRateMeasurementsSuccessResponse> KDNUploadHeartRateMeasurementsSuccessResponse::fromReply(
    int httpStatusCode, const std::optional<QVariantMap> &responseDictionary)
{
    std::shared_ptr<KDNUploadHeartRateMeasurementsSuccessResponse> response(
        new KDNUploadHeartRateMeasurementsSuccessResponse(httpStatusCode, responseDictionary));
    bool ok = true;
    for (const QVariant &element : KDNJson::list(response->dictionary(), QStringLiteral("measureGroups"))) {
        const QVariantMap group = KDNJson::mapValue(element);
        KDNHeartRateMeasurementSummary summary;
        summary.date = KDNReplyValue::serverTime(group.value(QStringLiteral("date")), &ok);
        summary.serverId = KDNReplyValue::longLong(group.value(QStringLiteral("id")), &ok);
        summary.updatedAt = KDNReplyValue::serverTime(group.value(QStringLiteral("updatedAt")), &ok);
        if (summary.serverId <= 0)
            ok = false;
        response->m_measureSummaries.append(summary);
    }
    return ok ? response : nullptr;
}
