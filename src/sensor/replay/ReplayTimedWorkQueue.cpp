/*
 * Adds a ReplayClock scope to each operation; every other queue call is passed through unchanged.
 */
#include "sensor/replay/ReplayTimedWorkQueue.h"

#include <utility>

ReplayTimedWorkQueue::ReplayTimedWorkQueue(std::unique_ptr<KDFWorkQueue> queue, const ReplayClock &clock)
    : m_queue(std::move(queue)), m_clock(clock)
{
}

void ReplayTimedWorkQueue::addOperation(Operation operation)
{
    const ReplayClock *clock = &m_clock;
    // The time is read on the adding thread, normally inside the frame handler's scope, and not
    // when the operation runs.
    const double seconds = m_clock.now();
    m_queue->addOperation([clock, seconds, operation = std::move(operation)] {
        // The operation runs inside a scope of that time, so the decoder's monotonicSeconds reads
        // the frame's own time.
        ReplayClock::Scope scope(*clock, seconds);
        operation();
    });
}
