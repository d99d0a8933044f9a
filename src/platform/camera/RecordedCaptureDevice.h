#pragma once
// Base of the devices that play recorded or generated frames (video file, colour-trace replay,
// synthetic generator): a thread of their own reads frame after frame and hands it to the sink,
// either as fast as the sink takes them or at the recording's own pace (`setRealtime`). Frames
// are 352 x 288 NV12 unless a size is set. A frame whose time does not increase is dropped. With
// `setLoops`, the recording starts over when it ends, its times continuing after the last frame.
// The torch, exposure and focus are virtual: every mode is accepted.
#include "platform/camera/CaptureDevice.h"

#include <QString>

#include <atomic>
#include <functional>

class QThread;

class RecordedCaptureDevice : public CaptureDevice {
public:
    RecordedCaptureDevice(QString uniqueID, QString name, CaptureDevicePosition position = CaptureDevicePosition::Back);
    ~RecordedCaptureDevice() override;

    QString uniqueID() const override { return m_uniqueID; }
    QString localizedName() const override { return m_name; }
    CaptureDevicePosition position() const override { return m_position; }
    bool isLive() const override { return false; }

    void setRealtime(bool realtime) { m_realtime = realtime; }
    void setLoops(bool loops) { m_loops = loops; }
    void setFrameSize(int width, int height);
    // Called on the device's thread when the recording has ended (not when stopped).
    void setEndHandler(std::function<void()> handler) { m_endHandler = std::move(handler); }

    void startStreaming(FrameSink sink) override;
    void stopStreaming() override;

    // Frames handed to the sink since the last start.
    int deliveredFrameCount() const { return m_delivered.load(); }

protected:
    // Prepares reading from the start; false when the recording cannot be read.
    virtual bool open() = 0;
    // Fills the next frame (pixels and time); false at the end of the recording.
    virtual bool readFrame(VideoFrame &frame) = 0;
    virtual void close() {}

private:
    void run(FrameSink sink);

    QString m_uniqueID;
    QString m_name;
    CaptureDevicePosition m_position;
    std::atomic<bool> m_realtime{false};
    std::atomic<bool> m_loops{false};
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_delivered{0};
    int m_width = 352;
    int m_height = 288;
    std::function<void()> m_endHandler;
    std::mutex m_threadMutex;
    QThread *m_thread = nullptr; // guarded by m_threadMutex
};
