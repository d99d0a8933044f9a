#pragma once
// A row of page dots, the current one darker, centred in the view. A click on a dot asks for its
// page; a click beside the dots asks for the page next to the current one on that side. The control
// then shows the page asked for and emits `valueChanged`. Main thread only.
#include "platform/ui/View.h"

class PageControl : public View {
    Q_OBJECT
public:
    static constexpr double kDotSize = 7;
    static constexpr double kDotSpacing = 9;

    explicit PageControl(QWidget *parent = nullptr);

    int numberOfPages() const { return m_pages; }
    void setNumberOfPages(int pages);
    int currentPage() const { return m_current; }
    // Kept within the pages.
    void setCurrentPage(int page);
    QColor pageIndicatorTintColor() const { return m_tint; }
    void setPageIndicatorTintColor(const QColor &color);
    QColor currentPageIndicatorTintColor() const { return m_currentTint; }
    void setCurrentPageIndicatorTintColor(const QColor &color);

    // The page a click at `x` (in the control) asks for.
    int pageForClickAt(double x) const;

Q_SIGNALS:
    // A click changed the current page.
    void valueChanged(int page);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // Where the first dot's left edge lies.
    double firstDotX() const;

    int m_pages = 0;
    int m_current = 0;
    QColor m_tint{200, 200, 204};
    QColor m_currentTint{70, 70, 77};
};
