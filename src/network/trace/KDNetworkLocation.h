#pragma once
// One GPS sample of a sport session's location trace: a plain, copyable value. Speeds are in
// metres per second here (the packed record carries km/h); durations in milliseconds.
#include <QtGlobal>

struct KDNetworkLocation {
    float latitude = 0.0f;              // degrees
    float longitude = 0.0f;             // degrees
    float altitude = 0.0f;
    float sessionSpeed = 0.0f;          // metres per second
    qint64 unixTimestamp = 0;           // milliseconds since 1970, packed unchanged
    qint64 gpsUnixTimestamp = 0;        // the receiver's own time stamp; not packed
    int sessionDuration = 0;            // the session's running time when the sample was taken
    float sessionDistance = 0.0f;       // the session's running distance then
    int sessionElevationGain = 0;
    int sessionElevationLoss = 0;
    float gpsVerticalAccuracy = 0.0f;   // metres
    float gpsHorizontalAccuracy = 0.0f; // metres

    bool operator==(const KDNetworkLocation &) const = default;
};
