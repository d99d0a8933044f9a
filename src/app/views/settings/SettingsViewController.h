#pragma once
// The settings tab: on a scrolling page, a login panel ("Login to Kordavent", a line about the
// personal log, "Login") while the current user is the anonymous local user, or a "Logout" button
// while a logged-in user is current; the embedded settings table (storyboard segue
// "InitiateSettingsTableViewController"); "More Kordavent apps", which opens the cross-promotion
// screen; and the version text ("Pulsory Version <build>").
//
// A tapped row does its action and logs its event: "Remind Me" pushes the reminder screen ("Settings
// .RemindMe.Opened" after the segue starts); "Invite Friends" opens the mail composer with the
// invitation ("Share.Heartrate.Email.Started" first); "Invite Friends via Facebook" logs
// "Settings.InviteFacebook.Clicked", logs in to Facebook with the default options and, once that
// succeeds, the tab bar presents the friend picker (any other answer ends the action silently);
// "Rate us" and "Kordavent Shop" log "Settings.RateMe.Clicked" / "Settings.Shop.Clicked" and open
// the rating page (campaign "rate") or the web shop (campaign "settings"); "Show Tour" logs
// "Settings.Tour.Clicked" and presents the tour. The screen closes what it presented (tour,
// cross-promotion screen with "CrossPromo.Settings.Closed", mail composer) when told to.
//
// Each appearance scrolls the page back to the top (the previous offset is kept in
// `contentOffset`) and, once on screen, logs "Settings.Opened".
//
// Main thread only. The screen owns its views and the embedded table; the delegate is not owned.
// The Facebook login answers on another thread; the answer moves to the main queue bound to the
// screen's lifetime.
#include "app/views/crosspromo/CrosspromoViewControllerDelegate.h"
#include "app/views/settings/RemindMeViewControllerDelegate.h"
#include "app/views/settings/SettingsTableViewController.h"
#include "app/views/settings/SettingsTableViewControllerDelegate.h"
#include "app/views/settings/SettingsViewControllerDelegate.h"
#include "app/views/tour/TourViewControllerDelegate.h"
#include "database/KDDatabaseUser.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WeakDelegate.h"
#include "social/mail/MailComposeViewController.h"

#include <QPoint>
#include <QPointer>

class SettingsViewController : public ViewController,
                               public TableViewDelegate,
                               public TourViewControllerDelegate,
                               public SettingsTableViewControllerDelegate,
                               public RemindMeViewControllerDelegate,
                               public CrosspromoViewControllerDelegate,
                               public MailComposeViewControllerDelegate {
    Q_OBJECT
public:
    // Storyboard segues.
    static const QString kEmbedTableSegue;      // "InitiateSettingsTableViewController"
    static const QString kRemindMeSegue;        // "RemindMeViewControllerSeque"
    static const QString kTourSegue;            // "TourViewControllerSegue"
    static const QString kCrosspromoSegue;      // "CrosspromoViewControllerSegue"
    // The view that holds the embedded table (its object name).
    static const QString kTableContainerName;   // "SettingsViewController.settingsTableContainer"
    // Events.
    static const QString kOpenedEvent;          // "Settings.Opened"
    static const QString kRemindMeOpenedEvent;  // "Settings.RemindMe.Opened"
    static const QString kMailInviteEvent;      // "Share.Heartrate.Email.Started"
    static const QString kFacebookInviteEvent;  // "Settings.InviteFacebook.Clicked"
    static const QString kRateEvent;            // "Settings.RateMe.Clicked"
    static const QString kShopEvent;            // "Settings.Shop.Clicked"
    static const QString kTourEvent;            // "Settings.Tour.Clicked"
    static const QString kCrossPromoClosedEvent; // "CrossPromo.Settings.Closed"
    // Campaigns of the addresses the rows open.
    static const QString kRateCampaign;         // "rate"
    static const QString kShopCampaign;         // "settings"
    static const QString kInviteCampaign;       // "invite_friends"
    // Localized texts (their keys).
    static const QString kMailSubject;
    static const QString kMailBodyFormat;       // begins with a blank; "%@" is the download link
    static const QString kLoginDescription;
    static const QString kProductName;          // "Pulsory"
    // Button pictures (stretched between caps of 15 points).
    static const QString kLoginButtonImageName;         // "btn_red"
    static const QString kLoginButtonPressedImageName;  // "btn_red_pressed"
    static const QString kLogoutButtonImageName;        // "btn_grey"
    static const QString kLogoutButtonPressedImageName; // "btn_grey_pressed"
    static constexpr double kButtonCapInset = 15;

    // The scene (the main storyboard's "SettingsViewController"), its embedded table, the reminder
    // scene and the segues to them, to the tour and to the cross-promotion screen, added to the
    // application's storyboard.
    static void registerScenes(Storyboard &storyboard);

    explicit SettingsViewController(QObject *parent = nullptr);
    ~SettingsViewController() override;

    KDDatabaseUser::Ptr currentUser() const { return m_currentUser; }
    // Stores the user and shows the login panel or the logout button for it.
    void setCurrentUser(const KDDatabaseUser::Ptr &user);
    SettingsViewControllerDelegate *delegate() const { return m_delegate.get(); }
    void setDelegate(SettingsViewControllerDelegate *delegate) { m_delegate.set(delegate); }
    // Not the anonymous local user (no user counts as the local one).
    bool userLoggedIn() const { return m_userLoggedIn; }

    void updateLoginStateUIComponents();

    // ---- Actions ----
    void loginPressed();
    void logoutButtonPressed();
    void crossPromoButtonPressed();

    // ---- Delegates ----
    void settingsTableViewSelectedIndexPath(const IndexPath &indexPath) override;
    void remindMeViewConrollerDataChanged(RemindMeViewController &sender) override;
    void crosspromoViewControllerClosed(CrosspromoViewController &controller) override;
    void tourCloseButtonPressed(TourViewController &tour) override;
    // The mail composer is dismissed, whatever the result.
    void mailComposeControllerDidFinish(MailComposeViewController *controller, MailComposeResult result,
                                        std::optional<KDNError> error) override;
    // As the delegate of a table that lists a user-data row (row 1 of section 0): 44 points, 0 for
    // that row while no user is logged in.
    int tableViewHeightForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) override;

    void prepareForSegue(StoryboardSegue &segue, QObject *sender) override;

    // ---- Views and layout ----
    SettingsTableViewController *settingsTableViewController() const { return m_settingsTableViewController; }
    ScrollView *scrollview() const { return m_scrollview; }
    View *contentView() const { return m_contentView; }
    View *loginView() const { return m_loginView; }
    Label *loginHeadlineRedLabel() const { return m_loginHeadlineRedLabel; }
    Label *loginDescriptionLabel() const { return m_loginDescriptionLabel; }
    Button *loginButton() const { return m_loginButton; }
    Button *logoutButton() const { return m_logoutButton; }
    Button *crossPromoButton() const { return m_crossPromoButton; }
    Label *versionLabel() const { return m_versionLabel; }
    View *settingsTableContainer() const { return m_tableContainer; }
    QPoint contentOffset() const { return m_contentOffset; }
    int contentViewHeightConstraint() const { return m_contentViewHeight; }
    int loginViewHeightConstraint() const { return m_loginViewHeight; }
    int logoutButtonHeightConstraint() const { return m_logoutButtonHeight; }
    int tableViewHeightConstraint() const { return m_tableViewHeight; }
    int contentViewStartHeightConstant() const { return m_contentViewStartHeight; }
    int loginViewStartHeightConstant() const { return m_loginViewStartHeight; }
    int tableViewStartHeightConstant() const { return m_tableViewStartHeight; }

    // The invitation mail's subject and HTML body.
    static QString inviteMailSubject();
    static QString inviteMailBody();

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    void setupButtons();
    void localizeUI();
    void applyStyle();
    void layoutViews();
    void inviteByMail();
    void inviteViaFacebook();
    void openURL(const QUrl &url);

    KDDatabaseUser::Ptr m_currentUser;
    WeakDelegate<SettingsViewControllerDelegate> m_delegate;
    bool m_userLoggedIn = false;
    QPoint m_contentOffset;

    // The layout's constraints, as the layout resource sets them.
    int m_contentViewTop = 0;
    int m_contentViewBottom = 0;
    int m_contentViewHeight;
    int m_loginViewHeight;
    int m_logoutButtonHeight;
    int m_tableViewHeight;
    int m_contentViewStartHeight = 0;
    int m_loginViewStartHeight = 0;
    int m_tableViewStartHeight = 0;

    QPointer<SettingsTableViewController> m_settingsTableViewController;
    QPointer<ScrollView> m_scrollview;
    QPointer<View> m_contentView;
    QPointer<View> m_loginView;
    QPointer<Label> m_loginHeadlineRedLabel;
    QPointer<Label> m_loginDescriptionLabel;
    QPointer<Button> m_loginButton;
    QPointer<Button> m_logoutButton;
    QPointer<Button> m_crossPromoButton;
    QPointer<Label> m_versionLabel;
    QPointer<View> m_tableContainer;
};
