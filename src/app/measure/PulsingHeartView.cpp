/*
 * Draws the inherited image at its natural size times m_scale, centred in the widget, so animating
 * the scale property swells the picture about the view's centre.
 */
#include "app/measure/PulsingHeartView.h"

#include <QPainter>

PulsingHeartView::PulsingHeartView(QWidget *parent)
    : ImageView(parent)
{
}

void PulsingHeartView::setScale(qreal scale)
{
    if (scale == m_scale)
        return;
    m_scale = scale;
    update();
}

QRectF PulsingHeartView::pictureRect() const
{
    // Example: a 40×30 image at scale 1.5 gives a 60×45 box centred on the widget's centre.
    QRectF box(QPointF(0, 0), image().size() * m_scale);
    box.moveCenter(QRectF(rect()).center());
    return box;
}

void PulsingHeartView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawBackground(painter);
    if (image().isNull())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    image().draw(painter, pictureRect());
}
