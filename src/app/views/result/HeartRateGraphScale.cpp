/*
 * Maps a heart rate to a fraction from 0 to 1 on one of two scales, and turns such a fraction into
 * left edges for the bubble and its pointer. The zone scale gives each of the three zones a third
 * of the width. The personal scale is linear over a range that spans the rate and the given rates.
 * Each fraction is clamped into 0 … 1, with non-finite values at 0.
 */
#include "app/views/result/HeartRateGraphScale.h"

#include "app/tools/NumberHelper.h"
#include "sensor/KDFHeartRateDecoder.h"

#include <algorithm>
#include <cmath>

namespace {
float unitFraction(double value)
{
    if (!std::isfinite(value))
        return 0.0f;
    return float(std::clamp(value, 0.0, 1.0));
}

// a / b, or 0 when the span b is not positive.
double guardedRatio(double a, double b)
{
    return b > 0 ? a / b : 0.0;
}
}

int HeartRateGraphScale::minHeartRate()
{
    return KDFHeartRateDecoder::minHeartRate();
}

int HeartRateGraphScale::maxHeartRate()
{
    return KDFHeartRateDecoder::maxHeartRate();
}

int HeartRateGraphScale::clampedHeartRate(int rate)
{
    return std::clamp(rate, minHeartRate(), maxHeartRate());
}

float HeartRateGraphScale::widthScaleFactorForHeartRate(int rate)
{
    const double v = clampedHeartRate(rate);
    const double m = minHeartRate();
    const double M = maxHeartRate();
    double f;
    // A rate halfway between the two limits gives 1/3 + 0.5/3 = 0.5; where a zone has no span, the
    // guarded ratio gives 0.
    if (v <= kLowZoneLimit)
        f = guardedRatio(v - m, kLowZoneLimit - m) / 3.0;
    else if (v <= kHighZoneLimit)
        f = 1.0 / 3.0 + (v - kLowZoneLimit) / double(kHighZoneLimit - kLowZoneLimit) / 3.0;
    else
        f = 2.0 / 3.0 + guardedRatio(v - kHighZoneLimit, M - kHighZoneLimit) / 3.0;
    return unitFraction(f);
}

HeartRateGraphScale::Placement HeartRateGraphScale::zoneBarPlacement(float factor, const Constants &c)
{
    const double f = unitFraction(factor);
    Placement p;
    p.bubbleLeft = f * (c.graphWidth - 1.5 * c.arrowWidth - c.arrowMinInset);
    // With bubbleWidth 64, arrowWidth 16 and arrowMinInset 8, the pointer moves from 8 at f 0 to
    // 40 at f 1.
    p.arrowLeft = f * (c.bubbleWidth - c.arrowWidth - 2 * c.arrowMinInset) + c.arrowMinInset;
    return p;
}

HeartRateGraphScale::Range HeartRateGraphScale::personalRange(int rate, const std::vector<int> &rates)
{
    // With empty rates the range rests on the rate alone.
    int lo = rate;
    int hi = rate;
    for (int x : rates) {
        if (x > hi)
            hi = x;
        else if (x < lo)
            lo = x;
    }
    Range range;
    range.low = NumberHelper::nearestLowerTenOfValue(float(lo));
    range.high = NumberHelper::nearestHigherTenOfValue(float(hi) + 0.1f);
    return range;
}

float HeartRateGraphScale::personalRangeFraction(int rate, const Range &range)
{
    // Low 60, high 90 and rate 75 give 0.5; equal bounds give 0.
    return unitFraction(guardedRatio(double(rate) - range.low, double(range.high) - range.low));
}

HeartRateGraphScale::Placement HeartRateGraphScale::personalRangePlacement(float fraction, const Constants &c)
{
    const double r = unitFraction(fraction);
    Placement p;
    // Unlike on the zone scale, the bubble may travel the whole view width.
    p.bubbleLeft = r * (c.viewWidth - c.bubbleWidth);
    p.arrowLeft = c.arrowMinInset + r * (c.bubbleWidth - c.arrowWidth - 2 * c.arrowMinInset);
    return p;
}
