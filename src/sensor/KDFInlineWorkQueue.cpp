/*
 * Runs operations inline: addOperation() and resuming both call drain(), which pops waiting
 * operations one at a time. m_running marks that a drain is already active on some call stack, so
 * a nested or concurrent add only enqueues and that drain runs the new operation.
 */
#include "sensor/KDFInlineWorkQueue.h"

#include <utility>

void KDFInlineWorkQueue::addOperation(Operation operation)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_waiting.push_back(std::move(operation));
    drain(lock);
}

void KDFInlineWorkQueue::drain(std::unique_lock<std::mutex> &lock)
{
    if (m_running)
        return; // the running drain below picks the new operation up
    m_running = true;
    while (!m_suspended && !m_waiting.empty()) {
        Operation operation = std::move(m_waiting.front());
        m_waiting.pop_front();
        // Unlocked while the operation runs, so it can add, count or cancel without deadlocking on
        // the mutex.
        lock.unlock();
        operation();
        // Destroys the operation's captures before the mutex is retaken, so their destructors may
        // also use the queue.
        operation = nullptr;
        lock.lock();
    }
    m_running = false;
}

int KDFInlineWorkQueue::operationCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The operation being run counts as one, so a queue running its last operation answers 1, not
    // 0.
    return static_cast<int>(m_waiting.size()) + (m_running ? 1 : 0);
}

void KDFInlineWorkQueue::cancelAllOperations()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_waiting.clear();
}

void KDFInlineWorkQueue::setSuspended(bool suspended)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_suspended = suspended;
    if (!suspended)
        drain(lock);
}

bool KDFInlineWorkQueue::isSuspended() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_suspended;
}

void KDFInlineWorkQueue::waitUntilAllOperationsAreFinished()
{
    // Operations run inside the calls that add them: nothing can be left running here.
}
