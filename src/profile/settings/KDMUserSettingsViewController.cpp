/*
 * Answers five rows for any section asked about, each an unfilled Value1 card made through
 * makeCell under one shared "user_settings" identifier, so cells are reused.
 */
#include "profile/settings/KDMUserSettingsViewController.h"

#include "profile/settings/KDMSettingsCell.h"

const QString KDMUserSettingsViewController::kCellIdentifier = QStringLiteral("user_settings");

KDMUserSettingsViewController::KDMUserSettingsViewController(QObject *parent) : KDMGroupedTableViewController(parent) {}

int KDMUserSettingsViewController::tableViewNumberOfRowsInSection(TableView *, int)
{
    return kRowCount;
}

TableViewCell *KDMUserSettingsViewController::tableViewCellForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath)
{
    return makeCell(tableView, indexPath, KDMSettingsCell::Value1, kCellIdentifier);
}
