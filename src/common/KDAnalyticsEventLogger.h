#pragma once
// The logger that feeds the usage-analytics service. The service is reached through
// `AnalyticsBackend`; the default backend appends one JSON line per event to
// <data folder>/analytics.jsonl. Thread-safe.
#include "common/KDEventLogger.h"

#include <QString>

#include <memory>
#include <mutex>

class AnalyticsBackend {
public:
    virtual ~AnalyticsBackend() = default;
    virtual void logEvent(const QString &eventName) = 0;
    virtual void logEventWithParameters(const QString &eventName, const QVariantMap &parameters) = 0;

    static std::shared_ptr<AnalyticsBackend> shared();
    static void setShared(std::shared_ptr<AnalyticsBackend> backend);
};

// One JSON object per line: {"time": ISO time, "event": name[, "parameters": {...}]}.
class JsonLinesAnalyticsBackend : public AnalyticsBackend {
public:
    explicit JsonLinesAnalyticsBackend(QString filePath);
    void logEvent(const QString &eventName) override;
    void logEventWithParameters(const QString &eventName, const QVariantMap &parameters) override;
    QString filePath() const { return m_filePath; }

private:
    void append(const QString &eventName, const QVariantMap *parameters);
    QString m_filePath;
    std::mutex m_mutex;
};

class KDAnalyticsEventLogger : public KDEventLogger {
public:
    void logEvent(const QString &eventName) override;
    void logEventWithParameters(const QString &eventName, const QVariantMap &parameters) override;
};
