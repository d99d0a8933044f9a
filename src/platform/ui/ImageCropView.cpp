/*
 * Keeps a square crop in the picture's pixels and maps it to the view through one fit scale.
 * Painting, dragging and wheel zooming all convert between view points and picture pixels with
 * scale(). Every change of the square passes through bounded, which keeps it square and inside the
 * picture.
 */
#include "platform/ui/ImageCropView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

namespace {
const int kMinimumSide = 32; // pixels
}

ImageCropView::ImageCropView(QWidget *parent)
    : View(parent)
{
    setObjectName(QStringLiteral("ImageCropView"));
    setBackgroundColor(Qt::black);
}

void ImageCropView::setImage(const QImage &image)
{
    m_image = image;
    const int side = qMin(image.width(), image.height());
    m_crop = QRect((image.width() - side) / 2, (image.height() - side) / 2, side, side);
    update();
}

void ImageCropView::setCropRect(const QRect &rect)
{
    m_crop = bounded(rect);
    update();
}

QRect ImageCropView::bounded(QRect rect) const
{
    const int maxSide = qMin(m_image.width(), m_image.height());
    // The side is the smaller given side, clamped between 32 (or the shorter picture side if less)
    // and the shorter picture side, and the square is then slid inside. A 100 by 60 picture and a
    // 40 by 80 rect at (50, 30) give a 40 square at (50, 20).
    const int side = qBound(qMin(kMinimumSide, maxSide), qMin(rect.width(), rect.height()), maxSide);
    rect.setSize(QSize(side, side));
    rect.moveLeft(qBound(0, rect.left(), m_image.width() - side));
    rect.moveTop(qBound(0, rect.top(), m_image.height() - side));
    return rect;
}

double ImageCropView::scale() const
{
    if (m_image.isNull() || width() <= 0 || height() <= 0)
        return 1;
    return qMin(width() / double(m_image.width()), height() / double(m_image.height()));
}

QRectF ImageCropView::imageFrame() const
{
    const double s = scale();
    const QSizeF size(m_image.width() * s, m_image.height() * s);
    return QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

void ImageCropView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawBackground(painter);
    if (m_image.isNull())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF frame = imageFrame();
    painter.drawImage(frame, m_image);
    const double s = scale();
    const QRectF square(frame.left() + m_crop.left() * s, frame.top() + m_crop.top() * s, m_crop.width() * s,
                        m_crop.height() * s);
    // Both rectangles in one path fill with the odd-even rule, so only the area outside the square
    // is dimmed.
    QPainterPath outside;
    outside.addRect(frame);
    outside.addRect(square);
    painter.fillPath(outside, QColor(0, 0, 0, 140));
    painter.setPen(QPen(Qt::white, 1));
    painter.drawRect(square.adjusted(0.5, 0.5, -0.5, -0.5));
}

void ImageCropView::mousePressEvent(QMouseEvent *event)
{
    m_dragStart = event->position().toPoint();
    m_dragCrop = m_crop;
    event->accept();
}

void ImageCropView::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    // The offset from the press point is applied to the crop saved at press, so rounding does not
    // build up. At scale 0.5, a 10-point drag moves the square 20 pixels.
    const QPointF moved = QPointF(event->position().toPoint() - m_dragStart) / scale();
    setCropRect(m_dragCrop.translated(moved.toPoint()));
}

void ImageCropView::wheelEvent(QWheelEvent *event)
{
    // A notch away from you zooms in (the square a tenth smaller), towards you zooms out.
    const double notches = event->angleDelta().y() / 120.0;
    // One notch towards you (-120) turns a 200 side into 222. The new square keeps the old centre
    // until bounded clamps it.
    const int side = int(std::lround(m_crop.width() * std::pow(0.9, notches)));
    const QPoint centre = m_crop.center();
    setCropRect(QRect(centre.x() - side / 2, centre.y() - side / 2, side, side));
    event->accept();
}
