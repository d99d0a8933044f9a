#pragma once
// Notifications that carry one object under the user-info key "userObject".
//
// `postNotificationName` posts on the calling thread; `postNotificationNameOnMainThread` posts on
// the main thread, directly when called there, otherwise handing the post over and waiting until
// the main thread has delivered it (the main event loop must be turning). Thread-safe.
#include "platform/NotificationCenter.h"

#include <QString>
#include <QVariant>

class NotificationHelpers {
public:
    static const QString kUserObjectKey; // "userObject"

    // The user-info entry under "userObject"; an invalid variant when there is none.
    static QVariant userObject(const Notification &notification);

    // Posts with user info {"userObject": userObject}, or with no user info when `userObject` is
    // invalid (an empty list is a user object).
    static void postNotificationName(NotificationCenter &center, const QString &name, const void *sender,
                                     const QVariant &object, const QVariant &userObject);
    static void postNotificationName(const QString &name, const void *sender, const QVariant &object,
                                     const QVariant &userObject)
    {
        postNotificationName(NotificationCenter::defaultCenter(), name, sender, object, userObject);
    }

    // Posts the name with no sender, object or user info on the main thread.
    static void postNotificationNameOnMainThread(NotificationCenter &center, const QString &name);
    static void postNotificationNameOnMainThread(const QString &name)
    {
        postNotificationNameOnMainThread(NotificationCenter::defaultCenter(), name);
    }
};
