#include "app/views/result/HeartRateGraphScale.h"

#include <gtest/gtest.h>

namespace {
// The result graphic's own layout: a 320-point view, 16-point pointer, 8-point inset, 64-point bubble
// and a 288-point scale, so the pointer's centre lands on the scale's position at both ends.
HeartRateGraphScale::Constants layout()
{
    HeartRateGraphScale::Constants c;
    c.viewWidth = 320;
    c.arrowWidth = 16;
    c.arrowMinInset = 8;
    c.bubbleWidth = 64;
    c.graphWidth = 288;
    return c;
}
}

TEST(HeartRateGraphScale, ZoneBarFactorsInThreeEqualThirds)
{
    struct Case {
        int rate;
        float factor;
    };
    const Case cases[] = {
        {35, 0.0f},          // the decoder's lowest rate: left end
        {20, 0.0f},          // below it: clamped to the left end
        {0, 0.0f},
        {-40, 0.0f},
        {47, 12.0f / 25.0f / 3.0f},
        {60, 1.0f / 3.0f},
        {75, 0.5f},
        {90, 2.0f / 3.0f},
        {155, 2.0f / 3.0f + 65.0f / 130.0f / 3.0f},
        {220, 1.0f},         // the highest rate: right end
        {300, 1.0f},         // above it: clamped to the right end
    };
    for (const Case &c : cases)
        EXPECT_NEAR(HeartRateGraphScale::widthScaleFactorForHeartRate(c.rate), c.factor, 1e-6) << c.rate;
}

TEST(HeartRateGraphScale, ZoneBarPlacementFollowsTheFactor)
{
    const auto c = layout();
    struct Case {
        int rate;
        double bubbleLeft;
        double arrowLeft;
    };
    // Bubble: f * (288 - 24 - 8) = f * 256; pointer: f * (64 - 16 - 16) + 8 = f * 32 + 8.
    const Case cases[] = {
        {35, 0.0, 8.0},
        {60, 256.0 / 3.0, 32.0 / 3.0 + 8.0},
        {90, 512.0 / 3.0, 64.0 / 3.0 + 8.0},
        {220, 256.0, 40.0},
    };
    for (const Case &k : cases) {
        const auto p = HeartRateGraphScale::zoneBarPlacement(HeartRateGraphScale::widthScaleFactorForHeartRate(k.rate), c);
        EXPECT_NEAR(p.bubbleLeft, k.bubbleLeft, 1e-4) << k.rate;
        EXPECT_NEAR(p.arrowLeft, k.arrowLeft, 1e-4) << k.rate;
        // The pointer's centre sits over the same fraction of the 288-point scale that starts at 16.
        const double tip = p.bubbleLeft + p.arrowLeft + c.arrowWidth / 2;
        EXPECT_NEAR(tip, 16 + HeartRateGraphScale::widthScaleFactorForHeartRate(k.rate) * c.graphWidth, 1e-3) << k.rate;
    }
}

TEST(HeartRateGraphScale, PersonalRangeWidensToWholeTens)
{
    struct Case {
        int rate;
        std::vector<int> rates;
        int low;
        int high;
    };
    const Case cases[] = {
        {71, {62, 71}, 60, 80},   // two resting measurements
        {62, {62, 71}, 60, 80},
        {80, {62, 80}, 60, 90},   // exactly 80 as the highest: the next ten strictly above
        {85, {70, 85}, 70, 90},
        {70, {70, 70}, 70, 80},   // one value: a span of ten
        {66, {}, 60, 70},
        {72, {250, 10}, 10, 260}, // stored rates are not clamped
    };
    for (const Case &c : cases) {
        const auto range = HeartRateGraphScale::personalRange(c.rate, c.rates);
        EXPECT_EQ(range.low, c.low) << c.rate;
        EXPECT_EQ(range.high, c.high) << c.rate;
        EXPECT_GE(range.high - range.low, 10);
    }
}

TEST(HeartRateGraphScale, PersonalRangePlacement)
{
    const auto c = layout();
    const HeartRateGraphScale::Range range{60, 80};
    struct Case {
        int rate;
        float fraction;
    };
    const Case cases[] = {{60, 0.0f}, {62, 0.1f}, {71, 0.55f}, {80, 1.0f}, {95, 1.0f}, {40, 0.0f}};
    for (const Case &k : cases) {
        const float r = HeartRateGraphScale::personalRangeFraction(k.rate, range);
        EXPECT_NEAR(r, k.fraction, 1e-6) << k.rate;
        const auto p = HeartRateGraphScale::personalRangePlacement(r, c);
        EXPECT_NEAR(p.bubbleLeft, r * 256.0, 1e-3);
        EXPECT_NEAR(p.arrowLeft, 8.0 + r * 32.0, 1e-3);
        EXPECT_NEAR(p.bubbleLeft + p.arrowLeft + 8.0, 16 + r * 288.0, 1e-3);
    }
    // A span of nothing cannot come out of personalRange, but a caller's own range is guarded too.
    EXPECT_EQ(HeartRateGraphScale::personalRangeFraction(70, {70, 70}), 0.0f);
}
