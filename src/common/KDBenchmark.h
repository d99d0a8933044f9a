#pragma once
// A shared start/stop timer: `tic` stores the start time and a message, `toc` clears them and
// answers the milliseconds elapsed on the monotonic clock (nothing when no `tic` came first).
// One shared instance, made once thread-safely; every member is thread-safe.
#include <QDateTime>
#include <QString>

#include <mutex>
#include <optional>

class KDBenchmark {
public:
    static KDBenchmark &sharedKDBenchmark();

    // Class-level calls on the shared instance.
    static void tic(); // message "Benchmark"
    static void tic(const QString &message);
    static std::optional<qint64> toc();

    // The instance's own start and stop.
    void start(const QString &message);
    std::optional<qint64> stop();

    QDateTime date() const;
    QString message() const;

private:
    KDBenchmark() = default;

    mutable std::mutex m_mutex;
    QDateTime m_date;            // guarded by m_mutex
    QString m_message;           // guarded by m_mutex
    qint64 m_startMonotonic = 0; // guarded by m_mutex
    bool m_running = false;      // guarded by m_mutex
};
