/*
 * Defines the two error domains and an error response that pairs an HTTP status with an optional
 * error.
 */
#include "network/engine/KDNErrorResponse.h"

const QString KDNetworkErrorDomain = QStringLiteral("com.kordavent.network");
const QString KDNetworkConnectionErrorDomain = QStringLiteral("com.kordavent.network.connection");

KDNErrorResponse::KDNErrorResponse(int httpStatusCode, std::optional<KDNError> error)
    : m_httpStatusCode(httpStatusCode)
    , m_error(std::move(error))
{
}

QString KDNErrorResponse::description() const
{
    // A response without an error prints "(null)" in the error slot, as in "http status code { 0 }
    // | error { (null) }".
    return QStringLiteral("http status code { %1 } | error { %2 }")
        .arg(m_httpStatusCode)
        .arg(m_error ? m_error->description() : QStringLiteral("(null)"));
}
