#pragma once
// Time and distance spent in one zone of a session, with the session's totals and the resulting
// fractions. Durations are in the unit of the trace durations that fill them in (64-bit).
// A plain value; a fraction of a total that is not positive is 0, never a division.
#include <QtGlobal>

class KDZoneStatistic {
public:
    KDZoneStatistic() = default;

    qint64 durationInZone() const { return m_durationInZone; }
    void setDurationInZone(qint64 value) { m_durationInZone = value; }
    float distanceInZone() const { return m_distanceInZone; }
    void setDistanceInZone(float value) { m_distanceInZone = value; }
    qint64 overallTraceDuration() const { return m_overallTraceDuration; }
    void setOverallTraceDuration(qint64 value) { m_overallTraceDuration = value; }
    float overallTraceDistance() const { return m_overallTraceDistance; }
    void setOverallTraceDistance(float value) { m_overallTraceDistance = value; }

    // durationInZone / overallTraceDuration as a fraction (not a percentage); 0 when the total is
    // not positive.
    float zoneDurationPercentage() const;
    // distanceInZone / overallTraceDistance; 0 when the total is not positive.
    float zoneDistancePercentage() const;

private:
    qint64 m_durationInZone = 0;
    float m_distanceInZone = 0.0f;
    qint64 m_overallTraceDuration = 0;
    float m_overallTraceDistance = 0.0f;
};
