// The registration steps: the weight and height pickers in both unit systems, the birthday limit,
// the name checks and the e-mail step's checks with its lookup on the test server.
#include "LoginFlowFixture.h"

#include "common/KDHelper.h"
#include "support/FakeClock.h"
#include "support/ScopedTimeZone.h"

#include <QWheelEvent>

using Rows = KDRegisterUserCalcViewController::Rows;
using HeightRows = KDRegisterHeightViewController::Rows;

TEST(RegisterWeight, RowsForAWeightInBothUnits)
{
    // Kilogram rows start at 30.0 kg and pound rows at 67.0 lbs: the whole row is the whole number
    // minus the start, and the second row is the tenth. For example, 75.0 kg becomes 75 − 30 = 45,
    // giving {45, 0}. With defaults on, a weight below the picker falls back to 75.0 kg or 165.0
    // lbs. Above the picker, the weight is clamped to the last row.
    const struct {
        double kilograms;
        bool metric;
        bool defaults;
        Rows rows;
        const char *shows;
    } cases[] = {
        {75.0, true, true, {45, 0}, "75.0 kg"},
        {29.9, true, true, {45, 0}, "75.0 kg: below the picker, the default"},
        {80.5, true, true, {50, 5}, "80.5 kg"},
        {80.96, true, true, {51, 0}, "81.0 kg: a tenth that rounds to 10"},
        {349.9, true, true, {319, 9}, "349.9 kg: the last row"},
        {400.0, true, true, {319, 9}, "400 kg: clamped to the last row"},
        {60.0, false, true, {65, 3}, "132.3 lbs"},
        {25.0, false, true, {98, 0}, "55.1 lbs: below the picker, 165.0 lbs"},
        {400.0, false, true, {704, 9}, "881.8 lbs: clamped to 771.9"},
        // After a change of unit there is no default: the nearest row.
        {29.9, true, false, {0, 0}, "30.0 kg"},
        {25.0, false, false, {0, 0}, "67.0 lbs"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(KDRegisterUserCalcViewController::rowsForWeight(c.kilograms, c.metric, c.defaults), c.rows) << c.shows;

    EXPECT_DOUBLE_EQ(KDRegisterUserCalcViewController::weightForRows({50, 5}, true), 80.5);
    // Pound row 98 is 67 + 98 = 165.0 lbs, and 165 × 0.45359237 gives 74.84274 kg.
    EXPECT_NEAR(KDRegisterUserCalcViewController::weightForRows({98, 0}, false), 74.84274, 1e-5);
    // Every kilogram row shows the weight it stores.
    for (int whole = 0; whole < KDRegisterUserCalcViewController::kKilogramRows; whole += 37) {
        for (int tenth = 0; tenth < 10; ++tenth) {
            const Rows rows{whole, tenth};
            EXPECT_EQ(KDRegisterUserCalcViewController::rowsForWeight(KDRegisterUserCalcViewController::weightForRows(rows, true), true, true), rows);
            EXPECT_EQ(KDRegisterUserCalcViewController::rowsForWeight(KDRegisterUserCalcViewController::weightForRows(rows, false), false, true), rows);
        }
    }
}

TEST(RegisterHeight, RowsForAHeightInBothUnits)
{
    // Centimetre rows start at 120, so 180 cm is row 60. In feet, row 0 is 4 ft, and inches are
    // rounded to the nearest whole inch, carrying into feet. For example, 152 cm is 59.84 in,
    // which is 4 ft 11.8 in, shown as 5 ft 0 in. A height of zero or below falls back to 180 cm.
    // The stored height is a separate input and can change the rows, as the case with a working
    // height of 150 and a stored height of 100 shows.
    const struct {
        double working;
        double stored;
        bool cm;
        HeightRows rows;
        const char *shows;
    } cases[] = {
        {180.0, 180.0, true, {60, 0}, "180 cm"},
        {0.0, 0.0, true, {60, 0}, "no height: 180 cm"},
        {-5.0, 180.0, true, {60, 0}, "below 0: 180 cm"},
        {100.0, 100.0, true, {0, 0}, "below the picker: 120 cm"},
        {250.0, 250.0, true, {100, 0}, "above the picker: 220 cm"},
        {180.0, 180.0, false, {1, 11}, "5 ft 11 in"},
        {182.88, 182.88, false, {2, 0}, "6 ft 0 in"},
        {150.0, 100.0, false, {1, 10}, "stored height below 120 cm: 5 ft 10 in"},
        {152.0, 152.0, false, {1, 0}, "4 ft 11.8 in rounds to 5 ft 0 in"},
        {230.0, 230.0, false, {2, 11}, "above the picker: 6 ft 11 in"},
        {121.0, 121.0, false, {0, 0}, "3 ft 11.6 in rounds to 4 ft 0 in"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(KDRegisterHeightViewController::rowsForHeight(c.working, c.stored, c.cm), c.rows) << c.shows;
    // In feet, {2, 0} is 6 ft = 72 in, and 72 × 2.54 = 182.88 cm. Likewise {1, 11} is 71 in, which
    // is 180.34 cm.
    EXPECT_DOUBLE_EQ(KDRegisterHeightViewController::heightForRows({60, 0}, true), 180.0);
    EXPECT_NEAR(KDRegisterHeightViewController::heightForRows({2, 0}, false), 182.88, 1e-9);
    EXPECT_NEAR(KDRegisterHeightViewController::heightForRows({1, 11}, false), 180.34, 1e-9);
}

TEST(RegisterBirthday, OnlyAPersonOlderThanThirteenGoesOn)
{
    // A fixed today keeps the cases from depending on the real clock.
    const QDate today(2026, 1, 15);
    const struct {
        QDate birthday;
        bool ok;
        const char *what;
    } cases[] = {
        {today.addYears(-13).addDays(-1), true, "13 years and one day ago"},
        {today.addYears(-13).addDays(1), false, "one day short of 13 years"},
        {today.addYears(-13).addDays(10), false, "the picker's default"},
        {today.addYears(-13), false, "exactly 13 years ago"},
        {QDate(), false, "no birthday"},
    };
    // Only a birthday strictly more than 13 years before today passes. Exactly 13 years fails, and
    // so does an invalid QDate.
    for (const auto &c : cases)
        EXPECT_EQ(KDRegisterUserInfoViewController::isOldEnough(c.birthday, today), c.ok) << c.what;
}

// The steps on screen, with the flow's working user.
class RegistrationSteps : public LoginFlowTest {
protected:
    template <class Step>
    Step *shownStep()
    {
        // value() gives null for an index out of range, and qobject_cast gives null for a step of
        // another class. Either way, the caller's ASSERT_TRUE stops the test.
        return qobject_cast<Step *>(flow->registerViewControllers().value(flow->currentViewControllerIndex()));
    }
};

TEST_F(RegistrationSteps, WeightAndHeightPickersInBothUnitSystems)
{
    openFlow();
    // A 60.0 kg weight is set before the steps open, so the weight picker starts on row 30, which
    // is 60 − 30.
    flow->user()->setWeightInKg(60.0f);
    flow->startEmailRegisterProcess();
    settle();
    // Three steps are passed to reach the weight step.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(passStep());
    auto *weight = shownStep<KDRegisterUserCalcViewController>();
    ASSERT_TRUE(weight);
    PickerView *picker = weight->weightPicker();
    // Kilograms: 60.0 shows rows 30 and 0; picking 80 and .5 stores 80.5 kg.
    EXPECT_EQ(picker->titleForRow(picker->selectedRowInComponent(0), 0), QStringLiteral("60"));
    picker->selectRow(50, 0, false);
    weight->pickRow(50, 0);
    picker->selectRow(5, 1, false);
    weight->pickRow(5, 1);
    EXPECT_FLOAT_EQ(flow->user()->weightInKg(), 80.5f);
    // Pounds: the same weight in the other unit (177.5 lbs), the weight itself unchanged.
    picker->selectRow(1, 2, false);
    weight->pickRow(1, 2);
    EXPECT_FALSE(flow->user()->usesMetricSystem());
    // 705 rows in pounds run from 67 to 771 lbs.
    EXPECT_EQ(picker->numberOfRowsInComponent(0), 705);
    EXPECT_EQ(picker->titleForRow(picker->selectedRowInComponent(0), 0), QStringLiteral("177"));
    EXPECT_EQ(picker->titleForRow(picker->selectedRowInComponent(1), 1), QStringLiteral(".5"));
    EXPECT_FLOAT_EQ(flow->user()->weightInKg(), 80.5f);
    // Picking 165.0 lbs (row 98, tenth 0) stores 74.84 kg.
    picker->selectRow(98, 0, false);
    weight->pickRow(98, 0);
    picker->selectRow(0, 1, false);
    weight->pickRow(0, 1);
    EXPECT_NEAR(flow->user()->weightInKg(), 74.84274, 1e-4);

    // The height step starts in feet (the user now counts in pounds): 180 cm is 5 ft 11 in.
    ASSERT_TRUE(passStep());
    auto *height = shownStep<KDRegisterHeightViewController>();
    ASSERT_TRUE(height);
    settle();
    EXPECT_FALSE(height->isUnitCm());
    PickerView *heights = height->heightPicker();
    EXPECT_EQ(heights->numberOfComponents(), 3);
    EXPECT_EQ(heights->titleForRow(heights->selectedRowInComponent(0), 0), QStringLiteral("5'"));
    EXPECT_EQ(heights->titleForRow(heights->selectedRowInComponent(1), 1), QStringLiteral("11\""));
    // Row 1 of the unit column is feet; row 0, picked below, is centimetres.
    EXPECT_EQ(heights->selectedRowInComponent(2), 1);
    heights->selectRow(2, 0, false);
    height->pickRow(2, 0);
    heights->selectRow(0, 1, false);
    height->pickRow(0, 1);
    // 6 ft 0 in is 72 in, which is 182.88 cm in the step's working height, not yet in the user.
    EXPECT_NEAR(height->workingHeight(), 182.88, 1e-6);
    // The unit column turns the picker into centimetres; the user's unit system stays.
    heights->selectRow(0, 2, false);
    height->pickRow(0, 2);
    settle();
    EXPECT_TRUE(height->isUnitCm());
    EXPECT_EQ(heights->numberOfComponents(), 2);
    // In centimetres, the 182.88 cm working height shows as 182 with a second column on row 0.
    EXPECT_EQ(heights->titleForRow(heights->selectedRowInComponent(0), 0), QStringLiteral("182"));
    EXPECT_EQ(heights->selectedRowInComponent(1), 0);
    EXPECT_FALSE(flow->user()->usesMetricSystem());
    // The height reaches the user at Next only.
    EXPECT_FLOAT_EQ(flow->user()->heightInCm(), 180.0f);
    // canGoNext() is what copies the working height into the user, as 182.0 rather than 182.88.
    EXPECT_TRUE(height->canGoNext());
    EXPECT_FLOAT_EQ(flow->user()->heightInCm(), 182.0f);
}

TEST_F(RegistrationSteps, EmailNameAndBirthdayChecks)
{
    // A second account on the test server makes the lookup report that this address is already
    // taken.
    server.addUser(QStringLiteral("taken@example.org"), QStringLiteral("secret1"));
    openFlow();
    flow->startEmailRegisterProcess();
    settle();
    auto *email = shownStep<KDRegisterEmailViewController>();
    ASSERT_TRUE(email);
    const struct {
        const char *address;
        const char *password;
        const char *repeat;
        const char *message; // after Next (and the lookup, when one is made)
        bool goesOn;
    } cases[] = {
        {"ann@example.org", "secre", "secre", "Please enter a password with at least 6 characters!", false},
        {"ann@example.org", "secret1", "secret2", "Passwords don't match!", false},
        {"ann@example", "secret1", "secret1", "Please enter a valid email address!", false},
        {"taken@example.org", "secret1", "secret1", "A user with this email address already exists.", false},
        {"free@example.org", "secret1", "secret1", "", true},
    };
    // Each case reuses the same step and types its fields again. The first error in check order
    // wins: a password shorter than 6 characters, then a mismatch, then a bad address, then a
    // taken address. Only the last case moves on to index 1 and leaves its address and password in
    // the user.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address);
        // Editing the address makes it count as not looked up.
        type(email->emailTextField(), QString::fromLatin1(c.address));
        email->passwordTextField()->setText(QString::fromLatin1(c.password));
        email->repeatPasswordTextField()->setText(QString::fromLatin1(c.repeat));
        email->emailTextField()->resignFirstResponder();
        // Giving up focus starts the lookup, which this waits for. The wait after Next covers a
        // lookup that Next itself starts.
        settleUntil([&] { return email->checkedEmailAddress(); });
        tapNext();
        settleUntil([&] { return email->checkedEmailAddress(); });
        EXPECT_EQ(email->errorLabel()->text(), QString::fromLatin1(c.message));
        EXPECT_EQ(flow->currentViewControllerIndex(), c.goesOn ? 1 : 0);
    }
    EXPECT_EQ(flow->user()->email(), QStringLiteral("free@example.org"));
    EXPECT_EQ(flow->user()->password(), QStringLiteral("secret1"));

    // The name step: a last name of blanks is refused first, even with no first name either.
    auto *name = shownStep<KDRegisterNameViewController>();
    ASSERT_TRUE(name);
    // Blank text counts as empty. The last name is checked before the first name, so a blank last
    // name shows its own message first.
    name->lastNameTextField()->setText(QStringLiteral(" \t "));
    EXPECT_FALSE(name->canGoNext());
    EXPECT_EQ(name->errorLabel()->text(), QStringLiteral("Please enter your last name!"));
    name->lastNameTextField()->setText(QStringLiteral("  Lee "));
    EXPECT_FALSE(name->canGoNext());
    EXPECT_EQ(name->errorLabel()->text(), QStringLiteral("Please enter your first name!"));
    // The trimmed last name reaches the user even though the step refuses to go on.
    EXPECT_EQ(flow->user()->lastname(), QStringLiteral("Lee"));
    name->firstNameTextField()->setText(QStringLiteral("\tAnn"));
    tapNext();
    EXPECT_EQ(flow->user()->firstname(), QStringLiteral("Ann"));

    // Gender and birthday: the picker's default is too young; the gender follows the segment.
    auto *info = shownStep<KDRegisterUserInfoViewController>();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->genderSegmentedControl()->selectedSegmentIndex(), 1);
    // Selecting segment 0 and calling genderChanged() sets the user's gender to not male.
    info->genderSegmentedControl()->setSelectedSegmentIndex(0);
    info->genderChanged();
    EXPECT_FALSE(flow->user()->genderIsMale());
    // Today is the latest date the birthday picker allows.
    EXPECT_EQ(info->birthdayPicker()->maximumDate().date(), QDate::currentDate());
    tapNext();
    // The picker's default birthday is too young, so the flow stays on step 2 and shows the age
    // message.
    EXPECT_EQ(flow->currentViewControllerIndex(), 2);
    EXPECT_EQ(info->errorMsgLabel()->text(), QStringLiteral("You must be older than 13."));
}

// A birthday is a day: kept and sent as the UTC midnight of that day (as the Facebook sign-up stores
// it), shown and edited as that day in any time zone.
class BirthdayInTimeZones : public RegistrationSteps, public ::testing::WithParamInterface<const char *> {
};

TEST_P(BirthdayInTimeZones, TheStepShowsAndStoresTheDay)
{
    // The test runs in each zone from the instantiation below, one west and one east of UTC. A UTC
    // midnight falls on the previous local day in the west and later on the same day in the east,
    // yet the picker must still show the 17th.
    ScopedTimeZone timeZone(GetParam());
    openFlow();
    const QDateTime may17 = QDateTime(QDate(1990, 5, 17), QTime(0, 0), Qt::UTC);
    flow->user()->setBirthday(may17);
    flow->startEmailRegisterProcess();
    settle();
    // Two steps are passed to reach the birthday step, which has index 2.
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(passStep());
    auto *info = shownStep<KDRegisterUserInfoViewController>();
    ASSERT_TRUE(info);
    DatePicker *picker = info->birthdayPicker();
    const auto shown = [picker](int component) {
        return picker->pickerView()->titleForRow(picker->pickerView()->selectedRowInComponent(component), component);
    };
    EXPECT_EQ(shown(picker->dayComponent()), QStringLiteral("17"));
    EXPECT_EQ(shown(picker->monthComponent()), QStringLiteral("May"));
    EXPECT_EQ(shown(picker->yearComponent()), QStringLiteral("1990"));

    // One day later on the wheel: the 18th, kept as its UTC midnight.
    PickerView *wheel = picker->pickerView();
    const QPointF at = wheel->rectForComponent(picker->dayComponent()).center();
    // One wheel notch down (a delta of −120) on the day column moves the picker to the next day.
    QWheelEvent later(at, wheel->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(wheel, &later);
    EXPECT_EQ(shown(picker->dayComponent()), QStringLiteral("18"));
    const QDateTime may18 = QDateTime(QDate(1990, 5, 18), QTime(0, 0), Qt::UTC);
    // Milliseconds since the epoch are compared so that the check does not depend on time-zone
    // specs; the value must be the UTC midnight of the 18th.
    EXPECT_EQ(flow->user()->birthday().toMSecsSinceEpoch(), may18.toMSecsSinceEpoch());

    // Through the remaining steps to the server: sent as that instant.
    tapNext();
    // Going on to step 3 keeps the same instant.
    ASSERT_EQ(flow->currentViewControllerIndex(), 3);
    EXPECT_EQ(flow->user()->birthday().toMSecsSinceEpoch(), may18.toMSecsSinceEpoch());
    ASSERT_TRUE(passStep());
    tapNext();
    // The last Next sends the registration; the wait ends once exactly one request has reached
    // /auth/register.
    ASSERT_TRUE(settleUntil([&] { return server.requestCountTo(QStringLiteral("/auth/register")) == 1; }));
    const QVariantMap data = server.requestsTo(QStringLiteral("/auth/register")).first().json().value(QStringLiteral("userData")).toMap();
    // The request body carries the birthday as milliseconds since the epoch under userData.
    EXPECT_EQ(data.value(QStringLiteral("birthday")).toLongLong(), may18.toMSecsSinceEpoch());
}

// Each parameter is a time-zone name passed to ScopedTimeZone.
INSTANTIATE_TEST_SUITE_P(WestAndEastOfUtc, BirthdayInTimeZones, ::testing::Values("America/Los_Angeles", "Asia/Tokyo"));

TEST_F(RegistrationSteps, TabMovesThroughTheFieldsOfEachStep)
{
    openFlow();
    // Key events go to the active window, so the flow's window is made active first.
    QApplication::setActiveWindow(window.get());
    flow->startEmailRegisterProcess();
    settle();
    auto *email = shownStep<KDRegisterEmailViewController>();
    ASSERT_TRUE(email);
    ASSERT_TRUE(email->emailTextField()->becomeFirstResponder());
    // Without real keyboard focus the typed keys would go nowhere, so the test is skipped rather
    // than failed.
    if (QApplication::focusWidget() != static_cast<QWidget *>(email->emailTextField()->lineEdit()))
        GTEST_SKIP() << "the platform gives no keyboard focus";
    typeKeys(QStringLiteral("new@example.org"));
    pressKey(Qt::Key_Tab);
    typeKeys(QStringLiteral("secret1"));
    pressKey(Qt::Key_Tab);
    typeKeys(QStringLiteral("secret2"));
    EXPECT_EQ(email->emailTextField()->text(), QStringLiteral("new@example.org"));
    EXPECT_EQ(email->passwordTextField()->text(), QStringLiteral("secret1"));
    EXPECT_EQ(email->repeatPasswordTextField()->text(), QStringLiteral("secret2"));
    // Shift+Tab walks back from the repeat field, first to the password field and then to the
    // address field.
    pressKey(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_TRUE(email->passwordTextField()->isEditing());
    pressKey(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_TRUE(email->emailTextField()->isEditing());

    // The name step: first name, then last name.
    email->repeatPasswordTextField()->setText(QStringLiteral("secret1"));
    ASSERT_TRUE(passStep());
    auto *name = shownStep<KDRegisterNameViewController>();
    ASSERT_TRUE(name);
    ASSERT_TRUE(name->firstNameTextField()->becomeFirstResponder());
    typeKeys(QStringLiteral("Ann"));
    pressKey(Qt::Key_Tab);
    typeKeys(QStringLiteral("Lee"));
    EXPECT_EQ(name->firstNameTextField()->text(), QStringLiteral("Ann"));
    EXPECT_EQ(name->lastNameTextField()->text(), QStringLiteral("Lee"));
}
