#pragma once
// KDFZeroCross is one mid-level crossing on a rising edge of the pulse: the edge's mid level and its
// height (maximum minus minimum), both truncated to whole numbers, and the interpolated time in
// seconds at which the signal passed the mid level. A plain value.
struct KDFZeroCross {
    float zeroAmplitude = 0.0f;
    float peakAmplitude = 0.0f;
    double timestamp = 0.0;
};
