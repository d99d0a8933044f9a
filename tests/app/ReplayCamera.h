#pragma once
// Frames for the sensor on the application's side of the road: a camera whose frames the test hands
// over on its own thread, and frame streams from a recorded colour trace (the bundle's
// "recordings/*.csv") or from generated segments (a fingertip with a pulse, an open lens).
#include "platform/Bundle.h"
#include "platform/camera/ColourTrace.h"
#include "sensor/KDFCameraBufferSource.h"
#include "support/FrameGenerator.h"

#include <QDir>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

// A camera whose frames the test hands over, on the test's thread.
class ReplayCamera : public KDFCameraBufferSource {
public:
    void startCameraBufferUpdatesWithHandler(SampleBufferHandler handler) override
    {
        if (!m_handler)
            m_handler = std::move(handler);
    }
    void stopCameraBufferUpdates() override { m_handler = nullptr; }
    void lockExposureAndFocus(bool) override {}
    void deliver(KDFPixelBuffer &buffer, const KDFTime &time)
    {
        SampleBufferHandler handler = m_handler;
        if (handler)
            handler(buffer, time);
    }
    bool isRunning() const { return bool(m_handler); }

private:
    SampleBufferHandler m_handler;
};

// One frame of a stream: its time from the stream's start and the sums the frame analysis reads.
struct ReplayFrame {
    double milliseconds;
    std::uint32_t lumaSum;
    std::uint32_t chromaSum;
};

inline std::vector<ReplayFrame> framesFromTrace(const ColourTrace &trace)
{
    std::vector<ReplayFrame> frames;
    const double count = FrameGenerator::kSampleCount;
    const double origin = trace.samples.empty() ? 0.0 : trace.samples.front().timeMs;
    for (const ColourSample &s : trace.samples) {
        const double luma = std::clamp(0.299 * s.r + 0.587 * s.g + 0.114 * s.b, 0.0, 255.0);
        const double cb = std::clamp(128.0 - 0.168736 * s.r - 0.331264 * s.g + 0.5 * s.b, 0.0, 255.0);
        frames.push_back({s.timeMs - origin, std::uint32_t(std::llround(luma * count)), std::uint32_t(std::llround(cb * count))});
    }
    return frames;
}

// The generator's stream of `segments` (seeded), timed from its first frame.
inline std::vector<ReplayFrame> framesFromSegments(const std::vector<FrameGenerator::Segment> &segments, std::uint64_t seed = 72)
{
    FrameGenerator generator(seed);
    for (const FrameGenerator::Segment &segment : segments)
        generator.addSegment(segment);
    std::vector<ReplayFrame> frames;
    FrameGenerator::Frame frame;
    double start = -1.0;
    while (generator.nextSums(frame)) {
        if (start < 0)
            start = frame.seconds;
        frames.push_back({(frame.seconds - start) * 1000.0, frame.lumaSum, frame.chromaSum});
    }
    return frames;
}

inline FrameGenerator::Segment openLens(double seconds)
{
    FrameGenerator::Segment open;
    open.seconds = seconds;
    open.fingerOn = false;
    open.baselineLuma = 130;
    open.chroma = 127;
    return open;
}

inline FrameGenerator::Segment fingertip(double seconds, double bpm = 72)
{
    FrameGenerator::Segment finger;
    finger.seconds = seconds;
    finger.bpm = bpm;
    finger.noise = 0.02;
    return finger;
}

// 1.5 s of an open lens, then a fingertip with a pulse of 72 bpm for 29 s.
inline std::vector<ReplayFrame> generatedFrames()
{
    return framesFromSegments({openLens(1.5), fingertip(29.0)});
}

inline QStringList bundledRecordings()
{
    const QDir folder(Bundle::main().path() + QStringLiteral("/recordings"));
    QStringList paths;
    for (const QString &name : folder.entryList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name))
        paths << folder.filePath(name);
    return paths;
}
