/*
 * Writes analytics as JSON lines to a file. Each session start or event becomes one compact object
 * carrying an ISO timestamp with milliseconds from the shared clock, appended as a single line.
 * AnalyticsBackend::shared creates this file backend in the data directory on first use, behind a
 * mutex, and setShared replaces it. KDAnalyticsEventLogger only forwards each event to whatever
 * its backend() returns.
 */
#include "common/KDAnalyticsEventLogger.h"

#include "platform/Clock.h"
#include "platform/ConsoleLog.h"
#include "platform/Paths.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

const QString AnalyticsBackend::kSettingApiKey = QStringLiteral("analytics.apiKey");

namespace {
std::mutex backendMutex;
std::shared_ptr<AnalyticsBackend> sharedBackend;
}

std::shared_ptr<AnalyticsBackend> AnalyticsBackend::shared()
{
    std::lock_guard<std::mutex> lock(backendMutex);
    // The backend is created under the lock on the first call, or on the next call after
    // setShared(nullptr).
    if (!sharedBackend)
        sharedBackend = std::make_shared<JsonLinesAnalyticsBackend>(Paths::dataDirectory() + QStringLiteral("/analytics.jsonl"));
    return sharedBackend;
}

void AnalyticsBackend::setShared(std::shared_ptr<AnalyticsBackend> backend)
{
    std::lock_guard<std::mutex> lock(backendMutex);
    sharedBackend = std::move(backend);
}

JsonLinesAnalyticsBackend::JsonLinesAnalyticsBackend(QString filePath)
    : m_filePath(std::move(filePath))
{
}

void JsonLinesAnalyticsBackend::startSession(const QString &apiKey)
{
    // The API key is not used. The line records only the time and the session start.
    Q_UNUSED(apiKey)
    appendLine(QJsonObject{{QStringLiteral("time"), Clock::shared().now().toString(Qt::ISODateWithMs)},
                           {QStringLiteral("session"), QStringLiteral("start")}});
}

void JsonLinesAnalyticsBackend::logEvent(const QString &eventName)
{
    append(eventName, nullptr);
}

void JsonLinesAnalyticsBackend::logEventWithParameters(const QString &eventName, const QVariantMap &parameters)
{
    append(eventName, &parameters);
}

void JsonLinesAnalyticsBackend::append(const QString &eventName, const QVariantMap *parameters)
{
    QJsonObject line{{QStringLiteral("time"), Clock::shared().now().toString(Qt::ISODateWithMs)},
                     {QStringLiteral("event"), eventName}};
    // The parameters key appears only when a map was given. An empty map still writes an empty
    // object.
    if (parameters)
        line.insert(QStringLiteral("parameters"), QJsonObject::fromVariantMap(*parameters));
    appendLine(line);
}

void JsonLinesAnalyticsBackend::appendLine(const QJsonObject &line)
{
    // The mutex serialises appends so that lines from different threads do not interleave. The
    // file is opened again for each line, so nothing stays open between writes.
    std::lock_guard<std::mutex> lock(m_mutex);
    QFile file(m_filePath);
    // When the file cannot be opened, the line is lost after a console message, and nothing is
    // retried.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        ConsoleLog::log(QStringLiteral("Analytics: cannot append to %1").arg(m_filePath));
        return;
    }
    // Compact JSON plus a newline keeps each record on exactly one line.
    file.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
}

void KDAnalyticsEventLogger::logEvent(const QString &eventName)
{
    // The event goes wherever backend() points, and nothing is buffered here.
    backend()->logEvent(eventName);
}

void KDAnalyticsEventLogger::logEventWithParameters(const QString &eventName, const QVariantMap &parameters)
{
    backend()->logEventWithParameters(eventName, parameters);
}
