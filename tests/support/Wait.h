#pragma once
// Waits for a condition while the main queue turns, up to a time-out; never a blind sleep.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>

#include <cstdlib>
#include <functional>

// The safety limit of a wait for something that is bound to happen: far beyond what it takes even
// on a slow, loaded machine running an instrumented build, so that the outcome of a test never
// depends on the machine's speed. A wait that holds returns as soon as its condition does.
inline constexpr int kWaitTimeoutMs = 30000;

// A test's time-out stretched for slow builds: times KD_TEST_TIME_SCALE (a whole number, default 1;
// the sanitized run sets it). Waiting for something that does happen ends as soon as it happens, so
// only failures get slower; a wait that expects nothing to happen merely watches longer.
inline int scaledTimeout(int ms)
{
    static const int scale = [] {
        const char *text = std::getenv("KD_TEST_TIME_SCALE");
        const int value = text ? std::atoi(text) : 1;
        return value >= 1 && value <= 100 ? value : 1;
    }();
    return ms * scale;
}

// Runs the main thread's events until `condition` holds or `timeoutMs` (scaled) pass; answers the
// condition.
inline bool waitUntil(const std::function<bool()> &condition, int timeoutMs = kWaitTimeoutMs)
{
    QDeadlineTimer deadline(scaledTimeout(timeoutMs));
    while (!condition()) {
        if (deadline.hasExpired())
            return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::yieldCurrentThread();
    }
    return true;
}

// Runs every event already queued on the main thread (and those they queue), a few rounds.
inline void drainMainQueue()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}
