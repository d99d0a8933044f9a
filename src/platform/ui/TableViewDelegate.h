#pragma once
// How a table behaves: row and header heights, header views, and selection. Called on the main
// thread; the table does not own its delegate.
#include "platform/ui/IndexPath.h"

#include <optional>

class TableView;
class View;

class TableViewDelegate {
public:
    virtual ~TableViewDelegate() = default;

    // The row's height in points (the table's rowHeight when not overridden).
    virtual int tableViewHeightForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath);
    // A section header (the table takes it), or null for the title header / none.
    virtual View *tableViewViewForHeaderInSection(TableView *tableView, int section)
    {
        Q_UNUSED(tableView) Q_UNUSED(section) return nullptr;
    }
    // -1: 22 points when the section has a header title or view, else 0.
    virtual int tableViewHeightForHeaderInSection(TableView *tableView, int section)
    {
        Q_UNUSED(tableView) Q_UNUSED(section) return -1;
    }
    // The row to select instead (or none to refuse the selection).
    virtual std::optional<IndexPath> tableViewWillSelectRowAtIndexPath(TableView *tableView, const IndexPath &indexPath)
    {
        Q_UNUSED(tableView) return indexPath;
    }
    virtual void tableViewDidSelectRowAtIndexPath(TableView *tableView, const IndexPath &indexPath)
    {
        Q_UNUSED(tableView) Q_UNUSED(indexPath)
    }
};
