#include "platform/ui/TableView.h"

#include "platform/MainQueue.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"

namespace {
const int kTitleHeaderHeight = 22;
}

int TableViewDelegate::tableViewHeightForRowAtIndexPath(TableView *tableView, const IndexPath &)
{
    return tableView->rowHeight();
}

TableView::TableView(QWidget *parent)
    : ScrollView(parent)
{
    setObjectName(QStringLiteral("TableView"));
    setBackgroundColor(Qt::white);
}

TableView::~TableView()
{
    clear();
    for (auto &pool : m_reusePool)
        qDeleteAll(pool);
}

void TableView::registerCellFactory(const QString &identifier, CellFactory factory)
{
    m_factories.insert(identifier, std::move(factory));
}

TableViewCell *TableView::dequeueReusableCellWithIdentifier(const QString &identifier)
{
    auto pool = m_reusePool.find(identifier);
    if (pool != m_reusePool.end() && !pool->isEmpty()) {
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

void TableView::clear()
{
    endDeleteConfirmation();
    // Deleted later: clear may run inside a cell's own tap (a delegate that reloads on selection).
    for (Section &section : m_sections) {
        if (section.header) {
            section.header->hide();
            section.header->deleteLater();
        }
        for (Row &row : section.rows) {
            if (!row.cell)
                continue;
            row.cell->disconnect(this);
            row.cell->hide();
            if (!row.cell->reuseIdentifier().isEmpty()) {
                row.cell->setParent(nullptr);
                m_reusePool[row.cell->reuseIdentifier()] << row.cell;
            } else {
                row.cell->deleteLater();
            }
        }
    }
    m_sections.clear();
}

void TableView::reloadData()
{
    Q_ASSERT(MainQueue::isMain());
    clear();
    m_selected.reset();
    if (!m_dataSource)
        return;
    const int sections = qMax(0, m_dataSource->numberOfSectionsInTableView(this));
    for (int s = 0; s < sections; ++s) {
        Section section;
        View *header = m_delegate ? m_delegate->tableViewViewForHeaderInSection(this, s) : nullptr;
        const QString title = m_dataSource->tableViewTitleForHeaderInSection(this, s);
        if (!header && !title.isEmpty()) {
            auto *label = new Label();
            label->setText(QStringLiteral("  ") + title);
            label->setFont(Font::boldSystemFont(17));
            label->setTextColor(Qt::white);
            label->setShadowColor(QColor(0, 0, 0, 110));
            label->setShadowOffset(QPointF(0, 1));
            label->setBackgroundColor(QColor(144, 159, 170, 235));
            header = label;
        }
        int headerHeight = m_delegate ? m_delegate->tableViewHeightForHeaderInSection(this, s) : -1;
        if (headerHeight < 0)
            headerHeight = header ? (header->height() > 0 && !qobject_cast<Label *>(header) ? header->height() : kTitleHeaderHeight) : 0;
        section.header = header;
        section.headerHeight = headerHeight;
        if (header)
            contentView()->addSubview(header);
        const int rows = qMax(0, m_dataSource->tableViewNumberOfRowsInSection(this, s));
        for (int r = 0; r < rows; ++r) {
            const IndexPath path{s, r};
            Row row;
            row.height = m_delegate ? m_delegate->tableViewHeightForRowAtIndexPath(this, path) : m_rowHeight;
            row.cell = m_dataSource->tableViewCellForRowAtIndexPath(this, path);
            if (row.cell) {
                contentView()->addSubview(row.cell);
                TableViewCell *cell = row.cell;
                connect(cell, &TableViewCell::tapped, this, [this, cell] {
                    if (const auto path = indexPathForCell(cell))
                        tapRowAtIndexPath(*path);
                });
                connect(cell, &TableViewCell::editRequested, this, [this, cell] {
                    if (const auto path = indexPathForCell(cell))
                        beginDeleteConfirmation(*path);
                });
            }
            section.rows << row;
        }
        m_sections << section;
    }
    placeRows();
}

void TableView::deleteRowsAtIndexPaths(const QList<IndexPath> &)
{
    reloadData();
}

void TableView::insertRowsAtIndexPaths(const QList<IndexPath> &)
{
    reloadData();
}

void TableView::placeRows()
{
    int y = 0;
    for (Section &section : m_sections) {
        section.headerY = y;
        if (section.header)
            section.header->setFrame(QRect(0, y, width(), section.headerHeight));
        y += section.headerHeight;
        for (Row &row : section.rows) {
            row.y = y;
            if (row.cell)
                row.cell->setFrame(QRect(0, y, width(), row.height));
            y += row.height;
        }
    }
    setContentSize(QSize(width(), y));
}

void TableView::layoutSubviews()
{
    ScrollView::layoutSubviews();
    if (!m_sections.isEmpty() && (m_sections.first().rows.isEmpty() || !m_sections.first().rows.first().cell
                                  || m_sections.first().rows.first().cell->width() != width()))
        placeRows();
}

int TableView::numberOfRowsInSection(int section) const
{
    return (section >= 0 && section < m_sections.size()) ? int(m_sections[section].rows.size()) : 0;
}

TableViewCell *TableView::cellForRowAtIndexPath(const IndexPath &path) const
{
    if (path.section < 0 || path.section >= m_sections.size())
        return nullptr;
    const auto &rows = m_sections[path.section].rows;
    return (path.row >= 0 && path.row < rows.size()) ? rows[path.row].cell : nullptr;
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell *cell) const
{
    for (int s = 0; s < m_sections.size(); ++s) {
        for (int r = 0; r < m_sections[s].rows.size(); ++r) {
            if (m_sections[s].rows[r].cell == cell)
                return IndexPath{s, r};
        }
    }
    return std::nullopt;
}

QRect TableView::rectForRowAtIndexPath(const IndexPath &path) const
{
    if (path.section < 0 || path.section >= m_sections.size())
        return QRect();
    const auto &rows = m_sections[path.section].rows;
    if (path.row < 0 || path.row >= rows.size())
        return QRect();
    return QRect(0, rows[path.row].y, width(), rows[path.row].height);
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
    TableViewCell *cell = cellForRowAtIndexPath(path);
    if (!cell)
        return;
    m_selected = path;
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
    if (m_deleteRow) {
        endDeleteConfirmation();
        return;
    }
    if (!cellForRowAtIndexPath(path))
        return;
    std::optional<IndexPath> target = path;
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
    endDeleteConfirmation();
    TableViewCell *cell = cellForRowAtIndexPath(path);
    if (!cell || !m_dataSource || !m_dataSource->tableViewCanEditRowAtIndexPath(this, path))
        return;
    m_deleteRow = path;
    m_deleteButton = new Button(cell, Button::Custom);
    m_deleteButton->setObjectName(QStringLiteral("TableView.delete"));
    m_deleteButton->setTitle(QStringLiteral("Delete"));
    m_deleteButton->setBackgroundColor(QColor(205, 30, 30));
    m_deleteButton->setCornerRadius(5);
    m_deleteButton->setFrame(QRect(cell->width() - 77, (cell->height() - 30) / 2, 64, 30));
    m_deleteButton->show();
    m_deleteButton->raise();
    connect(m_deleteButton, &Button::clicked, this, [this] {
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

void TableView::endDeleteConfirmation()
{
    m_deleteRow.reset();
    if (m_deleteButton) {
        m_deleteButton->hide();
        m_deleteButton->deleteLater();
        m_deleteButton = nullptr;
    }
}
