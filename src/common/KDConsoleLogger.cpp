/*
 * Prints each event to the console log, with any parameters rendered by `describe` after a " | "
 * separator.
 */
#include "common/KDConsoleLogger.h"

#include "platform/ConsoleLog.h"
#include "platform/Format.h"

QString KDConsoleLogger::describe(const QVariantMap &parameters)
{
    QString text = QStringLiteral("{\n");
    // QVariantMap walks in key order, and each value goes through QVariant::toString, so a map
    // holding a = 1 prints as "{", "    a = 1;" and "}" on three lines.
    for (auto it = parameters.begin(); it != parameters.end(); ++it)
        text += QStringLiteral("    %1 = %2;\n").arg(it.key(), it.value().toString());
    text += QLatin1Char('}');
    return text;
}

void KDConsoleLogger::logEvent(const QString &eventName)
{
    ConsoleLog::log(Format::formatOr(QStringLiteral("LOGGER > %@"), {eventName}, eventName));
}

void KDConsoleLogger::logEventWithParameters(const QString &eventName, const QVariantMap &parameters)
{
    ConsoleLog::log(Format::formatOr(QStringLiteral("LOGGER > %@ | %@"), {eventName, describe(parameters)}, eventName));
}
