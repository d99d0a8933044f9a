/*
 * Reads a heart-rate upload reply into one summary per group, in two passes. The first pass keeps
 * each well-formed group and counts how often every server id appears, and the second drops every
 * summary whose id appears more than once. Each dropped group adds one to skippedGroupCount and
 * writes a console line.
 */
#include "network/heartrate/KDNUploadHeartRateMeasurementsSuccessResponse.h"

#include "network/engine/KDNJson.h"
#include "network/engine/KDNReplyValue.h"
#include "platform/ConsoleLog.h"

#include <QHash>

namespace {
void skipped(const QString &why)
{
    ConsoleLog::log(QStringLiteral("Heart-rate upload: a group of the reply is skipped: %1").arg(why));
}
}

std::shared_ptr<KDNUploadHeartRateMeasurementsSuccessResponse> KDNUploadHeartRateMeasurementsSuccessResponse::fromReply(
    int httpStatusCode, const std::optional<QVariantMap> &responseDictionary)
{
    std::shared_ptr<KDNUploadHeartRateMeasurementsSuccessResponse> response(
        new KDNUploadHeartRateMeasurementsSuccessResponse(httpStatusCode, responseDictionary));
    QList<KDNHeartRateMeasurementSummary> summaries;
    QHash<qint64, int> uses;
    for (const QVariant &element : KDNJson::list(response->dictionary(), QStringLiteral("measureGroups"))) {
        const QVariantMap group = KDNJson::mapValue(element);
        const std::optional<QDateTime> date = KDNReplyValue::strictServerTime(group.value(QStringLiteral("date")));
        const std::optional<quint64> id = KDNReplyValue::serverId(group.value(QStringLiteral("id")));
        // A missing update time reads as 1970, as a null does: the id is what the measurement needs.
        const std::optional<QDateTime> updatedAt = KDNJson::isPresent(group, QStringLiteral("updatedAt"))
            ? KDNReplyValue::strictServerTime(group.value(QStringLiteral("updatedAt")))
            : QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
        // All members are read before the object check; an element that is no object fails here
        // because its members cannot be read from it.
        if (element.typeId() != QMetaType::QVariantMap || !date || !id || !updatedAt) {
            ++response->m_skippedGroupCount;
            skipped(QStringLiteral("no object with a server time \"date\", a positive \"id\" and, when given, a server time \"updatedAt\""));
            continue;
        }
        KDNHeartRateMeasurementSummary summary;
        summary.date = *date;
        summary.serverId = qint64(*id);
        summary.updatedAt = *updatedAt;
        summaries.append(summary);
        // The id counts must be complete before any summary is kept, which is why the duplicate
        // check waits for a second pass.
        ++uses[summary.serverId];
    }
    for (const KDNHeartRateMeasurementSummary &summary : summaries) {
        // Ids 5, 7 and 5 give the counts {5: 2, 7: 1}, so both groups with 5 are skipped (two more
        // skipped) and only the group with 7 is kept.
        if (uses.value(summary.serverId) > 1) {
            ++response->m_skippedGroupCount;
            skipped(QStringLiteral("the id %1 is given to %2 measurements").arg(summary.serverId).arg(uses.value(summary.serverId)));
            continue;
        }
        response->m_measureSummaries.append(summary);
    }
    return response;
}
