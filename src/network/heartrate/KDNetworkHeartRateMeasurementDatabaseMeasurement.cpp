/*
 * Copies a stored measurement field by field into a new wire model, including the server id and
 * the update and deletion times; the upload request later picks which fields go on the wire.
 */
#include "network/heartrate/KDNetworkHeartRateMeasurementDatabaseMeasurement.h"

KDNetworkHeartRateMeasurement KDNetworkHeartRateMeasurementDatabaseMeasurement::networkMeasurementFromDatabaseMeasurement(
    const KDDatabaseHeartRateMeasurement &measurement)
{
    KDNetworkHeartRateMeasurement wire;
    wire.setDate(measurement.date());
    wire.setClientLocalId(measurement.clientLocalId());
    wire.setHeartRateValue(measurement.heartRateValue());
    wire.setMeasurementType(measurement.measurementType());
    wire.setFeelingId(measurement.feelingId());
    wire.setNotes(measurement.notes());
    wire.setTemperature(measurement.temperature());
    wire.setMeasurementDuration(measurement.measurementDuration());
    // Copied even though the upload body built from this model does not send it.
    wire.setServerId(measurement.serverId());
    wire.setUpdatedAt(measurement.updatedAt());
    wire.setDeletedAt(measurement.deletedAt());
    return wire;
}
