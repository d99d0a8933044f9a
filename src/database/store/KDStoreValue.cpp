#include "database/store/KDStoreValue.h"

#include <QDateTime>
#include <QString>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// A text that is empty but not nil (a null QString would be bound to SQL as NULL).
QString nonNullText(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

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
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    bool ok = false;
    const qint64 integer = trimmed.toLongLong(&ok);
    if (ok)
        return integer;
    const double real = trimmed.toDouble(&ok);
    if (ok && std::isfinite(real)) {
        if (real == std::floor(real) && std::fabs(real) < 9.2e18)
            return qint64(real);
        return real;
    }
    return {};
}

QString textOfNumber(const QVariant &stored)
{
    if (stored.typeId() == QMetaType::LongLong)
        return QString::number(stored.toLongLong());
    return QString::number(stored.toDouble(), 'g', 15);
}

qint64 toInteger(const QVariant &value, bool *ok)
{
    const int typeId = value.typeId();
    if (typeId == QMetaType::QDateTime) {
        *ok = value.toDateTime().isValid();
        return value.toDateTime().toMSecsSinceEpoch();
    }
    if (typeId == QMetaType::ULongLong) {
        *ok = true;
        return qint64(value.toULongLong());
    }
    if (isFloatingType(typeId)) {
        const double d = value.toDouble();
        *ok = std::isfinite(d);
        return *ok ? qint64(d) : 0;
    }
    if (isNumberType(typeId)) {
        *ok = true;
        return value.toLongLong();
    }
    if (typeId == QMetaType::QString || typeId == QMetaType::QByteArray) {
        const QVariant number = numberFromText(value.toString());
        *ok = number.isValid();
        return number.toLongLong();
    }
    *ok = false;
    return 0;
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

QVariant KDStoreValue::toStorage(KDAttributeType type, const QVariant &value, bool *ok)
{
    bool converted = true;
    QVariant result;
    if (value.isValid() && !value.isNull()) {
        switch (type) {
        case KDAttributeType::String:
            if (value.typeId() == QMetaType::QString && value.toString().isNull())
                break; // a null QString is nil
            if (value.canConvert<QString>() && value.typeId() != QMetaType::QDateTime)
                result = nonNullText(value.toString());
            else
                converted = false;
            break;
        case KDAttributeType::Date:
            if (value.typeId() == QMetaType::QDateTime) {
                const QDateTime date = value.toDateTime();
                if (date.isValid())
                    result = qint64(date.toMSecsSinceEpoch());
            } else {
                converted = false;
            }
            break;
        case KDAttributeType::Integer16: {
            const qint64 integer = toInteger(value, &converted);
            if (converted)
                result = qint64(qint16(integer));
            break;
        }
        case KDAttributeType::Integer32: {
            const qint64 integer = toInteger(value, &converted);
            if (converted)
                result = qint64(qint32(integer));
            break;
        }
        case KDAttributeType::Integer64:
        case KDAttributeType::UnsignedInteger64:
        case KDAttributeType::ObjectKey: {
            const qint64 integer = toInteger(value, &converted);
            if (converted)
                result = integer;
            break;
        }
        case KDAttributeType::Boolean: {
            const qint64 integer = value.typeId() == QMetaType::Bool ? qint64(value.toBool()) : toInteger(value, &converted);
            if (converted)
                result = qint64(integer != 0);
            break;
        }
        case KDAttributeType::Float: {
            const double real = toReal(value, &converted);
            if (converted)
                result = double(float(real));
            break;
        }
        case KDAttributeType::Double: {
            const double real = toReal(value, &converted);
            if (converted)
                result = real;
            break;
        }
        }
    }
    if (ok)
        *ok = converted;
    return result;
}

QVariant KDStoreValue::natural(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    const int typeId = value.typeId();
    if (typeId == QMetaType::QDateTime)
        return value.toDateTime().isValid() ? QVariant(qint64(value.toDateTime().toMSecsSinceEpoch())) : QVariant();
    if (typeId == QMetaType::Bool)
        return qint64(value.toBool());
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
        return int(qint16(stored.toLongLong()));
    case KDAttributeType::Integer32:
        return int(qint32(stored.toLongLong()));
    case KDAttributeType::Integer64:
    case KDAttributeType::ObjectKey:
        return stored.toLongLong();
    case KDAttributeType::UnsignedInteger64:
        return quint64(stored.toLongLong());
    case KDAttributeType::Float:
        return float(stored.toDouble());
    case KDAttributeType::Double:
        return stored.toDouble();
    case KDAttributeType::Boolean:
        return stored.toLongLong() != 0;
    }
    return {};
}

QVariant KDStoreValue::fromSql(KDAttributeType type, const QVariant &sqlValue)
{
    if (!sqlValue.isValid() || sqlValue.isNull())
        return {};
    switch (type) {
    case KDAttributeType::String:
        return nonNullText(sqlValue.toString());
    case KDAttributeType::Float:
    case KDAttributeType::Double:
        return sqlValue.toDouble();
    default:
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
        return x.size() == y.size() ? 0 : (x.size() < y.size() ? -1 : 1);
    }
    if (isInteger(a) && isInteger(b)) {
        const qint64 x = a.toLongLong();
        const qint64 y = b.toLongLong();
        return x == y ? 0 : (x < y ? -1 : 1);
    }
    const long double x = isInteger(a) ? (long double)a.toLongLong() : (long double)a.toDouble();
    const long double y = isInteger(b) ? (long double)b.toLongLong() : (long double)b.toDouble();
    return x == y ? 0 : (x < y ? -1 : 1);
}

qint64 KDStoreValue::length(const QVariant &stored)
{
    if (!stored.isValid() || stored.isNull())
        return 0;
    const QString text = isText(stored) ? stored.toString() : textOfNumber(stored);
    qint64 count = 0;
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        ++count;
    }
    return count;
}
