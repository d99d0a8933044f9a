/*
 * Keeps one process-wide profile behind a mutex: the first current() fills it from QSysInfo unless
 * setCurrent ran earlier, and every call returns a copy of the stored value.
 */
#include "platform/DeviceProfile.h"

#include <QSysInfo>

#include <mutex>
#include <optional>

namespace {
std::mutex profileMutex;
std::optional<DeviceProfile> installed;
}

DeviceProfile DeviceProfile::fromMachine()
{
    DeviceProfile profile;
    // Only these fields come from the machine; screen size, scale, keyboard and carrier fields
    // keep the struct's defaults.
    profile.model = QStringLiteral("Linux PC");
    profile.machineIdentifier = QSysInfo::currentCpuArchitecture();
    profile.systemName = QSysInfo::productType();
    profile.systemVersion = QSysInfo::productVersion();
    profile.deviceName = QSysInfo::machineHostName();
    profile.locale = QLocale::system();
    return profile;
}

DeviceProfile DeviceProfile::current()
{
    std::lock_guard<std::mutex> lock(profileMutex);
    if (!installed)
        installed = fromMachine();
    return *installed;
}

void DeviceProfile::setCurrent(const DeviceProfile &profile)
{
    std::lock_guard<std::mutex> lock(profileMutex);
    installed = profile;
}
