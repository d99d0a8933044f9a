#pragma once
// The table embedded in the settings screen: section 0 holds "Remind Me" (with the reminder's time,
// or "OFF", and a disclosure arrow), section 1 "Invite Friends", "Invite Friends via Facebook",
// "Rate us", "Kordavent Shop" and "Show Tour". A row is a two-element list: its localized title and
// its icon. The table does not scroll (the settings screen does) and shows no header rows. Rows are
// 44 points high, but the last row of a section is 41 and the only row of a section 38.
//
// It only draws the rows and tells its delegate which one was tapped; the settings screen performs
// the action. The reminder row reads "remindMeEnabled" and "remindMeDate" from the standard user
// defaults each time it is set up. Main thread only; the delegate is not owned.
#include "app/views/settings/SettingsTableViewControllerDelegate.h"
#include "platform/ui/WeakDelegate.h"
#include "table/KDUTableBaseViewController.h"


class SettingsTableViewController : public KDUTableBaseViewController {
    Q_OBJECT
public:
    static const QString kStoryboardIdentifier; // "SettingsTableViewController"
    static const QString kOffText;              // "OFF"
    // Icons of the rows, in the rows' order.
    static const QString kReminderIconName;     // "icn_settings_reminder"
    static const QString kInviteIconName;       // "icn_settings_invite"
    static const QString kFacebookIconName;     // "icn_settings_facebook"
    static const QString kRateIconName;         // "icn_settings_rate"
    static const QString kShopIconName;         // "icn_settings_shop"
    static const QString kTourIconName;         // "icn_settings_tour"

    explicit SettingsTableViewController(QObject *parent = nullptr);

    SettingsTableViewControllerDelegate *delegate() const { return m_delegate.get(); }
    void setDelegate(SettingsTableViewControllerDelegate *delegate) { m_delegate.set(delegate); }

    // The two sections' rows (empty before the view loads).
    QVariantList sectionOne() const { return objects().value(0); }
    QVariantList sectionTwo() const { return objects().value(1); }
    QVariantList userDataFieldData() const { return m_userDataFieldData; }

    // YES adds the (empty) user-data row to the first section unless it is there, NO removes it;
    // then the table reloads.
    void userLoggedIn(bool loggedIn);
    // Builds the rows (titles localized, icons loaded by name).
    void localizeUI();

    // The text of the reminder row: the stored time as "HH:mm" while the reminder is on, else "OFF".
    static QString reminderTimeText();

    int numberOfSectionsInTableView(TableView *tableView) override;
    int tableViewHeightForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) override;
    void tableViewDidSelectRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) override;

protected:
    void viewDidLoad() override;
    void setupContentCell(KDUTableBaseCell *cell, const IndexPath &indexPath) override;

private:
    WeakDelegate<SettingsTableViewControllerDelegate> m_delegate;
    QVariantList m_userDataFieldData;
};
