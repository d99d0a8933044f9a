#pragma once
// The application's local notifications in place of the phone platform's: a list of scheduled
// notifications kept in user defaults, checked against the wall clock while the application runs.
//
// Due notifications are delivered in the application when its window is active (the receive handler
// runs at once), otherwise shown through the presenter (the desktop's notification service); a
// click on a shown one runs the receive handler. A notification without alert text is never shown
// as an empty popup. Nothing fires while the application is not running, and nothing missed is
// replayed:
//   - a notification already due when it is scheduled, or found due when the list is read at start,
//     does not fire: a repeating one moves on to its next occurrence, a one-shot is dropped;
//   - an occurrence found more than `kLateLimitSeconds` late (the computer slept, the clock was set
//     forward) is skipped in the same way.
// Times are wall-clock times (see LocalNotification). Timers run on the monotonic clock while
// notifications are due on the wall clock, so the scheduler re-checks at least every minute: a
// change of the clock or of the time zone is seen within a minute.
//
// `shared()` is the application's instance (on the standard user defaults) unless another was
// installed with `setShared`; a new instance reads the list again, as a restart would. Main thread
// only. The scheduler shares its presenter with whoever installed it.
#include "platform/notifications/LocalNotification.h"
#include "platform/notifications/LocalNotificationPresenter.h"

#include <QList>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

class LocalNotificationScheduler : public QObject {
    Q_OBJECT
public:
    enum class Delivery { InApplication, Clicked };
    using ReceiveHandler = std::function<void(const LocalNotification &notification, Delivery delivery)>;
    using Predicate = std::function<bool(const LocalNotification &notification)>;

    static const QString kUserDefaultsKey;       // "scheduledLocalNotifications"
    static constexpr int kCheckIntervalMs = 60 * 1000;
    static constexpr int kLateLimitSeconds = 15 * 60;

    // Reads the list from the standard user defaults (applying the rules above to what is past).
    explicit LocalNotificationScheduler(std::shared_ptr<LocalNotificationPresenter> presenter = nullptr,
                                        QObject *parent = nullptr);
    ~LocalNotificationScheduler() override;

    static LocalNotificationScheduler &shared();
    // Installs the shared instance (null: a new one without presenter on next use).
    static void setShared(std::shared_ptr<LocalNotificationScheduler> scheduler);

    void scheduleLocalNotification(const LocalNotification &notification);
    QList<LocalNotification> scheduledLocalNotifications() const { return m_scheduled; }
    // Cancels every scheduled notification for which `matches` answers true.
    void cancelLocalNotifications(const Predicate &matches);
    void cancelAllLocalNotifications();

    void setReceiveHandler(ReceiveHandler handler) { m_receiveHandler = std::move(handler); }
    // Whether the application's window is active (default: the application is the active one).
    void setApplicationActiveTest(std::function<bool()> isActive) { m_isActive = std::move(isActive); }

    // Starts the timer that checks while the application runs.
    void start();
    // Delivers what is due now and moves the list on; the timer calls it, tests call it directly.
    void check();
    // How long the timer waits before the next check: until the next notification is due, at most
    // a minute.
    int millisecondsUntilNextCheck() const;

private:
    void deliver(const LocalNotification &notification);
    void received(const LocalNotification &notification, Delivery delivery);
    // Moves what is due at `now` on (repeating) or out (one-shot); `onDue` sees each due one first.
    bool moveOnPast(const QDateTime &now, const std::function<void(const LocalNotification &)> &onDue);
    void load();
    void persist() const;
    void arm();

    QList<LocalNotification> m_scheduled;
    std::shared_ptr<LocalNotificationPresenter> m_presenter;
    ReceiveHandler m_receiveHandler;
    std::function<bool()> m_isActive;
    QTimer m_timer;
    bool m_started = false;
};
