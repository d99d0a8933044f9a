/*
 * Draws a cross of two round-capped 2-point lines on a 20-by-20 canvas, corner to corner and 4
 * points in from each edge, and returns it as a pixmap at the given scale.
 */
#include "app/views/CloseCrossImage.h"

#include "platform/ui/Drawing.h"

#include <QPainter>
#include <QPen>

QPixmap closeCrossImage(double scale, const QColor &color)
{
    const int size = 20;
    Drawing drawing(QSizeF(size, size), scale);
    QPainter &painter = drawing.painter();
    painter.setPen(QPen(color, 2.0, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(4, 4), QPointF(size - 4, size - 4));
    painter.drawLine(QPointF(size - 4, 4), QPointF(4, size - 4));
    return drawing.pixmap();
}
