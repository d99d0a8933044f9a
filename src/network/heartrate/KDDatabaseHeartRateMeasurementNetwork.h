#pragma once
// Takes a wire model into a stored measurement: each of the eleven fields that the wire model
// holds replaces the stored value; a nil field keeps it. No save. Use on the thread of the
// record's context.
#include "database/KDDatabaseHeartRateMeasurement.h"
#include "network/heartrate/KDNetworkHeartRateMeasurement.h"

class KDDatabaseHeartRateMeasurementNetwork {
public:
    static void updateFromNetworkHeartRateMeasurement(KDDatabaseHeartRateMeasurement &measurement,
                                                      const KDNetworkHeartRateMeasurement &wire);
};
