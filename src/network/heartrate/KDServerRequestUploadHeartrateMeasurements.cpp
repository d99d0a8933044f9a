/*
 * Turns a list of wire measurements into one POST body whose groups follow the list's order, each
 * built by measureGroup, and parses the reply as the upload success response. The user's server id
 * goes into the path.
 */
#include "network/heartrate/KDServerRequestUploadHeartrateMeasurements.h"

#include "network/heartrate/KDNUploadHeartRateMeasurementsSuccessResponse.h"

#include <cmath>

namespace {
QVariantMap uploadBody(const QList<KDNetworkHeartRateMeasurement> &measurements)
{
    QVariantList groups;
    groups.reserve(measurements.size());
    for (const KDNetworkHeartRateMeasurement &measurement : measurements)
        groups.append(KDServerRequestUploadHeartrateMeasurements::measureGroup(measurement));
    return {{QStringLiteral("measureGroups"), groups}};
}
}

KDServerRequestUploadHeartrateMeasurements::KDServerRequestUploadHeartrateMeasurements(
    const QList<KDNetworkHeartRateMeasurement> &heartrateMeasurementDataArray, quint64 globalUserId)
    : KDServerOperation(QStringLiteral("/users/%1/heartrate").arg(static_cast<qint64>(globalUserId)), QStringLiteral("POST"),
                        uploadBody(heartrateMeasurementDataArray))
{
}

QVariantMap KDServerRequestUploadHeartrateMeasurements::measureGroup(const KDNetworkHeartRateMeasurement &measurement)
{
    QVariantMap measures;
    // A missing heart rate or measurement type is sent as "0" rather than left out.
    measures.insert(QStringLiteral("heartRate"), QString::number(measurement.heartRateValue().value_or(0)));
    measures.insert(QStringLiteral("measurementType"), QString::number(measurement.measurementType().value_or(0)));
    // A negative feeling id is left out just like a missing one: for example, -1 sends no
    // feelingId.
    if (measurement.feelingId() && *measurement.feelingId() >= 0)
        measures.insert(QStringLiteral("feelingId"), QString::number(*measurement.feelingId()));
    if (!measurement.notes().isEmpty())
        measures.insert(QStringLiteral("notes"), measurement.notes());
    if (measurement.temperature())
        measures.insert(QStringLiteral("temperature"), QString::asprintf("%f", *measurement.temperature()));
    // A non-finite duration is left out; a finite one is truncated toward zero, so 12.9 becomes
    // "12" and -0.5 becomes "0".
    if (const std::optional<double> duration = measurement.measurementDuration(); duration && std::isfinite(*duration))
        measures.insert(QStringLiteral("measurementDuration"), QString::number(static_cast<qint64>(std::trunc(*duration))));

    QVariantMap group;
    group.insert(QStringLiteral("date"), QString::number(measurement.date().toMSecsSinceEpoch()));
    group.insert(QStringLiteral("measures"), measures);
    return group;
}

std::shared_ptr<KDNSuccessResponse> KDServerRequestUploadHeartrateMeasurements::successResponseForHTTPStatusCode(
    int httpStatusCode, const std::optional<QVariantMap> &responseDictionary) const
{
    return KDNUploadHeartRateMeasurementsSuccessResponse::fromReply(httpStatusCode, responseDictionary);
}
