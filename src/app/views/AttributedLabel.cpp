/*
 * Keeps one AttributedString and paints it on a single line. The plain setters only store the
 * font, colour or alignment and repaint, while setText builds a new styled string from the current
 * font and colour. Painting and sizing both work from the stored string.
 */
#include "app/views/AttributedLabel.h"

#include "platform/ui/Font.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

AttributedLabel::AttributedLabel(QWidget *parent) : View(parent), m_font(Font::systemFont(17))
{
    setUserInteractionEnabled(false);
}

void AttributedLabel::setAttributedText(const AttributedString &text)
{
    // Equal text skips the repaint.
    if (text == m_attributed)
        return;
    m_attributed = text;
    update();
}

void AttributedLabel::setText(const QString &text)
{
    // The font and colour are read now, so a later setFont or setTextColor repaints but leaves
    // text already set as it is.
    setAttributedText(AttributedString(text, m_font, m_textColor));
}

void AttributedLabel::setFont(const QFont &font)
{
    m_font = font;
    update();
}

void AttributedLabel::setTextColor(const QColor &color)
{
    m_textColor = color;
    update();
}

void AttributedLabel::setTextAlignment(int alignment)
{
    m_alignment = alignment;
    update();
}

QSize AttributedLabel::sizeThatFits(const QSize &size) const
{
    Q_UNUSED(size)
    const QFontMetricsF metrics(m_attributed.isEmpty() ? m_font : m_attributed.font());
    return QSize(int(std::ceil(metrics.horizontalAdvance(m_attributed.string()))), int(std::ceil(metrics.height())));
}

void AttributedLabel::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    drawBackground(painter);
    if (m_attributed.isEmpty())
        return;
    const QSizeF size = m_attributed.size();
    double x = 0;
    // AlignHCenter is tested first, so a value with both bits centres the text. Neither bit leaves
    // it at x = 0.
    if (m_alignment & Qt::AlignHCenter)
        x = (width() - size.width()) / 2;
    else if (m_alignment & Qt::AlignRight)
        x = width() - size.width();
    m_attributed.drawAtPoint(painter, QPointF(x, (height() - size.height()) / 2));
}
