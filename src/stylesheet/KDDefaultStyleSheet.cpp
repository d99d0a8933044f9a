/*
 * Both colours go through objectForVariableName, and a missing value or one that is not a QColor
 * gives an invalid QColor.
 */
#include "stylesheet/KDDefaultStyleSheet.h"

QColor KDDefaultStyleSheet::getMainColor()
{
    const QVariant value = objectForVariableName(QStringLiteral("$mainColor"));
    return value.typeId() == QMetaType::QColor ? value.value<QColor>() : QColor();
}

QColor KDDefaultStyleSheet::getMainTintColor()
{
    const QVariant value = objectForVariableName(QStringLiteral("$mainTintColor"));
    return value.typeId() == QMetaType::QColor ? value.value<QColor>() : QColor();
}
