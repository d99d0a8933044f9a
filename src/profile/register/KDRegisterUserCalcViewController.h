#pragma once
// Registration step: the weight on a three-column picker: the whole number (30-349 kg or
// 67-771 lbs), the tenth (.0-.9) and the unit (kg, lbs). Picking a number sets the working user's
// weight (in kilograms); picking the unit sets the user's unit system and shows the same weight in
// the other unit. When the view loads, the picker's rows are taken as if picked, so the stored
// weight lies on the picker's grid. A weight that lies outside the picker shows the nearest row.
//
// Main thread only.
#include "platform/ui/PickerView.h"
#include "platform/ui/PickerViewDataSource.h"
#include "platform/ui/PickerViewDelegate.h"
#include "profile/register/KDRegisterViewController.h"

#include <QPointer>

class KDRegisterUserCalcViewController : public KDRegisterViewController, private PickerViewDataSource, private PickerViewDelegate {
    Q_OBJECT
    Q_PROPERTY(PickerView *weightPicker READ weightPicker)

public:
    static constexpr double kKilogramsPerPound = 0.45359237;
    static constexpr int kKilogramRows = 320;
    static constexpr int kPoundRows = 705;
    static constexpr int kFirstKilogram = 30;
    static constexpr int kFirstPound = 67;
    enum Component { WholeComponent = 0, TenthComponent = 1, UnitComponent = 2 };

    struct Rows {
        int whole = 0;
        int tenth = 0;
        bool operator==(const Rows &other) const { return whole == other.whole && tenth == other.tenth; }
    };
    // The rows that show a weight in kilograms, in kilograms or pounds. With `defaultBelowRange`, a
    // weight below the first row shows 75.0 kg or 165.0 lbs; without, the nearest row.
    static Rows rowsForWeight(double kilograms, bool metric, bool defaultBelowRange);
    // The weight in kilograms that the rows show.
    static double weightForRows(const Rows &rows, bool metric);

    KDRegisterUserCalcViewController(const KDDatabaseUser::Ptr &user, int loginModuleType, QObject *parent = nullptr);

    Label *weightLabel() const { return m_weightLabel; }
    PickerView *weightPicker() const { return m_weightPicker; }

    // What picking a row does (the picker's delegate call).
    void pickRow(int row, int component);

protected:
    void viewDidLoad() override;

private:
    int numberOfComponentsInPickerView(PickerView *pickerView) override;
    int pickerViewNumberOfRowsInComponent(PickerView *pickerView, int component) override;
    QString pickerViewTitleForRow(PickerView *pickerView, int row, int component) override;
    int pickerViewWidthForComponent(PickerView *pickerView, int component) override;
    int pickerViewRowHeightForComponent(PickerView *pickerView, int component) override;
    void pickerViewDidSelectRow(PickerView *pickerView, int row, int component) override;
    void selectRows(const Rows &rows);
    void takeRows();

    QPointer<Label> m_weightLabel;
    QPointer<PickerView> m_weightPicker;
};
