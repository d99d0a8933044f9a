/*
 * Formats a printf-style string against a list of QVariants in two passes: parse collects every
 * conversion into Spec records and rejects the whole format on any malformed or unknown one, then
 * format converts each referenced argument and stitches it between the literal stretches,
 * collapsing "%%" to "%". convert checks the argument's type against the conversion, and pad
 * applies the width and the '-' and '0' flags. signature reuses parse to reduce a format to one
 * kind letter per argument position.
 */
#include "platform/Format.h"

#include <QLocale>

#include <vector>

namespace {

struct Spec {
    int argument = 0;     // zero-based argument index
    QChar kind;           // '@', 'd', 'u', 'f'
    QString flags;
    int width = -1;
    int precision = -1;
    qsizetype start = 0;  // position of '%'
    qsizetype length = 0; // length of the whole conversion
};

// Parses every conversion; false when one is malformed or unknown.
bool parse(const QString &format, std::vector<Spec> &specs)
{
    // Positional and sequential conversions may not be mixed; both flags are checked once, after
    // the whole string.
    int nextArgument = 0;
    bool sawPositional = false;
    bool sawSequential = false;
    const qsizetype n = format.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (format[i] != QLatin1Char('%'))
            continue;
        Spec spec;
        spec.start = i;
        qsizetype j = i + 1;
        // A lone '%' at the very end is malformed.
        if (j >= n)
            return false;
        if (format[j] == QLatin1Char('%')) {
            i = j;
            continue;
        }
        // Positional "n$".
        qsizetype k = j;
        int number = 0;
        // Digits are read here only to test for "n$"; the cap keeps a long run of digits from
        // overflowing.
        while (k < n && format[k].isDigit() && number < 1000)
            number = number * 10 + format[k++].digitValue();
        // Without '$' the digits stay unread and are parsed below as the width: "%5d" takes the
        // next argument with width 5.
        if (k < n && k > j && format[k] == QLatin1Char('$')) {
            if (number < 1)
                return false;
            spec.argument = number - 1;
            sawPositional = true;
            j = k + 1;
        } else {
            spec.argument = nextArgument++;
            sawSequential = true;
        }
        while (j < n && QStringLiteral("-+ 0#").contains(format[j]))
            spec.flags.append(format[j++]);
        if (j < n && format[j].isDigit()) {
            spec.width = 0;
            // The loop stops once the width reaches 1000 and the check further down rejects it:
            // "%1234d" reads 1234 and fails.
            while (j < n && format[j].isDigit() && spec.width < 1000)
                spec.width = spec.width * 10 + format[j++].digitValue();
        }
        if (j < n && format[j] == QLatin1Char('.')) {
            ++j;
            spec.precision = 0;
            while (j < n && format[j].isDigit() && spec.precision < 100)
                spec.precision = spec.precision * 10 + format[j++].digitValue();
        }
        int longs = 0;
        // At most two 'l' are taken; a third becomes the conversion letter and is rejected.
        while (j < n && format[j] == QLatin1Char('l') && longs < 2) {
            ++longs;
            ++j;
        }
        if (j >= n)
            return false;
        const QChar c = format[j];
        // '@' takes neither a length nor a precision, 'f' takes no length, and 'i' is treated as
        // 'd'.
        if (c == QLatin1Char('@') && longs == 0 && spec.precision < 0)
            spec.kind = QLatin1Char('@');
        else if (c == QLatin1Char('d') || c == QLatin1Char('i'))
            spec.kind = QLatin1Char('d');
        else if (c == QLatin1Char('u'))
            spec.kind = QLatin1Char('u');
        else if (c == QLatin1Char('f') && longs == 0)
            spec.kind = QLatin1Char('f');
        else
            return false;
        if (spec.width > 999 || spec.precision > 99)
            return false;
        // Spans from '%' through the conversion letter, so format can copy the literal text around
        // it.
        spec.length = j - i + 1;
        specs.push_back(spec);
        i = j;
    }
    // A format such as "%1$@ %d" mixes both styles and is rejected here.
    return !(sawPositional && sawSequential);
}

bool isInteger(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    // A bool counts as an integer, so it prints 1 or 0 under "%d".
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

bool isNumber(const QVariant &v)
{
    return isInteger(v) || v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

QString describe(const QVariant &v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return QString::number(v.toDouble(), 'g', 15);
    // An invalid QVariant, one holding no value, prints as "(null)".
    if (!v.isValid())
        return QStringLiteral("(null)");
    return v.toString();
}

QString pad(QString text, const Spec &spec)
{
    if (spec.width <= text.size())
        return text;
    const qsizetype fill = spec.width - text.size();
    if (spec.flags.contains(QLatin1Char('-')))
        return text + QString(fill, QLatin1Char(' '));
    // Zero fill applies to numbers only and goes after a leading sign: "-5" at width 5 gives fill
    // 3 and becomes "-0005".
    if (spec.flags.contains(QLatin1Char('0')) && spec.kind != QLatin1Char('@')) {
        const bool sign = !text.isEmpty() && (text[0] == QLatin1Char('-') || text[0] == QLatin1Char('+'));
        return sign ? text.left(1) + QString(fill, QLatin1Char('0')) + text.mid(1)
                    : QString(fill, QLatin1Char('0')) + text;
    }
    return QString(fill, QLatin1Char(' ')) + text;
}

std::optional<QString> convert(const Spec &spec, const QVariant &v)
{
    QString text;
    if (spec.kind == QLatin1Char('@')) {
        text = describe(v);
    } else if (spec.kind == QLatin1Char('d') || spec.kind == QLatin1Char('u')) {
        if (!isInteger(v))
            return std::nullopt;
        // Only a ULongLong is read as unsigned, so its values above the signed range keep their
        // digits.
        if (spec.kind == QLatin1Char('u') && v.typeId() == QMetaType::ULongLong)
            text = QString::number(v.toULongLong());
        else
            text = QString::number(v.toLongLong());
        if (spec.flags.contains(QLatin1Char('+')) && !text.startsWith(QLatin1Char('-')))
            text.prepend(QLatin1Char('+'));
    } else {
        if (!isNumber(v))
            return std::nullopt;
        // Without a precision six decimals are written, as printf does.
        text = QString::number(v.toDouble(), 'f', spec.precision < 0 ? 6 : spec.precision);
        if (spec.flags.contains(QLatin1Char('+')) && !text.startsWith(QLatin1Char('-')))
            text.prepend(QLatin1Char('+'));
    }
    return pad(text, spec);
}

} // namespace

namespace Format {

std::optional<QString> format(const QString &format, const QVariantList &arguments)
{
    std::vector<Spec> specs;
    if (!parse(format, specs))
        return std::nullopt;
    QString out;
    out.reserve(format.size() + 16);
    qsizetype cursor = 0;
    for (const Spec &spec : specs) {
        // A conversion past the last argument fails; arguments that no conversion uses are
        // allowed.
        if (spec.argument >= arguments.size())
            return std::nullopt;
        const std::optional<QString> text = convert(spec, arguments.at(spec.argument));
        if (!text)
            return std::nullopt;
        // parse skipped every "%%" pair, so they sit only in the literal stretches and are
        // collapsed here.
        out += format.mid(cursor, spec.start - cursor).replace(QStringLiteral("%%"), QStringLiteral("%"));
        out += *text;
        cursor = spec.start + spec.length;
    }
    out += format.mid(cursor).replace(QStringLiteral("%%"), QStringLiteral("%"));
    return out;
}

QString formatOr(const QString &fmt, const QVariantList &arguments, const QString &fallback)
{
    const std::optional<QString> text = format(fmt, arguments);
    return text ? *text : fallback;
}

std::optional<QString> signature(const QString &fmt)
{
    std::vector<Spec> specs;
    if (!parse(fmt, specs))
        return std::nullopt;
    QString kinds;
    for (const Spec &spec : specs) {
        // Positions that no conversion names stay '?': "%2$@" gives "?@".
        if (kinds.size() <= spec.argument)
            kinds.resize(spec.argument + 1, QLatin1Char('?'));
        // 'u' and 'd' both take integers, so they share one letter and formats differing only
        // there stay interchangeable.
        const QChar kind = spec.kind == QLatin1Char('u') ? QLatin1Char('d') : spec.kind;
        // One position used with two kinds, as in "%1$@ %1$d", has no signature.
        if (kinds[spec.argument] != QLatin1Char('?') && kinds[spec.argument] != kind)
            return std::nullopt;
        kinds[spec.argument] = kind;
    }
    return kinds;
}

} // namespace Format
