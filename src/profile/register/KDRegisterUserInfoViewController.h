#pragma once
// Registration step: gender (segment 0 female, 1 male) and birthday (a date picker up to today).
// Both reach the working user at every change; the step goes on only for a person older than 13
// (a birthday strictly before the day 13 calendar years ago). The birthday is a calendar day: the
// picker shows and edits the day of the user's birthday, kept as its UTC midnight (KDHelper), so
// that it is the same day in every time zone. Main thread only.
#include "platform/ui/DatePicker.h"
#include "platform/ui/SegmentedControl.h"
#include "profile/register/KDRegisterViewController.h"

#include <QDateTime>
#include <QPointer>

class KDRegisterUserInfoViewController : public KDRegisterViewController {
    Q_OBJECT
    Q_PROPERTY(Label *errorMsgLabel READ errorMsgLabel)

public:
    static constexpr int kMinimumAge = 13;

    KDRegisterUserInfoViewController(const KDDatabaseUser::Ptr &user, int loginModuleType, QObject *parent = nullptr);

    bool canGoNext() override;
    // Whether a person born on that day is old enough on `today`.
    static bool isOldEnough(const QDate &birthday, const QDate &today);

    // ---- Actions ----
    void genderChanged();
    void birthdayPickerChanged();

    Label *genderLabel() const { return m_genderLabel; }
    SegmentedControl *genderSegmentedControl() const { return m_genderSegmentedControl; }
    Label *birthdayLabel() const { return m_birthdayLabel; }
    DatePicker *birthdayPicker() const { return m_birthdayPicker; }
    Label *errorMsgLabel() const { return m_errorMsgLabel; }

protected:
    void viewDidLoad() override;

private:
    QPointer<Label> m_genderLabel;
    QPointer<SegmentedControl> m_genderSegmentedControl;
    QPointer<Label> m_birthdayLabel;
    QPointer<DatePicker> m_birthdayPicker;
    QPointer<Label> m_errorMsgLabel;
};
