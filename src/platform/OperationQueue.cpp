/*
 * Runs shared Operation objects on QThreads made on demand: addOperation appends to m_waiting and
 * may start a worker, and each worker moves the front operation into m_running, runs it with the
 * mutex released, then removes it. One mutex guards all shared state; m_wake wakes workers to look
 * for work or stop, and m_idle wakes callers waiting for the queue to drain.
 */
#include "platform/OperationQueue.h"

#include <QThread>

#include <algorithm>

void Operation::main()
{
    if (m_body)
        m_body(*this);
}

// Zero or a negative count becomes 1.
OperationQueue::OperationQueue(int maxConcurrentOperationCount, QString name)
    : m_name(std::move(name))
    , m_maxConcurrent(std::max(1, maxConcurrentOperationCount))
{
}

OperationQueue::~OperationQueue()
{
    Q_ASSERT_X(!isCurrent(), "OperationQueue", "a queue cannot be destroyed from one of its own operations");
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Waiting operations are dropped without running; running ones only get the flag and are
        // waited for below, because the workers capture this.
        for (auto &op : m_waiting)
            op->cancel();
        m_waiting.clear();
        for (auto &op : m_running)
            op->cancel();
        m_stopping = true;
    }
    m_wake.notify_all();
    for (QThread *worker : m_workers) {
        worker->wait();
        delete worker;
    }
}

void OperationQueue::addOperation(OperationPtr operation)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopping)
            return;
        m_waiting.push_back(std::move(operation));
        startWorkersLocked();
    }
    m_wake.notify_one();
}

OperationPtr OperationQueue::addOperationWithBlock(std::function<void()> block)
{
    return addOperation([block = std::move(block)](Operation &) { block(); });
}

OperationPtr OperationQueue::addOperation(std::function<void(Operation &)> body)
{
    auto op = std::make_shared<Operation>(std::move(body));
    addOperation(op);
    return op;
}

void OperationQueue::cancelAllOperations()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto &op : m_waiting) {
        op->cancel();
        // Marked finished here because these operations never reach a worker, which is where
        // finished is otherwise set.
        op->m_finished.store(true);
    }
    m_waiting.clear();
    for (auto &op : m_running)
        op->cancel();
    // With nothing running, m_waiting is now empty too, so drain waiters are released here;
    // otherwise the last worker to finish does it.
    if (m_running.empty())
        m_idle.notify_all();
}

void OperationQueue::setSuspended(bool suspended)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_suspended = suspended;
        if (!suspended)
            startWorkersLocked();
    }
    m_wake.notify_all();
}

bool OperationQueue::isSuspended() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_suspended;
}

int OperationQueue::operationCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_waiting.size() + m_running.size());
}

int OperationQueue::waitingOperationCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_waiting.size());
}

void OperationQueue::waitUntilAllOperationsAreFinished()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_idle.wait(lock, [this] { return m_waiting.empty() && m_running.empty(); });
}

bool OperationQueue::isCurrent() const
{
    QThread *current = QThread::currentThread();
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::find(m_workers.begin(), m_workers.end(), current) != m_workers.end();
}

void OperationQueue::startWorkersLocked()
{
    // One worker per allowed concurrent operation, created when work arrives and none is idle.
    if (m_suspended || m_waiting.empty() || m_idleWorkers > 0)
        return;
    // Example: maximum 3, two busy workers, one operation waiting: a third worker is made; with
    // three workers already, the operation waits for one to loop back. Caller holds m_mutex.
    if (static_cast<int>(m_workers.size()) >= m_maxConcurrent)
        return;
    QThread *worker = QThread::create([this] { workerLoop(); });
    if (!m_name.isEmpty())
        worker->setObjectName(m_name);
    m_workers.push_back(worker);
    worker->start();
}

void OperationQueue::workerLoop()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        // Counted as idle while waiting, so startWorkersLocked starts no new thread while this one
        // can take the work.
        ++m_idleWorkers;
        m_wake.wait(lock, [this] {
            return m_stopping
                || (!m_suspended && !m_waiting.empty()
                    && static_cast<int>(m_running.size()) < m_maxConcurrent);
        });
        --m_idleWorkers;
        if (m_stopping)
            return;
        OperationPtr op = std::move(m_waiting.front());
        m_waiting.pop_front();
        // Listed as running before unlocking, so operationCount and the drain wait see it between
        // the two lists.
        m_running.push_back(op);
        // More work and room for it: let another worker start.
        startWorkersLocked();
        lock.unlock();
        m_wake.notify_one();

        // An operation cancelled before it started is still taken off the queue and marked
        // finished, but its body never runs.
        if (!op->isCancelled()) {
            op->m_executing.store(true);
            // Runs without the mutex, so the body may add, cancel or count operations on this
            // queue.
            op->main();
            op->m_executing.store(false);
        }
        op->m_finished.store(true);

        lock.lock();
        m_running.erase(std::find(m_running.begin(), m_running.end(), op));
        if (m_waiting.empty() && m_running.empty())
            m_idle.notify_all();
        m_wake.notify_one();
    }
}
