#pragma once
// Server times: milliseconds since 1970-01-01 UTC, written as decimal digits without fraction and
// read from JSON numbers or numeric strings. Pure functions; any thread.
#include <QDateTime>
#include <QString>
#include <QVariant>

class KDServerTimestamp {
public:
    // The date as milliseconds since 1970 in decimal digits ("%.0f" of the milliseconds).
    static QString serverTimestampString(const QDateTime &date);
    // The value (a number, or a string read by its leading integer; anything else gives 0) as
    // milliseconds since 1970, turned into a UTC date.
    static QDateTime serverTimestampValue(const QVariant &value);
};
