/*
 * Frame storage and the colour helpers the sources share. resize lays out the two planes, and
 * FramePool hands out frames no one else holds. The Nv12 functions move between RGB and the
 * planes: fillUniform paints one dithered colour, fromRgb32 scales and converts a packed image,
 * and toRgb32 converts back, all relying on the plane sizes resize sets.
 */
#include "platform/camera/VideoFrame.h"

#include <algorithm>
#include <cmath>
#include <cstring>

void VideoFrame::resize(int w, int h)
{
    // Negative sizes clamp to 0; odd sizes round chroma up, so 5 x 5 gives 5-byte luma rows and
    // three chroma rows of 6 bytes (three Cb, Cr pairs).
    width = std::max(0, w);
    height = std::max(0, h);
    lumaBytesPerRow = static_cast<std::size_t>(width);
    chromaBytesPerRow = static_cast<std::size_t>((width + 1) / 2 * 2);
    luma.resize(lumaBytesPerRow * static_cast<std::size_t>(height));
    chroma.resize(chromaBytesPerRow * static_cast<std::size_t>((height + 1) / 2));
}

std::shared_ptr<VideoFrame> FramePool::take(int width, int height)
{
    for (auto &frame : m_frames) {
        // A use count of 1 means only the pool holds the frame, so it can go out again; a frame of
        // the same size keeps its buffers.
        if (frame.use_count() == 1) {
            if (frame->width != width || frame->height != height)
                frame->resize(width, height);
            return frame;
        }
    }
    auto frame = std::make_shared<VideoFrame>();
    frame->resize(width, height);
    // At most 16 frames are kept; beyond that a new frame is not pooled and is freed when its
    // holders drop it.
    if (m_frames.size() < 16)
        m_frames.push_back(frame);
    return frame;
}

namespace Nv12 {

namespace {
std::uint8_t clampByte(double v)
{
    // Negative values and NaN give 0; the value is truncated, so callers round first.
    if (!(v > 0.0))
        return 0;
    if (v >= 255.0)
        return 255;
    return static_cast<std::uint8_t>(v);
}

// The base byte and how many of `count` samples get one more, so that the samples sum to
// round(mean * count).
struct Dither {
    std::uint8_t base = 0;
    std::size_t extra = 0;
};

Dither dither(double mean, std::size_t count)
{
    // NaN and infinities count as 0. Example: mean 100.25 over 4 samples gives total 401, base 100
    // and extra 1. A mean clamped to 255 keeps extra 0, so base + 1 never wraps.
    mean = std::clamp(std::isfinite(mean) ? mean : 0.0, 0.0, 255.0);
    Dither d;
    d.base = static_cast<std::uint8_t>(std::floor(mean));
    if (d.base < 255) {
        const auto total = static_cast<std::uint64_t>(std::llround(mean * static_cast<double>(count)));
        d.extra = static_cast<std::size_t>(total - static_cast<std::uint64_t>(d.base) * count);
    }
    return d;
}
}

YCbCr fromRgb(double r, double g, double b)
{
    // Cb and Cr are centred on 128: white (255, 255, 255) gives Y 255, Cb 128, Cr 128.
    return YCbCr{0.299 * r + 0.587 * g + 0.114 * b, 128.0 - 0.168736 * r - 0.331264 * g + 0.5 * b,
                 128.0 + 0.5 * r - 0.418688 * g - 0.081312 * b};
}

void fillUniform(VideoFrame &frame, const YCbCr &mean)
{
    if (frame.width <= 0 || frame.height <= 0)
        return;
    // One sampled position per 2 x 2 block: 352 x 288 gives 176 x 144 = 25344 samples.
    const std::size_t columns = static_cast<std::size_t>((frame.width + 1) / 2);
    const std::size_t rows = static_cast<std::size_t>((frame.height + 1) / 2);
    const Dither y = dither(mean.y, columns * rows);
    const Dither cb = dither(mean.cb, columns * rows);
    const std::uint8_t cr = clampByte(std::round(mean.cr));

    // Luma: every byte the base, then one more on the first `extra` sampled bytes (even rows and
    // columns, in row order).
    std::memset(frame.luma.data(), y.base, frame.luma.size());
    std::size_t left = y.extra;
    for (std::size_t r = 0; left > 0 && r < rows; ++r) {
        std::uint8_t *row = frame.luma.data() + 2 * r * frame.lumaBytesPerRow;
        // Fills the first n even columns of luma row 2r; with extra 200 and 176 columns, row 0
        // takes 176 and row 2 the first 24.
        const std::size_t n = std::min(left, columns);
        for (std::size_t c = 0; c < n; ++c)
            row[2 * c] = static_cast<std::uint8_t>(y.base + 1);
        left -= n;
    }

    // Chroma: Cb, Cr pairs; one more on the first `extra` Cb bytes.
    std::uint8_t *first = frame.chroma.data();
    for (std::size_t c = 0; c < columns; ++c) {
        first[2 * c] = cb.base;
        first[2 * c + 1] = cr;
    }
    // The first chroma row is built once and copied to the others; resize makes each chroma row
    // exactly 2 * columns bytes.
    for (std::size_t r = 1; r < rows; ++r)
        std::memcpy(first + r * frame.chromaBytesPerRow, first, 2 * columns);
    left = cb.extra;
    for (std::size_t r = 0; left > 0 && r < rows; ++r) {
        std::uint8_t *row = first + r * frame.chromaBytesPerRow;
        const std::size_t n = std::min(left, columns);
        for (std::size_t c = 0; c < n; ++c)
            row[2 * c] = static_cast<std::uint8_t>(cb.base + 1);
        left -= n;
    }
}

void fromRgb32(VideoFrame &frame, const std::uint32_t *pixels, int srcWidth, int srcHeight, std::size_t srcWordsPerRow)
{
    if (frame.width <= 0 || frame.height <= 0 || srcWidth <= 0 || srcHeight <= 0)
        return;
    auto rgbAt = [&](int x, int y) {
        // Nearest neighbour by integer scaling: a 704-wide source into a 352-wide frame reads
        // source column 2x, and the min keeps the index inside the source.
        const int sx = std::min(srcWidth - 1, x * srcWidth / frame.width);
        const int sy = std::min(srcHeight - 1, y * srcHeight / frame.height);
        const std::uint32_t p = pixels[static_cast<std::size_t>(sy) * srcWordsPerRow + static_cast<std::size_t>(sx)];
        return fromRgb((p >> 16) & 0xff, (p >> 8) & 0xff, p & 0xff);
    };
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            const YCbCr c = rgbAt(x, y);
            frame.luma[static_cast<std::size_t>(y) * frame.lumaBytesPerRow + static_cast<std::size_t>(x)] =
                clampByte(std::round(c.y));
            // Chroma comes from the top-left pixel of each 2 x 2 block, not an average; the pair
            // for column x starts at byte x of its chroma row.
            if ((x % 2) == 0 && (y % 2) == 0) {
                const std::size_t at = static_cast<std::size_t>(y / 2) * frame.chromaBytesPerRow + static_cast<std::size_t>(x);
                frame.chroma[at] = clampByte(std::round(c.cb));
                frame.chroma[at + 1] = clampByte(std::round(c.cr));
            }
        }
    }
}

void toRgb32(const VideoFrame &frame, std::uint32_t *pixels, std::size_t dstWordsPerRow)
{
    // Frames whose planes are smaller than their size needs are left unconverted, and nothing is
    // written.
    if (frame.width <= 0 || frame.height <= 0 || frame.luma.size() < frame.lumaBytesPerRow * std::size_t(frame.height)
        || frame.chroma.size() < frame.chromaBytesPerRow * std::size_t((frame.height + 1) / 2))
        return;
    for (int y = 0; y < frame.height; ++y) {
        const std::uint8_t *luma = frame.luma.data() + static_cast<std::size_t>(y) * frame.lumaBytesPerRow;
        const std::uint8_t *chroma = frame.chroma.data() + static_cast<std::size_t>(y / 2) * frame.chromaBytesPerRow;
        std::uint32_t *row = pixels + static_cast<std::size_t>(y) * dstWordsPerRow;
        for (int x = 0; x < frame.width; ++x) {
            const double l = luma[x];
            // Each pixel reads the Cb, Cr pair of its 2 x 2 block.
            const double cb = chroma[(x / 2) * 2] - 128.0;
            const double cr = chroma[(x / 2) * 2 + 1] - 128.0;
            const std::uint32_t r = clampByte(std::round(l + 1.402 * cr));
            const std::uint32_t g = clampByte(std::round(l - 0.344136 * cb - 0.714136 * cr));
            const std::uint32_t b = clampByte(std::round(l + 1.772 * cb));
            row[x] = 0xff000000u | (r << 16) | (g << 8) | b;
        }
    }
}

} // namespace Nv12
