#include "common/NotificationHelpers.h"

#include "platform/MainQueue.h"

const QString NotificationHelpers::kUserObjectKey = QStringLiteral("userObject");

QVariant NotificationHelpers::userObject(const Notification &notification)
{
    return notification.userInfo.value(kUserObjectKey);
}

void NotificationHelpers::postNotificationName(NotificationCenter &center, const QString &name, const void *sender,
                                               const QVariant &object, const QVariant &userObject)
{
    QVariantMap userInfo;
    if (userObject.isValid())
        userInfo.insert(kUserObjectKey, userObject);
    center.post(name, sender, object, userInfo);
}

void NotificationHelpers::postNotificationNameOnMainThread(NotificationCenter &center, const QString &name)
{
    // MainQueue::sync runs at once on the main thread, so a call from there cannot wait on itself.
    MainQueue::sync([&center, &name] { center.post(name); });
}
