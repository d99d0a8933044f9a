// The DC blocker and the three-tap moving average.
#include "sensor/KDFDirectCurrentFilter.h"
#include "sensor/KDFLowPassFilter.h"

#include <gtest/gtest.h>

// Previous input and output start at zero, so the first output equals the input. A constant input
// then contributes nothing, and each output is the last one times the pole: 1000 × 0.93^50 is
// about 26.5.
TEST(DirectCurrentFilter, FirstOutputIsTheInputThenDecaysByThePole)
{
    KDFDirectCurrentFilter filter;
    EXPECT_EQ(filter.filterValue(1000.0), 1000.0);
    double expected = 1000.0;
    for (int i = 0; i < 50; ++i) {
        expected = 0.929977907300027 * expected;
        EXPECT_EQ(filter.filterValue(1000.0), expected) << "sample " << i + 1;
    }
    EXPECT_LT(expected, 30.0);
}

TEST(DirectCurrentFilter, DifferenceEquationAndReset)
{
    KDFDirectCurrentFilter filter;
    const double inputs[] = {5.0, -3.0, 8.0, 8.0, 0.0, 12.5};
    double x1 = 0.0, y1 = 0.0;
    for (double x : inputs) {
        // Reference model of the difference equation, y = x - x1 + pole × y1, compared with a
        // tolerance for rounding.
        const double y = x - x1 + 0.929977907300027 * y1;
        EXPECT_DOUBLE_EQ(filter.filterValue(x), y);
        x1 = x;
        y1 = y;
    }
    EXPECT_EQ(filter.countX(), 6);
    // Reset clears both the input count and the stored state, so 7 passes straight through again.
    filter.reset();
    EXPECT_EQ(filter.countX(), 0);
    EXPECT_EQ(filter.filterValue(7.0), 7.0);
}

TEST(LowPassFilter, AveragesTheLastThreeInputsWithSinglePrecisionTaps)
{
    KDFLowPassFilter filter;
    ASSERT_EQ(filter.bSize(), 3);
    // Each tap is 1/3 rounded to single precision and widened to double. Missing inputs at the
    // start count as zero.
    for (double tap : filter.b())
        EXPECT_EQ(tap, 0.3333333432674408);
    const double tap = 0.3333333432674408;
    EXPECT_EQ(filter.filterValue(3.0), 3.0 * tap);
    EXPECT_EQ(filter.filterValue(6.0), 6.0 * tap + 3.0 * tap);
    EXPECT_EQ(filter.filterValue(9.0), 9.0 * tap + 6.0 * tap + 3.0 * tap);
    EXPECT_EQ(filter.filterValue(12.0), 12.0 * tap + 9.0 * tap + 6.0 * tap);
    EXPECT_EQ(filter.filterValue(0.0), 0.0 * tap + 12.0 * tap + 9.0 * tap);
}
