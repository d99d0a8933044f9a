#pragma once
// A capture device: one camera-like source of NV12 frames, with position, torch, exposure and focus.
//
// Configuration changes (torch, exposure, focus) are made between lockForConfiguration() and
// unlockForConfiguration(), from any thread; the device serialises them itself. A device streams
// frames on a thread of its own to the sink given to startStreaming(); a live device (a webcam)
// never waits for its sink, a recorded one (file, replay, generator) may be held back by it.
//
// `devices()` lists what the machine offers through the installed provider: by default every webcam
// Qt Multimedia finds. The application installs a provider that adds the bundled recording when no
// webcam is there; tests install their own devices.
#include "platform/camera/VideoFrame.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

enum class CaptureDevicePosition { Unspecified = 0, Back = 1, Front = 2 };
enum class TorchMode { Off = 0, On = 1, Auto = 2 };
enum class ExposureMode { Locked = 0, AutoExpose = 1, ContinuousAutoExposure = 2 };
enum class FocusMode { Locked = 0, AutoFocus = 1, ContinuousAutoFocus = 2 };

class CaptureDevice {
public:
    using FrameSink = std::function<void(VideoFramePtr)>;
    using Provider = std::function<std::vector<std::shared_ptr<CaptureDevice>>()>;
    static constexpr float kMaxAvailableTorchLevel = 1.0f;

    virtual ~CaptureDevice() = default;

    virtual QString uniqueID() const = 0;
    virtual QString localizedName() const = 0;
    virtual CaptureDevicePosition position() const = 0;
    // Live sources drop late frames; recorded sources wait for the consumer.
    virtual bool isLive() const = 0;

    virtual bool lockForConfiguration();
    virtual void unlockForConfiguration();
    int configurationLockCount() const { return m_lockCount.load(); }

    virtual bool hasTorch() const;
    // Names the device on the console as one without a torch, the first time it is called for it.
    void reportMissingTorch();
    virtual bool isTorchModeSupported(TorchMode mode) const;
    virtual TorchMode torchMode() const;
    virtual void setTorchMode(TorchMode mode);
    // Lights the torch at `level` (0..1); false when the device cannot.
    virtual bool setTorchModeOnWithLevel(float level);

    virtual bool isExposureModeSupported(ExposureMode mode) const;
    virtual ExposureMode exposureMode() const;
    virtual void setExposureMode(ExposureMode mode);
    virtual bool isFocusModeSupported(FocusMode mode) const;
    virtual FocusMode focusMode() const;
    virtual void setFocusMode(FocusMode mode);

    // Starts delivering frames to `sink` (on the device's own thread); stopStreaming() returns
    // once no further call of the sink can start.
    virtual void startStreaming(FrameSink sink) = 0;
    virtual void stopStreaming() = 0;

    static std::vector<std::shared_ptr<CaptureDevice>> devices();
    // Installs the provider behind devices() (null: the webcams again).
    static void setProvider(Provider provider);
    // The first device at `position`, or null.
    static std::shared_ptr<CaptureDevice> deviceAtPosition(CaptureDevicePosition position);

protected:
    // What the device supports; set by subclasses in their constructors.
    std::set<TorchMode> m_supportedTorchModes{TorchMode::Off};
    std::set<ExposureMode> m_supportedExposureModes;
    std::set<FocusMode> m_supportedFocusModes;

    mutable std::mutex m_stateMutex;
    TorchMode m_torchMode = TorchMode::Off;                             // guarded by m_stateMutex
    float m_torchLevel = 0.0f;                                          // guarded by m_stateMutex
    ExposureMode m_exposureMode = ExposureMode::ContinuousAutoExposure; // guarded by m_stateMutex
    FocusMode m_focusMode = FocusMode::ContinuousAutoFocus;             // guarded by m_stateMutex
    std::atomic<int> m_lockCount{0};
    std::atomic<bool> m_reportedMissingTorch{false};
};
