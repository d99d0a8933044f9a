#pragma once
// Strict readers for the members of parsed JSON replies whose wrong value would otherwise pass as a
// plausible one: ids, server times and figures.
//
// A member that is missing or JSON null reads as the empty value of its kind (0, "", NO, the time
// 1970-01-01). So does a member of the wrong JSON type: an object, a list or a flag where a number
// is expected, anything but a string where a text is expected. Numbers may arrive as JSON numbers
// or as numeric strings (read by their leading integer, as KDNJson does). A number that does not
// fit the field (beyond 64 bits, beyond an int, a time outside the years 1 to 9999) is out of
// range: the reader answers the empty value and sets `*ok` to false, and the caller rejects the
// reply. `*ok` is never set to true, so one flag can collect a whole reply. Pure functions; any
// thread.
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <optional>

class KDNReplyValue {
public:
    // Milliseconds since 1970 of 0001-01-01 and of the end of 9999-12-31 (UTC).
    static constexpr qint64 kEarliestServerTime = -62135596800000LL;
    static constexpr qint64 kLatestServerTime = 253402300799999LL;

    static qint64 longLong(const QVariant &value, bool *ok);
    static int intValue(const QVariant &value, bool *ok);
    // A 32-bit float; a number beyond its range is out of range.
    static float floatValue(const QVariant &value, bool *ok);
    // A text member: only a JSON string counts.
    static QString string(const QVariant &value);
    // A flag: a JSON flag, a number (not 0), or a string read as a flag (KDNJson::boolValue).
    static bool flag(const QVariant &value);
    // A server id: a whole number (a JSON number without fraction, or a text of digits) from 1 to
    // 2^63 - 1; nothing for anything else, so that no other value passes as an id.
    static std::optional<quint64> serverId(const QVariant &value);
    // A server time in milliseconds since 1970 (UTC).
    static QDateTime serverTime(const QVariant &value, bool *ok);

    // Strict readers for members that must be well-formed where they are present: a whole number
    // (a JSON number without fraction, or a text of optional sign and digits) that fits the field,
    // a number (a JSON number or a numeric text), a server time in range. Nothing for anything else:
    // a null, a flag, a container, a text that is no number, a number beyond the field.
    static std::optional<qint64> strictLongLong(const QVariant &value);
    static std::optional<int> strictInt(const QVariant &value);
    static std::optional<double> strictNumber(const QVariant &value);
    static std::optional<QDateTime> strictServerTime(const QVariant &value);
};
