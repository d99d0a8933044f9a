/*
 * Lays out and fills a flow-layout grid. computeLayout asks the data source for counts and the
 * delegate, or the flow layout's defaults, for sizes, and stores every section's header and item
 * rects in content coordinates. updateVisibleItems then builds only the cells and headers whose
 * rects meet the screen plus one screen on either side, and recycles the rest into pools keyed
 * "cell/" + identifier or kind + "/" + identifier. didScroll and layoutSubviews drive
 * updateVisibleItems; reloadData and a change of size or flow layout recompute the rects first.
 * The selection is an optional index path, copied onto whichever cell gets built for it.
 */
#include "platform/ui/CollectionView.h"

#include "platform/MainQueue.h"
#include "platform/ui/CollectionReusableView.h"
#include "platform/ui/CollectionViewCell.h"

const QString CollectionView::ElementKindSectionHeader = QStringLiteral("CollectionElementKindSectionHeader");

namespace {
QString cellPoolKey(const QString &identifier)
{
    // The "cell/" prefix keeps cell pools apart from supplementary pools, and cellCount counts
    // pools by it.
    return QStringLiteral("cell/") + identifier;
}
QString viewPoolKey(const QString &kind, const QString &identifier)
{
    return kind + QLatin1Char('/') + identifier;
}
}

CollectionView::CollectionView(QWidget *parent)
    : ScrollView(parent)
{
    setObjectName(QStringLiteral("CollectionView"));
    connect(this, &ScrollView::didScroll, this, [this] { updateVisibleItems(); });
}

CollectionView::~CollectionView() = default; // cells, pools and headers are children of the content view

void CollectionView::setDataSource(CollectionViewDataSource *dataSource)
{
    m_dataSource.set(dataSource);
    // An already loaded collection keeps its computed layout until reloadData; only later cell
    // requests go to the new source.
    if (!m_loaded)
        setNeedsLayout();
}

void CollectionView::setFlowLayout(const CollectionViewFlowLayout &layout)
{
    m_layout = layout;
    if (m_loaded) {
        computeLayout();
        // The size is recorded so the next layoutSubviews does not compute the same layout again.
        m_layoutSize = size();
        updateVisibleItems();
    }
}

void CollectionView::registerCellFactory(const QString &identifier, CellFactory factory)
{
    m_cellFactories.insert(identifier, std::move(factory));
}

void CollectionView::registerSupplementaryViewFactory(const QString &kind, const QString &identifier, ViewFactory factory)
{
    m_viewFactories.insert(viewPoolKey(kind, identifier), std::move(factory));
}

CollectionViewCell *CollectionView::dequeueReusableCellWithReuseIdentifier(const QString &identifier, const IndexPath &)
{
    // operator[] creates an empty pool on first use; views are taken from the back, so the last
    // one recycled is reused first.
    QList<CollectionReusableView *> &pool = m_pools[cellPoolKey(identifier)];
    if (!pool.isEmpty()) {
        // Only cells from m_visible are recycled under a "cell/" key, so this cast meets only
        // cells.
        auto *cell = static_cast<CollectionViewCell *>(pool.takeLast());
        cell->prepareForReuse();
        return cell;
    }
    const auto factory = m_cellFactories.constFind(identifier);
    if (factory == m_cellFactories.constEnd())
        return nullptr;
    CollectionViewCell *cell = (*factory)();
    if (cell)
        cell->setReuseIdentifier(identifier);
    return cell;
}

CollectionReusableView *CollectionView::dequeueReusableSupplementaryViewOfKind(const QString &kind, const QString &identifier,
                                                                               const IndexPath &)
{
    const QString key = viewPoolKey(kind, identifier);
    QList<CollectionReusableView *> &pool = m_pools[key];
    if (!pool.isEmpty()) {
        CollectionReusableView *view = pool.takeLast();
        view->prepareForReuse();
        return view;
    }
    const auto factory = m_viewFactories.constFind(key);
    if (factory == m_viewFactories.constEnd())
        return nullptr;
    CollectionReusableView *view = (*factory)();
    if (view) {
        view->setReuseIdentifier(identifier);
        // The kind travels with the view as a dynamic property, so recycle and clear can rebuild
        // its pool key.
        view->setProperty("kd.collection.kind", kind);
    }
    return view;
}

void CollectionView::recycle(CollectionReusableView *view, const QString &poolKey)
{
    view->hide();
    if (view->reuseIdentifier().isEmpty()) {
        // Dropping the connections to the collection stops a tap from this view, such as the
        // tapped handler made in updateVisibleItems, from reaching it.
        view->disconnect(this);
        view->deleteLater(); // may run inside the cell's own tap
        return;
    }
    // Pooled views stay children of the content view, hidden, until dequeued again.
    m_pools[poolKey] << view;
}

void CollectionView::clear()
{
    for (CollectionViewCell *cell : std::as_const(m_visible))
        recycle(cell, cellPoolKey(cell->reuseIdentifier()));
    m_visible.clear();
    for (Section &section : m_sections) {
        if (section.headerView)
            recycle(section.headerView, viewPoolKey(section.headerView->property("kd.collection.kind").toString(),
                                                    section.headerView->reuseIdentifier()));
        section.headerView = nullptr;
    }
    m_sections.clear();
}

void CollectionView::reloadData()
{
    Q_ASSERT(MainQueue::isMain());
    m_loaded = true;
    clear();
    // Index paths may mean different items after a reload, so the selection is dropped.
    m_selected.reset();
    computeLayout();
    m_layoutSize = size();
    updateVisibleItems();
}

void CollectionView::computeLayout()
{
    // Header views are carried over by section index, so a section keeps its built header across a
    // recompute; those past the new section count are recycled at the end.
    QList<CollectionReusableView *> headers;
    for (const Section &section : std::as_const(m_sections))
        headers << section.headerView;
    m_sections.clear();
    CollectionViewDataSource *source = m_dataSource.get();
    CollectionViewDelegate *delegate = m_delegate.get();
    const int sections = source ? qMax(0, source->numberOfSectionsInCollectionView(this)) : 0;
    // Laid out as vertical scrolling; a horizontal layout is the same done on the transposed view
    // (widths for heights, x for y) and transposed back.
    const bool horizontal = isHorizontal();
    auto t = [horizontal](const QSize &size) { return horizontal ? size.transposed() : size; };
    auto back = [horizontal](const QRect &rect) {
        return horizontal ? QRect(rect.y(), rect.x(), rect.height(), rect.width()) : rect;
    };
    const QMargins given = m_layout.sectionInset;
    // QMargins takes left, top, right, bottom, so this swaps top with left and bottom with right,
    // the transposed inset.
    const QMargins inset = horizontal ? QMargins(given.top(), given.left(), given.bottom(), given.right()) : given;
    const QSize viewSize = t(size());
    const int lineWidth = qMax(0, viewSize.width() - inset.left() - inset.right());
    int y = 0;
    for (int s = 0; s < sections; ++s) {
        Section section;
        section.start = y;
        section.headerView = headers.value(s, nullptr);
        QSize header = delegate ? delegate->collectionViewReferenceSizeForHeaderInSection(this, s) : QSize();
        // QSize() is invalid, so a delegate answering it falls back to the flow layout's header
        // size.
        if (!header.isValid())
            header = m_layout.headerReferenceSize;
        section.header = back(QRect(0, y, viewSize.width(), qMax(0, t(header).height())));
        y += t(header).height() > 0 ? t(header).height() : 0;
        y += inset.top();
        // source is non-null here because sections is 0 without a data source.
        const int items = qMax(0, source->collectionViewNumberOfItemsInSection(this, s));
        // Lines: items left to right; a full line spreads its spare width between its items.
        QList<QSize> sizes;
        sizes.reserve(items);
        for (int i = 0; i < items; ++i) {
            QSize size = delegate ? delegate->collectionViewSizeForItemAtIndexPath(this, IndexPath::forItem(i, s)) : QSize();
            sizes << t(size.isValid() ? size : m_layout.itemSize);
        }
        int first = 0;
        // spacing is declared once per section: a last, partial line reuses the previous full
        // line's spreading, and lines up under it when widths match.
        int spacing = m_layout.minimumInteritemSpacing;
        while (first < items) {
            int end = first;
            int used = 0;
            int lineHeight = 0;
            while (end < items) {
                const int next = used + (end > first ? m_layout.minimumInteritemSpacing : 0) + sizes[end].width();
                // The first item of a line is always placed, so an item wider than the line gets a
                // line of its own.
                if (end > first && next > lineWidth)
                    break;
                used = next;
                lineHeight = qMax(lineHeight, sizes[end].height());
                ++end;
            }
            const bool full = end < items;
            const int count = end - first;
            if (full && count > 1) {
                int widths = 0;
                for (int i = first; i < end; ++i)
                    widths += sizes[i].width();
                // Example: width 320 with 50-wide items and spacing 10 fits 5 items (290; a sixth
                // would need 350), and the spacing becomes (320 - 250) / 4 = 17, putting x at 0,
                // 67, 134, 201 and 268.
                spacing = (lineWidth - widths) / (count - 1);
            }
            int x = inset.left();
            for (int i = first; i < end; ++i) {
                // Items of a line share its middle.
                section.items << back(QRect(x, y + (lineHeight - sizes[i].height()) / 2, sizes[i].width(), sizes[i].height()));
                x += sizes[i].width() + spacing;
            }
            y += lineHeight;
            first = end;
            if (first < items)
                y += m_layout.minimumLineSpacing;
        }
        y += inset.bottom();
        section.bottom = y;
        m_sections << section;
    }
    for (int s = int(m_sections.size()); s < headers.size(); ++s) {
        if (CollectionReusableView *view = headers[s])
            recycle(view, viewPoolKey(view->property("kd.collection.kind").toString(), view->reuseIdentifier()));
    }
    // The extent along the scrolling direction is the laid-out length; across it is the view's own
    // size.
    setContentSize(horizontal ? QSize(y, height()) : QSize(width(), y));
}

void CollectionView::updateVisibleItems()
{
    CollectionViewDataSource *source = m_dataSource.get();
    if (m_updating || !m_loaded || !source)
        return;
    // A nested call made while this runs returns at once, so m_visible and the sections are not
    // changed under these loops.
    m_updating = true;
    // The screen plus one screen before and after it along the scrolling direction.
    const QRect range = isHorizontal() ? QRect(contentOffset().x() - width(), 0, 3 * width(), height())
                                       : QRect(0, contentOffset().y() - height(), width(), 3 * height());
    const int rangeStart = isHorizontal() ? range.left() : range.top();
    const int rangeEnd = isHorizontal() ? range.right() : range.bottom();
    for (auto it = m_visible.begin(); it != m_visible.end();) {
        const QRect frame = m_sections[it.key().section].items[it.key().row];
        if (!frame.intersects(range)) {
            recycle(it.value(), cellPoolKey(it.value()->reuseIdentifier()));
            it = m_visible.erase(it);
        } else {
            // A cell that stays gets its frame again, since a recompute may have moved it.
            it.value()->setFrame(frame);
            ++it;
        }
    }
    for (int s = 0; s < m_sections.size(); ++s) {
        Section &section = m_sections[s];
        const bool headerInRange = section.header.height() > 0 && section.header.intersects(range);
        if (headerInRange && !section.headerView) {
            section.headerView = source->collectionViewViewForSupplementaryElementOfKind(this, ElementKindSectionHeader,
                                                                                        IndexPath::forItem(0, s));
            if (section.headerView) {
                // A header not made by dequeueReusableSupplementaryViewOfKind gets the header kind
                // here, so it can be recycled into that kind's pool.
                if (section.headerView->property("kd.collection.kind").isNull())
                    section.headerView->setProperty("kd.collection.kind", ElementKindSectionHeader);
                if (section.headerView->parentWidget() != contentView())
                    contentView()->addSubview(section.headerView);
            }
        } else if (!headerInRange && section.headerView) {
            recycle(section.headerView, viewPoolKey(section.headerView->property("kd.collection.kind").toString(),
                                                    section.headerView->reuseIdentifier()));
            section.headerView = nullptr;
        }
        if (section.headerView) {
            section.headerView->setFrame(section.header);
            section.headerView->show();
        }
        // A whole section outside the range is skipped without looking at its items; its header
        // was handled above.
        if (section.bottom <= rangeStart || section.start >= rangeEnd)
            continue;
        for (int i = 0; i < section.items.size(); ++i) {
            const IndexPath path = IndexPath::forItem(i, s);
            // The data source is asked only for paths that have no built cell.
            if (!section.items[i].intersects(range) || m_visible.contains(path))
                continue;
            CollectionViewCell *cell = source->collectionViewCellForItemAtIndexPath(this, path);
            if (!cell)
                continue;
            if (cell->parentWidget() != contentView())
                contentView()->addSubview(cell);
            // Pooled cells come back with their connection intact, so the property makes sure each
            // cell is connected once.
            if (!cell->property("kd.collection.connected").toBool()) {
                cell->setProperty("kd.collection.connected", true);
                connect(cell, &CollectionViewCell::tapped, this, [this, cell] {
                    // The path is looked up at tap time, because a reused cell may now show a
                    // different item.
                    if (const auto tapped = indexPathForCell(cell))
                        tapItemAtIndexPath(*tapped);
                });
            }
            cell->setFrame(section.items[i]);
            // The selection may have been made while the cell was not built, so it is applied on
            // every build.
            cell->setSelected(m_selected && *m_selected == path);
            cell->show();
            m_visible.insert(path, cell);
        }
    }
    m_updating = false;
}

void CollectionView::layoutSubviews()
{
    ScrollView::layoutSubviews();
    if (!m_loaded) {
        // The first load waits for a data source and a non-empty size, so lines are computed
        // against a real width.
        if (m_dataSource && width() > 0 && height() > 0)
            reloadData();
        return;
    }
    if (m_layoutSize != size()) {
        // Lines depend on the width (columns on the height).
        m_layoutSize = size();
        computeLayout();
    }
    updateVisibleItems();
}

int CollectionView::numberOfItemsInSection(int section) const
{
    return section >= 0 && section < m_sections.size() ? int(m_sections[section].items.size()) : 0;
}

CollectionViewCell *CollectionView::cellForItemAtIndexPath(const IndexPath &indexPath) const
{
    return m_visible.value(indexPath, nullptr);
}

CollectionReusableView *CollectionView::headerForSection(int section) const
{
    return section >= 0 && section < m_sections.size() ? m_sections[section].headerView : nullptr;
}

std::optional<IndexPath> CollectionView::indexPathForCell(const CollectionViewCell *cell) const
{
    for (auto it = m_visible.cbegin(); it != m_visible.cend(); ++it) {
        if (it.value() == cell)
            return it.key();
    }
    return std::nullopt;
}

QList<IndexPath> CollectionView::indexPathsForVisibleItems() const
{
    QList<IndexPath> paths = m_visible.keys();
    std::sort(paths.begin(), paths.end());
    return paths;
}

QRect CollectionView::frameForItemAtIndexPath(const IndexPath &indexPath) const
{
    if (indexPath.section < 0 || indexPath.section >= m_sections.size())
        return QRect();
    // value() gives an invalid QRect for a row out of range; select and tap use that as their
    // range check, which also rejects an item laid out with zero size.
    return m_sections[indexPath.section].items.value(indexPath.row);
}

QRect CollectionView::frameForHeaderInSection(int section) const
{
    return section >= 0 && section < m_sections.size() ? m_sections[section].header : QRect();
}

int CollectionView::cellCount() const
{
    int count = int(m_visible.size());
    // Built cells plus every cell pool; header pools are not counted.
    for (auto it = m_pools.cbegin(); it != m_pools.cend(); ++it) {
        if (it.key().startsWith(QLatin1String("cell/")))
            count += int(it.value().size());
    }
    return count;
}

void CollectionView::selectItemAtIndexPath(const IndexPath &indexPath, bool)
{
    if (!frameForItemAtIndexPath(indexPath).isValid())
        return;
    if (m_selected) {
        // The previous cell is cleared only if it is built; a cell built later reads m_selected.
        if (CollectionViewCell *previous = cellForItemAtIndexPath(*m_selected))
            previous->setSelected(false);
    }
    m_selected = indexPath;
    if (CollectionViewCell *cell = cellForItemAtIndexPath(indexPath))
        cell->setSelected(true);
}

void CollectionView::deselectItemAtIndexPath(const IndexPath &indexPath, bool)
{
    if (CollectionViewCell *cell = cellForItemAtIndexPath(indexPath))
        cell->setSelected(false);
    if (m_selected && *m_selected == indexPath)
        m_selected.reset();
}

void CollectionView::tapItemAtIndexPath(const IndexPath &indexPath)
{
    if (!frameForItemAtIndexPath(indexPath).isValid())
        return;
    CollectionViewDelegate *delegate = m_delegate.get();
    if (delegate && !delegate->collectionViewShouldSelectItemAtIndexPath(this, indexPath))
        return;
    selectItemAtIndexPath(indexPath, false);
    // The delegate is read again because WeakDelegate forgets a QObject delegate destroyed during
    // the should-select or select steps.
    if ((delegate = m_delegate.get()))
        delegate->collectionViewDidSelectItemAtIndexPath(this, indexPath);
}
