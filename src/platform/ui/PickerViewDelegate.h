#pragma once
// How a picker view draws its rows and what it tells when the user picks one. Called on the main
// thread; the picker does not own its delegate.
#include <QString>

class PickerView;

class PickerViewDelegate {
public:
    virtual ~PickerViewDelegate() = default;

    virtual QString pickerViewTitleForRow(PickerView *pickerView, int row, int component)
    {
        Q_UNUSED(pickerView) Q_UNUSED(row) Q_UNUSED(component) return QString();
    }
    // Points; 0 or less: the columns share the width equally.
    virtual int pickerViewWidthForComponent(PickerView *pickerView, int component)
    {
        Q_UNUSED(pickerView) Q_UNUSED(component) return 0;
    }
    // Points; 0 or less: 44.
    virtual int pickerViewRowHeightForComponent(PickerView *pickerView, int component)
    {
        Q_UNUSED(pickerView) Q_UNUSED(component) return 0;
    }
    // The user turned the column to `row` (never for a selection made by code).
    virtual void pickerViewDidSelectRow(PickerView *pickerView, int row, int component)
    {
        Q_UNUSED(pickerView) Q_UNUSED(row) Q_UNUSED(component)
    }
};
