/*
 * Adapts a borrowed VideoFrame to KDFPixelBuffer. lockBaseAddress checks that the plane vectors
 * are long enough for the frame's size, and the plane addresses are only given out while the
 * buffer is locked.
 */
#include "sensor/KDFVideoFramePixelBuffer.h"

bool KDFVideoFramePixelBuffer::lockBaseAddress()
{
    const VideoFrame &f = m_frame;
    if (f.width < 0 || f.height < 0)
        return false;
    const std::size_t rows = static_cast<std::size_t>(f.height);
    // The chroma plane has one row per two luma rows, rounded up: a height of 5 needs 3 chroma
    // rows.
    const std::size_t chromaRows = (rows + 1) / 2;
    // Only the luma stride is checked against the width here. The chroma stride against the width
    // is checked by the analyzer that reads the planes.
    if (f.lumaBytesPerRow < static_cast<std::size_t>(f.width) || f.luma.size() < rows * f.lumaBytesPerRow
        || f.chroma.size() < chromaRows * f.chromaBytesPerRow)
        return false;
    m_locked = true;
    return true;
}

const std::uint8_t *KDFVideoFramePixelBuffer::baseAddressOfPlane(int plane) const
{
    if (!m_locked)
        return nullptr;
    if (plane == 0)
        return m_frame.luma.data();
    if (plane == 1)
        return m_frame.chroma.data();
    return nullptr;
}

std::size_t KDFVideoFramePixelBuffer::bytesPerRowOfPlane(int plane) const
{
    // Strides are answered whether or not the buffer is locked.
    if (plane == 0)
        return m_frame.lumaBytesPerRow;
    if (plane == 1)
        return m_frame.chromaBytesPerRow;
    return 0;
}
