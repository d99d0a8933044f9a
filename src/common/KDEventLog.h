#pragma once
// The shared event log: hands every usage event, synchronously and in registration order, to its
// loggers, and does nothing by itself. It owns its loggers for the whole process.
//
// `sharedLog()` is created once, thread-safely. Loggers are registered at launch; events may be
// logged from any thread. Each event fans out over a snapshot of the loggers, so a logger that
// registers another during a call neither breaks the walk nor gives the new one that event.
// Parameters whose name speaks of a password, token or secret are dropped before the loggers see
// them: events never carry credentials.
#include "common/KDEventLogger.h"

#include <memory>
#include <mutex>
#include <vector>

class KDEventLog {
public:
    KDEventLog() = default;
    static KDEventLog &sharedLog();

    void addLogger(std::shared_ptr<KDEventLogger> logger);
    // Takes the logger out (its first registration); events already fanning out may still reach it.
    void removeLogger(const std::shared_ptr<KDEventLogger> &logger);
    void logEvent(const QString &eventName);
    void logEventWithParameters(const QString &eventName, const QVariantMap &parameters);

    std::vector<std::shared_ptr<KDEventLogger>> loggers() const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<KDEventLogger>> m_loggers; // guarded by m_mutex
};
