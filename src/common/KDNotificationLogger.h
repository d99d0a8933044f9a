#pragma once
// A logger that posts every event, on the calling thread, as the notification
// "KDNotificationLoggerNotification" with the logger as sender and object, and user info
// {"loggerObject": KDNotificationLoggerObject}.
#include "common/KDEventLogger.h"

#include <QMetaType>

#include <optional>

struct KDNotificationLoggerObject {
    QString logEventName;
    std::optional<QVariantMap> logEventParameters; // unset for an event without parameters

    static KDNotificationLoggerObject objectWithLogEventName(const QString &name);
    static KDNotificationLoggerObject objectWithLogEventName(const QString &name, const QVariantMap &parameters);
};
Q_DECLARE_METATYPE(KDNotificationLoggerObject)

class KDNotificationLogger : public KDEventLogger {
public:
    static const QString kNotificationName; // "KDNotificationLoggerNotification"
    static const QString kLoggerObjectKey;  // "loggerObject"

    void logEvent(const QString &eventName) override;
    void logEventWithParameters(const QString &eventName, const QVariantMap &parameters) override;

private:
    void post(const KDNotificationLoggerObject &object);
};
