#pragma once
// The handle of one image load: an operation that knows the URL it loads. Cancelling it before its
// completion block has run means the block is never called. Shared between the loader's queue,
// the main-queue hand-over and the caller; safe to cancel from any thread.
#include "platform/OperationQueue.h"

#include <QUrl>

#include <memory>

class KDURLImageLoaderOperation : public Operation, public std::enable_shared_from_this<KDURLImageLoaderOperation> {
public:
    KDURLImageLoaderOperation(QUrl url, std::function<void(KDURLImageLoaderOperation &)> body);

    QUrl url() const { return m_url; }

private:
    QUrl m_url;
};

using KDURLImageLoaderOperationPtr = std::shared_ptr<KDURLImageLoaderOperation>;
