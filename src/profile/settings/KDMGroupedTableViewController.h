#pragma once
// The base of the profile settings screens: a table filling the screen with the grouped look on the
// profile's grey: rows are KDMSettingsCell cards (round where a group begins and ends), a group
// with a header title shows it above its card in dark grey with a white shadow, and groups without
// one are set apart by a gap. Subclasses answer the sections, rows, cells and header titles (the
// table's data source and delegate calls) and call `makeCell` for their cells.
//
// Main thread only. The screen owns its table; the table's data source and delegate are the screen.
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/ViewController.h"

#include <QPointer>

class KDMSettingsCell;
class TableView;

class KDMGroupedTableViewController : public ViewController, public TableViewDataSource, public TableViewDelegate {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 44;

    explicit KDMGroupedTableViewController(QObject *parent = nullptr);

    // The table (loads the view).
    TableView *tableView();

    // Heights: the card's inside is kRowHeight, plus the card's ends in the first and last rows.
    int tableViewHeightForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) override;
    View *tableViewViewForHeaderInSection(TableView *tableView, int section) override;
    int tableViewHeightForHeaderInSection(TableView *tableView, int section) override;

protected:
    void loadView() override;
    // A cell for the row: one of the table's reuse pool for `identifier`, or a new one of `cellStyle`;
    // its card shape follows the row's place in its section.
    KDMSettingsCell *makeCell(TableView *tableView, const IndexPath &indexPath, int cellStyle, const QString &identifier);

private:
    QPointer<TableView> m_tableView;
};
