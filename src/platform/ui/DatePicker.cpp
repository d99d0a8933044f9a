/*
 * Drives a PickerView as its own data source and delegate, with m_date as the single value.
 * showDate pushes m_date into the selected rows. When the user turns a column, dateFromRows reads
 * all rows back, bounded clamps the result, and showDate snaps the rows to it before valueChanged.
 * Changes of mode, bounds or locale reload the columns, because row counts and titles depend on
 * them.
 */
#include "platform/ui/DatePicker.h"

#include "platform/Clock.h"

namespace {
// The year column spans these years, widened by firstYear and lastYear to take in a bound outside
// them.
const int kFirstYear = 1900;
const int kLastYear = 2100;
}

DatePicker::DatePicker(QWidget *parent)
    : View(QRect(0, 0, 320, PickerView::kDefaultHeight), parent), m_picker(new PickerView(this)),
      m_date(Clock::shared().now())
{
    setObjectName(QStringLiteral("DatePicker"));
    m_picker->setDataSource(this);
    m_picker->setDelegate(this);
    m_picker->reloadAllComponents();
    showDate();
    layoutSubviews();
}

void DatePicker::setDatePickerMode(int mode)
{
    // Any value other than ModeTime falls back to ModeDate.
    m_mode = mode == ModeTime ? ModeTime : ModeDate;
    m_picker->reloadAllComponents();
    showDate();
}

void DatePicker::setDate(const QDateTime &date, bool animated)
{
    // There is no animation; an invalid date is ignored and the current one kept.
    Q_UNUSED(animated)
    if (!date.isValid())
        return;
    m_date = date;
    showDate();
}

void DatePicker::setMinimumDate(const QDateTime &date)
{
    m_minimum = date;
    m_picker->reloadAllComponents();
    showDate();
}

void DatePicker::setMaximumDate(const QDateTime &date)
{
    m_maximum = date;
    m_picker->reloadAllComponents();
    showDate();
}

void DatePicker::setLocale(const QLocale &locale)
{
    m_locale = locale;
    m_picker->reloadAllComponents();
}

int DatePicker::firstYear() const
{
    // A minimum in 1850 starts the column at 1850; a minimum in 1950 keeps 1900, so the earlier
    // rows exist and spring back.
    return m_minimum.isValid() ? qMin(kFirstYear, m_minimum.date().year()) : kFirstYear;
}

int DatePicker::lastYear() const
{
    return m_maximum.isValid() ? qMax(kLastYear, m_maximum.date().year()) : kLastYear;
}

// Compares full date and time; the bounds themselves are returned unchanged.
QDateTime DatePicker::bounded(const QDateTime &date) const
{
    if (m_minimum.isValid() && date < m_minimum)
        return m_minimum;
    if (m_maximum.isValid() && date > m_maximum)
        return m_maximum;
    return date;
}

void DatePicker::showDate()
{
    if (m_mode == ModeDate) {
        const QDate day = m_date.date();
        // The month is selected, then the day column reloaded, before the day is selected, because
        // the day count follows m_date's month (29 rows for February 2024).
        m_picker->selectRow(day.month() - 1, monthComponent(), false);
        m_picker->reloadComponent(dayComponent());
        m_picker->selectRow(day.day() - 1, dayComponent(), false);
        // Rows count from firstYear: 2024 with a first year of 1900 is row 124.
        m_picker->selectRow(day.year() - firstYear(), yearComponent(), false);
    } else {
        const QTime time = m_date.time();
        m_picker->selectRow(time.hour(), hourComponent(), false);
        m_picker->selectRow(time.minute(), minuteComponent(), false);
    }
}

QDateTime DatePicker::dateFromRows() const
{
    if (m_mode == ModeDate) {
        const int year = firstYear() + m_picker->selectedRowInComponent(yearComponent());
        const int month = m_picker->selectedRowInComponent(monthComponent()) + 1;
        // Turning January 31 to February 2023 reads day row 30, so day 31, capped to 28.
        const int lastDay = QDate(year, month, 1).daysInMonth();
        const int day = qMin(m_picker->selectedRowInComponent(dayComponent()) + 1, lastDay);
        // A copy keeps the time of day through a date change.
        QDateTime date = m_date;
        date.setDate(QDate(year, month, day));
        return date;
    }
    QDateTime date = m_date;
    // The seconds come from m_date, since no column shows them.
    date.setTime(QTime(m_picker->selectedRowInComponent(hourComponent()),
                       m_picker->selectedRowInComponent(minuteComponent()), m_date.time().second()));
    return date;
}

int DatePicker::numberOfComponentsInPickerView(PickerView *)
{
    return m_mode == ModeDate ? 3 : 2;
}

int DatePicker::pickerViewNumberOfRowsInComponent(PickerView *, int component)
{
    if (m_mode == ModeTime)
        return component == hourComponent() ? 24 : 60;
    if (component == monthComponent())
        return 12;
    if (component == dayComponent())
        return m_date.isValid() ? m_date.date().daysInMonth() : 31;
    // Inclusive span: 1900 to 2100 gives 201 rows.
    return lastYear() - firstYear() + 1;
}

QString DatePicker::pickerViewTitleForRow(PickerView *, int row, int component)
{
    if (m_mode == ModeTime)
        return QStringLiteral("%1").arg(row, 2, 10, QLatin1Char('0'));
    if (component == monthComponent())
        return m_locale.standaloneMonthName(row + 1, QLocale::LongFormat);
    if (component == dayComponent())
        return QString::number(row + 1);
    return QString::number(firstYear() + row);
}

int DatePicker::pickerViewWidthForComponent(PickerView *, int component)
{
    if (m_mode == ModeTime)
        return 90;
    if (component == monthComponent())
        return 140;
    return component == dayComponent() ? 54 : 84;
}

void DatePicker::pickerViewDidSelectRow(PickerView *, int, int)
{
    // Ignores which row moved and re-reads the date from every column.
    const QDateTime picked = dateFromRows();
    const QDateTime date = bounded(picked);
    m_date = date;
    // Springs back past a bound; a shorter month moves the day onto its last one.
    showDate();
    Q_EMIT valueChanged();
}

void DatePicker::layoutSubviews()
{
    m_picker->setFrame(rect());
}
