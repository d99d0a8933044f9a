#pragma once
// What every logger of the event log adopts: two operations, called synchronously on the thread
// that logged the event.
#include <QString>
#include <QVariantMap>

class KDEventLogger {
public:
    virtual ~KDEventLogger() = default;
    virtual void logEvent(const QString &eventName) = 0;
    virtual void logEventWithParameters(const QString &eventName, const QVariantMap &parameters) = 0;
};
