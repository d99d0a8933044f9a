/*
 * Adapts a body that takes the load operation to Operation's body type by casting the operation it
 * is handed, and keeps the URL.
 */
#include "common/KDURLImageLoaderOperation.h"

KDURLImageLoaderOperation::KDURLImageLoaderOperation(QUrl url, std::function<void(KDURLImageLoaderOperation &)> body)
    : Operation([body = std::move(body)](Operation &operation) {
        body(static_cast<KDURLImageLoaderOperation &>(operation));
    })
    , m_url(std::move(url))
{
}
