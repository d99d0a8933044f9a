/*
 * Hands out the process-wide clock: an atomic pointer holds a test's installed clock, and while it
 * is null a function-local SystemClock, built on first use, answers instead.
 */
#include "platform/Clock.h"

#include <QElapsedTimer>

#include <atomic>

namespace {
SystemClock &systemClock()
{
    static SystemClock clock;
    return clock;
}
std::atomic<Clock *> installedClock{nullptr};
}

Clock &Clock::shared()
{
    Clock *clock = installedClock.load();
    return clock ? *clock : systemClock();
}

Clock *Clock::setShared(Clock *clock)
{
    return installedClock.exchange(clock);
}

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}

qint64 SystemClock::monotonicMilliseconds() const
{
    // The origin is started on the first reading, so monotonic values count from that first call.
    static const QElapsedTimer origin = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return origin.elapsed();
}
