/*
 * Forwards every work-queue call unchanged to the wrapped queue m_queue, which is built with the
 * given name; the decoding queue's name is a shared constant.
 */
#include "sensor/KDFOperationWorkQueue.h"

#include <utility>

const QString KDFOperationWorkQueue::kDecodingQueueName = QStringLiteral("net.pulsory.heartrate.decoding");

KDFOperationWorkQueue::KDFOperationWorkQueue(const QString &name) : m_queue(1, name) {}

void KDFOperationWorkQueue::addOperation(Operation operation)
{
    m_queue.addOperationWithBlock(std::move(operation));
}

int KDFOperationWorkQueue::operationCount() const
{
    return m_queue.operationCount();
}

void KDFOperationWorkQueue::cancelAllOperations()
{
    m_queue.cancelAllOperations();
}

void KDFOperationWorkQueue::setSuspended(bool suspended)
{
    m_queue.setSuspended(suspended);
}

bool KDFOperationWorkQueue::isSuspended() const
{
    return m_queue.isSuspended();
}

// Blocks the caller until the wrapped queue reports all its operations finished.
void KDFOperationWorkQueue::waitUntilAllOperationsAreFinished()
{
    m_queue.waitUntilAllOperationsAreFinished();
}
