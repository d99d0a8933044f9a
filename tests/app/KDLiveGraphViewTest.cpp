/*
 * Exercises KDLiveGraphView, the widget around a KDLiveGraphPlot, and its ease-out glide, which
 * keeps appending values that close on the mean on a timer. The AnimationClock drives that timer,
 * so advance and run fire due steps at exact moments.
 */
#include "app/views/measure/KDLiveGraphView.h"

#include "ViewTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(KDLiveGraphView, StartsWithItsDefaults)
{
    KDLiveGraphView graph(QRect(0, 0, 280, 80), nullptr);
    EXPECT_EQ(graph.capacity(), 100);
    EXPECT_EQ(graph.lineWidth(), 1.0f);
    EXPECT_EQ(graph.lineColor(), QColor(Qt::black));
    EXPECT_EQ(graph.count(), 0);
    graph.setCapacity(125);
    for (int i = 0; i < 130; ++i)
        graph.addSignalValue(std::sin(i / 5.0f));
    EXPECT_EQ(graph.count(), 125);
    const auto g = graph.currentGeometry();
    EXPECT_EQ(g.points.size(), 125u);
    // 125 full slots fade ten segments, drawn as nine pieces, as in the plot test.
    EXPECT_EQ(g.faded.size(), 9u);
}

TEST(KDLiveGraphView, EaseOutGlidesTowardTheMeanUntilStopped)
{
    AnimationClock clock;
    KDLiveGraphView graph(QRect(0, 0, 280, 80), nullptr);
    graph.addSignalValue(0.0f);
    graph.addSignalValue(10.0f); // mean 5

    graph.easeOutUntilStop();
    EXPECT_EQ(graph.count(), 3); // the first step at once
    EXPECT_FLOAT_EQ(graph.plot().newestValue(), 9.5f);
    EXPECT_EQ(graph.easeOutCount(), 1);
    EXPECT_TRUE(graph.isEaseOutScheduled());

    clock.advance(32);
    EXPECT_EQ(graph.count(), 3); // not before 33.3 ms
    clock.advance(2);
    EXPECT_EQ(graph.count(), 4);
    EXPECT_FLOAT_EQ(graph.plot().newestValue(), 9.05f); // the mean stays the one taken at the start
    // Ten more periods of 34 ms add ten steps. After twelve steps from 10 the newest value is 5 +
    // 5 * 0.9^12.
    clock.run(34 * 10, 34);
    EXPECT_EQ(graph.count(), 14);
    EXPECT_NEAR(graph.plot().newestValue(), 5.0f + 5.0f * std::pow(0.9f, 12.0f), 1e-4);

    // The step already scheduled still runs once after the stop; after it nothing is scheduled.
    graph.stopEaseOut();
    clock.advance(34);
    EXPECT_EQ(graph.count(), 15); // exactly one more value
    EXPECT_EQ(graph.easeOutCount(), 0);
    EXPECT_FALSE(graph.isEaseOutScheduled());
    clock.run(500, 34);
    EXPECT_EQ(graph.count(), 15);
}

TEST(KDLiveGraphView, ClearStopsTheGlideAndRestartsAtSlotZero)
{
    AnimationClock clock;
    KDLiveGraphView graph(QRect(0, 0, 280, 80), nullptr);
    graph.addSignalValue(1.0f);
    graph.addSignalValue(3.0f);
    graph.easeOutUntilStop();
    // clear also drops a pending step.
    graph.clear();
    EXPECT_EQ(graph.count(), 0);
    EXPECT_FALSE(graph.isEaseOutScheduled());
    clock.run(200, 34);
    EXPECT_EQ(graph.count(), 0); // no step after the clear
    graph.addSignalValue(4.0f);
    EXPECT_EQ(graph.plot().historyIndex(), 0);
    EXPECT_EQ(graph.currentGeometry().points.size(), 1u);
}
