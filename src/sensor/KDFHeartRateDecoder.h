#pragma once
// KDFHeartRateDecoder turns the analysed frames of a fingertip measurement into a filtered pulse
// signal, beats and a heart rate in beats per minute. It decides per frame whether a finger covers
// the lens, filters the luma sum (DC blocker, then a three-tap moving average), finds the extremes of
// the pulse curve, places one mid-level crossing on each rising edge and turns a window of steady
// periods between crossings into a rate. With measurement type 1 it completes once about ten seconds
// of steady periods are gathered: it then has the record created and saved on the main queue and
// reports it. A measurement fails when the finger has been on the lens for 30 s without completing.
//
// Threads: addFrameToOperationQueue() is called on the capture queue, start/stop on the owner's
// thread; each frame is processed on the injected work queue, one at a time in arrival order, and all
// buffer and rate state belongs to that queue. The steps and state accessors below are public for
// that queue (and for a test driving the decoder from one thread); never call them elsewhere while
// frames are processed. Reports go to the delegate on the work queue, except the finish (main queue)
// and the failure (the thread of addFrameToOperationQueue()). Once a measurement has finished, failed
// or been stopped, frames still waiting are dropped without reports.
//
// Ownership: the decoder owns its work queue and filters, not its delegate. Destroy it on a thread
// other than its work queue: the destructor drops waiting frames, waits for the running one and
// disarms a finish report that is still queued on the main queue.
#include "sensor/KDFAnalyzedFrame.h"
#include "sensor/KDFDirectCurrentFilter.h"
#include "sensor/KDFFrameSignal.h"
#include "sensor/KDFHeartRateDecoderDelegate.h"
#include "sensor/KDFHeartRateDecoderEnvironment.h"
#include "sensor/KDFLowPassFilter.h"
#include "sensor/KDFZeroCross.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>

class KDFHeartRateDecoder {
public:
    static constexpr int kBufferCapacity = 500;      // frame, extreme, crossing and period buffers
    static constexpr int kCompactionKeep = 350;      // entries kept when a full buffer is compacted
    static constexpr int kMaxWaitingFrames = 60;     // frames waiting on the work queue, running one included
    static constexpr int kMaxPeriodWindow = 39;      // periods in the largest window
    static constexpr double kTimeOutSeconds = 30.0;  // finger on the lens without completion
    static constexpr int kNoBPM = -2147483648;       // `lastBPM` while no beat was accepted

    static int minHeartRate() { return 35; }
    static int maxHeartRate() { return 220; }

    // Throws std::invalid_argument without a work queue or main-queue poster. Measurement type 1
    // enables completion; any other type never completes.
    explicit KDFHeartRateDecoder(KDFHeartRateDecoderEnvironment environment, int measurementType = 0);
    ~KDFHeartRateDecoder();
    KDFHeartRateDecoder(const KDFHeartRateDecoder &) = delete;
    KDFHeartRateDecoder &operator=(const KDFHeartRateDecoder &) = delete;

    void setDelegate(KDFHeartRateDecoderDelegate *delegate) { m_delegate.store(delegate); }
    KDFHeartRateDecoderDelegate *delegate() const { return m_delegate.load(); }

    // Starts decoding (ignored while active): records the start time, drops waiting frames, resumes
    // the work queue; everything is reset before the first frame of the new measurement.
    void startFrameOperationQueue();
    // Stops decoding (ignored while inactive): suspends the work queue and drops waiting frames.
    void stopFrameOperationQueue();
    bool isActive() const;

    // Called on the capture queue for every frame: reports the time-out (once per measurement) and
    // drops the frame when it is due, drops it while inactive or while 60 frames wait, else queues it.
    void addFrameToOperationQueue(const KDFAnalyzedFrame &frame);

    KDFWorkQueue &operationQueue() { return *m_operationQueue; }
    KDFDirectCurrentFilter &dcFilter() { return m_dcFilter; }
    KDFLowPassFilter &lpFilter() { return m_lpFilter; }

    // ---- Steps, on the work queue -------------------------------------------------------------
    // Back to the state after construction (filters too); the queue and the delegate stay.
    void reset();
    // Processes one frame: frame rate, finger test, filters, frame buffer, analysis.
    void dequeueFrameForCalculation(const KDFAnalyzedFrame &frame);
    // A finger covers the lens: q = min(max(240 - 2 * meanChroma, 0), 100), 0 for a black frame;
    // present when q > 50 and meanChroma <= 100.
    static bool validateFingerPosition(const KDFAnalyzedFrame &frame);
    // Stores one filtered sample in the frame buffer (compacting a full one) and analyses it.
    void storeFrameSignal(const KDFFrameSignal &signal);
    void setFramesPerSecond(int framesPerSecond);
    bool isBPMValid(int bpm) const;
    void resetValidCounters();
    float currentProgress() const;
    bool isMeasurementCompleted() const;
    bool forceMeasurementCompletion();
    void endMeasurement();
    void measurementTimedOut();

    // Beat and period analysis.
    void analyzeSignalAtFrameBufferIndex(int index);
    void addSignalPeak(int frameIndex);
    void addZeroCross(const KDFZeroCross &zeroCross);
    bool handleValidZeroCrossings(double time);
    // The rate of the period window (0 when none could be formed yet or it is not a number).
    int calculateHeartRate();
    // The running rate after the period; empty when it is not a representable number.
    std::optional<int> calculateRunningBPM(double period);

    // ---- State, read on the work queue --------------------------------------------------------
    int measurementType() const { return m_measurementType; }
    bool bpmIsValid() const { return m_bpmIsValid; }
    int bpmDifference() const { return m_bpmDifference; }
    int totalPercentDone() const { return m_totalPercentDone; }
    int direction() const { return m_direction; }
    int lastProcessedCrossSample() const { return m_lastProcessedCrossSample; }
    int frameBufferCount() const { return m_frameBufferCount; }
    int peakBufferCount() const { return m_peakBufferCount; }
    int zeroBufferCount() const { return m_zeroBufferCount; }
    std::span<const KDFFrameSignal> frameBuffer() const { return {m_frameBuffer.data(), std::size_t(m_frameBufferCount)}; }
    std::span<const KDFFrameSignal> peakBuffer() const { return {m_peakBuffer.data(), std::size_t(m_peakBufferCount)}; }
    std::span<const KDFZeroCross> zeroCrossBuffer() const { return {m_zeroCrossBuffer.data(), std::size_t(m_zeroBufferCount)}; }
    std::span<const double> timePeriodBuffer() const { return {m_timePeriodBuffer.data(), std::size_t(m_zeroBufferCount)}; }
    int fps() const { return m_fps; }
    int fpsFrameCount() const { return m_fpsFrameCount; }
    int lastBPM() const { return m_lastBPM; }
    double lastFPSUpdateInterval() const { return m_lastFPSUpdateInterval; }
    bool fingerON() const { return m_fingerON; }
    int maxBPM() const { return m_maxBPM; }
    double lastSingleBPM() const { return m_lastSingleBPM; }
    bool runningBPMInitialized() const { return m_runningBPMInitialized; }
    double runningAverageBPM() const { return m_runningAverageBPM; }
    int validHeartRate() const { return m_validHeartRate; }
    int validQuality() const { return m_validQuality; }
    // Monotonic seconds of the last start.
    double startTimeStamp() const;
    // Monotonic seconds when the finger was placed; empty while no finger is on the lens.
    std::optional<double> measurementStartedDate() const;

private:
    struct MainQueueLink;

    void runFrameOperation(const KDFAnalyzedFrame &frame, std::uint64_t generation);
    void finishOnMainQueue(int heartRate, double startTimeStamp);
    void setMeasurementStartedDate(std::optional<double> date);
    bool reportsAllowed() const;
    void reportFrameSignal(const KDFFrameSignal &signal);
    void reportHeartBeat();
    void reportHeartRate(int bpm);
    void reportFingerPosition(bool fingerOn);
    void reportProgress(float progress);

    KDFHeartRateDecoderEnvironment m_environment;
    std::unique_ptr<KDFWorkQueue> m_operationQueue;
    std::atomic<KDFHeartRateDecoderDelegate *> m_delegate{nullptr};
    std::shared_ptr<MainQueueLink> m_mainQueueLink;
    const int m_measurementType;

    // Shared between the capture queue, the owner's thread, the work queue and the main queue.
    mutable std::mutex m_controlMutex;
    bool m_active = false;                          // guarded by m_controlMutex
    std::optional<double> m_measurementStartedDate; // guarded by m_controlMutex
    bool m_timeOutReported = false;                 // guarded by m_controlMutex
    // Guarded by m_controlMutex: a finish is on its way to the main queue; a stop before it
    // arrives drops it (no record).
    bool m_finishPending = false;
    double m_startTimeStamp = 0.0;                  // guarded by m_controlMutex
    // Bumped by every start, stop, completion and time-out: a queued frame of an older generation
    // is dropped, and reports stop once the generation of the running frame is over.
    std::atomic<std::uint64_t> m_generation{0};

    // Work-queue state.
    std::uint64_t m_runningGeneration = 0;
    std::uint64_t m_resetGeneration = 0;
    bool m_bpmIsValid = false;
    int m_bpmDifference = 0;
    int m_totalPercentDone = 0;
    int m_direction = 0;
    int m_lastProcessedCrossSample = 0;
    int m_frameBufferCount = 0;
    int m_peakBufferCount = 0;
    int m_zeroBufferCount = 0;
    std::array<KDFFrameSignal, kBufferCapacity> m_frameBuffer{};
    std::array<KDFFrameSignal, kBufferCapacity> m_peakBuffer{};
    std::array<KDFZeroCross, kBufferCapacity> m_zeroCrossBuffer{};
    std::array<double, kBufferCapacity> m_timePeriodBuffer{};
    std::array<double, kMaxPeriodWindow + 1> m_sortedTimePeriodBuffer{};
    int m_fps = 0;
    int m_fpsFrameCount = 0;
    int m_lastBPM = kNoBPM;
    double m_lastFPSUpdateInterval = 0.0;
    bool m_fingerON = false;
    int m_maxBPM = 220;
    double m_lastSingleBPM = 0.0;
    bool m_runningBPMInitialized = false;
    double m_runningAverageBPM = 0.0;
    int m_validHeartRate = 0;
    int m_validQuality = 0;
    KDFLowPassFilter m_lpFilter;
    KDFDirectCurrentFilter m_dcFilter;
};
