#pragma once
// Holds the desktop's screen saver off through its service on the session bus
// (org.freedesktop.ScreenSaver): `setInhibited(true)` asks it with Inhibit(application name, reason)
// and keeps the cookie it answers; `setInhibited(false)` hands the cookie back with UnInhibit. The
// application's idle-timer flag drives it (Application), so the screen stays lit while a measurement
// runs.
//
// Calls never block: a release asked for while the Inhibit answer is still on its way is sent as
// soon as the cookie arrives, and asking twice sends one Inhibit. Where no service answers nothing
// is held, the console says so once, and the next request asks again. Destroying the inhibitor
// releases what it holds (also a cookie that arrives afterwards); the desktop also drops it when
// the application's bus connection closes.
//
// Main thread only.
#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <optional>

class ScreenSaverInhibitor : public QObject {
    Q_OBJECT
public:
    static const QString kService;   // "org.freedesktop.ScreenSaver"
    static const QString kPath;      // "/org/freedesktop/ScreenSaver"
    static const QString kInterface; // "org.freedesktop.ScreenSaver"

    // `reason` is what the desktop shows for the inhibition.
    explicit ScreenSaverInhibitor(const QDBusConnection &connection, QString reason, QObject *parent = nullptr);
    ~ScreenSaverInhibitor() override;

    void setInhibited(bool inhibited);
    // What was asked for last.
    bool isInhibited() const { return m_wanted; }
    // Whether the service granted the inhibition and it has not been handed back.
    bool isHeld() const { return m_cookie.has_value(); }

private:
    void sync();
    void inhibitAnswered(std::optional<uint> cookie, const QString &error);

    QDBusConnection m_connection;
    QString m_reason;
    bool m_wanted = false;
    bool m_waitingForCookie = false;
    std::optional<uint> m_cookie;
    bool m_reportedFailure = false;
};
