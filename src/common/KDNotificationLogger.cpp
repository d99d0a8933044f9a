/*
 * Wraps each logged event, with its optional parameters, into a `KDNotificationLoggerObject` and
 * posts it through the default notification center. This logger is passed both as the sender and,
 * as an untyped pointer, as the object.
 */
#include "common/KDNotificationLogger.h"

#include "platform/NotificationCenter.h"

const QString KDNotificationLogger::kNotificationName = QStringLiteral("KDNotificationLoggerNotification");
const QString KDNotificationLogger::kLoggerObjectKey = QStringLiteral("loggerObject");

KDNotificationLoggerObject KDNotificationLoggerObject::objectWithLogEventName(const QString &name)
{
    // An event without parameters gets `nullopt`, which listeners can tell apart from an empty
    // parameter map.
    return KDNotificationLoggerObject{name, std::nullopt};
}

KDNotificationLoggerObject KDNotificationLoggerObject::objectWithLogEventName(const QString &name,
                                                                              const QVariantMap &parameters)
{
    return KDNotificationLoggerObject{name, parameters};
}

void KDNotificationLogger::logEvent(const QString &eventName)
{
    post(KDNotificationLoggerObject::objectWithLogEventName(eventName));
}

void KDNotificationLogger::logEventWithParameters(const QString &eventName, const QVariantMap &parameters)
{
    post(KDNotificationLoggerObject::objectWithLogEventName(eventName, parameters));
}

void KDNotificationLogger::post(const KDNotificationLoggerObject &object)
{
    // The posting pointer is `this`, so listeners can filter by a particular logger instance.
    NotificationCenter::defaultCenter().post(
        kNotificationName, this, QVariant::fromValue(static_cast<void *>(this)),
        QVariantMap{{kLoggerObjectKey, QVariant::fromValue(object)}});
}
