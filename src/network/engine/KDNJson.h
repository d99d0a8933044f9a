#pragma once
// Reading members of parsed JSON replies (QVariant trees from QJsonDocument::toVariant).
//
// The JSON-null convention: a null reads as empty, the way an empty string would answer: "" as a
// string, 0 as a number, false as a flag, an empty map or list. Numbers may arrive as JSON numbers
// or as numeric strings; a string is read by its leading number ("12abc" reads 12, "abc" reads 0).
// `isPresent` tells a member that is there and not null from one that is missing or null, for the
// readers that must treat null as missing. Pure functions; any thread.
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

class KDNJson {
public:
    static bool isNull(const QVariant &value);
    // The key exists and its value is not a JSON null.
    static bool isPresent(const QVariantMap &map, const QString &key);

    static QString stringValue(const QVariant &value);
    static qint64 longLongValue(const QVariant &value);
    static quint64 unsignedLongLongValue(const QVariant &value);
    static int intValue(const QVariant &value);
    static double doubleValue(const QVariant &value);
    static float floatValue(const QVariant &value) { return static_cast<float>(doubleValue(value)); }
    static bool boolValue(const QVariant &value);
    static QVariantMap mapValue(const QVariant &value);
    static QVariantList listValue(const QVariant &value);

    // The leading integer of a text (white space, optional sign, digits); 0 without one. Beyond 64
    // bits it saturates and sets `*overflow` (when given).
    static qint64 leadingLongLong(const QString &text, bool *overflow);

    // True for a JSON number with an integral value, or a string of optional sign and digits only.
    static bool isIntegral(const QVariant &value);

    static QString string(const QVariantMap &map, const QString &key) { return stringValue(map.value(key)); }
    static qint64 longLong(const QVariantMap &map, const QString &key) { return longLongValue(map.value(key)); }
    static double number(const QVariantMap &map, const QString &key) { return doubleValue(map.value(key)); }
    static bool boolean(const QVariantMap &map, const QString &key) { return boolValue(map.value(key)); }
    static QVariantMap map(const QVariantMap &map, const QString &key) { return mapValue(map.value(key)); }
    static QVariantList list(const QVariantMap &map, const QString &key) { return listValue(map.value(key)); }
};
