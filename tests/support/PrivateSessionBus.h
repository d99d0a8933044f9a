#pragma once
// A private D-Bus session bus for one test: its own dbus-daemon on a socket in a temporary folder,
// stopped when the fixture goes. `connect` opens a further client connection to it (each one a
// separate peer on the bus, with its own unique name). Main thread.
#include <QDBusConnection>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

class PrivateSessionBus {
public:
    PrivateSessionBus();
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus &) = delete;
    PrivateSessionBus &operator=(const PrivateSessionBus &) = delete;

    // Empty when the daemon could not be started (see `error()`).
    QString address() const { return m_address; }
    QString error() const { return m_error; }

    QDBusConnection connect(const QString &name);

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
    QString m_error;
    QStringList m_connections;
};
