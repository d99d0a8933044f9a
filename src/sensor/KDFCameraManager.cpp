/*
 * Configures a camera capture session once, in the constructor, and drives it through a serial
 * capture queue. Start and stop post work to that queue that installs or clears the frame handler
 * and switches the session and torch. Each frame from the output also arrives on that queue, where
 * it is wrapped and passed to the handler. A mutex guards the device and handler for readers on
 * other threads, the torch state is an atomic flag, and the destructor drains the queue
 * synchronously before the session and output are destroyed.
 */
#include "sensor/KDFCameraManager.h"

#include "platform/SerialQueue.h"
#include "sensor/KDFVideoFramePixelBuffer.h"

#include <utility>

const QString KDFCameraManager::kCaptureQueueLabel = QStringLiteral("net.pulsory.heartrate.capture");

KDFCameraManager::KDFCameraManager(const QString &sessionPreset, CaptureDevicePosition position)
    : m_captureQueue(std::make_unique<SerialQueue>(kCaptureQueueLabel))
{
    m_session.beginConfiguration();

    if (!sessionPreset.isEmpty() && m_session.canSetSessionPreset(sessionPreset))
        m_session.setSessionPreset(sessionPreset);
    else
        m_session.setSessionPreset(CaptureSession::kPresetLow);

    std::shared_ptr<CaptureDevice> device = videoCaptureDeviceAtPosition(position);
    if (device) {
        // The torch starts off, so lighting it is left to setActiveTorch when a start runs.
        if (device->lockForConfiguration() && device->isTorchModeSupported(TorchMode::Off))
            device->setTorchMode(TorchMode::Off);
        device->unlockForConfiguration();

        // The device is kept as the input even if the session refuses to add it.
        m_videoInput = device;
        if (m_session.canAddInput(device))
            m_session.addInput(device);
    }

    m_videoOutput.setAlwaysDiscardsLateVideoFrames(true);
    m_videoOutput.setPixelFormat(QString::fromLatin1(VideoDataOutput::kPixelFormat420f));
    // Binding the delegate to the capture queue makes captureOutput, and so the handler, run on
    // that queue.
    m_videoOutput.setSampleBufferDelegate(
        [this](const VideoFramePtr &frame, const VideoDataOutput *output) { captureOutput(frame, output); },
        m_captureQueue.get());
    if (m_session.canAddOutput(&m_videoOutput))
        m_session.addOutput(&m_videoOutput);

    CaptureConnection &connection = m_videoOutput.connection();
    // Equal minimum and maximum durations of 33 ms fix the rate at about 30 frames per second.
    if (connection.supportsVideoMinFrameDuration)
        connection.videoMinFrameDuration = kFrameDurationSeconds;
    if (connection.supportsVideoMaxFrameDuration)
        connection.videoMaxFrameDuration = kFrameDurationSeconds;
    if (connection.supportsVideoOrientation)
        connection.videoOrientation = kVideoOrientationLandscapeRight;

    m_session.commitConfiguration();
}

KDFCameraManager::~KDFCameraManager()
{
    // Stop here and now, after any handler call in progress; the frames still queued behind it find
    // no handler. Then end the queue before the session and the output it calls into go away.
    m_captureQueue->sync([this] {
        setSampleBufferHandler(nullptr);
        m_session.stopRunning();
        m_activeTorch = false;
    });
    // m_captureQueue is declared first and so would be destroyed last; resetting it here ends the
    // queue while the session and output still exist.
    m_captureQueue.reset();
}

void KDFCameraManager::startCameraBufferUpdatesWithHandler(SampleBufferHandler handler)
{
    m_captureQueue->async([this, handler = std::move(handler)]() mutable {
        // A start while the session runs drops the new handler, keeping the first one.
        if (m_session.isRunning())
            return;
        setSampleBufferHandler(std::move(handler));
        m_session.startRunning();
        // The torch is lit only after the session is running, still on the capture queue.
        setActiveTorch(true);
    });
}

void KDFCameraManager::stopCameraBufferUpdates()
{
    // Always queued, also from the capture queue itself: a stop from inside the handler (a failed
    // measurement) must not wait for the queue it is running on.
    m_captureQueue->async([this] {
        if (!m_session.isRunning())
            return;
        setSampleBufferHandler(nullptr);
        m_session.stopRunning();
        // Only the flag is cleared, so the next start's setActiveTorch(true) sees a change and
        // relights the torch.
        m_activeTorch = false;
    });
}

void KDFCameraManager::setFrameDeliveryGate(std::function<bool()> gate)
{
    m_videoOutput.setDeliveryGate(std::move(gate));
}

void KDFCameraManager::setActiveTorch(bool activeTorch)
{
    // exchange stores the new state and tests the old one in a single step, so of two equal calls
    // only the first switches the torch.
    if (m_activeTorch.exchange(activeTorch) == activeTorch)
        return;
    const std::shared_ptr<CaptureDevice> device = videoInput();
    if (!device)
        return;
    if (device->lockForConfiguration()) {
        if (activeTorch) {
            // Without torch support, the flag stays true even though nothing was lit.
            if (!device->isTorchModeSupported(TorchMode::On))
                device->reportMissingTorch();
            else if (device->setTorchModeOnWithLevel(CaptureDevice::kMaxAvailableTorchLevel))
                device->setTorchMode(TorchMode::On);
        } else if (device->isTorchModeSupported(TorchMode::Off)) {
            device->setTorchMode(TorchMode::Off);
        }
    }
    device->unlockForConfiguration();
}

void KDFCameraManager::lockExposureAndFocus(bool lock)
{
    const ExposureMode exposureMode = lock ? ExposureMode::Locked : ExposureMode::ContinuousAutoExposure;
    const FocusMode focusMode = lock ? FocusMode::Locked : FocusMode::ContinuousAutoFocus;
    const std::shared_ptr<CaptureDevice> device = videoInput();
    if (!device)
        return;
    if (device->lockForConfiguration()) {
        if (device->isExposureModeSupported(exposureMode))
            device->setExposureMode(exposureMode);
        if (device->isFocusModeSupported(focusMode))
            device->setFocusMode(focusMode);
    }
    device->unlockForConfiguration();
}

// Both a missing device and a successful switch answer true; only a running session answers false.
bool KDFCameraManager::setCameraDevicePosition(CaptureDevicePosition position)
{
    if (m_session.isRunning())
        return false;
    std::shared_ptr<CaptureDevice> device = videoCaptureDeviceAtPosition(position);
    if (!device)
        return true;
    m_session.beginConfiguration();
    const std::shared_ptr<CaptureDevice> old = videoInput();
    if (old)
        m_session.removeInput(old);
    m_session.addInput(device);
    m_session.commitConfiguration();
    // The lock covers only the member assignment, while the session itself is reconfigured outside
    // it.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_videoInput = std::move(device);
    return true;
}

std::shared_ptr<CaptureDevice> KDFCameraManager::videoCaptureDeviceAtPosition(CaptureDevicePosition position)
{
    return CaptureDevice::deviceAtPosition(position);
}

void KDFCameraManager::captureOutput(const VideoFramePtr &sampleBuffer, const VideoDataOutput *output)
{
    // The handler is replaced only on this queue, so it can be called without a copy or a lock.
    if (output != &m_videoOutput || !m_sampleBufferHandler || !sampleBuffer)
        return;
    // The pixel buffer wraps the frame only for the duration of the handler call.
    KDFVideoFramePixelBuffer pixelBuffer(*sampleBuffer);
    // The presentation time is built from the frame's value and timescale.
    const KDFTime time = KDFTime::make(sampleBuffer->timeValue, sampleBuffer->timescale);
    m_sampleBufferHandler(pixelBuffer, time);
}

std::shared_ptr<CaptureDevice> KDFCameraManager::videoInput() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_videoInput;
}

KDFCameraBufferSource::SampleBufferHandler KDFCameraManager::sampleBufferHandler() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sampleBufferHandler;
}

void KDFCameraManager::setSampleBufferHandler(SampleBufferHandler handler)
{
    // The previous handler is moved into a local, so it is destroyed only after the lock is
    // released.
    SampleBufferHandler old;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        old = std::exchange(m_sampleBufferHandler, std::move(handler));
    }
    // `old` (and whatever it holds) goes here, outside the lock.
}
