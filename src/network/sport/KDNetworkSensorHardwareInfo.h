#pragma once
// The sensor that recorded one kind of a sport session's data: a plain, copyable value. A field
// that is not set is left out of the JSON.
#include <QString>

#include <optional>

struct KDNetworkSensorHardwareInfo {
    std::optional<QString> vendor;
    std::optional<QString> connectionType;
    std::optional<QString> name;
    std::optional<QString> firmwareVersion;

    bool operator==(const KDNetworkSensorHardwareInfo &) const = default;
};
