/*
 * Paints the current Image into a box that imageRect computes from the content mode, and uses the
 * plain image when highlighted with no highlighted image.
 */
#include "platform/ui/ImageView.h"

#include <QPainter>

ImageView::ImageView(QWidget *parent)
    : View(parent)
{
}

// The frame starts at the image's size in points, converted to whole points.
ImageView::ImageView(const Image &image, QWidget *parent)
    : View(QRect(QPoint(0, 0), image.size().toSize()), parent), m_image(image)
{
}

void ImageView::setImage(const Image &image)
{
    m_image = image;
    update();
}

void ImageView::setHighlightedImage(const Image &image)
{
    m_highlightedImage = image;
    update();
}

void ImageView::setHighlighted(bool highlighted)
{
    m_highlighted = highlighted;
    update();
}

void ImageView::setContentMode(int mode)
{
    m_contentMode = mode;
    update();
}

QSize ImageView::sizeThatFits(const QSize &) const
{
    return m_image.size().toSize();
}

QRectF ImageView::imageRect(const QSizeF &imageSize, const QRectF &bounds, int mode)
{
    // An empty image size fills the bounds. Aspect fit of 200 by 100 into 100 by 100 gives 100 by
    // 50 at y 25. Aspect fill gives 200 by 100 at x -50.
    if (imageSize.isEmpty())
        return bounds;
    switch (mode) {
    case ScaleAspectFit:
    case ScaleAspectFill: {
        QSizeF size = imageSize.scaled(bounds.size(), mode == ScaleAspectFit ? Qt::KeepAspectRatio
                                                                             : Qt::KeepAspectRatioByExpanding);
        QRectF box(QPointF(0, 0), size);
        box.moveCenter(bounds.center());
        return box;
    }
    case Center: {
        QRectF box(QPointF(0, 0), imageSize);
        box.moveCenter(bounds.center());
        return box;
    }
    case Top: {
        QRectF box(QPointF(0, 0), imageSize);
        box.moveCenter(bounds.center());
        box.moveTop(bounds.top());
        return box;
    }
    default:
        return bounds;
    }
}

void ImageView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawBackground(painter);
    const Image &image = (m_highlighted && !m_highlightedImage.isNull()) ? m_highlightedImage : m_image;
    if (image.isNull())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Aspect fill can spill past the bounds, so painting is clipped to the view.
    if (m_contentMode == ScaleAspectFill)
        painter.setClipRect(rect());
    image.draw(painter, imageRect(image.size(), rect(), m_contentMode));
}
