#pragma once
// The arithmetic of the result graphic: where the bubble and its pointer go on the three-zone bar
// (below 60, 60 to 90, above 90 bpm, between the decoder's limits 35 and 220) or on the user's
// personal range (lowest to highest rate ever measured of the type, widened to whole tens).
// Pure functions; any thread. Every division by a measured span is guarded, and fractions are
// kept within 0 ... 1.
#include <vector>

class HeartRateGraphScale {
public:
    static constexpr int kLowZoneLimit = 60;
    static constexpr int kHighZoneLimit = 90;

    // The layout constants the placement formulas read (points).
    struct Constants {
        double graphWidth = 0;       // G: width of the scale
        double bubbleWidth = 0;      // B
        double arrowWidth = 0;       // A: width of the pointer
        double arrowMinInset = 0;    // I: least distance of the pointer from the bubble's edges
        double viewWidth = 0;        // W: width of the graphic
    };
    struct Placement {
        double bubbleLeft = 0;       // left edge of the bubble
        double arrowLeft = 0;        // left edge of the pointer inside the bubble
    };
    struct Range {
        int low = 0;
        int high = 0;
    };

    static int minHeartRate();       // 35
    static int maxHeartRate();       // 220
    static int clampedHeartRate(int rate);

    // 0 ... 1 along the zone bar: each zone is one third; the rate is clamped to 35 ... 220 first.
    static float widthScaleFactorForHeartRate(int rate);
    // Bubble: f * (G - 1.5 A - I); pointer: f * (B - A - 2 I) + I.
    static Placement zoneBarPlacement(float factor, const Constants &constants);

    // lo = hi = rate; widened by every rate of `rates`; then lo down to a ten and hi up to the next
    // ten strictly above it (80 -> 90), so the span is at least 10.
    static Range personalRange(int rate, const std::vector<int> &rates);
    // (rate - lo) / (hi - lo), within 0 ... 1.
    static float personalRangeFraction(int rate, const Range &range);
    // Bubble: r * (W - B); pointer: I + r * (B - A - 2 I).
    static Placement personalRangePlacement(float fraction, const Constants &constants);
};
