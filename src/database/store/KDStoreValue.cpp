/*
 * Turns record values into SQLite's four storage forms (NULL, integer, real, text) and back, and
 * compares and measures stored values the way SQLite would. toStorage checks a written value
 * against its attribute type through toInteger and toReal. Those helpers share numberFromText with
 * toComparable and fromSql, so every path reads text as a number by the same rule. natural
 * flattens a value that has no attribute, and toComparable builds on it before applying the
 * column's affinity. fromStorage gives back what a record reads, while compare and length work
 * only on stored forms.
 */
#include "database/store/KDStoreValue.h"

#include <QDateTime>
#include <QString>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace {

// A text that is empty but not nil (a null QString would be bound to SQL as NULL).
QString nonNullText(const QString &text)
{
    // Used for written strings, for natural's fallback and for text read back by fromSql, so an
    // empty text stays empty, not nil, on every path.
    return text.isNull() ? QStringLiteral("") : text;
}

// Bool and the char types count as numbers, so natural and toInteger turn them into integers;
// QString and QByteArray are not listed and are treated as text by the callers.
bool isNumberType(int typeId)
{
    switch (typeId) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Long: case QMetaType::ULong: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

bool isFloatingType(int typeId)
{
    return typeId == QMetaType::Double || typeId == QMetaType::Float;
}

// Reads a text as SQLite's numeric affinity would: an integer, a real, or nothing.
QVariant numberFromText(const QString &text)
{
    // Surrounding whitespace is ignored, so " 42 " reads as 42, and a blank text is no number.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    bool ok = false;
    // An integer is tried first so that a long digit string such as "9007199254740993" keeps every
    // digit instead of passing through a double.
    const qint64 integer = trimmed.toLongLong(&ok);
    if (ok)
        return integer;
    const double real = trimmed.toDouble(&ok);
    // Texts that parse to infinity or NaN give nothing.
    if (ok && std::isfinite(real)) {
        // A real with no fraction that fits well inside the qint64 range becomes an integer: "3.0"
        // gives 3, "3.5" stays 3.5, and 1e19 stays a double because it is above the bound.
        if (real == std::floor(real) && std::fabs(real) < 9.2e18)
            return qint64(real);
        return real;
    }
    return {};
}

QString textOfNumber(const QVariant &stored)
{
    // Integers print in full; reals use 15 significant digits, so 2.5 prints as "2.5" and 0.1 as
    // "0.1".
    if (stored.typeId() == QMetaType::LongLong)
        return QString::number(stored.toLongLong());
    return QString::number(stored.toDouble(), 'g', 15);
}

// A whole number that a 64-bit integer holds exactly as it was given, or nothing: a real is cut
// toward zero, and one outside the range is refused rather than wrapped.
std::optional<qint64> integerOfReal(double real)
{
    // Both bounds are 2^63. The lower one is allowed because it is exactly qint64's minimum; the
    // upper one is not, since qint64 tops out at 2^63 - 1. For example, 2.9 gives 2, -2.9 gives
    // -2, and 1e19 or infinity give nothing.
    if (!std::isfinite(real) || real < -9223372036854775808.0 || real >= 9223372036854775808.0)
        return std::nullopt;
    return qint64(real);
}

// The value as a 64-bit integer; `unsignedTarget` lets an unsigned 64-bit value keep its bits.
std::optional<qint64> toInteger(const QVariant &value, bool unsignedTarget)
{
    const int typeId = value.typeId();
    // A date counts as its milliseconds since 1970; an invalid date is no integer.
    if (typeId == QMetaType::QDateTime) {
        if (!value.toDateTime().isValid())
            return std::nullopt;
        return value.toDateTime().toMSecsSinceEpoch();
    }
    // Above qint64's maximum, an unsigned value is refused unless the target is unsigned. In that
    // case its bits are kept: 2^64 - 1 becomes -1, and fromStorage's quint64 cast turns it back.
    if (typeId == QMetaType::ULongLong || typeId == QMetaType::ULong) {
        const quint64 number = value.toULongLong();
        if (!unsignedTarget && number > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(number);
    }
    // Checked before isNumberType, which also lists Double and Float, so reals are truncated with
    // a range check rather than read by toLongLong.
    if (isFloatingType(typeId))
        return integerOfReal(value.toDouble());
    if (isNumberType(typeId))
        return value.toLongLong();
    // Text counts when it reads as a number: "12" gives 12, "12.7" is truncated to 12, and "abc"
    // gives nothing.
    if (typeId == QMetaType::QString || typeId == QMetaType::QByteArray) {
        const QVariant number = numberFromText(value.toString());
        if (number.typeId() == QMetaType::LongLong)
            return number.toLongLong();
        if (number.typeId() == QMetaType::Double)
            return integerOfReal(number.toDouble());
    }
    return std::nullopt;
}

double toReal(const QVariant &value, bool *ok)
{
    const int typeId = value.typeId();
    if (typeId == QMetaType::ULongLong) {
        *ok = true;
        return double(value.toULongLong());
    }
    if (isNumberType(typeId)) {
        *ok = true;
        return value.toDouble();
    }
    // Text that reads as an integer comes back widened to double: "7" gives 7.0; `ok` is false
    // when the text is no number.
    if (typeId == QMetaType::QString || typeId == QMetaType::QByteArray) {
        const QVariant number = numberFromText(value.toString());
        *ok = number.isValid();
        return number.toDouble();
    }
    *ok = false;
    return 0;
}

} // namespace

bool KDStoreValue::isInteger(const QVariant &stored)
{
    return stored.typeId() == QMetaType::LongLong;
}

bool KDStoreValue::isReal(const QVariant &stored)
{
    return stored.typeId() == QMetaType::Double;
}

bool KDStoreValue::isText(const QVariant &stored)
{
    return stored.typeId() == QMetaType::QString;
}

KDDatabaseError KDStoreValue::toStorage(KDAttributeType type, const QVariant &value, QVariant *stored)
{
    *stored = QVariant();
    // Nil passes for every attribute type and stores NULL without error.
    if (!value.isValid() || value.isNull())
        return KDDatabaseError();
    // The message names the value, its Qt type name and the reason, e.g. "abc (QString): not a
    // whole number the attribute can hold".
    auto refused = [&](const char *why) {
        return KDDatabaseError(KDDatabaseError::InvalidValue,
                               QStringLiteral("%1 (%2): %3").arg(value.toString(), QString::fromLatin1(value.typeName()),
                                                                  QString::fromLatin1(why)));
    };
    // Shared by all integer kinds. The range check runs after conversion, so 40000 written to an
    // Integer16 is refused rather than wrapped.
    auto integerWithin = [&](qint64 low, qint64 high, bool unsignedTarget) {
        const std::optional<qint64> integer = toInteger(value, unsignedTarget);
        if (!integer)
            return refused("not a whole number the attribute can hold");
        if (*integer < low || *integer > high)
            return refused("outside the attribute's range");
        *stored = *integer;
        return KDDatabaseError();
    };
    switch (type) {
    case KDAttributeType::String:
        if (value.typeId() == QMetaType::QString && value.toString().isNull())
            return KDDatabaseError(); // a null QString is nil
        // Anything Qt can turn into text is accepted, numbers included (42 stores "42"). Dates are
        // excluded so that they are not stored as formatted strings.
        if (!value.canConvert<QString>() || value.typeId() == QMetaType::QDateTime)
            return refused("not a text");
        *stored = nonNullText(value.toString());
        return KDDatabaseError();
    case KDAttributeType::Date:
        // Only a QDateTime is accepted, not a millisecond count. An invalid QDateTime passes
        // without error and leaves NULL.
        if (value.typeId() != QMetaType::QDateTime)
            return refused("not a date");
        if (value.toDateTime().isValid())
            *stored = qint64(value.toDateTime().toMSecsSinceEpoch());
        return KDDatabaseError();
    case KDAttributeType::Integer16:
        return integerWithin(std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max(), false);
    case KDAttributeType::Integer32:
        return integerWithin(std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max(), false);
    case KDAttributeType::Integer64:
    case KDAttributeType::ObjectKey:
        return integerWithin(std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(), false);
    case KDAttributeType::UnsignedInteger64:
        // Same range as Integer64, but with the unsigned flag, so a quint64 above 2^63 - 1 is
        // stored by its bits as a negative qint64 instead of being refused.
        return integerWithin(std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(), true);
    case KDAttributeType::Boolean: {
        if (value.typeId() == QMetaType::Bool) {
            *stored = qint64(value.toBool());
            return KDDatabaseError();
        }
        // Any whole number is a truth value, and any non-zero one stores 1. The unsigned flag
        // keeps a large quint64 from being refused, and text "0.4" truncates to 0 and so stores 0.
        const std::optional<qint64> integer = toInteger(value, true);
        if (!integer)
            return refused("not a truth value");
        *stored = qint64(*integer != 0);
        return KDDatabaseError();
    }
    case KDAttributeType::Float:
    case KDAttributeType::Double: {
        bool converted = false;
        const double real = toReal(value, &converted);
        if (!converted)
            return refused("not a number");
        // NaN is refused: SQLite would keep it as NULL, so it would not read the same after a save.
        if (std::isnan(real))
            return refused("not a number");
        // Infinities pass for both kinds. A finite value beyond float's largest, such as 1e39, is
        // refused only for Float.
        if (type == KDAttributeType::Float && std::isfinite(real) && std::fabs(real) > double(std::numeric_limits<float>::max()))
            return refused("outside the attribute's range");
        *stored = type == KDAttributeType::Float ? double(float(real)) : real;
        return KDDatabaseError();
    }
    }
    return refused("unknown attribute kind");
}

QVariant KDStoreValue::natural(const QVariant &value)
{
    // Every number becomes a qint64 or a double and booleans become 0 or 1. Any other type,
    // QByteArray included, becomes its text, and an invalid date gives NULL.
    if (!value.isValid() || value.isNull())
        return {};
    const int typeId = value.typeId();
    if (typeId == QMetaType::QDateTime)
        return value.toDateTime().isValid() ? QVariant(qint64(value.toDateTime().toMSecsSinceEpoch())) : QVariant();
    if (typeId == QMetaType::Bool)
        return qint64(value.toBool());
    // A quint64 above 2^63 - 1 keeps its bits as a negative qint64, matching how UnsignedInteger64
    // stores it.
    if (typeId == QMetaType::ULongLong)
        return qint64(value.toULongLong());
    if (isFloatingType(typeId))
        return value.toDouble();
    if (isNumberType(typeId))
        return value.toLongLong();
    return nonNullText(value.toString());
}

QVariant KDStoreValue::toComparable(KDAttributeType type, const QVariant &value)
{
    // Unlike toStorage, nothing is refused here: a value that does not fit the column's affinity
    // stays in its own storage class, and compare orders it among the rest.
    const QVariant plain = natural(value);
    if (!plain.isValid())
        return {};
    switch (type) {
    case KDAttributeType::String:
        // Text affinity: numbers compared with a text column are compared as their text.
        return isText(plain) ? plain : QVariant(textOfNumber(plain));
    case KDAttributeType::Float:
    case KDAttributeType::Double:
    case KDAttributeType::Date:
    case KDAttributeType::Integer16:
    case KDAttributeType::Integer32:
    case KDAttributeType::Integer64:
    case KDAttributeType::UnsignedInteger64:
    case KDAttributeType::Boolean:
    case KDAttributeType::ObjectKey:
        if (isText(plain)) {
            // Numeric affinity: a text that reads as a number is compared as that number.
            const QVariant number = numberFromText(plain.toString());
            return number.isValid() ? number : plain;
        }
        return plain;
    }
    return plain;
}

QVariant KDStoreValue::fromStorage(KDAttributeType type, const QVariant &stored)
{
    if (!stored.isValid() || stored.isNull())
        return {};
    switch (type) {
    case KDAttributeType::String:
        return stored.toString();
    case KDAttributeType::Date:
        // An instant, in UTC: building a local-time QDateTime costs a time-zone lookup per value.
        return QDateTime::fromMSecsSinceEpoch(stored.toLongLong(), Qt::UTC);
    case KDAttributeType::Integer16:
        // Integer16 and Integer32 both read as int; the narrowing cast keeps the value exactly
        // when it fits the attribute's width, as toStorage ensures for values it wrote.
        return int(qint16(stored.toLongLong()));
    case KDAttributeType::Integer32:
        return int(qint32(stored.toLongLong()));
    case KDAttributeType::Integer64:
    case KDAttributeType::ObjectKey:
        return stored.toLongLong();
    case KDAttributeType::UnsignedInteger64:
        // Reinterprets the bits, undoing toStorage's unsigned handling: a stored -1 reads as 2^64
        // - 1.
        return quint64(stored.toLongLong());
    case KDAttributeType::Float:
        return float(stored.toDouble());
    case KDAttributeType::Double:
        return stored.toDouble();
    case KDAttributeType::Boolean:
        // Any non-zero stored integer reads as true.
        return stored.toLongLong() != 0;
    }
    return {};
}

QVariant KDStoreValue::fromSql(KDAttributeType type, const QVariant &sqlValue)
{
    // SQLite can return a value in a storage class other than the attribute's, such as a real or a
    // text in an integer column; each branch folds it into the attribute's stored form.
    if (!sqlValue.isValid() || sqlValue.isNull())
        return {};
    switch (type) {
    case KDAttributeType::String:
        return nonNullText(sqlValue.toString());
    case KDAttributeType::Float:
    case KDAttributeType::Double:
        return sqlValue.toDouble();
    default:
        // For integer kinds, a real is truncated toward zero (3.9 gives 3), and a text is read
        // through numberFromText. A text that is no number gives NULL.
        if (sqlValue.typeId() == QMetaType::Double)
            return qint64(sqlValue.toDouble());
        if (sqlValue.typeId() == QMetaType::QString) {
            const QVariant number = numberFromText(sqlValue.toString());
            return number.isValid() ? QVariant(number.toLongLong()) : QVariant();
        }
        return sqlValue.toLongLong();
    }
}

int KDStoreValue::compare(const QVariant &a, const QVariant &b)
{
    const bool aText = isText(a);
    const bool bText = isText(b);
    // The class decides first: any number sorts before any text, whatever their values.
    if (aText != bText)
        return aText ? 1 : -1; // numbers sort before text
    if (aText) {
        // Code-point order, as SQLite's binary collation over UTF-8 gives.
        const QByteArray x = a.toString().toUtf8();
        const QByteArray y = b.toString().toUtf8();
        const int common = int(std::min(x.size(), y.size()));
        const int c = std::memcmp(x.constData(), y.constData(), size_t(common));
        if (c != 0)
            return c < 0 ? -1 : 1;
        // On a shared prefix the shorter text sorts first: "ab" comes before "abc".
        return x.size() == y.size() ? 0 : (x.size() < y.size() ? -1 : 1);
    }
    // Two integers are compared exactly, without any conversion to floating point.
    if (isInteger(a) && isInteger(b)) {
        const qint64 x = a.toLongLong();
        const qint64 y = b.toLongLong();
        return x == y ? 0 : (x < y ? -1 : 1);
    }
    // A mixed integer and real are compared after widening both to long double; where that type is
    // wider than double, large integers keep more precision.
    const long double x = isInteger(a) ? (long double)a.toLongLong() : (long double)a.toDouble();
    const long double y = isInteger(b) ? (long double)b.toLongLong() : (long double)b.toDouble();
    return x == y ? 0 : (x < y ? -1 : 1);
}

qint64 KDStoreValue::length(const QVariant &stored)
{
    if (!stored.isValid() || stored.isNull())
        return 0;
    // A number is measured by its text form: 2.5 gives 3 and -12 gives 3.
    const QString text = isText(stored) ? stored.toString() : textOfNumber(stored);
    qint64 count = 0;
    for (int i = 0; i < text.size(); ++i) {
        // A surrogate pair counts as one character, as SQLite counts code points, so an emoji
        // counts 1; an unpaired surrogate counts alone.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        ++count;
    }
    return count;
}
