/*
 * Turns members of parsed JSON values (QVariant trees) into strings, 64-bit integers, doubles,
 * flags, maps and lists. Each reader first maps an invalid, null or nullptr variant to its empty
 * answer, then handles Bool and QString before other numeric types. Strings are read by their
 * leading number: integers through leadingLongLong and doubles through a regular expression.
 * Doubles become integers by truncation that saturates at the qint64 limits. The header's map
 * readers only look up the key and call these value readers.
 */
#include "network/engine/KDNJson.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace {
// Bool, QString, maps and lists are not numbers here, so each reader handles Bool and strings
// itself before falling back to this test.
bool isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

// The leading decimal number of a text, the way a string's numeric value is read: leading white
// space, an optional sign, digits (and for doubles a fraction and exponent); 0 when there is none.
double leadingDouble(const QString &text)
{
    // Examples: "  -1.5e3x" captures "-1.5e3" and reads -1500, "1." and ".5" both match, and "e5"
    // does not match, so it reads 0. The expression is static, so it is compiled only once.
    static const QRegularExpression pattern(QStringLiteral("^\\s*([+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return 0.0;
    bool ok = false;
    const double value = match.captured(1).toDouble(&ok);
    // A capture that does not convert reads 0, the same as text with no number.
    return ok ? value : 0.0;
}

qint64 doubleToLongLong(double value)
{
    // NaN is tested first because it fails both of the comparisons below and would reach the cast.
    if (std::isnan(value))
        return 0;
    // 9.2233720368547758e18 is 2^63 as a double, and no value at or beyond it fits the cast, so it
    // saturates. For example, 1e19 reads as the maximum and -3.7 reads as -3.
    if (value >= 9.2233720368547758e18)
        return std::numeric_limits<qint64>::max();
    if (value <= -9.2233720368547758e18)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(value); // truncates toward zero
}
}

qint64 KDNJson::leadingLongLong(const QString &text, bool *overflow)
{
    int i = 0;
    const int n = text.size();
    while (i < n && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    quint64 magnitude = 0;
    // The negative limit is 2^63, so "-9223372036854775808" reaches the minimum; positive values
    // stop at 2^63-1.
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1 : quint64(std::numeric_limits<qint64>::max());
    // Only ASCII digits count, because QChar::isDigit also accepts digits of other scripts, and
    // subtracting '0' would not give their value.
    for (; i < n && text.at(i).isDigit() && text.at(i).unicode() < 128; ++i) {
        const quint64 digit = quint64(text.at(i).unicode() - '0');
        // magnitude*10+digit exceeds limit exactly when magnitude > (limit-digit)/10. For a
        // positive text, 922337203685477580 followed by 7 gives (…807-7)/10 = 922337203685477580,
        // so it fits and reads …807. Followed by 8, it saturates.
        if (magnitude > (limit - digit) / 10) {
            magnitude = limit; // saturate, as a string's numeric value does on overflow
            // *overflow is only ever set to true, so the caller must clear it first.
            if (overflow)
                *overflow = true;
            break;
        }
        magnitude = magnitude * 10 + digit;
    }
    if (negative)
        return magnitude == limit ? std::numeric_limits<qint64>::min() : -qint64(magnitude);
    return qint64(magnitude);
}

bool KDNJson::isNull(const QVariant &value)
{
    // This covers an invalid variant (what map.value returns for a missing key), a null variant,
    // and the nullptr variant the JSON parser makes for null.
    return !value.isValid() || value.isNull() || value.typeId() == QMetaType::Nullptr;
}

bool KDNJson::isPresent(const QVariantMap &map, const QString &key)
{
    const auto it = map.constFind(key);
    // constFind lets a missing key and a null member both answer false without inserting anything
    // into the map.
    return it != map.constEnd() && !isNull(*it);
}

QString KDNJson::stringValue(const QVariant &value)
{
    if (isNull(value))
        return QString();
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        const double d = value.toDouble();
        // Whole doubles below 9e15 print as integers, so 3.0 gives "3". Other doubles use 17
        // significant digits: 1e16 gives "1e+16" and 0.1 gives "0.10000000000000001".
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e15)
            return QString::number(static_cast<qint64>(d));
        return QString::number(d, 'g', 17);
    }
    if (isNumber(value))
        return value.toString();
    return QString(); // maps and lists have no string value
}

qint64 KDNJson::longLongValue(const QVariant &value)
{
    if (isNull(value))
        return 0;
    switch (value.typeId()) {
    case QMetaType::QString:
        // The overflow flag is not passed, so "99999999999999999999" saturates without notice.
        return leadingLongLong(value.toString(), nullptr);
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    case QMetaType::Double:
    case QMetaType::Float:
        return doubleToLongLong(value.toDouble());
    case QMetaType::ULongLong:
        return static_cast<qint64>(value.toULongLong());
    default:
        return isNumber(value) ? value.toLongLong() : 0;
    }
}

quint64 KDNJson::unsignedLongLongValue(const QVariant &value)
{
    // A ULongLong is read directly, so values above the qint64 maximum keep their value.
    // Everything else goes through longLongValue, so the string "-1" reads as 2^64-1.
    if (value.typeId() == QMetaType::ULongLong)
        return value.toULongLong();
    return static_cast<quint64>(longLongValue(value));
}

int KDNJson::intValue(const QVariant &value)
{
    return static_cast<int>(longLongValue(value));
}

double KDNJson::doubleValue(const QVariant &value)
{
    if (isNull(value))
        return 0.0;
    if (value.typeId() == QMetaType::QString)
        return leadingDouble(value.toString());
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? 1.0 : 0.0;
    return isNumber(value) ? value.toDouble() : 0.0;
}

bool KDNJson::boolValue(const QVariant &value)
{
    if (isNull(value))
        return false;
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() == QMetaType::QString) {
        // A string's flag value: true on "Y", "y", "T", "t" or a digit 1-9 after leading white
        // space, signs and zeros.
        const QString text = value.toString();
        // Scanning stops at the first character that is not space, sign or zero. So " -0007" is
        // true, "00" is false and "N" is false.
        for (const QChar c : text) {
            if (c.isSpace() || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('0'))
                continue;
            return c == QLatin1Char('Y') || c == QLatin1Char('y') || c == QLatin1Char('T') || c == QLatin1Char('t')
                || (c >= QLatin1Char('1') && c <= QLatin1Char('9'));
        }
        return false;
    }
    // Any nonzero number is true, NaN included, because NaN != 0.0.
    return isNumber(value) && value.toDouble() != 0.0;
}

QVariantMap KDNJson::mapValue(const QVariant &value)
{
    // No conversion is attempted, so a string or number reads as an empty map.
    return value.typeId() == QMetaType::QVariantMap ? value.toMap() : QVariantMap();
}

QVariantList KDNJson::listValue(const QVariant &value)
{
    return value.typeId() == QMetaType::QVariantList ? value.toList() : QVariantList();
}

bool KDNJson::isIntegral(const QVariant &value)
{
    // Bool is excluded even though it converts to a number.
    if (isNull(value) || value.typeId() == QMetaType::Bool)
        return false;
    if (value.typeId() == QMetaType::QString) {
        // The text must be only sign and digits: "+12" is true, while " 12" and "12abc" are false.
        static const QRegularExpression digits(QStringLiteral("^[+-]?\\d+$"));
        return digits.match(value.toString()).hasMatch();
    }
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        const double d = value.toDouble();
        // 2.0 is integral, 2.5 is not, and infinities fail the isfinite test.
        return std::isfinite(d) && d == std::floor(d);
    }
    return isNumber(value);
}
