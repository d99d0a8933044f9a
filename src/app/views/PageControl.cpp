/*
 * Paints a centred row of dots and turns a released left click into a page index. firstDotX
 * centres the whole row, and pageForClickAt maps an x back to a dot. The release handler applies
 * that page and emits valueChanged only when it differs from the current one. The current page is
 * clamped again whenever the page count changes.
 */
#include "app/views/PageControl.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

PageControl::PageControl(QWidget *parent) : View(parent)
{
}

double PageControl::firstDotX() const
{
    // Example: 3 pages span 3*7 + 2*9 = 39 points, so in a 100-wide view the first dot starts at
    // 30.5.
    const double total = m_pages * kDotSize + (m_pages - 1) * kDotSpacing;
    return (width() - total) / 2;
}

int PageControl::pageForClickAt(double x) const
{
    if (m_pages <= 0)
        return 0;
    // Each dot answers for itself and half the gap on either side.
    const double pitch = kDotSize + kDotSpacing;
    // Shifting by half a gap gives each dot a slot as wide as the pitch of 16. With the first dot
    // at 30.5, x = 26 gives slot 0 and x = 46 gives slot 1.
    const double slot = std::floor((x - firstDotX() + kDotSpacing / 2) / pitch);
    if (slot >= 0 && slot < m_pages)
        return int(slot);
    // A click left of every slot asks for the previous page and one right of them asks for the
    // next. The clamp keeps page 0 or the last page where it is.
    return std::clamp(slot < 0 ? m_current - 1 : m_current + 1, 0, m_pages - 1);
}

void PageControl::mousePressEvent(QMouseEvent *event)
{
    // Accepting the press is what makes Qt deliver the matching release to this widget.
    event->accept();
}

void PageControl::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // A release outside the control, after a drag off it, does nothing.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    const int page = pageForClickAt(event->position().x());
    if (page == m_current)
        return;
    setCurrentPage(page);
    Q_EMIT valueChanged(page);
}

void PageControl::setNumberOfPages(int pages)
{
    m_pages = std::max(0, pages);
    // Re-clamps the current page to the new count; this path emits nothing.
    setCurrentPage(m_current);
    update();
}

void PageControl::setCurrentPage(int page)
{
    m_current = m_pages > 0 ? std::clamp(page, 0, m_pages - 1) : 0;
    update();
}

void PageControl::setPageIndicatorTintColor(const QColor &color)
{
    m_tint = color;
    update();
}

void PageControl::setCurrentPageIndicatorTintColor(const QColor &color)
{
    m_currentTint = color;
    update();
}

void PageControl::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    drawBackground(painter);
    if (m_pages <= 0)
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    double x = firstDotX();
    const double y = (height() - kDotSize) / 2;
    for (int i = 0; i < m_pages; ++i) {
        painter.setBrush(i == m_current ? m_currentTint : m_tint);
        painter.drawEllipse(QRectF(x, y, kDotSize, kDotSize));
        x += kDotSize + kDotSpacing;
    }
}
