#pragma once
// Number conversions of the packed trace records, defined for every input: a float turned into an
// integer field is cut or rounded and then saturated to the field's range (NaN gives 0), and an
// integer cut to a narrower field keeps its low bits. Pure functions; any thread.
#include <QtGlobal>

#include <cmath>
#include <limits>

namespace KDTraceNumbers {

// The value truncated toward zero, saturated to T's range; NaN gives 0.
template <typename T>
T truncated(double value)
{
    if (std::isnan(value))
        return 0;
    constexpr T lowest = std::numeric_limits<T>::min();
    constexpr T highest = std::numeric_limits<T>::max();
    if (value <= static_cast<double>(lowest))
        return lowest;
    // For 64-bit types `highest` rounds up to 2^63 as a double; anything below it fits.
    if (value >= static_cast<double>(highest))
        return highest;
    return static_cast<T>(value);
}

// The value rounded half away from zero, saturated to T's range; NaN gives 0.
template <typename T>
T rounded(double value)
{
    return truncated<T>(std::round(value));
}

// The value rounded half away from zero and clamped to 0 ... 255; NaN gives 0.
inline quint8 clampedByte(double value)
{
    return rounded<quint8>(value);
}

// The low 8 or 16 bits of an integer (two's complement).
inline quint8 lowByte(qint64 value)
{
    return static_cast<quint8>(static_cast<quint64>(value) & 0xFFu);
}
inline qint16 low16Bits(qint64 value)
{
    return static_cast<qint16>(static_cast<quint16>(static_cast<quint64>(value) & 0xFFFFu));
}

} // namespace KDTraceNumbers
