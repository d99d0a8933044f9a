#pragma once
// A clock that only moves when a test moves it. Install it with ScopedClock.
#include "platform/Clock.h"

#include <atomic>
#include <mutex>

class FakeClock : public Clock {
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2026, 1, 15), QTime(12, 0)))
        : m_now(std::move(start)) {}

    QDateTime now() const override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_now.addMSecs(m_elapsed);
    }
    qint64 monotonicMilliseconds() const override { return m_elapsed.load(); }

    void advance(qint64 milliseconds) { m_elapsed += milliseconds; }
    void setNow(const QDateTime &now)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_now = now.addMSecs(-m_elapsed.load());
    }

private:
    mutable std::mutex m_mutex;
    QDateTime m_now;
    std::atomic<qint64> m_elapsed{0};
};

// Installs a clock for the scope and restores the previous one.
class ScopedClock {
public:
    explicit ScopedClock(Clock &clock) : m_previous(Clock::setShared(&clock)) {}
    ~ScopedClock() { Clock::setShared(m_previous); }

private:
    Clock *m_previous;
};
