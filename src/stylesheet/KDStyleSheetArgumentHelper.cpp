/*
 * Parses hexadecimal colour texts, splits selectors into a method name and an argument count, and
 * stores cap insets in an image's text metadata so they travel with the QImage. imageWithCapInsets
 * writes the insets under one private text key, and capInsetsOfImage and hasCapInsets read that
 * same key back.
 */
#include "stylesheet/KDStyleSheetArgumentHelper.h"

#include <QStringList>

namespace {
const QString capInsetsKey = QStringLiteral("KDCapInsets");
}

quint32 KDStyleSheetArgumentHelper::hexIntValue(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    // Only a "0x" or "0X" right after the leading white space is skipped. Digits are read from
    // there up to the first non-hex character, so "0x1G" gives 1 and "G1" gives 0.
    if (i + 1 < text.size() && text[i] == QLatin1Char('0') && (text[i + 1] == QLatin1Char('x') || text[i + 1] == QLatin1Char('X')))
        i += 2;
    quint64 value = 0;
    bool overflow = false;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            break;
        // Once the value passes 32 bits, the remaining digits are still consumed but no longer
        // added, which keeps the 64-bit accumulator from wrapping.
        if (!overflow) {
            value = value * 16 + static_cast<quint64>(digit);
            if (value > 0xFFFFFFFFull)
                overflow = true;
        }
    }
    return overflow ? 0xFFFFFFFFu : static_cast<quint32>(value);
}

QColor KDStyleSheetArgumentHelper::colorFromString(const QString &text)
{
    if (!text.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive))
        return QColor();
    const quint32 value = hexIntValue(text);
    // Lengths include the "0x" prefix, so 10 characters are eight digits: "0xFF000080" gives red
    // 255, green 0, blue 0, alpha 128.
    if (text.size() == 10)
        return QColor((value >> 24) & 0xFF, (value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
    if (text.size() == 8)
        return QColor((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
    return QColor(250, 175, 190);
}

QString KDStyleSheetArgumentHelper::postProcessSelectorName(const QString &key)
{
    return key.endsWith(QLatin1Char(':')) ? key : key + QLatin1Char(':');
}

QString KDStyleSheetArgumentHelper::methodNameOfSelector(const QString &selector)
{
    const qsizetype colon = selector.indexOf(QLatin1Char(':'));
    return colon < 0 ? selector : selector.left(colon);
}

int KDStyleSheetArgumentHelper::argumentCountOfSelector(const QString &selector)
{
    // A YAML key "a:b:" reads as "a:b" (its last colon ends the key), so the final colon is optional.
    const int colons = static_cast<int>(selector.count(QLatin1Char(':')));
    return selector.endsWith(QLatin1Char(':')) ? colons : colons + 1;
}

QImage KDStyleSheetArgumentHelper::imageWithCapInsets(const QImage &image, const QMarginsF &insets)
{
    QImage copy = image;
    copy.setText(capInsetsKey, QStringLiteral("%1 %2 %3 %4").arg(insets.top()).arg(insets.left()).arg(insets.bottom()).arg(insets.right()));
    return copy;
}

QMarginsF KDStyleSheetArgumentHelper::capInsetsOfImage(const QImage &image)
{
    const QStringList parts = image.text(capInsetsKey).split(QLatin1Char(' '));
    if (parts.size() != 4)
        return QMarginsF();
    // The stored text is ordered top, left, bottom, right, while QMarginsF takes left, top, right,
    // bottom, hence the reordered indices.
    return QMarginsF(parts[1].toDouble(), parts[0].toDouble(), parts[3].toDouble(), parts[2].toDouble());
}

bool KDStyleSheetArgumentHelper::hasCapInsets(const QImage &image)
{
    return !image.text(capInsetsKey).isEmpty();
}
