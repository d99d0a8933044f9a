/*
 * Supplies a shared session's zone limits and per-kind zone statistics. Each statisticFor call
 * reads the limits, then goes through cached, which recomputes with statisticForTrace only when
 * the trace length changes. zoneForValue and numberArrayForStatistic keep no state.
 */
#include "network/sport/KDSessionStatistic.h"

KDSessionStatistic::KDSessionStatistic(std::shared_ptr<const KDNetworkSession> session) : m_session(std::move(session))
{
    Q_ASSERT(m_session);
}

QList<int> KDSessionStatistic::heartRateZoneLimits() const
{
    const KDNetworkSession &s = *m_session;
    // Only the end limit decides whether zones exist; the other limits are passed on as they are.
    if (s.heartRateZoneEnd < 1)
        return {};
    return {s.heartRateZoneBegin, s.heartRateZone12, s.heartRateZone23, s.heartRateZone34, s.heartRateZone45, s.heartRateZoneEnd};
}

QList<int> KDSessionStatistic::cadenceZoneLimits() const
{
    const KDNetworkSession &s = *m_session;
    if (s.cadenceZoneEnd < 1)
        return {};
    return {s.cadenceZoneBegin, s.cadenceZone12, s.cadenceZone23, s.cadenceZone34, s.cadenceZoneEnd};
}

std::shared_ptr<const KDSessionStatistic::Statistics> KDSessionStatistic::statisticForHeartrate()
{
    // The limits are read on every call, but the cache compares only the trace length, so changed
    // limits over an unchanged trace keep the stored list.
    return cached(m_cachedHeartrate, m_cachedHeartrateCount, m_session->heartRateArray, &KDNetworkHeartRate::heartRate,
                  heartRateZoneLimits());
}

std::shared_ptr<const KDSessionStatistic::Statistics> KDSessionStatistic::statisticForCadence()
{
    return cached(m_cachedCadence, m_cachedCadenceCount, m_session->cadenceArray, &KDNetworkCadence::cadence, cadenceZoneLimits());
}

int KDSessionStatistic::zoneForValue(float value, const QList<int> &bounds)
{
    for (qsizetype i = 0; i < bounds.size(); ++i) {
        // Bounds are taken in ascending order, and the first bound above the value ends the
        // search. With bounds 100, 120, 140, 160, 180, 201, a value of 150 stops at 160 (index 3)
        // and returns zone index 2. A value of 95 returns -1 at once, and 201 falls through to -1.
        if (static_cast<float>(bounds[i]) > value)
            return static_cast<int>(i) - 1;
    }
    return -1;
}

QList<float> KDSessionStatistic::numberArrayForStatistic(const Statistics &statistic)
{
    QList<float> numbers;
    numbers.reserve(statistic.size());
    for (const KDZoneStatistic &zone : statistic)
        numbers.append(zone.zoneDurationPercentage());
    return numbers;
}
