/*
 * Paints the sheet's drawn parts with QPainter: a card with a border, a drop shadow and a tiled
 * pattern child kept lowest; a gradient that darkens the screen around an offset centre;
 * horizontal rules drawn only across the exposed rows; and a rotated white frame with its image
 * clipped inside. Every setter stores its value and calls update(), so a change shows on the next
 * paint.
 */
#include "social/compose/WQFacebookSheetViews.h"

#include "platform/ui/Window.h"

#include <QGraphicsDropShadowEffect>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace {
const QString kCardBackgroundImage = QStringLiteral("socialResources.bundle/WQFacebookCardBackground");

// Paints a pattern image repeated over the view, clipped to a rounded rectangle.
class PatternView : public View {
public:
    PatternView(QWidget *parent, qreal radius) : View(parent), m_radius(radius) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        // The rounded clip keeps the tiles, or the plain fill used when the image is missing,
        // inside the card's corners.
        clip.addRoundedRect(QRectF(rect()), m_radius, m_radius);
        painter.setClipPath(clip);
        const Image tile = Image::named(kCardBackgroundImage);
        if (tile.isNull())
            painter.fillRect(rect(), QColor(247, 247, 242));
        else
            painter.drawTiledPixmap(rect(), tile.pixmap());
    }

private:
    qreal m_radius;
};
}

WQFacebookSheetCardView::WQFacebookSheetCardView(QWidget *parent)
    : View(parent)
    , m_backgroundView(new PatternView(this, 13))
{
    setBackgroundColor(Qt::transparent);
    setCornerRadius(12);
    setBorderWidth(1);
    setBorderColor(QColor::fromRgbF(0.17, 0.17, 0.17));
    m_backgroundView->setAutoresizingMask(FlexibleSize);
    m_backgroundView->setUserInteractionEnabled(false);
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor(0, 0, 0, 255));
    shadow->setOffset(0, 3);
    shadow->setBlurRadius(10);
    setGraphicsEffect(shadow);
}

void WQFacebookSheetCardView::layoutSubviews()
{
    // This runs on every layout, so the pattern fills the card and stays beneath any subviews
    // added later.
    m_backgroundView->setFrame(bounds());
    m_backgroundView->lower();
}

WQFacebookGradientView::WQFacebookGradientView(QWidget *parent)
    : View(parent)
{
    setBackgroundColor(Qt::transparent);
    setUserInteractionEnabled(false);
}

void WQFacebookGradientView::setCenterOffset(const QSizeF &offset)
{
    m_centerOffset = offset;
    update();
}

qreal WQFacebookGradientView::outerRadius()
{
    const Window *window = Window::keyWindow();
    // Example: a key window 568 points high gives 284.
    return (window ? window->height() : 568) / 2.0;
}

void WQFacebookGradientView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPointF centre = QRectF(rect()).center() + QPointF(m_centerOffset.width(), m_centerOffset.height());
    // The floor of 51 keeps the inner stop 50/outer below 1, and an outer radius of 284 puts that
    // stop near 0.176. By padding, the inner 50 points take alpha 0.5 and everything past the
    // outer radius takes 0.7.
    const qreal outer = std::max<qreal>(outerRadius(), 51);
    QRadialGradient gradient(centre, outer);
    gradient.setColorAt(50.0 / outer, QColor::fromRgbF(0, 0, 0, 0.5));
    gradient.setColorAt(1.0, QColor::fromRgbF(0, 0, 0, 0.7));
    gradient.setSpread(QGradient::PadSpread);
    painter.fillRect(rect(), gradient);
}

WQRuledView::WQRuledView(QWidget *parent)
    : View(parent)
{
    setBackgroundColor(Qt::transparent);
    setUserInteractionEnabled(false);
}

void WQRuledView::setRowHeight(qreal height)
{
    // A non-positive height would keep the stepping loops in paintEvent from advancing, so such a
    // height falls back to 20.
    m_rowHeight = height > 0 ? height : 20;
    update();
}

void WQRuledView::setLineWidth(qreal width)
{
    m_lineWidth = width;
    update();
}

void WQRuledView::setLineColor(const QColor &color)
{
    m_lineColor = color;
    update();
}

void WQRuledView::setFirstLineOffset(qreal offset)
{
    m_firstLineOffset = offset;
    update();
}

void WQRuledView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setPen(QPen(m_lineColor, m_lineWidth));
    const qreal limit = height() + 100;
    qreal y = m_firstLineOffset;
    // Whole rows above the exposed area are skipped. With an offset of 4, rows of 20 and an
    // exposed top of 50, y steps 4, 24, 44 and reaches 64, the first rule drawn.
    while (y < event->rect().top())
        y += m_rowHeight;
    // Rules stop one row past the exposed bottom and never run more than 100 points past the
    // view's height.
    for (; y <= limit && y <= event->rect().bottom() + m_rowHeight; y += m_rowHeight) {
        const qreal line = y - m_lineWidth / 2; // half a line width inward
        painter.drawLine(QPointF(0, line), QPointF(width(), line));
    }
}

WQFacebookAttachmentFrameView::WQFacebookAttachmentFrameView(qreal angle, QWidget *parent)
    : View(parent)
    , m_angle(angle)
{
    setBackgroundColor(Qt::transparent);
    setUserInteractionEnabled(false);
}

void WQFacebookAttachmentFrameView::setImage(const Image &image)
{
    m_image = image;
    update();
}

void WQFacebookAttachmentFrameView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The 6-point inset leaves room around the turned frame. An 80 x 80 view gives a frame at (6,
    // 6, 68, 68) and an image area at (10, 10, 60, 60).
    const QRectF frame(6, 6, width() - 12, height() - 12);
    // Rotating about the view's centre turns the frame in place.
    painter.translate(QRectF(rect()).center());
    painter.rotate(m_angle);
    painter.translate(-QRectF(rect()).center());
    painter.setPen(QColor(0, 0, 0, 60));
    painter.setBrush(Qt::white);
    painter.drawRect(frame);
    const QRectF inner = frame.adjusted(4, 4, -4, -4);
    QPainterPath clip;
    clip.addRoundedRect(inner, 3, 3);
    painter.setClipPath(clip);
    if (!m_image.isNull())
        m_image.draw(painter, inner);
}
