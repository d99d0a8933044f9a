/*
 * Samples every second row and column of a locked NV12 frame. sampleSums does the reading and
 * checks the plane sizes. The public function locks the buffer, keeps the lock only while
 * sampling, and turns the chroma sum into a truncated mean.
 */
#include "sensor/KDFVideoFrameDecoderAnalyzeVideoFrame.h"

#include <cstddef>
#include <cstdint>

namespace {

// The luma and chroma totals and the number of sampled pixels. All three stay 0 when the frame
// cannot be sampled.
struct Sums {
    std::uint32_t luma = 0;
    std::uint32_t chroma = 0;
    std::uint32_t count = 0;
};

Sums sampleSums(const KDFPixelBuffer &buffer)
{
    Sums sums;
    const int width = buffer.width();
    const int height = buffer.height();
    const std::uint8_t *luma = buffer.baseAddressOfPlane(0);
    const std::uint8_t *chroma = buffer.baseAddressOfPlane(1);
    const std::size_t lumaStride = buffer.bytesPerRowOfPlane(0);
    const std::size_t chromaStride = buffer.bytesPerRowOfPlane(1);
    if (width <= 0 || height <= 0 || luma == nullptr || chroma == nullptr)
        return sums;
    // Every sampled column c < width must lie inside both planes' rows.
    const std::size_t chromaRowBytes = static_cast<std::size_t>((width + 1) / 2) * 2;
    if (lumaStride < static_cast<std::size_t>(width) || chromaStride < chromaRowBytes)
        return sums;

    std::uint32_t lumaSum = 0;
    std::uint32_t chromaSum = 0;
    for (int row = 0; row < height; row += 2) {
        const std::uint8_t *lumaRow = luma + static_cast<std::size_t>(row) * lumaStride;
        // A chroma row covers two luma rows, so sampled luma row r reads chroma row r/2.
        const std::uint8_t *chromaRow = chroma + static_cast<std::size_t>(row / 2) * chromaStride;
        for (int column = 0; column < width; column += 2) {
            lumaSum += lumaRow[column];
            // Column c is even, so chromaRow[c] is the Cb byte of that pixel's 2 x 2 block.
            chromaSum += chromaRow[column];
        }
    }
    sums.luma = lumaSum;
    sums.chroma = chromaSum;
    // The count matches the loop: ceil(width/2) times ceil(height/2). A 352 x 288 frame gives 176
    // x 144 = 25344 samples.
    sums.count = static_cast<std::uint32_t>((width + 1) / 2) * static_cast<std::uint32_t>((height + 1) / 2);
    return sums;
}

} // namespace

KDFAnalyzedFrame KDFVideoFrameDecoderAnalyzeVideoFrame(KDFPixelBuffer &pixelBuffer, const KDFTime &time)
{
    KDFAnalyzedFrame frame;
    frame.time = time;
    if (!pixelBuffer.lockBaseAddress())
        return frame;
    const Sums sums = sampleSums(pixelBuffer);
    // Unlocks right after sampling, because the plane addresses are not used after this point.
    pixelBuffer.unlockBaseAddress();

    frame.lumaSum = sums.luma;
    // Skips the division when nothing was sampled, so meanChroma keeps its default value.
    if (sums.count > 0) {
        const float mean = static_cast<float>(sums.chroma) / static_cast<float>(sums.count);
        frame.meanChroma = static_cast<std::uint32_t>(mean);
    }
    return frame;
}
