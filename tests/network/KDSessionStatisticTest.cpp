// Time and distance per heart-rate and cadence zone of a session.
#include "network/sport/KDSessionStatistic.h"

#include <gtest/gtest.h>

namespace {

// One heart-rate sample: its value and where it lies on the session trace. Duration and distance
// are running totals from the start of the session, not the length of the sample's own interval.
struct Point {
    int value;
    int duration;
    float distance;
};

// Builds a session with heart-rate limits of 100, 120, 140, 160, 180 and 200, so five zones of
// width 20. The cases below show that the end limit 200 still counts as zone 5, while 201 falls
// outside.
std::shared_ptr<KDNetworkSession> heartRateSession(const QList<Point> &points, int duration, float distance)
{
    auto session = std::make_shared<KDNetworkSession>();
    session->duration = duration;
    session->distance = distance;
    session->heartRateZoneBegin = 100;
    session->heartRateZone12 = 120;
    session->heartRateZone23 = 140;
    session->heartRateZone34 = 160;
    session->heartRateZone45 = 180;
    session->heartRateZoneEnd = 200;
    for (const Point &p : points)
        session->heartRateArray.append({QDateTime(), p.value, 1.0f, p.duration, p.distance});
    return session;
}

// {duration, distance} of every entry.
QList<std::pair<qint64, float>> figures(const KDSessionStatistic::Statistics &statistics)
{
    QList<std::pair<qint64, float>> result;
    for (const KDZoneStatistic &zone : statistics)
        result.append({zone.durationInZone(), zone.distanceInZone()});
    return result;
}

} // namespace

TEST(KDSessionStatistic, ZoneForValueFindsTheZoneAmongTheBounds)
{
    // Six bounds give five zones. Each zone includes its lower bound and excludes the next, so
    // 119.9 is zone 0 and 120 is zone 1. Anything below the first bound, or at or above the last,
    // is -1.
    const QList<int> bounds{100, 120, 140, 160, 180, 201};
    const struct {
        float value;
        int zone;
    } cases[] = {{99, -1}, {100, 0}, {119.9f, 0}, {120, 1}, {179, 3}, {180, 4}, {200, 4}, {201, -1}, {-5, -1}};
    for (const auto &c : cases)
        EXPECT_EQ(KDSessionStatistic::zoneForValue(c.value, bounds), c.zone) << c.value;
    // With no bounds there is no zone at all, so every value gives -1.
    EXPECT_EQ(KDSessionStatistic::zoneForValue(10, {}), -1);
}

TEST(KDSessionStatistic, HeartRateTimeCountsForTheLaterSamplesZoneAndTheRestIsOutside)
{
    using Figures = QList<std::pair<qint64, float>>;
    // Each sample's interval since the previous sample goes to that sample's zone, and the trace
    // left after the last sample goes to the outside entry. In "two samples", 0 to 10 (distance
    // 30) lands in zone 1 for 110, 10 to 25 (50) in zone 2 for 130, and 25 to 40 (20) outside. In
    // "end limit and beyond", 200 gives zone 5 its 5 and 1, while 201 adds 4 and 1 and 99 adds 3
    // and 1 outside.
    const struct {
        const char *name;
        QList<Point> points;
        int duration;
        float distance;
        Figures expected; // zones 1 to 5, then outside
    } cases[] = {
        {"two samples", {{110, 10, 30}, {130, 25, 80}}, 40, 100,
         {{10, 30}, {15, 50}, {0, 0}, {0, 0}, {0, 0}, {15, 20}}},
        {"no samples", {}, 40, 100, {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {40, 100}}},
        {"end limit and beyond", {{200, 5, 1}, {201, 9, 2}, {99, 12, 3}}, 12, 3,
         {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {5, 1}, {7, 2}}},
        {"every zone once", {{100, 1, 1}, {139, 3, 2}, {140, 6, 3}, {160, 10, 4}, {199, 15, 5}}, 15, 5,
         {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {0, 0}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        KDSessionStatistic statistic(heartRateSession(c.points, c.duration, c.distance));
        const auto zones = statistic.statisticForHeartrate();
        ASSERT_EQ(zones->size(), 6);
        EXPECT_EQ(figures(*zones), c.expected);
        // Every entry also carries the whole session's duration and distance, whatever its own
        // share is.
        for (const KDZoneStatistic &zone : *zones) {
            EXPECT_EQ(zone.overallTraceDuration(), c.duration);
            EXPECT_EQ(zone.overallTraceDistance(), c.distance);
        }
    }
}

TEST(KDSessionStatistic, TheRestOfTheSessionGoesToTheZoneOfZero)
{
    // A first limit of 0 puts the value 0, and so the rest of the session, into zone 1.
    auto session = heartRateSession({{150, 10, 10}}, 30, 40);
    // The sample at 150 still gives zone 3 its 10 and 10, and the outside entry stays empty.
    session->heartRateZoneBegin = 0;
    KDSessionStatistic statistic(session);
    EXPECT_EQ(figures(*statistic.statisticForHeartrate()),
              (QList<std::pair<qint64, float>>{{20, 30}, {0, 0}, {10, 10}, {0, 0}, {0, 0}, {0, 0}}));
}

TEST(KDSessionStatistic, CadenceHasFourZonesAndTheOutsideBucket)
{
    auto session = std::make_shared<KDNetworkSession>();
    session->duration = 100;
    session->distance = 1000;
    session->cadenceZoneBegin = 60;
    session->cadenceZone12 = 70;
    session->cadenceZone23 = 80;
    session->cadenceZone34 = 90;
    session->cadenceZoneEnd = 100;
    // The last two fields of each sample act as the running duration and distance, as the expected
    // figures show. 65 gives zone 1 its 20 and 200. 100, at the end limit, gives zone 4 the next
    // 30 and 300. 101, plus the 40 and 400 after the last sample, make 50 and 500 outside.
    session->cadenceArray = {{QDateTime(), 65, 0, 1, 20, 200}, {QDateTime(), 100, 0, 1, 50, 500}, {QDateTime(), 101, 0, 1, 60, 600}};
    KDSessionStatistic statistic(session);
    EXPECT_EQ(figures(*statistic.statisticForCadence()),
              (QList<std::pair<qint64, float>>{{20, 200}, {0, 0}, {0, 0}, {30, 300}, {50, 500}}));
}

TEST(KDSessionStatistic, ASessionWithoutZoneLimitsGetsEmptyLists)
{
    auto session = heartRateSession({{150, 10, 10}}, 30, 40);
    // An end limit of 0 empties the heart-rate limits. The cadence limits are never set here, so
    // even with a cadence sample both lists come back empty.
    session->heartRateZoneEnd = 0;
    session->cadenceArray = {{QDateTime(), 80, 0, 1, 10, 10}};
    KDSessionStatistic statistic(session);
    EXPECT_TRUE(statistic.heartRateZoneLimits().isEmpty());
    EXPECT_TRUE(statistic.statisticForHeartrate()->isEmpty());
    EXPECT_TRUE(statistic.statisticForCadence()->isEmpty());
}

TEST(KDSessionStatistic, AListIsComputedOncePerTraceLength)
{
    auto session = heartRateSession({{110, 10, 30}}, 40, 100);
    KDSessionStatistic statistic(session);
    // Nothing is cached before the first request, and repeated requests hand back the same list
    // object.
    EXPECT_FALSE(statistic.cachedHeartrateStatistic());
    const auto first = statistic.statisticForHeartrate();
    EXPECT_EQ(statistic.statisticForHeartrate(), first);
    EXPECT_EQ(statistic.cachedHeartrateStatistic(), first);

    // The owner adds a sample: the next request computes anew.
    session->heartRateArray.append({QDateTime(), 130, 1.0f, 25, 80});
    // Appending to the session's array changes the trace length, so a new list is built. The
    // earlier list keeps its old figures, so a caller holding it sees no change.
    const auto second = statistic.statisticForHeartrate();
    EXPECT_NE(second, first);
    EXPECT_EQ(second->at(1).durationInZone(), 15);
    EXPECT_EQ(first->at(1).durationInZone(), 0);
}

TEST(KDSessionStatistic, NumberArrayHoldsEachZonesShareOfTheDuration)
{
    KDSessionStatistic statistic(heartRateSession({{110, 10, 30}, {130, 25, 80}}, 40, 100));
    // Each entry's duration over the session's 40: 10 / 40 = 0.25 for zone 1, 15 / 40 = 0.375 for
    // zone 2, and the same 15 outside.
    EXPECT_EQ(KDSessionStatistic::numberArrayForStatistic(*statistic.statisticForHeartrate()),
              (QList<float>{0.25f, 0.375f, 0, 0, 0, 0.375f}));
}
