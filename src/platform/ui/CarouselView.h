#pragma once
// A carousel of item views around the centre of the view: each item sits where the delegate's
// transform for its offset from the current position puts it (seen in perspective, nearer items
// larger and in front), faded by its offset, and the carousel scrolls between items by animation.
// It has no touch scrolling of its own: callers move it (`scrollToItemAtIndex`), for example from
// swipe recognizers. The index always stays within the items (the carousel does not wrap).
//
// Items are laid out by resizing: an item view must lay its content out to its bounds.
//
// Main thread only. The carousel owns its item views; data source and delegate are not owned: each
// is forgotten when it is a QObject that is destroyed (see WeakDelegate), any other must outlive the
// carousel or be unset.
#include "platform/ui/CarouselDelegate.h"
#include "platform/ui/View.h"
#include "platform/ui/WeakDelegate.h"

#include <QList>
#include <QPointer>
#include <QVector3D>

class CarouselDataSource;

class CarouselView : public View {
    Q_OBJECT
    Q_PROPERTY(qreal scrollOffset READ scrollOffset WRITE setScrollOffset)

public:
    static constexpr double kPerspective = -1.0 / 500.0;
    static constexpr double kScrollDuration = 0.4;

    explicit CarouselView(QWidget *parent = nullptr);
    ~CarouselView() override;

    void setDataSource(CarouselDataSource *dataSource);
    void setDelegate(CarouselDelegate *delegate) { m_delegate.set(delegate); }

    // Drops the item views and asks the data source again; the index is kept within the new items.
    void reloadData();
    int numberOfItems() const { return int(m_items.size()); }
    View *itemViewAtIndex(int index) const;

    // The position in items (0: the first item at the centre).
    qreal scrollOffset() const { return m_scrollOffset; }
    void setScrollOffset(qreal offset);
    // The item nearest the centre, or -1 without items.
    int currentItemIndex() const;
    // Scrolls to `index` (clamped to the items): animated over 0.4 s with the will-begin and
    // did-end calls to the delegate, or at once.
    void scrollToItemAtIndex(int index, bool animated);
    bool isScrolling() const { return m_scrollAnimation != 0; }

    // The item's alpha for an offset from the centre (by the fade options).
    double alphaForItemWithOffset(double offset);
    // The item's frame in the carousel for an offset (its transform, seen in perspective), and the
    // depth that orders it.
    QRectF frameForItemWithOffset(const QSizeF &itemSize, double offset, double *depth = nullptr);

protected:
    void layoutSubviews() override;

private:
    double option(CarouselDelegate::Option option, double value);
    void transformItemViews();

    WeakDelegate<CarouselDataSource> m_dataSource;
    WeakDelegate<CarouselDelegate> m_delegate;
    QList<QPointer<View>> m_items;
    QList<QSize> m_itemSizes;
    qreal m_scrollOffset = 0;
    int m_scrollAnimation = 0;
};
