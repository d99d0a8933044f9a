/*
 * Tests the result graphic with the type, the rate and the rates handed straight to updateGraph.
 * They cover the choice between the zone bar and the personal range, the labels and pictures of
 * each, the bubble's and pointer's left constants, and the count-up of the figure. The fixture
 * frames the view 320 by 120 and lays it out once. The test AnimationClock moves every animation
 * forward, through advance for a span or run to finish one out. The count-up only starts on a
 * placement while animateHeartRateValue is true, and the flag turns false once that count has
 * finished.
 */
#include "app/views/result/HeartRateGraphViewController.h"

#include "ViewTestSupport.h"
#include "app/views/AttributedLabel.h"
#include "app/views/result/HeartRateBubbleView.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {
// The environment, sheet and clock are declared before graph, so they are built before it and
// destroyed after it.
class HeartRateGraphViewControllerTest : public ::testing::Test {
protected:
    HeartRateGraphViewControllerTest()
    {
        graph.view()->setFrame(QRect(0, 0, 320, 120));
        graph.view()->layoutIfNeeded();
    }

    // The bubble's figure is always three digits, padded with zeros.
    QString figure() const { return graph.bubbleValueLabel()->text(); }
    // Where the pointer's centre is, in the graphic's coordinates.
    double pointerCentre() const
    {
        // The bubble's left plus the arrow's left inside the bubble gives the arrow's left in the
        // graphic, and half its width gives its centre.
        return graph.bubbleView()->frame().left() + graph.bubbleArrowView()->frame().left()
             + HeartRateBubbleView::kArrowWidth / 2.0;
    }

    TestEnvironment environment;
    ScopedApplicationStyleSheet sheet;
    AnimationClock clock;
    HeartRateGraphViewController graph;
};
}

TEST_F(HeartRateGraphViewControllerTest, LoadsWithTheUnitAndCountingOn)
{
    // Counting is on from the start, and the figure reads 000 before any placement.
    EXPECT_TRUE(graph.animateHeartRateValue());
    EXPECT_EQ(graph.bubbleValueUnitLabel()->text(), "BPM");
    EXPECT_EQ(figure(), "000");
}

TEST_F(HeartRateGraphViewControllerTest, ZoneBarForAGeneralOrAFirstMeasurement)
{
    struct Case {
        int type;
        std::vector<int> rates;
    };
    // General type 1 with three rates, types 2 and 4 with a single rate, and type 0 with none all
    // give the zone bar.
    const Case cases[] = {{1, {70, 62, 71}}, {2, {71}}, {0, {}}, {4, {71}}};
    for (const Case &c : cases) {
        graph.updateGraph(c.type, 71, c.rates);
        EXPECT_EQ(graph.scale(), HeartRateGraphViewController::Scale::ZoneBar) << c.type;
        EXPECT_EQ(graph.graphImageView()->image().name(), Image::named("after_measurement_bar.png").name());
        EXPECT_FALSE(graph.graphImageView()->image().isNull());
        // The zone bar's labels are fixed bands centred under it, whatever the rates.
        EXPECT_EQ(graph.minValueLabel()->text(), "< 60");
        EXPECT_EQ(graph.midValueLabel()->text(), "60 - 90");
        EXPECT_EQ(graph.maxValueLabel()->text(), "> 90");
        EXPECT_EQ(graph.minValueLabel()->textAlignment(), int(Qt::AlignHCenter));
        EXPECT_EQ(graph.maxValueLabel()->textAlignment(), int(Qt::AlignHCenter));
    }
}

TEST_F(HeartRateGraphViewControllerTest, BubblePositionsOnTheZoneBar)
{
    graph.setAnimateHeartRateValue(false);
    struct Case {
        int rate;
        double factor;
    };
    // Rates below 35 or above 220 clamp to the ends. Bubble left is factor times 256 and arrow
    // left is 8 plus factor times 32, so 90 gives 170.67 and 29.33.
    const Case cases[] = {{35, 0.0}, {20, 0.0}, {60, 1.0 / 3.0}, {90, 2.0 / 3.0}, {220, 1.0}, {250, 1.0}};
    for (const Case &c : cases) {
        graph.updateGraph(1, c.rate, {});
        EXPECT_NEAR(graph.bubbleLeftConstant(), c.factor * 256.0, 1e-3) << c.rate;
        EXPECT_NEAR(graph.arrowLeftConstant(), c.factor * 32.0 + 8.0, 1e-3) << c.rate;
        // The glide is run out before frames are read, since the constants move the views only as
        // it animates.
        clock.run(1500, 50);
        // After the glide the pointer stands over the rate's place on the 288-point scale.
        const QRect scale = graph.graphImageView()->frame();
        EXPECT_EQ(scale.width(), 288);
        // 256 plus 32 spans the 288-point scale, so the pointer's centre lands at factor times
        // 288, for example 96 for a rate of 60.
        EXPECT_NEAR(pointerCentre(), scale.left() + c.factor * 288.0, 1.0) << c.rate;
    }
    graph.updateGraph(1, 72, {});
    // Counting is off here, so the figure shows 072 at once for the picture.
    graph.updateHeartRateValueString(72);
    clock.run(1500, 50);
    screenshot(*graph.view(), QStringLiteral("result_zone_bar"));
}

TEST_F(HeartRateGraphViewControllerTest, PersonalRangeOfTwoRestingMeasurements)
{
    // Resting rates 62 and 71 give 60 to 80. Then 71 is r = 0.55, so the bubble sits at 140.8 and
    // the arrow at 25.6.
    graph.updateGraph(2, 71, {62, 71});
    EXPECT_EQ(graph.scale(), HeartRateGraphViewController::Scale::PersonalRange);
    EXPECT_EQ(graph.graphImageView()->image().name(), Image::named("after_measurement_bar2.png").name());
    EXPECT_EQ(graph.personalRange().low, 60);
    EXPECT_EQ(graph.personalRange().high, 80);
    EXPECT_EQ(graph.minValueLabel()->text(), "| 60");
    EXPECT_EQ(graph.maxValueLabel()->text(), "80 |");
    EXPECT_EQ(graph.midValueLabel()->text(), "PERSONAL RANGE");
    // The end labels hug the bar's ends so their bar marks line up with the range's edges.
    EXPECT_EQ(graph.minValueLabel()->textAlignment(), int(Qt::AlignLeft));
    EXPECT_EQ(graph.maxValueLabel()->textAlignment(), int(Qt::AlignRight));
    // r = (71 - 60) / 20: bubble r * (320 - 64), pointer 8 + r * 32.
    EXPECT_NEAR(graph.bubbleLeftConstant(), 0.55 * 256.0, 1e-3);
    EXPECT_NEAR(graph.arrowLeftConstant(), 8.0 + 0.55 * 32.0, 1e-3);
    clock.run(1500, 50);
    EXPECT_NEAR(pointerCentre(), graph.graphImageView()->frame().left() + 0.55 * 288.0, 1.0);
    screenshot(*graph.view(), QStringLiteral("result_personal_range"));

    // The highest at exactly 80 widens the range to 90; type 0 spans every measurement.
    graph.updateGraph(0, 80, {62, 80, 75});
    EXPECT_EQ(graph.maxValueLabel()->text(), "90 |");
    EXPECT_EQ(graph.minValueLabel()->text(), "| 60");
}

TEST_F(HeartRateGraphViewControllerTest, FirstPlacementCountsUpToTheExactRate)
{
    // The count lasts 1500 ms with linear progress: 71 times 750/1500 is 35.5, shown as 035.
    graph.updateGraph(1, 71, {});
    EXPECT_EQ(figure(), "000"); // the count starts at 0 at once
    clock.advance(750);
    EXPECT_EQ(figure(), "035"); // 71 * 0.5, truncated
    clock.advance(740);
    // At 1490 ms, 71 times 1490/1500 is about 70.5, still truncated to 070. Only the end shows the
    // exact 071.
    EXPECT_EQ(figure(), "070");
    clock.advance(10);
    EXPECT_EQ(figure(), "071");
    EXPECT_FALSE(graph.bubbleView()->isCountingUp());
    EXPECT_FALSE(graph.animateHeartRateValue()); // the bubble's glide has completed
    // The digits are styled: a grey leading zero, dark significant digits.
    EXPECT_EQ(graph.bubbleValueLabel()->attributedText().colorAt(0), QColor(194, 194, 194));
    EXPECT_EQ(graph.bubbleValueLabel()->attributedText().colorAt(1), QColor(70, 70, 77));

    // A later placement (a new type) moves the bubble but does not count again.
    graph.updateGraph(2, 71, {62, 71});
    EXPECT_EQ(figure(), "071");
    clock.advance(100);
    EXPECT_EQ(figure(), "071");
}

TEST_F(HeartRateGraphViewControllerTest, SwitchedOffBeforeTheFirstPlacementShowsTheRateWithoutCounting)
{
    // With counting off before the first placement, the figure is set whole at once.
    graph.setAnimateHeartRateValue(false);
    graph.updateGraph(3, 150, {150, 90});
    EXPECT_EQ(figure(), "150");
    EXPECT_FALSE(graph.bubbleView()->isCountingUp());
    graph.updateHeartRateValueString(7);
    // The figure pads any rate to three digits.
    EXPECT_EQ(figure(), "007");
}

TEST_F(HeartRateGraphViewControllerTest, TypeChangeDuringTheCountLetsItEndOnTheRate)
{
    graph.updateGraph(1, 88, {});
    clock.advance(500);
    // Switching counting off mid-count does not stop the count already running. It still ends on
    // 88.
    graph.setAnimateHeartRateValue(false);
    graph.updateGraph(2, 88, {70, 88});
    clock.run(1000, 50);
    EXPECT_EQ(figure(), "088");
    EXPECT_EQ(graph.scale(), HeartRateGraphViewController::Scale::PersonalRange);
}

TEST_F(HeartRateGraphViewControllerTest, CountUpDiesWithTheGraphic)
{
    // The graphic is made with new so it can be deleted mid-count. The QPointer turns null once
    // the bubble view is destroyed with it.
    auto *other = new HeartRateGraphViewController();
    other->view()->setFrame(QRect(0, 0, 320, 120));
    other->updateGraph(1, 99, {});
    QPointer<HeartRateBubbleView> bubble = other->bubbleView();
    delete other;
    EXPECT_TRUE(bubble.isNull());
    clock.run(1600, 50); // the count's remaining steps find no view and do nothing
    // No countUpProgress animation is left registered for the gone bubble.
    EXPECT_EQ(Animator::shared().isAnimating(bubble.data(), "countUpProgress"), false);
}
