/*
 * Drives the switch, segmented control, picker view and date picker with synthesized mouse and
 * wheel events on a screen shown in the ScreenTest window. The tests check that each control
 * changes on clicks, drags and wheel turns, keeps within its rows, segments or dates, and emits
 * valueChanged or calls its delegate only for changes the user made, not for ones set in code.
 * WeightColumns and SwitchRows act as data source and delegate and record what they were told. The
 * last test builds a form with these controls and runs it through screenPicturesAtBothSizes.
 */
#include "support/ScreenTestSupport.h"

#include "platform/ui/DatePicker.h"
#include "platform/ui/Label.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"

#include <QApplication>
#include <QTest>
#include <QWheelEvent>

namespace {

// Turns a picker column as a mouse wheel does: positive notches move to later rows.
void turn(PickerView *picker, int component, int notches)
{
    const QPointF at = picker->rectForComponent(component).center();
    // 120 is one wheel notch; the angle delta is negative for positive notches, and the picker
    // turns to later rows.
    QWheelEvent wheel(at, picker->mapToGlobal(at), QPoint(), QPoint(0, -120 * notches), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(picker, &wheel);
}

// The weight picker of the registration: whole kilograms (30-349), tenths, unit.
struct WeightColumns : PickerViewDataSource, PickerViewDelegate {
    // 320 rows give titles 30 to 349; the field is public so a test can shrink it before a reload.
    int wholeRows = 320;
    QStringList picked;
    int numberOfComponentsInPickerView(PickerView *) override { return 3; }
    int pickerViewNumberOfRowsInComponent(PickerView *, int component) override
    {
        // Column 0 holds whole kilograms, column 1 the ten tenths, column 2 the two units.
        return component == 0 ? wholeRows : component == 1 ? 10 : 2;
    }
    QString pickerViewTitleForRow(PickerView *, int row, int component) override
    {
        if (component == 0)
            return QString::number(row + 30);
        if (component == 1)
            return QStringLiteral(".%1").arg(row);
        return row == 0 ? QStringLiteral("kg") : QStringLiteral("lbs");
    }
    int pickerViewWidthForComponent(PickerView *, int) override { return 67; }
    // 43 is the row height the click and drag offsets in the picker test are measured in.
    int pickerViewRowHeightForComponent(PickerView *, int) override { return 43; }
    void pickerViewDidSelectRow(PickerView *, int row, int component) override
    {
        // Kept as "component:row" so a test can compare the exact order of calls.
        picked << QStringLiteral("%1:%2").arg(component).arg(row);
    }
};

class ChoiceControlsTest : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // The fixture makes a fresh screen the window's root and shows it before each test.
        screen = new RecordingScreen(QStringLiteral("Choices"), nullptr);
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
    }
    RecordingScreen *screen = nullptr;
};

TEST_F(ChoiceControlsTest, SwitchTogglesOnClicksAndDragsAndTellsOnlyUserChanges)
{
    auto *reminder = new Switch(QPoint(200, 20), screen->view());
    int changes = 0;
    QObject::connect(reminder, &Switch::valueChanged, [&] { ++changes; });
    // Values set in code, with or without the second argument, do not emit valueChanged.
    reminder->setOn(true);
    reminder->setOn(false, true);
    EXPECT_EQ(changes, 0);

    QTest::mouseClick(reminder, Qt::LeftButton, {}, QPoint(10, 15));
    EXPECT_TRUE(reminder->isOn());
    EXPECT_EQ(changes, 1);

    // Each drag is a press, one move and a release; where the release lands against the middle
    // decides the state, and the rows run in order from the state the previous row left.
    const struct {
        int from, to;
        bool on;
        int changes;
    } drags[] = {
        {40, 5, false, 2},  // dragged past the middle to the left: off
        {5, 14, false, 2},  // not far enough: stays off, no change
        {5, 45, true, 3},   // all the way: on
    };
    for (const auto &d : drags) {
        QTest::mousePress(reminder, Qt::LeftButton, {}, QPoint(d.from, 15));
        // The move carries the left button in its buttons, so the switch treats it as a drag.
        QMouseEvent move(QEvent::MouseMove, QPointF(d.to, 15), reminder->mapToGlobal(QPointF(d.to, 15)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(reminder, &move);
        QTest::mouseRelease(reminder, Qt::LeftButton, {}, QPoint(d.to, 15));
        EXPECT_EQ(reminder->isOn(), d.on) << d.from << "->" << d.to;
        EXPECT_EQ(changes, d.changes) << d.from << "->" << d.to;
    }
    // Settling lets the knob finish moving; 1.0 is its position for on.
    settle();
    EXPECT_EQ(reminder->knobPosition(), 1.0);

    reminder->setEnabled(false);
    // A disabled switch ignores the click and stays on.
    QTest::mouseClick(reminder, Qt::LeftButton, {}, QPoint(10, 15));
    EXPECT_TRUE(reminder->isOn());
}

// The automatic-posting row of the social settings: a switch as the row's accessory.
class SwitchRows : public TableViewDataSource, public TableViewDelegate {
public:
    // Selections are recorded so a click on the switch can be told apart from a tap on the row.
    QList<IndexPath> selected;
    int tableViewNumberOfRowsInSection(TableView *, int) override { return 1; }
    TableViewCell *tableViewCellForRowAtIndexPath(TableView *, const IndexPath &) override
    {
        auto *cell = new TableViewCell();
        cell->textLabel()->setText(QStringLiteral("Automatic Posting"));
        cell->setAccessoryView(new Switch());
        return cell;
    }
    void tableViewDidSelectRowAtIndexPath(TableView *, const IndexPath &path) override { selected << path; }
};

TEST_F(ChoiceControlsTest, SwitchAsARowsAccessoryTakesItsOwnClicks)
{
    SwitchRows rows;
    auto *table = new TableView(screen->view());
    table->setFrame(QRect(0, 0, 320, 200));
    table->setDataSource(&rows);
    table->setDelegate(&rows);
    settle();
    TableViewCell *cell = table->cellForRowAtIndexPath({0, 0});
    ASSERT_NE(cell, nullptr);
    auto *toggle = qobject_cast<Switch *>(cell->accessoryView());
    ASSERT_NE(toggle, nullptr);
    // QRect::right() is x + width - 1, so the switch's right edge sits 10 px inside the 320 px
    // table.
    EXPECT_EQ(toggle->geometry().right(), 320 - 1 - 10);
    EXPECT_EQ(toggle->geometry().center().y(), cell->height() / 2 - 1);
    // The content view ends before the switch begins.
    EXPECT_LE(cell->contentView()->geometry().right(), toggle->geometry().left());
    QTest::mouseClick(toggle, Qt::LeftButton, {}, QPoint(10, 15));
    EXPECT_TRUE(toggle->isOn());
    EXPECT_TRUE(rows.selected.isEmpty()) << "the switch's click is not a tap on the row";
    // A click away from the switch is a tap on the row and selects it once.
    QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(40, 20));
    EXPECT_EQ(rows.selected.size(), 1);
}

TEST_F(ChoiceControlsTest, SegmentedControlSelectsTheTappedSegment)
{
    auto *gender = new SegmentedControl({QStringLiteral("Female"), QStringLiteral("Male")}, screen->view());
    gender->setFrame(QRect(20, 20, 200, 30));
    QList<int> told;
    QObject::connect(gender, &SegmentedControl::valueChanged, [&] { told << gender->selectedSegmentIndex(); });
    EXPECT_EQ(gender->selectedSegmentIndex(), SegmentedControl::kNoSegment);
    gender->setSelectedSegmentIndex(0);
    EXPECT_TRUE(told.isEmpty());

    QTest::mouseClick(gender, Qt::LeftButton, {}, gender->rectForSegment(1).center());
    // A click on the segment already selected emits nothing, so only 1 and then 0 are told.
    QTest::mouseClick(gender, Qt::LeftButton, {}, gender->rectForSegment(1).center()); // already selected
    QTest::mouseClick(gender, Qt::LeftButton, {}, gender->rectForSegment(0).center());
    EXPECT_EQ(told, (QList<int>{1, 0}));

    // Only segment 1 is disabled; clicking it leaves 0 selected.
    gender->setEnabled(false, 1);
    QTest::mouseClick(gender, Qt::LeftButton, {}, gender->rectForSegment(1).center());
    EXPECT_EQ(gender->selectedSegmentIndex(), 0);

    // An index outside the segments clears the selection.
    gender->setSelectedSegmentIndex(5);
    EXPECT_EQ(gender->selectedSegmentIndex(), SegmentedControl::kNoSegment);
    // In momentary mode each click is told and no segment stays selected, so two clicks bring the
    // count from 2 to 4.
    gender->setMomentary(true);
    QTest::mouseClick(gender, Qt::LeftButton, {}, gender->rectForSegment(0).center());
    QTest::mouseClick(gender, Qt::LeftButton, {}, gender->rectForSegment(0).center());
    EXPECT_EQ(told.size(), 4);
    EXPECT_EQ(gender->selectedSegmentIndex(), SegmentedControl::kNoSegment);
}

TEST_F(ChoiceControlsTest, PickerTurnsByWheelClickAndDragAndAsksItsSourceLazily)
{
    WeightColumns columns;
    auto *picker = new PickerView(QRect(0, 100, 320, 216), screen->view());
    picker->setDataSource(&columns);
    picker->setDelegate(&columns);
    // The source is not asked for anything before the picker is laid out.
    EXPECT_EQ(picker->numberOfComponents(), 0); // not asked before it is laid out
    picker->layoutIfNeeded();
    ASSERT_EQ(picker->numberOfComponents(), 3);
    EXPECT_EQ(picker->numberOfRowsInComponent(0), 320);
    EXPECT_EQ(picker->selectedRowInComponent(0), 0);

    // Row 45 shows 45 + 30 = 75; a selection made in code does not call the delegate.
    picker->selectRow(45, 0, false); // 75 kg
    EXPECT_TRUE(columns.picked.isEmpty());

    turn(picker, 0, 2);
    EXPECT_EQ(picker->selectedRowInComponent(0), 47);
    // Turning up from row 0 stays at row 0 and calls nothing.
    turn(picker, 1, -1); // the tenth column cannot go above its first row
    EXPECT_EQ(picker->selectedRowInComponent(1), 0);
    const QRect unit = picker->rectForComponent(2);
    // A click one row height (43) below the centre selects the next row, row 1.
    QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(unit.center().x(), picker->height() / 2 + 43));
    EXPECT_EQ(picker->selectedRowInComponent(2), 1);
    EXPECT_EQ(picker->titleForRow(picker->selectedRowInComponent(2), 2), "lbs");

    const QRect tenth = picker->rectForComponent(1);
    // From y 108 to y 22 is 86 px, two row heights, so the tenth column ends two rows later, at
    // row 2.
    QTest::mousePress(picker, Qt::LeftButton, {}, QPoint(tenth.center().x(), 108));
    for (int y : {90, 40, 22}) { // dragging up turns to later rows, about one per row height
        QMouseEvent move(QEvent::MouseMove, QPointF(tenth.center().x(), y), picker->mapToGlobal(QPointF(tenth.center().x(), y)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(picker, &move);
    }
    QTest::mouseRelease(picker, Qt::LeftButton, {}, QPoint(tenth.center().x(), 22));
    EXPECT_EQ(picker->selectedRowInComponent(1), 2);
    // The drag passed row 1 but is reported once, with its end row.
    EXPECT_EQ(columns.picked, (QStringList{"0:47", "2:1", "1:2"})); // one call per change the user made

    // Fewer rows after a reload: the selection moves to the last one.
    columns.wholeRows = 20;
    // Row 47 no longer exists among 20 rows, so the selection falls to the last row, 19.
    picker->reloadComponent(0);
    EXPECT_EQ(picker->selectedRowInComponent(0), 19);
}

TEST_F(ChoiceControlsTest, DatePickerStaysWithinItsBoundsAndItsMonths)
{
    auto *birthday = new DatePicker(screen->view());
    birthday->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    const QDateTime now(QDate(2026, 12, 14), QTime(19, 30));
    // Dates later than this maximum, time included, cannot be chosen.
    birthday->setMaximumDate(now);
    birthday->setDate(QDateTime(QDate(2013, 12, 24), QTime(19, 30)));
    QList<QDate> told;
    QObject::connect(birthday, &DatePicker::valueChanged, [&] { told << birthday->date().date(); });
    PickerView *wheel = birthday->pickerView();
    // The US English locale gives full month names on the month wheel.
    EXPECT_EQ(wheel->titleForRow(wheel->selectedRowInComponent(birthday->monthComponent()), birthday->monthComponent()),
              "December");

    turn(wheel, birthday->yearComponent(), -1);                    // 2012
    turn(wheel, birthday->monthComponent(), -10);                  // February: the 24th stays
    turn(wheel, birthday->dayComponent(), 10);                     // past the 29th of a leap February
    turn(wheel, birthday->yearComponent(), 20);                    // 2032: past the maximum
    // One notification per turn: the year drops by one; ten months back from December reaches
    // February and keeps the 24th; ten days on stop at the 29th of the leap February; twenty years
    // on pass the maximum, so the date becomes the maximum.
    EXPECT_EQ(told, (QList<QDate>{QDate(2012, 12, 24), QDate(2012, 2, 24), QDate(2012, 2, 29), now.date()}));
    EXPECT_EQ(birthday->date(), now);
    // Year rows count from 1900.
    EXPECT_EQ(wheel->selectedRowInComponent(birthday->yearComponent()) + 1900, 2026);

    auto *reminder = new DatePicker(screen->view());
    reminder->setDatePickerMode(DatePicker::ModeTime);
    reminder->setDate(QDateTime(QDate(2026, 12, 14), QTime(8, 0)));
    PickerView *clock = reminder->pickerView();
    turn(clock, reminder->hourComponent(), 13);
    turn(clock, reminder->minuteComponent(), 45);
    // Thirteen notches take the hour from 8 to 21 and forty-five take the minute from 0 to 45, one
    // step per notch.
    EXPECT_EQ(reminder->date(), QDateTime(QDate(2026, 12, 14), QTime(21, 45)));
}

TEST(ChoiceControlPictures, SwitchSegmentsAndPickersAtBothSizes)
{
    // Static, so the source outlives the builder lambda and the picker that refers to it.
    static WeightColumns columns;
    screenPicturesAtBothSizes(QStringLiteral("choice-controls"), [] {
        auto *form = new ViewController();
        View *root = form->view();
        root->setBackgroundColor(QColor(214, 218, 225));
        auto *label = new Label(QRect(20, 14, 180, 31), root);
        label->setText(QStringLiteral("Remind Me"));
        auto *on = new Switch(QPoint(249, 14), root);
        on->setOn(true);
        auto *gender = new SegmentedControl({QStringLiteral("Female"), QStringLiteral("Male")}, root);
        gender->setFrame(QRect(20, 56, 280, 32));
        gender->setSelectedSegmentIndex(1);
        auto *weight = new PickerView(QRect(0, 98, 320, 162), root);
        weight->setDataSource(&columns);
        weight->setDelegate(&columns);
        weight->selectRow(45, 0, false);
        auto *time = new DatePicker(root);
        time->setDatePickerMode(DatePicker::ModeTime);
        time->setDate(QDateTime(QDate(2026, 1, 1), QTime(8, 0)));
        time->setFrame(QRect(0, 266, 320, 162));
        return form;
    }, [](ViewController *form, Window &) {
        // The switch shows on, the segments their choice, the pickers the rows chosen.
        EXPECT_TRUE(form->view()->findChild<Switch *>()->isOn());
        EXPECT_EQ(form->view()->findChild<SegmentedControl *>()->selectedSegmentIndex(), 1);
        EXPECT_EQ(form->view()->findChild<PickerView *>()->selectedRowInComponent(0), 45);
    });
    screenPicturesAtBothSizes(QStringLiteral("date-picker"), [] {
        auto *form = new ViewController();
        auto *birthday = new DatePicker(form->view());
        birthday->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        birthday->setDate(QDateTime(QDate(1990, 7, 14), QTime(12, 0)));
        birthday->setFrame(QRect(0, 40, 320, 216));
        return form;
    });
}

} // namespace
