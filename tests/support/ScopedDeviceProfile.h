#pragma once
// Changes the device profile for a scope (say, a phone with a keyboard on its screen) and restores
// the profile that was current afterwards.
#include "platform/DeviceProfile.h"

#include <functional>

class ScopedDeviceProfile {
public:
    explicit ScopedDeviceProfile(const std::function<void(DeviceProfile &)> &change) : m_saved(DeviceProfile::current())
    {
        DeviceProfile profile = m_saved;
        change(profile);
        DeviceProfile::setCurrent(profile);
    }
    ~ScopedDeviceProfile() { DeviceProfile::setCurrent(m_saved); }
    ScopedDeviceProfile(const ScopedDeviceProfile &) = delete;
    ScopedDeviceProfile &operator=(const ScopedDeviceProfile &) = delete;

private:
    DeviceProfile m_saved;
};
