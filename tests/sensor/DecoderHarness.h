#pragma once
// A decoder wired to in-process stand-ins: a work queue the test chooses (inline or stepped by
// hand), a main queue the test drains, clocks the test sets, a record creation that counts, and a
// delegate that records every report in order.
#include "sensor/KDFHeartRateDecoder.h"
#include "sensor/KDFInlineWorkQueue.h"
#include "sensor/KDFManualWorkQueue.h"

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct RecordedReport {
    enum Kind { Signal, Beat, Rate, Finger, Progress, Finish, Fail } kind;
    double value = 0.0;
};

class RecordingDelegate : public KDFHeartRateDecoderDelegate {
public:
    void decoderDidCalculateFrameSignal(KDFHeartRateDecoder &, const KDFFrameSignal &signal) override
    {
        reports.push_back({RecordedReport::Signal, signal.filterValue});
    }
    void decoderDidDetectHeartBeat(KDFHeartRateDecoder &) override { reports.push_back({RecordedReport::Beat}); }
    void decoderDidUpdateHeartRate(KDFHeartRateDecoder &, int bpm) override
    {
        reports.push_back({RecordedReport::Rate, double(bpm)});
    }
    void decoderDidUpdateFingerPosition(KDFHeartRateDecoder &, bool on) override
    {
        reports.push_back({RecordedReport::Finger, on ? 1.0 : 0.0});
    }
    void decoderDidUpdateProgress(KDFHeartRateDecoder &, float progress) override
    {
        reports.push_back({RecordedReport::Progress, double(progress)});
    }
    void decoderDidFinishMeasurement(KDFHeartRateDecoder &, const std::any &measurement) override
    {
        reports.push_back({RecordedReport::Finish, double(std::any_cast<int>(measurement))});
    }
    void decoderDidFailMeasurement(KDFHeartRateDecoder &) override { reports.push_back({RecordedReport::Fail}); }

    int count(RecordedReport::Kind kind) const
    {
        int n = 0;
        for (const RecordedReport &report : reports)
            n += report.kind == kind ? 1 : 0;
        return n;
    }
    // Index of the last report of `kind`, -1 when none.
    int lastIndex(RecordedReport::Kind kind) const
    {
        for (int i = int(reports.size()) - 1; i >= 0; --i)
            if (reports[std::size_t(i)].kind == kind)
                return i;
        return -1;
    }

    std::vector<RecordedReport> reports;
};

struct DecoderHarness {
    // `manual`: the test steps the work queue; otherwise frames run inside addFrame().
    explicit DecoderHarness(int measurementType = 1, bool manual = false)
    {
        KDFHeartRateDecoderEnvironment environment;
        if (manual) {
            auto queue = std::make_unique<KDFManualWorkQueue>();
            manualQueue = queue.get();
            environment.operationQueue = std::move(queue);
        } else {
            environment.operationQueue = std::make_unique<KDFInlineWorkQueue>();
        }
        environment.postToMainQueue = [this](std::function<void()> call) { mainQueue.push_back(std::move(call)); };
        environment.monotonicSeconds = [this] { return monotonic; };
        environment.wallClockSeconds = [this] { return wallClock; };
        environment.createMeasurementRecord = [this](const KDFFinishedMeasurement &finished) {
            records.push_back(finished);
            return std::any(int(records.size()));
        };
        decoder = std::make_unique<KDFHeartRateDecoder>(std::move(environment), measurementType);
        decoder->setDelegate(&delegate);
    }

    // Runs every call queued on the "main queue", in order.
    void drainMainQueue()
    {
        while (!mainQueue.empty()) {
            auto call = std::move(mainQueue.front());
            mainQueue.erase(mainQueue.begin());
            call();
        }
    }

    double monotonic = 5000.0;
    double wallClock = 1767225600.0; // 2026-01-01 00:00 UTC
    std::vector<std::function<void()>> mainQueue;
    std::vector<KDFFinishedMeasurement> records;
    RecordingDelegate delegate;
    KDFManualWorkQueue *manualQueue = nullptr;
    std::unique_ptr<KDFHeartRateDecoder> decoder;
};

// A frame at `seconds` with a finger (mean Cb 80) and the given luma sum, or without one.
inline KDFAnalyzedFrame fingerFrame(double seconds, std::uint32_t lumaSum = 1900000)
{
    KDFAnalyzedFrame frame;
    frame.time = KDFTime::fromSeconds(seconds, 1000000000);
    frame.lumaSum = lumaSum;
    frame.meanChroma = 80;
    return frame;
}

inline KDFAnalyzedFrame openLensFrame(double seconds)
{
    KDFAnalyzedFrame frame = fingerFrame(seconds, 3000000);
    frame.meanChroma = 128;
    return frame;
}
