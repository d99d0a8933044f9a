// Beat and period analysis of KDFHeartRateDecoder: extremes and small swings, crossings, the
// half-height rule, the period window (median, inliers, quality), completion and the running rate.
#include "DecoderHarness.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>
#include <vector>

namespace {

using Kind = RecordedReport::Kind;

// Feeds filtered samples 0.1 s apart straight into the frame buffer.
void feed(DecoderHarness &h, const std::vector<double> &values, double start = 1000.0)
{
    for (std::size_t i = 0; i < values.size(); ++i)
        h.decoder->storeFrameSignal({values[i], start + 0.1 * double(i)});
}

TEST(DecoderExtremes, SmallSwingSoonAfterABigOneIsRemoved)
{
    // Extremes 0, 100, 90, 95 within one second: the swing of 10 is under a quarter of 100 and the
    // last swing of 5 is smaller still, so 90 and 95 go.
    DecoderHarness h(0);
    feed(h, {20, 10, 0, 50, 100, 95, 90, 92, 95, 93});
    ASSERT_EQ(h.decoder->peakBufferCount(), 2);
    EXPECT_EQ(h.decoder->peakBuffer()[0].filterValue, 0.0);
    EXPECT_EQ(h.decoder->peakBuffer()[1].filterValue, 100.0);
}

TEST(DecoderExtremes, SmallSwingFollowedByALargerOneKeepsTheNewestInPlaceOfTheSecond)
{
    // Extremes 100 (max), 0 (min), 5 (max), -20 (min): the rise of 5 is small, the fall after it is
    // larger, so the 0 and 5 go and -20 follows 100.
    DecoderHarness h(0);
    feed(h, {50, 80, 100, 50, 0, 3, 5, -10, -20, 0});
    ASSERT_EQ(h.decoder->peakBufferCount(), 2);
    EXPECT_EQ(h.decoder->peakBuffer()[0].filterValue, 100.0);
    EXPECT_EQ(h.decoder->peakBuffer()[1].filterValue, -20.0);
}

TEST(DecoderExtremes, QuarterUsesFloorDivision)
{
    // swingPrev = -5: quarter is |floor(-5 / 4)| = 2, so a middle swing of 1 is small.
    // swingPrev = +5 would give 1, and a middle swing of 1 would not be.
    struct Case {
        std::vector<double> values;
        int peaks;
    } cases[] = {
        {{3, 1, 0, 3, 5, 4.5, 4, 4.5, 5, 4.5}, 2}, // 0, 5, 4, 5: rise of 5, swing 1 < 2: removed
        {{3, 4, 5, 3, 0, 0.5, 1, 0.5, 0, 0.5}, 4}, // 5, 0, 1, 0: fall of 5, swing 1 not < 1: kept
    };
    for (const Case &c : cases) {
        DecoderHarness h(0);
        feed(h, c.values);
        EXPECT_EQ(h.decoder->peakBufferCount(), c.peaks);
    }
}

TEST(DecoderExtremes, RisingEdgeGetsAnInterpolatedCrossing)
{
    DecoderHarness h(0);
    // Minimum -100 at 1000.2, maximum 100 at 1000.6, minimum 0, maximum 20: with the fourth extreme
    // the edge from -100 to 100 gets its crossing of the mid level 0, between -50 (1000.3) and 50 (1000.4).
    feed(h, {0, -50, -100, -50, 50, 80, 100, 60, 20, 0, 10, 20, 15});
    ASSERT_EQ(h.decoder->zeroBufferCount(), 1);
    const KDFZeroCross cross = h.decoder->zeroCrossBuffer()[0];
    EXPECT_EQ(cross.zeroAmplitude, 0.0f);
    EXPECT_EQ(cross.peakAmplitude, 200.0f);
    EXPECT_NEAR(cross.timestamp, 1000.35, 1e-9);
    EXPECT_EQ(h.decoder->lastProcessedCrossSample(), 4);
}

struct HalfHeightCase {
    double gap;
    float secondRise;
    int kept;
};

class DecoderHalfHeight : public ::testing::TestWithParam<HalfHeightCase> {};

TEST_P(DecoderHalfHeight, SmallRiseWithinASecondIsDropped)
{
    DecoderHarness h(0);
    h.decoder->addZeroCross({1000.0f, 100.0f, 1000.0});
    h.decoder->addZeroCross({1000.0f, GetParam().secondRise, 1000.0 + GetParam().gap});
    EXPECT_EQ(h.decoder->zeroBufferCount(), GetParam().kept);
}

INSTANTIATE_TEST_SUITE_P(Rules, DecoderHalfHeight,
                         ::testing::Values(HalfHeightCase{0.9, 40.0f, 1},   // 40 % after 0.9 s: dropped
                                           HalfHeightCase{1.1, 40.0f, 2},   // 40 % after 1.1 s: stays
                                           HalfHeightCase{0.9, 50.0f, 2},   // exactly half: stays
                                           HalfHeightCase{0.5, 60.0f, 2}), // 60 %: stays
                         [](const ::testing::TestParamInfo<HalfHeightCase> &info) {
                             return "rise" + std::to_string(int(info.param.secondRise)) + "after"
                                 + std::to_string(int(info.param.gap * 10)) + "tenths";
                         });

struct WindowCase {
    const char *name;
    std::vector<double> periods;
    int rate;
    int quality;
};

class DecoderPeriodWindow : public ::testing::TestWithParam<WindowCase> {};

TEST_P(DecoderPeriodWindow, MedianAndInliers)
{
    DecoderHarness h(0);
    double time = 1000.0;
    h.decoder->addZeroCross({1000.0f, 500.0f, time});
    for (double period : GetParam().periods) {
        time += period;
        h.decoder->addZeroCross({1000.0f, 500.0f, time});
    }
    EXPECT_EQ(h.decoder->validHeartRate(), GetParam().rate) << GetParam().name;
    EXPECT_EQ(h.decoder->validQuality(), GetParam().quality) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Windows, DecoderPeriodWindow,
    ::testing::Values(
        // Median 0.82 (index 2 of 4); inliers 0.80, 0.82, 0.81: mean 0.81, 2.43 s.
        WindowCase{"worked example", {0.80, 0.82, 0.81, 1.60}, 74, 2},
        // Index 2 of 4 picks 0.80 (inliers 0.80, 0.82 -> 74 bpm); index 1 would pick 0.62 (98 bpm).
        WindowCase{"median index of four", {0.60, 0.62, 0.80, 0.82}, 74, 2},
        // Five periods: the window of four first, then of five, with its median at index 3.
        WindowCase{"median index of five", {0.60, 0.62, 0.64, 0.80, 0.82}, 74, 2},
        // Fewer than four periods form no window.
        WindowCase{"three periods", {0.8, 0.8, 0.8}, 0, 0}),
    [](const ::testing::TestParamInfo<WindowCase> &info) {
        std::string name = info.param.name;
        for (char &c : name)
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

TEST(DecoderPeriodWindow, GrowsUntilTenSecondsAndHoldsAtMostThirtyNinePeriods)
{
    DecoderHarness h(0);
    for (int i = 0; i < 60; ++i)
        h.decoder->addZeroCross({1000.0f, 500.0f, 1000.0 + 0.25 * i});
    // 0.25-s periods: 39 of them make only 9.75 s, so the window stops at its largest size.
    EXPECT_EQ(h.decoder->validQuality(), 10);
    EXPECT_EQ(h.decoder->validHeartRate(), 240);
    EXPECT_EQ(h.decoder->bpmIsValid(), false); // 240 is above every maximum
}

TEST(DecoderPeriodWindow, CrossingsEvery075SecondsCompleteOnTheFourteenthAt80Bpm)
{
    DecoderHarness h;
    h.decoder->startFrameOperationQueue();
    h.decoder->addFrameToOperationQueue(fingerFrame(1000.0));
    h.decoder->setFramesPerSecond(8);
    for (int i = 0; i < 13; ++i)
        h.decoder->addZeroCross({1000.0f, 500.0f, 1000.0 + 0.75 * i});
    EXPECT_EQ(h.decoder->validQuality(), 9); // 12 periods, 9.0 s
    EXPECT_EQ(h.decoder->totalPercentDone(), 90);
    EXPECT_TRUE(h.decoder->isActive());
    EXPECT_EQ(h.delegate.count(Kind::Rate), 8); // from the 6th crossing on, once 3.75 s round to 4

    h.delegate.reports.clear();
    h.decoder->addZeroCross({1000.0f, 500.0f, 1000.0 + 0.75 * 13});
    EXPECT_EQ(h.decoder->validQuality(), 10);
    EXPECT_EQ(h.decoder->validHeartRate(), 80);
    EXPECT_FALSE(h.decoder->isActive());
    ASSERT_EQ(h.delegate.reports.size(), 3u);
    EXPECT_EQ(h.delegate.reports[0].kind, Kind::Progress);
    EXPECT_EQ(h.delegate.reports[0].value, 1.0);
    EXPECT_EQ(h.delegate.reports[1].kind, Kind::Beat);
    EXPECT_EQ(h.delegate.reports[2].kind, Kind::Rate);
    EXPECT_EQ(h.delegate.reports[2].value, 80.0);
    h.drainMainQueue();
    ASSERT_EQ(h.records.size(), 1u);
    EXPECT_EQ(h.records[0].heartRateValue, 80);
}

TEST(DecoderPeriodWindow, BelowEightFramesASecondEightyBpmIsNoBeat)
{
    DecoderHarness h;
    h.decoder->startFrameOperationQueue();
    h.decoder->addFrameToOperationQueue(fingerFrame(1000.0));
    h.decoder->setFramesPerSecond(7);
    for (int i = 0; i < 14; ++i)
        h.decoder->addZeroCross({1000.0f, 500.0f, 1000.0 + 0.75 * i});
    EXPECT_TRUE(h.decoder->isActive());
    EXPECT_EQ(h.delegate.count(Kind::Beat), 0);
    EXPECT_FALSE(h.decoder->bpmIsValid());
}

TEST(DecoderPeriods, TimeStandingStillOrGoingBackDropsBothCrossings)
{
    struct Case {
        const char *name;
        double second;
    } cases[] = {{"repeated time", 1000.0}, {"time going back", 999.5}, {"not a number", std::nan("")}};
    for (const Case &c : cases) {
        DecoderHarness h(0);
        h.decoder->addZeroCross({1000.0f, 500.0f, 999.0});
        h.decoder->addZeroCross({1000.0f, 500.0f, 1000.0});
        h.decoder->addZeroCross({1000.0f, 500.0f, c.second});
        EXPECT_EQ(h.decoder->zeroBufferCount(), 1) << c.name;
        EXPECT_EQ(h.decoder->zeroCrossBuffer()[0].timestamp, 999.0) << c.name;
    }
}

TEST(DecoderPeriods, ZeroLevelJumpDropsValidity)
{
    DecoderHarness h(0);
    h.decoder->setFramesPerSecond(30);
    for (int i = 0; i < 8; ++i)
        h.decoder->addZeroCross({1000.0f, 500.0f, 1000.0 + 0.8 * i});
    ASSERT_EQ(h.decoder->validQuality(), 6);
    ASSERT_TRUE(h.decoder->bpmIsValid());
    const int beats = h.delegate.count(Kind::Beat);
    h.decoder->addZeroCross({4000.0f, 500.0f, 1000.0 + 0.8 * 8}); // jump 3000 > 5 * 500
    EXPECT_FALSE(h.decoder->bpmIsValid());
    EXPECT_EQ(h.delegate.count(Kind::Beat), beats);
    h.decoder->addZeroCross({4000.0f, 500.0f, 1000.0 + 0.8 * 9}); // steady again
    EXPECT_TRUE(h.decoder->bpmIsValid());
}

TEST(DecoderPeriods, BuffersCompactAtFiveHundred)
{
    DecoderHarness h(0);
    for (int i = 0; i < 500; ++i)
        h.decoder->addZeroCross({1000.0f, 500.0f, 1000.0 + 0.5 * i});
    ASSERT_EQ(h.decoder->zeroBufferCount(), 500);
    h.decoder->addZeroCross({1000.0f, 500.0f, 1000.0 + 0.5 * 500});
    EXPECT_EQ(h.decoder->zeroBufferCount(), 351);
    EXPECT_EQ(h.decoder->zeroCrossBuffer()[0].timestamp, 1000.0 + 0.5 * 150);
    EXPECT_EQ(h.decoder->timePeriodBuffer()[350], 0.5);
    EXPECT_EQ(h.decoder->validHeartRate(), 120);
}

TEST(DecoderRunningRate, SeedAverageAndSnap)
{
    DecoderHarness h(0);
    h.decoder->setFramesPerSecond(30);
    // First period: the rate itself, not seeded (|0 - 75| > 8).
    EXPECT_EQ(h.decoder->calculateRunningBPM(0.8).value_or(-1), 75);
    EXPECT_FALSE(h.decoder->runningBPMInitialized());
    // 78.9 bpm, within 8 of 75: seeded with 78.9.
    EXPECT_EQ(h.decoder->calculateRunningBPM(60.0 / 78.9).value_or(-1), 79);
    EXPECT_TRUE(h.decoder->runningBPMInitialized());
    EXPECT_DOUBLE_EQ(h.decoder->runningAverageBPM(), 78.9);
    // 100 bpm: the average moves by a twentieth.
    EXPECT_EQ(h.decoder->calculateRunningBPM(0.6).value_or(-1), 80);
    EXPECT_DOUBLE_EQ(h.decoder->runningAverageBPM(), 0.05 * 100.0 + 0.95 * 78.9);
    // 100 bpm again (previous within 2) and the average more than 5 away: the average jumps to 100,
    // and since trunc(previous) equals the rate, the answer is 100 too.
    EXPECT_EQ(h.decoder->calculateRunningBPM(0.6).value_or(-1), 100);
    EXPECT_DOUBLE_EQ(h.decoder->runningAverageBPM(), 100.0);
    // An invalid rate answers the average.
    EXPECT_EQ(h.decoder->calculateRunningBPM(0.1).value_or(-1), 100);
    // A period too short for any whole number is no running rate at all: never undefined.
    DecoderHarness fresh(0);
    EXPECT_EQ(fresh.decoder->calculateRunningBPM(1e-300).value_or(-1), 0);
    EXPECT_EQ(fresh.decoder->calculateRunningBPM(0.0).value_or(-1), 0);
}

TEST(DecoderProgress, SinglePrecisionPercent)
{
    // 0.7f * 100 is 70 in single precision (69 in double); 0.6f * 100 is 60.
    DecoderHarness h(0);
    h.decoder->startFrameOperationQueue();
    h.decoder->addFrameToOperationQueue(fingerFrame(1000.0));
    h.decoder->setFramesPerSecond(30);
    for (int i = 0; i < 10; ++i)
        h.decoder->addZeroCross({1000.0f, 500.0f, 1000.0 + 0.75 * i});
    EXPECT_EQ(h.decoder->validQuality(), 7);
    EXPECT_EQ(h.decoder->totalPercentDone(), 70);
    EXPECT_FLOAT_EQ(h.decoder->currentProgress(), 0.7f);
}

} // namespace
