#pragma once
// What the history's data source tells its owner about a swipe delete: each softly deleted
// measurement, and that the last row of the selected type has gone. Main thread.
#include "database/KDDatabaseHeartRateMeasurement.h"

class MeasurementDataSource;

class MeasurementDataSourceDelegate {
public:
    virtual ~MeasurementDataSourceDelegate() = default;
    virtual void dataSourceDidDeleteMeasurement(MeasurementDataSource *dataSource,
                                                const KDDatabaseHeartRateMeasurement::Ptr &measurement) = 0;
    virtual void dataSourcDidDeleteAllMeasurementsForSelectedType(MeasurementDataSource *dataSource) = 0;
};
