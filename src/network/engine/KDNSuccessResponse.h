#pragma once
// What a success block receives: the HTTP status and the reply's JSON object (absent when the body
// was empty). Request-specific subclasses parse the object into typed fields in their constructor.
// Immutable once made; safe to pass between threads.
#include <QString>
#include <QVariantMap>

#include <optional>

class KDNSuccessResponse {
public:
    KDNSuccessResponse(int httpStatusCode, std::optional<QVariantMap> responseDictionary);
    virtual ~KDNSuccessResponse() = default;

    int httpStatusCode() const { return m_httpStatusCode; }
    const std::optional<QVariantMap> &responseDictionary() const { return m_responseDictionary; }
    // The dictionary, or an empty one when there is none.
    QVariantMap dictionary() const { return m_responseDictionary.value_or(QVariantMap()); }

    // "http status code { %d } | dictionary { %@ }".
    QString description() const;

private:
    int m_httpStatusCode;
    std::optional<QVariantMap> m_responseDictionary;
};
