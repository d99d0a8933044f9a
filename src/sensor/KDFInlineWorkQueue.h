#pragma once
// KDFInlineWorkQueue runs each operation on the thread that adds it, before addOperation() returns
// (an operation added from inside a running one runs after it, still in that call). While suspended
// it keeps operations and runs them, in order, when resumed. For replays, tools and benchmarks that
// drive the decoder from one thread, and for tests.
//
// Thread-safe, but the operations run on whichever thread adds or resumes.
#include "sensor/KDFWorkQueue.h"

#include <deque>
#include <mutex>

class KDFInlineWorkQueue : public KDFWorkQueue {
public:
    void addOperation(Operation operation) override;
    int operationCount() const override;
    void cancelAllOperations() override;
    void setSuspended(bool suspended) override;
    bool isSuspended() const override;
    void waitUntilAllOperationsAreFinished() override;

private:
    void drain(std::unique_lock<std::mutex> &lock);

    mutable std::mutex m_mutex;
    std::deque<Operation> m_waiting; // guarded by m_mutex
    bool m_running = false;          // guarded by m_mutex
    bool m_suspended = false;        // guarded by m_mutex
};
