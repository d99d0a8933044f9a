/*
 * Builds the grouped table look for its subclasses. loadView makes a table whose data source and
 * delegate are the screen itself. The height and header callbacks read the subclass's row counts
 * and header titles back, so card shapes and header sizes follow whatever the subclass answers.
 * The header view and the header height both decide by the same test: an empty title gives a
 * 12-point transparent gap, and any other title gives a 38-point header holding a bold label.
 */
#include "profile/settings/KDMGroupedTableViewController.h"

#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "profile/settings/KDMSettingsCell.h"
#include "table/KDUTableBaseViewController.h"

namespace {
const QColor kBackgroundColor = QColor::fromRgbF(0.812f, 0.824f, 0.839f);
const QColor kHeaderTextColor(76, 86, 108);
const int kTitledHeaderHeight = 38;
const int kGapHeaderHeight = 12;
const int kHeaderTextLeft = 22;
const int kCardTop = 6;      // the first row's card starts this far down
const int kCardBottom = 3;   // and the last row's ends this far above the row's end
const int kDivider = 2;      // the divider below every other row
}

KDMGroupedTableViewController::KDMGroupedTableViewController(QObject *parent) : ViewController(parent) {}

void KDMGroupedTableViewController::loadView()
{
    auto *table = new TableView();
    table->setBackgroundColor(kBackgroundColor);
    table->setDataSource(this);
    table->setDelegate(this);
    // Held through a QPointer, so once the table is destroyed tableView() returns null rather than
    // a dangling pointer.
    m_tableView = table;
    setView(table);
}

TableView *KDMGroupedTableViewController::tableView()
{
    // Runs loadView first if it has not run yet, so a caller gets the table even before the screen
    // is shown.
    loadViewIfNeeded();
    return m_tableView;
}

KDMSettingsCell *KDMGroupedTableViewController::makeCell(TableView *tableView, const IndexPath &indexPath, int cellStyle,
                                                         const QString &identifier)
{
    // The result is null when nothing was dequeued or the dequeued cell is not a KDMSettingsCell;
    // a new cell is made then. A reused cell keeps the style it was made with, so each identifier
    // should stand for one style.
    auto *cell = qobject_cast<KDMSettingsCell *>(tableView->dequeueReusableCellWithIdentifier(identifier));
    if (!cell)
        cell = new KDMSettingsCell(cellStyle, identifier);
    const int count = tableViewNumberOfRowsInSection(tableView, indexPath.section);
    // The card type comes from the row's index and the section's row count, which is read back
    // from the subclass.
    cell->setCellType(KDUTableBaseViewController::cellTypeForRow(indexPath.row, count, false));
    return cell;
}

int KDMGroupedTableViewController::tableViewHeightForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath)
{
    const int count = tableViewNumberOfRowsInSection(tableView, indexPath.section);
    // Example, a section of 3 rows: row 0 is 6+44+2 = 52, row 1 is 0+44+2 = 46 and row 2 is 0+44+3
    // = 47. A lone row is 6+44+3 = 53.
    const int top = indexPath.row == 0 ? kCardTop : 0;
    const int bottom = indexPath.row == count - 1 ? kCardBottom : kDivider;
    return top + kRowHeight + bottom;
}

View *KDMGroupedTableViewController::tableViewViewForHeaderInSection(TableView *tableView, int section)
{
    const QString title = tableViewTitleForHeaderInSection(tableView, section);
    // A view is made on every call, even with no title, so an untitled group still gets a
    // transparent spacer of the gap height.
    auto *header = new View();
    header->setBackgroundColor(Qt::transparent);
    header->setObjectName(QStringLiteral("KDMGroupedTableViewController.header"));
    if (title.isEmpty())
        return header;
    // The label frame is x 22, y 10, width 320 − 44 = 276 and height 38 − 12 = 26, all fixed
    // numbers.
    auto *label = new Label(QRect(kHeaderTextLeft, 10, 320 - 2 * kHeaderTextLeft, kTitledHeaderHeight - 12), header);
    label->setObjectName(QStringLiteral("KDMGroupedTableViewController.headerLabel"));
    label->setFont(Font::boldSystemFont(15));
    label->setTextColor(kHeaderTextColor);
    label->setShadowColor(Qt::white);
    label->setShadowOffset(QPointF(0, 1));
    label->setText(title);
    return header;
}

int KDMGroupedTableViewController::tableViewHeightForHeaderInSection(TableView *tableView, int section)
{
    // Must use the same emptiness test as the header view, or a titled header could get the
    // 12-point height and cut its label.
    return tableViewTitleForHeaderInSection(tableView, section).isEmpty() ? kGapHeaderHeight : kTitledHeaderHeight;
}
