#include "app/views/measure/CircularProgressView.h"

#include "ViewTestSupport.h"

#include <gtest/gtest.h>

namespace {
class CircularProgressViewTest : public ::testing::Test {
protected:
    AnimationClock clock;
    CircularProgressView circle{QRect(0, 0, 120, 120), nullptr};
};
}

TEST_F(CircularProgressViewTest, LayerFollowsTheBounds)
{
    ASSERT_NE(circle.circularLayer(), nullptr);
    EXPECT_EQ(circle.circularLayer()->frame(), QRect(0, 0, 120, 120));
    circle.setFrame(QRect(0, 0, 90, 90));
    EXPECT_EQ(circle.circularLayer()->frame(), QRect(0, 0, 90, 90));
}

TEST_F(CircularProgressViewTest, FirstStepFillsToSeventyPercentIn12Seconds)
{
    circle.showFillAnimation();
    EXPECT_FLOAT_EQ(*circle.toValue(), 0.7f);
    EXPECT_FALSE(circle.fromValue().has_value());
    EXPECT_NEAR(circle.durationPerPercentage(), 0.176, 1e-6);
    EXPECT_NEAR(*circle.fillAnimationDuration(), 12.32, 1e-4);
    EXPECT_TRUE(circle.isFilling());

    clock.advance(6160);
    EXPECT_NEAR(circle.progress(), 0.35, 0.002); // linear
    clock.advance(6160);
    EXPECT_NEAR(circle.progress(), 0.7, 1e-6);
    // The next step: one percent at the pace grown by 1.1 (the sensor reported nothing).
    EXPECT_FLOAT_EQ(*circle.fromValue(), 0.7f);
    EXPECT_FLOAT_EQ(*circle.toValue(), 0.71f);
    EXPECT_NEAR(*circle.fillAnimationDuration(), 0.1936, 1e-4);
}

TEST_F(CircularProgressViewTest, PaceSlowsAheadOfTheSensorAndHoldsAt98Percent)
{
    circle.showFillAnimation();
    circle.updateQuality(0.5f);
    clock.advance(12320);
    // Every percent ahead of the sensor's 50 % takes 1.1 times as long, up to 1.6 s.
    float previous = circle.durationPerPercentage();
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(clock.runUntil([&] { return circle.durationPerPercentage() != previous; }, 5000, 8));
        EXPECT_NEAR(circle.durationPerPercentage(), std::min(previous * 1.1f, 1.5999999f), 1e-5);
        previous = circle.durationPerPercentage();
    }
    clock.run(120000, 200);
    EXPECT_FLOAT_EQ(circle.durationPerPercentage(), 1.5999999f);
    EXPECT_FLOAT_EQ(*circle.toValue(), 0.98f);
    EXPECT_LE(circle.progress(), 0.98f);
    EXPECT_TRUE(circle.isFilling()); // holding: one 1.6 s step after another at 98 %
}

TEST_F(CircularProgressViewTest, PaceQuickensBehindTheSensor)
{
    circle.showFillAnimation();
    clock.advance(1000);
    circle.updateQuality(0.9f);
    clock.advance(11320);
    // 0.71 is behind 0.9: 0.176 * 0.7.
    EXPECT_NEAR(circle.durationPerPercentage(), 0.1232, 1e-5);
    clock.advance(124);
    EXPECT_NEAR(circle.durationPerPercentage(), 0.08624, 1e-5);
    // Each percent behind the sensor goes faster, down to 0.016 s per percent and never below.
    float lowest = circle.durationPerPercentage();
    for (int i = 0; i < 400; ++i) {
        clock.advance(4);
        lowest = std::min(lowest, circle.durationPerPercentage());
    }
    EXPECT_NEAR(lowest, 0.016, 1e-6);
    EXPECT_LE(circle.progress(), 0.98f); // past 0.9 it slows again and holds at 98 % until the quality is 1
    EXPECT_FLOAT_EQ(*circle.toValue(), 0.98f);
}

TEST_F(CircularProgressViewTest, FinishedAnimationRunsItsBlockOnceAtFullCircle)
{
    int completions = 0;
    circle.showFillAnimation();
    clock.advance(5000);
    circle.updateQuality(1.0f);
    circle.showFinishedAnimationWithCompletion([&] { ++completions; });
    // The running step goes on: same target, same duration.
    EXPECT_FLOAT_EQ(*circle.toValue(), 0.7f);
    EXPECT_NEAR(*circle.fillAnimationDuration(), 12.32, 1e-4);
    EXPECT_EQ(completions, 0);
    ASSERT_TRUE(clock.runUntil([&] { return completions > 0; }, 30000, 8));
    EXPECT_EQ(completions, 1);
    EXPECT_FLOAT_EQ(circle.progress(), 1.0f);
    EXPECT_FLOAT_EQ(*circle.toValue(), 1.0f);
    EXPECT_FALSE(circle.isFilling());
    clock.run(3000, 100);
    EXPECT_EQ(completions, 1);
}

TEST_F(CircularProgressViewTest, FinishedAnimationWhileHoldingEndsAfterTheHoldStep)
{
    int completions = 0;
    circle.showFillAnimation();
    circle.updateQuality(0.99f);
    clock.run(40000, 50);
    ASSERT_FLOAT_EQ(*circle.toValue(), 0.98f);
    circle.updateQuality(1.0f);
    circle.showFinishedAnimationWithCompletion([&] { ++completions; });
    ASSERT_TRUE(clock.runUntil([&] { return completions == 1; }, 10000, 8));
    EXPECT_FLOAT_EQ(circle.progress(), 1.0f);
}

TEST_F(CircularProgressViewTest, CancelEmptiesFromWhereThePieIsAndEndsTheChain)
{
    circle.showCancelAnimation(); // before any fill: nothing
    EXPECT_FALSE(circle.isCancelling());
    EXPECT_FALSE(circle.cancelAnimationDuration().has_value());

    circle.showFillAnimation();
    clock.advance(6160);
    circle.showCancelAnimation();
    EXPECT_TRUE(circle.isCancelling());
    EXPECT_NEAR(*circle.fromValue(), 0.35f, 1e-3);
    EXPECT_FLOAT_EQ(*circle.toValue(), 0.0f);
    EXPECT_DOUBLE_EQ(*circle.cancelAnimationDuration(), 0.4);
    circle.showCancelAnimation(); // ignored while cancelling
    EXPECT_NEAR(*circle.fromValue(), 0.35f, 1e-3);

    clock.advance(200);
    EXPECT_NEAR(circle.progress(), 0.175, 0.003);
    clock.advance(200);
    EXPECT_FLOAT_EQ(circle.progress(), 0.0f);
    EXPECT_FALSE(circle.isCancelling());
    EXPECT_FALSE(circle.isFilling()); // the replaced step ended unfinished: no next step
    clock.run(20000, 100);
    EXPECT_FLOAT_EQ(circle.progress(), 0.0f);
    circle.showCancelAnimation(); // the pie is empty: nothing to cancel
    EXPECT_FALSE(circle.isCancelling());
}

TEST_F(CircularProgressViewTest, FillStartsOverRightAfterACancel)
{
    circle.showFillAnimation();
    clock.advance(3000);
    circle.showCancelAnimation();
    // The finger comes back before the replaced step has reported its end.
    circle.showFillAnimation();
    EXPECT_TRUE(circle.isFilling());
    EXPECT_FLOAT_EQ(*circle.toValue(), 0.7f);
    clock.advance(12320);
    EXPECT_NEAR(circle.progress(), 0.7f, 1e-6);
    EXPECT_FLOAT_EQ(*circle.toValue(), 0.71f);
}

TEST_F(CircularProgressViewTest, CancelAfterTheFullCircleStaysWithinThePie)
{
    int completions = 0;
    circle.showFillAnimation();
    circle.updateQuality(1.0f);
    circle.showFinishedAnimationWithCompletion([&] { ++completions; });
    ASSERT_TRUE(clock.runUntil([&] { return completions == 1; }, 30000, 16));
    clock.advance(5000); // long after the last step: the estimate would run past the full circle
    circle.showCancelAnimation();
    EXPECT_FLOAT_EQ(*circle.fromValue(), 1.0f);
    EXPECT_FLOAT_EQ(circle.progress(), 1.0f);
}

TEST(CircularProgressLayer, SweepClampsToTheCircle)
{
    struct Case {
        float progress;
        double degrees;
    };
    const Case cases[] = {{0.0f, 0.0}, {0.25f, 90.0}, {1.0f, 360.0}, {1.4f, 360.0}, {-0.2f, 0.0}, {NAN, 0.0}};
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(CircularProgressLayer::sweepDegrees(c.progress), c.degrees) << c.progress;
}

TEST_F(CircularProgressViewTest, FinishedAnimationWithNoStepRunningStartsOneAtOnce)
{
    int completions = 0;
    circle.showFillAnimation();
    clock.advance(1000);
    circle.showCancelAnimation();
    clock.advance(400);
    ASSERT_FALSE(circle.isFilling());
    circle.updateQuality(1.0f);
    circle.showFinishedAnimationWithCompletion([&] { ++completions; });
    EXPECT_TRUE(circle.isFilling());
    EXPECT_FLOAT_EQ(*circle.toValue(), 0.01f);
    ASSERT_TRUE(clock.runUntil([&] { return completions == 1; }, 60000, 16));
    EXPECT_FLOAT_EQ(circle.progress(), 1.0f);
}

TEST_F(CircularProgressViewTest, TheNextMeasurementFillsFromEmptyAgain)
{
    // After a full circle the measure screen shows its idle look (a cancel under way) or goes on at
    // once; either way the next fill runs from empty up to 70 %, never down from the full circle.
    for (const bool cancelFirst : {true, false}) {
        SCOPED_TRACE(cancelFirst ? "while the cancel runs" : "right after the full circle");
        CircularProgressView pie(QRect(0, 0, 120, 120), nullptr);
        bool finished = false;
        pie.showFillAnimation();
        pie.updateQuality(1.0f);
        pie.showFinishedAnimationWithCompletion([&] { finished = true; });
        ASSERT_TRUE(clock.runUntil([&] { return finished; }, 30000, 16));
        ASSERT_FLOAT_EQ(pie.progress(), 1.0f);
        if (cancelFirst) {
            pie.showCancelAnimation();
            clock.advance(100);
        }

        pie.showFillAnimation();
        EXPECT_FLOAT_EQ(pie.progress(), 0.0f);
        float previous = pie.progress();
        for (int i = 0; i < 4; ++i) {
            clock.advance(3080);
            EXPECT_GT(pie.progress(), previous) << "step " << i;
            previous = pie.progress();
        }
        EXPECT_NEAR(pie.progress(), 0.7f, 1e-6);
    }
}
