/*
 * Fakes the screen-saver service. Inhibit hands out increasing cookies and logs each request,
 * UnInhibit logs the cookie, and active() derives the cookies still held from the two logs. With
 * holdAnswers set, replies are queued and only sent by answerHeld.
 */
#include "support/FakeScreenSaver.h"

namespace {
const QString kScreenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kScreenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");
}

FakeScreenSaver::FakeScreenSaver(QDBusConnection connection)
    : m_connection(std::move(connection))
{
    m_registered = m_connection.isConnected()
        && m_connection.registerObject(kScreenSaverPath, this, QDBusConnection::ExportAllSlots)
        && m_connection.registerService(kScreenSaverService);
}

FakeScreenSaver::~FakeScreenSaver()
{
    if (m_registered) {
        m_connection.unregisterService(kScreenSaverService);
        m_connection.unregisterObject(kScreenSaverPath);
    }
}

QSet<uint> FakeScreenSaver::active() const
{
    QSet<uint> cookies;
    for (const Inhibition &inhibition : m_inhibitions)
        cookies.insert(inhibition.cookie);
    // A cookie released twice is removed once, and releasing a cookie that was never issued
    // changes nothing.
    for (uint cookie : m_releases)
        cookies.remove(cookie);
    return cookies;
}

uint FakeScreenSaver::Inhibit(const QString &applicationName, const QString &reason)
{
    const uint cookie = m_nextCookie++;
    m_inhibitions << Inhibition{cookie, applicationName, reason};
    // The delayed reply is built from the incoming bus message, so holding works only for calls
    // that arrive over D-Bus; the queued reply carries the cookie.
    if (holdAnswers) {
        setDelayedReply(true);
        m_held << message().createReply(cookie);
    }
    return cookie;
}

void FakeScreenSaver::UnInhibit(uint cookie)
{
    m_releases << cookie;
}

void FakeScreenSaver::answerHeld()
{
    // std::exchange empties the queue before sending, so replies go out in arrival order and a
    // second call sends nothing.
    for (const QDBusMessage &reply : std::exchange(m_held, {}))
        m_connection.send(reply);
}
