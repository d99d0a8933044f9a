/*
 * Sets three equal taps and an identity denominator, making a three-sample moving average.
 */
#include "sensor/KDFLowPassFilter.h"

#include <vector>

void KDFLowPassFilter::reset()
{
    const double tap = static_cast<double>(1.0f / static_cast<float>(kTaps));
    setCoefficients(std::vector<double>(kTaps, tap), {1.0, 0.0});
}
