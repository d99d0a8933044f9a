/*
 * Exercises KDLiveGraphPlot, a fixed-capacity ring of float samples, and the drawing geometry
 * derived from it. Values enter through addSignalValue and are read back through count,
 * historyIndex, values(), the bounds and the mean. geometry(bounds, lineWidth) maps the held
 * values, oldest first, to points in an inset area. It splits the oldest segments off as faded
 * pieces, draws the rest as one line and puts a dot on the newest point. Each test builds its own
 * plot.
 */
#include "app/views/measure/KDLiveGraphPlot.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
// Pushes first, first + 1, ... first + n - 1, so each value tells its arrival order and the
// expected values() can be read off directly.
void fill(KDLiveGraphPlot &plot, int n, float first = 0.0f)
{
    for (int i = 0; i < n; ++i)
        plot.addSignalValue(first + float(i));
}

bool finite(const QPointF &p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}
}

TEST(KDLiveGraphPlot, RingKeepsTheNewestValuesInOrder)
{
    KDLiveGraphPlot plot;
    EXPECT_EQ(plot.capacity(), 100);
    plot.setCapacity(5);
    fill(plot, 3, 10.0f);
    // Before the ring is full its values sit in slots 0 ... count-1 and the newest is at historyIndex.
    EXPECT_EQ(plot.count(), 3);
    EXPECT_EQ(plot.historyIndex(), 2);
    EXPECT_EQ(plot.valueAtSlot(0), 10.0f);
    EXPECT_EQ(plot.values(), (std::vector<float>{10, 11, 12}));

    fill(plot, 4, 13.0f); // 13 ... 16: two wrap around
    EXPECT_EQ(plot.count(), 5);
    // Seven pushes into five slots leave the newest in slot (7 - 1) mod 5 = 1: 15 went to slot 0
    // and 16 to slot 1.
    EXPECT_EQ(plot.historyIndex(), 1);
    EXPECT_EQ(plot.newestValue(), 16.0f);
    // values() starts at the slot after historyIndex and wraps, so it returns oldest to newest
    // rather than slot order.
    EXPECT_EQ(plot.values(), (std::vector<float>{12, 13, 14, 15, 16}));
    EXPECT_EQ(plot.lowestPlotValue(), 12.0f);
    EXPECT_EQ(plot.highestPlotValue(), 16.0f);

    plot.clear();
    EXPECT_EQ(plot.count(), 0);
    for (int slot = 0; slot < 5; ++slot)
        EXPECT_EQ(plot.valueAtSlot(slot), 0.0f);
    plot.addSignalValue(7.0f);
    EXPECT_EQ(plot.historyIndex(), 0); // the first value after clear lands in slot 0
    EXPECT_EQ(plot.values(), (std::vector<float>{7}));
}

TEST(KDLiveGraphPlot, BoundsOfRisingValuesAndIgnoredNonFiniteValues)
{
    KDLiveGraphPlot plot;
    fill(plot, 20, -3.0f);
    EXPECT_EQ(plot.lowestPlotValue(), -3.0f); // the first value
    EXPECT_EQ(plot.highestPlotValue(), 16.0f);
    EXPECT_FALSE(plot.addSignalValue(NAN));
    EXPECT_FALSE(plot.addSignalValue(INFINITY));
    EXPECT_EQ(plot.count(), 20);
    EXPECT_EQ(plot.highestPlotValue(), 16.0f);
}

TEST(KDLiveGraphPlot, FadedSegmentsByFillLevel)
{
    struct Case {
        int count;
        int faded;
        double firstAlpha;
        double lastAlpha;
    };
    // Capacity 125: 115 values fade nothing, 120 fade five from 0.5, a full ring ten from 0.
    const Case cases[] = {{115, 0, 0, 0}, {120, 5, 0.5, 0.9}, {125, 10, 0.0, 0.9}};
    for (const Case &c : cases) {
        KDLiveGraphPlot plot;
        plot.setCapacity(125);
        fill(plot, c.count);
        ASSERT_EQ(plot.fadedSegmentCount(), c.faded) << c.count;
        // Alpha is only checked when something fades. The cases fit a rise of 0.1 per faded
        // segment up to 0.9: five segments from 0.5, ten from 0.
        if (c.faded > 0) {
            EXPECT_NEAR(plot.fadeAlpha(0), c.firstAlpha, 1e-9) << c.count;
            EXPECT_NEAR(plot.fadeAlpha(c.faded - 1), c.lastAlpha, 1e-9) << c.count;
        }
        // Drawn: the segments ending at points 1 ... F-1 faded, the rest as one line with no gap.
        const auto g = plot.geometry(QRectF(0, 0, 300, 100), 1.5);
        EXPECT_EQ(int(g.faded.size()), std::max(0, c.faded - 1)) << c.count;
        ASSERT_EQ(int(g.points.size()), c.count);
        // The line starts at point F - 1, where the last faded piece ends, so the two meet without
        // a gap. With nothing faded, max(0, -1) picks point 0 and the line covers every point.
        EXPECT_EQ(g.line.front(), g.points[std::size_t(std::max(0, c.faded - 1))]);
        EXPECT_EQ(g.line.back(), g.points.back());
        if (!g.faded.empty()) {
            EXPECT_EQ(g.faded.front().from, g.points[0]);
            EXPECT_EQ(g.faded.back().to, g.line.front());
            EXPECT_NEAR(g.faded.back().alpha, c.lastAlpha, 1e-9);
        }
        EXPECT_TRUE(g.hasDot);
        EXPECT_EQ(g.dot, g.points.back());
    }
}

TEST(KDLiveGraphPlot, PointsAreScaledToTheHeldValues)
{
    KDLiveGraphPlot plot;
    plot.setCapacity(5);
    const float values[] = {2, 4, 3, 6, 5, 4}; // the first drops out of the full ring
    for (float v : values)
        plot.addSignalValue(v);
    // Bounds 0,0,108,58 inset by 2 * 2 -> x 4, y 4, w 100, h 50; step 25; range 6 - 3 = 3.
    const auto g = plot.geometry(QRectF(0, 0, 108, 58), 2.0);
    // The inset is twice the line width on each side: 108 - 2 * 4 = 100 wide and 58 - 8 = 50 high.
    EXPECT_EQ(g.area, QRectF(4, 4, 100, 50));
    // The step is 100 / (5 - 1) = 25, so x runs 4 + 25 * i. y is the bottom 54 minus (value - 3) *
    // 50 / 3, which puts 3 on the bottom and 6 on the top at 4.
    EXPECT_DOUBLE_EQ(g.step, 25.0);
    EXPECT_DOUBLE_EQ(g.scale, 50.0 / 3.0);
    const QPointF expected[] = {{4, 54 - 50.0 / 3.0}, {29, 54}, {54, 4}, {79, 54 - 100.0 / 3.0}, {104, 54 - 50.0 / 3.0}};
    ASSERT_EQ(g.points.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(g.points[std::size_t(i)].x(), expected[i].x(), 1e-9) << i;
        EXPECT_NEAR(g.points[std::size_t(i)].y(), expected[i].y(), 1e-9) << i;
    }
}

TEST(KDLiveGraphPlot, PartialRingEndsBeforeTheRightEdge)
{
    KDLiveGraphPlot plot;
    plot.setCapacity(11);
    plot.addSignalValue(1);
    plot.addSignalValue(3);
    // w = 100, step 10: x0 = w - step * count = 80; points at 80 and 90.
    const auto g = plot.geometry(QRectF(0, 0, 104, 54), 1.0);
    ASSERT_EQ(g.points.size(), 2u);
    EXPECT_DOUBLE_EQ(g.points[0].x(), 80.0);
    EXPECT_DOUBLE_EQ(g.points[1].x(), 90.0);
    // With line width 1 the area runs from y 2 to 52, so the low value 1 lands on 52 and the high
    // value 3 on 2.
    EXPECT_DOUBLE_EQ(g.points[0].y(), 52.0);
    EXPECT_DOUBLE_EQ(g.points[1].y(), 2.0);
}

TEST(KDLiveGraphPlot, FlatTinyAndEmptySignalsStayInsideTheArea)
{
    struct Case {
        const char *name;
        std::vector<float> values;
        QRectF bounds;
    };
    // Each case stresses the scale. They cover a zero range, a range near float precision, a range
    // whose difference 6e38 exceeds the largest float, bounds smaller than the inset, and a single
    // value.
    const Case cases[] = {
        {"flat", std::vector<float>(30, 4.0f), QRectF(0, 0, 200, 80)},
        {"tiny", {1.0f, 1.0f + 1e-7f, 1.0f}, QRectF(0, 0, 200, 80)},
        {"huge", {-3e38f, 3e38f, 0.0f}, QRectF(0, 0, 200, 80)},
        {"no room", {1, 5, 2}, QRectF(0, 0, 2, 2)},
        {"one value", {9}, QRectF(0, 0, 200, 80)},
    };
    for (const Case &c : cases) {
        KDLiveGraphPlot plot;
        for (float v : c.values)
            plot.addSignalValue(v);
        const auto g = plot.geometry(c.bounds, 1.0);
        ASSERT_EQ(g.points.size(), c.values.size()) << c.name;
        EXPECT_TRUE(std::isfinite(g.scale)) << c.name;
        for (const QPointF &p : g.points) {
            EXPECT_TRUE(finite(p)) << c.name;
            EXPECT_GE(p.x(), g.area.left()) << c.name;
            EXPECT_LE(p.x(), g.area.right()) << c.name;
            EXPECT_GE(p.y(), g.area.top()) << c.name;
            EXPECT_LE(p.y(), g.area.bottom()) << c.name;
        }
    }
    KDLiveGraphPlot empty;
    const auto g = empty.geometry(QRectF(0, 0, 100, 50), 1.0);
    EXPECT_TRUE(g.points.empty());
    EXPECT_FALSE(g.hasDot);
    EXPECT_EQ(empty.meanValue(), 0.0f);
}

TEST(KDLiveGraphPlot, FlatSignalDrawsAtTheMiddle)
{
    KDLiveGraphPlot plot;
    for (int i = 0; i < 10; ++i)
        plot.addSignalValue(2.5f);
    const auto g = plot.geometry(QRectF(0, 0, 104, 54), 1.0);
    // A zero range sets the scale to 0 and puts every point in the vertical middle: area top 2
    // plus half of 50 is 27.
    EXPECT_EQ(g.scale, 0.0);
    for (const QPointF &p : g.points)
        EXPECT_DOUBLE_EQ(p.y(), 27.0);
}

TEST(KDLiveGraphPlot, EaseOutClosesOnTheMean)
{
    KDLiveGraphPlot plot;
    plot.addSignalValue(0.0f);
    plot.addSignalValue(10.0f);
    EXPECT_FLOAT_EQ(plot.meanValue(), 5.0f);
    EXPECT_FLOAT_EQ(plot.easeOutValueToward(5.0f), 9.5f); // (10 - 5) * 0.9 + 5
    // The target stays 5 although the mean with 9.5 added would be 6.5, giving (9.5 - 5) * 0.9 + 5
    // = 9.05.
    plot.addSignalValue(plot.easeOutValueToward(5.0f));
    EXPECT_FLOAT_EQ(plot.easeOutValueToward(5.0f), 9.05f);
}

TEST(KDLiveGraphPlot, CapacityBelowTwoIsRaised)
{
    KDLiveGraphPlot plot;
    plot.setCapacity(0);
    EXPECT_EQ(plot.capacity(), 2);
    plot.addSignalValue(1);
    plot.addSignalValue(2);
    plot.addSignalValue(3);
    const auto g = plot.geometry(QRectF(0, 0, 50, 50), 1.0);
    ASSERT_EQ(g.points.size(), 2u);
    EXPECT_TRUE(finite(g.points[0]) && finite(g.points[1]));
}
