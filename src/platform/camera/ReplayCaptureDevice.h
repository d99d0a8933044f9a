#pragma once
// A capture device that replays a recorded colour trace (see ColourTrace) as frames: every frame is
// filled with the sample's mean colour, dithered so that the sampled bytes keep the fraction
// (Nv12::fillUniform), at the sample's time in milliseconds.
#include "platform/camera/ColourTrace.h"
#include "platform/camera/RecordedCaptureDevice.h"

class ReplayCaptureDevice : public RecordedCaptureDevice {
public:
    ReplayCaptureDevice(ColourTrace trace, QString name);
    // Reads the CSV file; a device with no samples when it cannot be read.
    static std::shared_ptr<ReplayCaptureDevice> fromFile(const QString &path, QString *error = nullptr);
    ~ReplayCaptureDevice() override;

    const ColourTrace &trace() const { return m_trace; }

protected:
    bool open() override;
    bool readFrame(VideoFrame &frame) override;

private:
    ColourTrace m_trace;
    std::size_t m_next = 0;
};
