#pragma once
// KDFOperationWorkQueue runs the heart-rate decoder on a platform OperationQueue of its own that
// runs one operation at a time. Every member may be called from any thread; the queue owns its
// OperationQueue, whose destructor waits for the running operation.
#include "platform/OperationQueue.h"
#include "sensor/KDFWorkQueue.h"

#include <QString>

class KDFOperationWorkQueue : public KDFWorkQueue {
public:
    static const QString kDecodingQueueName; // "net.pulsory.heartrate.decoding"

    explicit KDFOperationWorkQueue(const QString &name = kDecodingQueueName);

    void addOperation(Operation operation) override;
    int operationCount() const override;
    void cancelAllOperations() override;
    void setSuspended(bool suspended) override;
    bool isSuspended() const override;
    void waitUntilAllOperationsAreFinished() override;

    OperationQueue &operationQueue() { return m_queue; }

private:
    OperationQueue m_queue;
};
