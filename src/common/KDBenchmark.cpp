/*
 * Times one span at a time for the whole process: `tic` records a message, the wall-clock start
 * and a monotonic start on the single shared instance, and `toc` answers the monotonic difference
 * in milliseconds and clears the rest, all under one mutex.
 */
#include "common/KDBenchmark.h"

#include "platform/Clock.h"

KDBenchmark &KDBenchmark::sharedKDBenchmark()
{
    static KDBenchmark instance;
    return instance;
}

void KDBenchmark::tic()
{
    tic(QStringLiteral("Benchmark"));
}

void KDBenchmark::tic(const QString &message)
{
    sharedKDBenchmark().start(message);
}

std::optional<qint64> KDBenchmark::toc()
{
    return sharedKDBenchmark().stop();
}

void KDBenchmark::start(const QString &message)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_date = Clock::shared().now();
    m_message = message;
    m_startMonotonic = Clock::shared().monotonicMilliseconds();
    m_running = true;
}

std::optional<qint64> KDBenchmark::stop()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A `toc` without a running `tic`, or a second `toc` after the first, answers nothing.
    if (!m_running)
        return std::nullopt;
    const qint64 elapsed = Clock::shared().monotonicMilliseconds() - m_startMonotonic;
    m_date = QDateTime();
    m_message = QString();
    m_running = false;
    return elapsed;
}

QDateTime KDBenchmark::date() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_date;
}

QString KDBenchmark::message() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_message;
}
