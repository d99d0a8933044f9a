// The reminder, idle and weekly-summary notifications as the application schedules them, run on the
// real scheduler with a fake clock over two weeks that include the change to summer time.
#include "app/notifications/LocalNotificationManager.h"

#include "database/KDDatabaseHeartRateMeasurement.h"
#include "database/StoreTestFixture.h"
#include "platform/notifications/LocalNotificationScheduler.h"
#include "support/FakeClock.h"
#include "support/NotificationTestSupport.h"
#include "support/ScopedTimeZone.h"

using Manager = LocalNotificationManager;
using Measurement = KDDatabaseHeartRateMeasurement;

namespace {
// A wall-clock time in the zone set by the fixture, in one fixed year, so weekdays and the change
// to summer time fall on known days.
QDateTime local(int month, int day, int hour, int minute)
{
    return QDateTime(QDate(2026, month, day), QTime(hour, minute), Qt::LocalTime);
}

QString kindOf(const LocalNotification &n)
{
    // Turns the identifier stored under kIdentifierKey into the short kind the expectations use,
    // such as remind, summary or idle. A notification without that key gives an empty string.
    return n.userInfo.value(Manager::kIdentifierKey).toString().remove("NotificationID");
}
}

class LocalNotificationManagerTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        clock.setNow(local(3, 21, 10, 23)); // a Saturday; summer time starts on Sunday 29 March
        scheduler = std::make_shared<LocalNotificationScheduler>(presenter);
        scheduler->setApplicationActiveTest([] { return false; });
        LocalNotificationScheduler::setShared(scheduler);
        // Each rescheduling after a measurement draws its minute from this queue in order, or 0
        // once the queue is empty, so the summary and idle minutes are known in advance.
        Manager::setRandomMinuteGenerator([this] { return minutes.isEmpty() ? 0 : minutes.takeFirst(); });
        user = KDDatabaseUser::createEntity();
    }
    void TearDown() override
    {
        // Both globals are reset so the next test does not see this test's generator or scheduler.
        Manager::setRandomMinuteGenerator({});
        LocalNotificationScheduler::setShared(nullptr);
        StoreTest::TearDown();
    }

    void runUntil(const QDateTime &until) { checkEveryMinuteUntil(clock, *scheduler, until); }

    // Adds a measurement to the user's history. A deleted one is marked a minute after its date,
    // stays in the history and must not be counted.
    Measurement::Ptr measure(int rate, const QDateTime &date, bool deleted = false)
    {
        Measurement::Ptr m = Measurement::createEntity();
        m->setHeartRateValue(rate);
        m->setDate(date);
        if (deleted)
            m->setDeletedAt(date.addSecs(60));
        user->addHeartRateMeasurement(m);
        return m;
    }

    // A measurement saved from the result screen now.
    void saveMeasurement(int rate)
    {
        measure(rate, clock.now());
        Manager::rescheduleLocalNotifcationsAfterMeasurementAtDate(clock.now(), user);
    }

    QStringList scheduled() const
    {
        QStringList list;
        for (const LocalNotification &n : scheduler->scheduledLocalNotifications())
            list << kindOf(n) + n.fireDate.toString(" ddd MM-dd HH:mm ") + n.alertBody;
        return list;
    }

    QStringList shown() const
    {
        QStringList list;
        for (const auto &s : presenter->shown)
            list << kindOf(s.notification) + s.at.toString(" ddd MM-dd HH:mm ") + s.notification.alertBody;
        return list;
    }

    // Members are built in declaration order and destroyed in reverse. The zone is set before the
    // clock, and both outlive the scheduler and presenter, which are destroyed first.
    ScopedTimeZone zone{"Europe/Berlin"};
    FakeClock clock;
    ScopedClock clockScope{clock};
    std::shared_ptr<RecordingNotificationPresenter> presenter = std::make_shared<RecordingNotificationPresenter>();
    std::shared_ptr<LocalNotificationScheduler> scheduler;
    QList<int> minutes;
    KDDatabaseUser::Ptr user;
};

TEST_F(LocalNotificationManagerTest, TwoWeeksOfRemindersSummariesAndIdleNudgesAcrossTheChangeToSummerTime)
{
    const QString remind = "It is time to measure your heart rate";
    const QString firstIdle = "You did not measure your heart rate this week. Measure your Heart Rate now!!";
    const QString idle = "You did not measure your heart rate this week. Measure your Heart Rate now!";

    // First start on a Saturday morning, and the reminder switched on for 08:00: it starts tomorrow.
    Manager::startDefaultNotifications();
    Manager::startSchedulingRemindMeNotifcationOnDate(local(3, 21, 8, 0));
    // The idle pair lands on the two coming Fridays at 17 plus the current minute, 23. Only the
    // first carries the double exclamation mark.
    EXPECT_EQ(scheduled(), QStringList({"idle Fri 03-27 17:23 " + firstIdle, "idle Fri 04-03 17:23 " + idle,
                                        "remind Sun 03-22 08:00 " + remind}));
    for (const LocalNotification &n : scheduler->scheduledLocalNotifications()) {
        EXPECT_EQ(n.alertAction, "Measure Now");
        EXPECT_EQ(n.soundName, LocalNotification::kDefaultSoundName);
    }

    // One minute is taken per save below: 41, then 5, then 12.
    minutes = {41, 5, 12};
    runUntil(local(3, 23, 9, 0));
    saveMeasurement(70);
    // After Monday's save the summary goes to the coming Friday at 17:41. The idle pair moves to
    // the two Fridays after it, and the reminder shows its next due time.
    EXPECT_EQ(scheduled(), QStringList({"remind Tue 03-24 08:00 " + remind,
                                        "summary Fri 03-27 17:41 Your last measured heart rate was 70 . Measure your Heart Rate now!",
                                        "idle Fri 04-03 17:41 " + firstIdle, "idle Fri 04-10 17:41 " + idle}));
    measure(200, local(3, 24, 12, 0), true); // deleted in the history: not counted
    runUntil(local(3, 27, 16, 30));
    saveMeasurement(75); // on Friday before 17:00: summed up this evening
    runUntil(local(3, 27, 17, 30));
    saveMeasurement(64); // on Friday from 17:00 on: summed up a week later
    // The save after 17:00 on Friday pushes the summary, with minute 12, and the idle pair one
    // week further.
    EXPECT_EQ(scheduled(), QStringList({"remind Sat 03-28 08:00 " + remind,
                                        "summary Fri 04-03 17:12 Your last measured heart rate was 64 . Measure your Heart Rate now!",
                                        "idle Fri 04-10 17:12 " + firstIdle, "idle Fri 04-17 17:12 " + idle}));
    runUntil(local(4, 4, 10, 23));

    // A reminder is expected for every day from the first Sunday through the final Saturday,
    // fourteen in all.
    QStringList expected;
    for (int day = 22; day <= 31; ++day) {
        expected << QString("remind %1 03-%2 08:00 ").arg(local(3, day, 8, 0).toString("ddd")).arg(day) + remind;
        // Friday's summary counts 70 and 75 but not the deleted 200, nor the 64 saved after it
        // fired. The mean 145 / 2 = 72.5 is shown as 72.
        if (day == 27)
            expected << "summary Fri 03-27 17:05 Your average heart rate this week is 72. Measure your Heart Rate now!!";
    }
    for (int day = 1; day <= 4; ++day) {
        expected << QString("remind %1 04-0%2 08:00 ").arg(local(4, day, 8, 0).toString("ddd")).arg(day) + remind;
        if (day == 3)
            expected << "summary Fri 04-03 17:12 Your last measured heart rate was 64 . Measure your Heart Rate now!";
    }
    // No idle nudge appears, since each save moved the pair past the end of the run.
    EXPECT_EQ(shown(), expected);
    // 08:00 stayed 08:00 on the wall clock: one hour earlier in UTC after the change.
    EXPECT_EQ(presenter->shown.first().at.toUTC().time(), QTime(7, 0));
    EXPECT_EQ(presenter->shown.last().at.toUTC().time(), QTime(6, 0));
    // Left are the next reminder and the idle pair from the last save.
    EXPECT_EQ(scheduled(), QStringList({"remind Sun 04-05 08:00 " + remind, "idle Fri 04-10 17:12 " + firstIdle,
                                        "idle Fri 04-17 17:12 " + idle}));
}

TEST_F(LocalNotificationManagerTest, IdleNudgesWithoutMeasurementsKeepTheirTimeAcrossTheChange)
{
    Manager::startDefaultNotifications();
    runUntil(local(4, 11, 10, 23));
    // With no measurement, the nudges keep coming weekly past the pair scheduled at start, each at
    // 17:23 wall-clock time on both sides of the change. Only the first has the double mark.
    EXPECT_EQ(shown(), QStringList({
        "idle Fri 03-27 17:23 You did not measure your heart rate this week. Measure your Heart Rate now!!",
        "idle Fri 04-03 17:23 You did not measure your heart rate this week. Measure your Heart Rate now!",
        "idle Fri 04-10 17:23 You did not measure your heart rate this week. Measure your Heart Rate now!",
    }));
}

TEST_F(LocalNotificationManagerTest, FirstStartSchedulesTheIdlePairOnTheComingFriday)
{
    struct Case {
        QDateTime start;
        QStringList expected;
    };
    // The nudge minute is the current minute. On Friday at 16:30 the first nudge still falls that
    // day at 17:30, while from 18:00 on Friday only one follows, a week later at 17:00.
    const Case cases[] = {
        {local(3, 21, 10, 23), {"idle Fri 03-27 17:23", "idle Fri 04-03 17:23"}}, // Saturday: six days ahead
        {local(3, 22, 9, 5), {"idle Fri 03-27 17:05", "idle Fri 04-03 17:05"}},
        {local(3, 26, 23, 59), {"idle Fri 03-27 17:59", "idle Fri 04-03 17:59"}},
        {local(3, 27, 16, 30), {"idle Fri 03-27 17:30", "idle Fri 04-03 17:30"}},
        {local(3, 27, 18, 0), {"idle Fri 04-03 17:00"}}, // Friday evening: no nudge at once
    };
    for (const Case &c : cases) {
        clock.setNow(c.start);
        // The fixture's scheduler is shared by all cases, so each case starts from an empty
        // schedule.
        scheduler->cancelAllLocalNotifications();
        Manager::startDefaultNotifications();
        QStringList got;
        for (const LocalNotification &n : scheduler->scheduledLocalNotifications())
            got << kindOf(n) + n.fireDate.toString(" ddd MM-dd HH:mm");
        EXPECT_EQ(got, c.expected) << c.start.toString().toStdString();
    }
}

TEST_F(LocalNotificationManagerTest, ComingFridayIsZeroToSixDaysAhead)
{
    // 22 March 2026 is a Sunday.
    const int offsets[] = {5, 4, 3, 2, 1, 0, 6};
    for (int i = 0; i < 7; ++i) {
        const QDateTime date = local(3, 22 + i, 9, 30);
        // The time of day is kept and only the date moves, by 0 on a Friday and 6 on a Saturday.
        EXPECT_EQ(Manager::comingFriday(date), date.addDays(offsets[i])) << date.toString().toStdString();
        EXPECT_EQ(Manager::comingFriday(date).date().dayOfWeek(), Qt::Friday);
    }
}

TEST_F(LocalNotificationManagerTest, EachKindIsCancelledWithoutTouchingTheOthers)
{
    auto scheduleAll = [&] {
        scheduler->cancelAllLocalNotifications();
        Manager::startSchedulingRemindMeNotifcationOnDate(local(3, 22, 8, 0));
        Manager::startDefaultNotifications();
        // Even with no measurements this adds a summary and replaces the idle pair, as the check
        // below shows.
        Manager::rescheduleLocalNotifcationsAfterMeasurementAtDate(clock.now(), user); // summary and idle pair
        LocalNotification unnamed;
        unnamed.fireDate = local(3, 25, 9, 0);
        unnamed.alertBody = "no ID";
        // A notification with no identifier; of the calls below, only
        // removeAllLocalNotificationsExceptRemindMeNotification removes it.
        scheduler->scheduleLocalNotification(unnamed);
    };
    auto kinds = [&] {
        QStringList list;
        for (const LocalNotification &n : scheduler->scheduledLocalNotifications())
            list << (kindOf(n).isEmpty() ? "none" : kindOf(n));
        return list;
    };
    struct Case {
        std::function<void()> remove;
        QStringList left;
    };
    const Case cases[] = {
        {Manager::removeRemindMeNotification, {"summary", "idle", "idle", "none"}},
        {Manager::removeSummaryNotifications, {"remind", "idle", "idle", "none"}},
        {Manager::removeIdleNotifications, {"remind", "summary", "none"}},
        {Manager::removeAllLocalNotificationsExceptRemindMeNotification, {"remind"}},
    };
    for (const Case &c : cases) {
        scheduleAll();
        ASSERT_EQ(kinds(), QStringList({"remind", "summary", "idle", "idle", "none"}));
        c.remove();
        EXPECT_EQ(kinds(), c.left);
    }
    // A new reminder replaces the old one.
    Manager::startSchedulingRemindMeNotifcationOnDate(local(3, 22, 7, 15));
    EXPECT_EQ(kinds(), QStringList({"remind"}));
    EXPECT_EQ(scheduler->scheduledLocalNotifications().at(0).fireDate, local(3, 22, 7, 15));
}

TEST_F(LocalNotificationManagerTest, SummaryTextForTheWeeksMeasurements)
{
    struct Case {
        QList<int> rates;
        QString expected; // null: no text
    };
    // No rates give a null string and one rate names that rate. Two or more give the mean rounded
    // down: (70 + 75) / 2 = 72.5 becomes 72.
    const Case cases[] = {
        {{}, QString()},
        {{70}, "Your last measured heart rate was 70 . Measure your Heart Rate now!"},
        {{70, 75}, "Your average heart rate this week is 72. Measure your Heart Rate now!!"},
        {{60, 61, 61}, "Your average heart rate this week is 60. Measure your Heart Rate now!!"}, // 60.67 rounds down
    };
    for (const Case &c : cases) {
        KDDatabaseUser::MeasurementList sessions;
        for (int rate : c.rates)
            sessions << measure(rate, clock.now());
        const QString text = Manager::textForSummaryNotificationWithNumberOfSessions(sessions);
        EXPECT_EQ(text, c.expected);
        // The no-text case must be a null string, not merely an empty one.
        EXPECT_EQ(text.isNull(), c.expected.isNull());
    }
}

TEST_F(LocalNotificationManagerTest, ASummaryWithoutMeasurementsIsNeverAnEmptyPopup)
{
    // Every measurement of the week was deleted before the summary was scheduled.
    measure(70, clock.now(), true);
    Manager::rescheduleLocalNotifcationsAfterMeasurementAtDate(clock.now(), user);
    // The summary is still scheduled although its only measurement is deleted.
    ASSERT_EQ(scheduled().filter("summary").size(), 1);
    runUntil(local(3, 28, 10, 23));
    // By Saturday its Friday time has passed and nothing was presented.
    EXPECT_TRUE(presenter->shown.isEmpty());
}
