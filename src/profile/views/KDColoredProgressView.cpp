/*
 * Paints a pill-shaped track across the whole widget and, over it, a left-anchored fill whose
 * width is the stored progress fraction. Each setter stores its value and schedules a repaint, so
 * paintEvent always draws from the three stored fields.
 */
#include "profile/views/KDColoredProgressView.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

KDColoredProgressView::KDColoredProgressView(QWidget *parent)
    : View(parent)
{
}

void KDColoredProgressView::setTintColor(const QColor &color)
{
    m_tint = color;
    update();
}

void KDColoredProgressView::setTrackTintColor(const QColor &color)
{
    m_track = color;
    update();
}

void KDColoredProgressView::setProgress(double progress)
{
    // Out-of-range values are pinned: 1.4 paints a full bar and -0.2 paints only the track.
    m_progress = std::clamp(progress, 0.0, 1.0);
    update();
}

void KDColoredProgressView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect());
    const double radius = track.height() / 2.0;
    QPainterPath trackPath;
    trackPath.addRoundedRect(track, radius, radius);
    painter.fillPath(trackPath, m_track);
    // Zero progress draws the track alone, with no sliver of tint at the left end.
    if (m_progress <= 0)
        return;
    QPainterPath fill;
    fill.addRoundedRect(QRectF(track.left(), track.top(), track.width() * m_progress, track.height()), radius, radius);
    // Intersecting with the track path keeps the fill inside the track's rounded outline, also at
    // the left end, where a short fill's own rounding would not match it.
    painter.fillPath(fill.intersected(trackPath), m_tint);
}
