// The result graphic reading the personal range from the user's stored measurements.
#include "app/views/result/HeartRateGraphViewController.h"

#include "ViewTestSupport.h"
#include "database/StoreTestFixture.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

using Measurement = KDDatabaseHeartRateMeasurement;

// Each test gets a fresh user and a graphic bound to it, framed 320 wide, with counting switched
// off, so scale and labels can be read straight after updateGraphForMeasurement.
class HeartRateGraphStoreTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        user = KDDatabaseUser::createEntity();
        graph = std::make_unique<HeartRateGraphViewController>();
        graph->setCurrentUser(user);
        graph->view()->setFrame(QRect(0, 0, 320, 120));
        graph->setAnimateHeartRateValue(false);
    }
    void TearDown() override
    {
        // The graphic goes first, while the store fixture it was filled from is still up.
        graph.reset();
        StoreTest::TearDown();
    }

    // Builds a measurement whose rate and type may each be empty, at one fixed date. When deleted
    // is set it also gets a deletion date a day later. It is attached to the user and returned so
    // the test can place it.
    Measurement::Ptr add(std::optional<int> rate, std::optional<int> type, bool deleted = false)
    {
        Measurement::Ptr m = Measurement::createEntity();
        m->setHeartRateValue(rate);
        m->setMeasurementType(type);
        m->setDate(QDateTime(QDate(2026, 1, 5), QTime(8, 0)));
        if (deleted)
            m->setDeletedAt(QDateTime(QDate(2026, 1, 6), QTime(8, 0)));
        user->addHeartRateMeasurement(m);
        return m;
    }

    AnimationClock clock;
    KDDatabaseUser::Ptr user;
    std::unique_ptr<HeartRateGraphViewController> graph;
};

TEST_F(HeartRateGraphStoreTest, FirstMeasurementOfATypeShowsTheZoneBar)
{
    // Only one live type-2 measurement exists, since type 3 is another type and the deleted one is
    // not counted, so the placed one is its type's first.
    add(95, 3);
    add(99, 3, true); // deleted ones do not count
    const auto first = add(62, 2);
    graph->updateGraphForMeasurement(first);
    EXPECT_EQ(graph->scale(), HeartRateGraphViewController::Scale::ZoneBar);
}

TEST_F(HeartRateGraphStoreTest, TwoRestingMeasurementsGiveTheirRange)
{
    add(62, 2);
    add(140, 4);
    // The resting rates 62 and 71 (the type-4 140 is left out) give the range 60 to 80.
    const auto second = add(71, 2);
    graph->updateGraphForMeasurement(second);
    EXPECT_EQ(graph->scale(), HeartRateGraphViewController::Scale::PersonalRange);
    EXPECT_EQ(graph->minValueLabel()->text(), "| 60");
    EXPECT_EQ(graph->maxValueLabel()->text(), "80 |");

    // The general type always shows the zone bar, however many there are.
    add(66, 1);
    // Type 1 now has two measurements and still gives the zone bar.
    graph->updateGraphForMeasurement(add(70, 1));
    EXPECT_EQ(graph->scale(), HeartRateGraphViewController::Scale::ZoneBar);
}

TEST_F(HeartRateGraphStoreTest, MeasurementWithoutATypeSpansEveryMeasurement)
{
    add(62, 2);
    add(140, 4);
    add(std::nullopt, 3); // no rate: not part of the range
    // A measurement without a type takes every rated, undeleted measurement: 62, 140 and 75 give
    // 60 to 150, and the rate-less type-3 one is skipped.
    const auto untyped = add(75, std::nullopt);
    graph->updateGraphForMeasurement(untyped);
    EXPECT_EQ(graph->scale(), HeartRateGraphViewController::Scale::PersonalRange);
    EXPECT_EQ(graph->minValueLabel()->text(), "| 60");
    EXPECT_EQ(graph->maxValueLabel()->text(), "150 |");
}
