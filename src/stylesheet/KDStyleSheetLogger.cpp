/*
 * The logger is a function-local static built on first use; log forwards prefixed text to
 * ConsoleLog.
 */
#include "stylesheet/KDStyleSheetLogger.h"

#include "platform/ConsoleLog.h"

KDStyleSheetLogger &KDStyleSheetLogger::defaultLogger()
{
    static KDStyleSheetLogger logger;
    return logger;
}

void KDStyleSheetLogger::log(const QString &text) const
{
    ConsoleLog::log(QStringLiteral("Style > ") + text);
}
