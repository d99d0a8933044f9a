#pragma once
// The profile's settings screen: a grouped table whose rows other code adds, group by group, as row
// models (KDMTableViewCellPlaceholder); group i is section i. Sections 0 and 1 are headed "User
// Settings" and "App Settings"; rows of sections 2 and 3 show their title centred (button rows).
// A tapped row runs its select block, or is only deselected when it has none; before a row is shown
// its will-display block (if any) gets the cell. Done (the navigation bar's right button) dismisses
// the screen. Nothing here stores a setting.
//
// Main thread only. The screen owns its views and holds its row models.
#include "platform/ui/BarButtonItem.h"
#include "profile/settings/KDMGroupedTableViewController.h"
#include "profile/settings/KDMTableViewCellPlaceholder.h"

#include <QList>
#include <QPointer>

class KDMSettingsViewController : public KDMGroupedTableViewController {
    Q_OBJECT
public:
    using Group = QList<KDMTableViewCellPlaceholder::Ptr>;

    explicit KDMSettingsViewController(QObject *parent = nullptr);

    const QList<Group> &cellPlaceholders() const { return m_cellPlaceholders; }
    // Appends the row to group `group` (≥ 0), adding empty groups until it exists, and reloads the
    // table when the view is loaded. A negative group is refused with a developer warning.
    void addCellPlaceholder(const KDMTableViewCellPlaceholder::Ptr &placeholder, int group);

    BarButtonItem *doneButton() const { return m_doneButton; }
    void onDoneButtonPressed();

    // Table.
    int numberOfSectionsInTableView(TableView *tableView) override;
    int tableViewNumberOfRowsInSection(TableView *tableView, int section) override;
    TableViewCell *tableViewCellForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) override;
    QString tableViewTitleForHeaderInSection(TableView *tableView, int section) override;
    void tableViewDidSelectRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) override;

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

private:
    KDMTableViewCellPlaceholder::Ptr placeholderAt(const IndexPath &indexPath) const;

    QList<Group> m_cellPlaceholders;
    QPointer<BarButtonItem> m_doneButton;
};
