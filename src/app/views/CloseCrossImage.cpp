#include "app/views/CloseCrossImage.h"

#include <QPainter>
#include <QPen>

QPixmap closeCrossImage(double scale)
{
    const int size = 20;
    QPixmap pixmap(int(size * scale), int(size * scale));
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(70, 70, 77), 2.0, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(4, 4), QPointF(size - 4, size - 4));
    painter.drawLine(QPointF(size - 4, 4), QPointF(4, size - 4));
    return pixmap;
}
