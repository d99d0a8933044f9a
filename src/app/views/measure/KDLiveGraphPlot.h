#pragma once
// The data and drawing geometry of the live pulse graph: a ring of the newest signal values, the
// bounds of what it holds, the glide toward the mean when a measurement ends, and the points,
// faded segments and end dot to draw into a rectangle. A plain value class; the view owns one and
// uses it on the main thread.
//
// Ring: `addSignalValue` advances `historyIndex` and stores the value there; after `clear` the first
// value lands in slot 0, so before the ring is full its values occupy slots 0 ... count-1 in order,
// and the newest is always at `historyIndex`. Values that are not finite are ignored.
//
// Geometry never divides by a measured range without a guard: a flat or empty signal draws at the
// middle of the drawable area, and every position is clamped into it.
#include <QPointF>
#include <QRectF>

#include <vector>

class KDLiveGraphPlot {
public:
    static constexpr int kDefaultCapacity = 100;
    static constexpr int kMinimumCapacity = 2;
    static constexpr int kFadedSegments = 10;   // a full ring fades its oldest ten segments in
    static constexpr float kEaseOutFactor = 0.9f;

    struct Segment {
        QPointF from;
        QPointF to;
        double alpha = 1.0;
    };
    struct Geometry {
        QRectF area;                    // the bounds inset by twice the line width
        double step = 0;                // horizontal distance between points
        double scale = 0;               // points per signal unit (0 for a flat signal)
        std::vector<QPointF> points;    // oldest first
        std::vector<Segment> faded;     // stroked one by one, each ending at point j < F
        std::vector<QPointF> line;      // stroked once, in full colour
        bool hasDot = false;
        QPointF dot;                    // the newest point
    };

    KDLiveGraphPlot();

    int capacity() const { return m_capacity; }
    // Replaces the ring with an empty one of that size (at least 2).
    void setCapacity(int capacity);
    int count() const { return m_count; }
    int historyIndex() const { return m_historyIndex; }
    // The ring slot `slot` (0 ... capacity-1).
    float valueAtSlot(int slot) const;
    // The held values, oldest first.
    std::vector<float> values() const;
    float newestValue() const;
    // Mean of the held values; 0 when none is held.
    float meanValue() const;

    // Answers false (and changes nothing) for a value that is not finite.
    bool addSignalValue(float value);
    // All slots 0, count 0; the next value lands in slot 0.
    void clear();

    float lowestPlotValue() const { return m_lowest; }
    float highestPlotValue() const { return m_highest; }
    void updateGraphBounding();

    // The value one glide step toward `mean` adds: (newest - mean) * 0.9 + mean.
    float easeOutValueToward(float mean) const;

    // Number of faded segments for the current count: min(count, max(count + 10 - capacity, 0)).
    int fadedSegmentCount() const;
    // Alpha of the faded segment that ends at point j: min(1, 0.1 * (capacity - count + j)).
    double fadeAlpha(int j) const;

    Geometry geometry(const QRectF &bounds, double lineWidth) const;

private:
    int m_capacity = kDefaultCapacity;
    int m_count = 0;
    int m_historyIndex = kDefaultCapacity - 1;
    std::vector<float> m_history;
    float m_lowest = 0;
    float m_highest = 0;
};
