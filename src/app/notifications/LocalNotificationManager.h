#pragma once
// The application's three kinds of local notification, told apart by the user-info key "ID":
//   - the daily reminder at the time the user chose ("remindNotificationID");
//   - the idle nudge on Friday evenings: once at the coming Friday's 17:mm, then every week from
//     the Friday after ("idleNotificationID");
//   - the weekly summary on the Friday evening after each saved measurement, with the week's
//     average or the last value ("summaryNotificationID"); a measurement on a Friday from 17:00
//     on is summed up a week later. The idle nudges then start a week after the summary.
// Each kind is replaced without touching the others. Times are wall-clock times in the current
// time zone; a weekly step is seven calendar days. The scheduler never fires a notification that
// is already past when scheduled (a first start on a Friday evening does not nudge at once).
//
// Class methods on LocalNotificationScheduler::shared(); main thread. The summary's minute is
// random, from a generator that tests replace.
#include "database/KDDatabaseUser.h"

#include <QDateTime>
#include <QString>

#include <functional>

class LocalNotificationManager {
public:
    static const QString kIdentifierKey;             // "ID"
    static const QString kRemindNotificationID;      // "remindNotificationID"
    static const QString kIdleNotificationID;        // "idleNotificationID"
    static const QString kSummaryNotificationID;     // "summaryNotificationID"

    static const QString kRemindText;                // "It is time to measure your heart rate"
    static const QString kMeasureNowAction;          // "Measure Now"
    static const QString kFirstIdleText;             // "... Measure your Heart Rate now!!"
    static const QString kIdleText;                  // "... Measure your Heart Rate now!"
    static const QString kLastValueFormat;           // "Your last measured heart rate was %d . ..."
    static const QString kAverageFormat;             // "Your average heart rate this week is %d. ..."

    // Replaces the daily reminder with one at `date`'s time of day, from `date` on.
    static void startSchedulingRemindMeNotifcationOnDate(const QDateTime &date);
    // First start: everything but the reminder is cancelled; the idle nudges start this Friday.
    static void startDefaultNotifications();
    // The idle pair on the day of `date` at 17 h and `date`'s minute: once, and weekly a week later.
    static void startIdleNotificationsAtDate(const QDateTime &date);
    // After a saved measurement dated `date`: the summary and idle notifications are replaced.
    static void rescheduleLocalNotifcationsAfterMeasurementAtDate(const QDateTime &date,
                                                                  const KDDatabaseUser::Ptr &user);
    // The summary's text for the week's measurements; a null text for none.
    static QString textForSummaryNotificationWithNumberOfSessions(const KDDatabaseUser::MeasurementList &sessions);

    static void removeRemindMeNotification();
    static void removeSummaryNotifications();
    static void removeIdleNotifications();
    // Cancels every scheduled notification that is not a reminder (those without an "ID" too).
    static void removeAllLocalNotificationsExceptRemindMeNotification();

    // `date` moved on to the coming Friday (itself on a Friday), same time of day.
    static QDateTime comingFriday(const QDateTime &date);

    // The source of the summary's minute, 0 ... 59 (null: a uniform random minute).
    static void setRandomMinuteGenerator(std::function<int()> generator);
};
