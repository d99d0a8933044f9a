/*
 * Turns the text values of a style sheet into typed values, then fits those values to the type a
 * property or method argument needs. `convert` tries a fixed order of rules on each text:
 * function, nil, variable, image, colour, enumeration name, boolean word, number. Variables are
 * resolved recursively through the processor's variable table, and images are loaded through the
 * processor's bundle. Both are memoised in `m_variableCache` and `m_imageCache`, which live as
 * long as the converter. `convertToType` then adapts a converted value to a `QMetaType`,
 * range-checking numbers, mapping nil to empty objects and building rectangles, sizes, points,
 * margins and fonts from lists. Every failure comes back as a readable reason through a `problem`
 * out-parameter instead of stopping.
 */
#include "stylesheet/KDStyleSheetArgumentConverter.h"

#include "platform/Bundle.h"
#include "platform/DeviceProfile.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "stylesheet/KDStyleSheetArgumentHelper.h"
#include "stylesheet/KDStyleSheetArgumentProcessor.h"
#include "stylesheet/KDStyleSheetTools.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QMargins>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QRegularExpression>
#include <QSize>
#include <QVariantMap>

#include <cfloat>
#include <climits>
#include <cmath>

namespace {

// Wraps a text in double quotes for messages, cutting it to its first 60 characters plus "..." so
// a long value cannot flood a warning.
QString quoted(const QString &text)
{
    constexpr qsizetype shown = 60;
    return QLatin1Char('"') + (text.size() > shown ? text.left(shown) + QStringLiteral("...") : text) + QLatin1Char('"');
}

// Only int, long long and double count as numbers; a bool, a string or an invalid variant does
// not.
bool isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

bool isNumberOrBool(const QVariant &value)
{
    return isNumber(value) || value.typeId() == QMetaType::Bool;
}

// Stores `value` as integer type T, returning false when it does not fit. A bool gives 0 or 1. An
// integer is range-checked against T, so -1 fails for any unsigned T.
template <typename T>
bool integerInRange(const QVariant &value, T *out)
{
    if (value.typeId() == QMetaType::Bool) {
        *out = value.toBool() ? 1 : 0;
        return true;
    }
    if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int) {
        const qlonglong v = value.toLongLong();
        if constexpr (std::is_unsigned_v<T>) {
            if (v < 0 || static_cast<unsigned long long>(v) > std::numeric_limits<T>::max())
                return false;
        } else {
            if (v < static_cast<qlonglong>(std::numeric_limits<T>::min()) || v > static_cast<qlonglong>(std::numeric_limits<T>::max()))
                return false;
        }
        *out = static_cast<T>(v);
        return true;
    }
    // Any other value, in practice a double, is truncated toward zero (2.9 gives 2, -2.9 gives
    // -2). It fits when it is finite, not below T's minimum and below T's maximum plus one.
    const double d = std::trunc(value.toDouble());
    if (!std::isfinite(d) || d < static_cast<double>(std::numeric_limits<T>::min())
        || d >= static_cast<double>(std::numeric_limits<T>::max()) + 1.0)
        return false;
    *out = static_cast<T>(d);
    return true;
}

// Falls back to "unknown type" because a metatype's name may be null.
QString typeDescription(QMetaType type)
{
    return QString::fromLatin1(type.name() ? type.name() : "unknown type");
}

// Capture 1 is the text before "(" and capture 2 the text inside the final ")". For example,
// "pattern(wood.png)" gives "pattern" and "wood.png". Only spaces, not tabs, may surround the
// call.
const QRegularExpression &functionExpression()
{
    static const QRegularExpression expression(QStringLiteral("^[ ]*(.+)\\((.+)\\)[ ]*$"),
                                               QRegularExpression::CaseInsensitiveOption);
    return expression;
}

// Accepts an optional sign, digits with or without thousands commas in groups of three, and an
// optional decimal part. "1,234.5", "12" and ".5" match, as do "-" and "", which `convert` filters
// out.
const QRegularExpression &numberExpression()
{
    static const QRegularExpression expression(QStringLiteral("^[+-]?(?:\\d{1,3}(?:,\\d{3})+|\\d*)(?:\\.\\d*)?$"));
    return expression;
}

} // namespace

// The converter reads enumeration names, variables and the bundle through this processor at each
// call.
KDStyleSheetArgumentConverter::KDStyleSheetArgumentConverter(KDStyleSheetArgumentProcessor *processor)
    : m_processor(processor)
{
}

// The public entry point: it lets `problem` be null, whereas `convert` writes to its `problem`
// unconditionally.
QVariant KDStyleSheetArgumentConverter::convertArgumentToObject(const QString &text, QString *problem)
{
    QString reason;
    const QVariant value = convert(text, &reason);
    if (problem)
        *problem = reason;
    return value;
}

// The first rule that matches decides the kind, so a text is never read two ways. An enumeration
// named "yes" stays an enumeration, and "pattern(x.png)" is never treated as an image path.
QVariant KDStyleSheetArgumentConverter::convert(const QString &text, QString *problem)
{
    problem->clear();
    QString functionProblem;
    // A function is used only when it yields a value. Otherwise the text falls through the other
    // rules, and the function's reason is kept for the final message.
    if (const std::optional<KDStyleSheetArgumentValue> function = checkArgumentForFunctions(text)) {
        const QVariant value = applyMethodForArgumentValue(*function, &functionProblem);
        if (value.isValid())
            return value;
    }
    // "nil" is returned as an invalid QVariant with no problem, which `convertToType` reads as
    // "clear the value".
    if (text == QLatin1String("nil"))
        return QVariant();
    if (text.startsWith(QLatin1Char('$')))
        return variableValue(text, problem);
    if (text.endsWith(QStringLiteral(".png"))) {
        const QImage image = getImageForPath(text, problem);
        return image.isNull() ? QVariant() : QVariant(image);
    }
    // Any text starting with "0x" (in either case) is handed to the colour parser, whatever
    // follows.
    if (text.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive))
        return KDStyleSheetArgumentHelper::colorFromString(text);
    // Enumeration names come from the processor's table and are tested before the boolean words
    // and numbers, so they take precedence.
    const auto enumValue = m_processor->enumsDict().constFind(text);
    if (enumValue != m_processor->enumsDict().constEnd())
        return *enumValue;
    // The boolean words are compared case-insensitively, so "Y", "YES" and "True" all give true.
    const QString lower = text.toLower();
    if (lower == QLatin1String("t") || lower == QLatin1String("y") || lower == QLatin1String("true") || lower == QLatin1String("yes"))
        return true;
    if (lower == QLatin1String("f") || lower == QLatin1String("n") || lower == QLatin1String("false") || lower == QLatin1String("no"))
        return false;
    // The digit test rejects the matches without digits, such as "-", "." and "+.", which would
    // otherwise become numbers.
    if (numberExpression().match(text).hasMatch() && std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); })) {
        QString digits = text;
        digits.remove(QLatin1Char(','));
        bool ok = false;
        // Text with no decimal point becomes an int when it fits and a long long otherwise.
        // "1,234" gives int 1234; "3000000000" gives a long long.
        if (!digits.contains(QLatin1Char('.'))) {
            const qlonglong integer = digits.toLongLong(&ok);
            if (ok)
                return integer >= INT_MIN && integer <= INT_MAX ? QVariant(static_cast<int>(integer)) : QVariant(integer);
        }
        // Text with a decimal point, or an integer too long for a long long, is read as a double.
        // It is reported as out of range only when that read fails or is not finite.
        const double real = digits.toDouble(&ok);
        if (ok && std::isfinite(real))
            return real;
        *problem = QStringLiteral("%1 is a number out of range").arg(quoted(text));
        return QVariant();
    }
    *problem = functionProblem.isEmpty()
        ? QStringLiteral("%1 is no value (colour, image, number, boolean, enumeration name, variable or nil)").arg(quoted(text))
        : functionProblem;
    return QVariant();
}

// Resolves "$name" by converting the variable's raw text with `convert`, so a variable may hold
// any value kind, including another variable.
QVariant KDStyleSheetArgumentConverter::variableValue(const QString &name, QString *problem)
{
    const auto cached = m_variableCache.constFind(name);
    if (cached != m_variableCache.constEnd())
        return *cached;
    // `m_resolving` holds the chain being resolved. With $a = "$b" and $b = "$a", resolving $a
    // reaches $a again and reports "variables refer to each other ($a > $b > $a)".
    if (m_resolving.contains(name)) {
        *problem = QStringLiteral("variables refer to each other (%1)").arg((m_resolving + QStringList{name}).join(QStringLiteral(" > ")));
        return QVariant();
    }
    // Bounds the chain length even without a cycle, so recursion depth stays limited.
    if (m_resolving.size() >= kMaxVariableDepth) {
        *problem = QStringLiteral("variables refer to variables more than %1 deep").arg(kMaxVariableDepth);
        return QVariant();
    }
    const auto raw = m_processor->variablesDict().constFind(name);
    if (raw == m_processor->variablesDict().constEnd()) {
        *problem = QStringLiteral("unknown variable %1").arg(quoted(name));
        return QVariant();
    }
    // Only a scalar, which loads as a string, can be converted; a variable whose body is a YAML
    // list or map is refused.
    if (raw->typeId() != QMetaType::QString) {
        *problem = QStringLiteral("variable %1 holds a list or a map, not a value").arg(quoted(name));
        return QVariant();
    }
    // The name is pushed before the recursive conversion and popped after it, so `m_resolving`
    // always mirrors the current chain.
    m_resolving << name;
    const QVariant value = convert(raw->toString(), problem);
    m_resolving.removeLast();
    // Only valid results are cached. A failing variable, or one set to nil, is looked up and
    // reported again on each use.
    if (value.isValid())
        m_variableCache.insert(name, value);
    return value;
}

std::optional<KDStyleSheetArgumentValue> KDStyleSheetArgumentConverter::checkArgumentForFunctions(const QString &text) const
{
    // The expression can only match a text that ends in ")" (spaces aside) and holds a "(": checking
    // that first keeps long texts from costly backtracking.
    const QString right = text.trimmed();
    if (!right.endsWith(QLatin1Char(')')) || !right.contains(QLatin1Char('(')))
        return std::nullopt;
    const QRegularExpressionMatch match = functionExpression().match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // `KDStyleSheetArgumentValue` gets the whole match, the method name and the method argument,
    // in that order.
    return KDStyleSheetArgumentValue{match.captured(0), match.captured(1), match.captured(2)};
}

// Only "pattern(<name>.png)" is recognised, giving a brush that paints with the image. Any other
// function returns an invalid value with no problem, so `convert` goes on with its other rules.
QVariant KDStyleSheetArgumentConverter::applyMethodForArgumentValue(const KDStyleSheetArgumentValue &value, QString *problem)
{
    if (value.methodName != QLatin1String("pattern") || !value.methodArgument.endsWith(QStringLiteral(".png")))
        return QVariant();
    QString reason;
    const QImage image = getImageForPath(value.methodArgument, &reason);
    if (image.isNull()) {
        if (problem)
            *problem = QStringLiteral("pattern: %1").arg(reason);
        return QVariant();
    }
    return QBrush(image);
}

// Loads an image named by the sheet, optionally prefixed with cap insets such as "(5 4)
// button.png". The result and its reason are cached per text, screen class and scale.
QImage KDStyleSheetArgumentConverter::getImageForPath(const QString &text, QString *problem)
{
    const DeviceProfile profile = DeviceProfile::current();
    // Pads never use the tall variant; this profile cannot tell a pad, so it counts as a phone.
    const bool tallScreen = profile.screenSizePoints.height() > 480;
    const double scale = profile.screenScale;
    // The key includes the screen class and scale, so a profile change loads afresh instead of
    // returning an image picked for another screen.
    const QString cacheKey = text + QLatin1Char('|') + QString::number(tallScreen) + QLatin1Char('|') + QString::number(scale);
    const auto cached = m_imageCache.constFind(cacheKey);
    if (cached != m_imageCache.constEnd()) {
        if (problem)
            *problem = cached->problem;
        return cached->image;
    }

    QString reason;
    QString path = KDStyleSheetTools::trimSpacesAndTabs(text);
    QStringList caps;
    // Inset text counts only when it holds exactly 2 or 4 numbers separated by single spaces. With
    // any other count the caps are dropped, but the "(...)" prefix is still removed from the path.
    if (path.startsWith(QLatin1Char('('))) {
        const qsizetype close = path.indexOf(QLatin1Char(')'));
        if (close > 0) {
            const QStringList parts = path.mid(1, close - 1).split(QLatin1Char(' '));
            if (parts.size() == 2 || parts.size() == 4)
                caps = parts;
            path = KDStyleSheetTools::trimSpacesAndTabs(path.mid(close + 1));
        }
    }
    QList<double> capValues;
    for (const QString &cap : std::as_const(caps)) {
        bool ok = false;
        const double value = cap.toDouble(&ok);
        // Each inset must be a finite number from 0 to `kMaxCoordinate`. A single bad one drops
        // all caps and records a reason, yet the image still loads.
        if (!ok || !std::isfinite(value) || value < 0 || value > kMaxCoordinate) {
            reason = QStringLiteral("cap insets %1 are not numbers of points; image used without caps").arg(quoted(caps.join(QLatin1Char(' '))));
            capValues.clear();
            break;
        }
        capValues << value;
    }

    QImage image;
    const Bundle &bundle = m_processor->bundle();
    // An empty name, or one containing "..", is refused before the bundle is asked, so a sheet
    // cannot reach outside the bundle's image folders.
    if (path.isEmpty() || path.contains(QStringLiteral(".."))) {
        reason = QStringLiteral("%1 is no image name").arg(quoted(text));
    } else {
        if (tallScreen) {
            QString variant = path;
            if (variant.endsWith(QStringLiteral(".png")))
                variant.chop(4);
            const qsizetype retina = variant.indexOf(QStringLiteral("@2x"));
            if (retina >= 0)
                variant.insert(retina, QStringLiteral("-568h"));
            else
                variant += QStringLiteral("-568h@2x");
            const QString variantPath = bundle.pathForResource(variant, QStringLiteral("png"), QStringLiteral("images"));
            if (!variantPath.isEmpty()) {
                // The bundle is asked for the variant without "@2x" at the current scale. Failing
                // that, the variant file is read directly and marked as a 2x image.
                image = bundle.image(QString(variant).remove(QStringLiteral("@2x")), scale);
                if (image.isNull()) {
                    image = QImage(variantPath);
                    if (!image.isNull())
                        image.setDevicePixelRatio(2.0);
                }
            }
        }
        // When no tall variant exists, the ordinary name is tried through the bundle at the
        // current scale, then as a plain bundle resource path.
        if (image.isNull())
            image = bundle.image(path, scale);
        if (image.isNull()) {
            const QString plainPath = bundle.pathForResource(path, QString());
            if (!plainPath.isEmpty())
                image = QImage(plainPath);
        }
        if (image.isNull())
            reason = QStringLiteral("image %1 not found in the bundle").arg(quoted(path));
    }

    if (!image.isNull() && !capValues.isEmpty()) {
        const QSizeF size = image.deviceIndependentSize();
        QMarginsF insets;
        // With two values the caps leave one stretchable point. For a 20×10 image with "(5 4)",
        // the insets are left 5, top 4, right 20−5−1 = 14 and bottom 10−4−1 = 5. A zero cap leaves
        // its opposite side at 0.
        if (capValues.size() == 2) {
            // Stretchable: a left cap width and a top cap height; the one point after each stretches.
            const double left = std::trunc(capValues[0]);
            const double top = std::trunc(capValues[1]);
            insets = QMarginsF(left, top, left > 0 ? std::max(0.0, size.width() - left - 1) : 0,
                               top > 0 ? std::max(0.0, size.height() - top - 1) : 0);
        } else {
            // Four values are written top, left, bottom, right; `QMarginsF` takes left, top,
            // right, bottom, hence the reordering.
            insets = QMarginsF(capValues[1], capValues[0], capValues[3], capValues[2]);
        }
        image = KDStyleSheetArgumentHelper::imageWithCapInsets(image, insets);
    }
    if (image.isNull() && reason.isEmpty())
        reason = QStringLiteral("image %1 did not load").arg(quoted(text));
    // Failures are cached with their reason too, so a missing image is searched for only once per
    // screen class and scale.
    m_imageCache.insert(cacheKey, CachedImage{image, reason});
    if (problem)
        *problem = reason;
    return image;
}

// The types that `convertToType` builds from a list. The margin types have no core type id, so
// they are matched by metatype.
bool KDStyleSheetArgumentConverter::isStructureType(QMetaType type)
{
    switch (type.id()) {
    case QMetaType::QRect:
    case QMetaType::QRectF:
    case QMetaType::QSize:
    case QMetaType::QSizeF:
    case QMetaType::QPoint:
    case QMetaType::QPointF:
    case QMetaType::QFont:
        return true;
    default:
        return type == QMetaType::fromType<QMargins>() || type == QMetaType::fromType<QMarginsF>();
    }
}

// A list item used as a number must be a scalar. It is converted as any value, so "$gap" works,
// and it must give an int, long long or double within `kMaxCoordinate`. A bool is refused.
std::optional<double> KDStyleSheetArgumentConverter::numberItem(const QVariant &item, QString *problem)
{
    if (item.typeId() != QMetaType::QString) {
        *problem = QStringLiteral("a list inside the list where a number belongs");
        return std::nullopt;
    }
    QString reason;
    const QVariant value = convert(item.toString(), &reason);
    if (!isNumber(value)) {
        *problem = reason.isEmpty() ? QStringLiteral("%1 is not a number").arg(quoted(item.toString())) : reason;
        return std::nullopt;
    }
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::fabs(number) > kMaxCoordinate) {
        *problem = QStringLiteral("%1 lies beyond %2 points").arg(quoted(item.toString())).arg(kMaxCoordinate);
        return std::nullopt;
    }
    return number;
}

// Builds a font from [family, size, traits...], or a rectangle, margins, size or point from a list
// of exactly 4 or 2 numbers.
bool KDStyleSheetArgumentConverter::listToStructure(const QVariantList &list, QMetaType type, QVariant *result, QString *problem)
{
    if (type.id() == QMetaType::QFont) {
        if (list.size() < 2 || list[0].typeId() != QMetaType::QString) {
            *problem = QStringLiteral("a font is a list [family, size, traits...]");
            return false;
        }
        const std::optional<double> size = numberItem(list[1], problem);
        if (!size)
            return false;
        // Sizes from 1 to 1000 are accepted; the size is still a double here and is rounded below.
        if (*size < 1 || *size > 1000) {
            *problem = QStringLiteral("a font size lies between 1 and 1000");
            return false;
        }
        const QString family = list[0].toString();
        // "system" is the screen layer's system font, and a font the bundle ships is made as the screen
        // layer makes it, so that a sheet's font matches the code's.
        QFont font(family);
        // A family that is neither "system" nor a bundle font stays a plain `QFont` by family
        // name.
        if (family == QLatin1String("system"))
            font = Font::systemFont(*size);
        else if (Font::registerBundleFonts().contains(family))
            font = Font::named(family, *size);
        // The size becomes a pixel size rounded to the nearest integer and at least 1, replacing
        // any size the font helpers set. ["system", "15.4", "bold"] gives 15 pixels, bold.
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(*size))));
        // Traits apply in order, so with several weights the last one wins. One unknown trait
        // fails the whole font.
        for (qsizetype i = 2; i < list.size(); ++i) {
            const QString trait = list[i].toString().toLower();
            if (trait == QLatin1String("bold"))
                font.setWeight(QFont::Bold);
            else if (trait == QLatin1String("light"))
                font.setWeight(QFont::Light);
            else if (trait == QLatin1String("medium"))
                font.setWeight(QFont::Medium);
            else if (trait == QLatin1String("italic"))
                font.setItalic(true);
            else {
                *problem = QStringLiteral("unknown font trait %1 (bold, light, medium, italic)").arg(quoted(list[i].toString()));
                return false;
            }
        }
        *result = font;
        return true;
    }

    // Rectangles and margins take 4 numbers; sizes and points take 2.
    const bool four = type.id() == QMetaType::QRect || type.id() == QMetaType::QRectF
        || type == QMetaType::fromType<QMargins>() || type == QMetaType::fromType<QMarginsF>();
    const qsizetype wanted = four ? 4 : 2;
    if (list.size() != wanted) {
        *problem = QStringLiteral("%1 takes a list of %2 numbers, not %3 items").arg(typeDescription(type)).arg(wanted).arg(list.size());
        return false;
    }
    double n[4] = {0, 0, 0, 0};
    for (qsizetype i = 0; i < wanted; ++i) {
        const std::optional<double> value = numberItem(list[i], problem);
        if (!value)
            return false;
        n[i] = *value;
    }
    // Integer types round to nearest: [0.5, 10, 100.4, 44] gives QRect(1, 10, 100, 44).
    auto whole = [](double v) { return static_cast<int>(std::lround(v)); };
    // An integer rectangle must also keep its far edges, x+width and y+height, within
    // `kMaxCoordinate`.
    if (type.id() == QMetaType::QRect) {
        if (std::fabs(n[0] + n[2]) > kMaxCoordinate || std::fabs(n[1] + n[3]) > kMaxCoordinate) {
            *problem = QStringLiteral("the rectangle reaches beyond %1 points").arg(kMaxCoordinate);
            return false;
        }
        *result = QRect(whole(n[0]), whole(n[1]), whole(n[2]), whole(n[3]));
    } else if (type.id() == QMetaType::QRectF) {
        *result = QRectF(n[0], n[1], n[2], n[3]);
    } else if (type.id() == QMetaType::QSize) {
        *result = QSize(whole(n[0]), whole(n[1]));
    } else if (type.id() == QMetaType::QSizeF) {
        *result = QSizeF(n[0], n[1]);
    } else if (type.id() == QMetaType::QPoint) {
        *result = QPoint(whole(n[0]), whole(n[1]));
    } else if (type.id() == QMetaType::QPointF) {
        *result = QPointF(n[0], n[1]);
    } else if (type == QMetaType::fromType<QMargins>()) {
        // Edge insets are written top, left, bottom, right.
        *result = QVariant::fromValue(QMargins(whole(n[1]), whole(n[0]), whole(n[3]), whole(n[2])));
    } else {
        *result = QVariant::fromValue(QMarginsF(n[1], n[0], n[3], n[2]));
    }
    return true;
}

// Fits a converted value to `type`, writing it to `result` on success. The lambda records a
// specific reason when it has one; otherwise a generic "X does not fit Y" message is built after
// it.
bool KDStyleSheetArgumentConverter::convertToType(const QVariant &value, QMetaType type, QVariant *result, QString *problem)
{
    QString reason;
    const bool fits = [&]() -> bool {
        const int id = type.id();
        // A `QVariant` parameter takes any value unchanged, nil included.
        if (id == QMetaType::QVariant) {
            *result = value;
            return true;
        }
        const bool isEnum = type.flags().testFlag(QMetaType::IsEnumeration);
        // Enumerations are handled by the Int case and stored back under their own metatype
        // further down.
        switch (isEnum ? int(QMetaType::Int) : id) {
        case QMetaType::Bool:
            if (!isNumberOrBool(value))
                break;
            *result = value.typeId() == QMetaType::Bool ? value.toBool() : value.toDouble() != 0.0;
            return true;
        case QMetaType::Double:
        case QMetaType::Float: {
            if (!isNumberOrBool(value))
                break;
            const double d = value.typeId() == QMetaType::Bool ? (value.toBool() ? 1.0 : 0.0) : value.toDouble();
            // A float target rejects magnitudes above FLT_MAX instead of letting them become
            // infinity.
            if (id == QMetaType::Float) {
                if (std::fabs(d) > FLT_MAX) {
                    reason = QStringLiteral("the number is out of range");
                    return false;
                }
                *result = static_cast<float>(d);
            } else {
                *result = d;
            }
            return true;
        }
// Each of these integer types takes a number or bool via `integerInRange` and stores the value
// under its own type.
#define KD_INTEGER_CASE(metaTypeId, CType)                                                                   \
    case metaTypeId: {                                                                                       \
        if (!isNumberOrBool(value))                                                                          \
            break;                                                                                           \
        CType v{};                                                                                           \
        if (!integerInRange<CType>(value, &v)) {                                                             \
            reason = QStringLiteral("the number is out of range");                                         \
            return false;                                                                                    \
        }                                                                                                    \
        *result = QVariant::fromValue(v);                                                                    \
        return true;                                                                                         \
    }
            KD_INTEGER_CASE(QMetaType::UInt, uint)
            KD_INTEGER_CASE(QMetaType::LongLong, qlonglong)
            KD_INTEGER_CASE(QMetaType::ULongLong, qulonglong)
            KD_INTEGER_CASE(QMetaType::Short, short)
            KD_INTEGER_CASE(QMetaType::UShort, ushort)
            KD_INTEGER_CASE(QMetaType::Long, long)
            KD_INTEGER_CASE(QMetaType::ULong, ulong)
            KD_INTEGER_CASE(QMetaType::SChar, signed char)
            KD_INTEGER_CASE(QMetaType::UChar, uchar)
#undef KD_INTEGER_CASE
        case QMetaType::Int: {
            if (!isNumberOrBool(value))
                break;
            int v = 0;
            if (!integerInRange<int>(value, &v)) {
                reason = QStringLiteral("the number is out of range");
                return false;
            }
            // For an enumeration, the int is stored under the enumeration's metatype, widened to
            // 64 bits when the enumeration is that wide. Any other width falls through to the
            // generic checks.
            if (!isEnum) {
                *result = v;
                return true;
            }
            if (type.sizeOf() == sizeof(int)) {
                *result = QVariant(type, &v);
                return true;
            }
            if (type.sizeOf() == sizeof(qint64)) {
                const qint64 wide = v;
                *result = QVariant(type, &wide);
                return true;
            }
            break;
        }
        // For colours, brushes, images, pixmaps, icons, lists and maps, nil gives an empty value
        // of that type, which clears the property.
        case QMetaType::QColor:
            if (!value.isValid()) {
                *result = QColor();
                return true;
            }
            if (value.typeId() == QMetaType::QColor) {
                *result = value;
                return true;
            }
            break;
        // A colour is also accepted for a brush and becomes a solid brush.
        case QMetaType::QBrush:
            if (!value.isValid()) {
                *result = QBrush();
                return true;
            }
            if (value.typeId() == QMetaType::QColor) {
                *result = QBrush(value.value<QColor>());
                return true;
            }
            if (value.typeId() == QMetaType::QBrush) {
                *result = value;
                return true;
            }
            break;
        case QMetaType::QImage:
            if (!value.isValid() || value.typeId() == QMetaType::QImage) {
                *result = value.isValid() ? value : QVariant(QImage());
                return true;
            }
            break;
        case QMetaType::QPixmap:
            if (!value.isValid()) {
                *result = QPixmap();
                return true;
            }
            // Pixmaps and icons are made from the loaded `QImage`.
            if (value.typeId() == QMetaType::QImage) {
                *result = QPixmap::fromImage(value.value<QImage>());
                return true;
            }
            break;
        case QMetaType::QIcon:
            if (!value.isValid()) {
                *result = QIcon();
                return true;
            }
            if (value.typeId() == QMetaType::QImage) {
                *result = QIcon(QPixmap::fromImage(value.value<QImage>()));
                return true;
            }
            break;
        case QMetaType::QVariantList:
            if (!value.isValid() || value.typeId() == QMetaType::QVariantList) {
                *result = value.isValid() ? value : QVariant(QVariantList());
                return true;
            }
            break;
        case QMetaType::QVariantMap:
            if (!value.isValid() || value.typeId() == QMetaType::QVariantMap) {
                *result = value.isValid() ? value : QVariant(QVariantMap());
                return true;
            }
            break;
        default:
            break;
        }
        // The screen layer's `Image` takes nil or a loaded `QImage`. Anything else fails with the
        // generic message.
        if (type == QMetaType::fromType<Image>()) {
            // The screen layer's image: the pixels with the cap insets the sheet gave.
            if (!value.isValid()) {
                *result = QVariant::fromValue(Image());
                return true;
            }
            if (value.typeId() == QMetaType::QImage) {
                const QImage image = value.value<QImage>();
                *result = QVariant::fromValue(Image(QPixmap::fromImage(image), KDStyleSheetArgumentHelper::capInsetsOfImage(image)));
                return true;
            }
            return false;
        }
        // A structure accepts only a list, except that nil gives a default font. Nil for a
        // rectangle or other structure fails with "takes a list".
        if (isStructureType(type)) {
            if (value.typeId() == QMetaType::QVariantList)
                return listToStructure(value.toList(), type, result, &reason);
            if (!value.isValid() && id == QMetaType::QFont) {
                *result = QFont();
                return true;
            }
            if (reason.isEmpty())
                reason = QStringLiteral("%1 takes a list").arg(typeDescription(type));
            return false;
        }
        // Nil reaching here is refused for bool, numeric, char and enumeration targets. Any other
        // type gets a default-constructed value.
        if (!value.isValid()) {
            // None clears any object-like property; plain numbers and bools cannot be none.
            const bool primitive = isEnum || type.flags().testFlag(QMetaType::IsEnumeration)
                || (id >= QMetaType::Bool && id <= QMetaType::Double) || id == QMetaType::Float
                || id == QMetaType::Long || id == QMetaType::ULong || id == QMetaType::Short || id == QMetaType::UShort
                || id == QMetaType::Char || id == QMetaType::SChar || id == QMetaType::UChar;
            if (primitive)
                return false;
            *result = QVariant(type);
            return true;
        }
        // Any other type is accepted only when the value already has exactly that metatype.
        if (value.metaType() == type) {
            *result = value;
            return true;
        }
        return false;
    }();
    if (!fits && problem) {
        if (reason.isEmpty()) {
            // Nil, lists and maps are described in words; any other value uses its type name, e.g.
            // "a list does not fit int".
            const QString what = !value.isValid() ? QStringLiteral("none")
                : value.typeId() == QMetaType::QVariantList ? QStringLiteral("a list")
                : value.typeId() == QMetaType::QVariantMap ? QStringLiteral("a map")
                : QString::fromLatin1(value.typeName());
            reason = QStringLiteral("%1 does not fit %2").arg(what, typeDescription(type));
        }
        *problem = reason;
    }
    return fits;
}
