/*
 * Drives one Qt Multimedia camera. availableDevices() maps Qt's video inputs to positions.
 * startStreaming() builds a Capture (QCamera, QMediaCaptureSession and QVideoSink) on the main
 * queue and connects the sink, so each Qt frame becomes a pooled NV12 frame passed to the frame
 * sink. Mode setters first record the mode in the base class, then apply it through onCamera() to
 * the running camera on the main queue. stopStreaming() detaches the Capture, clears its frame
 * sink and tears down the Qt objects on the main queue. Queued work and the frame callback share
 * the Capture by pointer, independently of the device.
 */
#include "platform/camera/QtCameraDevice.h"

#include "platform/MainQueue.h"

#include <QCamera>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>

// Frames are always taken from the pool at width by height; the camera image is passed to
// Nv12::fromRgb32 with its own size.
struct QtCameraDevice::Capture {
    std::unique_ptr<QCamera> camera;
    std::unique_ptr<QMediaCaptureSession> session;
    std::unique_ptr<QVideoSink> sink;
    std::mutex mutex; // guards pool and frameSink
    FramePool pool;
    FrameSink frameSink;
    int width = 352;
    int height = 288;
};

QtCameraDevice::QtCameraDevice(const QCameraDevice &device, CaptureDevicePosition position)
    : m_device(device)
    , m_position(position)
{
    // What a camera supports is only known once it exists; torch and modes are probed at start.
    m_supportedTorchModes = {TorchMode::Off};
    // Both modes are advertised up front; setExposureMode() and setFocusMode() ask the camera
    // whether it accepts them before applying them.
    m_supportedExposureModes = {ExposureMode::ContinuousAutoExposure, ExposureMode::Locked};
    m_supportedFocusModes = {FocusMode::ContinuousAutoFocus, FocusMode::Locked};
}

QtCameraDevice::~QtCameraDevice()
{
    stopStreaming();
}

std::vector<std::shared_ptr<CaptureDevice>> QtCameraDevice::availableDevices()
{
    std::vector<std::shared_ptr<CaptureDevice>> devices;
    // Without a Qt application instance, the list is empty.
    if (!QCoreApplication::instance())
        return devices;
    // Every camera a backend can reach on Linux is a video device node: without one there is
    // nothing to find, and the backend (tens of milliseconds and megabytes to start) stays unloaded.
    if (QDir(QStringLiteral("/dev")).entryList({QStringLiteral("video*")}, QDir::System).isEmpty())
        return devices;
    // A first pass checks whether any input already reports a back face, in which case no unplaced
    // camera is promoted.
    bool backTaken = false;
    const QList<QCameraDevice> inputs = QMediaDevices::videoInputs();
    for (const QCameraDevice &input : inputs)
        backTaken = backTaken || input.position() == QCameraDevice::BackFace;
    for (const QCameraDevice &input : inputs) {
        CaptureDevicePosition position = CaptureDevicePosition::Unspecified;
        if (input.position() == QCameraDevice::BackFace) {
            position = CaptureDevicePosition::Back;
        } else if (input.position() == QCameraDevice::FrontFace) {
            position = CaptureDevicePosition::Front;
        } else if (!backTaken) {
            position = CaptureDevicePosition::Back;
            backTaken = true;
        }
        devices.push_back(std::make_shared<QtCameraDevice>(input, position));
    }
    return devices;
}

QString QtCameraDevice::uniqueID() const
{
    return QString::fromUtf8(m_device.id());
}

QString QtCameraDevice::localizedName() const
{
    return m_device.description();
}

void QtCameraDevice::onCamera(std::function<void(QCamera &)> change)
{
    std::shared_ptr<Capture> capture;
    {
        std::lock_guard<std::mutex> lock(m_captureMutex);
        // While stopped there is no Capture, and the change is dropped; the mode then stays
        // recorded only in the base class.
        capture = m_capture;
    }
    if (!capture)
        return;
    MainQueue::async([capture, change = std::move(change)] {
        // By the time this runs, stopStreaming()'s queued teardown may have reset the camera; the
        // check skips the change then.
        if (capture->camera)
            change(*capture->camera);
    });
}

void QtCameraDevice::setTorchMode(TorchMode mode)
{
    CaptureDevice::setTorchMode(mode);
    onCamera([mode](QCamera &camera) {
        camera.setTorchMode(mode == TorchMode::On     ? QCamera::TorchOn
                            : mode == TorchMode::Auto ? QCamera::TorchAuto
                                                      : QCamera::TorchOff);
    });
}

bool QtCameraDevice::setTorchModeOnWithLevel(float level)
{
    if (!CaptureDevice::setTorchModeOnWithLevel(level))
        return false;
    // The base call has already stored the level and On; this forwards On to the camera. The level
    // itself reaches only m_torchLevel.
    setTorchMode(TorchMode::On);
    return true;
}

void QtCameraDevice::setExposureMode(ExposureMode mode)
{
    CaptureDevice::setExposureMode(mode);
    onCamera([mode](QCamera &camera) {
        // Locked maps to manual and every other mode to auto. A mode the camera refuses leaves the
        // camera unchanged, while the base class still records it.
        const QCamera::ExposureMode wanted = mode == ExposureMode::Locked ? QCamera::ExposureManual : QCamera::ExposureAuto;
        if (camera.isExposureModeSupported(wanted))
            camera.setExposureMode(wanted);
    });
}

void QtCameraDevice::setFocusMode(FocusMode mode)
{
    CaptureDevice::setFocusMode(mode);
    onCamera([mode](QCamera &camera) {
        const QCamera::FocusMode wanted = mode == FocusMode::Locked ? QCamera::FocusModeManual : QCamera::FocusModeAuto;
        if (camera.isFocusModeSupported(wanted))
            camera.setFocusMode(wanted);
    });
}

void QtCameraDevice::startStreaming(FrameSink sink)
{
    auto capture = std::make_shared<Capture>();
    {
        std::lock_guard<std::mutex> lock(m_captureMutex);
        // If the device is already streaming, the new Capture and the sink are discarded.
        if (m_capture)
            return;
        m_capture = capture;
    }
    // Set without the Capture's mutex because no frame callback is connected yet.
    capture->frameSink = std::move(sink);
    const QCameraDevice device = m_device;
    // Qt objects are created on the main thread. `this` is captured only to update the torch set
    // under m_stateMutex.
    MainQueue::sync([this, capture, device] {
        capture->camera = std::make_unique<QCamera>(device);
        capture->session = std::make_unique<QMediaCaptureSession>();
        capture->sink = std::make_unique<QVideoSink>();
        capture->session->setCamera(capture->camera.get());
        capture->session->setVideoSink(capture->sink.get());
        // The torch is probed only here, so hasTorch() is false until the first start.
        if (capture->camera->isTorchModeSupported(QCamera::TorchOn)) {
            std::lock_guard<std::mutex> lock(m_stateMutex);
            m_supportedTorchModes = {TorchMode::Off, TorchMode::On};
        }
        std::weak_ptr<Capture> weak = capture;
        // A direct connection runs the lambda on the thread that emits the frame. The weak pointer
        // lets a frame arriving after teardown find nothing.
        QObject::connect(capture->sink.get(), &QVideoSink::videoFrameChanged, capture->sink.get(),
                         [weak](const QVideoFrame &videoFrame) {
                             auto strong = weak.lock();
                             if (!strong || !videoFrame.isValid())
                                 return;
                             // RGB32 pixels are 4 bytes, so bytesPerLine / 4 is the stride in
                             // pixels; for example, 1408 bytes per line gives 352.
                             const QImage image = videoFrame.toImage().convertToFormat(QImage::Format_RGB32);
                             if (image.isNull())
                                 return;
                             FrameSink frameSink;
                             std::shared_ptr<VideoFrame> frame;
                             {
                                 std::lock_guard<std::mutex> lock(strong->mutex);
                                 frameSink = strong->frameSink;
                                 // Read under the same mutex that stopStreaming() uses to clear
                                 // frameSink, so a frame arriving after that finds it empty and
                                 // returns.
                                 frame = strong->pool.take(strong->width, strong->height);
                             }
                             if (!frameSink)
                                 return;
                             Nv12::fromRgb32(*frame, reinterpret_cast<const std::uint32_t *>(image.constBits()),
                                             image.width(), image.height(),
                                             static_cast<std::size_t>(image.bytesPerLine() / 4));
                             // QVideoFrame::startTime() is in microseconds, hence the 1000000
                             // timescale.
                             frame->timescale = 1000000;
                             frame->timeValue = videoFrame.startTime();
                             frameSink(std::move(frame));
                         },
                         Qt::DirectConnection);
        capture->camera->start();
    });
}

void QtCameraDevice::stopStreaming()
{
    std::shared_ptr<Capture> capture;
    {
        std::lock_guard<std::mutex> lock(m_captureMutex);
        // Moving the Capture out makes a repeated stop a no-op and lets a later start build a
        // fresh Capture.
        capture = std::move(m_capture);
    }
    if (!capture)
        return;
    {
        std::lock_guard<std::mutex> lock(capture->mutex);
        capture->frameSink = nullptr;
    }
    MainQueue::async([capture] {
        if (capture->camera)
            capture->camera->stop();
        // The camera is stopped first and the session released before the camera and sink it was
        // given.
        capture->session.reset();
        capture->camera.reset();
        capture->sink.reset();
    });
}
