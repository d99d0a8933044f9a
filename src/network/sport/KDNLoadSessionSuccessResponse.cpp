/*
 * Reads a loaded session from the reply's "runSessions" object. fromReply checks that the object
 * exists and has a usable id before constructing. The constructor then builds m_session through
 * sessionFromDictionary, which reads the scalar fields first and then one sub-object per kind of
 * data, using small helpers for traces, figures, zone limits and sensors. Optional values are
 * guarded by presence tests, so absent keys leave the KDNetworkSession fields as they were.
 */
#include "network/sport/KDNLoadSessionSuccessResponse.h"

#include "common/KDUnitConverter.h"
#include "network/engine/KDNJson.h"
#include "network/engine/KDNReplyValue.h"
#include "network/trace/KDFTraceConverter.h"

#include <QVariantList>

namespace {

const QString kRunSessions = QStringLiteral("runSessions");

bool has(const QVariantMap &map, const char *key)
{
    return KDNJson::isPresent(map, QLatin1String(key));
}

int intOf(const QVariantMap &map, const char *key)
{
    return KDNJson::intValue(map.value(QLatin1String(key)));
}

// The unpacked trace under "trace", or an empty list when there is none or it does not unpack.
template <typename Sample>
QList<Sample> traceOf(const QVariantMap &data, std::optional<QList<Sample>> (*decode)(const QString &))
{
    // Without a "trace" key the result is an empty list, and the decoder is never called.
    if (!has(data, "trace"))
        return {};
    // A decoder returns nullopt when the text does not unpack, and that also becomes an empty
    // list. The caller goes on reading the other fields.
    return decode(KDNJson::string(data, QStringLiteral("trace"))).value_or(QList<Sample>());
}

std::optional<KDNetworkSensorHardwareInfo> sensorOf(const QVariantMap &data)
{
    // Without a "sensor" key the info stays unset. With one, each of its keys is read separately.
    if (!has(data, "sensor"))
        return std::nullopt;
    return KDNLoadSessionSuccessResponse::sensorHardwareInfoForDictionary(KDNJson::map(data, QStringLiteral("sensor")));
}

// The limits of a zone list: the "min" of the first entries, one per limit but the last, and the
// "max" of the last of those entries. A shorter list leaves the limits as they are.
void readZoneLimits(const QVariantMap &data, std::initializer_list<int *> limits)
{
    const QVariantList zones = KDNJson::list(data, QStringLiteral("zones"));
    // Heart rate passes six limits, so it needs five zones. Mins of 100, 120, 140, 160 and 180 and
    // a last max of 200 give begin 100, zone12 120, zone23 140, zone34 160, zone45 180 and end
    // 200.
    const qsizetype count = qsizetype(limits.size()) - 1;
    // A shorter or absent list leaves every limit untouched; entries beyond the count are ignored.
    if (zones.size() < count)
        return;
    qsizetype i = 0;
    for (int *limit : limits) {
        *limit = i < count ? intOf(KDNJson::mapValue(zones[i]), "min") : intOf(KDNJson::mapValue(zones[count - 1]), "max");
        ++i;
    }
}

// "avg" and "max", each when present.
void readFigures(const QVariantMap &data, int &average, int &maximum)
{
    if (has(data, "avg"))
        average = intOf(data, "avg");
    if (has(data, "max"))
        maximum = intOf(data, "max");
}

} // namespace

KDNLoadSessionSuccessResponse::KDNLoadSessionSuccessResponse(int httpStatusCode, std::optional<QVariantMap> responseDictionary)
    : KDNSuccessResponse(httpStatusCode, std::move(responseDictionary))
    , m_session(sessionFromDictionary(KDNJson::map(dictionary(), kRunSessions)))
{
}

std::shared_ptr<KDNLoadSessionSuccessResponse> KDNLoadSessionSuccessResponse::fromReply(
    int httpStatusCode, const std::optional<QVariantMap> &responseDictionary)
{
    // The check comes before constructing because the constructor reads whatever "runSessions"
    // holds and cannot return null.
    if (!responseDictionary || responseDictionary->value(kRunSessions).typeId() != QMetaType::QVariantMap)
        return nullptr;
    // The strict id reader: a negative id or one beyond 64 bits is no session's id.
    if (!KDNReplyValue::serverId(responseDictionary->value(kRunSessions).toMap().value(QStringLiteral("id"))))
        return nullptr;
    return std::make_shared<KDNLoadSessionSuccessResponse>(httpStatusCode, responseDictionary);
}

KDNetworkSensorHardwareInfo KDNLoadSessionSuccessResponse::sensorHardwareInfoForDictionary(const QVariantMap &dictionary)
{
    KDNetworkSensorHardwareInfo info;
    // Each field is set only when its key is present, so the fields of absent keys stay nullopt.
    const auto read = [&](const char *key, std::optional<QString> &field) {
        if (has(dictionary, key))
            field = KDNJson::string(dictionary, QLatin1String(key));
    };
    read("vendor", info.vendor);
    read("connectionType", info.connectionType);
    read("name", info.name);
    read("firmwareVersion", info.firmwareVersion);
    return info;
}

KDNetworkSession KDNLoadSessionSuccessResponse::sessionFromDictionary(const QVariantMap &runSession)
{
    KDNetworkSession session;
    // fromReply has already checked this id, so the 0 fallback applies only when the constructor
    // is called directly.
    session.globalSessionId = KDNReplyValue::serverId(runSession.value(QStringLiteral("id"))).value_or(0);
    session.startUnixTimestamp = KDNJson::longLong(runSession, QStringLiteral("startTime"));
    session.endUnixTimestamp = KDNJson::longLong(runSession, QStringLiteral("endTime"));
    session.updatedOnServerAt = KDNJson::longLong(runSession, QStringLiteral("updatedAt"));
    session.duration = intOf(runSession, "duration");
    // The distance is read as an integer and only then converted to float.
    session.distance = static_cast<float>(intOf(runSession, "distance"));
    session.sportType = intOf(runSession, "sportTypeId");
    session.kCal = intOf(runSession, "calories");
    session.upwardInMeter = intOf(runSession, "elevationGain");
    session.downwardInMeter = intOf(runSession, "elevationLoss");
    session.manuallyEntered = KDNJson::boolean(runSession, QStringLiteral("manual"));
    // Integer division drops the remainder: 2105 becomes 21.
    session.wheelCircumference = intOf(runSession, "wheelCircumference") / 100;

    if (has(runSession, "additionalInfoData")) {
        const QVariantMap info = KDNJson::map(runSession, QStringLiteral("additionalInfoData"));
        if (has(info, "notes"))
            session.note = KDNJson::string(info, QStringLiteral("notes"));
        if (has(info, "feelingId"))
            session.feeling = intOf(info, "feelingId") - 1;
        if (has(info, "surfaceId"))
            session.surface = intOf(info, "surfaceId") - 1;
        if (has(info, "weatherId"))
            session.weather = intOf(info, "weatherId") - 1;
        if (has(info, "temperature"))
            session.temperature = KDNJson::floatValue(info.value(QStringLiteral("temperature")));
    }

    const QVariantMap gps = KDNJson::map(runSession, QStringLiteral("gpsData"));
    session.locationArray = traceOf(gps, &KDFTraceConverter::decodeGPSTraces);

    const QVariantMap heartRate = KDNJson::map(runSession, QStringLiteral("heartRateData"));
    session.heartRateArray = traceOf(heartRate, &KDFTraceConverter::decodeHeartrateTraces);
    // The figures are read separately from the trace, so a trace that does not unpack does not
    // stop them.
    readFigures(heartRate, session.avgHeartRate, session.maxHeartRate);
    readZoneLimits(heartRate, {&session.heartRateZoneBegin, &session.heartRateZone12, &session.heartRateZone23,
                               &session.heartRateZone34, &session.heartRateZone45, &session.heartRateZoneEnd});
    session.heartRateSensorHardwareInfo = sensorOf(heartRate);

    // Only the sensor is taken from "stepRateData"; its other values are not read.
    session.strideSensorHardwareInfo = sensorOf(KDNJson::map(runSession, QStringLiteral("stepRateData")));

    const QVariantMap cadence = KDNJson::map(runSession, QStringLiteral("cadenceData"));
    session.cadenceArray = traceOf(cadence, &KDFTraceConverter::decodeCadenceTrace);
    readFigures(cadence, session.avgCadence, session.maxCadence);
    // Cadence passes five limits, so it needs four zones, and the fourth entry's max becomes
    // cadenceZoneEnd.
    readZoneLimits(cadence, {&session.cadenceZoneBegin, &session.cadenceZone12, &session.cadenceZone23, &session.cadenceZone34,
                             &session.cadenceZoneEnd});
    session.cadenceSensorHardwareInfo = sensorOf(cadence);

    const QVariantMap speed = KDNJson::map(runSession, QStringLiteral("speedData"));
    session.speedArray = traceOf(speed, &KDFTraceConverter::decodeSpeedTrace);
    // The server sends the maximum speed in km/h, so 36 becomes 10 metres per second.
    if (has(speed, "max"))
        session.maxSpeed = KDUnitConverter::kphToMps(KDNJson::floatValue(speed.value(QStringLiteral("max"))));
    session.speedSensorHardwareInfo = sensorOf(speed);
    return session;
}
