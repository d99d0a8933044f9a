#pragma once
// KDFHeartRateDecoderEnvironment is everything a KDFHeartRateDecoder uses from outside: the queue on
// which it processes frames, a way to run a call on the main queue, its two clocks and the creation
// of the measurement record. The decoder takes it over at construction.
#include "sensor/KDFFinishedMeasurement.h"
#include "sensor/KDFWorkQueue.h"

#include <any>
#include <functional>
#include <memory>

struct KDFHeartRateDecoderEnvironment {
    // The decoding queue (required). The decoder owns it.
    std::unique_ptr<KDFWorkQueue> operationQueue;
    // Runs the given call later on the main queue (required). Called from the decoding queue.
    std::function<void(std::function<void()>)> postToMainQueue;
    // Seconds on a monotonic scale, for the time-out and the duration; defaults to std::chrono's
    // steady clock. Called from the capture queue, the decoding queue and the main queue.
    std::function<double()> monotonicSeconds;
    // Wall-clock seconds since 1970-01-01 UTC, for the record's date; defaults to the system clock.
    std::function<double()> wallClockSeconds;
    // Creates and saves the measurement record on the main queue and answers a handle to it, which
    // goes to decoderDidFinishMeasurement(); when empty, the finish report carries an empty handle.
    std::function<std::any(const KDFFinishedMeasurement &)> createMeasurementRecord;
};
