#pragma once
// One sample of a sport session's elevation trace: a plain, copyable value. Durations in
// milliseconds.
#include <QDateTime>

struct KDNetworkElevation {
    QDateTime timestamp; // invalid packs as 0
    float elevation = 0.0f;
    int sourceType = 0;
    int tileSetId = 0; // not packed
    int sessionDuration = 0;
    float sessionDistance = 0.0f;

    bool operator==(const KDNetworkElevation &) const = default;
};
