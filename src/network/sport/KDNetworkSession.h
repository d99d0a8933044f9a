#pragma once
// One recorded or manually entered sport session as it travels to and from the server: summary
// figures, heart-rate and cadence zone limits, sensor descriptions and six sample traces. A plain,
// copyable value; its owner builds it and hands it to one upload, or reads it from a load reply.
//
// Times and durations pass through unchanged (the samples' durations are milliseconds). Codes count
// from 0 with -1 for "not given"; average and maximum heart rate and cadence start at -1, "none"
// (the recorded upload also takes a cadence of 0 as none). A zone end limit below 1 means the
// session has no zones of that kind.
#include "network/engine/KDNetworkObject.h"
#include "network/sport/KDNetworkSensorHardwareInfo.h"
#include "network/trace/KDNetworkCadence.h"
#include "network/trace/KDNetworkElevation.h"
#include "network/trace/KDNetworkHeartRate.h"
#include "network/trace/KDNetworkLocation.h"
#include "network/trace/KDNetworkSpeed.h"
#include "network/trace/KDNetworkStep.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

class KDNetworkSession : public KDNetworkObject {
public:
    KDNetworkSession() = default;
    KDNetworkSession(const KDNetworkSession &) = default;
    KDNetworkSession &operator=(const KDNetworkSession &) = default;

    quint64 globalSessionId = 0;       // the server's id; 0 before the first upload
    bool manuallyEntered = false;      // chooses the manual upload, which sends no traces
    qint64 updatedOnServerAt = 0;      // "updatedAt" of a loaded session
    int weather = -1;
    int feeling = -1;
    int surface = -1;
    std::optional<double> temperature;
    int sportType = 0;
    int kCal = 0;
    std::optional<QString> note;
    qint64 startUnixTimestamp = 0;
    qint64 endUnixTimestamp = 0;
    int duration = 0;
    int pause = 0;
    float distance = 0.0f;
    int avgHeartRate = -1;
    int maxHeartRate = -1;
    int avgCadence = -1;
    int maxCadence = -1;
    int totalCrankRevolutions = 0;
    int upwardInMeter = 0;
    int downwardInMeter = 0;
    int stepCount = 0;
    float avgStepFrequencyInStepsPerMinute = 0.0f;
    float maxStepFrequencyInStepsPerMinute = 0.0f;
    float avgSpeed = 0.0f;             // metres per second; filled by the session's owner
    float maxSpeed = 0.0f;             // metres per second
    int wheelCircumference = 0;        // as read from the server (its value / 100)

    QList<KDNetworkLocation> locationArray;
    QList<KDNetworkHeartRate> heartRateArray;
    QList<KDNetworkCadence> cadenceArray;
    QList<KDNetworkSpeed> speedArray;
    QList<KDNetworkStep> stepArray;
    QList<KDNetworkElevation> elevationArray;

    // Zone 1 from Begin, zone 2 from Zone12, ... zone 5 from Zone45 up to End (inclusive).
    int heartRateZoneBegin = 0;
    int heartRateZone12 = 0;
    int heartRateZone23 = 0;
    int heartRateZone34 = 0;
    int heartRateZone45 = 0;
    int heartRateZoneEnd = 0;
    // Zone 1 from Begin, ... zone 4 from Zone34 up to End (inclusive).
    int cadenceZoneBegin = 0;
    int cadenceZone12 = 0;
    int cadenceZone23 = 0;
    int cadenceZone34 = 0;
    int cadenceZoneEnd = 0;

    std::optional<KDNetworkSensorHardwareInfo> heartRateSensorHardwareInfo;
    std::optional<KDNetworkSensorHardwareInfo> strideSensorHardwareInfo;
    std::optional<KDNetworkSensorHardwareInfo> cadenceSensorHardwareInfo;
    std::optional<KDNetworkSensorHardwareInfo> speedSensorHardwareInfo;

    QVariantMap extendedData; // sent unchanged by the manual upload when not empty
};
