// Generated camera streams through the frame analysis and the decoder: rates from 45 to 200 bpm,
// finger changes, artefacts, faults, long streams, and the decoder's allocations per frame.
#include "DecoderHarness.h"
#include "sensor/KDFVideoFrameDecoderAnalyzeVideoFrame.h"
#include "support/FrameGenerator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

// Counts allocations while a test asks for it; the replacement pairs malloc with free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

std::atomic<bool> g_countAllocations{false};
std::atomic<long> g_allocations{0};

} // namespace

// Replaces the global operator new for the whole test binary. Each call adds one to the count only
// while counting is switched on. A request of zero bytes asks malloc for one byte so that a
// distinct pointer comes back. When malloc fails, it throws std::bad_alloc, as any replacement
// must.
void *operator new(std::size_t size)
{
    if (g_countAllocations.load(std::memory_order_relaxed))
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void *pointer = std::malloc(size == 0 ? 1 : size))
        return pointer;
    throw std::bad_alloc();
}

// Memory from the replaced new comes from malloc, so it goes back through free. The unsized and
// sized forms are both replaced so that neither reaches the library's own delete.
void operator delete(void *pointer) noexcept
{
    std::free(pointer);
}

// The size argument plays no part, because free needs no size.
void operator delete(void *pointer, std::size_t) noexcept
{
    std::free(pointer);
}

namespace {

using Kind = RecordedReport::Kind;

// The first three fields keep their defaults until a measurement record appears. The max fields
// are the largest buffer counts seen after any one frame.
struct StreamResult {
    int frames = 0;
    bool finished = false;
    int finishedAtFrame = -1;
    int rate = 0;
    int fails = 0;
    int maxFrameBuffer = 0, maxPeakBuffer = 0, maxZeroBuffer = 0;
};

// Runs the generator's frames through the analysis and the decoder. The monotonic clock follows the
// frames' nominal slots, so it never goes back even when a frame's time does.
StreamResult runStream(FrameGenerator &generator, DecoderHarness &h, double frameRate = 30.0)
{
    StreamResult result;
    KDFMemoryPixelBuffer buffer = generator.makeBuffer();
    FrameGenerator::Frame frame;
    // The clock runs from the harness's starting value. At 30 frames a second, frame 30 sets it to
    // origin + 1.0 and frame 900 to origin + 30.0.
    const double origin = h.monotonic;
    h.decoder->startFrameOperationQueue();
    while (generator.next(buffer, frame)) {
        h.monotonic = origin + frame.index / frameRate;
        h.decoder->addFrameToOperationQueue(KDFVideoFrameDecoderAnalyzeVideoFrame(buffer, frame.time));
        // Records are made through the main queue, so it is drained after every frame. This lets
        // the check below see a record on the very frame that produced it.
        h.drainMainQueue();
        ++result.frames;
        result.maxFrameBuffer = std::max(result.maxFrameBuffer, h.decoder->frameBufferCount());
        result.maxPeakBuffer = std::max(result.maxPeakBuffer, h.decoder->peakBufferCount());
        result.maxZeroBuffer = std::max(result.maxZeroBuffer, h.decoder->zeroBufferCount());
        // Only the first record counts, so finishedAtFrame and rate describe the first completed
        // measurement.
        if (!result.finished && !h.records.empty()) {
            result.finished = true;
            result.finishedAtFrame = frame.index;
            result.rate = h.records.front().heartRateValue;
        }
    }
    // Failures are counted once, over every report the whole stream produced.
    result.fails = h.delegate.count(Kind::Fail);
    return result;
}

struct RateCase {
    double bpm;
    double noise;
    double jitter;
};

class DecoderGeneratedStream : public ::testing::TestWithParam<RateCase> {};

TEST_P(DecoderGeneratedStream, FinishesWithTheRate)
{
    const RateCase c = GetParam();
    // The seed comes from the rate, so each case replays the same stream. The 72 bpm case, for
    // example, uses seed 72000.
    FrameGenerator generator(std::uint64_t(c.bpm * 1000));
    generator.setFrameJitter(0.002);
    // The stream opens with 1.5 s of frames without a finger, so the measurement can only start at
    // the placement.
    FrameGenerator::Segment open;
    open.seconds = 1.5;
    open.fingerOn = false;
    open.baselineLuma = 130;
    open.chroma = 127;
    generator.addSegment(open);
    FrameGenerator::Segment finger;
    finger.seconds = 29.0;
    finger.bpm = c.bpm;
    finger.noise = c.noise;
    finger.rateJitter = c.jitter;
    generator.addSegment(finger);

    DecoderHarness h;
    const StreamResult result = runStream(generator, h);
    ASSERT_TRUE(result.finished) << c.bpm << " bpm";
    // The tolerance widens with the generator's rate jitter. At 72 bpm with jitter 0.01 it is 1 +
    // 0.72 = 1.72 bpm, and cases without jitter allow 1 bpm.
    EXPECT_NEAR(result.rate, c.bpm, 1.0 + c.bpm * c.jitter) << c.bpm << " bpm";
    EXPECT_EQ(h.delegate.count(Kind::Finish), 1);
    // Nothing is reported after the finish.
    EXPECT_EQ(h.delegate.reports.back().kind, Kind::Finish);
    // About ten seconds of steady beats after the placement, plus the first second of frames.
    const double seconds = result.finishedAtFrame / 30.0 - open.seconds;
    // Seconds are counted from the placement and assume 30 frames a second. A finish at frame 420
    // gives 14.0 − 1.5 = 12.5 s, inside both bounds.
    EXPECT_GT(seconds, 9.0) << c.bpm << " bpm";
    EXPECT_LT(seconds, 16.0) << c.bpm << " bpm";
    EXPECT_EQ(result.fails, 0);
}

INSTANTIATE_TEST_SUITE_P(Rates, DecoderGeneratedStream,
                         ::testing::Values(RateCase{45, 0.0, 0.0}, RateCase{52, 0.02, 0.01}, RateCase{60, 0.0, 0.0},
                                           RateCase{72, 0.03, 0.01}, RateCase{85, 0.0, 0.0}, RateCase{100, 0.02, 0.0},
                                           RateCase{120, 0.0, 0.0}, RateCase{140, 0.02, 0.0},
                                           RateCase{165, 0.0, 0.0}, RateCase{180, 0.01, 0.0},
                                           RateCase{200, 0.0, 0.0}),
                         [](const ::testing::TestParamInfo<RateCase> &info) {
                             // Test names follow the rate, for example bpm45 or bpm200.
                             return "bpm" + std::to_string(int(info.param.bpm));
                         });

TEST(DecoderGeneratedStreams, SurvivesArtefactsDropsAndTimestampFaults)
{
    FrameGenerator generator(99);
    generator.setFrameJitter(0.003);
    generator.setDropProbability(0.03);
    FrameGenerator::Segment finger;
    finger.seconds = 40.0;
    finger.bpm = 75;
    finger.noise = 0.02;
    generator.addSegment(finger);
    generator.addMotionArtefact(2.0, 0.3, 15.0);
    // Frames 100 and 101 repeat a time, frame 150 steps back by 0.5, and frame 200 adds a gap of
    // 0.4. Together with the 3 % of dropped frames, these faults must not stop the measurement or
    // make it fail.
    generator.addTimestampFault(100, FrameGenerator::TimestampFault::Repeat);
    generator.addTimestampFault(101, FrameGenerator::TimestampFault::Repeat);
    generator.addTimestampFault(150, FrameGenerator::TimestampFault::StepBack, 0.5);
    generator.addTimestampFault(200, FrameGenerator::TimestampFault::Gap, 0.4);
    DecoderHarness h;
    const StreamResult result = runStream(generator, h);
    ASSERT_TRUE(result.finished);
    EXPECT_NEAR(result.rate, 75, 2);
    EXPECT_EQ(result.fails, 0);
}

TEST(DecoderGeneratedStreams, FingerLiftedAndPlacedAgainMeasuresTheNewPlacement)
{
    FrameGenerator generator(5);
    // Six seconds at 110 bpm are not enough to finish, given the test's bound on the finish time.
    FrameGenerator::Segment first;
    first.seconds = 6.0;
    first.bpm = 110;
    generator.addSegment(first);
    FrameGenerator::Segment lifted;
    lifted.seconds = 1.0;
    lifted.fingerOn = false;
    lifted.chroma = 125;
    lifted.baselineLuma = 140;
    generator.addSegment(lifted);
    FrameGenerator::Segment second;
    second.seconds = 20.0;
    second.bpm = 62;
    generator.addSegment(second);
    DecoderHarness h;
    const StreamResult result = runStream(generator, h);
    ASSERT_TRUE(result.finished);
    EXPECT_NEAR(result.rate, 62, 1);
    // The finish must fall more than 9 s after the second placement, which starts at 7 s. This
    // shows that the rate measured comes from the new placement.
    EXPECT_GT(result.finishedAtFrame / 30.0, 7.0 + 9.0);
}

// Without a finger the measurement neither finishes nor fails, even though 45 s is longer than the
// 30-s time-out.
TEST(DecoderGeneratedStreams, OpenLensNeverFinishesNorTimesOut)
{
    FrameGenerator generator(11);
    FrameGenerator::Segment open;
    open.seconds = 45.0;
    open.fingerOn = false;
    open.baselineLuma = 120;
    open.chroma = 128;
    open.noise = 2.0;
    generator.addSegment(open);
    DecoderHarness h;
    const StreamResult result = runStream(generator, h);
    EXPECT_FALSE(result.finished);
    EXPECT_EQ(result.fails, 0);
    // Exactly one finger report per frame means the decoder reports the finger as off on every
    // frame.
    EXPECT_EQ(h.delegate.count(Kind::Finger), result.frames); // one finger-off report per frame
    EXPECT_TRUE(h.decoder->isActive());
}

TEST(DecoderGeneratedStreams, FingerWithoutAPulseTimesOutOnceAfterThirtySeconds)
{
    FrameGenerator generator(12);
    FrameGenerator::Segment still;
    still.seconds = 45.0;
    // An amplitude of zero leaves only noise, so no beats can complete the measurement.
    still.amplitude = 0.0;
    still.noise = 0.05;
    generator.addSegment(still);
    DecoderHarness h;
    KDFMemoryPixelBuffer buffer = generator.makeBuffer();
    FrameGenerator::Frame frame;
    h.decoder->startFrameOperationQueue();
    const double origin = h.monotonic;
    int failedAt = -1;
    while (generator.next(buffer, frame)) {
        h.monotonic = origin + frame.index / 30.0;
        h.decoder->addFrameToOperationQueue(KDFVideoFrameDecoderAnalyzeVideoFrame(buffer, frame.time));
        // This records the first frame at which the single failure report appears.
        if (failedAt < 0 && h.delegate.count(Kind::Fail) == 1)
            failedAt = frame.index;
    }
    // The main queue is drained only after the loop, and still no record results.
    h.drainMainQueue();
    EXPECT_TRUE(h.records.empty());
    EXPECT_EQ(h.delegate.count(Kind::Fail), 1);
    // Frame 900 sets the clock to exactly 30.0 s after frame 0, and frame 901 to about 30.033 s.
    // The failure therefore comes at the first frame past 30 s, not at 30 s itself.
    EXPECT_EQ(failedAt, 901); // the first frame more than 30 s after the placement at frame 0
    EXPECT_EQ(h.delegate.reports.back().kind, Kind::Fail);
}

TEST(DecoderGeneratedStreams, TenMinutesKeepEveryBufferWithinItsBound)
{
    FrameGenerator generator(21);
    FrameGenerator::Segment finger;
    finger.seconds = 600.0;
    finger.bpm = 180;
    finger.noise = 0.01;
    finger.rateJitter = 0.02;
    generator.addSegment(finger);
    DecoderHarness h(0); // never completes
    FrameGenerator::Frame frame;
    h.decoder->startFrameOperationQueue();
    int maxFrames = 0, maxPeaks = 0, maxCrossings = 0, frames = 0;
    // nextSums yields only the luma and chroma sums, so ten minutes run without building pixel
    // buffers. At 30 frames a second that makes 18000 frames.
    while (generator.nextSums(frame)) {
        KDFAnalyzedFrame analyzed;
        analyzed.time = frame.time;
        analyzed.lumaSum = frame.lumaSum;
        analyzed.meanChroma = std::uint32_t(frame.chromaSum / FrameGenerator::kSampleCount);
        // Holding the clock still keeps the time-out from ending the run.
        h.monotonic = 5000.0; // the time-out clock stands still
        h.decoder->addFrameToOperationQueue(analyzed);
        maxFrames = std::max(maxFrames, h.decoder->frameBufferCount());
        maxPeaks = std::max(maxPeaks, h.decoder->peakBufferCount());
        maxCrossings = std::max(maxCrossings, h.decoder->zeroBufferCount());
        ++frames;
    }
    EXPECT_EQ(frames, 18000);
    // Each buffer reaches 500 and never goes above it.
    EXPECT_EQ(maxFrames, 500);
    EXPECT_EQ(maxPeaks, 500);
    EXPECT_EQ(maxCrossings, 500);
    EXPECT_LE(h.decoder->lastProcessedCrossSample(), h.decoder->frameBufferCount());
    EXPECT_NEAR(h.decoder->validHeartRate(), 180, 3);
}

TEST(DecoderGeneratedStreams, ArbitraryFramesKeepTheDecoderWithinItsBounds)
{
    // Random luma, chroma near the finger threshold and times that jump, repeat, go back or are not
    // numbers: nothing may leave a buffer's bound or reach an undefined conversion.
    FrameGenerator::Random random(77);
    DecoderHarness h(1);
    h.decoder->startFrameOperationQueue();
    double seconds = 1000.0;
    for (int i = 0; i < 20000; ++i) {
        // Picks 0 to 79 step one frame ahead, 80 to 84 go back, and 85 to 89 step by 1e-9. Picks
        // 90 and 91 jump ahead, while 92 to 99 keep the previous time, so the same time repeats.
        // Of these, 99 also clears the flags and 98 sets positive infinity.
        const std::uint64_t pick = random.next() % 100;
        if (pick < 80)
            seconds += 1.0 / 30.0;
        else if (pick < 85)
            seconds -= random.uniform();
        else if (pick < 90)
            seconds += 1e-9;
        else if (pick < 92)
            seconds += 100.0 * random.uniform();
        KDFAnalyzedFrame frame;
        frame.time = KDFTime::fromSeconds(seconds, 1000000000);
        if (pick == 99)
            frame.time.flags = 0; // an invalid time: NaN seconds
        if (pick == 98)
            frame.time.flags |= KDFTime::PositiveInfinity;
        // The luma sum ranges over 0 to 255 times the sample count, inclusive.
        frame.lumaSum = std::uint32_t(random.next() % (255u * FrameGenerator::kSampleCount + 1));
        // The chroma stays within 80 to 99, around the finger threshold.
        frame.meanChroma = std::uint32_t(80 + random.next() % 20);
        h.decoder->addFrameToOperationQueue(frame);
        ASSERT_LE(h.decoder->frameBufferCount(), 500);
        ASSERT_LE(h.decoder->peakBufferCount(), 500);
        ASSERT_LE(h.decoder->zeroBufferCount(), 500);
        // With an empty frame buffer, count − 1 would be −1, so the bound is held at 0.
        ASSERT_LE(h.decoder->lastProcessedCrossSample(), std::max(h.decoder->frameBufferCount() - 1, 0));
        // Once the decoder stops, through a finish or a failure, the pending main-queue calls run
        // and the queue is started again. This lets the loop go on through many measurements.
        if (!h.decoder->isActive()) {
            h.drainMainQueue();
            h.decoder->startFrameOperationQueue();
        }
    }
    // Every finished record must lie within the decoder's own limits on the heart rate.
    for (const KDFFinishedMeasurement &record : h.records) {
        EXPECT_GE(record.heartRateValue, KDFHeartRateDecoder::minHeartRate());
        EXPECT_LE(record.heartRateValue, KDFHeartRateDecoder::maxHeartRate());
    }
}

TEST(DecoderAllocations, NothingPerFrameBeyondTheQueuedOperation)
{
    FrameGenerator generator(31);
    FrameGenerator::Segment finger;
    finger.seconds = 60.0;
    finger.bpm = 90;
    finger.noise = 0.02;
    generator.addSegment(finger);
    // The frames are prepared in full before counting starts, so the generator's allocations stay
    // out of the count.
    std::vector<KDFAnalyzedFrame> frames;
    FrameGenerator::Frame frame;
    while (generator.nextSums(frame)) {
        KDFAnalyzedFrame analyzed;
        analyzed.time = frame.time;
        analyzed.lumaSum = frame.lumaSum;
        analyzed.meanChroma = 86;
        frames.push_back(analyzed);
    }
    // A queue that runs each operation at once and keeps nothing, so every allocation counted is
    // either the operation itself or the decoder's.
    class DirectQueue : public KDFWorkQueue {
    public:
        // Each operation runs at once inside addOperation, and the queue stores nothing.
        void addOperation(Operation operation) override { operation(); }
        int operationCount() const override { return 0; }
        void cancelAllOperations() override {}
        void setSuspended(bool) override {}
        bool isSuspended() const override { return false; }
        void waitUntilAllOperationsAreFinished() override {}
    };
    // The harness's own decoder is replaced. The new one has a main queue that throws calls away,
    // so posted calls leave nothing stored that could allocate.
    DecoderHarness h(0);
    h.decoder.reset();
    KDFHeartRateDecoderEnvironment environment;
    environment.operationQueue = std::make_unique<DirectQueue>();
    environment.postToMainQueue = [](std::function<void()>) {};
    environment.monotonicSeconds = [] { return 0.0; };
    h.decoder = std::make_unique<KDFHeartRateDecoder>(std::move(environment), 0);
    h.decoder->setDelegate(&h.delegate);
    // Reserving room for reports up front keeps the recording vector from growing, so its growth
    // is never counted.
    h.delegate.reports.reserve(frames.size() * 4);
    h.decoder->startFrameOperationQueue();
    h.decoder->addFrameToOperationQueue(frames.front()); // the reset before the first frame may allocate
    g_allocations = 0;
    g_countAllocations = true;
    for (std::size_t i = 1; i < frames.size(); ++i)
        h.decoder->addFrameToOperationQueue(frames[i]);
    g_countAllocations = false;
    EXPECT_GT(h.delegate.count(Kind::Beat), 60);
    // Only the frames after the first are counted. The test expects exactly one allocation for
    // each queued operation.
    EXPECT_EQ(g_allocations.load(), long(frames.size()) - 1); // one per queued operation

}

} // namespace
