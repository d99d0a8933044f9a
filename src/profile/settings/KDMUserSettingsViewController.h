#pragma once
// The frame of a user-settings screen: one group of five empty rows (cell style Value1) for the
// user it is given. Nothing fills or stores them yet.
//
// Main thread only. The screen owns its views and holds its user.
#include "database/KDDatabaseUser.h"
#include "profile/settings/KDMGroupedTableViewController.h"

class KDMUserSettingsViewController : public KDMGroupedTableViewController {
    Q_OBJECT
public:
    static const QString kCellIdentifier; // "user_settings"
    static constexpr int kRowCount = 5;

    explicit KDMUserSettingsViewController(QObject *parent = nullptr);

    KDDatabaseUser::Ptr user() const { return m_user; }
    void setUser(const KDDatabaseUser::Ptr &user) { m_user = user; }

    int tableViewNumberOfRowsInSection(TableView *tableView, int section) override;
    TableViewCell *tableViewCellForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) override;

private:
    KDDatabaseUser::Ptr m_user;
};
