#pragma once
// KDFWorkQueue is the queue on which the heart-rate decoder processes frames: operations run one at
// a time, in the order they were added. The decoder only needs these few calls, so it runs on the
// application's operation queue, on an inline queue (replays, benchmarks) or on a queue that a test
// steps by hand.
//
// Every member may be called from any thread unless an implementation says otherwise.
#include <functional>

class KDFWorkQueue {
public:
    using Operation = std::function<void()>;

    virtual ~KDFWorkQueue() = default;

    virtual void addOperation(Operation operation) = 0;
    // Operations waiting to run plus the one running.
    virtual int operationCount() const = 0;
    // Removes every waiting operation without running it; a running one goes on.
    virtual void cancelAllOperations() = 0;
    // A suspended queue starts nothing new.
    virtual void setSuspended(bool suspended) = 0;
    virtual bool isSuspended() const = 0;
    // Returns once nothing runs and nothing that can start is waiting.
    virtual void waitUntilAllOperationsAreFinished() = 0;
};
