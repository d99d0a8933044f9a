#pragma once
// Small text helpers for request bodies. Pure functions; any thread.
#include <QDateTime>
#include <QString>

class KDServerTools {
public:
    // "true" or "false".
    static QString stringForBOOL(bool value);
    // The date's milliseconds since 1970 in decimal digits without fraction.
    static QString stringForTimestamp(const QDateTime &date);
};
