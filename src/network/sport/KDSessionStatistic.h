#pragma once
// How much time and distance a sport session spent in each of its heart-rate and cadence zones,
// for the upload.
//
// A zone list holds one KDZoneStatistic per zone (five for heart rate, four for cadence) and, last,
// the outside bucket: the time and distance of samples outside every zone, plus the rest of the
// session after its last sample. The time from the session's start to the first sample counts for
// that sample's zone, the time between two samples for the later one's. A session without zone
// limits of a kind (end limit below 1) gets an empty list of that kind.
//
// A list is computed at most once per trace length: asked again while the trace has the same
// number of samples, the statistic answers the list it stored. The session is shared with its
// owner, who may add samples between requests. One thread at a time.
#include "common/KDZoneStatistic.h"
#include "network/sport/KDNetworkSession.h"

#include <QList>

#include <limits>
#include <memory>

class KDSessionStatistic {
public:
    using Statistics = QList<KDZoneStatistic>;

    explicit KDSessionStatistic(std::shared_ptr<const KDNetworkSession> session);

    const std::shared_ptr<const KDNetworkSession> &session() const { return m_session; }

    // Zones 1 to 5 and the outside bucket, over the heart-rate samples.
    std::shared_ptr<const Statistics> statisticForHeartrate();
    // Zones 1 to 4 and the outside bucket, over the cadence samples.
    std::shared_ptr<const Statistics> statisticForCadence();
    std::shared_ptr<const Statistics> cachedHeartrateStatistic() const { return m_cachedHeartrate; }
    std::shared_ptr<const Statistics> cachedCadenceStatistic() const { return m_cachedCadence; }

    // The zone limits of the session: six for heart rate, five for cadence; empty without zones.
    QList<int> heartRateZoneLimits() const;
    QList<int> cadenceZoneLimits() const;

    // The list for a trace: `traceProperty` names the value that decides a sample's zone.
    template <typename Sample>
    Statistics statisticForTrace(const QList<Sample> &trace, int Sample::*traceProperty, const QList<int> &zones) const;

    // The index of the zone that holds the value among the bounds (the limits with the last one
    // raised by 1), or -1 when the value lies below the first or at or above the last bound.
    static int zoneForValue(float value, const QList<int> &bounds);
    // Each zone's share of the session's duration (0 ... 1).
    static QList<float> numberArrayForStatistic(const Statistics &statistic);

private:
    // The stored list while the trace keeps its length, else a new one (stored with the length).
    template <typename Sample>
    std::shared_ptr<const Statistics> cached(std::shared_ptr<const Statistics> &list, qsizetype &count, const QList<Sample> &trace,
                                             int Sample::*traceProperty, const QList<int> &zones) const
    {
        if (!list || trace.size() != count) {
            count = trace.size();
            list = std::make_shared<const Statistics>(statisticForTrace(trace, traceProperty, zones));
        }
        return list;
    }

    std::shared_ptr<const KDNetworkSession> m_session;
    std::shared_ptr<const Statistics> m_cachedHeartrate;
    std::shared_ptr<const Statistics> m_cachedCadence;
    qsizetype m_cachedHeartrateCount = -1;
    qsizetype m_cachedCadenceCount = -1;
};

template <typename Sample>
KDSessionStatistic::Statistics KDSessionStatistic::statisticForTrace(const QList<Sample> &trace, int Sample::*traceProperty,
                                                                     const QList<int> &zones) const
{
    Statistics statistics;
    if (zones.isEmpty())
        return statistics;
    QList<int> bounds = zones;
    bounds.last() = bounds.last() < std::numeric_limits<int>::max() ? bounds.last() + 1 : bounds.last();
    for (qsizetype i = 0; i < bounds.size(); ++i) {
        KDZoneStatistic zone;
        zone.setOverallTraceDuration(m_session->duration);
        zone.setOverallTraceDistance(m_session->distance);
        statistics.append(zone);
    }
    const auto bucketOf = [&](float value) {
        const int zone = zoneForValue(value, bounds);
        return zone < 0 ? statistics.size() - 1 : zone;
    };
    qint64 previousDuration = 0;
    float previousDistance = 0.0f;
    for (const Sample &sample : trace) {
        KDZoneStatistic &zone = statistics[bucketOf(static_cast<float>(sample.*traceProperty))];
        zone.setDurationInZone(zone.durationInZone() + (sample.sessionDuration - previousDuration));
        zone.setDistanceInZone(zone.distanceInZone() + (sample.sessionDistance - previousDistance));
        previousDuration = sample.sessionDuration;
        previousDistance = sample.sessionDistance;
    }
    KDZoneStatistic &rest = statistics[bucketOf(0.0f)];
    rest.setDurationInZone(rest.durationInZone() + (m_session->duration - previousDuration));
    rest.setDistanceInZone(rest.distanceInZone() + (m_session->distance - previousDistance));
    return statistics;
}
