/*
 * Holds the desktop screen saver off while wanted, through the freedesktop ScreenSaver D-Bus
 * interface. setInhibited records the wish, and sync compares it with the cookie held. sync sends
 * an asynchronous Inhibit when the saver should be held and no cookie exists, and sends UnInhibit
 * when a cookie is held but no longer wanted. Only one Inhibit is outstanding at a time. Its
 * answer reaches inhibitAnswered, which stores the cookie and syncs again because the wish may
 * have changed meanwhile. The destructor hands back any held cookie.
 */
#include "platform/ui/ScreenSaverInhibitor.h"

#include "platform/ConsoleLog.h"
#include "platform/MainQueue.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QPointer>

const QString ScreenSaverInhibitor::kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString ScreenSaverInhibitor::kPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString ScreenSaverInhibitor::kInterface = QStringLiteral("org.freedesktop.ScreenSaver");

namespace {
QDBusMessage screenSaverCall(const QString &method)
{
    return QDBusMessage::createMethodCall(ScreenSaverInhibitor::kService, ScreenSaverInhibitor::kPath,
                                          ScreenSaverInhibitor::kInterface, method);
}

void sendUnInhibit(QDBusConnection &connection, uint cookie)
{
    QDBusMessage call = screenSaverCall(QStringLiteral("UnInhibit"));
    call << cookie;
    // Sent without waiting for a reply.
    connection.send(call);
}
}

ScreenSaverInhibitor::ScreenSaverInhibitor(const QDBusConnection &connection, QString reason, QObject *parent)
    : QObject(parent), m_connection(connection), m_reason(std::move(reason))
{
}

ScreenSaverInhibitor::~ScreenSaverInhibitor()
{
    if (m_cookie)
        sendUnInhibit(m_connection, *m_cookie);
}

void ScreenSaverInhibitor::setInhibited(bool inhibited)
{
    Q_ASSERT(MainQueue::isMain());
    m_wanted = inhibited;
    sync();
}

void ScreenSaverInhibitor::sync()
{
    // One call at a time: the answer to an Inhibit decides what comes next.
    if (m_waitingForCookie)
        return;
    if (m_wanted && !m_cookie && !m_connection.isConnected()) {
        // No bus to ask (no session bus in this environment): nothing is held.
        if (!m_reportedFailure)
            ConsoleLog::log(QStringLiteral("Screen saver: the desktop's screen-saver service did not hold the screen "
                                           "saver off (no bus connection: %1)").arg(m_connection.lastError().message()));
        // Logged once per inhibitor, since m_reportedFailure is set and not cleared here.
        m_reportedFailure = true;
        return;
    }
    if (m_wanted && !m_cookie) {
        // The display name is preferred, with the application name used when it is empty.
        const QString application = QGuiApplication::applicationDisplayName().isEmpty()
                                        ? QCoreApplication::applicationName()
                                        : QGuiApplication::applicationDisplayName();
        QDBusMessage call = screenSaverCall(QStringLiteral("Inhibit"));
        call << application << m_reason;
        // Set before the call, so a setInhibited made while waiting only records the wish.
        m_waitingForCookie = true;
        // Not parented to the inhibitor: a cookie that arrives after it is gone is handed back.
        auto *watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(call));
        QPointer<ScreenSaverInhibitor> self(this);
        // A copy lets the reply handler return the cookie even after the inhibitor is gone.
        QDBusConnection connection = m_connection;
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                         [self, connection](QDBusPendingCallWatcher *w) mutable {
                             // deleteLater because the watcher is still emitting the signal.
                             w->deleteLater();
                             const QDBusPendingReply<uint> reply = *w;
                             const std::optional<uint> cookie =
                                 reply.isError() ? std::nullopt : std::optional<uint>(reply.value());
                             if (self) {
                                 self->inhibitAnswered(cookie, reply.isError() ? reply.error().message() : QString());
                             } else if (cookie) {
                                 sendUnInhibit(connection, *cookie);
                             }
                         });
    } else if (!m_wanted && m_cookie) {
        const uint cookie = *m_cookie;
        // Cleared before sending, so the inhibitor counts as not holding whether or not the call
        // is delivered.
        m_cookie.reset();
        sendUnInhibit(m_connection, cookie);
    }
}

void ScreenSaverInhibitor::inhibitAnswered(std::optional<uint> cookie, const QString &error)
{
    m_waitingForCookie = false;
    if (!cookie) {
        if (!m_reportedFailure)
            ConsoleLog::log(QStringLiteral("Screen saver: the desktop's screen-saver service did not hold the screen "
                                           "saver off (%1)").arg(error));
        m_reportedFailure = true;
        // Asked again at the next request, not in a loop now.
        return;
    }
    m_cookie = cookie;
    // Syncs again: if setInhibited(false) arrived while waiting, the new cookie is handed straight
    // back.
    sync();
}
