/*
 * Keeps the scoped time in thread-local storage, so each thread sees only its own innermost Scope.
 * Every other thread reads the shared atomic latest time.
 */
#include "sensor/replay/ReplayClock.h"

namespace {
thread_local const ReplayClock *scopedClock = nullptr;
thread_local double scopedSeconds = 0.0;
}

double ReplayClock::now() const
{
    // The scope applies only to the clock that made it, so another ReplayClock's scope on the same
    // thread does not change this one.
    return scopedClock == this ? scopedSeconds : m_latest.load();
}

ReplayClock::Scope::Scope(const ReplayClock &clock, double seconds)
    : m_previousClock(scopedClock), m_previousSeconds(scopedSeconds)
{
    scopedClock = &clock;
    scopedSeconds = seconds;
}

ReplayClock::Scope::~Scope()
{
    scopedClock = m_previousClock;
    scopedSeconds = m_previousSeconds;
}
