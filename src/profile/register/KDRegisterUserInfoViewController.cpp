/*
 * Builds the gender segmented control and the birthday date picker, sets both from the working
 * user, writes each change back and checks the minimum age at Next. Dates move between the picker,
 * the user's `QDateTime` and a `QDate` through `KDHelper::birthdayDate` and
 * `KDHelper::birthdayFromDate`. "Today" comes from `Clock::shared()`, both for the picker's
 * maximum and for the age check.
 */
#include "profile/register/KDRegisterUserInfoViewController.h"

#include "common/KDHelper.h"
#include "common/KDLocalization.h"
#include "platform/Clock.h"
#include "platform/ui/Font.h"
#include "platform/ui/PickerView.h"
#include "stylesheet/KDStyleSheet.h"

namespace {
constexpr int kPickerHeight = 180;
}

KDRegisterUserInfoViewController::KDRegisterUserInfoViewController(const KDDatabaseUser::Ptr &user, int loginModuleType,
                                                                   QObject *parent)
    : KDRegisterViewController(user, loginModuleType, parent)
{
}

bool KDRegisterUserInfoViewController::isOldEnough(const QDate &birthday, const QDate &today)
{
    // The comparison is strict, so a birthday exactly 13 years before today fails while one day
    // earlier passes; an invalid date always fails.
    return birthday.isValid() && birthday < today.addYears(-kMinimumAge);
}

void KDRegisterUserInfoViewController::viewDidLoad()
{
    KDRegisterViewController::viewDidLoad();
    logStepEvent(QStringLiteral("Register.Step.GenderBirthday"));
    const int width = view()->width();
    m_genderLabel = makeLabel(kContentTop);
    m_genderSegmentedControl = new SegmentedControl(QStringList{KDLocalizedString(QStringLiteral("Female")),
                                                                KDLocalizedString(QStringLiteral("Male"))},
                                                    view());
    m_genderSegmentedControl->setFrame(QRect(30, kContentTop + 22, width - 60, SegmentedControl::kDefaultHeight));
    m_genderSegmentedControl->setAutoresizingMask(View::FlexibleWidth);
    m_birthdayLabel = makeLabel(kContentTop + 66);
    m_birthdayPicker = new DatePicker(view());
    m_birthdayPicker->setDatePickerMode(DatePicker::ModeDate);
    m_birthdayPicker->setFrame(QRect(0, kContentTop + 88, width, kPickerHeight));
    m_birthdayPicker->setAutoresizingMask(View::FlexibleWidth);
    m_errorMsgLabel = makeErrorLabel(kContentTop + 88 + kPickerHeight + 4);

    // A male user selects segment 1; any other user selects segment 0.
    m_genderSegmentedControl->setSelectedSegmentIndex(m_user->genderIsMale() ? 1 : 0);
    // The picker works on days kept as UTC midnights (see the class comment), up to today.
    const QDate today = Clock::shared().now().date();
    m_birthdayPicker->setMaximumDate(KDHelper::birthdayFromDate(today));
    const QDateTime birthday = m_user->birthday();
    // Without a stored birthday the picker shows a day 10 days past the minimum age, so an
    // unchanged picker passes the check.
    const QDate shown = birthday.isValid() ? KDHelper::birthdayDate(birthday) : today.addYears(-kMinimumAge).addDays(10);
    m_birthdayPicker->setDate(KDHelper::birthdayFromDate(shown), true);
    m_genderLabel->setText(KDLocalizedString(QStringLiteral("Gender")));
    m_birthdayLabel->setText(KDLocalizedString(QStringLiteral("Birthday")));
    m_errorMsgLabel->setText(QString());
    connect(m_genderSegmentedControl, &SegmentedControl::valueChanged, this, &KDRegisterUserInfoViewController::genderChanged);
    connect(m_birthdayPicker, &DatePicker::valueChanged, this, &KDRegisterUserInfoViewController::birthdayPickerChanged);
    KDStyleSheet::globalStyleSheet()->styleElementWithStyles(this, QStringLiteral("KDRegisterUserInfoViewController"));
}

void KDRegisterUserInfoViewController::genderChanged()
{
    // Any segment other than 0 counts as male.
    m_user->setGenderIsMale(m_genderSegmentedControl->selectedSegmentIndex() != 0);
}

void KDRegisterUserInfoViewController::birthdayPickerChanged()
{
    // The round trip through `birthdayDate` and `birthdayFromDate` stores the picker's value in
    // the day form used for birthdays.
    m_user->setBirthday(KDHelper::birthdayFromDate(KDHelper::birthdayDate(m_birthdayPicker->date())));
}

bool KDRegisterUserInfoViewController::canGoNext()
{
    // Storing the picker's date first means a date that was shown but never changed (so no
    // `valueChanged`) also reaches the user before it is checked.
    birthdayPickerChanged();
    if (isOldEnough(KDHelper::birthdayDate(m_user->birthday()), Clock::shared().now().date())) {
        m_errorMsgLabel->setText(QString());
        return true;
    }
    m_errorMsgLabel->setText(KDLocalizedString(QStringLiteral("You must be older than 13.")));
    return false;
}
