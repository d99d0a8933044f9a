#pragma once
// ReplayTimedWorkQueue runs the decoder's operations on another work queue, each inside a
// ReplayClock scope of the time that was current when it was added: an operation added by the frame
// handler sees its own frame's time on the decoding queue. Everything else is passed through.
// Thread-safe as the queue it wraps; the clock must outlive it.
#include "sensor/replay/ReplayClock.h"
#include "sensor/KDFWorkQueue.h"

#include <memory>

class ReplayTimedWorkQueue : public KDFWorkQueue {
public:
    ReplayTimedWorkQueue(std::unique_ptr<KDFWorkQueue> queue, const ReplayClock &clock);

    void addOperation(Operation operation) override;
    int operationCount() const override { return m_queue->operationCount(); }
    void cancelAllOperations() override { m_queue->cancelAllOperations(); }
    void setSuspended(bool suspended) override { m_queue->setSuspended(suspended); }
    bool isSuspended() const override { return m_queue->isSuspended(); }
    void waitUntilAllOperationsAreFinished() override { m_queue->waitUntilAllOperationsAreFinished(); }

private:
    std::unique_ptr<KDFWorkQueue> m_queue;
    const ReplayClock &m_clock;
};
