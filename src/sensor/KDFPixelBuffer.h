#pragma once
// KDFPixelBuffer is the sensor's view of one bi-planar 4:2:0 full-range (NV12) camera frame:
// plane 0 holds one luma byte per pixel, plane 1 interleaved Cb, Cr byte pairs, one pair for each
// block of 2 x 2 pixels. Each source (camera, file, replay, generator) wraps its own frame memory.
//
// The plane addresses are only valid between lockBaseAddress() and unlockBaseAddress(). A buffer is
// used by one thread at a time (the capture queue); the implementation owns or borrows the memory.
#include <cstddef>
#include <cstdint>

class KDFPixelBuffer {
public:
    virtual ~KDFPixelBuffer() = default;

    // Makes the planes readable; answers false when the frame cannot be read.
    virtual bool lockBaseAddress() = 0;
    // Ends a successful lockBaseAddress().
    virtual void unlockBaseAddress() = 0;

    virtual int width() const = 0;
    virtual int height() const = 0;
    // Plane 0 (luma) or 1 (Cb/Cr); null for another plane or while unlocked.
    virtual const std::uint8_t *baseAddressOfPlane(int plane) const = 0;
    virtual std::size_t bytesPerRowOfPlane(int plane) const = 0;
};
