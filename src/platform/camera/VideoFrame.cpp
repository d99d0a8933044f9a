#include "platform/camera/VideoFrame.h"

#include <algorithm>
#include <cmath>
#include <cstring>

void VideoFrame::resize(int w, int h)
{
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
        if (frame.use_count() == 1) {
            if (frame->width != width || frame->height != height)
                frame->resize(width, height);
            return frame;
        }
    }
    auto frame = std::make_shared<VideoFrame>();
    frame->resize(width, height);
    if (m_frames.size() < 16)
        m_frames.push_back(frame);
    return frame;
}

namespace Nv12 {

namespace {
std::uint8_t clampByte(double v)
{
    if (!(v > 0.0))
        return 0;
    if (v >= 255.0)
        return 255;
    return static_cast<std::uint8_t>(v);
}

// Writes `count` samples through `at(i)` so that their sum is round(mean * count).
template <typename At>
void dither(double mean, std::size_t count, At at)
{
    mean = std::clamp(std::isfinite(mean) ? mean : 0.0, 0.0, 255.0);
    const auto base = static_cast<std::uint8_t>(std::floor(mean));
    const auto total = static_cast<std::uint64_t>(std::llround(mean * static_cast<double>(count)));
    std::uint64_t extra = total - static_cast<std::uint64_t>(base) * count;
    if (base == 255)
        extra = 0;
    for (std::size_t i = 0; i < count; ++i)
        at(i) = static_cast<std::uint8_t>(base + (i < extra ? 1 : 0));
}
}

YCbCr fromRgb(double r, double g, double b)
{
    return YCbCr{0.299 * r + 0.587 * g + 0.114 * b, 128.0 - 0.168736 * r - 0.331264 * g + 0.5 * b,
                 128.0 + 0.5 * r - 0.418688 * g - 0.081312 * b};
}

void fillUniform(VideoFrame &frame, const YCbCr &mean)
{
    const std::uint8_t y = clampByte(std::round(mean.y));
    const std::uint8_t cr = clampByte(std::round(mean.cr));
    std::memset(frame.luma.data(), y, frame.luma.size());
    for (std::size_t i = 1; i < frame.chroma.size(); i += 2)
        frame.chroma[i] = cr;

    const std::size_t sampledColumns = static_cast<std::size_t>((frame.width + 1) / 2);
    const std::size_t sampledRows = static_cast<std::size_t>((frame.height + 1) / 2);
    const std::size_t samples = sampledColumns * sampledRows;
    dither(mean.y, samples, [&](std::size_t i) -> std::uint8_t & {
        const std::size_t row = (i / sampledColumns) * 2;
        const std::size_t column = (i % sampledColumns) * 2;
        return frame.luma[row * frame.lumaBytesPerRow + column];
    });
    dither(mean.cb, samples, [&](std::size_t i) -> std::uint8_t & {
        const std::size_t row = i / sampledColumns;
        const std::size_t column = (i % sampledColumns) * 2;
        return frame.chroma[row * frame.chromaBytesPerRow + column];
    });
}

void fromRgb32(VideoFrame &frame, const std::uint32_t *pixels, int srcWidth, int srcHeight, std::size_t srcWordsPerRow)
{
    if (frame.width <= 0 || frame.height <= 0 || srcWidth <= 0 || srcHeight <= 0)
        return;
    auto rgbAt = [&](int x, int y) {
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
            if ((x % 2) == 0 && (y % 2) == 0) {
                const std::size_t at = static_cast<std::size_t>(y / 2) * frame.chromaBytesPerRow + static_cast<std::size_t>(x);
                frame.chroma[at] = clampByte(std::round(c.cb));
                frame.chroma[at + 1] = clampByte(std::round(c.cr));
            }
        }
    }
}

} // namespace Nv12
