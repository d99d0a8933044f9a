/*
 * Runs a private dbus-daemon for one test. The constructor writes a session-bus config that
 * listens on a socket in the fixture's temporary folder, starts the daemon and reads the address
 * it prints. The destructor closes each connection opened through connect and then stops the
 * daemon. Any failure leaves the address empty and a message in error().
 */
#include "support/PrivateSessionBus.h"

#include "support/Wait.h"

#include <QFile>

namespace {
// The %1 placeholder takes the temporary folder's path. The policy lets any peer own any name and
// send to any destination.
const char kConfig[] = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
}

PrivateSessionBus::PrivateSessionBus()
{
    const QString configPath = m_dir.filePath(QStringLiteral("bus.conf"));
    QFile config(configPath);
    if (!config.open(QIODevice::WriteOnly)) {
        m_error = QStringLiteral("cannot write %1").arg(configPath);
        return;
    }
    config.write(QString::fromLatin1(kConfig).arg(m_dir.path()).toUtf8());
    config.close();
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--config-file=") + configPath, QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                    QStringLiteral("--print-address")});
    if (!m_daemon.waitForStarted(scaledTimeout(10000))) {
        m_error = QStringLiteral("dbus-daemon did not start: %1").arg(m_daemon.errorString());
        return;
    }
    // The daemon prints its address once it listens.
    while (!m_daemon.canReadLine() && m_daemon.state() == QProcess::Running)
        m_daemon.waitForReadyRead(scaledTimeout(10000));
    // If the daemon exits without printing a line, the address is empty and the error carries the
    // daemon's standard error.
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    if (m_address.isEmpty())
        m_error = QStringLiteral("dbus-daemon printed no address: %1").arg(QString::fromUtf8(m_daemon.readAllStandardError()));
}

PrivateSessionBus::~PrivateSessionBus()
{
    for (const QString &name : m_connections)
        QDBusConnection::disconnectFromBus(name);
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        // If the daemon ignores terminate within the timeout, it is killed, and the second wait
        // collects its exit.
        if (!m_daemon.waitForFinished(scaledTimeout(5000)))
            m_daemon.kill();
        m_daemon.waitForFinished(scaledTimeout(5000));
    }
}

QDBusConnection PrivateSessionBus::connect(const QString &name)
{
    m_connections << name;
    return QDBusConnection::connectToBus(m_address, name);
}
