#pragma once
// One camera frame as every capture source delivers it: bi-planar 4:2:0 full-range (NV12), plane 0
// one luma byte per pixel, plane 1 interleaved Cb, Cr pairs for each 2 x 2 block, with its
// presentation time as value / timescale seconds. Plain C++; a frame is immutable once delivered
// and shared between the source and the capture queue.
//
// FramePool recycles frame memory: a source takes a frame, fills it and delivers it; the frame
// returns to the pool when the last holder drops it. A pool is used by one source thread.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct VideoFrame {
    int width = 0;
    int height = 0;
    std::size_t lumaBytesPerRow = 0;
    std::size_t chromaBytesPerRow = 0;
    std::vector<std::uint8_t> luma;   // height rows
    std::vector<std::uint8_t> chroma; // (height + 1) / 2 rows
    std::int64_t timeValue = 0;
    std::int32_t timescale = 1000;

    void resize(int width, int height);
    double seconds() const { return timescale > 0 ? static_cast<double>(timeValue) / timescale : 0.0; }
};

using VideoFramePtr = std::shared_ptr<const VideoFrame>;

class FramePool {
public:
    // A frame of the given size that no one else holds (recycled when possible).
    std::shared_ptr<VideoFrame> take(int width, int height);

private:
    std::vector<std::shared_ptr<VideoFrame>> m_frames;
};

// Colour conversion and filling helpers shared by the sources.
namespace Nv12 {

struct YCbCr {
    double y;
    double cb;
    double cr;
};

// Full-range BT.601 from 8-bit R, G, B (fractions allowed).
YCbCr fromRgb(double r, double g, double b);

// Fills the frame so that the bytes the frame analysis samples (every even row and column of plane 0,
// and the Cb byte of every chroma pair) sum to the mean times the number of samples, rounded: the
// fraction is spread as +1 steps over the first samples (dithering). Unsampled luma bytes and the Cr
// bytes take the rounded means.
void fillUniform(VideoFrame &frame, const YCbCr &mean);

// Converts a packed 32-bit RGB image row by row (0xAARRGGBB words) into the frame, scaling with
// nearest-neighbour sampling from srcWidth x srcHeight to the frame's size.
void fromRgb32(VideoFrame &frame, const std::uint32_t *pixels, int srcWidth, int srcHeight, std::size_t srcWordsPerRow);

// Converts the frame back to packed 32-bit RGB words (0xFFRRGGBB), one per pixel, row by row into
// `pixels` (width x height words, `dstWordsPerRow` per row). Full-range BT.601, like fromRgb.
void toRgb32(const VideoFrame &frame, std::uint32_t *pixels, std::size_t dstWordsPerRow);

} // namespace Nv12
