#pragma once
// Pieces of the local-notification tests: a presenter that records what it is asked to show, with
// the (fake) clock's time, and lets a test click one of them; and the minute-by-minute run of a
// scheduler on a fake clock. Main thread.
#include "platform/Clock.h"
#include "platform/notifications/LocalNotificationPresenter.h"
#include "platform/notifications/LocalNotificationScheduler.h"
#include "support/FakeClock.h"

#include <QList>

class RecordingNotificationPresenter : public LocalNotificationPresenter {
public:
    struct Shown {
        QDateTime at; // local time when it was shown
        LocalNotification notification;
    };

    void present(const LocalNotification &notification) override
    {
        shown << Shown{Clock::shared().now().toLocalTime(), notification};
    }
    void click(int index) { reportClick(shown.at(index).notification); }

    QList<Shown> shown;
};

// Moves the clock on a minute at a time up to `until`, checking after each minute as the running
// scheduler's timer would.
inline void checkEveryMinuteUntil(FakeClock &clock, LocalNotificationScheduler &scheduler, const QDateTime &until)
{
    while (clock.now() < until) {
        clock.advance(60 * 1000);
        scheduler.check();
    }
}
