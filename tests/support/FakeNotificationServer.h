#pragma once
// A stand-in for the desktop's notification service on a (private) bus: it owns the service name,
// records every notification it is sent, answers each with a new id, and can report a click on one
// or close it, as a person or the desktop would. Main thread.
#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

class FakeNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Call {
        uint id = 0;
        QString appName;
        uint replacesId = 0;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int expireTimeout = 0;
    };

    // Registers the object and the service name on `connection`; `registered()` says whether it could.
    explicit FakeNotificationServer(QDBusConnection connection);
    ~FakeNotificationServer() override;

    bool registered() const { return m_registered; }
    const QList<Call> &calls() const { return m_calls; }

    // A person clicks the notification (its default action unless another key is given).
    void click(uint id, const QString &actionKey = QStringLiteral("default"));
    // The desktop closes it (reason 2: dismissed by the user).
    void close(uint id, uint reason = 2);

public Q_SLOTS:
    uint Notify(const QString &appName, uint replacesId, const QString &appIcon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int expireTimeout);
    QStringList GetCapabilities();
    void CloseNotification(uint id);

Q_SIGNALS:
    void ActionInvoked(uint id, const QString &actionKey);
    void NotificationClosed(uint id, uint reason);

private:
    QDBusConnection m_connection;
    QList<Call> m_calls;
    uint m_nextId = 1;
    bool m_registered = false;
};
