/*
 * Keeps rows as a list of groups of shared row models, where group i answers section i.
 * addCellPlaceholder grows the list and reloads when the view exists. The count, cell and select
 * callbacks read the list through bounds-checked lookups, so an index path outside it gives zero
 * rows or no model. Each cell is filled from its model, laid out, and then handed to the model's
 * will-display block.
 */
#include "profile/settings/KDMSettingsViewController.h"

#include "common/KDLocalization.h"
#include "platform/ConsoleLog.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableView.h"
#include "profile/settings/KDMSettingsCell.h"

KDMSettingsViewController::KDMSettingsViewController(QObject *parent)
    : KDMGroupedTableViewController(parent),
      m_doneButton(new BarButtonItem(BarButtonItem::SystemDone, [this] { onDoneButtonPressed(); }, this))
{
}

void KDMSettingsViewController::viewDidLoad()
{
    setTitle(KDLocalizedString(QStringLiteral("Settings")));
    navigationItem()->setRightBarButtonItem(m_doneButton);
}

void KDMSettingsViewController::viewDidAppear(bool)
{
    // Rows with a select block are not deselected on tap, so when the person comes back to this
    // screen this clears the row that stayed selected.
    if (const std::optional<IndexPath> selected = tableView()->indexPathForSelectedRow())
        tableView()->deselectRowAtIndexPath(*selected, true);
}

void KDMSettingsViewController::addCellPlaceholder(const KDMTableViewCellPlaceholder::Ptr &placeholder, int group)
{
    // A null model is refused with the same warning as a negative group.
    if (group < 0 || !placeholder) {
        ConsoleLog::log(QStringLiteral("KDMSettingsViewController: a row needs a model and a group of 0 or more"));
        return;
    }
    // Example: with only group 0, adding to group 3 appends groups 1, 2 and 3. Groups 1 and 2
    // become empty sections, and section 1 still shows its "App Settings" header.
    while (m_cellPlaceholders.size() <= group)
        m_cellPlaceholders.append(Group());
    m_cellPlaceholders[group].append(placeholder);
    // Before the view loads nothing is reloaded; the table reads every row when it first loads.
    if (isViewLoaded())
        tableView()->reloadData();
}

void KDMSettingsViewController::onDoneButtonPressed()
{
    dismissViewControllerAnimated(true);
}

KDMTableViewCellPlaceholder::Ptr KDMSettingsViewController::placeholderAt(const IndexPath &indexPath) const
{
    // Returns null for any section or row outside the stored groups.
    if (indexPath.section < 0 || indexPath.section >= m_cellPlaceholders.size())
        return nullptr;
    const Group &group = m_cellPlaceholders.at(indexPath.section);
    return indexPath.row >= 0 && indexPath.row < group.size() ? group.at(indexPath.row) : nullptr;
}

int KDMSettingsViewController::numberOfSectionsInTableView(TableView *)
{
    return int(m_cellPlaceholders.size());
}

int KDMSettingsViewController::tableViewNumberOfRowsInSection(TableView *, int section)
{
    return section >= 0 && section < m_cellPlaceholders.size() ? int(m_cellPlaceholders.at(section).size()) : 0;
}

TableViewCell *KDMSettingsViewController::tableViewCellForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath)
{
    const KDMTableViewCellPlaceholder::Ptr row = placeholderAt(indexPath);
    if (!row)
        return nullptr;
    // The cell's style and reuse identifier come from the model.
    KDMSettingsCell *cell = makeCell(tableView, indexPath, row->style(), row->identifier());
    // Alignment is set on every call because a reused cell keeps the last alignment it was given.
    cell->textLabel()->setTextAlignment(indexPath.section == 2 || indexPath.section == 3 ? Qt::AlignHCenter : Qt::AlignLeft);
    cell->textLabel()->setText(row->titleText());
    // Default-style cells have no detail label, so a Default row's detail text is not shown.
    if (Label *detail = cell->detailLabel())
        detail->setText(row->detailText());
    // Image and accessory are set every time so a reused cell drops the previous row's values.
    cell->imageView()->setImage(row->image());
    cell->setAccessoryType(row->accessoryType());
    // Laying out after setting the image moves the title past the image before the block sees the
    // cell.
    cell->layoutIfNeeded();
    if (row->willDisplayBlock())
        row->willDisplayBlock()(tableView, cell, indexPath);
    return cell;
}

QString KDMSettingsViewController::tableViewTitleForHeaderInSection(TableView *, int section)
{
    switch (section) {
    case 0:
        return KDLocalizedString(QStringLiteral("User Settings"));
    case 1:
        return KDLocalizedString(QStringLiteral("App Settings"));
    default:
        // Other sections get an empty title, which the base turns into a plain gap.
        return QString();
    }
}

void KDMSettingsViewController::tableViewDidSelectRowAtIndexPath(TableView *tableView, const IndexPath &indexPath)
{
    const KDMTableViewCellPlaceholder::Ptr row = placeholderAt(indexPath);
    // A row with a select block is left selected; deselecting it is up to the block or to
    // viewDidAppear.
    if (row && row->didSelectBlock())
        row->didSelectBlock()(tableView, indexPath);
    else
        tableView->deselectRowAtIndexPath(indexPath, true);
}
