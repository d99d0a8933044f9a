#pragma once
// A scrolling view: children added to `contentView()` are moved by the content offset; the content
// size bounds the offset. The mouse wheel and a drag on empty space scroll while `scrollEnabled`.
// Main thread only.
#include "platform/ui/View.h"

class ScrollView : public View {
    Q_OBJECT
    Q_PROPERTY(QPoint contentOffset READ contentOffset WRITE setContentOffset)
    Q_PROPERTY(QSize contentSize READ contentSize WRITE setContentSize)
    Q_PROPERTY(bool scrollEnabled READ isScrollEnabled WRITE setScrollEnabled)

public:
    explicit ScrollView(QWidget *parent = nullptr);

    View *contentView() const { return m_content; }

    QPoint contentOffset() const { return m_offset; }
    // Sets the offset, kept within the content (0 when the content is smaller than the view).
    void setContentOffset(const QPoint &offset);
    void setContentOffset(const QPoint &offset, bool animated);
    QSize contentSize() const { return m_contentSize; }
    void setContentSize(const QSize &size);
    bool isScrollEnabled() const { return m_scrollEnabled; }
    void setScrollEnabled(bool enabled) { m_scrollEnabled = enabled; }
    // Scrolls the least needed to show `rect` (content coordinates).
    void scrollRectToVisible(const QRect &rect, bool animated);

Q_SIGNALS:
    void didScroll();

protected:
    void layoutSubviews() override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QPoint clamped(const QPoint &offset) const;

    View *m_content;
    QPoint m_offset;
    QSize m_contentSize;
    bool m_scrollEnabled = true;
    QPoint m_dragStart;
    QPoint m_dragOffset;
};
