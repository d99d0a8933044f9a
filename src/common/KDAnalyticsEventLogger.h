#pragma once
// The logger that feeds the usage-analytics service. The service is reached through
// `AnalyticsBackend`; the default backend appends one JSON line per event to
// <data folder>/analytics.jsonl. The launch starts the service's session with the application's
// key (the setting "analytics.apiKey"). Thread-safe.
#include "common/KDEventLogger.h"

#include <QString>

class QJsonObject;

#include <memory>
#include <mutex>

class AnalyticsBackend {
public:
    static const QString kSettingApiKey; // "analytics.apiKey"

    virtual ~AnalyticsBackend() = default;
    // Starts the session of this run; events logged before it still count.
    virtual void startSession(const QString &apiKey) = 0;
    virtual void logEvent(const QString &eventName) = 0;
    virtual void logEventWithParameters(const QString &eventName, const QVariantMap &parameters) = 0;

    static std::shared_ptr<AnalyticsBackend> shared();
    static void setShared(std::shared_ptr<AnalyticsBackend> backend);
};

// One JSON object per line: {"time": ISO time, "event": name[, "parameters": {...}]}, and
// {"time": ISO time, "session": "start"} where a session starts (the key stays in the settings:
// nobody reads it locally).
class JsonLinesAnalyticsBackend : public AnalyticsBackend {
public:
    explicit JsonLinesAnalyticsBackend(QString filePath);
    void startSession(const QString &apiKey) override;
    void logEvent(const QString &eventName) override;
    void logEventWithParameters(const QString &eventName, const QVariantMap &parameters) override;
    QString filePath() const { return m_filePath; }

private:
    void append(const QString &eventName, const QVariantMap *parameters);
    void appendLine(const QJsonObject &line);
    const QString m_filePath;
    std::mutex m_mutex; // held while a line is appended to the file: one writer at a time
};

// Feeds the given backend, or the shared one at each event when none is given.
class KDAnalyticsEventLogger : public KDEventLogger {
public:
    explicit KDAnalyticsEventLogger(std::shared_ptr<AnalyticsBackend> backend = nullptr) : m_backend(std::move(backend)) {}
    void logEvent(const QString &eventName) override;
    void logEventWithParameters(const QString &eventName, const QVariantMap &parameters) override;

private:
    std::shared_ptr<AnalyticsBackend> backend() const { return m_backend ? m_backend : AnalyticsBackend::shared(); }
    std::shared_ptr<AnalyticsBackend> m_backend;
};
