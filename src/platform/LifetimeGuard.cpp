/*
 * Counts the running bound calls of each guard in a shared State and also on a thread-local stack,
 * so invalidate can wait for calls on other threads without waiting for its own.
 */
#include "platform/LifetimeGuard.h"

#include <algorithm>
#include <vector>

namespace {
// The bound calls running on this thread, innermost last.
thread_local std::vector<const void *> t_runningCalls;
} // namespace

LifetimeGuard::LifetimeGuard()
    : m_state(std::make_shared<State>())
{
}

LifetimeGuard::~LifetimeGuard()
{
    invalidate();
}

void LifetimeGuard::invalidate()
{
    const int own = runningOnThisThread(*m_state);
    std::unique_lock<std::mutex> lock(m_state->mutex);
    m_state->valid = false;
    // Waiting until running equals this thread's own count avoids waiting on itself: invalidated
    // inside one of its calls, own is 1 and running is 1, so it returns at once.
    m_state->idle.wait(lock, [&] { return m_state->running == own; });
}

bool LifetimeGuard::isValid() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->valid;
}

LifetimeToken LifetimeGuard::token() const
{
    return LifetimeToken(m_state);
}

int LifetimeGuard::runningOnThisThread(const State &state)
{
    return static_cast<int>(std::count(t_runningCalls.begin(), t_runningCalls.end(), &state));
}

LifetimeGuard::RunningCall::RunningCall(State &state)
    : m_state(state)
{
    std::lock_guard<std::mutex> lock(m_state.mutex);
    // Once invalid, a call is neither counted nor entered, so the bound function is skipped.
    if (!m_state.valid)
        return;
    ++m_state.running;
    m_entered = true;
    t_runningCalls.push_back(&m_state);
}

LifetimeGuard::RunningCall::~RunningCall()
{
    if (!m_entered)
        return;
    // RunningCall objects live on the stack and end innermost first, so the last entry is this
    // call's.
    t_runningCalls.pop_back();
    std::lock_guard<std::mutex> lock(m_state.mutex);
    --m_state.running;
    m_state.idle.notify_all();
}

bool LifetimeToken::expired() const
{
    const std::shared_ptr<LifetimeGuard::State> state = m_state.lock();
    if (!state)
        return true;
    std::lock_guard<std::mutex> lock(state->mutex);
    return !state->valid;
}
