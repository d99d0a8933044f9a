/*
 * Converts between rational media times and seconds. make() always sets only the Valid flag, and
 * seconds() checks the special flags before it divides.
 */
#include "sensor/KDFTime.h"

#include <cmath>
#include <limits>

KDFTime KDFTime::make(std::int64_t value, std::int32_t timescale)
{
    KDFTime time;
    time.value = value;
    time.timescale = timescale;
    time.flags = Valid;
    return time;
}

KDFTime KDFTime::fromSeconds(double seconds, std::int32_t timescale)
{
    // The time is rounded to the nearest tick of the timescale, so 1.5 s at a timescale of 600
    // gives a value of 900.
    return make(static_cast<std::int64_t>(std::llround(seconds * timescale)), timescale);
}

double KDFTime::seconds() const
{
    // Invalid and indefinite are checked first, so an invalid time gives NaN even if an infinity
    // flag is also set.
    if (!isValid() || (flags & Indefinite) != 0)
        return std::numeric_limits<double>::quiet_NaN();
    if ((flags & PositiveInfinity) != 0)
        return std::numeric_limits<double>::infinity();
    if ((flags & NegativeInfinity) != 0)
        return -std::numeric_limits<double>::infinity();
    // Checking for a timescale of 0 keeps the division below from giving an infinity or NaN that
    // the flags do not say.
    if (timescale == 0)
        return std::numeric_limits<double>::quiet_NaN();
    return static_cast<double>(value) / static_cast<double>(timescale);
}
