/*
 * Builds the recorded-session upload. bodyForSession turns the session's figures into decimal
 * strings and packs each non-empty trace with KDFTraceConverter into a base64 entry. It adds zone
 * lists computed by a KDSessionStatistic over a shared copy of the session. The constructor hands
 * the body to KDServerOperation together with a fourth argument of true, and the reply goes
 * through KDNUploadSessionSuccessResponse::fromReply. The sensor and additional-info helpers are
 * static and public, and the manual upload reuses the additional-info one.
 */
#include "network/sport/KDServerRequestUploadSession.h"

#include "common/KDUnitConverter.h"
#include "network/sport/KDNUploadSessionSuccessResponse.h"
#include "network/sport/KDSessionStatistic.h"
#include "network/trace/KDFTraceConverter.h"
#include "network/trace/KDTraceNumbers.h"

#include <QVariantList>

namespace {

const QString kVersion = QStringLiteral("version");
const QString kTraceVersion = QStringLiteral("1");

QString fixed(double value, int decimals)
{
    // Printf fixed notation with rounding: fixed(12.345678, 2) gives "12.35".
    return QString::asprintf("%.*f", decimals, value);
}

// "trace", "version" and "count" of one packed trace.
void addTrace(QVariantMap &entry, const QByteArray &packed, qsizetype count)
{
    // Every trace entry carries version "1" and its sample count as text, so 120 samples give
    // "120".
    entry.insert(QStringLiteral("trace"), KDFTraceConverter::base64StringForData(packed));
    entry.insert(kVersion, kTraceVersion);
    entry.insert(QStringLiteral("count"), QString::number(count));
}

void addSensor(QVariantMap &entry, const std::optional<KDNetworkSensorHardwareInfo> &sensor)
{
    // A missing sensor adds no key rather than an empty map.
    if (sensor)
        entry.insert(QStringLiteral("sensor"), KDServerRequestUploadSession::dictionaryForSensorInfo(*sensor));
}

// "zone1" ... "zoneN" with their limits (the top zone reaches the end limit itself) and "nozone".
QVariantList zoneList(const KDSessionStatistic::Statistics &statistics, const QList<int> &limits)
{
    QVariantList zones;
    // The limits have one entry more than there are zones. Six heart-rate limits give five named
    // zones, and the statistic's last entry becomes "nozone".
    const qsizetype zoneCount = limits.size() - 1;
    for (qsizetype i = 0; i < statistics.size(); ++i) {
        const KDZoneStatistic &statistic = statistics[i];
        QVariantMap zone;
        if (i < zoneCount) {
            zone.insert(QStringLiteral("name"), QStringLiteral("zone%1").arg(i + 1));
            zone.insert(QStringLiteral("min"), QString::number(limits[i]));
            // Each lower zone ends one below the next zone's start, and the top zone keeps the end
            // limit. With limits 100, 120, 140, 160, 180, 200, zone1 is 100–119 and zone5 is
            // 180–200. Widening to qint64 keeps the subtraction of 1 from overflowing int.
            const qint64 max = i + 1 == zoneCount ? qint64(limits[i + 1]) : qint64(limits[i + 1]) - 1;
            zone.insert(QStringLiteral("max"), QString::number(max));
        } else {
            zone.insert(QStringLiteral("name"), QStringLiteral("nozone"));
        }
        // The zone's distance is truncated to a 32-bit whole number by KDTraceNumbers before it is
        // printed.
        zone.insert(QStringLiteral("distance"), QString::number(KDTraceNumbers::truncated<qint32>(statistic.distanceInZone())));
        zone.insert(QStringLiteral("duration"), QString::number(statistic.durationInZone()));
        zones.append(zone);
    }
    return zones;
}

} // namespace

KDServerRequestUploadSession::KDServerRequestUploadSession(const KDNetworkSession &session)
    : KDServerOperation(QStringLiteral("/runsessions/v2/upload"), QStringLiteral("POST"), bodyForSession(session), true)
{
}

std::shared_ptr<KDNSuccessResponse> KDServerRequestUploadSession::successResponseForHTTPStatusCode(
    int httpStatusCode, const std::optional<QVariantMap> &responseDictionary) const
{
    return KDNUploadSessionSuccessResponse::fromReply(httpStatusCode, responseDictionary);
}

QVariantMap KDServerRequestUploadSession::dictionaryForSensorInfo(const KDNetworkSensorHardwareInfo &sensorInfo)
{
    QVariantMap dictionary;
    // Only set fields enter the map, so a sensor with nothing set gives {}.
    const auto add = [&](const char *key, const std::optional<QString> &value) {
        if (value)
            dictionary.insert(QLatin1String(key), *value);
    };
    add("vendor", sensorInfo.vendor);
    add("connectionType", sensorInfo.connectionType);
    add("name", sensorInfo.name);
    add("firmwareVersion", sensorInfo.firmwareVersion);
    return dictionary;
}

QVariantMap KDServerRequestUploadSession::additionalInfoDataForSession(const KDNetworkSession &session)
{
    QVariantMap info;
    // Codes count from 0 with -1 for none. Each given code is sent plus 1 as a number, not text,
    // so a weather code of 0 becomes weatherId 1.
    const auto addCode = [&](const char *key, int code) {
        if (code != -1)
            info.insert(QLatin1String(key), code + 1);
    };
    addCode("weatherId", session.weather);
    addCode("feelingId", session.feeling);
    addCode("surfaceId", session.surface);
    // An empty note is treated like no note.
    if (session.note && !session.note->isEmpty())
        info.insert(QStringLiteral("notes"), *session.note);
    if (session.temperature)
        info.insert(QStringLiteral("temperature"), *session.temperature);
    return info;
}

QVariantMap KDServerRequestUploadSession::bodyForSession(const KDNetworkSession &session)
{
    // The statistic shares a copy: the traces themselves are shared, not copied.
    KDSessionStatistic statistic(std::make_shared<const KDNetworkSession>(session));
    QVariantMap body;
    body.insert(QStringLiteral("startTime"), QString::number(session.startUnixTimestamp));
    body.insert(QStringLiteral("endTime"), QString::number(session.endUnixTimestamp));
    body.insert(QStringLiteral("duration"), QString::number(session.duration));
    body.insert(QStringLiteral("distance"), fixed(session.distance, 0));
    body.insert(QStringLiteral("sportTypeId"), QString::number(session.sportType));
    body.insert(QStringLiteral("pause"), QString::number(session.pause));
    body.insert(QStringLiteral("elevationGain"), QString::number(session.upwardInMeter));
    body.insert(QStringLiteral("elevationLoss"), QString::number(session.downwardInMeter));
    // A new session (id 0) sends no oldSessionId, unlike the manual upload, which always sends
    // one.
    if (session.globalSessionId != 0)
        body.insert(QStringLiteral("oldSessionId"), QString::number(static_cast<qint64>(session.globalSessionId)));

    if (!session.locationArray.isEmpty()) {
        QVariantMap gps;
        addTrace(gps, KDFTraceConverter::dataForGPSTrace(session.locationArray), session.locationArray.size());
        // The start point is the first location sample, written with seven decimals.
        gps.insert(QStringLiteral("longitude"), fixed(session.locationArray.first().longitude, 7));
        gps.insert(QStringLiteral("latitude"), fixed(session.locationArray.first().latitude, 7));
        body.insert(QStringLiteral("gpsData"), gps);
    }

    QVariantMap heartRate;
    // -1 means no figure. With no figure, trace or sensor, the heartRateData key is left out.
    if (session.avgHeartRate != -1)
        heartRate.insert(QStringLiteral("avg"), QString::number(session.avgHeartRate));
    if (session.maxHeartRate != -1)
        heartRate.insert(QStringLiteral("max"), QString::number(session.maxHeartRate));
    if (!session.heartRateArray.isEmpty()) {
        addTrace(heartRate, KDFTraceConverter::dataForHeartRateTrace(session.heartRateArray), session.heartRateArray.size());
        // The statistic answers an empty list when the session's heart-rate end limit is below 1,
        // so no zones key is sent then.
        const auto zones = statistic.statisticForHeartrate();
        if (!zones->isEmpty())
            heartRate.insert(QStringLiteral("zones"), zoneList(*zones, statistic.heartRateZoneLimits()));
    }
    addSensor(heartRate, session.heartRateSensorHardwareInfo);
    if (!heartRate.isEmpty())
        body.insert(QStringLiteral("heartRateData"), heartRate);

    if (!session.stepArray.isEmpty()) {
        QVariantMap steps;
        addTrace(steps, KDFTraceConverter::dataForStepTrace(session.stepArray), session.stepArray.size());
        // Step frequencies are rounded to whole steps per minute.
        steps.insert(QStringLiteral("avg"), fixed(session.avgStepFrequencyInStepsPerMinute, 0));
        steps.insert(QStringLiteral("max"), fixed(session.maxStepFrequencyInStepsPerMinute, 0));
        steps.insert(QStringLiteral("totalSteps"), QString::number(session.stepCount));
        addSensor(steps, session.strideSensorHardwareInfo);
        body.insert(QStringLiteral("stepRateData"), steps);
    }

    QVariantMap cadence;
    // A cadence of 0 or below counts as none here, so it is not sent.
    if (session.avgCadence > 0)
        cadence.insert(QStringLiteral("avg"), QString::number(session.avgCadence));
    if (session.maxCadence > 0)
        cadence.insert(QStringLiteral("max"), QString::number(session.maxCadence));
    if (!session.cadenceArray.isEmpty()) {
        addTrace(cadence, KDFTraceConverter::dataForCadenceTrace(session.cadenceArray), session.cadenceArray.size());
        cadence.insert(QStringLiteral("totalCrankRevolutions"), QString::number(session.totalCrankRevolutions));
        const auto zones = statistic.statisticForCadence();
        if (!zones->isEmpty())
            cadence.insert(QStringLiteral("zones"), zoneList(*zones, statistic.cadenceZoneLimits()));
    }
    addSensor(cadence, session.cadenceSensorHardwareInfo);
    if (!cadence.isEmpty())
        body.insert(QStringLiteral("cadenceData"), cadence);

    QVariantMap speed;
    // Speeds are stored in metres per second and sent in km/h with four decimals. speedData goes
    // out even without a trace or sensor.
    speed.insert(QStringLiteral("avg"), fixed(KDUnitConverter::mpsToKph(session.avgSpeed), 4));
    speed.insert(QStringLiteral("max"), fixed(KDUnitConverter::mpsToKph(session.maxSpeed), 4));
    if (!session.speedArray.isEmpty())
        addTrace(speed, KDFTraceConverter::dataForSpeedTrace(session.speedArray), session.speedArray.size());
    addSensor(speed, session.speedSensorHardwareInfo);
    body.insert(QStringLiteral("speedData"), speed);

    if (!session.elevationArray.isEmpty()) {
        QVariantMap elevation;
        addTrace(elevation, KDFTraceConverter::dataForElevationTrace(session.elevationArray), session.elevationArray.size());
        body.insert(QStringLiteral("elevationData"), elevation);
    }

    // Built by the helper the manual upload also uses, so both uploads send the same codes, notes
    // and temperature.
    const QVariantMap info = additionalInfoDataForSession(session);
    if (!info.isEmpty())
        body.insert(QStringLiteral("additionalInfoData"), info);
    return body;
}
