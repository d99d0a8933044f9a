/*
 * Produces a synthetic camera-frame stream for tests. advance walks frame indices at m_frameRate,
 * skips dropped ones, finds each frame's segment, and builds a timestamp from the start time,
 * gaps, jitter and faults. It builds a luma mean from the baseline, a pulse waveform, noise and
 * artefacts. next() then writes these means into a buffer as exact sums over sampled pixels, while
 * nextSums returns only the figures. All randomness comes from one seeded generator, so the same
 * seed and the same calls reproduce the stream.
 */
#include "support/FrameGenerator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

std::uint64_t FrameGenerator::Random::next()
{
    // The state advances by a fixed odd step, and two xor-shift-multiply rounds then scramble it
    // into the output.
    std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double FrameGenerator::Random::uniform()
{
    // The top 53 bits scaled by 2^-53 give a double in [0, 1), and every such value is exactly
    // representable.
    return static_cast<double>(next() >> 11) * 0x1.0p-53;
}

double FrameGenerator::Random::gaussian()
{
    // u1 is kept above zero so the log stays finite; the Box–Muller transform gives a normal value
    // with mean 0 and deviation 1.
    const double u1 = std::max(uniform(), 0x1.0p-53);
    const double u2 = uniform();
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
}

FrameGenerator::FrameGenerator(std::uint64_t seed) : m_random(seed) {}

namespace {

// Writes `count` sampled values whose sum is exactly `sum`: each is sum / count, and the remainder
// adds one to evenly spread samples; `texture` then moves pairs of samples apart without changing
// their sum. `at(s)` answers the byte of sample s.
template <typename At>
void writeDithered(std::uint32_t sum, std::uint32_t count, int texture, FrameGenerator::Random &random, At at)
{
    // With no samples there is nothing to write, and this also avoids dividing by zero.
    if (count == 0)
        return;
    // Caps the sum so base never exceeds 255: with count 4, a sum of 2000 becomes 1020, giving
    // base 255 and remainder 0.
    sum = std::min<std::uint32_t>(sum, 255u * count);
    const std::uint32_t base = sum / count;
    const std::uint64_t remainder = sum % count;
    std::uint64_t spread = 0;
    for (std::uint32_t s = 0; s < count; ++s) {
        // Example: sum 10 over 4 samples gives base 2 and remainder 2; next runs 0, 1, 1, 2, so
        // samples 1 and 3 gain one, giving 2, 3, 2, 3.
        const std::uint64_t next = (static_cast<std::uint64_t>(s) + 1) * remainder / count;
        at(s) = static_cast<std::uint8_t>(base + (next > spread ? 1 : 0));
        spread = next;
    }
    if (texture <= 0)
        return;
    for (std::uint32_t s = 0; s + 1 < count; s += 2) {
        std::uint8_t &first = at(s);
        std::uint8_t &second = at(s + 1);
        // room keeps the first byte at most 255 and the second at least 0; each pair keeps its
        // sum, and with an odd count the last sample is left alone.
        const int room = std::min(255 - static_cast<int>(first), static_cast<int>(second));
        const int move = std::min(static_cast<int>(random.next() % static_cast<std::uint64_t>(texture + 1)), room);
        first = static_cast<std::uint8_t>(first + move);
        second = static_cast<std::uint8_t>(second - move);
    }
}

} // namespace

void FrameGenerator::writeSampledSums(KDFMemoryPixelBuffer &buffer, std::uint32_t lumaSum, std::uint32_t chromaSum,
                                      int texture)
{
    // Samples every second pixel of every second row, rounding up: a 5×3 buffer gives 3 × 2 = 6
    // samples.
    const int columns = (buffer.width() + 1) / 2;
    const int rows = (buffer.height() + 1) / 2;
    const std::uint32_t count = static_cast<std::uint32_t>(columns) * static_cast<std::uint32_t>(rows);
    std::uint8_t *luma = buffer.mutableBaseAddressOfPlane(0);
    std::uint8_t *chroma = buffer.mutableBaseAddressOfPlane(1);
    if (luma == nullptr || chroma == nullptr)
        return;
    const std::size_t lumaStride = buffer.bytesPerRowOfPlane(0);
    const std::size_t chromaStride = buffer.bytesPerRowOfPlane(1);
    writeDithered(lumaSum, count, texture, m_random, [&](std::uint32_t s) -> std::uint8_t & {
        // With 3 columns, sample 4 lands at luma row 2, column 2.
        const std::size_t row = 2 * (s / static_cast<std::uint32_t>(columns));
        const std::size_t column = 2 * (s % static_cast<std::uint32_t>(columns));
        return luma[row * lumaStride + column];
    });
    writeDithered(chromaSum, count, texture, m_random, [&](std::uint32_t s) -> std::uint8_t & {
        // Chroma rows are not doubled, but bytes are: each sample is the even byte of a chroma
        // row. Both passes draw from m_random when texture is positive.
        const std::size_t row = s / static_cast<std::uint32_t>(columns);
        const std::size_t column = 2 * (s % static_cast<std::uint32_t>(columns));
        return chroma[row * chromaStride + column];
    });
}

KDFMemoryPixelBuffer FrameGenerator::makeBuffer()
{
    // Fills every byte of both planes with random values, row padding included, so the bytes that
    // are not sampled hold noise.
    KDFMemoryPixelBuffer buffer(kWidth, kHeight);
    for (int plane = 0; plane < 2; ++plane) {
        std::uint8_t *bytes = buffer.mutableBaseAddressOfPlane(plane);
        const std::size_t size = buffer.bytesPerRowOfPlane(plane) * static_cast<std::size_t>(buffer.rowsOfPlane(plane));
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<std::uint8_t>(m_random.next());
    }
    return buffer;
}

void FrameGenerator::addMotionArtefact(double atSeconds, double seconds, double lumaOffset)
{
    // An artefact shifts luma for nominal times in [at, at + seconds); overlapping artefacts add
    // together.
    m_artefacts.push_back({atSeconds, seconds, lumaOffset});
}

void FrameGenerator::addTimestampFault(int index, TimestampFault fault, double seconds)
{
    // Faults are keyed by raw frame index, and several may share one index.
    m_faults.push_back({index, fault, seconds});
}

double FrameGenerator::duration() const
{
    // Recomputed on every call; advance stops once the nominal time reaches this total.
    double total = 0.0;
    for (const Segment &segment : m_segments)
        total += segment.seconds;
    return total;
}

double FrameGenerator::pulseShape(double phase)
{
    // Blood volume over one beat: a quick systolic filling, a slower emptying with a dicrotic wave.
    auto volume = [](double p) {
        const double systolic = std::exp(-std::pow((p - 0.18) / 0.08, 2.0));
        const double dicrotic = 0.35 * std::exp(-std::pow((p - 0.48) / 0.09, 2.0));
        return systolic + dicrotic;
    };
    // Normalised so that rest is 0 and the fullest point is -1 (luma falls as blood fills the tip).
    static const double peak = [&] {
        // Computed once, by sampling 1001 phases across one beat.
        double best = 0.0;
        for (int i = 0; i <= 1000; ++i)
            best = std::max(best, volume(i / 1000.0));
        return best;
    }();
    // Takes only the fractional part, so phase 2.3 gives the same value as 0.3.
    return -volume(phase - std::floor(phase)) / peak;
}

bool FrameGenerator::advance(Frame &frame)
{
    for (;;) {
        // The index grows even for dropped frames, so emitted indices have gaps, and drops and
        // faults refer to these raw indices.
        const int index = m_index++;
        // At 30 frames per second, index 45 has nominal time 1.5 s.
        const double nominal = index / m_frameRate;
        if (nominal >= duration())
            return false;
        // Gap faults are applied before the drop check, so a gap on a dropped frame still shifts
        // every later timestamp.
        for (const Fault &fault : m_faults) {
            if (fault.index == index && fault.fault == TimestampFault::Gap)
                m_gap += fault.seconds;
        }
        const bool dropped = std::find(m_dropped.begin(), m_dropped.end(), index) != m_dropped.end()
            || (m_dropProbability > 0.0 && m_random.uniform() < m_dropProbability);
        // Jitter is drawn before the drop takes effect, so skipped frames also use up random
        // values.
        const double jitter = m_frameJitter > 0.0 ? m_frameJitter * m_random.gaussian() : 0.0;
        if (dropped)
            continue;

        // Segment at the frame's nominal time.
        double segmentStart = 0.0;
        // With segments of 2 s and 3 s, nominal time 2.5 selects index 1 with start 2.0; the last
        // segment takes any time past its end.
        int segmentIndex = 0;
        while (segmentIndex + 1 < static_cast<int>(m_segments.size())
               && nominal >= segmentStart + m_segments[static_cast<std::size_t>(segmentIndex)].seconds) {
            segmentStart += m_segments[static_cast<std::size_t>(segmentIndex)].seconds;
            ++segmentIndex;
        }
        const Segment &segment = m_segments[static_cast<std::size_t>(segmentIndex)];

        double seconds = m_startTime + m_gap + nominal + jitter;
        for (const Fault &fault : m_faults) {
            if (fault.index != index)
                continue;
            // Repeat copies the last emitted timestamp, and does nothing before the first frame.
            // Faults apply in insertion order, so a StepBack after a Repeat subtracts from the
            // repeated value.
            if (fault.fault == TimestampFault::Repeat && m_havePrevious)
                seconds = m_previousSeconds;
            else if (fault.fault == TimestampFault::StepBack)
                seconds -= fault.seconds;
        }

        double luma = segment.baselineLuma;
        if (segment.fingerOn) {
            // Entering a new finger-on segment restarts the beat at this frame with the nominal
            // period. Finger-off sets the segment to -1, which forces that restart later.
            if (m_beatSegment != segmentIndex) {
                m_beatSegment = segmentIndex;
                m_beatStart = nominal;
                m_beatPeriod = 60.0 / segment.bpm;
            }
            while (nominal >= m_beatStart + m_beatPeriod) {
                m_beatStart += m_beatPeriod;
                // Each later beat's period is randomised, but never below half the nominal: at 60
                // bpm, a jitter draw of -0.8 gives max(0.5, 0.2) = 0.5 s.
                m_beatPeriod = 60.0 / segment.bpm * std::max(0.5, 1.0 + segment.rateJitter * m_random.gaussian());
            }
            luma += segment.amplitude * pulseShape((nominal - m_beatStart) / m_beatPeriod);
        } else {
            m_beatSegment = -1;
        }
        if (segment.noise > 0.0)
            luma += segment.noise * m_random.gaussian();
        for (const Artefact &artefact : m_artefacts) {
            if (nominal >= artefact.at && nominal < artefact.at + artefact.seconds)
                luma += artefact.offset;
        }

        frame.index = index;
        // seconds is read back from the rounded time, so it matches frame.time exactly.
        frame.time = KDFTime::fromSeconds(seconds, m_timescale);
        frame.seconds = frame.time.seconds();
        frame.fingerOn = segment.fingerOn;
        frame.lumaMean = std::clamp(luma, 0.0, 255.0);
        frame.chromaMean = std::clamp(segment.chroma, 0.0, 255.0);
        // Means are clamped to the byte range before scaling: a mean of 100.25 with kSampleCount 4
        // gives a sum of 401.
        frame.lumaSum = static_cast<std::uint32_t>(std::llround(frame.lumaMean * kSampleCount));
        frame.chromaSum = static_cast<std::uint32_t>(std::llround(frame.chromaMean * kSampleCount));
        // Stores the faulted, jittered value, which a later Repeat copies.
        m_previousSeconds = seconds;
        m_havePrevious = true;
        return true;
    }
}

bool FrameGenerator::nextSums(Frame &frame)
{
    // Touches no buffer, so it skips the random draws that texturing makes in next(); mixing the
    // two calls changes the later stream.
    return advance(frame);
}

bool FrameGenerator::next(KDFMemoryPixelBuffer &buffer, Frame &frame)
{
    if (!advance(frame))
        return false;
    writeSampledSums(buffer, frame.lumaSum, frame.chromaSum, m_texture);
    return true;
}
