#pragma once
// One sample of a sport session's cadence trace: a plain, copyable value. Durations in
// milliseconds.
#include <QDateTime>

struct KDNetworkCadence {
    QDateTime timestamp; // invalid packs as 0
    int cadence = 0;
    int totalCrankRevolutions = 0;
    float signalStrength = 0.0f; // 0 to 1
    int sessionDuration = 0;
    float sessionDistance = 0.0f;

    bool operator==(const KDNetworkCadence &) const = default;
};
