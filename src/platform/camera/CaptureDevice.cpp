/*
 * Implements the behaviour shared by all capture devices. Mode setters accept only modes listed in
 * the supported sets that subclasses fill, and store the chosen mode under m_stateMutex; getters
 * read it under the same mutex. A missing torch is reported on the console once per device.
 * devices() asks a process-wide provider, which is guarded by its own mutex and falls back to the
 * Qt webcams when empty, and deviceAtPosition() searches that list.
 */
#include "platform/camera/CaptureDevice.h"

#include "platform/ConsoleLog.h"
#include "platform/camera/QtCameraDevice.h"

namespace {
// Guards installedProvider; an empty provider means devices() lists the Qt webcams.
std::mutex providerMutex;
CaptureDevice::Provider installedProvider;
}

bool CaptureDevice::lockForConfiguration()
{
    // Only counts calls; each setter serialises itself on m_stateMutex, so locking always
    // succeeds.
    ++m_lockCount;
    return true;
}

void CaptureDevice::unlockForConfiguration() {}

bool CaptureDevice::hasTorch() const
{
    // The default supported set holds only Off, so a device counts as having a torch only once a
    // subclass adds On.
    return m_supportedTorchModes.count(TorchMode::On) > 0;
}

void CaptureDevice::reportMissingTorch()
{
    // exchange returns the previous flag, so only the first caller, across all threads, logs;
    // later calls see true.
    if (!m_reportedMissingTorch.exchange(true))
        ConsoleLog::log(QStringLiteral("Camera: %1 has no torch; measuring without light").arg(localizedName()));
}

bool CaptureDevice::isTorchModeSupported(TorchMode mode) const
{
    return m_supportedTorchModes.count(mode) > 0;
}

TorchMode CaptureDevice::torchMode() const
{
    std::lock_guard<std::mutex> lock(m_stateMutex);
    return m_torchMode;
}

void CaptureDevice::setTorchMode(TorchMode mode)
{
    if (!isTorchModeSupported(mode))
        return;
    std::lock_guard<std::mutex> lock(m_stateMutex);
    m_torchMode = mode;
}

bool CaptureDevice::setTorchModeOnWithLevel(float level)
{
    // The negated test also rejects NaN; for example 0.5 passes while 0 and 1.5 fail, and on
    // failure neither level nor mode changes.
    if (!isTorchModeSupported(TorchMode::On) || !(level > 0.0f) || level > kMaxAvailableTorchLevel)
        return false;
    std::lock_guard<std::mutex> lock(m_stateMutex);
    m_torchLevel = level;
    m_torchMode = TorchMode::On;
    return true;
}

bool CaptureDevice::isExposureModeSupported(ExposureMode mode) const
{
    return m_supportedExposureModes.count(mode) > 0;
}

ExposureMode CaptureDevice::exposureMode() const
{
    std::lock_guard<std::mutex> lock(m_stateMutex);
    return m_exposureMode;
}

void CaptureDevice::setExposureMode(ExposureMode mode)
{
    if (!isExposureModeSupported(mode))
        return;
    std::lock_guard<std::mutex> lock(m_stateMutex);
    m_exposureMode = mode;
}

bool CaptureDevice::isFocusModeSupported(FocusMode mode) const
{
    return m_supportedFocusModes.count(mode) > 0;
}

FocusMode CaptureDevice::focusMode() const
{
    std::lock_guard<std::mutex> lock(m_stateMutex);
    return m_focusMode;
}

void CaptureDevice::setFocusMode(FocusMode mode)
{
    if (!isFocusModeSupported(mode))
        return;
    std::lock_guard<std::mutex> lock(m_stateMutex);
    m_focusMode = mode;
}

std::vector<std::shared_ptr<CaptureDevice>> CaptureDevice::devices()
{
    // The provider is copied under the lock and called after it is released, so it runs without
    // holding providerMutex.
    Provider provider;
    {
        std::lock_guard<std::mutex> lock(providerMutex);
        provider = installedProvider;
    }
    return provider ? provider() : QtCameraDevice::availableDevices();
}

void CaptureDevice::setProvider(Provider provider)
{
    std::lock_guard<std::mutex> lock(providerMutex);
    installedProvider = std::move(provider);
}

std::shared_ptr<CaptureDevice> CaptureDevice::deviceAtPosition(CaptureDevicePosition position)
{
    // Returns the first match in the provider's order; each call lists the devices afresh.
    for (const auto &device : devices()) {
        if (device->position() == position)
            return device;
    }
    return nullptr;
}
