/*
 * Draws a text label and keeps the font it actually draws (`m_effectiveFont`) in step with its
 * settings. Every setter that changes the text, font, line count or shrink settings calls `refit`,
 * which copies `m_font` and, for a single line, steps the pixel size down until the text fits the
 * width. `paintEvent` draws with that effective font, while `sizeThatFits` measures with the
 * unshrunk `m_font`.
 */
#include "platform/ui/Label.h"

#include "platform/ui/Font.h"

#include <QFontMetricsF>
#include <QPainter>

Label::Label(QWidget *parent)
    : View(parent), m_font(Font::systemFont(17)), m_effectiveFont(m_font)
{
}

Label::Label(const QRect &frame, QWidget *parent)
    : View(frame, parent), m_font(Font::systemFont(17)), m_effectiveFont(m_font)
{
}

void Label::setText(const QString &text)
{
    // An unchanged text skips both the accessible-name update and the refit.
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    refit();
}

void Label::setTextColor(const QColor &color)
{
    m_textColor = color;
    update();
}

void Label::setFont(const QFont &font)
{
    m_font = font;
    refit();
}

void Label::setTextAlignment(int alignment)
{
    // Only the horizontal bits are kept, because `textFlags` always adds vertical centring.
    m_alignment = alignment & Qt::AlignHorizontal_Mask;
    update();
}

void Label::setShadowColor(const QColor &color)
{
    m_shadowColor = color;
    update();
}

void Label::setShadowOffset(const QPointF &offset)
{
    m_shadowOffset = offset;
    update();
}

void Label::setNumberOfLines(int lines)
{
    // Negative counts become 0, which means as many lines as fit.
    m_numberOfLines = qMax(0, lines);
    refit();
}

void Label::setAdjustsFontSizeToFitWidth(bool adjusts)
{
    m_adjustsFont = adjusts;
    refit();
}

void Label::setMinimumFontSize(qreal size)
{
    m_minimumFontSize = size;
    refit();
}

void Label::setHighlightedTextColor(const QColor &color)
{
    m_highlightedTextColor = color;
    update();
}

void Label::setHighlighted(bool highlighted)
{
    m_highlighted = highlighted;
    update();
}

void Label::layoutSubviews()
{
    // The shrunk size depends on the width, so each layout pass refits.
    refit();
}

void Label::refit()
{
    m_effectiveFont = m_font;
    if (m_adjustsFont && m_numberOfLines == 1 && width() > 0 && !m_text.isEmpty()) {
        // A minimum of 0 or below becomes 1, so the loop always ends at a positive size.
        const int minimum = qMax(1, int(m_minimumFontSize > 0 ? m_minimumFontSize : 1));
        // A point-sized font has no pixel size, so its pixel size is taken from QFontInfo.
        int size = m_font.pixelSize() > 0 ? m_font.pixelSize() : int(QFontInfo(m_font).pixelSize());
        QFont font = m_font;
        // Tries one pixel smaller at a time and stops at the first size that fits. For example,
        // with a 20-pixel font, a minimum of 12 and text too wide at every size, it ends at 12,
        // which is set unchecked. A font already at or below the minimum keeps its own size.
        while (size > minimum) {
            font.setPixelSize(size);
            if (QFontMetricsF(font).horizontalAdvance(m_text) <= width())
                break;
            --size;
        }
        font.setPixelSize(size);
        m_effectiveFont = font;
    }
    update();
}

int Label::textFlags() const
{
    int flags = m_alignment | Qt::AlignVCenter;
    if (m_numberOfLines != 1)
        flags |= Qt::TextWordWrap;
    return flags;
}

QSize Label::sizeThatFits(const QSize &size) const
{
    // Measured with `m_font`, not the shrunk font.
    const QFontMetricsF metrics(m_font);
    // A single line reports its natural width, whatever width is offered.
    if (m_numberOfLines == 1)
        return QSize(int(std::ceil(metrics.horizontalAdvance(m_text))), int(std::ceil(metrics.height())));
    const QRectF bounds = metrics.boundingRect(QRectF(0, 0, size.width(), size.height()), Qt::TextWordWrap, m_text);
    qreal height = bounds.height();
    // A count of 0 keeps the full wrapped height. A count of 3 caps it at three line spacings.
    if (m_numberOfLines > 1)
        height = qMin(height, m_numberOfLines * metrics.lineSpacing());
    return QSize(int(std::ceil(bounds.width())), int(std::ceil(height)));
}

void Label::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawBackground(painter);
    if (m_text.isEmpty())
        return;
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(m_effectiveFont);
    QString text = m_text;
    QRectF box = rect();
    if (m_numberOfLines == 1)
        text = QFontMetricsF(m_effectiveFont).elidedText(m_text, Qt::ElideRight, box.width());
    else if (m_numberOfLines > 1)
        box.setHeight(qMin(box.height(), m_numberOfLines * QFontMetricsF(m_effectiveFont).lineSpacing()));
    // The capped box is moved so that it stays centred in the label.
    if (m_numberOfLines > 1)
        box.moveTop((height() - box.height()) / 2);
    // The shadow is drawn first so the text lies over it, and it is left out while highlighted.
    if (m_shadowColor.isValid() && m_shadowColor.alpha() > 0 && !m_highlighted) {
        painter.setPen(m_shadowColor);
        painter.drawText(box.translated(m_shadowOffset), textFlags(), text);
    }
    painter.setPen(m_highlighted && m_highlightedTextColor.isValid() ? m_highlightedTextColor : m_textColor);
    painter.drawText(box, textFlags(), text);
}
