/*
 * Keeps the newest signal values in a fixed ring and turns them into drawing geometry. Each add
 * refreshes the lowest and highest held values, and geometry scales every value between them into
 * the inset area. The fade counts depend only on count and capacity, so a ring that is filling up
 * fades in its oldest segments step by step.
 */
#include "app/views/measure/KDLiveGraphPlot.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// Below this span the signal counts as flat: no scale is taken from it.
constexpr double kFlatRange = 1e-6;

// A non-finite position falls to the low edge; the upper bound is raised to low for an inverted
// area, because std::clamp requires low <= high.
double clampInto(double value, double low, double high)
{
    if (!std::isfinite(value))
        return low;
    return std::clamp(value, low, std::max(low, high));
}
}

KDLiveGraphPlot::KDLiveGraphPlot()
{
    setCapacity(kDefaultCapacity);
}

void KDLiveGraphPlot::setCapacity(int capacity)
{
    // At least two slots, so geometry's step never divides by zero.
    m_capacity = std::max(kMinimumCapacity, capacity);
    m_history.assign(std::size_t(m_capacity), 0.0f);
    clear();
}

float KDLiveGraphPlot::valueAtSlot(int slot) const
{
    if (slot < 0 || slot >= m_capacity)
        return 0.0f;
    return m_history[std::size_t(slot)];
}

std::vector<float> KDLiveGraphPlot::values() const
{
    std::vector<float> held;
    held.reserve(std::size_t(m_count));
    // In a full ring the oldest value sits just after the newest: capacity 100 with historyIndex 4
    // starts at slot 5. Before the ring is full, its values run from slot 0.
    const int start = m_count == m_capacity ? (m_historyIndex + 1) % m_capacity : 0;
    for (int j = 0; j < m_count; ++j)
        held.push_back(m_history[std::size_t((start + j) % m_capacity)]);
    return held;
}

float KDLiveGraphPlot::newestValue() const
{
    return m_history[std::size_t(m_historyIndex)];
}

float KDLiveGraphPlot::meanValue() const
{
    if (m_count == 0)
        return 0.0f;
    double sum = 0;
    for (float value : values())
        sum += value;
    return float(sum / m_count);
}

bool KDLiveGraphPlot::addSignalValue(float value)
{
    if (!std::isfinite(value))
        return false;
    m_historyIndex = (m_historyIndex + 1) % m_capacity;
    m_count = std::min(m_count + 1, m_capacity);
    m_history[std::size_t(m_historyIndex)] = value;
    updateGraphBounding();
    return true;
}

void KDLiveGraphPlot::clear()
{
    std::fill(m_history.begin(), m_history.end(), 0.0f);
    m_count = 0;
    m_historyIndex = m_capacity - 1;
    updateGraphBounding();
}

void KDLiveGraphPlot::updateGraphBounding()
{
    // Opposite infinities let the first value set both bounds; an empty ring keeps them infinite,
    // and geometry returns before it would scale by them.
    float highest = -std::numeric_limits<float>::infinity();
    float lowest = std::numeric_limits<float>::infinity();
    for (float value : values()) {
        if (value > highest)
            highest = value;
        if (value < lowest)
            lowest = value;
    }
    m_highest = highest;
    m_lowest = lowest;
}

float KDLiveGraphPlot::easeOutValueToward(float mean) const
{
    // Each glide step keeps 90% of the distance: newest 100 toward mean 80 adds 98, then 96.2.
    return (newestValue() - mean) * kEaseOutFactor + mean;
}

int KDLiveGraphPlot::fadedSegmentCount() const
{
    // At capacity 100, any count up to 90 gives 0, 95 gives 5 and a full ring gives 10.
    return std::min(m_count, std::max(m_count + kFadedSegments - m_capacity, 0));
}

double KDLiveGraphPlot::fadeAlpha(int j) const
{
    // At capacity 100 and a full ring, j 1 gives 0.1 and j 9 gives 0.9; at count 95, j 1 already
    // gives 0.6.
    return std::min(1.0, 0.1 * double(m_capacity - m_count + j));
}

KDLiveGraphPlot::Geometry KDLiveGraphPlot::geometry(const QRectF &bounds, double lineWidth) const
{
    Geometry g;
    const double inset = 2.0 * std::max(0.0, lineWidth);
    const double x = bounds.x() + inset;
    const double y = bounds.y() + inset;
    const double w = std::max(0.0, bounds.width() - 2 * inset);
    const double h = std::max(0.0, bounds.height() - 2 * inset);
    const double bottom = y + h;
    g.area = QRectF(x, y, w, h);
    if (m_count == 0)
        return g;

    g.step = w / double(m_capacity - 1);
    const double range = std::fabs(double(m_highest) - double(m_lowest));
    // The negated comparison also counts a NaN range as flat.
    const bool flat = !(range > kFlatRange) || !std::isfinite(range);
    g.scale = flat ? 0.0 : h / range;

    const bool full = m_count == m_capacity;
    const int startSlot = full ? (m_historyIndex + 1) % m_capacity : 0;
    // Before the ring is full, the first point moves right by the empty slots: w 99 and capacity
    // 100 give step 1, and count 10 starts at 89.
    const double x0 = full ? x : w - g.step * m_count;

    g.points.reserve(std::size_t(m_count));
    for (int j = 0; j < m_count; ++j) {
        const double value = m_history[std::size_t((startSlot + j) % m_capacity)];
        const double px = clampInto(x0 + g.step * j, x, x + w);
        // The lowest held value lands on the bottom edge and the highest on the top.
        const double py = flat ? y + h / 2 : clampInto(bottom - g.scale * (value - double(m_lowest)), y, bottom);
        g.points.emplace_back(px, py);
    }

    // The path opens at point 0: the faded segment ending there has no length and is left out.
    const int faded = fadedSegmentCount();
    for (int j = 1; j < faded; ++j)
        g.faded.push_back(Segment{g.points[std::size_t(j - 1)], g.points[std::size_t(j)], fadeAlpha(j)});
    // The full-colour line continues from the last faded point, so no gap opens between the two.
    for (int j = std::max(0, faded - 1); j < m_count; ++j)
        g.line.push_back(g.points[std::size_t(j)]);

    g.hasDot = true;
    g.dot = g.points.back();
    return g;
}
