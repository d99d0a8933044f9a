/*
 * Supplies the settings table's rows to KDUTableBaseViewController through objects(), which holds
 * two sections, each a list of rows built by row(). viewDidLoad configures the table, creates two
 * empty sections and calls localizeUI to fill them. userLoggedIn adds or removes a second entry in
 * section 0. setupContentCell reads a row back by section and row index to fill a
 * SettingsTableCell, adding the reminder time and arrow in section 0. Row heights follow from each
 * section's row count, and taps go straight to the delegate.
 */
#include "app/views/settings/SettingsTableViewController.h"

#include "app/views/settings/RemindMeViewController.h"
#include "app/views/settings/SettingsTableCell.h"
#include "app/views/settings/SettingsTableViewControllerDelegate.h"
#include "common/KDLocalization.h"
#include "platform/UserDefaults.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

const QString SettingsTableViewController::kStoryboardIdentifier = QStringLiteral("SettingsTableViewController");
const QString SettingsTableViewController::kOffText = QStringLiteral("OFF");
const QString SettingsTableViewController::kReminderIconName = QStringLiteral("icn_settings_reminder");
const QString SettingsTableViewController::kInviteIconName = QStringLiteral("icn_settings_invite");
const QString SettingsTableViewController::kFacebookIconName = QStringLiteral("icn_settings_facebook");
const QString SettingsTableViewController::kRateIconName = QStringLiteral("icn_settings_rate");
const QString SettingsTableViewController::kShopIconName = QStringLiteral("icn_settings_shop");
const QString SettingsTableViewController::kTourIconName = QStringLiteral("icn_settings_tour");

namespace {
constexpr int kTableRowHeight = 44;
constexpr int kLastRowHeight = 41;
constexpr int kSingleRowHeight = 38;

// Element 0 is the title string and element 1 the image; setupContentCell reads them back at those
// same indices.
QVariantList row(const QString &title, const QString &iconName)
{
    return {KDLocalizedString(title), QVariant::fromValue(Image::named(iconName))};
}
}

SettingsTableViewController::SettingsTableViewController(QObject *parent)
    : KDUTableBaseViewController(parent)
{
}

void SettingsTableViewController::viewDidLoad()
{
    KDUTableBaseViewController::viewDidLoad();
    TableView *table = tableView();
    table->setScrollEnabled(false);
    table->setBackgroundColor(Qt::transparent);
    // Content cells are SettingsTableCell, which setupContentCell relies on when it casts.
    table->registerCellFactory(kContentCellIdentifier, [] { return new SettingsTableCell(kContentCellIdentifier); });
    // Both sections must exist before localizeUI runs, because it returns early when there are
    // fewer than two.
    objects() = {QVariantList(), QVariantList()};
    expandedSections() = {0, 1};
    setUseCollapsibleHeader(false);
    setShouldShowHeaderCell(false);
    localizeUI();
}

void SettingsTableViewController::localizeUI()
{
    if (objects().size() < 2)
        return;
    // An entry already past the reminder row means the user-data row is present. It is added back
    // after the rebuild so relocalizing keeps the logged-in layout.
    const bool withUserData = objects()[0].size() > 1;
    objects()[0] = {row(QStringLiteral("Remind Me"), kReminderIconName)};
    if (withUserData)
        objects()[0].append(QVariant(m_userDataFieldData));
    objects()[1] = {
        row(QStringLiteral("Invite Friends"), kInviteIconName),
        row(QStringLiteral("Invite Friends via Facebook"), kFacebookIconName),
        row(QStringLiteral("Rate us"), kRateIconName),
        row(QStringLiteral("Kordavent Shop"), kShopIconName),
        row(QStringLiteral("Show Tour"), kTourIconName),
    };
}

void SettingsTableViewController::userLoggedIn(bool loggedIn)
{
    // Loading the view first makes viewDidLoad create the sections that objects()[0] relies on.
    loadViewIfNeeded();
    QVariantList &first = objects()[0];
    const QVariant userData(m_userDataFieldData);
    if (loggedIn) {
        // The size check makes a repeated login call add nothing, so the section never holds more
        // than one extra row from here.
        if (first.size() < 2)
            first.append(userData);
    } else {
        while (first.size() > 1)
            first.removeLast();
    }
    tableView()->reloadData();
}

QString SettingsTableViewController::reminderTimeText()
{
    const UserDefaults &defaults = UserDefaults::standard();
    if (!defaults.boolForKey(RemindMeViewController::kRemindMeEnabledKey))
        return KDLocalizedString(kOffText);
    // The stored date is converted to local time and written in 24-hour form, e.g. 07:30 or 19:05.
    return defaults.dateForKey(RemindMeViewController::kRemindMeDateKey).toLocalTime().toString(QStringLiteral("HH:mm"));
}

int SettingsTableViewController::numberOfSectionsInTableView(TableView *)
{
    // The header flag stays as set when the view loaded (off).
    return int(objects().size());
}

int SettingsTableViewController::tableViewHeightForRowAtIndexPath(TableView *, const IndexPath &indexPath)
{
    // A section out of range counts as 0 rows. In section 1 (5 rows), rows 0 to 3 get 44 and row 4
    // gets 41. Section 0 with only the reminder gets 38; with the user-data row it gets 44 and 41.
    const int rows = indexPath.section >= 0 && indexPath.section < objects().size() ? int(objects()[indexPath.section].size()) : 0;
    if (rows == 1)
        return kSingleRowHeight;
    return indexPath.row == rows - 1 ? kLastRowHeight : kTableRowHeight;
}

void SettingsTableViewController::tableViewDidSelectRowAtIndexPath(TableView *, const IndexPath &indexPath)
{
    // With no delegate set, a tap does nothing.
    if (SettingsTableViewControllerDelegate *d = delegate())
        d->settingsTableViewSelectedIndexPath(indexPath);
}

void SettingsTableViewController::setupContentCell(KDUTableBaseCell *baseCell, const IndexPath &indexPath)
{
    // Cells of any other class are left as they are.
    auto *cell = qobject_cast<SettingsTableCell *>(baseCell);
    if (!cell)
        return;
    cell->setSelectionStyle(TableViewCell::SelectionStyleNone);
    const bool reminderSection = indexPath.section == 0;
    cell->setAccessoryType(TableViewCell::AccessoryNone);
    // Every row of section 0 shows the arrow, but only row 0 shows the time.
    cell->disclosureImageView()->setHidden(!reminderSection);
    const bool reminderRow = reminderSection && indexPath.row == 0;
    cell->timeLabel()->setHidden(!reminderRow);
    // The time is read again on each setup, so a reloadData after the reminder changes shows the
    // new value.
    if (reminderRow)
        cell->timeLabel()->setText(reminderTimeText());
    // value() gives an empty default when an index is out of range. The user-data row, stored as
    // an empty list, therefore gets an empty title and a null image.
    const QVariantList content = objects().value(indexPath.section).value(indexPath.row).toList();
    cell->settingLabel()->setText(content.value(0).toString());
    cell->settingImageView()->setImage(content.value(1).value<Image>());
    // Layout runs after the hidden flags change, so the title's width matches which extras are
    // shown.
    cell->layoutIfNeeded();
}
