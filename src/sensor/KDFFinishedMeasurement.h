#pragma once
// KDFFinishedMeasurement is what the heart-rate decoder hands to the record creation when a
// measurement completes. A plain value.
struct KDFFinishedMeasurement {
    // The last heart rate accepted with a beat, in beats per minute.
    int heartRateValue = 0;
    // Seconds from the start of decoding to the completion, on the monotonic clock.
    double measurementDuration = 0.0;
    // Wall-clock time of the completion, in seconds since 1970-01-01 00:00 UTC.
    double date = 0.0;
};
