/*
 * Puts the note field on its stretched background picture and insets its text by kTextInset on
 * each side, the same while editing.
 */
#include "app/detail/MeasurementNoteTextField.h"

#include "platform/ui/Image.h"

const QString MeasurementNoteTextField::kBackgroundImageName = QStringLiteral("after_measurement_btn_2.png");

MeasurementNoteTextField::MeasurementNoteTextField(QWidget *parent) : TextField(parent)
{
    setBackground(Image::named(kBackgroundImageName).resizableImageWithCapInsets(QMarginsF(7, 0, 7, 0)));
}

QRect MeasurementNoteTextField::textRectForBounds(const QRect &bounds) const
{
    // For a field of 200 by 40, this gives a text area of 180 by 20 that starts at (10, 10).
    return bounds.adjusted(kTextInset, kTextInset, -kTextInset, -kTextInset);
}

QRect MeasurementNoteTextField::editingRectForBounds(const QRect &bounds) const
{
    return textRectForBounds(bounds);
}
