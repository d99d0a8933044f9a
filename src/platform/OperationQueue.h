#pragma once
// An operation queue: runs operations in FIFO order on worker threads, at most
// `maxConcurrentOperationCount` at a time.
//
// Every member may be called from any thread. A suspended queue starts nothing new (running
// operations go on). `cancelAllOperations` removes every waiting operation without running it and
// marks the running ones cancelled; an operation checks `isCancelled()` itself. Workers are
// QThreads, created on demand and kept until the queue is destroyed; the destructor cancels what is
// waiting and waits for what runs. Never destroy a queue from one of its own operations.
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QThread;

class Operation {
public:
    explicit Operation(std::function<void(Operation &)> body) : m_body(std::move(body)) {}
    virtual ~Operation() = default;

    void cancel() { m_cancelled.store(true); }
    bool isCancelled() const { return m_cancelled.load(); }
    bool isFinished() const { return m_finished.load(); }
    bool isExecuting() const { return m_executing.load(); }

    // Runs the body. Called by the queue on a worker thread.
    virtual void main();

private:
    friend class OperationQueue;
    std::function<void(Operation &)> m_body;
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_executing{false};
    std::atomic<bool> m_finished{false};
};

using OperationPtr = std::shared_ptr<Operation>;

class OperationQueue {
public:
    explicit OperationQueue(int maxConcurrentOperationCount = 1, QString name = QString());
    ~OperationQueue();
    OperationQueue(const OperationQueue &) = delete;
    OperationQueue &operator=(const OperationQueue &) = delete;

    void addOperation(OperationPtr operation);
    OperationPtr addOperationWithBlock(std::function<void()> block);
    OperationPtr addOperation(std::function<void(Operation &)> body);

    void cancelAllOperations();
    void setSuspended(bool suspended);
    bool isSuspended() const;
    int maxConcurrentOperationCount() const { return m_maxConcurrent; }

    // Waiting plus running operations.
    int operationCount() const;
    // Operations added and not yet started.
    int waitingOperationCount() const;
    // Blocks until nothing waits or runs (a suspended queue with waiting work never returns).
    void waitUntilAllOperationsAreFinished();

    // True on one of this queue's worker threads.
    bool isCurrent() const;

private:
    void workerLoop();
    void startWorkersLocked();

    const QString m_name;
    const int m_maxConcurrent;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<OperationPtr> m_waiting;  // guarded by m_mutex
    std::vector<OperationPtr> m_running; // guarded by m_mutex
    std::vector<QThread *> m_workers;    // guarded by m_mutex
    int m_idleWorkers = 0;               // guarded by m_mutex
    bool m_suspended = false;            // guarded by m_mutex
    bool m_stopping = false;             // guarded by m_mutex
};
