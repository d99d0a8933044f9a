#pragma once
// What a table shows: sections, rows and their cells (usually dequeued from the table's registered
// prototypes), section header titles and the deletion of rows. Called on the main thread while the
// table reloads or the user acts; the table does not own its data source.
#include "platform/ui/IndexPath.h"

#include <QString>

class TableView;
class TableViewCell;

class TableViewDataSource {
public:
    enum class EditingStyle { None, Delete };

    virtual ~TableViewDataSource() = default;

    virtual int numberOfSectionsInTableView(TableView *tableView) { Q_UNUSED(tableView) return 1; }
    virtual int tableViewNumberOfRowsInSection(TableView *tableView, int section) = 0;
    // A cell for the row; the table takes it (null: an empty row).
    virtual TableViewCell *tableViewCellForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) = 0;
    virtual QString tableViewTitleForHeaderInSection(TableView *tableView, int section)
    {
        Q_UNUSED(tableView) Q_UNUSED(section) return QString();
    }
    // Rows that answer true offer "Delete" (a right-click or a leftward drag on the row, as a swipe).
    virtual bool tableViewCanEditRowAtIndexPath(TableView *tableView, const IndexPath &indexPath)
    {
        Q_UNUSED(tableView) Q_UNUSED(indexPath) return false;
    }
    virtual void tableViewCommitEditingStyle(TableView *tableView, EditingStyle style, const IndexPath &indexPath)
    {
        Q_UNUSED(tableView) Q_UNUSED(style) Q_UNUSED(indexPath)
    }
};
