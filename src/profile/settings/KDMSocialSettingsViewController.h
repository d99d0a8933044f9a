#pragma once
// The automatic-posting switches of the two social networks: a "Facebook" and a "Twitter" group,
// each one row "Automatic Posting" with a switch (off when the row is made). A switch only notes
// the change on the console; nothing is stored. Rows take no selection.
//
// Main thread only. The screen owns its views.
#include "profile/settings/KDMGroupedTableViewController.h"

class Switch;

class KDMSocialSettingsViewController : public KDMGroupedTableViewController {
    Q_OBJECT
public:
    static const QString kCellIdentifier; // "cell"

    explicit KDMSocialSettingsViewController(QObject *parent = nullptr);

    // The switch of group 0 (Facebook) or 1 (Twitter), when its row is built.
    Switch *postingSwitch(int section);

    void onAutomaticFacebookPostingChanged(Switch *sender);
    void onAutomaticTwitterPostingChanged(Switch *sender);

    // Table.
    int numberOfSectionsInTableView(TableView *tableView) override;
    int tableViewNumberOfRowsInSection(TableView *tableView, int section) override;
    TableViewCell *tableViewCellForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) override;
    QString tableViewTitleForHeaderInSection(TableView *tableView, int section) override;
    std::optional<IndexPath> tableViewWillSelectRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) override;
};
