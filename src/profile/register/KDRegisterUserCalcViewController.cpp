/*
 * Converts between a weight in kilograms and the picker's whole and tenth rows in kilograms or
 * pounds, and drives the picker as its data source and delegate. The unit lives on the working
 * user (`usesMetricSystem`), not in this controller, so row counts and titles follow the user.
 * Loading selects the unit row and then the weight rows, and takes those rows back as the user's
 * weight. Later picks of a whole number or tenth write the weight in kilograms. A unit pick
 * switches the user's system and reselects rows without writing the weight.
 */
#include "profile/register/KDRegisterUserCalcViewController.h"

#include "common/KDLocalization.h"
#include "stylesheet/KDStyleSheet.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int kCalcRowHeight = 43;
constexpr int kComponentWidth = 67;
constexpr double kDefaultKilograms = 75.0;
constexpr double kDefaultPounds = 165.0;

// Example: 72.46 with first 30 gives whole 72 and tenth lround(4.6) = 5, which is row {42, 5}.
KDRegisterUserCalcViewController::Rows rowsFor(double value, int first, int rowCount)
{
    double whole = std::floor(value);
    int tenth = int(std::lround((value - whole) * 10.0));
    // A tenth that rounds up to 10 is tenth 0 of the next whole number.
    if (tenth >= 10) {
        // Example: 72.96 gives tenth 10, which becomes {43, 0} before the offset.
        whole += 1;
        tenth = 0;
    }
    const double row = whole - first;
    // Outside the picker: the first or the last row.
    if (row < 0)
        return {0, 0};
    // Above the range it shows the top value, e.g. 349.9 kg.
    if (row > rowCount - 1)
        return {rowCount - 1, 9};
    return {int(row), tenth};
}
}

KDRegisterUserCalcViewController::Rows KDRegisterUserCalcViewController::rowsForWeight(double kilograms, bool metric,
                                                                                       bool defaultBelowRange)
{
    if (metric) {
        if (defaultBelowRange && kilograms < kFirstKilogram)
            return rowsFor(kDefaultKilograms, kFirstKilogram, kKilogramRows);
        return rowsFor(kilograms, kFirstKilogram, kKilogramRows);
    }
    // Example: 75 kg is 165.35 lbs, which gives rows {98, 3}.
    const double pounds = kilograms / kKilogramsPerPound;
    if (defaultBelowRange && pounds < kFirstPound)
        return rowsFor(kDefaultPounds, kFirstPound, kPoundRows);
    return rowsFor(pounds, kFirstPound, kPoundRows);
}

double KDRegisterUserCalcViewController::weightForRows(const Rows &rows, bool metric)
{
    // Example: {45, 0} in kilograms is 75.0 kg; {98, 3} in pounds is 165.3 × 0.45359237 ≈ 74.98
    // kg, so a round trip through pounds can shift the weight slightly.
    if (metric)
        return rows.whole + kFirstKilogram + rows.tenth / 10.0;
    return (rows.whole + kFirstPound + rows.tenth / 10.0) * kKilogramsPerPound;
}

KDRegisterUserCalcViewController::KDRegisterUserCalcViewController(const KDDatabaseUser::Ptr &user, int loginModuleType,
                                                                   QObject *parent)
    : KDRegisterViewController(user, loginModuleType, parent)
{
}

void KDRegisterUserCalcViewController::viewDidLoad()
{
    KDRegisterViewController::viewDidLoad();
    logStepEvent(QStringLiteral("Register.Step.Weight"));
    m_weightLabel = makeLabel(kContentTop);
    m_weightPicker = new PickerView(view());
    m_weightPicker->setFrame(QRect(0, kContentTop + 22, view()->width(), PickerView::kDefaultHeight));
    m_weightPicker->setAutoresizingMask(View::FlexibleWidth);
    m_weightPicker->setDataSource(this);
    m_weightPicker->setDelegate(this);
    m_weightPicker->reloadAllComponents();

    const bool metric = m_user->usesMetricSystem();
    // The components are reloaded and the unit row selected before the weight rows, because the
    // whole column's row count depends on the user's system.
    m_weightPicker->selectRow(metric ? 0 : 1, UnitComponent, false);
    selectRows(rowsForWeight(m_user->weightInKg(), metric, true));
    // Writing the shown rows back puts a stored weight that was off the grid, below range (shown
    // as 75.0 kg or 165.0 lbs) or above range onto the shown value.
    takeRows();
    m_weightLabel->setText(KDLocalizedString(QStringLiteral("Weight")));
    KDStyleSheet::globalStyleSheet()->styleElementWithStyles(this, QStringLiteral("KDRegisterUserCalcViewController"));
}

void KDRegisterUserCalcViewController::selectRows(const Rows &rows)
{
    m_weightPicker->selectRow(rows.whole, WholeComponent, false);
    m_weightPicker->selectRow(rows.tenth, TenthComponent, false);
}

void KDRegisterUserCalcViewController::takeRows()
{
    const Rows rows{m_weightPicker->selectedRowInComponent(WholeComponent), m_weightPicker->selectedRowInComponent(TenthComponent)};
    // The rows are read in the user's current unit.
    m_user->setWeightInKg(float(weightForRows(rows, m_user->usesMetricSystem())));
}

void KDRegisterUserCalcViewController::pickRow(int row, int component)
{
    if (component == UnitComponent) {
        // No `takeRows` here: the stored kilograms stay as they were, and only the shown rows
        // change, with the nearest row used for out-of-range weights. The tenth column always has
        // ten rows, so only the whole column is reloaded.
        m_user->setUsesMetricSystem(row == 0);
        m_weightPicker->reloadComponent(WholeComponent);
        selectRows(rowsForWeight(m_user->weightInKg(), m_user->usesMetricSystem(), false));
        return;
    }
    takeRows();
}

int KDRegisterUserCalcViewController::numberOfComponentsInPickerView(PickerView *)
{
    return 3;
}

int KDRegisterUserCalcViewController::pickerViewNumberOfRowsInComponent(PickerView *, int component)
{
    switch (component) {
    case WholeComponent:
        return m_user->usesMetricSystem() ? kKilogramRows : kPoundRows;
    case TenthComponent:
        return 10;
    default:
        return 2;
    }
}

QString KDRegisterUserCalcViewController::pickerViewTitleForRow(PickerView *, int row, int component)
{
    switch (component) {
    case WholeComponent:
        // Titles show the whole number, e.g. row 45 is "75" in kilograms or "112" in pounds.
        return QString::number(row + (m_user->usesMetricSystem() ? kFirstKilogram : kFirstPound));
    case TenthComponent:
        return QStringLiteral(".%1").arg(row);
    default:
        return row == 0 ? KDLocalizedString(QStringLiteral("kg")) : KDLocalizedString(QStringLiteral("lbs"));
    }
}

int KDRegisterUserCalcViewController::pickerViewWidthForComponent(PickerView *, int)
{
    return kComponentWidth;
}

int KDRegisterUserCalcViewController::pickerViewRowHeightForComponent(PickerView *, int)
{
    return kCalcRowHeight;
}

void KDRegisterUserCalcViewController::pickerViewDidSelectRow(PickerView *, int row, int component)
{
    pickRow(row, component);
}
