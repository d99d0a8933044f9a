#pragma once
// Where a due local notification is shown while the application's window is not active: the
// desktop's notification service, or a fake in tests. A presenter reports a click on a notification
// it showed through its click handler. Main thread only.
#include "platform/notifications/LocalNotification.h"

#include <functional>

class LocalNotificationPresenter {
public:
    using ClickHandler = std::function<void(const LocalNotification &notification)>;

    virtual ~LocalNotificationPresenter() = default;

    // Shows the notification (its alert body, with its alert action as the button's label).
    virtual void present(const LocalNotification &notification) = 0;

    void setClickHandler(ClickHandler handler) { m_clickHandler = std::move(handler); }

protected:
    void reportClick(const LocalNotification &notification)
    {
        if (m_clickHandler)
            m_clickHandler(notification);
    }

private:
    ClickHandler m_clickHandler;
};
