/*
 * Lays out a zero-filled two-plane frame: a full-height luma plane and a half-height interleaved
 * chroma plane, each row padded to the requested alignment.
 */
#include "sensor/KDFMemoryPixelBuffer.h"

#include <algorithm>

namespace {
std::size_t padded(std::size_t bytes, std::size_t alignment)
{
    alignment = std::max<std::size_t>(alignment, 1);
    // Rounds up to a multiple: 10 bytes at alignment 8 give 16; an alignment of 0 is treated as 1.
    return (bytes + alignment - 1) / alignment * alignment;
}
} // namespace

KDFMemoryPixelBuffer::KDFMemoryPixelBuffer(int width, int height, std::size_t rowAlignment)
    : m_width(std::max(width, 0)), m_height(std::max(height, 0))
{
    // Chroma rows hold a byte pair for every two pixels, so an odd width rounds up: width 5 gives
    // 6 bytes.
    const std::size_t chromaWidth = static_cast<std::size_t>((m_width + 1) / 2) * 2;
    m_bytesPerRow[0] = padded(static_cast<std::size_t>(m_width), rowAlignment);
    m_bytesPerRow[1] = padded(chromaWidth, rowAlignment);
    m_planes[0].assign(m_bytesPerRow[0] * static_cast<std::size_t>(rowsOfPlane(0)), 0);
    m_planes[1].assign(m_bytesPerRow[1] * static_cast<std::size_t>(rowsOfPlane(1)), 0);
}

const std::uint8_t *KDFMemoryPixelBuffer::baseAddressOfPlane(int plane) const
{
    // An empty plane (zero width or height) answers null.
    if (plane < 0 || plane > 1 || m_planes[plane].empty())
        return nullptr;
    return m_planes[plane].data();
}

std::size_t KDFMemoryPixelBuffer::bytesPerRowOfPlane(int plane) const
{
    return plane == 0 || plane == 1 ? m_bytesPerRow[plane] : 0;
}

std::uint8_t *KDFMemoryPixelBuffer::mutableBaseAddressOfPlane(int plane)
{
    if (plane < 0 || plane > 1 || m_planes[plane].empty())
        return nullptr;
    return m_planes[plane].data();
}

int KDFMemoryPixelBuffer::rowsOfPlane(int plane) const
{
    if (plane == 0)
        return m_height;
    if (plane == 1)
        return (m_height + 1) / 2;
    return 0;
}
