/*
 * Implements the badge picture operations with QPainter and direct scanline access on QImages, so
 * they can run off the main thread. The badge view chains maskImageWithImage then
 * resizeImageToSize for badges, and resizeImageByFactor for detail shadows.
 */
#include "profile/badges/GamificationBadgeImage.h"

#include <QPainter>

#include <cmath>

QImage GamificationBadgeImage::resizeImageToSize(const QImage &image, const QSizeF &size, qreal screenScale)
{
    // 100 points at scale 2 gives 200 pixels and 100.2 gives 201; the tiny subtraction keeps a
    // product that lands a hair above a whole number on that number.
    const QSize pixels(int(std::ceil(size.width() * screenScale - 1e-9)), int(std::ceil(size.height() * screenScale - 1e-9)));
    // A null picture, or a size under one pixel, gives a null picture.
    if (image.isNull() || pixels.isEmpty())
        return QImage();
    QImage result(pixels, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(pixels)), image);
    painter.end();
    result.setDevicePixelRatio(1);
    return result;
}

QImage GamificationBadgeImage::resizeImageByFactor(const QImage &image, qreal factor, qreal screenScale)
{
    const QSizeF points = image.deviceIndependentSize();
    return resizeImageToSize(image, QSizeF(points.width() * factor, points.height() * factor), screenScale);
}

QImage GamificationBadgeImage::maskImageWithImage(const QImage &image, const QImage &mask)
{
    if (image.isNull())
        return QImage();
    // Straight (not premultiplied) ARGB lets the alpha be scaled alone, without touching the
    // colour channels.
    QImage result = image.convertToFormat(QImage::Format_ARGB32);
    result.setDevicePixelRatio(1);
    if (mask.isNull())
        return result;
    const QImage stretched = mask.convertToFormat(QImage::Format_ARGB32)
                                 .scaled(result.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    for (int y = 0; y < result.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(result.scanLine(y));
        const QRgb *maskLine = reinterpret_cast<const QRgb *>(stretched.constScanLine(y));
        for (int x = 0; x < result.width(); ++x) {
            const QRgb m = maskLine[x];
            // Light (or transparent) mask pixels cut away: coverage is the darkness of the mask
            // pixel laid over white.
            const int grey = qGray(m);
            // Opaque black gives 0 and keeps the pixel; opaque white gives 255 and cuts it away;
            // black at alpha 128 gives (255 × 127) / 255 = 127, so coverage is 128, about half.
            const int over = (grey * qAlpha(m) + 255 * (255 - qAlpha(m))) / 255;
            const int coverage = 255 - over;
            const QRgb p = line[x];
            line[x] = qRgba(qRed(p), qGreen(p), qBlue(p), qAlpha(p) * coverage / 255);
        }
    }
    return result;
}
