/*
 * Keeps the process-wide list of loggers and hands each event to a copy of that list, dropping
 * credential-like parameters first.
 */
#include "common/KDEventLog.h"

#include <algorithm>

KDEventLog &KDEventLog::sharedLog()
{
    static KDEventLog log;
    return log;
}

void KDEventLog::addLogger(std::shared_ptr<KDEventLogger> logger)
{
    // Null loggers are ignored; the same logger may be added twice, and it then receives each
    // event twice.
    if (!logger)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_loggers.push_back(std::move(logger));
}

std::vector<std::shared_ptr<KDEventLogger>> KDEventLog::loggers() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_loggers;
}

void KDEventLog::removeLogger(const std::shared_ptr<KDEventLogger> &logger)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = std::find(m_loggers.begin(), m_loggers.end(), logger);
    if (it != m_loggers.end())
        m_loggers.erase(it);
}

void KDEventLog::logEvent(const QString &eventName)
{
    // `loggers()` copies the list under the lock, so the lock is not held while loggers run, and a
    // logger may add or remove loggers without deadlocking.
    for (const auto &logger : loggers())
        logger->logEvent(eventName);
}

void KDEventLog::logEventWithParameters(const QString &eventName, const QVariantMap &parameters)
{
    QVariantMap safe = parameters;
    // The key test is case-insensitive and matches substrings, so "accessToken" and "Password2"
    // are both dropped; the caller's map is left untouched.
    for (auto it = safe.begin(); it != safe.end();) {
        const QString key = it.key().toLower();
        if (key.contains(QLatin1String("password")) || key.contains(QLatin1String("token"))
            || key.contains(QLatin1String("secret")))
            it = safe.erase(it);
        else
            ++it;
    }
    for (const auto &logger : loggers())
        logger->logEventWithParameters(eventName, safe);
}
