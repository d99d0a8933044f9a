/*
 * Keeps the scheduled list in memory and writes it to user defaults after every change, so
 * loading, scheduling, cancelling and checking each end in persist when they alter the list. A
 * single-shot timer, armed only after start, calls check. check lets moveOnPast advance or drop
 * each due entry, collects those not too late, persists, re-arms and only then delivers them.
 * Delivery goes to the receive handler when the window is active and otherwise to the presenter,
 * whose clicks come back through the same handler. Construction settles the stored list before any
 * timer runs.
 */
#include "platform/notifications/LocalNotificationScheduler.h"

#include "platform/Clock.h"
#include "platform/ConsoleLog.h"
#include "platform/LifetimeGuard.h"
#include "platform/MainQueue.h"
#include "platform/UserDefaults.h"

#include <QGuiApplication>

const QString LocalNotificationScheduler::kUserDefaultsKey = QStringLiteral("scheduledLocalNotifications");

namespace {
// Null until shared() creates an instance or setShared installs one; replacing it drops only this
// reference, so the previous scheduler lives on while others still hold it.
std::shared_ptr<LocalNotificationScheduler> sharedScheduler;
}

LocalNotificationScheduler::LocalNotificationScheduler(std::shared_ptr<LocalNotificationPresenter> presenter,
                                                       QObject *parent)
    : QObject(parent)
    , m_presenter(std::move(presenter))
    , m_isActive([] { return QGuiApplication::applicationState() == Qt::ApplicationActive; })
{
    Q_ASSERT(MainQueue::isMain());
    // Single-shot, because each check re-arms with a fresh wait that follows the nearest fire
    // instant rather than a fixed period.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &LocalNotificationScheduler::check);
    if (m_presenter) {
        // A click may come after this scheduler is gone (another one may have taken the presenter).
        m_presenter->setClickHandler(
            bindToLifetime(this, [this](const LocalNotification &n) { received(n, Delivery::Clicked); }));
    }
    // Reads and settles the list, but the timer stays idle until start().
    load();
}

LocalNotificationScheduler::~LocalNotificationScheduler() = default;

LocalNotificationScheduler &LocalNotificationScheduler::shared()
{
    Q_ASSERT(MainQueue::isMain());
    if (!sharedScheduler)
        sharedScheduler = std::make_shared<LocalNotificationScheduler>();
    return *sharedScheduler;
}

void LocalNotificationScheduler::setShared(std::shared_ptr<LocalNotificationScheduler> scheduler)
{
    Q_ASSERT(MainQueue::isMain());
    sharedScheduler = std::move(scheduler);
}

void LocalNotificationScheduler::load()
{
    const QVariant stored = UserDefaults::standard().value(kUserDefaultsKey);
    // A stored value of another type is logged and read as an empty list; a missing key gives an
    // invalid variant and an empty list without a log.
    if (stored.isValid() && stored.typeId() != QMetaType::QVariantList)
        ConsoleLog::log(QStringLiteral("Local notifications: the stored list is unreadable; none are scheduled"));
    const QVariantList items = stored.typeId() == QMetaType::QVariantList ? stored.toList() : QVariantList();
    int unreadable = 0;
    for (const QVariant &item : items) {
        if (std::optional<LocalNotification> notification = LocalNotification::fromVariant(item))
            m_scheduled << *notification;
        else
            ++unreadable;
    }
    if (unreadable > 0)
        ConsoleLog::log(QStringLiteral("Local notifications: left out %1 unreadable stored entries").arg(unreadable));
    // What fell due while the application was not running is not replayed.
    if (moveOnPast(Clock::shared().now(), {}))
        persist();
}

void LocalNotificationScheduler::persist() const
{
    QVariantList list;
    for (const LocalNotification &notification : m_scheduled)
        list << notification.toVariantMap();
    UserDefaults::standard().setValue(kUserDefaultsKey, list);
}

void LocalNotificationScheduler::scheduleLocalNotification(const LocalNotification &notification)
{
    Q_ASSERT(MainQueue::isMain());
    LocalNotification scheduled = notification;
    // A fire date in another time spec is first converted to local time by wallDate and wallTime,
    // then kept as that plain clock reading, so later zone changes move the instant and not the
    // reading.
    scheduled.fireDate = QDateTime(notification.wallDate(), notification.wallTime(), Qt::LocalTime);
    if (!scheduled.wallDate().isValid() || !scheduled.wallTime().isValid()) {
        ConsoleLog::log(QStringLiteral("Local notifications: a notification without a valid fire date is not scheduled"));
        return;
    }
    const QDateTime now = Clock::shared().now();
    // Never fired at once: a past repeating one starts at its next occurrence, a past one-shot is dropped.
    while (scheduled.fireInstant() <= now) {
        if (scheduled.repeatInterval == LocalNotification::RepeatInterval::None)
            return;
        // Example: a daily 08:00 reminder scheduled at 09:00 steps once, to 08:00 tomorrow; a
        // weekly one due two weeks ago at 08:00 steps three times.
        scheduled.fireDate = scheduled.nextFireDate();
    }
    // Appended without a duplicate check, so scheduling the same notification twice keeps two
    // entries.
    m_scheduled << scheduled;
    persist();
    arm();
}

void LocalNotificationScheduler::cancelLocalNotifications(const Predicate &matches)
{
    Q_ASSERT(MainQueue::isMain());
    // removeIf answers how many it removed; when none match, the defaults and the timer are left
    // alone.
    if (m_scheduled.removeIf(matches) > 0) {
        persist();
        arm();
    }
}

void LocalNotificationScheduler::cancelAllLocalNotifications()
{
    cancelLocalNotifications([](const LocalNotification &) { return true; });
}

void LocalNotificationScheduler::start()
{
    m_started = true;
    arm();
}

void LocalNotificationScheduler::arm()
{
    // QTimer::start restarts a running timer, so each arm replaces the previous wait.
    if (m_started)
        m_timer.start(millisecondsUntilNextCheck());
}

int LocalNotificationScheduler::millisecondsUntilNextCheck() const
{
    const QDateTime now = Clock::shared().now();
    // Example: entries due in 20 s and 5 min give 20000 ms; no entries give 60000 ms; an entry
    // already past gives a negative difference, clamped to 0 so the timer fires on the next
    // event-loop turn.
    qint64 wait = kCheckIntervalMs;
    for (const LocalNotification &notification : m_scheduled)
        wait = qMin(wait, now.msecsTo(notification.fireInstant()));
    return int(qMax<qint64>(0, wait));
}

bool LocalNotificationScheduler::moveOnPast(const QDateTime &now,
                                            const std::function<void(const LocalNotification &)> &onDue)
{
    bool changed = false;
    for (auto it = m_scheduled.begin(); it != m_scheduled.end();) {
        if (it->fireInstant() > now) {
            ++it;
            continue;
        }
        changed = true;
        // onDue sees the entry with the occurrence that fell due, before it is moved on or erased.
        if (onDue)
            onDue(*it);
        if (it->repeatInterval == LocalNotification::RepeatInterval::None) {
            it = m_scheduled.erase(it);
            continue;
        }
        // An entry several intervals behind lands on its first future occurrence; onDue was called
        // once for it, not once per skipped occurrence.
        while (it->fireInstant() <= now)
            it->fireDate = it->nextFireDate();
        ++it;
    }
    return changed;
}

void LocalNotificationScheduler::check()
{
    Q_ASSERT(MainQueue::isMain());
    const QDateTime now = Clock::shared().now();
    QList<LocalNotification> due;
    const bool changed = moveOnPast(now, [&](const LocalNotification &notification) {
        // secsTo(now) is how late the occurrence is. Example: due 08:00 and checked 08:10 gives
        // 600 s, delivered; checked 08:20 gives 1200 s, over 900, so it is only moved on.
        if (notification.fireInstant().secsTo(now) <= kLateLimitSeconds)
            due << notification;
    });
    if (changed)
        persist();
    // Re-armed before delivery, so a receiver that schedules or cancels re-arms against the
    // settled list.
    arm();
    // Delivered after the list is settled: a receiver may schedule or cancel.
    for (const LocalNotification &notification : due)
        deliver(notification);
}

void LocalNotificationScheduler::deliver(const LocalNotification &notification)
{
    // An empty activity test counts as inactive and falls through to the presenter.
    if (m_isActive && m_isActive()) {
        received(notification, Delivery::InApplication);
        return;
    }
    // An inactive delivery without alert text or presenter is dropped; the receive handler does
    // not see it either.
    if (notification.alertBody.isEmpty() || !m_presenter)
        return;
    m_presenter->present(notification);
}

void LocalNotificationScheduler::received(const LocalNotification &notification, Delivery delivery)
{
    // Without a receive handler, in-application deliveries and clicks are discarded.
    if (m_receiveHandler)
        m_receiveHandler(notification, delivery);
}
