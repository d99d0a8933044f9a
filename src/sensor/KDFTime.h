#pragma once
// KDFTime is a media time stamp as the capture pipeline hands it out: a rational value/timescale
// with validity flags and an epoch. It is a plain value; every member may be used on any thread.
#include <cstdint>

struct KDFTime {
    enum Flags : std::uint32_t {
        Valid = 1u << 0,
        HasBeenRounded = 1u << 1,
        PositiveInfinity = 1u << 2,
        NegativeInfinity = 1u << 3,
        Indefinite = 1u << 4,
    };

    std::int64_t value = 0;
    std::int32_t timescale = 0;
    std::uint32_t flags = 0;
    std::int64_t epoch = 0;

    // A valid time of `value` / `timescale` seconds.
    static KDFTime make(std::int64_t value, std::int32_t timescale);
    // A valid time with the given timescale, nearest to `seconds`.
    static KDFTime fromSeconds(double seconds, std::int32_t timescale);

    bool isValid() const { return (flags & Valid) != 0; }
    // The time in seconds: value / timescale; +/- infinity for the infinite times, NaN for an
    // invalid or indefinite time or a timescale of 0.
    double seconds() const;
};
