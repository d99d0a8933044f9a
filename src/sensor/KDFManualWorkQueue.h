#pragma once
// KDFManualWorkQueue keeps every operation until the test runs it with runNext() or runAll(), so a
// test decides exactly when frames are processed and can fill the queue to its door.
// A suspended queue runs nothing. Thread-safe; operations run on the thread that steps the queue.
#include "sensor/KDFWorkQueue.h"

#include <deque>
#include <mutex>

class KDFManualWorkQueue : public KDFWorkQueue {
public:
    void addOperation(Operation operation) override;
    int operationCount() const override;
    void cancelAllOperations() override;
    void setSuspended(bool suspended) override;
    bool isSuspended() const override;
    // Returns at once: only the test runs operations.
    void waitUntilAllOperationsAreFinished() override {}

    // Runs the oldest waiting operation; answers false when none could run.
    bool runNext();
    // Runs operations until none waits (or the queue is suspended); answers how many ran.
    int runAll();

private:
    mutable std::mutex m_mutex;
    std::deque<Operation> m_waiting; // guarded by m_mutex
    int m_running = 0;               // guarded by m_mutex
    bool m_suspended = false;        // guarded by m_mutex
};
