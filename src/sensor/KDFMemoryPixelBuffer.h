#pragma once
// KDFMemoryPixelBuffer is an NV12 frame held in memory that the buffer owns: the frame generator,
// the replay of recorded traces and the benchmarks fill it through the writable plane accessors.
// Locking always succeeds. Not thread-safe: one thread fills it, then one thread analyses it.
#include "sensor/KDFPixelBuffer.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class KDFMemoryPixelBuffer : public KDFPixelBuffer {
public:
    // A zero-filled frame of width x height pixels; each plane row is padded to `rowAlignment`
    // bytes (at least the plane's width).
    KDFMemoryPixelBuffer(int width, int height, std::size_t rowAlignment = 1);

    bool lockBaseAddress() override { return true; }
    void unlockBaseAddress() override {}
    int width() const override { return m_width; }
    int height() const override { return m_height; }
    const std::uint8_t *baseAddressOfPlane(int plane) const override;
    std::size_t bytesPerRowOfPlane(int plane) const override;

    std::uint8_t *mutableBaseAddressOfPlane(int plane);
    // Rows in the plane: height for plane 0, (height + 1) / 2 for plane 1.
    int rowsOfPlane(int plane) const;

private:
    int m_width;
    int m_height;
    std::size_t m_bytesPerRow[2];
    std::vector<std::uint8_t> m_planes[2];
};
