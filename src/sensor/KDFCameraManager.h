#pragma once
// KDFCameraManager owns one capture session on one camera, lights the torch while it runs and hands
// every video frame to a handler on its own serial capture queue. Construction configures the
// session (preset, device at the position with its torch off, input, output with late frames
// discarded and the "420f" pixel format, 33 ms frame duration, landscape right); it does not run.
// Nothing is reported to callers: without a camera at the position the session starts but no frame
// arrives; a failed configuration lock skips that torch, exposure or focus change; modes the device
// does not support are skipped. A camera without a torch is named on the console the first time it
// is to be lit (once per device); it measures unlit.
//
// Threads: start and stop return at once and run on the capture queue in call order, so either may
// be called from any thread, the capture queue included (a stop from inside the handler does not
// wait for the queue it runs on). The handler, setActiveTorch() from a start and every frame run on
// the capture queue, so the handler is never replaced while a frame is handled.
// lockExposureAndFocus() and setActiveTorch() may be called from any thread (the device serialises
// its configuration). setCameraDevicePosition() is meant for a stopped manager.
//
// Ownership: the manager owns its session, output, capture queue and handler; it shares the device
// with the device list. Destroy it on a thread other than the capture queue: the destructor stops the
// session, lets the frames already queued pass (without the handler) and ends the queue.
#include "platform/camera/CaptureSession.h"
#include "sensor/KDFCameraBufferSource.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class SerialQueue;

class KDFCameraManager : public KDFCameraBufferSource {
public:
    static const QString kCaptureQueueLabel;              // "net.pulsory.heartrate.capture"
    static constexpr double kFrameDurationSeconds = 33.0 / 1000.0;
    static constexpr int kVideoOrientationLandscapeRight = 3;

    // Configures the session with `sessionPreset` (the low preset when it is empty or not accepted)
    // on the first camera at `position`. The sensor listener passes CaptureSession::kPreset352x288
    // and the back camera.
    KDFCameraManager(const QString &sessionPreset, CaptureDevicePosition position);
    ~KDFCameraManager() override;
    KDFCameraManager(const KDFCameraManager &) = delete;
    KDFCameraManager &operator=(const KDFCameraManager &) = delete;

    // Unless the session already runs (then the new handler is not taken): stores the handler,
    // starts the session, then lights the torch. Returns at once.
    void startCameraBufferUpdatesWithHandler(SampleBufferHandler handler) override;
    // Unless the session is stopped: clears the handler, stops the session and marks the torch
    // inactive without a torch command (a stopped session puts it out). Returns at once.
    void stopCameraBufferUpdates() override;
    void lockExposureAndFocus(bool lock) override;
    // Installs the gate on the video output (see KDFCameraBufferSource).
    void setFrameDeliveryGate(std::function<bool()> gate) override;

    // A value equal to isTorchActive() changes nothing; otherwise the value is stored first, then
    // the torch is switched under a configuration lock (on at the maximum level).
    void setActiveTorch(bool activeTorch);
    bool isTorchActive() const { return m_activeTorch.load(); }

    // While the session runs: false, nothing changes. Otherwise switches the input to the first
    // camera at `position` when there is one, and answers true (also when there is none).
    bool setCameraDevicePosition(CaptureDevicePosition position);
    // The first video device at `position`, or null.
    static std::shared_ptr<CaptureDevice> videoCaptureDeviceAtPosition(CaptureDevicePosition position);

    // The output's per-frame callback (on the capture queue): the handler gets the frame only when it
    // comes from this manager's own output and a handler is set.
    void captureOutput(const VideoFramePtr &sampleBuffer, const VideoDataOutput *output);

    CaptureSession &session() { return m_session; }
    VideoDataOutput &videoOutput() { return m_videoOutput; }
    std::shared_ptr<CaptureDevice> videoInput() const;
    SampleBufferHandler sampleBufferHandler() const;
    // The capture queue, e.g. to wait until the frames already queued have been handled.
    SerialQueue &captureQueue() { return *m_captureQueue; }

private:
    void setSampleBufferHandler(SampleBufferHandler handler);

    // The destructor ends the queue (running what it holds) before the session and output go.
    std::unique_ptr<SerialQueue> m_captureQueue;
    CaptureSession m_session;
    VideoDataOutput m_videoOutput;
    mutable std::mutex m_mutex;
    std::shared_ptr<CaptureDevice> m_videoInput; // guarded by m_mutex
    // Guarded by m_mutex; replaced only on the capture queue, which therefore reads it without the lock.
    SampleBufferHandler m_sampleBufferHandler;
    std::atomic<bool> m_activeTorch{false};
};
