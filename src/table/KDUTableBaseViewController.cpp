/*
 * Feeds a TableView from the sections in m_objects and makes the controller its data source and
 * delegate. numberOfSectionsInTableView decides whether every section gets a header row, and the
 * row count, cell choice and row height all read that flag, so the table's section call has to
 * come before the others. Content rows get a place type from cellTypeForRow and then go to
 * setupContentCell; header rows go to setupHeaderCell. A tap selects its row and then deselects it
 * again, both animated.
 */
#include "table/KDUTableBaseViewController.h"

#include "platform/ConsoleLog.h"
#include "platform/ui/TableView.h"
#include "table/KDUTableBaseCell.h"

const QString KDUTableBaseViewController::kHeaderCellIdentifier = QStringLiteral("headerCell");
const QString KDUTableBaseViewController::kContentCellIdentifier = QStringLiteral("contentCell");

namespace {
const int kHeaderRowHeight = 30;
const int kContentRowHeight = 75;
}

KDUTableBaseViewController::KDUTableBaseViewController(QObject *parent)
    : ViewController(parent)
{
}

void KDUTableBaseViewController::loadView()
{
    auto *table = new TableView();
    table->setBackgroundColor(QColor(214, 218, 225));
    table->setDataSource(this);
    table->setDelegate(this);
    table->registerCellFactory(kHeaderCellIdentifier, [] { return new TableViewCell(); });
    table->registerCellFactory(kContentCellIdentifier, [] { return new KDUTableBaseCell(); });
    m_tableView = table;
    setView(table);
}

TableView *KDUTableBaseViewController::tableView()
{
    loadViewIfNeeded();
    return m_tableView;
}

int KDUTableBaseViewController::numberOfSectionsInTableView(TableView *)
{
    const int sections = int(m_objects.size());
    // The flag is worked out again on each section count, so a value set with
    // setShouldShowHeaderCell only lasts until the next reload.
    m_shouldShowHeaderCell = sections > 1;
    return sections;
}

int KDUTableBaseViewController::tableViewNumberOfRowsInSection(TableView *, int section)
{
    int rows = 0;
    // Collapsed sections and out-of-range indexes count no content rows, but the header row is
    // still added: with two sections and expandedSections [0], a collapsed section of 4 objects
    // shows 1 row.
    if (m_expandedSections.contains(section) && section >= 0 && section < m_objects.size())
        rows = int(m_objects[section].size());
    return rows + (m_shouldShowHeaderCell ? 1 : 0);
}

int KDUTableBaseViewController::cellTypeForRow(int row, int count, bool headerShown)
{
    // With a header row the content starts at row 1 and ends at row count. For count 3 that gives
    // row 1 First, row 2 Middle and row 3 Last; for count 1, row 1 is Single.
    const bool first = headerShown ? row == 1 : row == 0;
    const bool last = headerShown ? row == count : row == count - 1;
    if (first)
        return count == 1 ? KDUTableBaseCell::Single : KDUTableBaseCell::First;
    return last ? KDUTableBaseCell::Last : KDUTableBaseCell::Middle;
}

TableViewCell *KDUTableBaseViewController::tableViewCellForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath)
{
    if (m_shouldShowHeaderCell && indexPath.row == 0) {
        TableViewCell *cell = tableView->dequeueReusableCellWithIdentifier(kHeaderCellIdentifier);
        if (cell)
            setupHeaderCell(cell, indexPath);
        return cell;
    }
    TableViewCell *cell = tableView->dequeueReusableCellWithIdentifier(kContentCellIdentifier);
    auto *content = qobject_cast<KDUTableBaseCell *>(cell);
    // A factory that makes another cell type stops debug builds here; other builds log it and hand
    // the cell back with no type set and no setup.
    Q_ASSERT_X(content || !cell, "KDUTableBaseViewController", "the content prototype must be a KDUTableBaseCell");
    if (!content) {
        ConsoleLog::log(QStringLiteral("Warning: the \"contentCell\" prototype is not a KDUTableBaseCell"));
        return cell;
    }
    const int count = indexPath.section < m_objects.size() ? int(m_objects[indexPath.section].size()) : 0;
    content->setCellType(cellTypeForRow(indexPath.row, count, m_shouldShowHeaderCell));
    setupContentCell(content, indexPath);
    return content;
}

int KDUTableBaseViewController::tableViewHeightForRowAtIndexPath(TableView *, const IndexPath &indexPath)
{
    if (m_shouldShowHeaderCell && indexPath.row == 0)
        return kHeaderRowHeight;
    return kContentRowHeight;
}

std::optional<IndexPath> KDUTableBaseViewController::tableViewWillSelectRowAtIndexPath(TableView *tableView,
                                                                                       const IndexPath &indexPath)
{
    // The row is selected here, before the table goes on with the selection, and
    // tableViewDidSelectRowAtIndexPath deselects it, so a tap leaves no row selected.
    tableView->selectRowAtIndexPath(indexPath, true, false);
    return indexPath;
}

void KDUTableBaseViewController::tableViewDidSelectRowAtIndexPath(TableView *tableView, const IndexPath &indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
}

void KDUTableBaseViewController::setupContentCell(KDUTableBaseCell *, const IndexPath &)
{
}

void KDUTableBaseViewController::setupHeaderCell(TableViewCell *, const IndexPath &)
{
}
