/*
 * Turns a colour trace into frames: open rewinds and fails on an empty trace, and each readFrame
 * paints the whole frame in one sample's colour and stamps its time, until the samples run out.
 */
#include "platform/camera/ReplayCaptureDevice.h"

#include <QFileInfo>

#include <cmath>

ReplayCaptureDevice::ReplayCaptureDevice(ColourTrace trace, QString name)
    : RecordedCaptureDevice(QStringLiteral("replay:") + name, name)
    , m_trace(std::move(trace))
{
}

std::shared_ptr<ReplayCaptureDevice> ReplayCaptureDevice::fromFile(const QString &path, QString *error)
{
    return std::make_shared<ReplayCaptureDevice>(ColourTrace::readCsv(path, error), QFileInfo(path).absoluteFilePath());
}

ReplayCaptureDevice::~ReplayCaptureDevice()
{
    stopStreaming();
}

bool ReplayCaptureDevice::open()
{
    m_next = 0;
    return !m_trace.samples.empty();
}

bool ReplayCaptureDevice::readFrame(VideoFrame &frame)
{
    if (m_next >= m_trace.samples.size())
        return false;
    const ColourSample &sample = m_trace.samples[m_next++];
    Nv12::fillUniform(frame, Nv12::fromRgb(sample.r, sample.g, sample.b));
    frame.timescale = 1000;
    // Whole milliseconds stay at timescale 1000; a fractional time moves to microseconds, so 33.5
    // ms becomes 33500 at timescale 1000000 while 40 ms stays 40 at timescale 1000.
    frame.timeValue = static_cast<std::int64_t>(std::llround(sample.timeMs));
    if (std::abs(sample.timeMs - std::round(sample.timeMs)) > 1e-9) {
        frame.timescale = 1000000;
        frame.timeValue = static_cast<std::int64_t>(std::llround(sample.timeMs * 1000.0));
    }
    return true;
}
