// KDFHeartRateDecoder: finger test, frame rate, frame buffer, the door of the work queue, start and
// stop, completion, time-out and what may follow them.
#include "DecoderHarness.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using Kind = RecordedReport::Kind;

// The case comments define q as 240 - 2 * meanChroma. At 95, q is exactly 50 and the frame is
// rejected. At 94, q is 52 and a finger is found, so the threshold lies strictly above 50. A zero
// lumaSum rejects even a good chroma. Chroma 128 gives a negative q. The 4000000000 case checks
// that a huge unsigned chroma is rejected rather than wrapping into a large q.
TEST(DecoderFingerTest, ChromaAndLumaDecide)
{
    struct Case {
        std::uint32_t meanChroma;
        std::uint32_t lumaSum;
        bool finger;
    } cases[] = {
        {95, 1900000, false}, // q = 50
        {94, 1900000, true},  // q = 52
        {0, 1900000, true},   // q capped at 100
        {94, 0, false},       // a black frame never holds a finger
        {128, 1900000, false},
        {4000000000u, 1900000, false}, // no overflow in 240 - 2 * chroma
    };
    for (const Case &c : cases) {
        KDFAnalyzedFrame frame;
        frame.meanChroma = c.meanChroma;
        frame.lumaSum = c.lumaSum;
        // Streaming the inputs into the failure message names which table row failed, since the
        // loop hides the case index.
        EXPECT_EQ(KDFHeartRateDecoder::validateFingerPosition(frame), c.finger) << c.meanChroma << " " << c.lumaSum;
    }
}

TEST(DecoderFrameRate, FirstFrameSetsZeroAndTheSecondMarkCountsTheWindow)
{
    DecoderHarness h;
    // Starting the queue is required first, because an inactive decoder drops every frame (see
    // DecoderLifecycle).
    h.decoder->startFrameOperationQueue();
    h.decoder->addFrameToOperationQueue(fingerFrame(1000.0));
    // One frame gives no rate yet, so maxBPM is 0 and every BPM is invalid.
    EXPECT_EQ(h.decoder->fps(), 0);
    EXPECT_EQ(h.decoder->maxBPM(), 0);
    EXPECT_FALSE(h.decoder->isBPMValid(60));

    // 15 frames a second, offset from the second marks.
    for (int i = 1; i <= 16; ++i)
        h.decoder->addFrameToOperationQueue(fingerFrame(1000.01 + i / 15.0));
    // The frames stamped before the 1001.0 mark are 1000.0 plus i = 1..14, fifteen in all. The
    // frame at i = 15 (1001.01) crosses the mark and closes that window.
    EXPECT_EQ(h.decoder->fps(), 15);
    EXPECT_EQ(h.decoder->maxBPM(), 150);
    // At 15 fps the valid range is 35..150 inclusive: 34 and 160 fall outside, while 35 and 150
    // are accepted.
    EXPECT_TRUE(h.decoder->isBPMValid(150));
    EXPECT_FALSE(h.decoder->isBPMValid(160));
    EXPECT_FALSE(h.decoder->isBPMValid(34));
    EXPECT_TRUE(h.decoder->isBPMValid(35));

    // An explicit rate overrides the measured one. The maximum is not proportional to fps: 15
    // gives 150, but 30 gives 220, not 300.
    h.decoder->setFramesPerSecond(30);
    EXPECT_EQ(h.decoder->maxBPM(), 220);
}

// Adding the 501st frame keeps entries 150..499 (350 of them) at the front and appends the new
// frame at index 350, giving 351.
TEST(DecoderFrameBuffer, CompactsAtFiveHundredAndLandsAtIndex350)
{
    DecoderHarness h(0);
    h.decoder->startFrameOperationQueue();
    for (int i = 0; i < 500; ++i)
        h.decoder->addFrameToOperationQueue(fingerFrame(1000.0 + i / 30.0, 1900000 + std::uint32_t(i % 7) * 1000));
    ASSERT_EQ(h.decoder->frameBufferCount(), 500);
    const KDFFrameSignal oldEntry150 = h.decoder->frameBuffer()[150];
    h.decoder->addFrameToOperationQueue(fingerFrame(1000.0 + 500 / 30.0));
    ASSERT_EQ(h.decoder->frameBufferCount(), 351);
    EXPECT_EQ(h.decoder->frameBuffer()[0].timestamp, oldEntry150.timestamp);
    EXPECT_EQ(h.decoder->frameBuffer()[0].filterValue, oldEntry150.filterValue);
    EXPECT_NEAR(h.decoder->frameBuffer()[350].timestamp, 1000.0 + 500 / 30.0, 1e-6);
    // The cross-sample index must stay non-negative after the buffer shifts its entries down by
    // 150.
    EXPECT_GE(h.decoder->lastProcessedCrossSample(), 0);
}

// storeFrameSignal is fed {value, time} directly. The first two samples only establish a slope, so
// direction stays 0. The rise to 30 sets direction 1. The fall to 25 sets direction 2 and records
// the turning value 30 as the first peak.
TEST(DecoderFrameBuffer, FirstFramesOnlySetTheSlopeThenFindExtremes)
{
    DecoderHarness h(0);
    const double values[] = {10, 20, 30, 25};
    h.decoder->storeFrameSignal({values[0], 1.0});
    h.decoder->storeFrameSignal({values[1], 1.1});
    EXPECT_EQ(h.decoder->direction(), 0);
    h.decoder->storeFrameSignal({values[2], 1.2});
    EXPECT_EQ(h.decoder->direction(), 1);
    EXPECT_EQ(h.decoder->peakBufferCount(), 0);
    h.decoder->storeFrameSignal({values[3], 1.3});
    EXPECT_EQ(h.decoder->direction(), 2);
    ASSERT_EQ(h.decoder->peakBufferCount(), 1);
    EXPECT_EQ(h.decoder->peakBuffer()[0].filterValue, 30.0);
    // Equal values keep the slope.
    h.decoder->storeFrameSignal({25, 1.4});
    EXPECT_EQ(h.decoder->direction(), 2);
    EXPECT_EQ(h.decoder->peakBufferCount(), 1);
}

// The harness's manual queue lets the test count waiting operations without running them.
TEST(DecoderQueue, AtMostSixtyFramesWaitCountingTheRunningOne)
{
    DecoderHarness h(1, true);
    h.decoder->startFrameOperationQueue();
    for (int i = 0; i < 75; ++i)
        h.decoder->addFrameToOperationQueue(fingerFrame(1000.0 + i / 30.0));
    // Of 75 frames offered, only 60 are queued; the rest are dropped at the intake.
    EXPECT_EQ(h.manualQueue->operationCount(), 60);

    // With one frame running, 59 more may wait behind it.
    h.manualQueue->cancelAllOperations();
    h.manualQueue->addOperation([&] {
        for (int i = 0; i < 75; ++i)
            h.decoder->addFrameToOperationQueue(fingerFrame(1100.0 + i / 30.0));
    });
    // Running the operation makes it count as the running one. The frames it adds while running
    // can fill only 59 waiting slots.
    h.manualQueue->runNext();
    EXPECT_EQ(h.manualQueue->operationCount(), 59);
}

TEST(DecoderLifecycle, InactiveDecoderDropsFramesAndTwoStartsResetOnce)
{
    DecoderHarness h(1, true);
    h.decoder->addFrameToOperationQueue(fingerFrame(1000.0));
    // No start has happened yet, so nothing is queued.
    EXPECT_EQ(h.manualQueue->operationCount(), 0);

    h.monotonic = 100.0;
    h.decoder->startFrameOperationQueue();
    h.decoder->addFrameToOperationQueue(fingerFrame(1000.0));
    h.decoder->addFrameToOperationQueue(fingerFrame(1000.1));
    h.monotonic = 101.0;
    h.decoder->startFrameOperationQueue(); // ignored: no reset, queued frames stay
    // A second start while active keeps the first start time (100.0) and leaves the two queued
    // frames in place.
    EXPECT_EQ(h.decoder->startTimeStamp(), 100.0);
    EXPECT_EQ(h.manualQueue->runAll(), 2);
    EXPECT_EQ(h.decoder->frameBufferCount(), 2);

    // A stop drops what waits; a start after it resets everything and restarts the duration clock.
    h.decoder->addFrameToOperationQueue(fingerFrame(1000.2));
    // Stopping suspends the queue, discards the frame waiting there and clears the measurement
    // start date.
    h.decoder->stopFrameOperationQueue();
    EXPECT_TRUE(h.manualQueue->isSuspended());
    EXPECT_EQ(h.manualQueue->operationCount(), 0);
    EXPECT_FALSE(h.decoder->measurementStartedDate().has_value());
    h.monotonic = 200.0;
    h.decoder->startFrameOperationQueue();
    EXPECT_FALSE(h.manualQueue->isSuspended());
    EXPECT_EQ(h.decoder->startTimeStamp(), 200.0);
    h.decoder->addFrameToOperationQueue(fingerFrame(1000.3));
    h.manualQueue->runAll();
    // The restart reset the buffer, so only the new frame is in it.
    EXPECT_EQ(h.decoder->frameBufferCount(), 1);
    // One finger-on report from the first start and one from the start after the stop.
    EXPECT_EQ(h.delegate.count(Kind::Finger), 2); // placed after each reset
}

TEST(DecoderLifecycle, FingerOffIsReportedForEveryFrameAndClearsTheAnalysis)
{
    DecoderHarness h;
    h.decoder->startFrameOperationQueue();
    h.decoder->addFrameToOperationQueue(fingerFrame(1000.0));
    // The measurement start date is taken from the monotonic clock when the finger is first seen.
    EXPECT_EQ(h.decoder->measurementStartedDate(), h.monotonic);
    for (int i = 1; i <= 3; ++i)
        h.decoder->addFrameToOperationQueue(openLensFrame(1000.0 + i / 30.0));
    ASSERT_EQ(h.delegate.reports.size(), 5u);
    EXPECT_EQ(h.delegate.reports[0].kind, Kind::Finger);
    EXPECT_EQ(h.delegate.reports[0].value, 1.0);
    EXPECT_EQ(h.delegate.reports[1].kind, Kind::Signal);
    // The signal report is the first low-pass output, which is one tap times the input. This shows
    // the finger frame's lumaSum was 1900000.
    EXPECT_EQ(h.delegate.reports[1].value, 1900000.0 * 0.3333333432674408);
    // Each open-lens frame produces its own finger-off report and no signal report.
    for (int i = 2; i < 5; ++i) {
        EXPECT_EQ(h.delegate.reports[std::size_t(i)].kind, Kind::Finger);
        EXPECT_EQ(h.delegate.reports[std::size_t(i)].value, 0.0);
    }
    EXPECT_FALSE(h.decoder->fingerON());
    EXPECT_FALSE(h.decoder->measurementStartedDate().has_value());
    // Lifting the finger clears the finger state and the start date but keeps the frame buffer.
    EXPECT_EQ(h.decoder->frameBufferCount(), 1); // the frame buffer stays
}

// Crossings 0.8125 s apart (exact in binary; 73 bpm): with a finger on the lens, `crossings` of them
// leave a window of crossings - 1 periods, and the progress and rate difference of the last one.
constexpr double kBasePeriod = 0.8125;

// Each crossing carries the same two values, and the crossings are spaced kBasePeriod apart from
// start. Ten crossings therefore span 9 periods.
void addCrossings(DecoderHarness &h, int crossings, double start = 1000.0)
{
    for (int i = 0; i < crossings; ++i)
        h.decoder->addZeroCross({1000.0f, 500.0f, start + kBasePeriod * i});
}

// The fixed rate of 30 fps raises maxBPM to 220. Without it, maxBPM would be 0 and 73 would be
// invalid. The crossing counts give ten percent per whole rounded second of the window: 10
// crossings lead to 70 and 8 crossings to 60.
void prepareForcedCompletion(DecoderHarness &h, int percent)
{
    h.decoder->startFrameOperationQueue();
    h.decoder->addFrameToOperationQueue(fingerFrame(1000.0));
    h.decoder->setFramesPerSecond(30);
    // 9 periods (7.3125 s) round to 7, 7 periods (5.6875 s) to 6.
    addCrossings(h, percent == 70 ? 10 : 8);
    ASSERT_EQ(h.decoder->totalPercentDone(), percent);
    ASSERT_EQ(h.decoder->validHeartRate(), 73);
    ASSERT_EQ(h.decoder->bpmDifference(), 1);
}

TEST(DecoderCompletion, LiftingTheFingerAtSeventyPercentFinishesWithoutAFingerReport)
{
    DecoderHarness h;
    prepareForcedCompletion(h, 70);
    const std::size_t before = h.delegate.reports.size();
    // At 70 percent, an open lens ends the measurement: the decoder goes inactive and queues
    // exactly one task on the main queue.
    h.decoder->addFrameToOperationQueue(openLensFrame(1010.0));
    EXPECT_FALSE(h.decoder->isActive());
    EXPECT_EQ(h.delegate.reports.size(), before); // no finger-off report
    ASSERT_EQ(h.mainQueue.size(), 1u);
    // The 12.5 s added to the monotonic clock before the task runs becomes the recorded duration.
    // The record date comes from the wall clock.
    h.monotonic += 12.5;
    h.drainMainQueue();
    ASSERT_EQ(h.records.size(), 1u);
    EXPECT_EQ(h.records[0].heartRateValue, 73);
    EXPECT_EQ(h.records[0].measurementDuration, 12.5);
    EXPECT_EQ(h.records[0].date, h.wallClock);
    EXPECT_EQ(h.delegate.reports.back().kind, Kind::Finish);
    EXPECT_EQ(h.delegate.reports.back().value, 1.0);
}

TEST(DecoderCompletion, LiftingTheFingerAtSixtyPercentOnlyReportsTheFinger)
{
    DecoderHarness h;
    prepareForcedCompletion(h, 60);
    h.decoder->addFrameToOperationQueue(openLensFrame(1010.0));
    // At 60 percent, lifting the finger is not enough, so the decoder stays active and nothing is
    // queued for the main thread.
    EXPECT_TRUE(h.decoder->isActive());
    EXPECT_TRUE(h.mainQueue.empty());
    EXPECT_EQ(h.delegate.reports.back().kind, Kind::Finger);
    EXPECT_EQ(h.delegate.reports.back().value, 0.0);
}

TEST(DecoderCompletion, ForcedCompletionNeedsTypeOneAndASmallSignedDifference)
{
    // Harness type 0 does not finish on lift even at 70 percent with a one-beat difference.
    DecoderHarness typeZero(0);
    prepareForcedCompletion(typeZero, 70);
    typeZero.decoder->addFrameToOperationQueue(openLensFrame(1010.0));
    EXPECT_TRUE(typeZero.decoder->isActive());

    // Two quick periods pull the running rate far above the window rate and block; two slow ones
    // pull it far below and pass (the difference is signed).
    for (double period : {0.625, 1.0}) {
        DecoderHarness h;
        prepareForcedCompletion(h, 70);
        // The time of the tenth crossing, index 9, from which the two extra periods are added.
        const double last = 1000.0 + kBasePeriod * 9;
        h.decoder->addZeroCross({1000.0f, 500.0f, last + period});
        h.decoder->addZeroCross({1000.0f, 500.0f, last + 2 * period});
        ASSERT_EQ(h.decoder->totalPercentDone(), 70);
        // Periods of 0.625 s give a running rate of 96, a difference of +23, which blocks the
        // finish. Periods of 1.0 s give 60, a difference of -13, which still finishes.
        ASSERT_EQ(h.decoder->bpmDifference(), period < kBasePeriod ? 96 - 73 : 60 - 73);
        h.decoder->addFrameToOperationQueue(openLensFrame(1020.0));
        EXPECT_EQ(h.decoder->isActive(), period < kBasePeriod) << period;
    }
}

TEST(DecoderCompletion, FramesWaitingAfterTheFinishAreDroppedWithoutReports)
{
    DecoderHarness h(1, true);
    h.decoder->startFrameOperationQueue();
    h.decoder->addFrameToOperationQueue(fingerFrame(1000.0));
    h.manualQueue->runAll();
    h.decoder->setFramesPerSecond(30);
    for (int i = 0; i < 10; ++i)
        h.decoder->addZeroCross({1000.0f, 500.0f, 1000.0 + 0.75 * i});
    for (int i = 0; i < 5; ++i)
        h.decoder->addFrameToOperationQueue(fingerFrame(1008.0 + i / 30.0));
    // The finish happens before the waiting frames run.
    h.decoder->addFrameToOperationQueue(openLensFrame(1009.0)); // queued behind them
    h.decoder->endMeasurement();
    const std::size_t before = h.delegate.reports.size();
    h.manualQueue->runAll();
    h.drainMainQueue();
    // The six frames that waited behind the finish add no reports; the only new report is the
    // Finish from the main queue.
    ASSERT_EQ(h.delegate.reports.size(), before + 1);
    EXPECT_EQ(h.delegate.reports.back().kind, Kind::Finish);
    // And the intake drops every further frame.
    h.decoder->addFrameToOperationQueue(fingerFrame(1010.0));
    EXPECT_EQ(h.manualQueue->operationCount(), 0);
}

TEST(DecoderCompletion, AFinishThatReachesTheMainQueueAfterTheOwnerLeftStoresNothing)
{
    // The finish is on its way to the main queue when the decoder is destroyed, or when its owner
    // stops it (the screen left): no record is made and nothing is reported.
    for (const bool destroyed : {true, false}) {
        SCOPED_TRACE(destroyed ? "destroyed" : "stopped");
        auto h = std::make_unique<DecoderHarness>();
        prepareForcedCompletion(*h, 70);
        h->decoder->addFrameToOperationQueue(openLensFrame(1010.0));
        ASSERT_EQ(h->mainQueue.size(), 1u);
        // The main queue is moved out so its task can run later. The clear then leaves the
        // moved-from container in a known empty state.
        auto pending = std::move(h->mainQueue);
        h->mainQueue.clear();
        if (destroyed)
            h->decoder.reset();
        else
            h->decoder->stopFrameOperationQueue();
        // The finish task runs after the decoder is gone or stopped, and it must neither create a
        // record nor report Finish.
        pending.front()();
        EXPECT_TRUE(h->records.empty());
        EXPECT_EQ(h->delegate.count(Kind::Finish), 0);
    }
}

TEST(DecoderTimeOut, ReportedOnceThirtySecondsAfterPlacingAndWaitingFramesDropped)
{
    DecoderHarness h(1, true);
    h.decoder->startFrameOperationQueue();
    h.decoder->addFrameToOperationQueue(fingerFrame(1000.0));
    h.manualQueue->runAll();
    // The 30 s clock runs from when the finger frame was processed, not from the start call.
    const double placed = h.monotonic;
    h.decoder->addFrameToOperationQueue(fingerFrame(1001.0));
    // Exactly 30 s does not time out; the limit requires more than 30 s.
    h.monotonic = placed + 30.0; // not more than 30 s yet
    h.decoder->addFrameToOperationQueue(fingerFrame(1002.0));
    EXPECT_EQ(h.delegate.count(Kind::Fail), 0);
    EXPECT_EQ(h.manualQueue->operationCount(), 2);
    h.monotonic = placed + 30.001;
    for (int i = 0; i < 20; ++i)
        h.decoder->addFrameToOperationQueue(fingerFrame(1003.0 + i));
    // Twenty frames past the limit still give a single Fail, and none of them is queued, so the
    // count stays at 2.
    EXPECT_EQ(h.delegate.count(Kind::Fail), 1);
    EXPECT_EQ(h.manualQueue->operationCount(), 2);
    const std::size_t before = h.delegate.reports.size();
    // Frames that were already waiting when the time-out came run silently and queue no finish.
    h.manualQueue->runAll(); // the two waiting frames report nothing
    EXPECT_EQ(h.delegate.reports.size(), before);
    EXPECT_TRUE(h.mainQueue.empty());

    // The owner stops; a new start measures afresh.
    h.decoder->stopFrameOperationQueue();
    // A stop followed by a start clears the timed-out state, so a new frame produces a signal
    // report again.
    h.decoder->startFrameOperationQueue();
    h.decoder->addFrameToOperationQueue(fingerFrame(1100.0));
    h.manualQueue->runAll();
    EXPECT_EQ(h.delegate.reports.back().kind, Kind::Signal);
}

TEST(DecoderTimeOut, TheClockStopsWhenTheFingerIsLifted)
{
    DecoderHarness h;
    h.decoder->startFrameOperationQueue();
    h.decoder->addFrameToOperationQueue(fingerFrame(1000.0));
    h.monotonic += 20.0;
    h.decoder->addFrameToOperationQueue(openLensFrame(1020.0));
    h.monotonic += 20.0;
    // The finger is placed again at +40 s. Had the clock kept running from the first placement,
    // the frame at +65 s would already fail.
    h.decoder->addFrameToOperationQueue(fingerFrame(1040.0)); // placed again: the clock restarts
    h.monotonic += 25.0;
    h.decoder->addFrameToOperationQueue(fingerFrame(1065.0));
    EXPECT_EQ(h.delegate.count(Kind::Fail), 0);
    h.monotonic += 6.0;
    h.decoder->addFrameToOperationQueue(fingerFrame(1071.0));
    // 31 s after the second placement exceeds the limit.
    EXPECT_EQ(h.delegate.count(Kind::Fail), 1);
}

TEST(DecoderFinger, PlacingAgainStartsTheRateAfresh)
{
    DecoderHarness h;
    prepareForcedCompletion(h, 60);
    ASSERT_EQ(h.decoder->lastBPM(), 73);
    h.decoder->addFrameToOperationQueue(openLensFrame(1010.0));
    // Quality survives while the finger is off and is reset only when it is placed again.
    EXPECT_EQ(h.decoder->validQuality(), 6); // kept while the finger is off
    h.decoder->addFrameToOperationQueue(fingerFrame(1011.0));
    EXPECT_EQ(h.decoder->validQuality(), 0);
    EXPECT_EQ(h.decoder->validHeartRate(), 0);
    EXPECT_EQ(h.decoder->totalPercentDone(), 0);
    EXPECT_EQ(h.decoder->bpmDifference(), 0);
    EXPECT_EQ(h.decoder->lastBPM(), KDFHeartRateDecoder::kNoBPM);
    EXPECT_FALSE(h.decoder->runningBPMInitialized());
    EXPECT_EQ(h.decoder->runningAverageBPM(), 0.0);
    EXPECT_EQ(h.decoder->lastSingleBPM(), 0.0);
    // Lifting right away cannot force a completion with the old rate.
    h.decoder->addFrameToOperationQueue(openLensFrame(1012.0));
    EXPECT_TRUE(h.decoder->isActive());
}

} // namespace
