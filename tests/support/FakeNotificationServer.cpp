/*
 * Fakes the notification service. The constructor exports the object's slots and signals at the
 * service path and claims the service name. Notify records each call and answers it with a fresh
 * id, and click and close emit the signals a client listens for.
 */
#include "support/FakeNotificationServer.h"

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
}

FakeNotificationServer::FakeNotificationServer(QDBusConnection connection)
    : m_connection(std::move(connection))
{
    // The && short-circuits: nothing is registered on a closed connection, and the service name is
    // claimed only after the object is exported.
    m_registered = m_connection.isConnected()
        && m_connection.registerObject(kPath, this, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals)
        && m_connection.registerService(kService);
}

FakeNotificationServer::~FakeNotificationServer()
{
    if (m_registered) {
        m_connection.unregisterService(kService);
        m_connection.unregisterObject(kPath);
    }
}

uint FakeNotificationServer::Notify(const QString &appName, uint replacesId, const QString &appIcon,
                                    const QString &summary, const QString &body, const QStringList &actions,
                                    const QVariantMap &hints, int expireTimeout)
{
    // Ids count up from 1, and a new id is issued even when replacesId names an earlier
    // notification.
    Call call{m_nextId++, appName, replacesId, appIcon, summary, body, actions, hints, expireTimeout};
    m_calls << call;
    return call.id;
}

QStringList FakeNotificationServer::GetCapabilities()
{
    return {QStringLiteral("actions"), QStringLiteral("body")};
}

void FakeNotificationServer::CloseNotification(uint id)
{
    // Reports reason 3 rather than the default 2 that close() uses, so tests can tell a close
    // requested through the bus from a user dismissal.
    close(id, 3);
}

void FakeNotificationServer::click(uint id, const QString &actionKey)
{
    Q_EMIT ActionInvoked(id, actionKey);
}

void FakeNotificationServer::close(uint id, uint reason)
{
    Q_EMIT NotificationClosed(id, reason);
}
