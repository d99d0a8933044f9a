// KDFVideoFrameDecoderAnalyzeVideoFrame: exact sums from the sampled bytes only, truncated Cb mean,
// the time passed through, and frames that cannot be read.
#include "sensor/KDFMemoryPixelBuffer.h"
#include "sensor/KDFVideoFrameDecoderAnalyzeVideoFrame.h"
#include "support/FrameGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

// Number of sampled pixels the generator writes; sums and means are scaled by it.
constexpr std::uint32_t kCount = FrameGenerator::kSampleCount;

// meanChroma is the expected result: chromaSum divided by kCount and truncated.
struct SumsCase {
    std::uint32_t lumaSum;
    std::uint32_t chromaSum;
    std::uint32_t meanChroma;
};

class ExactSums : public ::testing::TestWithParam<SumsCase> {};

TEST_P(ExactSums, AnalysisAnswersTheWrittenSums)
{
    FrameGenerator generator(7);
    KDFMemoryPixelBuffer buffer = generator.makeBuffer();
    generator.writeSampledSums(buffer, GetParam().lumaSum, GetParam().chromaSum, 3);
    const KDFTime time = KDFTime::make(123456789, 1000000);
    // The analysis copies the time value, timescale and flags unchanged into the result.
    const KDFAnalyzedFrame frame = KDFVideoFrameDecoderAnalyzeVideoFrame(buffer, time);
    EXPECT_EQ(frame.lumaSum, GetParam().lumaSum);
    EXPECT_EQ(frame.meanChroma, GetParam().meanChroma);
    EXPECT_EQ(frame.time.value, 123456789);
    EXPECT_EQ(frame.time.timescale, 1000000);
    EXPECT_EQ(frame.time.flags, KDFTime::Valid);
}

// The name generator joins both sums, which differ across every case, so each test name is unique
// and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Frames, ExactSums,
    ::testing::Values(SumsCase{0, 0, 0},
                      SumsCase{75 * kCount + 12345, 86 * kCount, 86},      // fractional luma mean
                      SumsCase{255 * kCount, 255 * kCount, 255},           // the largest sums
                      SumsCase{1, 95 * kCount - 1, 94},                    // just below 95 truncates to 94
                      SumsCase{1900000, 95 * kCount, 95},
                      SumsCase{1900000, 100 * kCount + kCount / 2, 100}), // 100.5 truncates to 100
    [](const ::testing::TestParamInfo<SumsCase> &info) {
        return "luma" + std::to_string(info.param.lumaSum) + "chroma" + std::to_string(info.param.chromaSum);
    });

// Both buffers hold the same sampled values but opposite bytes everywhere else, including the Cr
// bytes. Equal results therefore show that unsampled bytes and Cr are ignored.
TEST(FrameAnalysis, ReadsOnlyEverySecondRowAndColumnAndNeverCr)
{
    FrameGenerator generator(3);
    KDFMemoryPixelBuffer bright = generator.makeBuffer();
    KDFMemoryPixelBuffer dark = generator.makeBuffer();
    // Every byte 255 or 0; then the same sampled values in both.
    for (KDFMemoryPixelBuffer *buffer : {&bright, &dark}) {
        const std::uint8_t fill = buffer == &bright ? 255 : 0;
        for (int plane = 0; plane < 2; ++plane)
            std::memset(buffer->mutableBaseAddressOfPlane(plane), fill,
                        buffer->bytesPerRowOfPlane(plane) * std::size_t(buffer->rowsOfPlane(plane)));
        generator.writeSampledSums(*buffer, 40 * kCount, 100 * kCount);
    }
    const KDFAnalyzedFrame a = KDFVideoFrameDecoderAnalyzeVideoFrame(bright, KDFTime::make(1, 30));
    const KDFAnalyzedFrame b = KDFVideoFrameDecoderAnalyzeVideoFrame(dark, KDFTime::make(1, 30));
    EXPECT_EQ(a.lumaSum, 40 * kCount);
    EXPECT_EQ(b.lumaSum, 40 * kCount);
    // Cb bytes all 100 yield a mean of 100 whatever the Cr bytes hold.
    EXPECT_EQ(a.meanChroma, 100u);
    EXPECT_EQ(b.meanChroma, 100u);
}

TEST(FrameAnalysis, PaddedRowsAndOddSizes)
{
    // 7 x 5 pixels with rows padded to 16 bytes: samples at rows 0, 2, 4 and columns 0, 2, 4, 6.
    KDFMemoryPixelBuffer buffer(7, 5, 16);
    std::uint8_t *luma = buffer.mutableBaseAddressOfPlane(0);
    std::uint8_t *chroma = buffer.mutableBaseAddressOfPlane(1);
    std::memset(luma, 9, buffer.bytesPerRowOfPlane(0) * 5);
    std::memset(chroma, 200, buffer.bytesPerRowOfPlane(1) * 3);
    for (int row = 0; row < 5; row += 2)
        for (int column = 0; column < 7; column += 2) {
            luma[std::size_t(row) * buffer.bytesPerRowOfPlane(0) + std::size_t(column)] = std::uint8_t(row * 10 + column);
            // Only even byte offsets in each chroma row, read as Cb, get 50; the odd bytes keep
            // 200.
            chroma[std::size_t(row / 2) * buffer.bytesPerRowOfPlane(1) + std::size_t(column)] = 50;
        }
    const KDFAnalyzedFrame frame = KDFVideoFrameDecoderAnalyzeVideoFrame(buffer, KDFTime::make(0, 1));
    // Rows 0, 2 and 4 add 0, 20 and 40 at each of 4 columns, giving 240. Columns 0, 2, 4 and 6 add
    // their index in each of 3 rows, giving 36. The total is 276, and the filler 9s must not
    // appear in it.
    EXPECT_EQ(frame.lumaSum, 4u * (0 + 20 + 40) + 3u * (0 + 2 + 4 + 6));
    EXPECT_EQ(frame.meanChroma, 50u);
}

// A buffer with a lock that can fail, a settable luma stride and a fixed chroma stride of 16.
// Every plane points at the same zeroed 256 bytes.
class UnreadableBuffer : public KDFPixelBuffer {
public:
    UnreadableBuffer(int width, int height, bool lockable, std::size_t lumaStride)
        : m_width(width), m_height(height), m_lockable(lockable), m_lumaStride(lumaStride) {}
    bool lockBaseAddress() override { return m_lockable; }
    void unlockBaseAddress() override {}
    int width() const override { return m_width; }
    int height() const override { return m_height; }
    const std::uint8_t *baseAddressOfPlane(int) const override { return m_bytes; }
    std::size_t bytesPerRowOfPlane(int plane) const override { return plane == 0 ? m_lumaStride : 16; }

private:
    int m_width, m_height;
    bool m_lockable;
    std::size_t m_lumaStride;
    std::uint8_t m_bytes[16 * 16] = {};
};

TEST(FrameAnalysis, FramesThatCannotBeReadGiveZero)
{
    struct Case {
        const char *name;
        UnreadableBuffer buffer;
    } cases[] = {
        {"width 0", UnreadableBuffer(0, 16, true, 16)},
        {"height 0", UnreadableBuffer(16, 0, true, 16)},
        {"lock fails", UnreadableBuffer(16, 16, false, 16)},
        {"rows shorter than the width", UnreadableBuffer(16, 16, true, 8)},
    };
    for (Case &c : cases) {
        // Each unreadable case still carries the input time while both sums are zero.
        const KDFAnalyzedFrame frame = KDFVideoFrameDecoderAnalyzeVideoFrame(c.buffer, KDFTime::make(5, 1));
        EXPECT_EQ(frame.lumaSum, 0u) << c.name;
        EXPECT_EQ(frame.meanChroma, 0u) << c.name;
        EXPECT_EQ(frame.time.value, 5) << c.name;
    }
}

TEST(FrameAnalysis, TimeInSeconds)
{
    EXPECT_DOUBLE_EQ(KDFTime::make(3003, 90000).seconds(), 3003.0 / 90000.0);
    // A default time lacks the Valid flag and a zero timescale cannot be divided, so both give
    // NaN; the PositiveInfinity flag gives infinity.
    EXPECT_TRUE(std::isnan(KDFTime{}.seconds()));
    EXPECT_TRUE(std::isnan(KDFTime::make(1, 0).seconds()));
    KDFTime infinite = KDFTime::make(0, 1);
    infinite.flags |= KDFTime::PositiveInfinity;
    EXPECT_TRUE(std::isinf(infinite.seconds()));
}

} // namespace
