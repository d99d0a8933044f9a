/*
 * Paints the status bar and repaints it at each turn of the shared Clock's minute. A single-shot
 * timer is re-armed after every timeout for the time left in the current minute. Each wait is
 * worked out again from the clock, so small timer errors do not add up over time.
 */
#include "platform/ui/StatusBar.h"

#include "platform/Clock.h"
#include "platform/DeviceProfile.h"
#include "platform/ui/Font.h"

#include <QPainter>

#include <algorithm>

StatusBar::StatusBar(QWidget *parent)
    : View(parent)
{
    setObjectName(QStringLiteral("StatusBar"));
    setBackgroundColor(Qt::black);
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    // Repaints first and then re-arms, so the new wait is measured after the minute has turned.
    connect(&m_timer, &QTimer::timeout, this, [this] {
        update();
        scheduleNextMinute();
    });
    scheduleNextMinute();
}

void StatusBar::scheduleNextMinute()
{
    // A short floor: a clock read a hair before the turn does not spin the timer.
    constexpr int kMinimumWaitMs = 20;
    const QTime time = Clock::shared().now().time();
    // At 12:34:45.300, intoMinute is 45300 and the wait is 14700 ms. An invalid time waits a full
    // minute.
    const int intoMinute = time.isValid() ? time.second() * 1000 + time.msec() : 0;
    m_timer.start(std::max(kMinimumWaitMs, 60000 - intoMinute));
}

QString StatusBar::timeText() const
{
    return Clock::shared().now().toString(QStringLiteral("HH:mm"));
}

void StatusBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    drawBackground(painter);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    // Signal bars.
    for (int i = 0; i < 5; ++i) {
        // Bar heights 3, 5, 7, 9 and 11, all with their bottoms at y 14.
        const qreal h = 3 + i * 2;
        painter.drawRoundedRect(QRectF(6 + i * 4, 14 - h, 3, h), 0.5, 0.5);
    }
    painter.setPen(Qt::white);
    painter.setFont(Font::boldSystemFont(12));
    QString carrier = DeviceProfile::current().carrierName;
    if (carrier.isEmpty())
        carrier = QStringLiteral("Desktop");
    painter.drawText(QRect(30, 0, 100, height()), Qt::AlignLeft | Qt::AlignVCenter, carrier);
    painter.setFont(Font::boldSystemFont(13));
    painter.drawText(rect(), Qt::AlignCenter, timeText());
    // Battery.
    const QRectF battery(width() - 32, 5, 22, 10);
    painter.setPen(QPen(Qt::white, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(battery, 2, 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(battery.right() + 1, 8, 2, 4));
    painter.drawRoundedRect(battery.adjusted(2, 2, -2, -2), 1, 1);
}
