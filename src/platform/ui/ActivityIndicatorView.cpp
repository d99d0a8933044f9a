/*
 * Draws a twelve-spoke spinner whose brightest spoke advances one position per timer tick while
 * animating. startAnimating and stopAnimating drive both the timer and visibility, and a change of
 * hidesWhenStopped takes effect at once only while stopped.
 */
#include "platform/ui/ActivityIndicatorView.h"

#include <QPainter>
#include <QtMath>

ActivityIndicatorView::ActivityIndicatorView(Style style, QWidget *parent)
    : View(QRect(QPoint(0, 0), sizeForStyle(style)), parent), m_style(style),
      m_color(style == Gray ? QColor(128, 128, 128) : QColor(Qt::white))
{
    setUserInteractionEnabled(false);
    // 12 steps of 83 ms make one full turn in about 996 ms.
    m_timer.setInterval(83);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_phase = (m_phase + 1) % 12;
        update();
    });
    // Starts hidden to match the default hidesWhenStopped of true.
    setHidden(true);
}

QSize ActivityIndicatorView::sizeForStyle(Style style)
{
    return style == WhiteLarge ? QSize(37, 37) : QSize(20, 20);
}

QSize ActivityIndicatorView::sizeThatFits(const QSize &) const
{
    return sizeForStyle(m_style);
}

void ActivityIndicatorView::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void ActivityIndicatorView::setHidesWhenStopped(bool hides)
{
    m_hidesWhenStopped = hides;
    if (!m_animating)
        setHidden(hides);
}

void ActivityIndicatorView::startAnimating()
{
    if (m_animating)
        return;
    m_animating = true;
    setHidden(false);
    m_timer.start();
}

void ActivityIndicatorView::stopAnimating()
{
    m_animating = false;
    m_timer.stop();
    if (m_hidesWhenStopped)
        setHidden(true);
    update();
}

void ActivityIndicatorView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    drawBackground(painter);
    const qreal side = qMin(width(), height());
    const qreal outer = side / 2;
    const qreal inner = outer * 0.45;
    const qreal thickness = qMax<qreal>(2.0, side * 0.09);
    painter.translate(width() / 2.0, height() / 2.0);
    for (int i = 0; i < 12; ++i) {
        // The spoke at the phase is brightest; the trail fades behind it.
        const int age = (m_phase - i + 12) % 12;
        QColor color = m_color;
        // Age 0 keeps the colour's full alpha; age 11 keeps 3/14 × 0.85, about 0.18 of it.
        color.setAlphaF(m_color.alphaF() * (1.0 - age / 14.0) * (age == 0 ? 1.0 : 0.85));
        painter.save();
        painter.rotate(i * 30.0);
        painter.setPen(QPen(color, thickness, Qt::SolidLine, Qt::RoundCap));
        // The outer end stops half a thickness short, so the round cap reaches the edge without
        // crossing it.
        painter.drawLine(QPointF(0, -inner), QPointF(0, -outer + thickness / 2));
        painter.restore();
    }
}
