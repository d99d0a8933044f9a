#pragma once
// Rounding of chart and scale values to whole tens: down for a lower bound, up for an upper one.
// Pure functions; any thread. A value that is not a number, or one whose ten lies outside the range
// of int, answers the nearest representable ten (0 for not-a-number), never undefined behaviour.
class NumberHelper {
public:
    // floor(x / 10) * 10: 67.5 -> 60, 70 -> 70, -5 -> -10.
    static int nearestLowerTenOfValue(float value);
    // ceil(x / 10) * 10: 67.5 -> 70, 70 -> 70, 80.1 -> 90.
    static int nearestHigherTenOfValue(float value);
};
