#pragma once
// KDFVideoFramePixelBuffer shows one platform camera frame (VideoFrame, NV12) to the sensor as a
// KDFPixelBuffer, without copying. It borrows the frame: the frame must outlive the buffer, which is
// made on the capture queue for one handler call. Locking fails for a frame whose planes are shorter
// than its size says.
#include "platform/camera/VideoFrame.h"
#include "sensor/KDFPixelBuffer.h"

class KDFVideoFramePixelBuffer : public KDFPixelBuffer {
public:
    explicit KDFVideoFramePixelBuffer(const VideoFrame &frame) : m_frame(frame) {}

    bool lockBaseAddress() override;
    void unlockBaseAddress() override { m_locked = false; }

    int width() const override { return m_frame.width; }
    int height() const override { return m_frame.height; }
    const std::uint8_t *baseAddressOfPlane(int plane) const override;
    std::size_t bytesPerRowOfPlane(int plane) const override;

private:
    const VideoFrame &m_frame;
    bool m_locked = false;
};
