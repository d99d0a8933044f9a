/*
 * Sends each notification to the desktop notification service with an asynchronous Notify call and
 * remembers it under the id the service returns. ActionInvoked for a remembered id removes it and
 * reports the click; NotificationClosed removes it; other ids are ignored. A failed call drops the
 * notification and is logged only the first time.
 */
#include "platform/notifications/DBusNotificationPresenter.h"

#include "platform/ConsoleLog.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QPointer>

const QString DBusNotificationPresenter::kService = QStringLiteral("org.freedesktop.Notifications");
const QString DBusNotificationPresenter::kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString DBusNotificationPresenter::kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString DBusNotificationPresenter::kDefaultActionKey = QStringLiteral("default");
const QString DBusNotificationPresenter::kDefaultSoundHint = QStringLiteral("message-new-instant");

namespace {
// An expire timeout of -1 leaves the display time to the server.
constexpr int kServerDefaultTimeout = -1;

QString applicationName()
{
    // The display name when one is set, else the application name.
    const QString display = QGuiApplication::applicationDisplayName();
    return display.isEmpty() ? QCoreApplication::applicationName() : display;
}
}

DBusNotificationPresenter::DBusNotificationPresenter(const QDBusConnection &connection, QObject *parent)
    : QObject(parent), m_connection(connection)
{
    // Naming the service makes the bus deliver only what its current owner sends.
    m_connection.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                         SLOT(actionInvoked(uint,QString)));
    m_connection.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                         SLOT(notificationClosed(uint,uint)));
}

void DBusNotificationPresenter::present(const LocalNotification &notification)
{
    const QString name = applicationName();
    QVariantMap hints;
    // Only the default sound name sends a sound hint; any other name sends none.
    if (notification.soundName == LocalNotification::kDefaultSoundName)
        hints.insert(QStringLiteral("sound-name"), kDefaultSoundHint);
    const QString actionLabel = notification.alertAction.isEmpty() ? name : notification.alertAction;

    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // Notify's arguments in order: application name, 0 as the id to replace (a new notification),
    // no icon, the application name as summary, the body, the actions as key and label pairs,
    // hints, timeout.
    call << name << uint(0) << QString() << name << notification.alertBody
         << QStringList{kDefaultActionKey, actionLabel} << hints << kServerDefaultTimeout;
    // The watcher is a child of the presenter, so it goes with the presenter.
    auto *watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, notification](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<uint> reply = *w;
        if (reply.isError()) {
            if (!m_reportedFailure)
                ConsoleLog::log(QStringLiteral("Notifications: the desktop's notification service did not show a "
                                               "notification (%1)").arg(reply.error().message()));
            // Set on every failure, so only the first one is logged.
            m_reportedFailure = true;
            return;
        }
        // A repeated id replaces the stored notification.
        m_shown.insert(reply.value(), notification);
    });
}

void DBusNotificationPresenter::actionInvoked(uint id, const QString &actionKey)
{
    Q_UNUSED(actionKey) // the only action is the default one: opening the application
    const auto it = m_shown.find(id);
    if (it == m_shown.end())
        return;
    // Copied before erase invalidates the iterator; erasing before reporting makes a second click
    // on the same id find nothing.
    const LocalNotification notification = it.value();
    m_shown.erase(it);
    reportClick(notification);
}

void DBusNotificationPresenter::notificationClosed(uint id, uint reason)
{
    Q_UNUSED(reason)
    m_shown.remove(id);
}
