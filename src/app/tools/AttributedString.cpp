/*
 * Keeps colour ranges as a list of runs clipped to the text and resolves them per character, with
 * the last matching run winning. segments flattens this into maximal one-colour pieces, and both
 * equality and drawing use those pieces. So two strings compare equal when they draw the same
 * colours, even if their run lists differ.
 */
#include "app/tools/AttributedString.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPointF>

#include <algorithm>

AttributedString::AttributedString(QString text, QFont font, QColor color)
    : m_text(std::move(text)), m_font(std::move(font)), m_color(std::move(color))
{
}

void AttributedString::addColor(const QColor &color, int start, int length)
{
    const int from = std::max(0, start);
    // Example on "072": start -2 with length 3 gives from 0 and to min(3, 1) = 1, so the run is
    // {0, 1}. A range wholly outside the text adds nothing.
    const int to = std::min(int(m_text.size()), start + std::max(0, length));
    if (to <= from)
        return;
    m_runs.append(Run{from, to - from, color});
}

QColor AttributedString::colorAt(int index) const
{
    QColor color = m_color;
    for (const Run &run : m_runs) {
        if (index >= run.start && index < run.start + run.length)
            color = run.color;
    }
    return color;
}

QList<AttributedString::Run> AttributedString::segments() const
{
    QList<Run> pieces;
    // Visits each character once, checks every run for it, and extends the last piece while the
    // colour repeats. An empty text gives no pieces.
    for (int i = 0; i < m_text.size(); ++i) {
        const QColor color = colorAt(i);
        if (!pieces.isEmpty() && pieces.back().color == color)
            ++pieces.back().length;
        else
            pieces.append(Run{i, 1, color});
    }
    return pieces;
}

bool AttributedString::operator==(const AttributedString &other) const
{
    if (m_text != other.m_text || m_font != other.m_font)
        return false;
    const QList<Run> mine = segments();
    const QList<Run> theirs = other.segments();
    if (mine.size() != theirs.size())
        return false;
    for (int i = 0; i < mine.size(); ++i) {
        if (mine[i].start != theirs[i].start || mine[i].length != theirs[i].length || mine[i].color != theirs[i].color)
            return false;
    }
    return true;
}

QSizeF AttributedString::size() const
{
    const QFontMetricsF metrics(m_font);
    return QSizeF(metrics.horizontalAdvance(m_text), metrics.height());
}

void AttributedString::drawAtPoint(QPainter &painter, const QPointF &topLeft) const
{
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(m_font);
    const QFontMetricsF metrics(m_font);
    double x = topLeft.x();
    // Text is drawn at its baseline, so the top-left corner is shifted down by the font's ascent.
    // save and restore leave the painter's pen, font and hints as the caller had them.
    const double baseline = topLeft.y() + metrics.ascent();
    for (const Run &piece : segments()) {
        const QString part = m_text.mid(piece.start, piece.length);
        painter.setPen(piece.color);
        painter.drawText(QPointF(x, baseline), part);
        x += metrics.horizontalAdvance(part);
    }
    painter.restore();
}
