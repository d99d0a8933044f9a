#pragma once
// One sample of a sport session's step trace: a plain, copyable value. Unlike the other samples its
// duration is in seconds; packing turns it into milliseconds.
#include <QDateTime>

struct KDNetworkStep {
    QDateTime timestamp;        // invalid packs as 0
    double speed = 0.0;         // not packed
    double stepFrequency = 0.0; // steps per minute
    double step = 0.0;          // steps so far
    double sessionDuration = 0.0; // seconds
    double sessionDistance = 0.0;

    bool operator==(const KDNetworkStep &) const = default;
};
