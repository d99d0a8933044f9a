#pragma once
// Every "now" of the application comes from the shared clock, so time-outs, reminders and weekly
// summaries can be tested without sleeping. Durations and time-outs use the monotonic reading.
//
// `Clock::shared()` is the system clock until a test installs another with `setShared` (the caller
// keeps ownership and must restore the previous clock before destroying its own). Readings are
// thread-safe.
#include <QDateTime>

class Clock {
public:
    virtual ~Clock() = default;
    // Wall-clock time, in the local time zone.
    virtual QDateTime now() const = 0;
    // Milliseconds on a monotonic scale with an arbitrary origin.
    virtual qint64 monotonicMilliseconds() const = 0;

    static Clock &shared();
    // Installs `clock` (null restores the system clock); returns the clock that was installed.
    static Clock *setShared(Clock *clock);
};

class SystemClock : public Clock {
public:
    QDateTime now() const override;
    qint64 monotonicMilliseconds() const override;
};
