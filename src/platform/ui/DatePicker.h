#pragma once
// A date picker on a PickerView: in Date mode the columns month, day and year; in Time mode hour
// (0-23) and minute. The date it shows is a QDateTime: Date mode changes only its day, Time mode only
// its time. A minimum and a maximum date (invalid: none) bound what the user can pick: a column
// turned past a bound springs back to it. Each change the user makes emits `valueChanged` with
// `date()` already updated; `setDate` from code emits nothing. Main thread only.
#include "platform/ui/PickerView.h"
#include "platform/ui/View.h"

#include <QDateTime>

class DatePicker : public View, private PickerViewDataSource, private PickerViewDelegate {
    Q_OBJECT
    Q_PROPERTY(QDateTime date READ date WRITE setDate)
    Q_PROPERTY(QDateTime minimumDate READ minimumDate WRITE setMinimumDate)
    Q_PROPERTY(QDateTime maximumDate READ maximumDate WRITE setMaximumDate)
    Q_PROPERTY(int datePickerMode READ datePickerMode WRITE setDatePickerMode)

public:
    enum Mode { ModeTime = 0, ModeDate = 1 };
    Q_ENUM(Mode)

    explicit DatePicker(QWidget *parent = nullptr);

    int datePickerMode() const { return m_mode; }
    void setDatePickerMode(int mode);
    QDateTime date() const { return m_date; }
    void setDate(const QDateTime &date) { setDate(date, false); }
    Q_INVOKABLE void setDate(const QDateTime &date, bool animated);
    QDateTime minimumDate() const { return m_minimum; }
    void setMinimumDate(const QDateTime &date);
    QDateTime maximumDate() const { return m_maximum; }
    void setMaximumDate(const QDateTime &date);
    QLocale locale() const { return m_locale; }
    void setLocale(const QLocale &locale);

    PickerView *pickerView() const { return m_picker; }
    // The column of each part in the current mode (-1 when the mode has none).
    int monthComponent() const { return m_mode == ModeDate ? 0 : -1; }
    int dayComponent() const { return m_mode == ModeDate ? 1 : -1; }
    int yearComponent() const { return m_mode == ModeDate ? 2 : -1; }
    int hourComponent() const { return m_mode == ModeTime ? 0 : -1; }
    int minuteComponent() const { return m_mode == ModeTime ? 1 : -1; }

Q_SIGNALS:
    void valueChanged();

protected:
    void layoutSubviews() override;

private:
    int numberOfComponentsInPickerView(PickerView *picker) override;
    int pickerViewNumberOfRowsInComponent(PickerView *picker, int component) override;
    QString pickerViewTitleForRow(PickerView *picker, int row, int component) override;
    int pickerViewWidthForComponent(PickerView *picker, int component) override;
    void pickerViewDidSelectRow(PickerView *picker, int row, int component) override;

    QDateTime bounded(const QDateTime &date) const;
    int firstYear() const;
    int lastYear() const;
    void showDate();
    QDateTime dateFromRows() const;

    PickerView *m_picker;
    int m_mode = ModeDate;
    QDateTime m_date;
    QDateTime m_minimum;
    QDateTime m_maximum;
    QLocale m_locale;
};
