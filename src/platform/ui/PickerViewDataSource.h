#pragma once
// What a picker view shows: its columns ("components") and the rows of each. Called on the main
// thread while the picker reloads; the picker does not own its data source.
class PickerView;

class PickerViewDataSource {
public:
    virtual ~PickerViewDataSource() = default;
    virtual int numberOfComponentsInPickerView(PickerView *pickerView) = 0;
    virtual int pickerViewNumberOfRowsInComponent(PickerView *pickerView, int component) = 0;
};
