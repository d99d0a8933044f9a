#pragma once
// Shows local notifications through the desktop's notification service
// (org.freedesktop.Notifications on the session bus) and reports a click on one of them.
//
// Each notification goes out as the application's name over its alert body, with one action, the
// default one (a click on the notification), labelled with its alert action. A click is taken only
// from the current owner of the service's name and only for a notification this presenter showed
// and that has not been closed; it is reported once. Without a notification service the
// notification is dropped and the console says so (once per presenter).
//
// Main thread only. The presenter keeps the notifications it showed until the service closes them.
#include "platform/notifications/LocalNotificationPresenter.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>

class DBusNotificationPresenter : public QObject, public LocalNotificationPresenter {
    Q_OBJECT
public:
    static const QString kService;   // "org.freedesktop.Notifications"
    static const QString kPath;      // "/org/freedesktop/Notifications"
    static const QString kInterface; // "org.freedesktop.Notifications"
    static const QString kDefaultActionKey; // "default"
    static const QString kDefaultSoundHint; // "message-new-instant"

    explicit DBusNotificationPresenter(const QDBusConnection &connection = QDBusConnection::sessionBus(),
                                       QObject *parent = nullptr);

    void present(const LocalNotification &notification) override;

    // How many shown notifications wait for a click or their closing.
    int shownCount() const { return int(m_shown.size()); }

private Q_SLOTS:
    void actionInvoked(uint id, const QString &actionKey);
    void notificationClosed(uint id, uint reason);

private:
    QDBusConnection m_connection;
    QHash<uint, LocalNotification> m_shown;
    bool m_reportedFailure = false;
};
