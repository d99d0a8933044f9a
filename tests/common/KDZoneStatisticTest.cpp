/*
 * Checks that the zone statistic reports zone duration and distance as fractions of the overall
 * trace totals, gives zero until a total is positive, and keeps durations past the 32-bit range
 * whole.
 */
#include "common/KDZoneStatistic.h"

#include <gtest/gtest.h>

TEST(KDZoneStatistic, FractionsOfPositiveTotalsOnly)
{
    KDZoneStatistic s;
    s.setDurationInZone(30);
    s.setDistanceInZone(50.0f);
    EXPECT_EQ(s.zoneDurationPercentage(), 0.0f);
    EXPECT_EQ(s.zoneDistancePercentage(), 0.0f);

    s.setOverallTraceDuration(120);
    s.setOverallTraceDistance(200.0f);
    // With totals of 120 and 200, the in-zone values 30 and 50 both give 30 / 120 = 50 / 200 =
    // 0.25.
    EXPECT_FLOAT_EQ(s.zoneDurationPercentage(), 0.25f);
    EXPECT_FLOAT_EQ(s.zoneDistancePercentage(), 0.25f);

    s.setOverallTraceDuration(-5);
    s.setOverallTraceDistance(-1.0f);
    EXPECT_EQ(s.zoneDurationPercentage(), 0.0f);
    EXPECT_EQ(s.zoneDistancePercentage(), 0.0f);

    // Durations past 2^31 (long sessions in milliseconds) are not cut.
    s.setDurationInZone(3'000'000'000LL);
    s.setOverallTraceDuration(6'000'000'000LL);
    EXPECT_FLOAT_EQ(s.zoneDurationPercentage(), 0.5f);
}
