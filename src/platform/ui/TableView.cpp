/*
 * A scroll view that lays out its sections as y offsets once per reload (computeLayout), then
 * builds cells only for rows within one screen above and below what is shown (updateVisibleRows,
 * run on every scroll and layout). Cells that leave this window go into per-identifier pools for
 * dequeueReusableCellWithIdentifier, or are deleted if they have no identifier. The selection is
 * kept as an index path and shown on whichever cell holds that row. Animated deletes reload at
 * once, fade pictures of the leaving rows and slide the remaining rows from their old y; a delete
 * confirmation puts a button on one cell and watches the application's events until it is
 * withdrawn.
 */
#include "platform/ui/TableView.h"

#include "platform/MainQueue.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"

#include <QApplication>
#include <QKeyEvent>

#include <algorithm>

namespace {
const int kTitleHeaderHeight = 22;
}

// The default height is the table's own rowHeight().
int TableViewDelegate::tableViewHeightForRowAtIndexPath(TableView *tableView, const IndexPath &)
{
    return tableView->rowHeight();
}

TableView::TableView(QWidget *parent)
    : ScrollView(parent)
{
    setObjectName(QStringLiteral("TableView"));
    setBackgroundColor(Qt::white);
    // Every scroll brings the set of built rows up to date.
    connect(this, &ScrollView::didScroll, this, [this] { updateVisibleRows(); });
}

TableView::~TableView()
{
    // Built cells, pooled cells and headers are children of the content view and go with it.
    endDeleteConfirmation();
}

void TableView::setDataSource(TableViewDataSource *dataSource)
{
    m_dataSource.set(dataSource);
    // Before the first reload, asks for a layout pass; layoutSubviews loads once the table has a
    // size.
    if (!m_loaded)
        setNeedsLayout();
}

void TableView::setDelegate(TableViewDelegate *delegate)
{
    m_delegate.set(delegate);
}

void TableView::setTableFooterView(View *view)
{
    // Returning early for the same view keeps the next line from deleting the footer that is being
    // kept; any other old footer is deleted, so a footer set here belongs to the table.
    if (view == m_footer)
        return;
    delete m_footer.data();
    m_footer = view;
    if (view)
        contentView()->addSubview(view);
    if (m_loaded)
        computeLayout();
}

void TableView::registerCellFactory(const QString &identifier, CellFactory factory)
{
    // A second factory for the same identifier replaces the first.
    m_factories.insert(identifier, std::move(factory));
}

TableViewCell *TableView::dequeueReusableCellWithIdentifier(const QString &identifier)
{
    auto pool = m_reusePool.find(identifier);
    if (pool != m_reusePool.end() && !pool->isEmpty()) {
        // The most recently pooled cell is taken and prepared for reuse; otherwise the factory
        // makes one, and null is returned when there is neither.
        TableViewCell *cell = pool->takeLast();
        cell->prepareForReuse();
        return cell;
    }
    const auto factory = m_factories.constFind(identifier);
    if (factory == m_factories.constEnd())
        return nullptr;
    TableViewCell *cell = (*factory)();
    if (cell)
        cell->setReuseIdentifier(identifier);
    return cell;
}

void TableView::recycle(TableViewCell *cell)
{
    Animator::shared().removeAllAnimations(cell); // a row sliding into place stops where it is
    cell->hide();
    // Cleared so a reused cell does not show an old selection.
    cell->setSelected(false);
    if (!cell->reuseIdentifier().isEmpty()) {
        m_reusePool[cell->reuseIdentifier()] << cell;
    } else {
        // Deleted later: this may run inside the cell's own tap (a delegate that reloads on selection).
        cell->disconnect(this);
        cell->deleteLater();
    }
}

void TableView::dropHeader(Section &section)
{
    if (!section.header)
        return;
    section.header->hide();
    // Hidden at once, deleted later.
    section.header->deleteLater();
    section.header = nullptr;
}

void TableView::clear()
{
    // Ended first, because the button sits on one of the visible cells.
    endDeleteConfirmation();
    for (TableViewCell *cell : std::as_const(m_visible))
        recycle(cell);
    m_visible.clear();
    for (Section &section : m_sections)
        dropHeader(section);
    m_sections.clear();
}

View *TableView::makeHeader(int section)
{
    // The delegate's view comes first; otherwise a non-empty title becomes a label, and null means
    // the section has no header.
    View *header = m_delegate ? m_delegate->tableViewViewForHeaderInSection(this, section) : nullptr;
    if (header)
        return header;
    const QString title = m_dataSource ? m_dataSource->tableViewTitleForHeaderInSection(this, section) : QString();
    if (title.isEmpty())
        return nullptr;
    auto *label = new Label();
    // The two leading spaces indent the title from the left edge.
    label->setText(QStringLiteral("  ") + title);
    label->setFont(Font::boldSystemFont(17));
    label->setTextColor(Qt::white);
    label->setShadowColor(QColor(0, 0, 0, 110));
    label->setShadowOffset(QPointF(0, 1));
    label->setBackgroundColor(QColor(144, 159, 170, 235));
    return label;
}

void TableView::reloadData()
{
    Q_ASSERT(MainQueue::isMain());
    // Set first: updateVisibleRows does nothing until the table is loaded.
    m_loaded = true;
    clear();
    // The old index path may not exist in the new data.
    m_selected.reset();
    computeLayout();
    updateVisibleRows();
}

// Offsets add up down the table: a 22-point title header and two 44-point rows give header y 0,
// rows at 22 and 66 and bottom 110, and the next section's header then starts at 110.
void TableView::computeLayout()
{
    m_sections.clear();
    // A negative section count is treated as zero.
    const int sections = m_dataSource ? qMax(0, m_dataSource->numberOfSectionsInTableView(this)) : 0;
    int y = 0;
    for (int s = 0; s < sections; ++s) {
        Section section;
        section.headerY = y;
        // -1, also used when there is no delegate, means the header itself decides its height.
        int headerHeight = m_delegate ? m_delegate->tableViewHeightForHeaderInSection(this, s) : -1;
        if (headerHeight < 0) {
            // Without a height from the delegate the header's own decides: a title header is 22
            // points, a view keeps its height. Only then is the view asked for (and kept).
            if (!m_dataSource->tableViewTitleForHeaderInSection(this, s).isEmpty()) {
                headerHeight = kTitleHeaderHeight;
            } else {
                section.header = m_delegate ? m_delegate->tableViewViewForHeaderInSection(this, s) : nullptr;
                // A view whose height is zero or less is given 22 points; with no view the header
                // takes no space.
                headerHeight = section.header ? (section.header->height() > 0 ? section.header->height() : kTitleHeaderHeight) : 0;
                if (section.header)
                    contentView()->addSubview(section.header);
            }
        }
        section.headerHeight = headerHeight;
        y += headerHeight;
        const int rows = qMax(0, m_dataSource->tableViewNumberOfRowsInSection(this, s));
        section.rowY.reserve(rows);
        section.rowHeight.reserve(rows);
        for (int r = 0; r < rows; ++r) {
            // Without a delegate every row has m_rowHeight.
            const int height = m_delegate ? m_delegate->tableViewHeightForRowAtIndexPath(this, {s, r}) : m_rowHeight;
            section.rowY << y;
            section.rowHeight << height;
            y += height;
        }
        // The y where the section's last row ends, which is where the next section starts.
        section.bottom = y;
        m_sections << section;
    }
    if (m_footer) {
        // The footer goes below the last section at full width.
        m_footer->setFrame(QRect(0, y, width(), m_footer->height()));
        y += m_footer->height();
    }
    setContentSize(QSize(width(), y));
}

void TableView::adoptCell(TableViewCell *cell)
{
    // Only reparented when needed, since pooled cells are already children of the content view.
    if (cell->parentWidget() != contentView())
        contentView()->addSubview(cell);
    // The property marks a cell as connected, so a reused cell is connected only once.
    if (cell->property("kd.table.connected").toBool())
        return;
    cell->setProperty("kd.table.connected", true);
    connect(cell, &TableViewCell::tapped, this, [this, cell] {
        // The path is looked up at the moment of the tap, because a reused cell may now show
        // another row.
        if (const auto path = indexPathForCell(cell))
            tapRowAtIndexPath(*path);
    });
    connect(cell, &TableViewCell::editRequested, this, [this, cell] {
        if (const auto path = indexPathForCell(cell))
            beginDeleteConfirmation(*path);
    });
}

void TableView::buildRow(const IndexPath &path)
{
    TableViewCell *cell = m_dataSource->tableViewCellForRowAtIndexPath(this, path);
    // A null cell leaves the row unbuilt; it is asked for again on the next update.
    if (!cell)
        return;
    adoptCell(cell);
    const Section &section = m_sections[path.section];
    cell->setFrame(QRect(0, section.rowY[path.row], width(), section.rowHeight[path.row]));
    // Shows the selection on a cell built for the selected row.
    cell->setSelected(m_selected && *m_selected == path);
    cell->show();
    m_visible.insert(path, cell);
}

void TableView::updateVisibleRows()
{
    // m_updating stops calls that arrive while rows are still being built or recycled.
    if (m_updating || !m_loaded || !m_dataSource)
        return;
    m_updating = true;
    // The screen plus one screen above and below.
    const int top = contentOffset().y() - height();
    const int bottom = contentOffset().y() + 2 * height();
    // A change of width reframes the footer and the rows that are kept.
    const bool widthChanged = m_layoutWidth != width();
    m_layoutWidth = width();
    if (widthChanged && m_footer)
        m_footer->setFrame(QRect(m_footer->x(), m_footer->y(), width(), m_footer->height()));

    for (auto it = m_visible.begin(); it != m_visible.end();) {
        const Section &section = m_sections[it.key().section];
        const int y = section.rowY[it.key().row];
        if (y + section.rowHeight[it.key().row] <= top || y >= bottom) {
            // The button lives on this cell, so the offer is withdrawn before the cell goes to the
            // pool.
            if (m_deleteRow && *m_deleteRow == it.key())
                endDeleteConfirmation();
            recycle(it.value());
            it = m_visible.erase(it);
        } else {
            if (widthChanged)
                it.value()->setFrame(QRect(0, y, width(), section.rowHeight[it.key().row]));
            ++it;
        }
    }
    for (int s = 0; s < m_sections.size(); ++s) {
        Section &section = m_sections[s];
        // A header is kept only while it has height and overlaps the window.
        const bool headerInRange = section.headerHeight > 0 && section.headerY + section.headerHeight > top
                                   && section.headerY < bottom;
        if (headerInRange && !section.header) {
            section.header = makeHeader(s);
            if (section.header)
                contentView()->addSubview(section.header);
        } else if (!headerInRange && section.header) {
            dropHeader(section);
        }
        if (section.header)
            section.header->setFrame(QRect(0, section.headerY, width(), section.headerHeight));
        // Sections wholly outside the window, or without rows, build nothing.
        if (section.bottom <= top || section.headerY >= bottom || section.rowY.isEmpty())
            continue;
        // The first row that ends below `top`, then every row that starts above `bottom`.
        auto first = std::upper_bound(section.rowY.cbegin(), section.rowY.cend(), top);
        int r = int(first - section.rowY.cbegin());
        if (r > 0)
            --r;
        for (; r < section.rowY.size() && section.rowY[r] < bottom; ++r) {
            // The row stepped back to may end at or above top and is skipped.
            if (section.rowY[r] + section.rowHeight[r] <= top)
                continue;
            const IndexPath path{s, r};
            if (!m_visible.contains(path))
                buildRow(path);
        }
    }
    m_updating = false;
}

void TableView::deleteRowsAtIndexPaths(const QList<IndexPath> &indexPaths, RowAnimation animation)
{
    // Without animation a plain reload shows the data source's current state.
    if (animation == RowAnimation::None) {
        reloadData();
        return;
    }
    // Ascending order matters: with rows 1 and 3 deleted, new row 2 becomes 3 after the first,
    // then 4 after the second, since 3 <= 3. Rows of other sections keep their paths.
    reloadAnimated(indexPaths, false, {}, [&indexPaths](const IndexPath &path) -> std::optional<IndexPath> {
        // A row was as many rows further down as rows of its section before it were deleted.
        QList<int> gone;
        for (const IndexPath &deleted : indexPaths) {
            if (deleted.section == path.section)
                gone << deleted.row;
        }
        std::sort(gone.begin(), gone.end());
        int row = path.row;
        for (int deleted : std::as_const(gone)) {
            if (deleted <= row)
                ++row;
        }
        return IndexPath{path.section, row};
    });
}

void TableView::deleteSections(const QList<int> &sections, RowAnimation animation)
{
    if (animation == RowAnimation::None) {
        reloadData();
        return;
    }
    QList<IndexPath> leaving;
    for (int section : sections) {
        // Sections out of range give no pictures.
        if (section >= 0 && section < m_sections.size()) {
            for (int row = 0; row < m_sections[section].rowY.size(); ++row)
                leaving << IndexPath{section, row};
        }
    }
    reloadAnimated(leaving, true, sections, [&sections](const IndexPath &path) -> std::optional<IndexPath> {
        // The same shift applied to sections: with section 0 deleted, new section 0 was section 1.
        QList<int> gone = sections;
        std::sort(gone.begin(), gone.end());
        int section = path.section;
        for (int deleted : std::as_const(gone)) {
            if (deleted <= section)
                ++section;
        }
        return IndexPath{section, path.row};
    });
}

void TableView::reloadAnimated(const QList<IndexPath> &leaving, bool wholeSections, const QList<int> &sections,
                               const std::function<std::optional<IndexPath>(const IndexPath &)> &oldPathOf)
{
    // Pictures of the rows (and headers) that go, laid over the table where they are now.
    QList<View *> pictures;
    auto keepPicture = [&](QWidget *widget) {
        // Rows that were not built, or hidden widgets, get no picture.
        if (!widget || widget->isHidden())
            return;
        auto *picture = new ImageView(Image(widget->grab()), contentView());
        picture->setObjectName(QStringLiteral("TableView.fadingRow"));
        picture->setFrame(widget->geometry());
        // The pictures take no input and are raised above the rows, so they fade over the reloaded
        // table.
        picture->setUserInteractionEnabled(false);
        picture->show();
        picture->raise();
        pictures << picture;
    };
    for (const IndexPath &path : leaving)
        keepPicture(cellForRowAtIndexPath(path));
    if (wholeSections) {
        for (int section : sections)
            keepPicture(headerViewForSection(section));
    }
    // The layout from before the reload, used to find each remaining row's old y.
    const QList<Section> before = m_sections;
    reloadData();
    Animator::animate(kRowAnimationDuration, [&] {
        for (View *picture : std::as_const(pictures))
            picture->setAlpha(0);
    }, [pictures = QList<QPointer<View>>(pictures.cbegin(), pictures.cend())](bool) {
        for (const QPointer<View> &picture : pictures)
            delete picture.data();
    });
    // Dead entries are dropped, so m_fading holds only pictures that still exist, as
    // fadingRowViews reports them.
    m_fading.removeIf([](const QPointer<View> &view) { return view.isNull(); });
    for (View *picture : std::as_const(pictures))
        m_fading << picture;
    // The rows that stay start where they were and slide to their new places.
    for (auto it = m_visible.cbegin(); it != m_visible.cend(); ++it) {
        const std::optional<IndexPath> old = oldPathOf(it.key());
        // Rows with no old path within the old layout (newly shown ones) appear in place without
        // sliding.
        if (!old || old->section < 0 || old->section >= before.size() || old->row < 0
            || old->row >= before[old->section].rowY.size())
            continue;
        const int oldY = before[old->section].rowY[old->row];
        TableViewCell *cell = it.value();
        const QRect target = cell->frame();
        if (oldY == target.y())
            continue;
        // Put back at the old y, then animated to the new frame.
        cell->setFrame(QRect(target.x(), oldY, target.width(), target.height()));
        Animator::animate(kRowAnimationDuration, [cell, target] { cell->setFrame(target); });
    }
}

QList<View *> TableView::fadingRowViews() const
{
    QList<View *> views;
    for (const QPointer<View> &view : m_fading) {
        if (view)
            views << view.data();
    }
    return views;
}

void TableView::layoutSubviews()
{
    ScrollView::layoutSubviews();
    if (!m_loaded) {
        // The first load waits until there is a data source and a non-zero size.
        if (m_dataSource && width() > 0 && height() > 0)
            reloadData();
        return;
    }
    updateVisibleRows();
}

int TableView::numberOfRowsInSection(int section) const
{
    return (section >= 0 && section < m_sections.size()) ? int(m_sections[section].rowY.size()) : 0;
}

TableViewCell *TableView::cellForRowAtIndexPath(const IndexPath &path) const
{
    // Null for rows outside the built window.
    return m_visible.value(path, nullptr);
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell *cell) const
{
    // A linear search over the built rows.
    for (auto it = m_visible.cbegin(); it != m_visible.cend(); ++it) {
        if (it.value() == cell)
            return it.key();
    }
    return std::nullopt;
}

QList<IndexPath> TableView::indexPathsForVisibleRows() const
{
    QList<IndexPath> paths = m_visible.keys();
    std::sort(paths.begin(), paths.end());
    return paths;
}

int TableView::cellCount() const
{
    // Counts built and pooled cells; cells without an identifier are deleted when recycled and are
    // not counted.
    int count = int(m_visible.size());
    for (const auto &pool : m_reusePool)
        count += int(pool.size());
    return count;
}

QRect TableView::rectForRowAtIndexPath(const IndexPath &path) const
{
    // An invalid rectangle for paths out of range; callers test isValid.
    if (path.section < 0 || path.section >= m_sections.size())
        return QRect();
    const Section &section = m_sections[path.section];
    if (path.row < 0 || path.row >= section.rowY.size())
        return QRect();
    return QRect(0, section.rowY[path.row], width(), section.rowHeight[path.row]);
}

View *TableView::headerViewForSection(int section) const
{
    return (section >= 0 && section < m_sections.size()) ? m_sections[section].header : nullptr;
}

void TableView::selectRowAtIndexPath(const IndexPath &path, bool animated, bool scrollToRow)
{
    if (m_selected && *m_selected != path) {
        if (TableViewCell *previous = cellForRowAtIndexPath(*m_selected))
            previous->setSelected(false, animated);
    }
    if (!rectForRowAtIndexPath(path).isValid())
        return;
    m_selected = path;
    // The cell may not be built yet; buildRow shows the selection when it is.
    if (TableViewCell *cell = cellForRowAtIndexPath(path))
        cell->setSelected(true, animated);
    if (scrollToRow)
        scrollToRowAtIndexPath(path, animated);
}

void TableView::deselectRowAtIndexPath(const IndexPath &path, bool animated)
{
    if (TableViewCell *cell = cellForRowAtIndexPath(path))
        cell->setSelected(false, animated);
    if (m_selected && *m_selected == path)
        m_selected.reset();
}

void TableView::scrollToRowAtIndexPath(const IndexPath &path, bool animated)
{
    const QRect rect = rectForRowAtIndexPath(path);
    if (rect.isValid())
        scrollRectToVisible(rect, animated);
}

void TableView::tapRowAtIndexPath(const IndexPath &path)
{
    // While a delete button is offered, a tap only withdraws the offer.
    if (m_deleteRow) {
        endDeleteConfirmation();
        return;
    }
    if (!cellForRowAtIndexPath(path))
        return;
    std::optional<IndexPath> target = path;
    // The delegate may redirect the selection or cancel it with nullopt; the target must be a
    // built row.
    if (m_delegate)
        target = m_delegate->tableViewWillSelectRowAtIndexPath(this, path);
    if (!target || !cellForRowAtIndexPath(*target))
        return;
    selectRowAtIndexPath(*target, false);
    if (m_delegate)
        m_delegate->tableViewDidSelectRowAtIndexPath(this, *target);
}

void TableView::beginDeleteConfirmation(const IndexPath &path)
{
    // Only one row at a time offers deletion.
    endDeleteConfirmation();
    TableViewCell *cell = cellForRowAtIndexPath(path);
    if (!cell || !m_dataSource || !m_dataSource->tableViewCanEditRowAtIndexPath(this, path))
        return;
    m_deleteRow = path;
    // A child of the cell, so it scrolls with the row.
    m_deleteButton = new Button(cell, Button::Custom);
    m_deleteButton->setObjectName(QStringLiteral("TableView.delete"));
    m_deleteButton->setTitle(QStringLiteral("Delete"));
    m_deleteButton->setBackgroundColor(QColor(205, 30, 30));
    m_deleteButton->setCornerRadius(5);
    m_deleteButton->setFrame(TableViewCell::deleteButtonFrame(cell->size()));
    m_deleteButton->show();
    m_deleteButton->raise();
    cell->setEditing(true, true);
    // Escape, or a press anywhere but on the rows and the button, withdraws the offer.
    qApp->installEventFilter(this);
    connect(m_deleteButton, &Button::clicked, this, [this] {
        // Copied before endDeleteConfirmation resets it.
        const auto row = m_deleteRow;
        endDeleteConfirmation();
        // On the next turn: the data source usually reloads, which removes the button's cell.
        QPointer<TableView> self(this);
        if (row)
            MainQueue::async([self, row] {
                if (self && self->m_dataSource)
                    self->m_dataSource->tableViewCommitEditingStyle(self, TableViewDataSource::EditingStyle::Delete, *row);
            });
    });
}

bool TableView::eventFilter(QObject *watched, QEvent *event)
{
    // The type first: the filter sees every object's events while the button is offered.
    const QEvent::Type type = event->type();
    // Only key and mouse presses on widgets reach the checks below, and only while a row offers
    // deletion.
    if ((type != QEvent::KeyPress && type != QEvent::MouseButtonPress) || !m_deleteRow || !watched->isWidgetType())
        return ScrollView::eventFilter(watched, event);
    auto *widget = static_cast<QWidget *>(watched);
    // Presses in other windows are left alone.
    if (widget->window() != window())
        return ScrollView::eventFilter(watched, event);
    if (type == QEvent::KeyPress) {
        if (static_cast<QKeyEvent *>(event)->key() != Qt::Key_Escape)
            return ScrollView::eventFilter(watched, event);
        endDeleteConfirmation();
        // Escape is consumed.
        return true;
    }
    // A press on a row goes on to the row (its tap withdraws the offer, a swipe moves it); a press
    // on the button presses it.
    bool onRow = false;
    // Walks up from the pressed widget to find a cell that is a direct child of the content view;
    // the button, as a child of its cell, counts too.
    for (QWidget *w = widget; w && w != contentView() && !onRow; w = w->parentWidget())
        onRow = qobject_cast<TableViewCell *>(w) && w->parentWidget() == contentView();
    if (!onRow)
        endDeleteConfirmation();
    // The press is not consumed, so it still reaches the widget.
    return ScrollView::eventFilter(watched, event);
}

void TableView::endDeleteConfirmation()
{
    // The filter is installed only while m_deleteRow is set, so it is removed only then.
    if (m_deleteRow)
        qApp->removeEventFilter(this);
    m_deleteRow.reset();
    if (m_deleteButton) {
        // The cell holding the button leaves editing.
        if (auto *cell = qobject_cast<TableViewCell *>(m_deleteButton->parentWidget()))
            cell->setEditing(false, true);
        m_deleteButton->hide();
        // Deleted later, since this may run inside the button's own click.
        m_deleteButton->deleteLater();
        m_deleteButton = nullptr;
    }
}
