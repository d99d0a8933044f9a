#pragma once
// Registration step: the height, on a picker in centimetres (120-220 cm, and the unit) or in feet
// and inches (4-6 ft, 0-11 in, and the unit). The step starts in the user's unit system; the unit
// column changes only the picker, not the user's unit system. The height reaches the working user
// at Next (180 cm when it is below 0). A height outside the picker shows the nearest row. With the
// terms line, the line lies above the flow's bar and the picker moves up by its height.
//
// Main thread only.
#include "platform/ui/PickerView.h"
#include "platform/ui/PickerViewDataSource.h"
#include "platform/ui/PickerViewDelegate.h"
#include "profile/register/KDRegisterViewController.h"

#include <QPointer>

class KDRegisterHeightViewController : public KDRegisterViewController, private PickerViewDataSource, private PickerViewDelegate {
    Q_OBJECT
    Q_PROPERTY(PickerView *heightPicker READ heightPicker)

public:
    static constexpr double kCentimetresPerFoot = 30.48;
    static constexpr double kCentimetresPerInch = 2.54;
    static constexpr double kFeetPerCentimetre = 0.032808399;
    static constexpr double kInchesPerCentimetre = 0.393700787;
    static constexpr int kFirstCentimetre = 120;
    static constexpr int kCentimetreRows = 101;
    static constexpr int kFirstFoot = 4;
    static constexpr int kFootRows = 3;

    struct Rows {
        int first = 0;  // centimetre row, or foot row
        int inches = 0; // inch row (feet only)
        bool operator==(const Rows &other) const { return first == other.first && inches == other.inches; }
    };
    // The rows that show the working height; in feet a stored height below 120 cm shows 5 ft 10 in.
    static Rows rowsForHeight(double workingHeight, double storedHeight, bool unitCm);
    static double heightForRows(const Rows &rows, bool unitCm);

    KDRegisterHeightViewController(const KDDatabaseUser::Ptr &user, int loginModuleType, QObject *parent = nullptr);

    bool canGoNext() override;

    Label *heightLabel() const { return m_heightLabel; }
    PickerView *heightPicker() const { return m_heightPicker; }
    bool isUnitCm() const { return m_isUnitCm; }
    double workingHeight() const { return m_heightInCm; }
    // The column of the unit in the current layout.
    int unitComponent() const { return m_isUnitCm ? 1 : 2; }

    // What picking a row does (the picker's delegate call).
    void pickRow(int row, int component);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    int numberOfComponentsInPickerView(PickerView *pickerView) override;
    int pickerViewNumberOfRowsInComponent(PickerView *pickerView, int component) override;
    QString pickerViewTitleForRow(PickerView *pickerView, int row, int component) override;
    int pickerViewWidthForComponent(PickerView *pickerView, int component) override;
    int pickerViewRowHeightForComponent(PickerView *pickerView, int component) override;
    void pickerViewDidSelectRow(PickerView *pickerView, int row, int component) override;
    void reloadPicker();
    void setRows();

    QPointer<Label> m_heightLabel;
    QPointer<PickerView> m_heightPicker;
    bool m_isUnitCm = true;
    double m_heightInCm = 0;
};
