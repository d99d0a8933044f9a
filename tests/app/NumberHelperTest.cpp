/*
 * Checks that values round down and up to whole tens. Negatives, exact tens and values outside int
 * (NaN, infinities, 3e10) must all give a defined result.
 */
#include "app/tools/NumberHelper.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

TEST(NumberHelper, RoundsToWholeTens)
{
    struct Case {
        float value;
        int lower;
        int higher;
    };
    // Rounding goes toward minus and plus infinity, not toward zero: -5 gives -10 below and 0
    // above.
    const Case cases[] = {
        {67.5f, 60, 70},
        {70.0f, 70, 70},
        {80.1f, 80, 90},
        {0.0f, 0, 0},
        {4.0f, 0, 10},
        {-5.0f, -10, 0},
        {219.9f, 210, 220},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(NumberHelper::nearestLowerTenOfValue(c.value), c.lower) << c.value;
        EXPECT_EQ(NumberHelper::nearestHigherTenOfValue(c.value), c.higher) << c.value;
    }
}

TEST(NumberHelper, EveryWholeTenStaysItselfBothWays)
{
    for (int ten = -500; ten <= 500; ten += 10) {
        EXPECT_EQ(NumberHelper::nearestLowerTenOfValue(float(ten)), ten);
        EXPECT_EQ(NumberHelper::nearestHigherTenOfValue(float(ten)), ten);
    }
}

TEST(NumberHelper, ValuesOutsideIntStayDefined)
{
    EXPECT_EQ(NumberHelper::nearestLowerTenOfValue(NAN), 0);
    // INT_MAX / 10 * 10 is 2147483640, the largest multiple of ten that fits in int.
    EXPECT_EQ(NumberHelper::nearestHigherTenOfValue(INFINITY), INT_MAX / 10 * 10);
    EXPECT_EQ(NumberHelper::nearestLowerTenOfValue(-INFINITY), INT_MIN / 10 * 10);
    // 3e10 exceeds int and must give the same clamped value as +infinity.
    EXPECT_EQ(NumberHelper::nearestLowerTenOfValue(3e10f), INT_MAX / 10 * 10);
}
