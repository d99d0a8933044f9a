/*
 * Rounds to tens by flooring or ceiling a tenth of the value, after which toInt multiplies back by
 * ten.
 */
#include "app/tools/NumberHelper.h"

#include <climits>
#include <cmath>

namespace {
int toInt(double tens)
{
    if (std::isnan(tens))
        return 0;
    const double value = tens * 10.0;
    // The limits are the largest tens inside int, 2147483640 and -2147483640, so large or infinite
    // values clamp instead of overflowing.
    const double highest = double(INT_MAX / 10 * 10);
    const double lowest = double(INT_MIN / 10 * 10);
    if (value >= highest)
        return int(highest);
    if (value <= lowest)
        return int(lowest);
    return int(value);
}
}

int NumberHelper::nearestLowerTenOfValue(float value)
{
    return toInt(std::floor(double(value) * 0.1));
}

int NumberHelper::nearestHigherTenOfValue(float value)
{
    return toInt(std::ceil(double(value) * 0.1));
}
