#pragma once
// One HTTP request as the engine builds it before sending: URL, method, header fields in order,
// body and time-out. A plain value; built and sent on the operation's thread.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QUrl>

class KDNURLRequest {
public:
    QUrl url;
    QByteArray httpMethod = "GET";
    QByteArray httpBody;
    int timeoutMilliseconds = 20000;

    // Sets a header field, replacing one of the same name (compared without case).
    void setValueForHTTPHeaderField(const QByteArray &value, const QByteArray &field);
    // The value of a header field, or a null array when absent.
    QByteArray valueForHTTPHeaderField(const QByteArray &field) const;
    bool hasHTTPHeaderField(const QByteArray &field) const;
    const QList<QPair<QByteArray, QByteArray>> &allHTTPHeaderFields() const { return m_headers; }

private:
    QList<QPair<QByteArray, QByteArray>> m_headers;
};
