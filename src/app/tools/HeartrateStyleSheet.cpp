/*
 * Reads named variables from the global style sheet and converts them to the screen layer's image,
 * colour and font types. A missing variable, or one of another kind, gives a null image, an
 * invalid colour or the system font. The four navigation-bar methods only pass fixed names to
 * imageForVariableName.
 */
#include "app/tools/HeartrateStyleSheet.h"

#include "platform/ui/Font.h"
#include "stylesheet/KDStyleSheetArgumentHelper.h"

#include <QPixmap>

const QString HeartrateStyleSheet::kSheetName = QStringLiteral("heartrate");

Image HeartrateStyleSheet::imageForVariableName(const QString &name)
{
    const QVariant value = KDStyleSheet::globalStyleSheet()->objectForVariableName(name);
    // A value already holding an Image is returned as it is. Otherwise a QImage is wrapped
    // together with cap insets computed from that image.
    if (value.canConvert<Image>() && value.metaType() == QMetaType::fromType<Image>())
        return value.value<Image>();
    const QImage image = value.value<QImage>();
    if (image.isNull())
        return Image();
    return Image(QPixmap::fromImage(image), KDStyleSheetArgumentHelper::capInsetsOfImage(image));
}

QColor HeartrateStyleSheet::colorForVariableName(const QString &name)
{
    const QVariant value = KDStyleSheet::globalStyleSheet()->objectForVariableName(name);
    // Only a value that already is a QColor counts; any other type gives an invalid colour.
    return value.typeId() == QMetaType::QColor ? value.value<QColor>() : QColor();
}

QFont HeartrateStyleSheet::fontForVariableName(const QString &name, qreal size)
{
    const QVariant value = KDStyleSheet::globalStyleSheet()->variablesDict().value(name);
    // Reads the raw variables rather than the resolved object. A blank or non-text value selects
    // the system font.
    const QString fontName = value.typeId() == QMetaType::QString ? value.toString().trimmed() : QString();
    return fontName.isEmpty() ? Font::systemFont(size) : Font::named(fontName, size);
}

Image HeartrateStyleSheet::navBarButtonImageRed()
{
    return imageForVariableName(QStringLiteral("$navBarButtonImageRed"));
}

Image HeartrateStyleSheet::navBarButtonImageRedPressed()
{
    return imageForVariableName(QStringLiteral("$navBarButtonImageRedPressed"));
}

Image HeartrateStyleSheet::navBarButtonImageBlack()
{
    return imageForVariableName(QStringLiteral("$navBarButtonImageBlack"));
}

Image HeartrateStyleSheet::navBarBackButtonImageBlack()
{
    return imageForVariableName(QStringLiteral("$navBarBackButtonImageBlack"));
}
