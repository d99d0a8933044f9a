/*
 * Holds a reply's HTTP status and optional JSON object, and renders both on one line.
 */
#include "network/engine/KDNSuccessResponse.h"

#include <QJsonDocument>
#include <QJsonObject>

KDNSuccessResponse::KDNSuccessResponse(int httpStatusCode, std::optional<QVariantMap> responseDictionary)
    : m_httpStatusCode(httpStatusCode)
    , m_responseDictionary(std::move(responseDictionary))
{
}

QString KDNSuccessResponse::description() const
{
    // The object goes back through QJsonObject into compact JSON; a missing object prints as
    // "(null)".
    const QString dictionary = m_responseDictionary
        ? QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(*m_responseDictionary)).toJson(QJsonDocument::Compact))
        : QStringLiteral("(null)");
    return QStringLiteral("http status code { %1 } | dictionary { %2 }").arg(m_httpStatusCode).arg(dictionary);
}
