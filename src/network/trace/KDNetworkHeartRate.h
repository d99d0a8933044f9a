#pragma once
// One sample of a sport session's heart-rate trace: a plain, copyable value. Durations in
// milliseconds.
#include <QDateTime>

struct KDNetworkHeartRate {
    QDateTime timestamp;         // invalid packs as 0
    int heartRate = 0;           // beats per minute
    float signalStrength = 0.0f; // 0 to 1
    int sessionDuration = 0;
    float sessionDistance = 0.0f;

    bool operator==(const KDNetworkHeartRate &) const = default;
};
