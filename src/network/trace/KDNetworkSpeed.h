#pragma once
// One sample of a sport session's speed trace: a plain, copyable value. The speed is whole metres
// per second here (the packed record carries km/h); durations in milliseconds.
#include <QDateTime>

struct KDNetworkSpeed {
    QDateTime timestamp; // invalid packs as 0
    int speed = 0;       // metres per second
    int sourceType = 0;
    float signalStrength = 0.0f; // 0 to 1
    int sessionDuration = 0;
    float sessionDistance = 0.0f;

    bool operator==(const KDNetworkSpeed &) const = default;
};
