/*
 * Turns members of parsed replies into numbers, texts, flags, ids and times, deciding by the
 * QVariant's type. The lenient readers (longLong, intValue, floatValue, serverTime) give the empty
 * value on a wrong type and clear `*ok` only when a number does not fit. The strict readers give
 * nothing in both cases. intValue, serverTime and every strict reader except strictNumber go
 * through longLong, so its range checks hold for all of them.
 */
#include "network/engine/KDNReplyValue.h"

#include "network/engine/KDNJson.h"

#include <cmath>
#include <limits>

namespace {
// The types the numeric readers turn away before any conversion: a map, a list or a bool reads as
// 0 (or nothing) and leaves `*ok` alone, since a wrong type is not an out-of-range number.
bool isContainerOrFlag(const QVariant &value)
{
    const int type = value.typeId();
    return type == QMetaType::QVariantMap || type == QMetaType::QVariantList || type == QMetaType::Bool;
}

// A null `ok` comes from callers that do not check range; the flag is only ever cleared here.
void fail(bool *ok)
{
    if (ok)
        *ok = false;
}
}

qint64 KDNReplyValue::longLong(const QVariant &value, bool *ok)
{
    if (KDNJson::isNull(value) || isContainerOrFlag(value))
        return 0;
    switch (value.typeId()) {
    case QMetaType::QString: {
        bool overflow = false;
        // Only an overflow reported by KDNJson counts as failure; any other result of the
        // leading-integer read is taken as it comes.
        const qint64 parsed = KDNJson::leadingLongLong(value.toString(), &overflow);
        if (overflow)
            fail(ok);
        return overflow ? 0 : parsed;
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        // Example: 1e19 is at least 2^63 and fails with 0; -2.9 passes and gives -2, since the
        // cast truncates toward zero.
        const double d = value.toDouble();
        // 2^63 is the first double beyond the range.
        if (!std::isfinite(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0) {
            fail(ok);
            return 0;
        }
        return static_cast<qint64>(d); // the fraction cut off
    }
    case QMetaType::ULongLong:
        // A value above 2^63 - 1, such as 18446744073709551615, cannot be held by qint64, so it
        // fails instead of being cast.
        if (value.toULongLong() > quint64(std::numeric_limits<qint64>::max())) {
            fail(ok);
            return 0;
        }
        return qint64(value.toULongLong());
    default:
        return KDNJson::longLongValue(value);
    }
}

int KDNReplyValue::intValue(const QVariant &value, bool *ok)
{
    bool fits = true;
    // A local flag is used because `ok` may be null. Example: 3000000000 fits longLong but is
    // above 2147483647, so it fails here.
    const qint64 wide = longLong(value, &fits);
    if (!fits || wide > std::numeric_limits<int>::max() || wide < std::numeric_limits<int>::min()) {
        fail(ok);
        return 0;
    }
    return int(wide);
}

float KDNReplyValue::floatValue(const QVariant &value, bool *ok)
{
    if (KDNJson::isNull(value) || isContainerOrFlag(value))
        return 0.0f;
    const double d = KDNJson::doubleValue(value);
    // The range test is made on the double before narrowing: 3.5e38 is above the float maximum
    // (about 3.4e38) and fails, as do NaN and infinity.
    if (!std::isfinite(d) || std::fabs(d) > double(std::numeric_limits<float>::max())) {
        fail(ok);
        return 0.0f;
    }
    return float(d);
}

QString KDNReplyValue::string(const QVariant &value)
{
    // No number is turned into text: the JSON number 42 reads as an empty string.
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

bool KDNReplyValue::flag(const QVariant &value)
{
    if (value.typeId() == QMetaType::QVariantMap || value.typeId() == QMetaType::QVariantList)
        return false;
    return KDNJson::boolValue(value);
}

std::optional<quint64> KDNReplyValue::serverId(const QVariant &value)
{
    // A fraction, a flag or an out-of-range text already gives nothing in strictLongLong; 0 and
    // negative values are refused here.
    const std::optional<qint64> id = strictLongLong(value);
    if (!id || *id <= 0)
        return std::nullopt;
    return quint64(*id);
}

std::optional<qint64> KDNReplyValue::strictLongLong(const QVariant &value)
{
    // KDNJson decides what counts as whole; longLong's range check still follows, so a 20-digit
    // text passes this test and then fails on overflow.
    if (!KDNJson::isIntegral(value))
        return std::nullopt;
    bool ok = true;
    const qint64 number = longLong(value, &ok);
    if (!ok)
        return std::nullopt;
    return number;
}

std::optional<int> KDNReplyValue::strictInt(const QVariant &value)
{
    const std::optional<qint64> wide = strictLongLong(value);
    if (!wide || *wide > std::numeric_limits<int>::max() || *wide < std::numeric_limits<int>::min())
        return std::nullopt;
    return int(*wide);
}

std::optional<double> KDNReplyValue::strictNumber(const QVariant &value)
{
    if (KDNJson::isNull(value) || isContainerOrFlag(value))
        return std::nullopt;
    bool ok = false;
    const double number = value.typeId() == QMetaType::QString ? value.toString().trimmed().toDouble(&ok) : value.toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number;
}

std::optional<QDateTime> KDNReplyValue::strictServerTime(const QVariant &value)
{
    const std::optional<qint64> ms = strictLongLong(value);
    // Example: 253402300800000, the first millisecond after 9999-12-31, is out of range and gives
    // nothing.
    if (!ms || *ms < kEarliestServerTime || *ms > kLatestServerTime)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(*ms, Qt::UTC);
}

QDateTime KDNReplyValue::serverTime(const QVariant &value, bool *ok)
{
    bool fits = true;
    const qint64 ms = longLong(value, &fits);
    if (!fits || ms < kEarliestServerTime || ms > kLatestServerTime) {
        fail(ok);
        // The failure answer is 1970-01-01, which is also a valid in-range time, so only `*ok`
        // tells the two apart.
        return QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    }
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}
