/*
 * Builds the reminder, idle and summary notifications and hands them to the shared
 * LocalNotificationScheduler. Each is tagged with its kind in userInfo under "ID", so each removal
 * cancels by kind through a predicate. The date helpers first convert to local wall-clock time,
 * then pin times to 17:mm, step seven calendar days or move to the coming Friday. After a
 * measurement, the summary goes to the Friday evening of that week or the next, and the idle pair
 * follows a week later.
 */
#include "app/notifications/LocalNotificationManager.h"

#include "common/KDLocalization.h"
#include "platform/Clock.h"
#include "platform/Format.h"
#include "platform/MainQueue.h"
#include "platform/notifications/LocalNotificationScheduler.h"

#include <QRandomGenerator>

#include <cmath>

const QString LocalNotificationManager::kIdentifierKey = QStringLiteral("ID");
const QString LocalNotificationManager::kRemindNotificationID = QStringLiteral("remindNotificationID");
const QString LocalNotificationManager::kIdleNotificationID = QStringLiteral("idleNotificationID");
const QString LocalNotificationManager::kSummaryNotificationID = QStringLiteral("summaryNotificationID");

const QString LocalNotificationManager::kRemindText = QStringLiteral("It is time to measure your heart rate");
const QString LocalNotificationManager::kMeasureNowAction = QStringLiteral("Measure Now");
const QString LocalNotificationManager::kFirstIdleText =
    QStringLiteral("You did not measure your heart rate this week. Measure your Heart Rate now!!");
const QString LocalNotificationManager::kIdleText =
    QStringLiteral("You did not measure your heart rate this week. Measure your Heart Rate now!");
const QString LocalNotificationManager::kLastValueFormat =
    QStringLiteral("Your last measured heart rate was %d . Measure your Heart Rate now!");
const QString LocalNotificationManager::kAverageFormat =
    QStringLiteral("Your average heart rate this week is %d. Measure your Heart Rate now!!");

namespace {
constexpr int kEveningHour = 17;
constexpr int kDaysPerWeek = 7;

// A function-local static exists on first use whatever the static initialisation order; it stays
// empty until setRandomMinuteGenerator fills it.
std::function<int()> &minuteGenerator()
{
    static std::function<int()> generator;
    return generator;
}

int randomMinute()
{
    // Clamps whatever the generator returns, so a test returning 75 gives minute 59 and -5 gives
    // 0, keeping the QTime valid.
    const int minute = minuteGenerator() ? minuteGenerator()() : QRandomGenerator::global()->bounded(60);
    return qBound(0, minute, 59);
}

QDateTime wallClock(const QDateTime &date)
{
    // UTC or offset times are converted, so that date and hour are read as the user's wall clock.
    return date.timeSpec() == Qt::LocalTime ? date : date.toLocalTime();
}

// The day of `date` at 17 h and `minute`.
QDateTime eveningOf(const QDateTime &date, int minute)
{
    // Only the date part is kept and seconds become zero: any time on that day with minute 12
    // gives 17:12:00.
    return QDateTime(wallClock(date).date(), QTime(kEveningHour, minute), Qt::LocalTime);
}

QDateTime weekLater(const QDateTime &date)
{
    const QDateTime local = wallClock(date);
    // Adds seven calendar days rather than a fixed number of seconds, so a daylight-saving change
    // keeps the same wall-clock time.
    return QDateTime(local.date().addDays(kDaysPerWeek), local.time(), Qt::LocalTime);
}

LocalNotification notification(const QDateTime &fireDate, const QString &identifier, const QString &body,
                               const QString &action, LocalNotification::RepeatInterval repeat)
{
    LocalNotification n;
    n.fireDate = fireDate;
    n.repeatInterval = repeat;
    n.alertBody = body;
    n.alertAction = action;
    n.soundName = LocalNotification::kDefaultSoundName;
    n.userInfo = {{LocalNotificationManager::kIdentifierKey, identifier}};
    return n;
}

// The notification's kind; empty when it has none (or one that is not a text).
QString identifierOf(const LocalNotification &n)
{
    const QVariant value = n.userInfo.value(LocalNotificationManager::kIdentifierKey);
    // The type check keeps a non-string "ID" from being converted into a matching text.
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

void removeNotifications(const QString &identifier)
{
    // A notification with no "ID" yields an empty identifier and so never matches a real kind.
    LocalNotificationScheduler::shared().cancelLocalNotifications(
        [&](const LocalNotification &n) { return identifierOf(n) == identifier; });
}
}

void LocalNotificationManager::setRandomMinuteGenerator(std::function<int()> generator)
{
    minuteGenerator() = std::move(generator);
}

QDateTime LocalNotificationManager::comingFriday(const QDateTime &date)
{
    const QDateTime local = wallClock(date);
    // Qt's dayOfWeek runs 1 Monday ... 7 Sunday; %7+1 maps Sunday 7 to 1 and Monday 1 to 2, so
    // Friday 5 becomes 6.
    const int weekday = local.date().dayOfWeek() % 7 + 1; // 1 Sunday ... 7 Saturday
    // Example: Wednesday is 4, so the offset is (6-4)%7 = 2 days. Saturday is 7, where (6-7)%7 is
    // -1 in C++; adding 7 and taking %7 again gives 6.
    const int offset = ((6 - weekday) % 7 + 7) % 7;       // 0 on a Friday, 6 on a Saturday
    return QDateTime(local.date().addDays(offset), local.time(), Qt::LocalTime);
}

void LocalNotificationManager::startSchedulingRemindMeNotifcationOnDate(const QDateTime &date)
{
    Q_ASSERT(MainQueue::isMain());
    // Removing first leaves a single daily reminder however often the time is changed.
    removeRemindMeNotification();
    LocalNotificationScheduler::shared().scheduleLocalNotification(
        notification(date, kRemindNotificationID, KDLocalizedString(kRemindText), KDLocalizedString(kMeasureNowAction),
                     LocalNotification::RepeatInterval::Day));
}

void LocalNotificationManager::startDefaultNotifications()
{
    Q_ASSERT(MainQueue::isMain());
    removeAllLocalNotificationsExceptRemindMeNotification();
    startIdleNotificationsAtDate(comingFriday(Clock::shared().now()));
}

void LocalNotificationManager::startIdleNotificationsAtDate(const QDateTime &date)
{
    Q_ASSERT(MainQueue::isMain());
    // Keeps the minute of `date`, so the idle pair built from comingFriday(now) fires at 17 h and
    // the current minute.
    const QDateTime friday = eveningOf(date, wallClock(date).time().minute());
    LocalNotificationScheduler &scheduler = LocalNotificationScheduler::shared();
    scheduler.scheduleLocalNotification(notification(friday, kIdleNotificationID, KDLocalizedString(kFirstIdleText),
                                                     KDLocalizedString(kMeasureNowAction),
                                                     LocalNotification::RepeatInterval::None));
    // The weekly repeat starts a week after the one-off, so the two never fall on the same Friday.
    scheduler.scheduleLocalNotification(notification(weekLater(friday), kIdleNotificationID, KDLocalizedString(kIdleText),
                                                     KDLocalizedString(kMeasureNowAction),
                                                     LocalNotification::RepeatInterval::Week));
}

void LocalNotificationManager::rescheduleLocalNotifcationsAfterMeasurementAtDate(const QDateTime &date,
                                                                                 const KDDatabaseUser::Ptr &user)
{
    Q_ASSERT(MainQueue::isMain());
    removeAllLocalNotificationsExceptRemindMeNotification();
    const QDateTime measured = wallClock(date);
    // eveningOf pins the measurement day to 17:mm, and comingFriday then moves that to the Friday
    // on or after it. A Tuesday measurement gives that week's Friday at 17:mm.
    QDateTime summary = comingFriday(eveningOf(measured, randomMinute()));
    // A measurement on a Friday from 17:00 on belongs to the next week's summary.
    if (summary.date() == measured.date() && measured.time().hour() >= kEveningHour)
        summary = weekLater(summary);
    // The week is looked up around the summary's date, so the text matches the week the summary
    // fires in. A null user gives an empty list and a null text.
    const KDDatabaseUser::MeasurementList week =
        user ? user->heartRateMeasurementsWithinAWeekContainingDate(summary) : KDDatabaseUser::MeasurementList();
    LocalNotificationScheduler::shared().scheduleLocalNotification(
        notification(summary, kSummaryNotificationID, textForSummaryNotificationWithNumberOfSessions(week), QString(),
                     LocalNotification::RepeatInterval::None));
    // Idle nudges begin the Friday after the summary, then repeat weekly from the Friday after
    // that.
    startIdleNotificationsAtDate(weekLater(summary));
}

QString LocalNotificationManager::textForSummaryNotificationWithNumberOfSessions(
    const KDDatabaseUser::MeasurementList &sessions)
{
    if (sessions.isEmpty())
        return QString();
    if (sessions.size() == 1)
        return Format::formatOr(KDLocalizedString(kLastValueFormat), {sessions.first()->heartRateValue().value_or(0)}, QString());
    qint64 sum = 0;
    for (const auto &session : sessions)
        sum += session->heartRateValue().value_or(0);
    // Floors the mean: rates 70, 71 and 73 sum to 214, which divided by 3 is 71.33, so the text
    // shows 71.
    const int average = int(std::floor(double(sum) / double(sessions.size())));
    return Format::formatOr(KDLocalizedString(kAverageFormat), {average}, QString());
}

void LocalNotificationManager::removeRemindMeNotification()
{
    removeNotifications(kRemindNotificationID);
}

void LocalNotificationManager::removeSummaryNotifications()
{
    removeNotifications(kSummaryNotificationID);
}

void LocalNotificationManager::removeIdleNotifications()
{
    removeNotifications(kIdleNotificationID);
}

void LocalNotificationManager::removeAllLocalNotificationsExceptRemindMeNotification()
{
    LocalNotificationScheduler::shared().cancelLocalNotifications(
        [](const LocalNotification &n) { return identifierOf(n) != kRemindNotificationID; });
}
