/*
 * Maps a height in centimetres to picker rows and back, and drives the height picker as its data
 * source and delegate. The picker has two columns in centimetres (number, unit) and three in feet
 * (feet, inches, unit), so the unit column's index moves with `m_isUnitCm`. Loading or showing the
 * view reads the user's unit system, reloads the picker and selects the rows for the working
 * height `m_heightInCm`. Each pick reads the working height back from the rows, and `canGoNext`
 * writes it to the user.
 */
#include "profile/register/KDRegisterHeightViewController.h"

#include "common/KDLocalization.h"
#include "platform/LifetimeGuard.h"
#include "platform/MainQueue.h"
#include "profile/register/TermsOfServiceButtonView.h"
#include "stylesheet/KDStyleSheet.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int kRowHeight = 40;
constexpr int kCentimetreWidth = 100;
constexpr int kOtherWidth = 60;
constexpr int kDefaultCentimetreRow = 60; // 180 cm
constexpr double kDefaultHeight = 180.0;
}

KDRegisterHeightViewController::Rows KDRegisterHeightViewController::rowsForHeight(double workingHeight, double storedHeight,
                                                                                   bool unitCm)
{
    if (unitCm) {
        // A working height of zero or below selects the default row.
        if (workingHeight <= 0)
            return {kDefaultCentimetreRow, 0};
        // Example: 175.6 cm floors to 175, which is row 55; 250 cm would be row 130, so it is
        // clamped to row 100 (220 cm).
        return {std::clamp(int(std::floor(workingHeight - kFirstCentimetre)), 0, kCentimetreRows - 1), 0};
    }
    // This tests the user's stored height, not the working height, so while the stored height is
    // below 120 cm the feet layout shows row 1, inch 10 whatever was picked.
    if (storedHeight < kFirstCentimetre)
        return {5 - kFirstFoot, 10};
    int feet = int(std::floor(workingHeight * kFeetPerCentimetre));
    // Example: 180 cm gives 5.905 ft, so 5 ft; 70.87 in minus 60 rounds to 11, so 5'11".
    int inches = int(std::lround(workingHeight * kInchesPerCentimetre - feet * 12));
    // Inches that round up to 12 are 0 in of the next foot.
    if (inches >= 12) {
        // Example: 152 cm gives 4 ft and 59.84 - 48 = 11.84 in, which rounds to 12 and becomes
        // 5'0".
        feet += 1;
        inches = 0;
    }
    // Outside the picker: the first or the last row.
    if (feet < kFirstFoot)
        return {0, 0};
    if (feet > kFirstFoot + kFootRows - 1)
        return {kFootRows - 1, 11};
    return {feet - kFirstFoot, std::clamp(inches, 0, 11)};
}

// Example: feet rows {1, 10} give 5 × 30.48 + 10 × 2.54 = 177.8 cm; centimetre row 60 gives 180.
double KDRegisterHeightViewController::heightForRows(const Rows &rows, bool unitCm)
{
    if (unitCm)
        return rows.first + kFirstCentimetre;
    return (rows.first + kFirstFoot) * kCentimetresPerFoot + rows.inches * kCentimetresPerInch;
}

KDRegisterHeightViewController::KDRegisterHeightViewController(const KDDatabaseUser::Ptr &user, int loginModuleType,
                                                               QObject *parent)
    : KDRegisterViewController(user, loginModuleType, parent)
{
}

void KDRegisterHeightViewController::viewDidLoad()
{
    KDRegisterViewController::viewDidLoad();
    logStepEvent(QStringLiteral("Register.Step.Height"));
    m_heightLabel = makeLabel(kContentTop);
    m_heightPicker = new PickerView(view());
    m_heightPicker->setFrame(QRect(0, kContentTop + 22, view()->width(), PickerView::kDefaultHeight));
    m_heightPicker->setAutoresizingMask(View::FlexibleWidth);
    m_heightPicker->setDataSource(this);
    m_heightPicker->setDelegate(this);

    // The unit and working height must be set before `reloadPicker`, since the data source methods
    // read `m_isUnitCm`.
    m_isUnitCm = m_user->usesMetricSystem();
    m_heightInCm = m_user->heightInCm();
    if (showTermsOfServiceInfoView()) {
        auto *terms = new TermsOfServiceButtonView(mainUIColor(), this, view());
        terms->setFrame(QRect(0, view()->height() - kBarHeight - terms->height(), view()->width(), terms->height()));
        terms->setAutoresizingMask(View::FlexibleTopMargin | View::FlexibleWidth);
        // The label and picker make room for the line: up as far as it would cover the picker, at
        // most by its height (on a screen where they clear it they stay under the header).
        const int overlap = m_heightPicker->frame().bottom() + 1 - terms->y();
        const int lift = std::clamp(overlap, 0, terms->height());
        m_heightLabel->setFrame(m_heightLabel->frame().translated(0, -lift));
        m_heightPicker->setFrame(m_heightPicker->frame().translated(0, -lift));
    }
    reloadPicker();
    setRows();
    m_heightLabel->setText(KDLocalizedString(QStringLiteral("Height")));
    KDStyleSheet::globalStyleSheet()->styleElementWithStyles(this, QStringLiteral("KDRegisterHeightViewController"));
}

void KDRegisterHeightViewController::viewWillAppear(bool)
{
    // Each appearance resets the layout to the user's unit system and keeps the working height, so
    // a unit picked on the column is not kept.
    m_isUnitCm = m_user->usesMetricSystem();
    reloadPicker();
    setRows();
}

void KDRegisterHeightViewController::reloadPicker()
{
    m_heightPicker->reloadAllComponents();
    // The unit row is selected on the next turn, once the picker has its new columns.
    MainQueue::async(bindToLifetime(this, [this] { m_heightPicker->selectRow(m_isUnitCm ? 0 : 1, unitComponent(), false); }));
}

void KDRegisterHeightViewController::setRows()
{
    // Rows are selected synchronously in columns 0 and 1; only the unit row waits for the next
    // turn.
    const Rows rows = rowsForHeight(m_heightInCm, m_user->heightInCm(), m_isUnitCm);
    m_heightPicker->selectRow(rows.first, 0, false);
    if (!m_isUnitCm)
        m_heightPicker->selectRow(rows.inches, 1, false);
}

void KDRegisterHeightViewController::pickRow(int row, int component)
{
    if (component == unitComponent()) {
        // A unit pick switches the layout and reselects the rows for the working height in the new
        // unit.
        m_isUnitCm = row == 0;
        reloadPicker();
        setRows();
    }
    // The height is then read from the rows, so it moves onto the new unit's grid. Example: 180 cm
    // shown as 5'11" becomes 180.34 cm.
    const Rows rows{m_heightPicker->selectedRowInComponent(0), m_isUnitCm ? 0 : m_heightPicker->selectedRowInComponent(1)};
    m_heightInCm = heightForRows(rows, m_isUnitCm);
}

bool KDRegisterHeightViewController::canGoNext()
{
    // This step never blocks Next.
    m_user->setHeightInCm(float(m_heightInCm < 0 ? kDefaultHeight : m_heightInCm));
    return true;
}

int KDRegisterHeightViewController::numberOfComponentsInPickerView(PickerView *)
{
    return m_isUnitCm ? 2 : 3;
}

int KDRegisterHeightViewController::pickerViewNumberOfRowsInComponent(PickerView *, int component)
{
    if (component == unitComponent())
        return 2;
    if (m_isUnitCm)
        return kCentimetreRows;
    // Three foot rows (4-6) and twelve inch rows (0-11).
    return component == 0 ? kFootRows : 12;
}

QString KDRegisterHeightViewController::pickerViewTitleForRow(PickerView *, int row, int component)
{
    if (component == unitComponent())
        return row == 0 ? KDLocalizedString(QStringLiteral("cm")) : KDLocalizedString(QStringLiteral("ft"));
    if (m_isUnitCm)
        return QString::number(row + kFirstCentimetre);
    if (component == 0)
        return QStringLiteral("%1'").arg(row + kFirstFoot);
    return QStringLiteral("%1\"").arg(row);
}

int KDRegisterHeightViewController::pickerViewWidthForComponent(PickerView *, int component)
{
    // Only the centimetre number column is wider.
    return m_isUnitCm && component == 0 ? kCentimetreWidth : kOtherWidth;
}

int KDRegisterHeightViewController::pickerViewRowHeightForComponent(PickerView *, int)
{
    return kRowHeight;
}

void KDRegisterHeightViewController::pickerViewDidSelectRow(PickerView *, int row, int component)
{
    pickRow(row, component);
}
