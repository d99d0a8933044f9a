/*
 * Holds an error's domain, code and text, and formats them, e.g. Error
 * Domain=com.kordavent.network Code=404 "Not Found".
 */
#include "network/engine/KDNError.h"

KDNError::KDNError(QString domain, qint64 code, QString localizedDescription)
    : m_domain(std::move(domain))
    , m_code(code)
    , m_localizedDescription(std::move(localizedDescription))
{
}

QString KDNError::description() const
{
    return QStringLiteral("Error Domain=%1 Code=%2 \"%3\"").arg(m_domain).arg(m_code).arg(m_localizedDescription);
}
