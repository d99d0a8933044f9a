#pragma once
// Conversions between the values that records read and write (QDateTime, integers, floats, bools,
// QString in a QVariant; an invalid QVariant is nil) and the stored form that the store, the
// contexts and the predicates work with: an invalid QVariant (NULL), a qint64, a double or a
// QString, exactly the storage classes SQLite keeps. Comparison of stored values follows SQLite's
// rules, so a predicate evaluated in memory answers what the same predicate answers in SQL.
// Stateless; thread-safe. Only `toStorage` can fail (InvalidValue); the other conversions always
// answer a value.
#include "database/store/KDDatabaseError.h"
#include "database/store/KDEntityDescription.h"

#include <QVariant>

class KDStoreValue {
public:
    // The stored form of a value written to an attribute of the given type, into `stored`; nil and an
    // invalid date give NULL. Refused (InvalidValue, `stored` NULL): a value of another kind, a
    // number outside the attribute's range (never wrapped or cut to fit), NaN.
    static KDDatabaseError toStorage(KDAttributeType type, const QVariant &value, QVariant *stored);
    // The stored form of a value compared with an attribute in a query: converted like a written
    // value when it converts without loss, otherwise kept in its own storage class (as SQLite's
    // column affinity would).
    static QVariant toComparable(KDAttributeType type, const QVariant &value);
    // The stored form of a value with no attribute to guide it (numbers stay numbers, dates become
    // milliseconds, booleans 0 or 1, everything else text).
    static QVariant natural(const QVariant &value);
    // The value a record reads for a stored value (invalid QVariant for NULL): QDateTime (an instant
    // in UTC; use toLocalTime() for calendar fields), qint64, quint64, int (Integer16/32), float,
    // double, bool or QString.
    static QVariant fromStorage(KDAttributeType type, const QVariant &stored);
    // Normalises a value read from SQLite into the stored form of the attribute.
    static QVariant fromSql(KDAttributeType type, const QVariant &sqlValue);

    // Three-way comparison of two non-NULL stored values in SQLite's order: numbers (compared by
    // value) before text (compared by code point).
    static int compare(const QVariant &a, const QVariant &b);
    // Number of characters of a stored text value (0 for NULL), counted as SQLite's LENGTH does.
    static qint64 length(const QVariant &stored);

    static bool isInteger(const QVariant &stored);
    static bool isReal(const QVariant &stored);
    static bool isText(const QVariant &stored);
};
