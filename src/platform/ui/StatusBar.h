#pragma once
// The phone's status bar at the top of the window (20 points): signal bars and carrier name on the
// left, the clock's time in the middle, a battery on the right, white on black. The time comes from
// the shared Clock and turns with its minute: the bar repaints as each minute begins. Main thread
// only.
#include "platform/ui/View.h"

#include <QTimer>

class StatusBar : public View {
    Q_OBJECT
public:
    static constexpr int kHeight = 20;

    explicit StatusBar(QWidget *parent = nullptr);

    // The time text shown ("HH:mm" of the shared clock).
    QString timeText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Arms the timer for the start of the clock's next minute.
    void scheduleNextMinute();

    QTimer m_timer;
};
