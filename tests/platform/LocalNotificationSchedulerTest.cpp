// The local-notification scheduler on a fake clock in a zone with daylight-saving changes: when
// notifications fire, what is never fired (past, missed, late), where they are delivered, and what
// survives a restart.
#include "platform/UserDefaults.h"
#include "platform/notifications/LocalNotificationScheduler.h"
#include "support/FakeClock.h"
#include "support/NotificationTestSupport.h"
#include "support/ScopedTimeZone.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using Repeat = LocalNotification::RepeatInterval;
using Delivery = LocalNotificationScheduler::Delivery;

namespace {
// Dates are built in the local zone the fixture sets, so the same arguments mean different
// instants after zone.change.
QDateTime local(int month, int day, int hour, int minute)
{
    return QDateTime(QDate(2026, month, day), QTime(hour, minute), Qt::LocalTime);
}

// Every field is filled so the persistence case can check a full round trip. userInfo "ID" repeats
// the body so cancellation predicates can match on it.
LocalNotification notification(const QDateTime &fireDate, Repeat repeat, const QString &body)
{
    LocalNotification n;
    n.fireDate = fireDate;
    n.repeatInterval = repeat;
    n.alertBody = body;
    n.alertAction = QStringLiteral("Open");
    n.soundName = LocalNotification::kDefaultSoundName;
    n.userInfo = {{QStringLiteral("ID"), body}};
    return n;
}

// Uses `shown.at`, the moment of presentation, rather than the fire date, so a late delivery shows
// as its actual time (11:10, not 11:00).
QStringList shownAt(const RecordingNotificationPresenter &presenter)
{
    QStringList list;
    for (const auto &shown : presenter.shown)
        list << shown.at.toString(QStringLiteral("ddd MM-dd HH:mm ")) + shown.notification.alertBody;
    return list;
}
}

// Members are built in declaration order, so the environment, time zone and fake clock exist
// before the constructor calls restart(). Destruction runs in reverse, so the scheduler goes
// before the clock and zone it read.
class LocalNotificationSchedulerTest : public ::testing::Test {
protected:
    LocalNotificationSchedulerTest()
    {
        clock.setNow(local(3, 21, 10, 23)); // a Saturday; the clocks go forward on 29 March
        restart();
    }

    // A new scheduler on the same user defaults, as at the next start of the application.
    void restart()
    {
        // The presenter is shared across restarts, so `shown` keeps accumulating over every
        // scheduler instance.
        scheduler = std::make_unique<LocalNotificationScheduler>(presenter);
        // The lambda reads `active` at each call, letting a case switch between in-application and
        // presented delivery mid-run.
        scheduler->setApplicationActiveTest([this] { return active; });
        scheduler->setReceiveHandler([this](const LocalNotification &n, Delivery delivery) {
            received << qMakePair(n.alertBody, delivery);
        });
    }

    // Moves the fake clock `minutes` minutes ahead through checkEveryMinuteUntil with this
    // scheduler.
    void runMinutes(int minutes) { checkEveryMinuteUntil(clock, *scheduler, clock.now().addSecs(60 * minutes)); }

    QStringList scheduledBodies() const
    {
        QStringList list;
        for (const auto &n : scheduler->scheduledLocalNotifications())
            list << n.alertBody + n.fireDate.toString(QStringLiteral(" MM-dd HH:mm"));
        return list;
    }

    TestEnvironment environment;
    ScopedTimeZone zone{"Europe/Berlin"};
    FakeClock clock;
    ScopedClock clockScope{clock};
    std::shared_ptr<RecordingNotificationPresenter> presenter = std::make_shared<RecordingNotificationPresenter>();
    std::unique_ptr<LocalNotificationScheduler> scheduler;
    bool active = false;
    QList<QPair<QString, Delivery>> received;
};

TEST_F(LocalNotificationSchedulerTest, RepeatsKeepTheirWallClockTimeAcrossTheDaylightSavingChange)
{
    scheduler->scheduleLocalNotification(notification(local(3, 26, 8, 0), Repeat::Day, "daily"));
    scheduler->scheduleLocalNotification(notification(local(3, 27, 2, 30), Repeat::Day, "night"));
    scheduler->scheduleLocalNotification(notification(local(3, 27, 17, 23), Repeat::Week, "weekly"));
    scheduler->scheduleLocalNotification(notification(local(3, 28, 12, 0), Repeat::None, "once"));
    // 10 × 24 × 60 = 14400 minutes of elapsed time, from Sat 03-21 10:23 onwards.
    runMinutes(10 * 24 * 60);
    EXPECT_EQ(shownAt(*presenter), QStringList({
        "Thu 03-26 08:00 daily",
        "Fri 03-27 02:30 night", "Fri 03-27 08:00 daily", "Fri 03-27 17:23 weekly",
        "Sat 03-28 02:30 night", "Sat 03-28 08:00 daily", "Sat 03-28 12:00 once",
        "Sun 03-29 03:30 night", "Sun 03-29 08:00 daily", // 02:30 does not exist that night
        "Mon 03-30 02:30 night", "Mon 03-30 08:00 daily",
        "Tue 03-31 02:30 night", "Tue 03-31 08:00 daily",
    }));
    // The weekly one waits for the next Friday, still at 17:23 after the change.
    EXPECT_EQ(scheduledBodies(), QStringList({"daily 04-01 08:00", "night 04-01 02:30", "weekly 04-03 17:23"}));
    EXPECT_EQ(clock.now().toLocalTime(), local(3, 31, 11, 23)); // ten days of 24 hours, one of them 23 long
    // Four more days run past Fri 04-03 17:23, the weekly entry's next occurrence.
    runMinutes(4 * 24 * 60);
    EXPECT_EQ(shownAt(*presenter).filter("weekly"), QStringList({"Fri 03-27 17:23 weekly", "Fri 04-03 17:23 weekly"}));
}

TEST_F(LocalNotificationSchedulerTest, WhatIsAlreadyPastWhenScheduledNeverFiresAtOnce)
{
    struct Case {
        QDateTime fireDate;
        Repeat repeat;
        QString expected; // the scheduled entry, or empty when it is dropped
    };
    // With the clock at Sat 10:23: a daily 08:00 is already past, so its next entry is 03-22
    // 08:00. The weekly Friday 17:05 from 03-06 steps whole weeks past 03-13 and 03-20 to 03-27. A
    // one-off at 10:24, one minute ahead, is kept.
    const Case cases[] = {
        {local(3, 21, 9, 0), Repeat::None, ""},
        {local(3, 21, 10, 23), Repeat::None, ""},           // due this very moment
        {local(3, 21, 8, 0), Repeat::Day, "x 03-22 08:00"}, // switched on after 08:00: starts tomorrow
        {local(3, 6, 17, 5), Repeat::Week, "x 03-27 17:05"},
        {local(3, 21, 10, 24), Repeat::None, "x 03-21 10:24"},
    };
    for (const Case &c : cases) {
        // Clears the previous case's entry so each case sees only its own.
        scheduler->cancelAllLocalNotifications();
        scheduler->scheduleLocalNotification(notification(c.fireDate, c.repeat, "x"));
        EXPECT_EQ(scheduledBodies(), c.expected.isEmpty() ? QStringList() : QStringList{c.expected})
            << c.fireDate.toString().toStdString();
        // Nothing kept here is due yet, so an immediate check presents nothing.
        scheduler->check();
        EXPECT_TRUE(presenter->shown.isEmpty());
    }
}

TEST_F(LocalNotificationSchedulerTest, NothingMissedWhileNotRunningIsReplayedAfterARestart)
{
    scheduler->scheduleLocalNotification(notification(local(3, 21, 18, 0), Repeat::Day, "daily"));
    scheduler->scheduleLocalNotification(notification(local(3, 21, 19, 0), Repeat::None, "once"));
    scheduler->scheduleLocalNotification(notification(local(3, 25, 9, 0), Repeat::None, "later"));
    scheduler.reset();
    // Two days and one hour move Sat 10:23 to Mon 11:23, before the 29 March change. Daily 18:00
    // on Saturday and Sunday is missed and moves to Mon 03-23 18:00. The one-off at Sat 19:00 is
    // dropped rather than replayed.
    clock.advance(qint64(2) * 24 * 3600 * 1000 + 3600 * 1000); // closed until Monday 11:23
    restart();
    scheduler->check();
    EXPECT_TRUE(presenter->shown.isEmpty());
    EXPECT_EQ(scheduledBodies(), QStringList({"daily 03-23 18:00", "later 03-25 09:00"}));
    // What the restart moved on is what the next start reads.
    restart();
    EXPECT_EQ(scheduledBodies(), QStringList({"daily 03-23 18:00", "later 03-25 09:00"}));
}

TEST_F(LocalNotificationSchedulerTest, AnOccurrenceFoundLateFiresOnlyWithinTheLimit)
{
    scheduler->scheduleLocalNotification(notification(local(3, 21, 11, 0), Repeat::Day, "daily"));
    scheduler->scheduleLocalNotification(notification(local(3, 21, 11, 0), Repeat::None, "once"));
    clock.setNow(local(3, 21, 11, 10)); // the timer came ten minutes late: still shown
    scheduler->check();
    EXPECT_EQ(shownAt(*presenter), QStringList({"Sat 03-21 11:10 daily", "Sat 03-21 11:10 once"}));
    clock.setNow(local(3, 22, 14, 0)); // the computer slept through the next one: skipped
    scheduler->check();
    EXPECT_EQ(presenter->shown.size(), 2);
    // After firing at 11:10 the one-off is gone. The daily entry skips the slept-through 22nd and
    // waits for 03-23 11:00.
    EXPECT_EQ(scheduledBodies(), QStringList({"daily 03-23 11:00"}));
}

TEST_F(LocalNotificationSchedulerTest, ATimeZoneChangeKeepsTheWallClockTime)
{
    scheduler->scheduleLocalNotification(notification(local(3, 21, 17, 0), Repeat::Day, "daily"));
    // Worked: 10:23 in Berlin (UTC+1 before the change) is 09:23 UTC, which is 05:23 in New York
    // (UTC−4). The daily 17:00 then fires at 17:00 New York time, 21:00 UTC, within the twelve
    // hours run below.
    const QDateTime instant = clock.now().toUTC();
    zone.change("America/New_York");
    clock.setNow(instant.toLocalTime()); // the same moment: 05:23 in New York
    runMinutes(12 * 60);
    EXPECT_EQ(shownAt(*presenter), QStringList({"Sat 03-21 17:00 daily"}));
    EXPECT_EQ(presenter->shown.at(0).at.toUTC(), QDateTime(QDate(2026, 3, 21), QTime(21, 0), Qt::UTC));
}

TEST_F(LocalNotificationSchedulerTest, DeliveredInTheApplicationWhenActiveOtherwiseShownAndClicked)
{
    scheduler->scheduleLocalNotification(notification(local(3, 21, 10, 30), Repeat::None, "in app"));
    scheduler->scheduleLocalNotification(notification(local(3, 21, 10, 40), Repeat::None, "shown"));
    // Empty body: due at 10:50, but the case expects it never to be presented.
    scheduler->scheduleLocalNotification(notification(local(3, 21, 10, 50), Repeat::None, ""));
    active = true;
    // Ten minutes move 10:23 to 10:33, covering only the 10:30 entry, while the application counts
    // as active.
    runMinutes(10);
    EXPECT_TRUE(presenter->shown.isEmpty());
    active = false;
    runMinutes(30);
    // A notification without text is not shown as an empty popup.
    ASSERT_EQ(shownAt(*presenter), QStringList({"Sat 03-21 10:40 shown"}));
    // Clicking the presented entry reaches the receive handler as Delivery::Clicked, after the
    // InApplication delivery recorded earlier.
    presenter->click(0);
    EXPECT_EQ(received, (QList<QPair<QString, Delivery>>{{"in app", Delivery::InApplication},
                                                         {"shown", Delivery::Clicked}}));
    EXPECT_EQ(presenter->shown.at(0).notification.userInfo.value("ID"), "shown");
}

TEST_F(LocalNotificationSchedulerTest, CancelsByPredicateAndKeepsTheListInUserDefaults)
{
    scheduler->scheduleLocalNotification(notification(local(3, 22, 8, 0), Repeat::Day, "a"));
    scheduler->scheduleLocalNotification(notification(local(3, 23, 8, 0), Repeat::Week, "b"));
    scheduler->scheduleLocalNotification(notification(local(3, 24, 8, 0), Repeat::None, "a"));
    // Matches on userInfo "ID", so both "a" entries go, whatever their repeat interval.
    scheduler->cancelLocalNotifications([](const LocalNotification &n) { return n.userInfo.value("ID") == "a"; });
    EXPECT_EQ(scheduledBodies(), QStringList({"b 03-23 08:00"}));
    // A new scheduler reads the list back from user defaults, and every field of the kept entry
    // must survive the round trip.
    restart();
    ASSERT_EQ(scheduler->scheduledLocalNotifications().size(), 1);
    const LocalNotification kept = scheduler->scheduledLocalNotifications().at(0);
    EXPECT_EQ(kept.repeatInterval, Repeat::Week);
    EXPECT_EQ(kept.alertAction, "Open");
    EXPECT_EQ(kept.soundName, LocalNotification::kDefaultSoundName);
    EXPECT_EQ(kept.userInfo, (QVariantMap{{"ID", "b"}}));
    scheduler->cancelAllLocalNotifications();
    restart();
    EXPECT_TRUE(scheduler->scheduledLocalNotifications().isEmpty());
}

TEST_F(LocalNotificationSchedulerTest, WrongTypedStoredEntriesReadAsAbsent)
{
    // toVariantMap gives the stored form. The bad entries are a bare string, an unknown repeat
    // name, an integer date and an empty map, and only `good` should be read back.
    const QVariantMap good = notification(local(3, 22, 8, 0), Repeat::Day, "good").toVariantMap();
    QVariantMap badRepeat = good;
    badRepeat.insert("repeatInterval", "fortnight");
    QVariantMap badDate = good;
    badDate.insert("fireDate", 12);
    environment.defaults().setValue(LocalNotificationScheduler::kUserDefaultsKey,
                                    QVariantList{good, "text", badRepeat, badDate, QVariantMap()});
    restart();
    EXPECT_EQ(scheduledBodies(), QStringList({"good 03-22 08:00"}));
    // A stored value that is a map rather than a list reads as no notifications at all.
    environment.defaults().setValue(LocalNotificationScheduler::kUserDefaultsKey, QVariantMap{{"a", 1}});
    restart();
    EXPECT_TRUE(scheduler->scheduledLocalNotifications().isEmpty());
}

TEST_F(LocalNotificationSchedulerTest, TheTimerWaitsForTheNextNotificationAtMostAMinute)
{
    // With nothing scheduled, the wait is the full check interval.
    EXPECT_EQ(scheduler->millisecondsUntilNextCheck(), LocalNotificationScheduler::kCheckIntervalMs);
    clock.setNow(local(3, 21, 10, 23).addSecs(50));
    scheduler->scheduleLocalNotification(notification(local(3, 21, 10, 24), Repeat::None, "soon"));
    // 50 s past 10:23, a notification due at 10:24 is 10 s away, shorter than the interval.
    EXPECT_EQ(scheduler->millisecondsUntilNextCheck(), 10 * 1000);
}
