/*
 * Draws a row of equal-width segments and turns clicks into a selection. Titles and per-segment
 * enabled flags are parallel lists that insert and removeAll keep the same length. rectForSegment
 * divides the width and segmentAt hit-tests against it. A press marks a segment as pressed, and
 * the release commits it only when it ends on that same segment, so dragging off cancels the
 * click. Painting fills each segment with a gradient, clipped to a rounded outline.
 */
#include "platform/ui/SegmentedControl.h"

#include "platform/ui/Font.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

// 80 points per title, with room for at least one, so an empty control starts 80 wide.
SegmentedControl::SegmentedControl(const QStringList &items, QWidget *parent)
    : View(QRect(0, 0, qMax(1, int(items.size())) * 80, kDefaultHeight), parent), m_titles(items),
      m_font(Font::boldSystemFont(13))
{
    setObjectName(QStringLiteral("SegmentedControl"));
    setFocusPolicy(Qt::NoFocus);
    m_enabled = QList<bool>(m_titles.size(), true);
}

void SegmentedControl::insertSegmentWithTitle(const QString &title, int index, bool animated)
{
    Q_UNUSED(animated)
    index = qBound(0, index, int(m_titles.size()));
    m_titles.insert(index, title);
    m_enabled.insert(index, true);
    // Keeps the same segment selected, so with selection 1, inserting at 0 makes it 2. No
    // selection (-1) never shifts, because index is at least 0 here.
    if (m_selected >= index)
        ++m_selected;
    update();
}

void SegmentedControl::removeAllSegments()
{
    m_titles.clear();
    m_enabled.clear();
    m_selected = kNoSegment;
    update();
}

QString SegmentedControl::titleForSegmentAtIndex(int index) const
{
    return m_titles.value(index);
}

void SegmentedControl::setTitle(const QString &title, int segment)
{
    if (segment < 0 || segment >= m_titles.size())
        return;
    m_titles[segment] = title;
    update();
}

bool SegmentedControl::isEnabledForSegmentAtIndex(int segment) const
{
    // An out-of-range index counts as disabled, so a press outside every segment (kNoSegment)
    // presses nothing.
    return m_enabled.value(segment, false);
}

void SegmentedControl::setEnabled(bool enabled, int segment)
{
    if (segment < 0 || segment >= m_enabled.size())
        return;
    m_enabled[segment] = enabled;
    update();
}

void SegmentedControl::setSelectedSegmentIndex(int index)
{
    // Any out-of-range index, including a negative one, clears the selection.
    m_selected = (index >= 0 && index < m_titles.size()) ? index : kNoSegment;
    update();
}

void SegmentedControl::setTintColor(const QColor &color)
{
    m_tint = color;
    update();
}

void SegmentedControl::setFont(const QFont &font)
{
    m_font = font;
    update();
}

QRect SegmentedControl::rectForSegment(int index) const
{
    const int count = int(m_titles.size());
    if (index < 0 || index >= count)
        return QRect();
    // Integer division spreads the remainder and neighbouring segments share edges. A width of 100
    // over 3 gives 0–33, 33–66 and 66–100.
    const int left = width() * index / count;
    const int right = width() * (index + 1) / count;
    return QRect(left, 0, right - left, height());
}

int SegmentedControl::segmentAt(const QPoint &point) const
{
    for (int i = 0; i < m_titles.size(); ++i) {
        if (rectForSegment(i).contains(point))
            return i;
    }
    return kNoSegment;
}

void SegmentedControl::mousePressEvent(QMouseEvent *event)
{
    const int index = segmentAt(event->position().toPoint());
    m_pressed = isEnabled() && isEnabledForSegmentAtIndex(index) ? index : kNoSegment;
    update();
    event->accept();
}

void SegmentedControl::mouseReleaseEvent(QMouseEvent *event)
{
    const int pressed = m_pressed;
    // Cleared before the checks, so the pressed highlight goes away on every release, even one
    // that is ignored.
    m_pressed = kNoSegment;
    update();
    if (event->button() != Qt::LeftButton || pressed == kNoSegment || segmentAt(event->position().toPoint()) != pressed)
        return;
    // Momentary: the selection is untouched and every completed click emits.
    if (m_momentary) {
        Q_EMIT valueChanged();
        return;
    }
    if (pressed == m_selected)
        return;
    m_selected = pressed;
    update();
    Q_EMIT valueChanged();
}

void SegmentedControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    drawBackground(painter);
    // The half-point inset puts the 1-point outline on pixel centres so it is drawn crisp.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath outline;
    outline.addRoundedRect(box, 5, 5);
    painter.save();
    // The clip makes the first and last segment fills follow the rounded corners.
    painter.setClipPath(outline);
    for (int i = 0; i < m_titles.size(); ++i) {
        const QRect segment = rectForSegment(i);
        // The pressed segment is drawn like the selected one while the button is held.
        const bool on = i == m_selected || i == m_pressed;
        QLinearGradient fill(0, 0, 0, height());
        if (on) {
            fill.setColorAt(0, m_tint.lighter(125));
            fill.setColorAt(1, m_tint);
        } else {
            fill.setColorAt(0, QColor(254, 254, 254));
            fill.setColorAt(1, QColor(222, 222, 226));
        }
        painter.fillRect(segment, fill);
        if (i > 0) {
            painter.setPen(QPen(QColor(0, 0, 0, 70), 1));
            painter.drawLine(QPointF(segment.left() + 0.5, 0), QPointF(segment.left() + 0.5, height()));
        }
        QColor text = on ? QColor(Qt::white) : QColor(80, 80, 88);
        // Text is faded when either the whole control or this segment is disabled.
        if (!isEnabled() || !m_enabled.value(i))
            text.setAlphaF(0.4);
        painter.setPen(text);
        painter.setFont(m_font);
        // 4 points of padding on each side, with the title elided to the remaining width.
        painter.drawText(segment.adjusted(4, 0, -4, 0), Qt::AlignCenter,
                         QFontMetrics(m_font).elidedText(m_titles[i], Qt::ElideRight, segment.width() - 8));
    }
    painter.restore();
    painter.setPen(QPen(QColor(0, 0, 0, 90), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);
}
