// The usage counters: the start counter's twelve-hour rule within one process, and counters that
// survive a restart and read a stored value of the wrong kind as 0.
#include "app/notifications/AppStatistics.h"

#include "platform/UserDefaults.h"
#include "support/FakeClock.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <limits>

// The start time is kept per process, so it is reset before and after each test; otherwise a start
// counted elsewhere would block the first count here. clockScope is declared after clock, so the
// fake clock outlives its installation.
class AppStatisticsTest : public ::testing::Test {
protected:
    AppStatisticsTest() { AppStatistics::resetAppStartTime(); }
    ~AppStatisticsTest() override { AppStatistics::resetAppStartTime(); }

    TestEnvironment environment;
    FakeClock clock;
    ScopedClock clockScope{clock};
};

TEST_F(AppStatisticsTest, StartsAreCountedAtMostOncePerTwelveHoursOfOneProcess)
{
    EXPECT_EQ(AppStatistics::appStartCount(), 0u);
    AppStatistics::incrementAppStartCounter();
    AppStatistics::incrementAppStartCounter();
    EXPECT_EQ(AppStatistics::appStartCount(), 1u);
    // One millisecond short of the interval; the next advance(1) reaches it exactly, and a start
    // at the boundary counts.
    clock.advance(AppStatistics::kAppStartIntervalSeconds * 1000 - 1);
    AppStatistics::incrementAppStartCounter();
    EXPECT_EQ(AppStatistics::appStartCount(), 1u);
    clock.advance(1);
    AppStatistics::incrementAppStartCounter();
    EXPECT_EQ(AppStatistics::appStartCount(), 2u);
    // A new process counts its first start at once.
    AppStatistics::resetAppStartTime();
    AppStatistics::incrementAppStartCounter();
    EXPECT_EQ(AppStatistics::appStartCount(), 3u);
}

TEST_F(AppStatisticsTest, TheStartCounterStopsAtItsLargestValueInsteadOfWrappingToAFirstStart)
{
    // Each stored value ends at qint64's maximum after two starts: largest - 1 rises to largest
    // and stays there, and the other two stay at largest.
    constexpr quint64 largest = quint64(std::numeric_limits<qint64>::max());
    for (const QVariant &stored : {QVariant::fromValue(qint64(largest - 1)), QVariant::fromValue(qint64(largest)),
                                   QVariant::fromValue(std::numeric_limits<quint64>::max())}) {
        environment.defaults().setValue(AppStatistics::kAppStartCounterKey, stored);
        for (int start = 0; start < 2; ++start) {
            AppStatistics::resetAppStartTime(); // a new process
            AppStatistics::incrementAppStartCounter();
            // Reloading the defaults shows that the capped value was written, not only held in
            // memory.
            environment.restartDefaults();
            EXPECT_EQ(AppStatistics::appStartCount(), largest) << stored.toString().toStdString();
        }
    }
}

TEST_F(AppStatisticsTest, CountersAreWrittenAtOnceAndReadAsNonNegativeNumbers)
{
    AppStatistics::incrementUploadCounter();
    AppStatistics::incrementUploadCounter();
    AppStatistics::incrementCompletedMeasurementsCount();
    // After reloading, the counters written at once are still there, and the start counter, never
    // touched, reads 0.
    environment.restartDefaults();
    EXPECT_EQ(AppStatistics::uploadCount(), 2u);
    EXPECT_EQ(AppStatistics::completedMeasurementsCount(), 1u);
    EXPECT_EQ(AppStatistics::appStartCount(), 0u);

    struct Case {
        QVariant stored;
        quint64 expected;
    };
    // Whole numbers stored as qint64 or double read as their value; a negative number, a string, a
    // bool or a list reads as 0. Each case then increments by one from what was read.
    const Case cases[] = {
        {QVariant::fromValue(qint64(7)), 7},
        {3.0, 3},
        {-4, 0},
        {QStringLiteral("12"), 0},
        {true, 0},
        {QVariantList{1}, 0},
    };
    for (const Case &c : cases) {
        environment.defaults().setValue(AppStatistics::kCompletedMeasurementsKey, c.stored);
        EXPECT_EQ(AppStatistics::completedMeasurementsCount(), c.expected) << c.stored.toString().toStdString();
        AppStatistics::incrementCompletedMeasurementsCount();
        EXPECT_EQ(AppStatistics::completedMeasurementsCount(), c.expected + 1);
    }
}
