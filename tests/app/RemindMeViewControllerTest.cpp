// The reminder screen opened from the settings row, walked through on the fake clock with the real
// scheduler: first start, switching on (08:00, never at once), a time change, switching off (the
// time stays), a time change while off, switching on again, reopening; pictures at both sizes.
#include "SettingsTestSupport.h"

#include "app/notifications/LocalNotificationManager.h"
#include "app/views/settings/RemindMeSwitchCell.h"
#include "app/views/settings/RemindMeViewController.h"
#include "app/views/settings/SettingsTableCell.h"
#include "platform/UserDefaults.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/Label.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/Switch.h"

#include <QApplication>
#include <QTest>
#include <QWheelEvent>

namespace {
QDateTime at(int day, int hour, int minute)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute));
}

// Turns a column of the picker by whole rows, as the mouse wheel does.
void turn(PickerView *picker, int component, int notches)
{
    const QPointF point = picker->rectForComponent(component).center();
    QWheelEvent wheel(point, picker->mapToGlobal(point), QPoint(), QPoint(0, -120 * notches), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(picker, &wheel);
}
}

class RemindMeViewControllerTest : public SettingsScreenTest {
protected:
    RemindMeViewController *openReminder()
    {
        tableView()->tapRowAtIndexPath({0, 0});
        settle();
        return qobject_cast<RemindMeViewController *>(settingsStack()->topViewController());
    }

    // The reminders the scheduler holds: "<next fire date> <repeat>".
    QStringList reminders() const
    {
        QStringList list;
        for (const LocalNotification &n : scheduler->scheduledLocalNotifications()) {
            if (n.userInfo.value(LocalNotificationManager::kIdentifierKey) == LocalNotificationManager::kRemindNotificationID)
                list << n.fireDate.toString(QStringLiteral("MM-dd HH:mm"))
                            + (n.repeatInterval == LocalNotification::RepeatInterval::Day ? " daily" : " once");
        }
        return list;
    }

    QString rowText() const
    {
        auto *cell = qobject_cast<SettingsTableCell *>(tableView()->cellForRowAtIndexPath({0, 0}));
        return cell ? cell->timeLabel()->text() : QStringLiteral("<no row>");
    }

    static bool storedEnabled() { return UserDefaults::standard().boolForKey(RemindMeViewController::kRemindMeEnabledKey); }
    static QDateTime storedDate() { return UserDefaults::standard().dateForKey(RemindMeViewController::kRemindMeDateKey); }

    QList<QPair<QString, QVariantMap>> events() const
    {
        QList<QPair<QString, QVariantMap>> list;
        for (const SnapshotEvents::Event &event : SnapshotEvents::shared().events())
            list << qMakePair(event.name, event.parameters);
        return list;
    }

    void clickSwitch(RemindMeViewController *screen)
    {
        SnapshotEvents::shared().clear();
        QTest::mouseClick(screen->switchCell()->remindMeSwitch(), Qt::LeftButton, {}, QPoint(10, 15));
    }

    // The picker's top edge, from the screen's bottom: 0 hidden, 216 shown.
    static int pickerRise(RemindMeViewController *screen)
    {
        return screen->tableView()->height() - screen->timePicker()->geometry().top();
    }
};

TEST_F(RemindMeViewControllerTest, WalkThroughWithTheSchedulerOnTheClock)
{
    open();
    using Changed = QPair<QString, QVariantMap>;
    const QString changed = RemindMeViewController::kChangedEvent;

    // First start: off, the picker hidden and showing now.
    EXPECT_EQ(rowText(), QStringLiteral("OFF"));
    RemindMeViewController *screen = openReminder();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->title(), QStringLiteral("Remind Me"));
    EXPECT_FALSE(screen->switchCell()->remindMeSwitch()->isOn());
    EXPECT_EQ(screen->switchCell()->remindLabel()->text(), QStringLiteral("Remind Me"));
    EXPECT_EQ(screen->tableView()->rectForRowAtIndexPath({0, 0}).height(), 38);
    EXPECT_EQ(screen->timePickerConstraint(), RemindMeViewController::kPickerHiddenConstant);
    EXPECT_EQ(pickerRise(screen), 0);
    EXPECT_EQ(screen->timePicker()->datePickerMode(), DatePicker::ModeTime);
    EXPECT_EQ(screen->timePicker()->date().toString("yyyy-MM-dd HH:mm").toStdString(), "2026-03-10 09:00");

    // On at 09:00: the time becomes 08:00 today and the reminder first fires tomorrow.
    clickSwitch(screen);
    EXPECT_EQ(screen->currentDate(), at(10, 8, 0));
    EXPECT_EQ(screen->timePicker()->date(), at(10, 8, 0));
    EXPECT_TRUE(storedEnabled());
    EXPECT_EQ(storedDate(), at(10, 8, 0));
    EXPECT_EQ(reminders(), QStringList{"03-11 08:00 daily"});
    EXPECT_EQ(events(), (QList<Changed>{{changed, {{"enabled", "YES"}}}}));
    EXPECT_EQ(rowText(), QStringLiteral("08:00"));
    // The picker slides in over 0.3 s.
    clock.advance(150);
    Animator::shared().update();
    EXPECT_GT(pickerRise(screen), 0);
    EXPECT_LT(pickerRise(screen), 216);
    settle(300);
    EXPECT_EQ(screen->timePickerConstraint(), RemindMeViewController::kPickerShownConstant);
    EXPECT_EQ(pickerRise(screen), 216);
    // Nothing fires at once; the next morning it does, once.
    checkEveryMinuteUntil(clock, *scheduler, at(11, 8, 5));
    ASSERT_EQ(presenter->shown.size(), 1);
    EXPECT_EQ(presenter->shown[0].at.time().toString("HH:mm"), QStringLiteral("08:00"));
    EXPECT_EQ(presenter->shown[0].notification.alertBody, QStringLiteral("It is time to measure your heart rate"));

    // A time change reschedules, stores and refreshes the row, without an event.
    SnapshotEvents::shared().clear();
    PickerView *wheel = screen->timePicker()->pickerView();
    turn(wheel, screen->timePicker()->hourComponent(), -1);
    turn(wheel, screen->timePicker()->minuteComponent(), 30);
    EXPECT_EQ(screen->currentDate().time(), QTime(7, 30));
    EXPECT_EQ(storedDate().time(), QTime(7, 30));
    EXPECT_EQ(reminders(), QStringList{"03-12 07:30 daily"});
    EXPECT_TRUE(events().isEmpty());
    EXPECT_EQ(rowText(), QStringLiteral("07:30"));

    // Off: the reminder goes, the time stays.
    clickSwitch(screen);
    settle(400);
    EXPECT_FALSE(storedEnabled());
    EXPECT_EQ(storedDate().time(), QTime(7, 30));
    EXPECT_TRUE(reminders().isEmpty());
    EXPECT_EQ(events(), (QList<Changed>{{changed, {{"enabled", "NO"}}}}));
    EXPECT_EQ(rowText(), QStringLiteral("OFF"));
    EXPECT_EQ(pickerRise(screen), 0);

    // A time change while off is stored without scheduling anything.
    turn(wheel, screen->timePicker()->minuteComponent(), 5);
    EXPECT_EQ(storedDate().time(), QTime(7, 35));
    EXPECT_FALSE(storedEnabled());
    EXPECT_TRUE(reminders().isEmpty());
    EXPECT_EQ(rowText(), QStringLiteral("OFF"));

    // On again: back to 08:00 (today; already past, so tomorrow first).
    clickSwitch(screen);
    settle(400);
    EXPECT_EQ(screen->currentDate(), at(11, 8, 0));
    EXPECT_EQ(reminders(), QStringList{"03-12 08:00 daily"});
    EXPECT_EQ(rowText(), QStringLiteral("08:00"));

    // Opened again, the screen shows what is stored.
    settingsStack()->popViewControllerAnimated(true);
    settle();
    screen = openReminder();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->switchCell()->remindMeSwitch()->isOn());
    EXPECT_EQ(screen->timePicker()->date(), at(11, 8, 0));
    EXPECT_EQ(screen->timePickerConstraint(), RemindMeViewController::kPickerShownConstant);
    EXPECT_EQ(pickerRise(screen), 216);
}

TEST_F(RemindMeViewControllerTest, PicturesOfTheReminderScreen)
{
    for (int height : {568, 480}) {
        for (bool on : {false, true}) {
            UserDefaults::standard().setValue(RemindMeViewController::kRemindMeEnabledKey, on);
            UserDefaults::standard().setValue(RemindMeViewController::kRemindMeDateKey, at(10, 7, 15));
            open(height);
            RemindMeViewController *screen = openReminder();
            ASSERT_NE(screen, nullptr);
            settle();
            savePicture(*window, QStringLiteral("remind-me-%1-%2").arg(on ? "on" : "off").arg(height));
            // The row stays clear of the picker, and the picker of the tab bar.
            const QRect row = screen->tableView()->rectForRowAtIndexPath({0, 0});
            EXPECT_LT(row.bottom(), screen->timePicker()->geometry().top()) << height;
            EXPECT_LE(screen->timePicker()->geometry().bottom(), screen->tableView()->height() + (on ? 0 : 216)) << height;
            window.reset();
        }
    }
}
