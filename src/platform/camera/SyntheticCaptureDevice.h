#pragma once
// A capture device whose frames a function makes: tests and benchmarks generate exactly the frames
// they need. The generator fills frame number `index` (pixels and time) and answers false when the
// stream ends.
#include "platform/camera/RecordedCaptureDevice.h"

class SyntheticCaptureDevice : public RecordedCaptureDevice {
public:
    using Generator = std::function<bool(int index, VideoFrame &frame)>;

    explicit SyntheticCaptureDevice(Generator generator, CaptureDevicePosition position = CaptureDevicePosition::Back);
    ~SyntheticCaptureDevice() override;

protected:
    bool open() override;
    bool readFrame(VideoFrame &frame) override;

private:
    Generator m_generator;
    int m_index = 0;
};
