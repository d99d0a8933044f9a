/*
 * Paints a pie sector for the progress value. setProgress repaints only on a change, and
 * sweepDegrees turns the value into degrees, clamped so the drawing never goes below nothing or
 * past a full circle.
 */
#include "app/views/measure/CircularProgressLayer.h"

#include "app/tools/HeartrateStyleSheet.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

CircularProgressLayer::CircularProgressLayer(QWidget *parent) : View(parent)
{
    setUserInteractionEnabled(false);
}

void CircularProgressLayer::setProgress(float progress)
{
    // NaN never equals itself, so setting NaN always repaints; it then draws as empty.
    if (progress == m_progress)
        return;
    m_progress = progress;
    update();
}

QColor CircularProgressLayer::fillColor()
{
    return HeartrateStyleSheet::colorForVariableName(QStringLiteral("$measureProgressColor"));
}

double CircularProgressLayer::sweepDegrees(float progress)
{
    if (!std::isfinite(progress) || progress <= 0.0f)
        return 0.0;
    if (progress >= 1.0f)
        return 360.0;
    // Example: 0.25 gives 90 degrees, a quarter from twelve to three o'clock.
    return double(progress) * 360.0;
}

void CircularProgressLayer::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    drawBackground(painter);
    const double sweep = sweepDegrees(m_progress);
    if (sweep <= 0.0)
        return;
    // Centre and radius from the whole-number size, halved.
    const double cx = double(int(width())) / 2.0;
    const double cy = double(int(height())) / 2.0;
    // The radius is half the width alone, so a view taller than wide still sizes the pie by its
    // width.
    const double radius = cx;
    if (radius <= 0)
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath pie(QPointF(cx, cy));
    // The path runs from the centre up to twelve o'clock, around the arc and back, so both
    // straight edges are radii.
    pie.lineTo(cx, 0);
    // Qt counts degrees anticlockwise from three o'clock: start at twelve, turn clockwise.
    pie.arcTo(QRectF(cx - radius, cy - radius, 2 * radius, 2 * radius), 90.0, -sweep);
    pie.closeSubpath();
    painter.fillPath(pie, fillColor());
}
