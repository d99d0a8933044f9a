#include "app/views/PageControl.h"

#include <QPainter>

#include <algorithm>

PageControl::PageControl(QWidget *parent) : View(parent)
{
    setUserInteractionEnabled(false);
}

void PageControl::setNumberOfPages(int pages)
{
    m_pages = std::max(0, pages);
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
    const double total = m_pages * kDotSize + (m_pages - 1) * kDotSpacing;
    double x = (width() - total) / 2;
    const double y = (height() - kDotSize) / 2;
    for (int i = 0; i < m_pages; ++i) {
        painter.setBrush(i == m_current ? m_currentTint : m_tint);
        painter.drawEllipse(QRectF(x, y, kDotSize, kDotSize));
        x += kDotSize + kDotSpacing;
    }
}
