#pragma once
// KDFPlatformDecoderEnvironment wires a KDFHeartRateDecoder to the platform: a decoding queue on a
// platform OperationQueue, the main queue, and the shared Clock (its monotonic reading for the
// time-out and the duration, its wall-clock time for the record's date). The record creation is the
// caller's: it runs on the main queue and should answer the saved record as a QVariant wrapped in
// std::any, which the sensor listener posts as the finish notification's object.
#include "sensor/KDFHeartRateDecoderEnvironment.h"

class KDFPlatformDecoderEnvironment {
public:
    static KDFHeartRateDecoderEnvironment make(
        std::function<std::any(const KDFFinishedMeasurement &)> createMeasurementRecord);
};
