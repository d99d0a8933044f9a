#pragma once
// Small conversions of the style-sheet engine: hexadecimal colour texts, selector names, and the cap
// insets that an image read from a sheet may carry. Stateless; callable from any thread.
#include <QColor>
#include <QImage>
#include <QMarginsF>
#include <QString>

class KDStyleSheetArgumentHelper {
public:
    // The colour of a text that begins with "0x" (in any case): "0xRRGGBB" is opaque, "0xRRGGBBAA"
    // carries its alpha, any other length gives the fallback pink (250, 175, 190). An invalid colour
    // when the text does not begin with "0x".
    static QColor colorFromString(const QString &text);
    // The unsigned value of the hexadecimal number at the start of `text` (leading white space and
    // an optional "0x" in either case skipped); 0 when there is none, 0xFFFFFFFF when it overflows.
    static quint32 hexIntValue(const QString &text);

    // `key` with ":" appended unless it already ends with one.
    static QString postProcessSelectorName(const QString &key);
    // The method a selector names: its first keyword ("setTitleColor:forState:" -> "setTitleColor"),
    // and the number of arguments it takes: one per keyword. The final colon may be missing, as it is
    // when the selector is an unquoted YAML key ("setTitleColor:forState" also takes 2).
    static QString methodNameOfSelector(const QString &selector);
    static int argumentCountOfSelector(const QString &selector);

    // Images drawn stretched keep the insets (top, left, bottom, right, in points) that must not
    // stretch; a copy of `image` that carries them, and the insets an image carries (zero if none).
    static QImage imageWithCapInsets(const QImage &image, const QMarginsF &insets);
    static QMarginsF capInsetsOfImage(const QImage &image);
    static bool hasCapInsets(const QImage &image);
};
