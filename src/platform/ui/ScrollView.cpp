/*
 * Scrolls by moving a single content child to minus the offset, with every offset clamped between
 * zero and the content size less the view size. setContentOffset applies the offset and emits
 * didScroll only when something moved. The animated form hands a clamped target to the shared
 * Animator through the contentOffset property. layoutSubviews resizes the content and reapplies
 * the offset, and wheel and drag input feed the same setter.
 */
#include "platform/ui/ScrollView.h"

#include "platform/ui/Animator.h"

#include <QMouseEvent>
#include <QWheelEvent>

ScrollView::ScrollView(QWidget *parent)
    : View(parent), m_content(new View(this))
{
    m_content->setObjectName(QStringLiteral("ScrollView.content"));
}

QPoint ScrollView::clamped(const QPoint &offset) const
{
    // Content 300 tall in a 200-tall view allows y from 0 to 100; content 150 tall allows only 0.
    const int maxX = qMax(0, m_contentSize.width() - width());
    const int maxY = qMax(0, m_contentSize.height() - height());
    return QPoint(qBound(0, offset.x(), maxX), qBound(0, offset.y(), maxY));
}

void ScrollView::setContentOffset(const QPoint &offset)
{
    const QPoint next = clamped(offset);
    // The position check still moves the content back when a layout has put it elsewhere, without
    // emitting didScroll.
    if (next == m_offset && m_content->pos() == -next)
        return;
    m_offset = next;
    m_content->move(-m_offset);
    Q_EMIT didScroll();
}

void ScrollView::setContentOffset(const QPoint &offset, bool animated)
{
    if (!animated) {
        setContentOffset(offset);
        return;
    }
    Animator::shared().animateProperties(0.3, {{this, "contentOffset", clamped(offset)}});
}

void ScrollView::setContentSize(const QSize &size)
{
    m_contentSize = size;
    layoutSubviews();
}

void ScrollView::scrollRectToVisible(const QRect &rect, bool animated)
{
    QPoint target = m_offset;
    // With offset y 100, height 200 and rect bottom 350, the target is 151, so row 350 is the last
    // one shown; x is left alone.
    if (rect.top() < m_offset.y())
        target.setY(rect.top());
    else if (rect.bottom() > m_offset.y() + height())
        target.setY(rect.bottom() - height() + 1);
    setContentOffset(target, animated);
}

void ScrollView::layoutSubviews()
{
    // The content is never smaller than the view. Reapplying the offset reclamps it after a
    // shrink.
    m_content->setFrame(QRect(-m_offset, QSize(qMax(width(), m_contentSize.width()), qMax(height(), m_contentSize.height()))));
    setContentOffset(m_offset);
}

void ScrollView::wheelEvent(QWheelEvent *event)
{
    if (!m_scrollEnabled) {
        event->ignore();
        return;
    }
    // A standard wheel notch of 120 moves 40 points, and turning away from the user scrolls toward
    // the top.
    setContentOffset(m_offset - QPoint(0, event->angleDelta().y() / 3));
}

void ScrollView::mousePressEvent(QMouseEvent *event)
{
    m_dragStart = event->position().toPoint();
    m_dragOffset = m_offset;
    View::mousePressEvent(event);
}

void ScrollView::mouseMoveEvent(QMouseEvent *event)
{
    // Measured from the press, so the content follows the pointer without accumulating error.
    if (m_scrollEnabled && (event->buttons() & Qt::LeftButton))
        setContentOffset(m_dragOffset - (event->position().toPoint() - m_dragStart));
}
