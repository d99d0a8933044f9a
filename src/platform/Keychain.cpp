/*
 * Picks and serves the process-wide keychain and implements two stores. The shared keychain is
 * created lazily under a mutex, preferring the desktop secret service on the session bus and
 * otherwise an in-memory map, with a logged notice. Each secret service call runs one QtKeychain
 * job through runJob, which spins a local event loop until the job finishes or a five-second timer
 * fires.
 */
#include "platform/Keychain.h"

#include "platform/ConsoleLog.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QEventLoop>
#include <QTimer>

#include <qt6keychain/keychain.h>

namespace {
std::mutex sharedMutex;
std::shared_ptr<Keychain> sharedKeychain;

constexpr int kJobTimeoutMs = 5000;

// Runs a QtKeychain job to its end on the calling thread; false on error or time-out.
bool runJob(QKeychain::Job &job)
{
    // The job lives on the caller's stack, so QtKeychain must not delete it itself.
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(kJobTimeoutMs, &loop, &QEventLoop::quit);
    job.start();
    // A job that finished inside start() has already set the flag; entering the loop then would
    // only wait for the timer.
    if (!finished)
        loop.exec();
    // A time-out leaves finished false, so it counts as failure whatever error the job reports.
    return finished && job.error() == QKeychain::NoError;
}
}

Keychain &Keychain::shared()
{
    std::lock_guard<std::mutex> lock(sharedMutex);
    // First use decides the backend; a later setShared replaces it.
    if (!sharedKeychain)
        sharedKeychain = createDefault();
    return *sharedKeychain;
}

void Keychain::setShared(std::shared_ptr<Keychain> keychain)
{
    std::lock_guard<std::mutex> lock(sharedMutex);
    sharedKeychain = std::move(keychain);
}

std::shared_ptr<Keychain> Keychain::createDefault()
{
    if (SecretServiceKeychain::isAvailable())
        return std::make_shared<SecretServiceKeychain>();
    ConsoleLog::log(QStringLiteral("Keychain: no secret service on the session bus; secrets are kept in memory "
                                   "for this run only"));
    return std::make_shared<MemoryKeychain>();
}

bool MemoryKeychain::setSecret(const QString &service, const QString &account, const QString &secret)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // An existing secret for the same service and account is overwritten.
    m_secrets[{service, account}] = secret;
    return true;
}

std::optional<QString> MemoryKeychain::secret(const QString &service, const QString &account)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_secrets.find({service, account});
    if (it == m_secrets.end())
        return std::nullopt;
    return it->second;
}

bool MemoryKeychain::removeSecret(const QString &service, const QString &account)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // False when nothing was stored for that pair.
    return m_secrets.erase({service, account}) > 0;
}

bool SecretServiceKeychain::isAvailable()
{
    // Without a session bus address there is no bus to ask, so no connection is attempted.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    for (const char *name : {"org.freedesktop.secrets", "org.kde.kwalletd5", "org.kde.kwalletd6"}) {
        if (bus.interface()->isServiceRegistered(QString::fromLatin1(name)))
            return true;
    }
    return false;
}

bool SecretServiceKeychain::setSecret(const QString &service, const QString &account, const QString &secret)
{
    QKeychain::WritePasswordJob job(service);
    job.setKey(account);
    job.setTextData(secret);
    return runJob(job);
}

std::optional<QString> SecretServiceKeychain::secret(const QString &service, const QString &account)
{
    QKeychain::ReadPasswordJob job(service);
    job.setKey(account);
    // Any failed or timed-out read, a missing entry included, comes back as nothing.
    if (!runJob(job))
        return std::nullopt;
    return job.textData();
}

bool SecretServiceKeychain::removeSecret(const QString &service, const QString &account)
{
    QKeychain::DeletePasswordJob job(service);
    job.setKey(account);
    return runJob(job);
}
