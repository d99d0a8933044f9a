#pragma once
// FrameGenerator makes deterministic camera frames for the sensor's tests, benchmarks and tools:
// bi-planar 4:2:0 full-range (NV12) frames of 352 x 288 with increasing presentation times, from its
// own seeded random generator, so the same seed always gives the same bytes.
//
// - writeSampledSums() fills a frame so that the analysis yields exactly a chosen luma sum and Cb sum
//   (a fractional mean is dithered over the sampled pixels; the bytes the analysis never reads are
//   noise).
// - A stream is a list of segments: a fingertip with a pulse-shaped luma at a chosen rate (with beat
//   jitter and noise), or no finger; on top come motion artefacts, dropped frames and timestamp
//   faults (a repeated time, a step back, a gap).
//
// One generator is used by one thread. It owns nothing but its settings; the caller owns the buffers.
#include "sensor/KDFMemoryPixelBuffer.h"
#include "sensor/KDFTime.h"

#include <cstdint>
#include <vector>

class FrameGenerator {
public:
    static constexpr int kWidth = 352;
    static constexpr int kHeight = 288;
    // Pixels the analysis samples (every second row and column), and Cb bytes it reads.
    static constexpr std::uint32_t kSampleCount = (kWidth / 2) * (kHeight / 2);

    // A small seeded generator (splitmix64).
    class Random {
    public:
        explicit Random(std::uint64_t seed) : m_state(seed) {}
        std::uint64_t next();
        // Uniform in [0, 1).
        double uniform();
        // Standard normal.
        double gaussian();

    private:
        std::uint64_t m_state;
    };

    struct Segment {
        double seconds = 10.0;
        bool fingerOn = true;
        double bpm = 72.0;
        // Mean luma level of the fingertip (finger on) or of the scene (finger off).
        double baselineLuma = 75.0;
        // Peak-to-peak swing of the pulse in luma levels (luma falls as blood fills the tip).
        double amplitude = 1.0;
        // Mean Cb level; a lit fingertip stays well below 95, an open lens near 128.
        double chroma = 86.0;
        // Standard deviation of the frame's mean luma, in levels.
        double noise = 0.0;
        // Relative standard deviation of each beat's period.
        double rateJitter = 0.0;
    };

    enum class TimestampFault { Repeat, StepBack, Gap };

    struct Frame {
        KDFTime time;
        double seconds = 0.0;   // the time in seconds
        int index = 0;          // index of the frame slot, dropped ones counted
        bool fingerOn = false;
        double lumaMean = 0.0;  // mean the sums were made from
        double chromaMean = 0.0;
        std::uint32_t lumaSum = 0;
        std::uint32_t chromaSum = 0;
    };

    explicit FrameGenerator(std::uint64_t seed);

    // Fills the sampled bytes of `buffer` (352 x 288 or any size) so that the analysis answers exactly
    // `lumaSum` and a Cb sum of `chromaSum` (each at most 255 per sample); other bytes stay as they are.
    // `texture` spreads the sampled bytes by up to that many levels in pairs that cancel out.
    void writeSampledSums(KDFMemoryPixelBuffer &buffer, std::uint32_t lumaSum, std::uint32_t chromaSum, int texture = 0);
    // A 352 x 288 frame whose bytes that the analysis never reads are noise.
    KDFMemoryPixelBuffer makeBuffer();

    // ---- Stream -------------------------------------------------------------------------------
    void setFrameRate(double framesPerSecond) { m_frameRate = framesPerSecond; }
    // Time of the first frame (default 1000 s, like a host clock) and the timescale of the times.
    void setStartTime(double seconds) { m_startTime = seconds; }
    void setTimescale(std::int32_t timescale) { m_timescale = timescale; }
    // Standard deviation of each frame's time around its nominal slot, in seconds.
    void setFrameJitter(double seconds) { m_frameJitter = seconds; }
    // Each frame is dropped with this probability.
    void setDropProbability(double probability) { m_dropProbability = probability; }
    void setTexture(int levels) { m_texture = levels; }

    void addSegment(const Segment &segment) { m_segments.push_back(segment); }
    // Adds `lumaOffset` levels to every frame between `atSeconds` and `atSeconds + seconds` (from the
    // stream's start): a finger pressed harder or moved.
    void addMotionArtefact(double atSeconds, double seconds, double lumaOffset);
    void dropFrame(int index) { m_dropped.push_back(index); }
    // Repeat: the frame keeps the previous frame's time. StepBack: its time is `seconds` earlier than
    // its slot. Gap: this and every later frame come `seconds` later.
    void addTimestampFault(int index, TimestampFault fault, double seconds = 0.0);

    double duration() const;
    // The next frame of the stream into `buffer`; false once the segments are used up.
    bool next(KDFMemoryPixelBuffer &buffer, Frame &frame);
    // The next frame's values without writing pixels; false once the segments are used up.
    bool nextSums(Frame &frame);

    // Luma level of a pulse of unit swing at `phase` in [0, 1) of the beat (0 = start of the
    // filling); 0 at rest, -1 at the fullest point.
    static double pulseShape(double phase);

private:
    struct Artefact {
        double at;
        double seconds;
        double offset;
    };
    struct Fault {
        int index;
        TimestampFault fault;
        double seconds;
    };

    bool advance(Frame &frame);

    Random m_random;
    std::vector<Segment> m_segments;
    std::vector<Artefact> m_artefacts;
    std::vector<int> m_dropped;
    std::vector<Fault> m_faults;
    double m_frameRate = 30.0;
    double m_startTime = 1000.0;
    std::int32_t m_timescale = 1000000000;
    double m_frameJitter = 0.0;
    double m_dropProbability = 0.0;
    int m_texture = 2;

    // Stream state.
    int m_index = 0;
    double m_gap = 0.0;
    double m_previousSeconds = 0.0;
    bool m_havePrevious = false;
    double m_beatStart = 0.0;
    double m_beatPeriod = 0.0;
    int m_beatSegment = -1;
};
