#pragma once
// An error value: a domain, a code and a readable description (the counterpart of a platform error
// object). Plain value, copyable, usable from any thread.
#include <QString>

class KDNError {
public:
    KDNError() = default;
    KDNError(QString domain, qint64 code, QString localizedDescription = QString());

    QString domain() const { return m_domain; }
    qint64 code() const { return m_code; }
    QString localizedDescription() const { return m_localizedDescription; }
    // "Error Domain=<domain> Code=<code> \"<description>\"".
    QString description() const;

    bool operator==(const KDNError &other) const
    {
        return m_domain == other.m_domain && m_code == other.m_code;
    }

private:
    QString m_domain;
    qint64 m_code = 0;
    QString m_localizedDescription;
};
