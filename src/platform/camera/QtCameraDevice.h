#pragma once
// A webcam through Qt Multimedia. Frames from the camera are scaled to the device's frame size and
// converted to full-range NV12 on the thread Qt delivers them on; their times are the camera's
// presentation times in microseconds. The torch uses the camera's torch mode where it has one (a
// desktop webcam usually has none, so measurements there run unlit). Desktop webcams rarely say
// where they face: the first camera that says neither front nor back counts as the back camera.
//
// Qt Multimedia objects live on the main thread: start and stop hand their work to the main queue
// and wait for it, so they must not be called on the main thread while it is blocked.
#include "platform/camera/CaptureDevice.h"

#include <QCameraDevice>

#include <functional>

#include <memory>

class QCamera;

class QtCameraDevice : public CaptureDevice {
public:
    QtCameraDevice(const QCameraDevice &device, CaptureDevicePosition position);
    ~QtCameraDevice() override;

    // Every webcam Qt Multimedia finds (none without a backend or a camera; none, without asking the
    // backend, where the machine has no video device node).
    static std::vector<std::shared_ptr<CaptureDevice>> availableDevices();

    QString uniqueID() const override;
    QString localizedName() const override;
    CaptureDevicePosition position() const override { return m_position; }
    bool isLive() const override { return true; }

    void setTorchMode(TorchMode mode) override;
    bool setTorchModeOnWithLevel(float level) override;
    void setExposureMode(ExposureMode mode) override;
    void setFocusMode(FocusMode mode) override;

    void startStreaming(FrameSink sink) override;
    void stopStreaming() override;

private:
    struct Capture;
    // Applies a change to the running camera on the main queue (nothing while stopped).
    void onCamera(std::function<void(QCamera &)> change);

    QCameraDevice m_device;
    CaptureDevicePosition m_position;
    std::mutex m_captureMutex;
    std::shared_ptr<Capture> m_capture; // guarded by m_captureMutex
};
