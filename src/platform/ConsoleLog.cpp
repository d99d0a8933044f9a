/*
 * Writes each log line either verbatim to an installed sink or to standard error prefixed with the
 * local time in ISO form with milliseconds; one mutex serializes delivery and sink swaps.
 */
#include "platform/ConsoleLog.h"

#include <QDateTime>

#include <cstdio>
#include <mutex>

namespace {
std::mutex sinkMutex;
ConsoleLog::Sink currentSink;
}

void ConsoleLog::log(const QString &line)
{
    std::lock_guard<std::mutex> lock(sinkMutex);
    // The sink runs while the mutex is held, so a sink must not call log or setSink itself.
    if (currentSink) {
        currentSink(line);
        return;
    }
    const QByteArray text = (QDateTime::currentDateTime().toString(Qt::ISODateWithMs) + QLatin1Char(' ') + line)
                                .toUtf8();
    std::fprintf(stderr, "%s\n", text.constData());
}

ConsoleLog::Sink ConsoleLog::setSink(Sink sink)
{
    std::lock_guard<std::mutex> lock(sinkMutex);
    Sink previous = std::move(currentSink);
    currentSink = std::move(sink);
    return previous;
}
