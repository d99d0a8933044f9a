/*
 * Reads a heart-rate synchronisation reply into the server's time and one wire measurement per
 * group. fromReply refuses the whole reply when "now" does not fit, then gives each element of
 * measureGroups to a fresh GroupReader; a group the reader rejects is counted and logged with the
 * reason, and the rest are kept in order. The reader keeps reading past a malformed member and
 * remembers only the first one in m_bad, then turns that note into a rejection after the
 * heart-rate check.
 */
#include "network/heartrate/KDNSyncHeartRateMeasurementsSuccessResponse.h"

#include "network/engine/KDNJson.h"
#include "network/engine/KDNReplyValue.h"
#include "platform/ConsoleLog.h"
#include "sensor/KDFHeartRateDecoder.h"

namespace {
// Reads one group; on a malformed one answers nothing and says why.
class GroupReader {
public:
    explicit GroupReader(const QVariant &element) : m_element(element) {}

    // Structural faults (no object, no positive id, "measures" no object) end the read at once;
    // member faults are only noted and decided at the end.
    std::optional<KDNetworkHeartRateMeasurement> read()
    {
        if (m_element.typeId() != QMetaType::QVariantMap)
            return fail(QStringLiteral("a group is no object"));
        const QVariantMap group = m_element.toMap();
        const std::optional<quint64> id = KDNReplyValue::serverId(group.value(QStringLiteral("id")));
        if (!id)
            return fail(QStringLiteral("a group has no positive id"));
        KDNetworkHeartRateMeasurement measurement;
        measurement.setServerId(qint64(*id));
        measurement.setDeletedAt(time(group, QStringLiteral("deletedAt")));
        measurement.setDate(time(group, QStringLiteral("date")));
        measurement.setUpdatedAt(time(group, QStringLiteral("updatedAt")));
        if (KDNJson::isPresent(group, QStringLiteral("measures"))) {
            const QVariant value = group.value(QStringLiteral("measures"));
            if (value.typeId() != QMetaType::QVariantMap)
                return fail(QStringLiteral("group %1: \"measures\" is no object").arg(*id));
            readMeasures(value.toMap(), measurement);
        }
        // The heart-rate check runs before m_bad is looked at, so a group with both a bad member
        // and an implausible heart rate is logged for the heart rate.
        if (const std::optional<int> heartRate = measurement.heartRateValue();
            heartRate && !KDNSyncHeartRateMeasurementsSuccessResponse::isPlausibleHeartRate(*heartRate))
            return fail(QStringLiteral("group %1: the heart rate %2 is outside %3 to %4")
                            .arg(*id)
                            .arg(*heartRate)
                            .arg(KDFHeartRateDecoder::minHeartRate())
                            .arg(KDFHeartRateDecoder::maxHeartRate()));
        if (!m_bad.isEmpty())
            return fail(QStringLiteral("group %1: %2").arg(*id).arg(m_bad));
        return measurement;
    }

    QString why() const { return m_why; }

private:
    std::optional<KDNetworkHeartRateMeasurement> fail(const QString &why)
    {
        m_why = why;
        return std::nullopt;
    }
    void bad(const QString &key)
    {
        // Only the first malformed key is kept, so a group with several bad members names the
        // first one read.
        if (m_bad.isEmpty())
            m_bad = QStringLiteral("\"%1\" is malformed").arg(key);
    }

    QDateTime time(const QVariantMap &map, const QString &key)
    {
        // A missing or null member gives an invalid time without marking the group; only a present
        // value that is no strict server time marks it bad.
        if (!KDNJson::isPresent(map, key))
            return {};
        const std::optional<QDateTime> time = KDNReplyValue::strictServerTime(map.value(key));
        if (!time)
            bad(key);
        return time.value_or(QDateTime());
    }

    std::optional<int> integer(const QVariantMap &map, const QString &key)
    {
        if (!KDNJson::isPresent(map, key))
            return std::nullopt;
        const std::optional<int> number = KDNReplyValue::strictInt(map.value(key));
        if (!number)
            bad(key);
        return number;
    }

    void readMeasures(const QVariantMap &measures, KDNetworkHeartRateMeasurement &measurement)
    {
        measurement.setHeartRateValue(integer(measures, QStringLiteral("heartRate")));
        measurement.setMeasurementType(integer(measures, QStringLiteral("measurementType")));
        measurement.setFeelingId(integer(measures, QStringLiteral("feelingId")));
        // The duration is read as a whole number and stored as a double: 30 becomes 30.0, while a
        // value that is no whole number marks the group bad and leaves the duration unset.
        if (const std::optional<int> duration = integer(measures, QStringLiteral("measurementDuration")))
            measurement.setMeasurementDuration(double(*duration));
        if (KDNJson::isPresent(measures, QStringLiteral("temperature"))) {
            bool fits = true;
            const QVariant value = measures.value(QStringLiteral("temperature"));
            const float temperature = KDNReplyValue::floatValue(value, &fits);
            // Both checks are needed: strictNumber turns away a value of the wrong JSON type, and
            // fits turns away a number that does not fit a float; either one leaves the
            // temperature unset.
            if (!KDNReplyValue::strictNumber(value) || !fits)
                bad(QStringLiteral("temperature"));
            else
                measurement.setTemperature(double(temperature));
        }
        if (KDNJson::isPresent(measures, QStringLiteral("notes"))) {
            const QVariant value = measures.value(QStringLiteral("notes"));
            // Present: a text, even an empty one (a null text would keep the stored note).
            if (value.typeId() != QMetaType::QString)
                bad(QStringLiteral("notes"));
            else
                measurement.setNotes(value.toString().isNull() ? QStringLiteral("") : value.toString());
        }
    }

    // m_element refers to the caller's loop element, so a reader must not outlive the element it
    // was made for.
    const QVariant &m_element;
    QString m_bad;
    QString m_why;
};
}

bool KDNSyncHeartRateMeasurementsSuccessResponse::isPlausibleHeartRate(qint64 heartRate)
{
    // Besides 0, only the decoder's range passes; with the range 35 to 220, the values 0, 35 and
    // 220 are taken and 34 and 221 are refused.
    return heartRate == 0 || (heartRate >= KDFHeartRateDecoder::minHeartRate() && heartRate <= KDFHeartRateDecoder::maxHeartRate());
}

std::shared_ptr<KDNSyncHeartRateMeasurementsSuccessResponse> KDNSyncHeartRateMeasurementsSuccessResponse::fromReply(
    int httpStatusCode, const std::optional<QVariantMap> &responseDictionary)
{
    std::shared_ptr<KDNSyncHeartRateMeasurementsSuccessResponse> response(
        new KDNSyncHeartRateMeasurementsSuccessResponse(httpStatusCode, responseDictionary));
    const QVariantMap reply = response->dictionary();
    bool ok = true;
    // A missing "now" reads as 1970 and passes; only a "now" that is no server time clears ok and
    // refuses the reply.
    response->m_serverSyncDate = KDNReplyValue::serverTime(reply.value(QStringLiteral("now")), &ok);
    if (!ok)
        return nullptr;
    for (const QVariant &element : KDNJson::list(reply, QStringLiteral("measureGroups"))) {
        // A new reader for each group keeps m_bad and m_why of one group out of the next.
        GroupReader reader(element);
        if (std::optional<KDNetworkHeartRateMeasurement> measurement = reader.read()) {
            response->m_updatedHeartRateMeasurements.append(*measurement);
        } else {
            ++response->m_skippedGroupCount;
            ConsoleLog::log(QStringLiteral("Heart-rate sync: a downloaded group is skipped: %1").arg(reader.why()));
        }
    }
    return response;
}
