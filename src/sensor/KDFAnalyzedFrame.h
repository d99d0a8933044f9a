#pragma once
// KDFAnalyzedFrame is what the sensor keeps of one camera frame: its presentation time, the sum of
// its sampled luma bytes and the truncated mean of its sampled Cb bytes. A plain value.
#include "sensor/KDFTime.h"

#include <cstdint>

struct KDFAnalyzedFrame {
    KDFTime time;
    std::uint32_t lumaSum = 0;
    std::uint32_t meanChroma = 0;
};
