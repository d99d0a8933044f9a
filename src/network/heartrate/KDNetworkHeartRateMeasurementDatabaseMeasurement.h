#pragma once
// A wire model made from a stored measurement, all eleven fields copied. Use on the thread of the
// record's context.
#include "database/KDDatabaseHeartRateMeasurement.h"
#include "network/heartrate/KDNetworkHeartRateMeasurement.h"

class KDNetworkHeartRateMeasurementDatabaseMeasurement {
public:
    static KDNetworkHeartRateMeasurement networkMeasurementFromDatabaseMeasurement(const KDDatabaseHeartRateMeasurement &measurement);
};
