/*
 * Copies a wire heart-rate measurement into a stored one, field by field; a field overwrites the
 * stored value only when the wire model has it, so a partial wire model changes only the fields it
 * carries and nothing is saved here.
 */
#include "network/heartrate/KDDatabaseHeartRateMeasurementNetwork.h"

void KDDatabaseHeartRateMeasurementNetwork::updateFromNetworkHeartRateMeasurement(KDDatabaseHeartRateMeasurement &measurement,
                                                                                  const KDNetworkHeartRateMeasurement &wire)
{
    if (wire.date().isValid())
        measurement.setDate(wire.date());
    if (wire.clientLocalId())
        measurement.setClientLocalId(wire.clientLocalId());
    // The optional heart rate is tested for presence, not for being non-zero, so a present 0 still
    // replaces the stored value.
    if (wire.heartRateValue())
        measurement.setHeartRateValue(wire.heartRateValue());
    if (wire.measurementType())
        measurement.setMeasurementType(wire.measurementType());
    if (wire.feelingId())
        measurement.setFeelingId(wire.feelingId());
    // Notes are tested for null, not for emptiness: a present empty note clears the stored note,
    // while a missing one keeps it.
    if (!wire.notes().isNull())
        measurement.setNotes(wire.notes());
    if (wire.temperature())
        measurement.setTemperature(wire.temperature());
    if (wire.measurementDuration())
        measurement.setMeasurementDuration(wire.measurementDuration());
    if (wire.serverId())
        measurement.setServerId(wire.serverId());
    if (wire.updatedAt().isValid())
        measurement.setUpdatedAt(wire.updatedAt());
    if (wire.deletedAt().isValid())
        measurement.setDeletedAt(wire.deletedAt());
}
