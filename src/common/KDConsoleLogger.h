#pragma once
// A logger that writes each event to the console log: "LOGGER > name" and
// "LOGGER > name | {parameters}".
#include "common/KDEventLogger.h"

class KDConsoleLogger : public KDEventLogger {
public:
    void logEvent(const QString &eventName) override;
    void logEventWithParameters(const QString &eventName, const QVariantMap &parameters) override;
    // The dictionary's description as the console shows it: "{\n    key = value;\n}".
    static QString describe(const QVariantMap &parameters);
};
