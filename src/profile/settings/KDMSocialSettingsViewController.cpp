/*
 * Answers a fixed table of two sections with one row each: section 0 is Facebook and any other
 * section is Twitter. Each cell gets a new Switch as its accessory. The switch is connected with
 * its section captured, so a flip reaches the matching handler, and each handler only logs. Rows
 * cannot be selected because willSelect refuses every row and the cells have no selection style.
 * postingSwitch reads a switch back from the table's cell for that section.
 */
#include "profile/settings/KDMSocialSettingsViewController.h"

#include "common/KDLocalization.h"
#include "platform/ConsoleLog.h"
#include "platform/ui/Label.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "profile/settings/KDMSettingsCell.h"

const QString KDMSocialSettingsViewController::kCellIdentifier = QStringLiteral("cell");

KDMSocialSettingsViewController::KDMSocialSettingsViewController(QObject *parent) : KDMGroupedTableViewController(parent) {}

int KDMSocialSettingsViewController::numberOfSectionsInTableView(TableView *)
{
    return 2;
}

int KDMSocialSettingsViewController::tableViewNumberOfRowsInSection(TableView *, int)
{
    return 1;
}

TableViewCell *KDMSocialSettingsViewController::tableViewCellForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath)
{
    KDMSettingsCell *cell = makeCell(tableView, indexPath, KDMSettingsCell::Default, kCellIdentifier);
    cell->setSelectionStyle(TableViewCell::SelectionStyleNone);
    cell->textLabel()->setText(KDLocalizedString(QStringLiteral("Automatic Posting")));
    // A new switch is made on every call, also for a reused cell, and replaces the old accessory.
    auto *toggle = new Switch();
    // The section is captured by value, so the handler does not depend on the index path after the
    // cell is built.
    const bool facebook = indexPath.section == 0;
    // The screen is the connection's context, so the connection ends when the screen is destroyed.
    QObject::connect(toggle, &Switch::valueChanged, this, [this, toggle, facebook] {
        if (facebook)
            onAutomaticFacebookPostingChanged(toggle);
        else
            onAutomaticTwitterPostingChanged(toggle);
    });
    cell->setAccessoryView(toggle);
    return cell;
}

Switch *KDMSocialSettingsViewController::postingSwitch(int section)
{
    // Null when the table has no cell for that row, or when its accessory is not a Switch.
    TableViewCell *cell = tableView()->cellForRowAtIndexPath(IndexPath::forRow(0, section));
    return cell ? qobject_cast<Switch *>(cell->accessoryView()) : nullptr;
}

QString KDMSocialSettingsViewController::tableViewTitleForHeaderInSection(TableView *, int section)
{
    return KDLocalizedString(section == 0 ? QStringLiteral("Facebook") : QStringLiteral("Twitter"));
}

std::optional<IndexPath> KDMSocialSettingsViewController::tableViewWillSelectRowAtIndexPath(TableView *, const IndexPath &)
{
    // Returning no index path means a tap selects nothing.
    return std::nullopt;
}

void KDMSocialSettingsViewController::onAutomaticFacebookPostingChanged(Switch *)
{
    ConsoleLog::log(QStringLiteral("onAutomaticFacebookPostingChanged:"));
}

void KDMSocialSettingsViewController::onAutomaticTwitterPostingChanged(Switch *)
{
    ConsoleLog::log(QStringLiteral("onAutomaticTwitterPostingChanged:"));
}
