#pragma once
// The friend invitation: a modal picker of the user's Facebook friends (iOS users first), up to 25
// of whom get an invitation to the application through the app-requests dialog.
//
// When its view loads it asks the Graph friends list with the account's token (the HUD shows
// "Loading Friends..."), shows the friends in order and chooses the first 25. A tap toggles a
// friend; the selection button chooses everyone or no one. Continue opens the dialog with the
// chosen friends (cutting a longer choice to the first 25 chosen, with the "Invitation Limit"
// alert); Skip asks first. A sent dialog closes the picker; a cancelled one returns to it; a failed
// one shows an alert.
//
// Main thread; the friends reply is parsed on the request's thread and handed over through a call
// bound to the picker's lifetime. Made by the storyboard "Invite" (`create`).
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/ViewController.h"
#include "social/invite/KDSFacebookFriend.h"
#include "social/invite/KDSInviteDialogDelegate.h"

#include <QPointer>

#include <memory>

class Button;
class KDSAccount;
class KDURLImageLoader;
class Label;
class NavigationBar;
class NavigationItem;
class TableView;

class KDSInviteFriendsPickerViewController : public ViewController,
                                             public TableViewDataSource,
                                             public TableViewDelegate,
                                             public KDSInviteDialogDelegate {
    Q_OBJECT
public:
    static constexpr int kMaximumRecipients = 25;
    static const QString kStoryboardName; // "Invite"
    static const QString kFields;         // "id,name,first_name,last_name,picture,devices"

    // The storyboard's initial screen, given the texts and the account's OAuth token. The caller
    // presents it modally.
    static KDSInviteFriendsPickerViewController *create(const QString &title, const QString &message, const QString &hint,
                                                        const QString &skipDialogTitle, const QString &skipDialogMessage,
                                                        const std::shared_ptr<KDSAccount> &account);
    // Registers the storyboard "Invite" (its two scenes) anew.
    static void registerStoryboard();

    explicit KDSInviteFriendsPickerViewController(QObject *parent = nullptr);
    ~KDSInviteFriendsPickerViewController() override;

    QString appId() const { return m_appId; }
    QString accessToken() const { return m_accessToken; }
    QString message() const { return m_message; }
    QString hint() const { return m_hint; }
    QList<KDSFacebookFriend> friends() const { return m_friends; }
    QList<KDSFacebookFriend> recipients() const { return m_recipients; }

    TableView *tableView() const { return m_tableView; }
    Button *inviteButton() const { return m_inviteButton; }
    Button *selectionButton() const { return m_selectionButton; }
    Button *skipButton() const { return m_skipButton; }
    Label *invitationHintLabel() const { return m_hintLabel; }
    NavigationItem *titleNavigationItem() const { return m_navigationItem; }

    // What the buttons do.
    void continueButtonPressed();
    void selectionButtonPressed();
    void skipButtonPressed();
    // The dialog's parameters for the current choice (a missing value is left out).
    QVariantMap dialogParameters() const;

    // TableViewDataSource / TableViewDelegate
    int tableViewNumberOfRowsInSection(TableView *tableView, int section) override;
    TableViewCell *tableViewCellForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) override;
    void tableViewDidSelectRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) override;

    // KDSInviteDialogDelegate
    void inviteDialogDidFinish(KDSInviteDialogViewController *dialog) override;
    void inviteDialogDidCancel(KDSInviteDialogViewController *dialog) override;
    void inviteDialogDidFail(KDSInviteDialogViewController *dialog) override;

protected:
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void viewWillDisappear(bool animated) override;

private:
    void requestFriends();
    void showFriends(const QList<KDSFacebookFriend> &friends);
    void toggle(int row);
    void updateSelectionButton();
    void openDialog();
    bool isChosen(const KDSFacebookFriend &person) const;

    QString m_appId;
    QString m_accessToken;
    QString m_message;
    QString m_hint;
    QString m_skipDialogTitle;
    QString m_skipDialogMessage;
    QList<KDSFacebookFriend> m_friends;
    QList<KDSFacebookFriend> m_recipients;
    bool m_friendRequestInFlight = false;

    NavigationBar *m_navigationBar = nullptr;
    NavigationItem *m_navigationItem = nullptr;
    TableView *m_tableView = nullptr;
    Button *m_inviteButton = nullptr;
    Button *m_selectionButton = nullptr;
    Button *m_skipButton = nullptr;
    Label *m_hintLabel = nullptr;
    std::unique_ptr<KDURLImageLoader> m_imageLoader;
};
