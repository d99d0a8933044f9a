#pragma once
// KDFMeasurementRecordSaver turns a finished measurement into a stored one: a new
// KDDatabaseHeartRateMeasurement with the rate, the duration and the date (no type, feeling or note),
// created in the store's main-thread context and written to the file before it is answered. It is
// the one record creation of the decoder's environment, for the measure screen, pulsory-measure and
// the tests.
//
// Threads: main queue only (where the decoder's finish runs). A save can fail: the store is gone
// (StoreClosed), the record cannot be made, or the file cannot be written (WriteFailed); the failure
// is logged and answered, and no record is reported.
#include "database/KDDatabaseHeartRateMeasurement.h"
#include "database/store/KDDatabaseError.h"
#include "sensor/KDFFinishedMeasurement.h"

#include <any>
#include <functional>
#include <memory>

class KDPersistentStore;

class KDFMeasurementRecordSaver {
public:
    struct Outcome {
        // The saved record; null when the save failed.
        KDDatabaseHeartRateMeasurement::Ptr record;
        KDDatabaseError error;
    };

    static Outcome save(const KDFFinishedMeasurement &finished, const std::shared_ptr<KDPersistentStore> &store);

    // For KDFHeartRateDecoderEnvironment::createMeasurementRecord: saves in `store` and answers the
    // saved record as a QVariant holding a KDDatabaseHeartRateMeasurement::Ptr, or an empty std::any
    // when the save failed. `saved`, when given, hears every outcome first.
    static std::function<std::any(const KDFFinishedMeasurement &)>
    recordCreation(std::shared_ptr<KDPersistentStore> store, std::function<void(const Outcome &)> saved = {});
};
