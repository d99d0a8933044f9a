/*
 * Holds operations until runNext() or runAll() runs them on the caller's thread; adding never runs
 * anything, and resuming does not drain.
 */
#include "sensor/KDFManualWorkQueue.h"

#include <utility>

void KDFManualWorkQueue::addOperation(Operation operation)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_waiting.push_back(std::move(operation));
}

int KDFManualWorkQueue::operationCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_waiting.size()) + m_running;
}

void KDFManualWorkQueue::cancelAllOperations()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_waiting.clear();
}

void KDFManualWorkQueue::setSuspended(bool suspended)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_suspended = suspended;
}

bool KDFManualWorkQueue::isSuspended() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_suspended;
}

bool KDFManualWorkQueue::runNext()
{
    Operation operation;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_suspended || m_waiting.empty())
            return false;
        operation = std::move(m_waiting.front());
        m_waiting.pop_front();
        // Counted while running, so operationCount() still includes it after it leaves m_waiting;
        // the lock is dropped before the call, so the operation may add or count.
        ++m_running;
    }
    operation();
    std::lock_guard<std::mutex> lock(m_mutex);
    --m_running;
    return true;
}

int KDFManualWorkQueue::runAll()
{
    int ran = 0;
    // Stops at the first false, so a suspension set by a running operation ends the loop.
    while (runNext())
        ++ran;
    return ran;
}
