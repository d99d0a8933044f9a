/*
 * Keeps header fields as an ordered list of name–value pairs, searched front to back with names
 * compared without case.
 */
#include "network/engine/KDNURLRequest.h"

void KDNURLRequest::setValueForHTTPHeaderField(const QByteArray &value, const QByteArray &field)
{
    for (auto &header : m_headers) {
        // The first match wins, and the stored name keeps its first spelling: setting
        // "content-type" after "Content-Type" changes only the value.
        if (header.first.compare(field, Qt::CaseInsensitive) == 0) {
            header.second = value;
            return;
        }
    }
    // A new field goes last, so fields keep the order they were first set in.
    m_headers.append({field, value});
}

QByteArray KDNURLRequest::valueForHTTPHeaderField(const QByteArray &field) const
{
    for (const auto &header : m_headers) {
        if (header.first.compare(field, Qt::CaseInsensitive) == 0)
            return header.second;
    }
    return QByteArray();
}

bool KDNURLRequest::hasHTTPHeaderField(const QByteArray &field) const
{
    for (const auto &header : m_headers) {
        if (header.first.compare(field, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}
