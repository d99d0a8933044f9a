/*
 * Turns analysed frames into a pulse signal, beats and a rate. addFrameToOperationQueue checks the
 * time-out and activity under the control mutex, stamps the frame with the current generation and
 * queues it. runFrameOperation drops stale generations, resets once per generation and hands the
 * frame to dequeueFrameForCalculation. That step tests the finger, filters and stores the sample,
 * and the extremes feed addSignalPeak, addZeroCross and calculateHeartRate. Delegate reports pass
 * only while the running frame's generation is current. A completion bumps the generation and
 * posts the finish through a shared link that the destructor disarms.
 */
#include "sensor/KDFHeartRateDecoder.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>

// Holds the decoder for blocks queued on the main queue; the destructor clears it, so a finish that
// runs after the decoder is gone does nothing. Recursive, because the finish report may destroy the
// decoder from inside the block.
struct KDFHeartRateDecoder::MainQueueLink {
    std::recursive_mutex mutex;
    // Set once the constructor's checks pass. It is cleared under the mutex by the destructor, and
    // a posted finish reads it under that mutex.
    KDFHeartRateDecoder *decoder = nullptr;
};

namespace {

// Entries dropped when a full buffer is compacted: 500 - 350 = 150, so the newest 350 move to the
// front.
constexpr int kCompactionDrop = KDFHeartRateDecoder::kBufferCapacity - KDFHeartRateDecoder::kCompactionKeep;
// calculateHeartRate tries windows of k periods with k < 40, so the largest window holds 39
// periods.
constexpr int kMaxWindowCount = KDFHeartRateDecoder::kMaxPeriodWindow + 1;

// Checked conversions of computed values: empty for a value that is not finite or that lies outside
// the range of int, so that no undefined conversion can happen.
std::optional<int> truncatedToInt(double value)
{
    // NaN and infinities have no int value.
    if (!std::isfinite(value))
        return std::nullopt;
    // Truncates toward zero: 72.9 gives 72 and -3.7 gives -3. The range test runs on the whole
    // part, so 2147483647.5 still fits.
    const double whole = std::trunc(value);
    if (whole < static_cast<double>(INT_MIN) || whole > static_cast<double>(INT_MAX))
        return std::nullopt;
    return static_cast<int>(whole);
}

// Round half away from zero, of a single-precision value.
std::optional<int> roundedToInt(float value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    // std::round sends halves away from zero: 2.5 gives 3 and -2.5 gives -3.
    const double whole = std::round(static_cast<double>(value));
    if (whole < static_cast<double>(INT_MIN) || whole > static_cast<double>(INT_MAX))
        return std::nullopt;
    return static_cast<int>(whole);
}

// Signal differences: bounded by the luma sums, kept as 64-bit whole numbers.
std::optional<std::int64_t> truncatedToInt64(double value)
{
    // 9.0e18 lies below the int64 limit of about 9.22e18, so the truncating cast that follows is
    // defined.
    if (!std::isfinite(value) || std::fabs(value) >= 9.0e18)
        return std::nullopt;
    return static_cast<std::int64_t>(value);
}

std::int64_t floorDivide(std::int64_t numerator, std::int64_t denominator)
{
    // Integer division truncates toward zero, so a nonzero remainder with mixed signs lowers the
    // quotient by one: -7 / 4 gives -1, floored to -2. The denominator must be nonzero.
    std::int64_t quotient = numerator / denominator;
    if ((numerator % denominator != 0) && ((numerator < 0) != (denominator < 0)))
        --quotient;
    return quotient;
}

int saturatedToInt(std::int64_t value)
{
    // Values beyond int are clamped: 3e9 becomes INT_MAX.
    return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

double steadySeconds()
{
    // The default monotonic clock, in seconds.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double systemSeconds()
{
    // The default wall clock: seconds since the system clock's epoch.
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

} // namespace

KDFHeartRateDecoder::KDFHeartRateDecoder(KDFHeartRateDecoderEnvironment environment, int measurementType)
    : m_environment(std::move(environment)),
      m_mainQueueLink(std::make_shared<MainQueueLink>()),
      m_measurementType(measurementType)
{
    // Both queues are required. The missing clocks get defaults below.
    if (!m_environment.operationQueue)
        throw std::invalid_argument("KDFHeartRateDecoder needs a work queue");
    if (!m_environment.postToMainQueue)
        throw std::invalid_argument("KDFHeartRateDecoder needs a main-queue poster");
    if (!m_environment.monotonicSeconds)
        m_environment.monotonicSeconds = steadySeconds;
    if (!m_environment.wallClockSeconds)
        m_environment.wallClockSeconds = systemSeconds;
    // From here the decoder owns the work queue and reaches it only through m_operationQueue.
    m_operationQueue = std::move(m_environment.operationQueue);
    m_mainQueueLink->decoder = this;
}

KDFHeartRateDecoder::~KDFHeartRateDecoder()
{
    {
        // The link is disarmed first. A finish block on another thread holds this mutex, so the
        // destructor waits for it to end. A block on this same thread, whose delegate destroys the
        // decoder, re-enters the recursive lock.
        std::lock_guard<std::recursive_mutex> lock(m_mainQueueLink->mutex);
        m_mainQueueLink->decoder = nullptr;
    }
    // Bumping the generation stops the running frame's reports and makes any waiting frame return
    // at once.
    m_generation.fetch_add(1);
    // Waiting frames are cancelled, then the running one is awaited, so no operation touches
    // members after destruction. For this reason the decoder must not be destroyed from its own
    // work queue.
    m_operationQueue->cancelAllOperations();
    m_operationQueue->waitUntilAllOperationsAreFinished();
}

// ---- Control: owner's thread and capture queue ------------------------------------------------

void KDFHeartRateDecoder::startFrameOperationQueue()
{
    {
        std::lock_guard<std::mutex> lock(m_controlMutex);
        if (m_active)
            return;
        m_active = true;
        // Start time for the finish's measurementDuration.
        m_startTimeStamp = m_environment.monotonicSeconds();
        // No finger yet: the 30 s time-out clock starts only when a finger is placed.
        m_measurementStartedDate.reset();
        // Re-arms the one-shot time-out report.
        m_timeOutReported = false;
        // The reset itself runs on the work queue, before the first frame of this generation.
        m_generation.fetch_add(1);
    }
    // Frames still waiting belong to the old generation.
    m_operationQueue->cancelAllOperations();
    // stopFrameOperationQueue leaves the queue suspended; a start resumes it.
    if (m_operationQueue->isSuspended())
        m_operationQueue->setSuspended(false);
}

void KDFHeartRateDecoder::stopFrameOperationQueue()
{
    {
        std::lock_guard<std::mutex> lock(m_controlMutex);
        // The owner has left: a finish still on its way to the main queue is nobody's any more.
        m_finishPending = false;
        if (!m_active)
            return;
        m_active = false;
        // A stopped measurement cannot time out any more.
        m_measurementStartedDate.reset();
        // The running frame stops reporting, and queued frames of the old generation are
        // discarded.
        m_generation.fetch_add(1);
    }
    if (!m_operationQueue->isSuspended())
        m_operationQueue->setSuspended(true);
    m_operationQueue->cancelAllOperations();
}

bool KDFHeartRateDecoder::isActive() const
{
    std::lock_guard<std::mutex> lock(m_controlMutex);
    return m_active;
}

double KDFHeartRateDecoder::startTimeStamp() const
{
    std::lock_guard<std::mutex> lock(m_controlMutex);
    return m_startTimeStamp;
}

std::optional<double> KDFHeartRateDecoder::measurementStartedDate() const
{
    std::lock_guard<std::mutex> lock(m_controlMutex);
    return m_measurementStartedDate;
}

void KDFHeartRateDecoder::setMeasurementStartedDate(std::optional<double> date)
{
    std::lock_guard<std::mutex> lock(m_controlMutex);
    m_measurementStartedDate = date;
}

void KDFHeartRateDecoder::addFrameToOperationQueue(const KDFAnalyzedFrame &frame)
{
    std::uint64_t generation = 0;
    bool reportTimeOut = false;
    {
        std::lock_guard<std::mutex> lock(m_controlMutex);
        // The time-out is checked before activity. Example: a finger placed at 100.0 s and a frame
        // at 130.5 s give 30.5 > 30, so it fires.
        if (m_measurementStartedDate
            && m_environment.monotonicSeconds() - *m_measurementStartedDate > kTimeOutSeconds) {
            // The time-out leaves m_active set and the placement time in place. Every later frame
            // returns here until stopFrameOperationQueue clears both.
            if (m_timeOutReported)
                return;
            // Reported once; the frames still waiting belong to the failed measurement.
            m_timeOutReported = true;
            reportTimeOut = true;
            // Frames queued for the failed measurement are dropped by the generation check.
            m_generation.fetch_add(1);
        } else {
            if (!m_active)
                return;
            // The generation is read under the mutex, so the frame's stamp agrees with the start
            // or stop that set it.
            generation = m_generation.load();
        }
    }
    if (reportTimeOut) {
        // This runs after the lock is released, so the delegate may call stopFrameOperationQueue,
        // which takes the same non-recursive mutex.
        measurementTimedOut();
        return;
    }
    // The count includes the running frame: with 60 already counted, the new frame is dropped.
    if (m_operationQueue->operationCount() > kMaxWaitingFrames - 1)
        return;
    // Captures a copy of the frame. `this` stays valid because the destructor waits for the queue
    // to finish.
    m_operationQueue->addOperation([this, frame, generation] { runFrameOperation(frame, generation); });
}

void KDFHeartRateDecoder::measurementTimedOut()
{
    if (KDFHeartRateDecoderDelegate *delegate = m_delegate.load())
        delegate->decoderDidFailMeasurement(*this);
}

// ---- Work queue -----------------------------------------------------------------------------

void KDFHeartRateDecoder::runFrameOperation(const KDFAnalyzedFrame &frame, std::uint64_t generation)
{
    // A frame from an earlier start, stop, completion or time-out is ignored.
    if (m_generation.load() != generation)
        return;
    // The first frame of each generation resets all work-queue state, so the reset for a start
    // happens here and not on the owner's thread.
    if (m_resetGeneration != generation) {
        reset();
        m_resetGeneration = generation;
    }
    // reportsAllowed compares against this value.
    m_runningGeneration = generation;
    dequeueFrameForCalculation(frame);
}

bool KDFHeartRateDecoder::reportsAllowed() const
{
    // Becomes false as soon as a start, stop, completion or time-out bumps the generation during
    // this frame.
    return m_generation.load() == m_runningGeneration;
}

void KDFHeartRateDecoder::reset()
{
    m_bpmIsValid = false;
    m_bpmDifference = 0;
    m_totalPercentDone = 0;
    m_direction = 0;
    m_lastProcessedCrossSample = 0;
    m_frameBufferCount = 0;
    m_peakBufferCount = 0;
    m_zeroBufferCount = 0;
    m_frameBuffer.fill(KDFFrameSignal{});
    m_peakBuffer.fill(KDFFrameSignal{});
    m_zeroCrossBuffer.fill(KDFZeroCross{});
    m_timePeriodBuffer.fill(0.0);
    m_fps = 0;
    m_fpsFrameCount = 0;
    m_lastBPM = kNoBPM;
    m_lastFPSUpdateInterval = 0.0;
    m_fingerON = false;
    // Back to 220 until a frame-rate update lowers the limit.
    m_maxBPM = maxHeartRate();
    m_lastSingleBPM = 0.0;
    m_runningBPMInitialized = false;
    m_runningAverageBPM = 0.0;
    m_validHeartRate = 0;
    m_validQuality = 0;
    // Takes the control mutex, which clears the placement time and with it the time-out clock.
    setMeasurementStartedDate(std::nullopt);
    m_lpFilter.reset();
    m_dcFilter.reset();
}

void KDFHeartRateDecoder::dequeueFrameForCalculation(const KDFAnalyzedFrame &frame)
{
    const double time = frame.time.seconds();
    // After more than a second of frame time, the frames counted in that span become the frame
    // rate. When frame times start above 1 s, the first frame after a reset sets fps to 0 and
    // maxBPM to 0. No rate is then valid until the next update, about a second later.
    if (time > m_lastFPSUpdateInterval + 1.0) {
        m_lastFPSUpdateInterval = time;
        setFramesPerSecond(m_fpsFrameCount);
        m_fpsFrameCount = 0;
    }
    ++m_fpsFrameCount;

    // A lift clears the extremes, crossings and crossing cursor, but keeps the frame buffer and
    // the filter state.
    if (!validateFingerPosition(frame)) {
        m_fingerON = false;
        m_bpmIsValid = false;
        m_peakBufferCount = 0;
        m_zeroBufferCount = 0;
        m_lastProcessedCrossSample = 0;
        // With type 1, more than 60 % done and a running rate at most 4 above the window rate (any
        // lower one also passes), the lift completes the measurement instead of reporting
        // finger-off.
        if (!forceMeasurementCompletion())
            reportFingerPosition(false);
        // No time-out can fire while the finger is off.
        setMeasurementStartedDate(std::nullopt);
        return;
    }

    if (!m_fingerON) {
        m_fingerON = true;
        // A new placement starts its rate afresh: nothing measured before a lift may be saved for it.
        m_validQuality = 0;
        m_validHeartRate = 0;
        m_totalPercentDone = 0;
        m_bpmDifference = 0;
        m_lastBPM = kNoBPM;
        m_runningAverageBPM = 0.0;
        m_runningBPMInitialized = false;
        m_lastSingleBPM = 0.0;
        reportFingerPosition(true);
        // Starts the 30 s time-out clock for this placement.
        setMeasurementStartedDate(m_environment.monotonicSeconds());
    }

    // The DC blocker removes the steady brightness first, and the low-pass filter then smooths the
    // remainder.
    const double value = m_lpFilter.filterValue(m_dcFilter.filterValue(static_cast<double>(frame.lumaSum)));
    const KDFFrameSignal signal{value, time};
    // The sample is reported before it is stored, because storing may end the measurement, after
    // which reportsAllowed would silence it.
    reportFrameSignal(signal);
    storeFrameSignal(signal);
}

bool KDFHeartRateDecoder::validateFingerPosition(const KDFAnalyzedFrame &frame)
{
    // Computed in 64 bits. Example: meanChroma 80 gives 240 - 160 = 80, which is over 50, so the
    // finger counts as present. A whole-number chroma of 94 gives 52 and passes; 95 gives 50 and
    // fails.
    std::int64_t quality = std::max<std::int64_t>(240 - 2 * static_cast<std::int64_t>(frame.meanChroma), 0);
    quality = std::min<std::int64_t>(quality, 100);
    if (frame.lumaSum == 0)
        quality = 0;
    return quality > 50 && frame.meanChroma <= 100;
}

void KDFHeartRateDecoder::storeFrameSignal(const KDFFrameSignal &signal)
{
    // A full buffer of 500 moves its newest 350 to the front. The crossing cursor moves back by
    // 150 with them and stops at 0.
    if (m_frameBufferCount >= kBufferCapacity) {
        std::memmove(m_frameBuffer.data(), m_frameBuffer.data() + kCompactionDrop,
                     sizeof(KDFFrameSignal) * kCompactionKeep);
        m_frameBufferCount -= kCompactionDrop;
        m_lastProcessedCrossSample = std::max(m_lastProcessedCrossSample - kCompactionDrop, 0);
    }
    // After a compaction, the 501st sample lands at index 350.
    const int index = m_frameBufferCount;
    m_frameBuffer[static_cast<std::size_t>(index)] = signal;
    ++m_frameBufferCount;
    analyzeSignalAtFrameBufferIndex(index);
}

void KDFHeartRateDecoder::setFramesPerSecond(int framesPerSecond)
{
    m_fps = framesPerSecond;
    // The rate limit is ten times the frame rate, computed in 64 bits: 15 fps allows 150 BPM,
    // while 30 fps gives 300, which is capped at 220.
    const std::int64_t bound = 10 * static_cast<std::int64_t>(framesPerSecond);
    m_maxBPM = bound <= maxHeartRate() ? static_cast<int>(bound) : maxHeartRate();
}

bool KDFHeartRateDecoder::isBPMValid(int bpm) const
{
    // When maxBPM is below 35, no rate is valid.
    return bpm >= minHeartRate() && bpm <= m_maxBPM;
}

void KDFHeartRateDecoder::resetValidCounters()
{
    // Only the validity flag is cleared. The rate, quality and progress stay as they are.
    m_bpmIsValid = false;
}

float KDFHeartRateDecoder::currentProgress() const
{
    // A quality of 10 seconds of steady periods means full progress: 7 gives 0.7.
    const float progress = static_cast<float>(m_validQuality) / 10.0f;
    return std::min(std::max(progress, 0.0f), 1.0f);
}

bool KDFHeartRateDecoder::isMeasurementCompleted() const
{
    return m_bpmIsValid && m_measurementType == 1 && m_totalPercentDone >= 100;
}

bool KDFHeartRateDecoder::forceMeasurementCompletion()
{
    // A bpmDifference of INT_MAX, set when there is no running rate, never passes the test against
    // 4.
    if (m_measurementType == 1 && m_totalPercentDone > 60 && m_bpmDifference <= 4) {
        endMeasurement();
        return true;
    }
    return false;
}

void KDFHeartRateDecoder::endMeasurement()
{
    double startTimeStamp = 0.0;
    {
        std::lock_guard<std::mutex> lock(m_controlMutex);
        // Only the first completion of an active measurement proceeds. A stop or an earlier
        // completion makes later calls return here.
        if (!m_active)
            return;
        m_active = false;
        m_measurementStartedDate.reset();
        startTimeStamp = m_startTimeStamp;
        // A stop before the block arrives clears this flag, and no record is created.
        m_finishPending = true;
        // Frames still waiting, and the rest of this one, report nothing after the finish.
        m_generation.fetch_add(1);
    }
    // Progress reads full at the finish.
    m_validQuality = 10;
    m_totalPercentDone = 100;
    const int heartRate = m_lastBPM;
    // The block holds its own reference to the link, so the link outlives the decoder.
    std::shared_ptr<MainQueueLink> link = m_mainQueueLink;
    m_environment.postToMainQueue([link, heartRate, startTimeStamp] {
        // The recursive mutex lets the delegate destroy the decoder inside this block, since the
        // destructor locks the same mutex on this thread.
        std::lock_guard<std::recursive_mutex> lock(link->mutex);
        if (link->decoder != nullptr)
            link->decoder->finishOnMainQueue(heartRate, startTimeStamp);
    });
}

void KDFHeartRateDecoder::finishOnMainQueue(int heartRate, double startTimeStamp)
{
    {
        std::lock_guard<std::mutex> lock(m_controlMutex);
        // Consumes the pending flag, so a finish that a stop cancelled does nothing.
        if (!std::exchange(m_finishPending, false))
            return;
    }
    KDFFinishedMeasurement finished;
    finished.heartRateValue = heartRate;
    // Measured from the start, not from finger placement: a start at 500.0 s and a finish at 537.2
    // s give 37.2 s.
    finished.measurementDuration = m_environment.monotonicSeconds() - startTimeStamp;
    finished.date = m_environment.wallClockSeconds();
    std::any record;
    // Without a record creator, the delegate receives an empty std::any.
    if (m_environment.createMeasurementRecord)
        record = m_environment.createMeasurementRecord(finished);
    // Last statement: the delegate may destroy the decoder.
    if (KDFHeartRateDecoderDelegate *delegate = m_delegate.load())
        delegate->decoderDidFinishMeasurement(*this, record);
}

// ---- Beat and period analysis ---------------------------------------------------------------

void KDFHeartRateDecoder::analyzeSignalAtFrameBufferIndex(int index)
{
    // The first two samples only fill the buffer.
    if (index < 2 || index >= m_frameBufferCount)
        return;
    const double current = m_frameBuffer[static_cast<std::size_t>(index)].filterValue;
    const double previous = m_frameBuffer[static_cast<std::size_t>(index - 1)].filterValue;
    // Direction 1 means rising and 2 means falling, and a turn makes the previous sample an
    // extreme. Values 3, 5, 4 turn at the 4, so the 5 is stored as a maximum.
    if (m_direction == 1 && current < previous) {
        m_direction = 2;
        addSignalPeak(index - 1);
    } else if (m_direction == 2 && current > previous) {
        m_direction = 1;
        addSignalPeak(index - 1);
    } else if (m_direction == 0) {
        // The first comparison only sets the direction; equal values count as rising.
        m_direction = current < previous ? 2 : 1;
    }
}

void KDFHeartRateDecoder::addSignalPeak(int frameIndex)
{
    if (frameIndex < 0 || frameIndex >= m_frameBufferCount)
        return;
    // The extremes are stored as copies, not as indexes, so frame-buffer compaction does not shift
    // them.
    if (m_peakBufferCount >= kBufferCapacity) {
        std::memmove(m_peakBuffer.data(), m_peakBuffer.data() + kCompactionDrop,
                     sizeof(KDFFrameSignal) * kCompactionKeep);
        m_peakBufferCount -= kCompactionDrop;
    }
    m_peakBuffer[static_cast<std::size_t>(m_peakBufferCount)] = m_frameBuffer[static_cast<std::size_t>(frameIndex)];
    ++m_peakBufferCount;
    const int n = m_peakBufferCount;
    // Four alternating extremes E1 to E4 are needed.
    if (n < 4)
        return;

    const KDFFrameSignal e1 = m_peakBuffer[static_cast<std::size_t>(n - 4)];
    const KDFFrameSignal e2 = m_peakBuffer[static_cast<std::size_t>(n - 3)];
    const KDFFrameSignal e3 = m_peakBuffer[static_cast<std::size_t>(n - 2)];
    const KDFFrameSignal e4 = m_peakBuffer[static_cast<std::size_t>(n - 1)];
    // Differences are truncated to whole numbers. When any of them is not finite or is too large,
    // the analysis is skipped, but the extreme stays stored.
    const std::optional<std::int64_t> swingPrev = truncatedToInt64(e1.filterValue - e2.filterValue);
    const std::optional<std::int64_t> swingMidSigned = truncatedToInt64(e2.filterValue - e3.filterValue);
    const std::optional<std::int64_t> swingLastSigned = truncatedToInt64(e3.filterValue - e4.filterValue);
    if (!swingPrev || !swingMidSigned || !swingLastSigned)
        return;
    const std::int64_t swingMid = std::abs(*swingMidSigned);
    // Example: a swingPrev of -10 floors to -3, so quarter is 3.
    const std::int64_t quarter = std::abs(floorDivide(*swingPrev, 4));

    // A small swing soon after a big one: drop two extremes.
    if (swingMid < quarter && e3.timestamp - e1.timestamp < 1.5) {
        const std::int64_t swingLast = std::abs(*swingLastSigned);
        // After the drop, E1 is followed by E4 when the last swing is at least the small one, and
        // by E2 otherwise. E3 and the other extreme go.
        if (swingLast >= swingMid)
            m_peakBuffer[static_cast<std::size_t>(n - 3)] = e4;
        m_peakBufferCount -= 2;
        return;
    }
    // Only a rise from a minimum E1 to a maximum E2 gets a crossing.
    if (*swingPrev >= 0)
        return;

    // The crossing is searched only among samples up to the extreme just added.
    const int limit = frameIndex + 1;
    // The search starts at the cursor left by the previous crossing, so older samples are not
    // scanned again.
    int cross = std::min(m_lastProcessedCrossSample, limit);
    // When the cursor is already at or past E1's time, this rise has been handled and no second
    // crossing is placed.
    if (!(m_frameBuffer[static_cast<std::size_t>(cross)].timestamp < e1.timestamp))
        return;
    while (cross < limit && m_frameBuffer[static_cast<std::size_t>(cross)].timestamp < e1.timestamp)
        ++cross;
    const float mid = static_cast<float>((e1.filterValue + e2.filterValue) / 2.0);
    // Stops at the first sample at or above the mid-level, or at the limit.
    while (cross < limit && m_frameBuffer[static_cast<std::size_t>(cross)].filterValue < mid)
        ++cross;
    m_lastProcessedCrossSample = cross;
    // Interpolation needs a sample before the crossing.
    if (cross < 1)
        return;

    const KDFFrameSignal before = m_frameBuffer[static_cast<std::size_t>(cross - 1)];
    const KDFFrameSignal after = m_frameBuffer[static_cast<std::size_t>(cross)];
    float rise = static_cast<float>(after.filterValue - before.filterValue);
    if (rise == 0.0f)
        rise = 1.0f;
    // Linear interpolation. Example: before = 2 at 10.00 s, after = 6 at 10.04 s and mid = 3 give
    // a fraction of 0.25, so the crossing lands at 10.01 s.
    const float fraction = static_cast<float>((static_cast<double>(mid) - before.filterValue) / rise);
    KDFZeroCross zeroCross;
    // The crossing keeps its whole mid-level and the whole height of the rise.
    zeroCross.zeroAmplitude = std::trunc(mid);
    zeroCross.peakAmplitude = std::trunc(static_cast<float>(e2.filterValue - e1.filterValue));
    zeroCross.timestamp = before.timestamp + (after.timestamp - before.timestamp) * fraction;
    addZeroCross(zeroCross);
}

void KDFHeartRateDecoder::addZeroCross(const KDFZeroCross &zeroCross)
{
    // Both buffers are compacted together, so the period at index i stays that of crossing i.
    if (m_zeroBufferCount >= kBufferCapacity) {
        std::memmove(m_zeroCrossBuffer.data(), m_zeroCrossBuffer.data() + kCompactionDrop,
                     sizeof(KDFZeroCross) * kCompactionKeep);
        std::memmove(m_timePeriodBuffer.data(), m_timePeriodBuffer.data() + kCompactionDrop,
                     sizeof(double) * kCompactionKeep);
        m_zeroBufferCount -= kCompactionDrop;
    }
    m_zeroCrossBuffer[static_cast<std::size_t>(m_zeroBufferCount)] = zeroCross;
    ++m_zeroBufferCount;
    const int m = m_zeroBufferCount;
    if (m < 2)
        return;

    const KDFZeroCross &c1 = m_zeroCrossBuffer[static_cast<std::size_t>(m - 2)];
    const KDFZeroCross &c2 = m_zeroCrossBuffer[static_cast<std::size_t>(m - 1)];
    // A rise of less than half the previous one, within a second: not a beat.
    if (static_cast<double>(c1.peakAmplitude) * 0.5 > static_cast<double>(c2.peakAmplitude)
        && c2.timestamp - c1.timestamp < 1.0) {
        --m_zeroBufferCount;
        return;
    }
    const double period = c2.timestamp - c1.timestamp;
    // The period is stored at the index of the later crossing.
    m_timePeriodBuffer[static_cast<std::size_t>(m - 1)] = period;
    // Time going backwards, standing still or not a number: both crossings go.
    if (!(period > 0.0) || !std::isfinite(period)) {
        // After removing both crossings, the checks below use the two before them, if any.
        m_zeroBufferCount -= 2;
        if (m_zeroBufferCount < 2)
            return;
    }

    const KDFZeroCross &previous = m_zeroCrossBuffer[static_cast<std::size_t>(m_zeroBufferCount - 2)];
    const KDFZeroCross &last = m_zeroCrossBuffer[static_cast<std::size_t>(m_zeroBufferCount - 1)];
    // Example: a last peak amplitude of 20 allows the mid-level to jump by up to 100. NaN fails
    // the negated test and clears validity.
    const double jump = std::fabs(static_cast<double>(previous.zeroAmplitude) - static_cast<double>(last.zeroAmplitude));
    if (!(jump <= 5.0 * std::fabs(static_cast<double>(last.peakAmplitude)))) {
        resetValidCounters();
        return;
    }
    if (!handleValidZeroCrossings(last.timestamp)) {
        resetValidCounters();
        return;
    }
    // m_lastBPM >= 1 rules out kNoBPM. A quality of 4 means at least 4 s of steady periods.
    m_bpmIsValid = m_lastBPM >= 1 && m_validQuality >= 4;
    // Example: a quality of 7 gives 70 %.
    m_totalPercentDone = m_fingerON ? static_cast<int>(currentProgress() * 100.0f) : 0;
    if (isMeasurementCompleted())
        endMeasurement();
}

bool KDFHeartRateDecoder::handleValidZeroCrossings(double)
{
    const int rate = calculateHeartRate();
    if (!isBPMValid(rate)) {
        resetValidCounters();
        return false;
    }
    // Every accepted rate counts as a beat. The rate itself is reported only from a quality of 4.
    reportHeartBeat();
    if (m_validQuality >= 4)
        reportHeartRate(rate);
    m_lastBPM = rate;
    return true;
}

int KDFHeartRateDecoder::calculateHeartRate()
{
    const int m = m_zeroBufferCount;
    if (m < 2)
        return m_validHeartRate;
    // The running rate is updated with the newest period even when no window forms.
    const std::optional<int> running = calculateRunningBPM(m_timePeriodBuffer[static_cast<std::size_t>(m - 1)]);

    // With fewer than five crossings the loop does not run, mean stays 0, and the previous rate is
    // returned.
    const int count = std::min(m, kMaxWindowCount);
    double mean = 0.0;
    double sum = 0.0;
    for (int k = 4; k < count; ++k) {
        double *sorted = m_sortedTimePeriodBuffer.data();
        // The newest k periods are copied. Since k < m, the copy starts at index 1 or later.
        std::copy(m_timePeriodBuffer.begin() + (m - k), m_timePeriodBuffer.begin() + m, sorted);
        std::sort(sorted, sorted + k);
        // For k = 4, this is the upper of the two middle values, sorted[2].
        const double median = sorted[(k + 1) / 2];
        double inlierSum = 0.0;
        int inliers = 0;
        for (int q = 0; q < k; ++q) {
            // Periods within 0.1 s of the median count as steady.
            if (std::fabs(sorted[q] - median) <= 0.1) {
                inlierSum += sorted[q];
                ++inliers;
            }
        }
        sum = inlierSum;
        mean = inliers > 0 ? inlierSum / inliers : 0.0;
        // The window grows until the steady periods add up to 10 s. Example: 12 periods of 0.85 s
        // sum to 10.2, giving a rate of trunc(70.6) = 70 and a quality of 10. If 10 s is never
        // reached, the largest window's values stand.
        if (sum >= 10.0)
            break;
    }

    if (mean > 0.0) {
        const std::optional<int> rate = truncatedToInt(60.0 / mean);
        const std::optional<int> quality = roundedToInt(static_cast<float>(sum));
        if (!rate || !quality) {
            // A window that is no representable rate: an invalid rate with no steady time.
            m_validHeartRate = 0;
            m_validQuality = 0;
        } else {
            m_validHeartRate = *rate;
            const int oldQuality = m_validQuality;
            m_validQuality = *quality;
            // Example: an old quality of 8 and a sum of 7.6 mean quality dropped, so a forced
            // completion is tried. On success, the progress report and bpmDifference update are
            // skipped.
            if (oldQuality - sum > 0.0 && forceMeasurementCompletion())
                return m_validHeartRate;
        }
    }

    reportProgress(currentProgress());
    // Without a representable running rate, nothing may force the completion.
    m_bpmDifference = running ? saturatedToInt(static_cast<std::int64_t>(*running) - m_validHeartRate) : INT_MAX;
    return m_validHeartRate;
}

std::optional<int> KDFHeartRateDecoder::calculateRunningBPM(double period)
{
    const double last = m_lastSingleBPM;
    const double bpm = 60.0 / period;
    const std::optional<int> whole = truncatedToInt(bpm);
    double current = 0.0;
    // A valid single rate feeds an average weighted 0.05. Example: an average of 70 and a rate of
    // 80 give 70.5.
    if (whole && isBPMValid(*whole)) {
        if (m_runningBPMInitialized) {
            m_runningAverageBPM = 0.05 * bpm + 0.95 * m_runningAverageBPM;
            current = m_runningAverageBPM;
        } else {
            current = bpm;
            // trunc(|last - bpm|) <= 8
            if (std::fabs(last - bpm) < 9.0) {
                m_runningAverageBPM = bpm;
                m_runningBPMInitialized = true;
            }
        }
    } else {
        // An invalid single rate leaves the average unchanged.
        current = m_runningAverageBPM;
    }
    if (whole) {
        // round(|last - b|) <= 2, in single precision
        const float gap = static_cast<float>(std::fabs(last - static_cast<double>(*whole)));
        // A rate close to the last single rate but more than 5 from the current value resets the
        // average to it.
        if (gap < 2.5f && std::fabs(current - bpm) > 5.0)
            m_runningAverageBPM = bpm;
        // The same whole rate twice snaps the average to the last single rate: a last rate of 72.4
        // and a new one of 72.9 give 72.4.
        if (std::trunc(last) == static_cast<double>(*whole)) {
            m_runningAverageBPM = last;
            current = last;
        }
    }
    m_lastSingleBPM = bpm;
    // Rounded in single precision; empty when the value is not a representable int.
    return roundedToInt(static_cast<float>(current));
}

// ---- Reports --------------------------------------------------------------------------------

void KDFHeartRateDecoder::reportFrameSignal(const KDFFrameSignal &signal)
{
    // The delegate may be null, and each report also requires the running frame's generation to be
    // current.
    KDFHeartRateDecoderDelegate *delegate = m_delegate.load();
    if (delegate != nullptr && reportsAllowed())
        delegate->decoderDidCalculateFrameSignal(*this, signal);
}

void KDFHeartRateDecoder::reportHeartBeat()
{
    KDFHeartRateDecoderDelegate *delegate = m_delegate.load();
    if (delegate != nullptr && reportsAllowed())
        delegate->decoderDidDetectHeartBeat(*this);
}

void KDFHeartRateDecoder::reportHeartRate(int bpm)
{
    KDFHeartRateDecoderDelegate *delegate = m_delegate.load();
    if (delegate != nullptr && reportsAllowed())
        delegate->decoderDidUpdateHeartRate(*this, bpm);
}

void KDFHeartRateDecoder::reportFingerPosition(bool fingerOn)
{
    // Finger-off reports come from a lift that did not complete the measurement; finger-on reports
    // come from each new placement.
    KDFHeartRateDecoderDelegate *delegate = m_delegate.load();
    if (delegate != nullptr && reportsAllowed())
        delegate->decoderDidUpdateFingerPosition(*this, fingerOn);
}

void KDFHeartRateDecoder::reportProgress(float progress)
{
    KDFHeartRateDecoderDelegate *delegate = m_delegate.load();
    if (delegate != nullptr && reportsAllowed())
        delegate->decoderDidUpdateProgress(*this, progress);
}
