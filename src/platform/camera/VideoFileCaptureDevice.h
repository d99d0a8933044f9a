#pragma once
// A capture device that plays a video file through FFmpeg: every decoded frame is scaled to the
// device's frame size and converted to full-range NV12, at the frame's presentation time.
#include "platform/camera/RecordedCaptureDevice.h"

#include <memory>

class VideoFileCaptureDevice : public RecordedCaptureDevice {
public:
    explicit VideoFileCaptureDevice(QString path);
    ~VideoFileCaptureDevice() override;

    // Whether FFmpeg can open the file and finds a video stream in it.
    static bool canOpen(const QString &path, QString *error = nullptr);

protected:
    bool open() override;
    bool readFrame(VideoFrame &frame) override;
    void close() override;

private:
    struct Decoder;
    QString m_path;
    std::unique_ptr<Decoder> m_decoder;
};
