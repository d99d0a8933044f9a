/*
 * Places the carousel's item views. reloadData takes one view per item from the data source.
 * transformItemViews gives each view a frame, an alpha and a stacking order from its offset to
 * m_scrollOffset, asking the delegate for the transform and the fade options. Every change of the
 * offset goes through transformItemViews, whether it comes from setScrollOffset, from the animator
 * writing the scrollOffset property or from a layout. m_scrollAnimation holds the running
 * animation's id, or 0.
 */
#include "platform/ui/CarouselView.h"

#include "platform/LifetimeGuard.h"
#include "platform/ui/Animator.h"
#include "platform/ui/CarouselDataSource.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

CarouselView::CarouselView(QWidget *parent) : View(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
}

CarouselView::~CarouselView()
{
    // A running scroll animation writes this object's scrollOffset property, so it is cancelled
    // before the object goes.
    if (m_scrollAnimation != 0)
        Animator::shared().cancel(m_scrollAnimation);
}

void CarouselView::setDataSource(CarouselDataSource *dataSource)
{
    m_dataSource.set(dataSource);
}

void CarouselView::reloadData()
{
    for (const QPointer<View> &item : std::as_const(m_items)) {
        if (item)
            item->deleteLater();
        // deleteLater only deletes once control returns to the event loop, so the old item is also
        // hidden to leave the screen at once.
        if (item)
            item->hide();
    }
    m_items.clear();
    m_itemSizes.clear();
    const int count = m_dataSource ? std::max(0, m_dataSource->numberOfItemsInCarousel(*this)) : 0;
    for (int i = 0; i < count; ++i) {
        View *item = m_dataSource->carouselViewForItemAtIndex(*this, i, nullptr);
        if (item)
            addSubview(item);
        // A null view still takes its slot, so list indexes stay equal to item indexes;
        // transformItemViews skips it.
        m_items.append(item);
        // The data source's size is kept because transformItemViews resizes the views; scaling
        // from their current size would compound on every pass.
        m_itemSizes.append(item ? item->size() : QSize());
    }
    if (count == 0)
        m_scrollOffset = 0;
    else
        m_scrollOffset = std::clamp<qreal>(m_scrollOffset, 0, count - 1);
    transformItemViews();
}

View *CarouselView::itemViewAtIndex(int index) const
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items[index];
}

void CarouselView::setScrollOffset(qreal offset)
{
    if (!std::isfinite(offset))
        return;
    m_scrollOffset = offset;
    transformItemViews();
}

int CarouselView::currentItemIndex() const
{
    if (m_items.isEmpty())
        return -1;
    // Rounds to the nearest item: 1.5 gives 2 and 1.49 gives 1.
    return std::clamp(int(std::lround(m_scrollOffset)), 0, int(m_items.size()) - 1);
}

void CarouselView::scrollToItemAtIndex(int index, bool animated)
{
    if (m_items.isEmpty())
        return;
    const int target = std::clamp(index, 0, int(m_items.size()) - 1);
    Animator &animator = Animator::shared();
    if (m_scrollAnimation != 0) {
        // The id is zeroed before the cancel, so the cancelled animation's completion sees a
        // different id and sends no did-end.
        const int running = m_scrollAnimation;
        m_scrollAnimation = 0;
        animator.cancel(running);
    }
    if (!animated) {
        setScrollOffset(target);
        return;
    }
    // The id is only known once animateProperties returns, so the completion reads it from this
    // shared holder, filled right after.
    auto idHolder = std::make_shared<int>(0);
    const int id = animator.animateProperties(
        kScrollDuration, {{this, "scrollOffset", qreal(target)}},
        bindToLifetime(this, [this, idHolder](bool finished) {
            if (m_scrollAnimation != *idHolder)
                return;
            m_scrollAnimation = 0;
            if (finished && m_delegate)
                m_delegate->carouselDidEndScrollingAnimation(*this);
        }),
        Animator::Options{}, bindToLifetime(this, [this] {
            if (m_delegate)
                m_delegate->carouselWillBeginScrollingAnimation(*this);
        }));
    *idHolder = id;
    m_scrollAnimation = id;
}

double CarouselView::option(CarouselDelegate::Option which, double value)
{
    return m_delegate ? m_delegate->carouselValueForOption(*this, which, value) : value;
}

double CarouselView::alphaForItemWithOffset(double offset)
{
    const double fadeMin = option(CarouselDelegate::Option::FadeMin, -std::numeric_limits<double>::infinity());
    const double fadeMax = option(CarouselDelegate::Option::FadeMax, std::numeric_limits<double>::infinity());
    const double fadeRange = option(CarouselDelegate::Option::FadeRange, 1.0);
    const double fadeMinAlpha = option(CarouselDelegate::Option::FadeMinAlpha, 0.0);
    double factor = 0.0;
    // factor is how far the offset lies outside [fadeMin, fadeMax]; with the default bounds it
    // stays 0 and the alpha is 1.
    if (offset > fadeMax)
        factor = offset - fadeMax;
    else if (offset < fadeMin)
        factor = fadeMin - offset;
    // A zero, negative or NaN range fades in one step: opaque inside the bounds, fadeMinAlpha
    // outside them.
    if (!(fadeRange > 0))
        return factor > 0 ? fadeMinAlpha : 1.0;
    // Example: fadeMax 1, range 2, minimum alpha 0.2 and offset 2 give factor 1 and alpha 1 - 1/2
    // * 0.8 = 0.6; from offset 3 on, the alpha stays 0.2.
    return 1.0 - std::min(factor, fadeRange) / fadeRange * (1.0 - fadeMinAlpha);
}

QRectF CarouselView::frameForItemWithOffset(const QSizeF &itemSize, double offset, double *depth)
{
    // A delegate gets a zero base, so its answer is the whole position; without a delegate, items
    // sit side by side, one item width per unit of offset.
    QVector3D position = m_delegate ? m_delegate->carouselItemTransformForOffset(*this, offset, QVector3D())
                                    : QVector3D(float(offset * itemSize.width()), 0, 0);
    // Perspective: a point at depth z is seen at 1 / (1 - z * perspective) of its size; nothing
    // may come to or behind the eye.
    double w = 1.0 + double(position.z()) * kPerspective;
    // With kPerspective at -1/500, z 100 gives w 0.8 and scale 1.25, and z -500 gives w 2 and
    // scale 0.5; from z 475 on, w is held at 0.05, a scale of 20.
    if (!std::isfinite(w) || w < 0.05)
        w = 0.05;
    const double scale = 1.0 / w;
    if (depth)
        *depth = position.z();
    const QSizeF size = itemSize * scale;
    const QPointF centre(width() / 2.0 + double(position.x()) * scale, height() / 2.0 + double(position.y()) * scale);
    return QRectF(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height());
}

void CarouselView::layoutSubviews()
{
    transformItemViews();
}

void CarouselView::transformItemViews()
{
    struct Placed {
        View *view;
        double depth;
    };
    std::vector<Placed> placed;
    for (int i = 0; i < m_items.size(); ++i) {
        View *item = m_items[i];
        if (!item)
            continue;
        const double offset = double(i) - double(m_scrollOffset);
        double depth = 0;
        const QRectF frame = frameForItemWithOffset(QSizeF(m_itemSizes[i]), offset, &depth);
        const double alpha = alphaForItemWithOffset(offset);
        item->setFrame(frame.toRect());
        // The alpha is clamped for the view, but visibility uses the unclamped value, so an item
        // at alpha 0 or below is hidden.
        item->setAlpha(std::clamp(alpha, 0.0, 1.0));
        item->setVisible(alpha > 0.0);
        placed.push_back({item, depth});
    }
    // Raising in ascending depth puts the nearest item on top; the stable sort keeps index order
    // among equal depths, so a later item lies over an earlier one.
    std::stable_sort(placed.begin(), placed.end(), [](const Placed &a, const Placed &b) { return a.depth < b.depth; });
    for (const Placed &p : placed)
        p.view->raise();
}
