#include "network/heartrate/KDNSyncHeartRateMeasurementsSuccessResponse.h"

#include "network/engine/KDNJson.h"
#include "network/engine/KDNReplyValue.h"

namespace {
QDateTime timeIfPresent(const QVariantMap &map, const QString &key, bool *ok)
{
    return KDNJson::isPresent(map, key) ? KDNReplyValue::serverTime(map.value(key), ok) : QDateTime();
}

std::optional<int> intIfPresent(const QVariantMap &map, const QString &key, bool *ok)
{
    if (!KDNJson::isPresent(map, key))
        return std::nullopt;
    return KDNReplyValue::intValue(map.value(key), ok);
}

KDNetworkHeartRateMeasurement measurementFromGroup(const QVariantMap &group, bool *ok)
{
    KDNetworkHeartRateMeasurement measurement;
    const qint64 id = KDNReplyValue::longLong(group.value(QStringLiteral("id")), ok);
    if (id <= 0)
        *ok = false;
    measurement.setServerId(id);
    measurement.setDeletedAt(timeIfPresent(group, QStringLiteral("deletedAt"), ok));
    measurement.setDate(timeIfPresent(group, QStringLiteral("date"), ok));
    measurement.setUpdatedAt(timeIfPresent(group, QStringLiteral("updatedAt"), ok));
    if (!KDNJson::isPresent(group, QStringLiteral("measures")))
        return measurement;
    const QVariantMap measures = KDNJson::map(group, QStringLiteral("measures"));
    measurement.setHeartRateValue(intIfPresent(measures, QStringLiteral("heartRate"), ok));
    measurement.setMeasurementType(intIfPresent(measures, QStringLiteral("measurementType"), ok));
    measurement.setFeelingId(intIfPresent(measures, QStringLiteral("feelingId"), ok));
    if (const std::optional<int> duration = intIfPresent(measures, QStringLiteral("measurementDuration"), ok))
        measurement.setMeasurementDuration(double(*duration));
    if (KDNJson::isPresent(measures, QStringLiteral("temperature")))
        measurement.setTemperature(double(KDNReplyValue::floatValue(measures.value(QStringLiteral("temperature")), ok)));
    if (KDNJson::isPresent(measures, QStringLiteral("notes"))) {
        // Present: a text, even an empty one (a null text would keep the stored note).
        const QString notes = KDNReplyValue::string(measures.value(QStringLiteral("notes")));
        measurement.setNotes(notes.isNull() ? QStringLiteral("") : notes);
    }
    return measurement;
}
}

std::shared_ptr<KDNSyncHeartRateMeasurementsSuccessResponse> KDNSyncHeartRateMeasurementsSuccessResponse::fromReply(
    int httpStatusCode, const std::optional<QVariantMap> &responseDictionary)
{
    std::shared_ptr<KDNSyncHeartRateMeasurementsSuccessResponse> response(
        new KDNSyncHeartRateMeasurementsSuccessResponse(httpStatusCode, responseDictionary));
    const QVariantMap reply = response->dictionary();
    bool ok = true;
    response->m_serverSyncDate = KDNReplyValue::serverTime(reply.value(QStringLiteral("now")), &ok);
    for (const QVariant &element : KDNJson::list(reply, QStringLiteral("measureGroups")))
        response->m_updatedHeartRateMeasurements.append(measurementFromGroup(KDNJson::mapValue(element), &ok));
    return ok ? response : nullptr;
}
