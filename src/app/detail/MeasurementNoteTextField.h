#pragma once
// The note field of the measurement detail screen: a text field on the stretched picture
// "after_measurement_btn_2.png" (caps of 7 points left and right), its text inset by 10 points on
// every side. Main thread only.
#include "platform/ui/TextField.h"

class MeasurementNoteTextField : public TextField {
    Q_OBJECT
public:
    static const QString kBackgroundImageName; // "after_measurement_btn_2.png"
    static constexpr int kTextInset = 10;

    explicit MeasurementNoteTextField(QWidget *parent = nullptr);

    QRect textRectForBounds(const QRect &bounds) const override;
    QRect editingRectForBounds(const QRect &bounds) const override;
};
