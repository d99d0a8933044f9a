/*
 * Builds the decoder environment that real measurements use: a KDFOperationWorkQueue for decoding,
 * posting onto the main queue, and both clocks read from the shared Clock in seconds. The caller's
 * record creation is stored unchanged.
 */
#include "sensor/KDFPlatformDecoderEnvironment.h"

#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "sensor/KDFOperationWorkQueue.h"

#include <QDateTime>

#include <utility>

KDFHeartRateDecoderEnvironment KDFPlatformDecoderEnvironment::make(
    std::function<std::any(const KDFFinishedMeasurement &)> createMeasurementRecord)
{
    KDFHeartRateDecoderEnvironment environment;
    // Each environment gets a fresh decoding queue of its own, which it owns through the
    // unique_ptr.
    environment.operationQueue = std::make_unique<KDFOperationWorkQueue>();
    environment.postToMainQueue = [](std::function<void()> call) { MainQueue::async(std::move(call)); };
    // Converts milliseconds to seconds as a double, so 1500 ms reads as 1.5.
    environment.monotonicSeconds = [] { return Clock::shared().monotonicMilliseconds() / 1000.0; };
    // Wall-clock time becomes seconds since the epoch with millisecond resolution.
    environment.wallClockSeconds = [] { return Clock::shared().now().toMSecsSinceEpoch() / 1000.0; };
    environment.createMeasurementRecord = std::move(createMeasurementRecord);
    return environment;
}
