/*
 * Paints on a transparent premultiplied ARGB canvas bound to the painter from construction.
 */
#include "platform/ui/Drawing.h"

#include <QtMath>

namespace {
QImage transparentCanvas(QSizeF points, double scale)
{
    // 10.3 points at scale 2 is 20.6, rounded up to 21 pixels.
    QImage image(qCeil(points.width() * scale), qCeil(points.height() * scale), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    return image;
}
} // namespace

Drawing::Drawing(QSizeF points, double scale)
    : m_image(transparentCanvas(points, scale))
    , m_painter(&m_image)
{
    m_painter.setRenderHint(QPainter::Antialiasing);
}

QImage Drawing::image()
{
    // Ends the painter once, so later calls answer the same finished image.
    if (m_painter.isActive())
        m_painter.end();
    return m_image;
}

QPixmap Drawing::pixmap()
{
    return QPixmap::fromImage(image());
}
