/*
 * Feeds the base class's read loop from a generator: open resets the index to 0 and fails without
 * a generator, and readFrame passes indices 0, 1, 2 and on until the generator answers false.
 */
#include "platform/camera/SyntheticCaptureDevice.h"

SyntheticCaptureDevice::SyntheticCaptureDevice(Generator generator, CaptureDevicePosition position)
    : RecordedCaptureDevice(QStringLiteral("synthetic"), QStringLiteral("Synthetic camera"), position)
    , m_generator(std::move(generator))
{
}

SyntheticCaptureDevice::~SyntheticCaptureDevice()
{
    stopStreaming();
}

bool SyntheticCaptureDevice::open()
{
    m_index = 0;
    return static_cast<bool>(m_generator);
}

bool SyntheticCaptureDevice::readFrame(VideoFrame &frame)
{
    return m_generator(m_index++, frame);
}
