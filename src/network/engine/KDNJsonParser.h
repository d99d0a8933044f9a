#pragma once
// Reads a reply body (JSON text, UTF-8) straight into the QVariant tree the responses work with,
// without an intermediate document: while it parses, only the body and the growing tree are held,
// and member names that repeat (the same few keys in thousands of small objects) share one string.
//
// The grammar is JSON's (RFC 8259); the tree is what QJsonDocument would give: objects become
// QVariantMap (the last of duplicate members wins), arrays QVariantList, strings QString, true and
// false bool, null a null QVariant of type nullptr, and numbers qlonglong when they are whole and
// fit 64 bits (also 5.0 or 1e2), else double. Not accepted: invalid UTF-8, control characters in
// strings, numbers beyond the double range, nesting deeper than 1024, anything after the value.
// Pure function; any thread.
#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <optional>

class KDNJsonParser {
public:
    static constexpr int kMaximumDepth = 1024;

    // The body's top-level object; nothing when the body is not one (then `*error`, when given,
    // says why). Take the body by value so that a caller may hand it over and free it with the parse.
    static std::optional<QVariantMap> parseObject(QByteArray body, QString *error = nullptr);
};
