/*
 * Turns the zone's time and distance into fractions of the session totals, answering 0 instead of
 * dividing when a total is zero, negative or, for distance, NaN.
 */
#include "common/KDZoneStatistic.h"

float KDZoneStatistic::zoneDurationPercentage() const
{
    if (m_overallTraceDuration <= 0)
        return 0.0f;
    return static_cast<float>(static_cast<double>(m_durationInZone) / static_cast<double>(m_overallTraceDuration));
}

float KDZoneStatistic::zoneDistancePercentage() const
{
    if (!(m_overallTraceDistance > 0.0f))
        return 0.0f;
    return m_distanceInZone / m_overallTraceDistance;
}
