#pragma once
// The "Social accounts" screen: the Facebook and Twitter accounts configured on this machine, one
// section per network, each removable (Delete after a swipe or right-click), and a form to add one:
// the network, the user name and the access token the network issued (for Twitter also the token's
// secret). Tokens go to the keychain layer through the account store; the fields are secure.
// This is where the social library's "check your account in Settings" alerts point.
// Main thread.
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/ViewController.h"
#include "social/accounts/SocialAccountStore.h"

class Button;
class Label;
class NavigationBar;
class TableView;
class TextField;

class SocialAccountsViewController : public ViewController, public TableViewDataSource, public TableViewDelegate {
    Q_OBJECT
public:
    explicit SocialAccountsViewController(std::shared_ptr<SocialAccountStore> store = SocialAccountStore::create(),
                                          QObject *parent = nullptr);

    // The network the form adds to.
    SocialAccountType formType() const { return m_formType; }
    void setFormType(SocialAccountType type);
    // Adds the account the form describes; false (with the reason in the form's message) when a
    // field is missing or the keychain refused the token.
    bool addAccountFromForm();

    TableView *tableView() const { return m_tableView; }
    TextField *usernameField() const { return m_usernameField; }
    TextField *tokenField() const { return m_tokenField; }
    TextField *secretField() const { return m_secretField; }
    Button *facebookButton() const { return m_facebookButton; }
    Button *twitterButton() const { return m_twitterButton; }
    Button *addButton() const { return m_addButton; }
    Label *formMessageLabel() const { return m_messageLabel; }

    int numberOfSectionsInTableView(TableView *tableView) override;
    int tableViewNumberOfRowsInSection(TableView *tableView, int section) override;
    TableViewCell *tableViewCellForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) override;
    QString tableViewTitleForHeaderInSection(TableView *tableView, int section) override;
    bool tableViewCanEditRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) override;
    void tableViewCommitEditingStyle(TableView *tableView, EditingStyle style, const IndexPath &indexPath) override;

protected:
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    QList<SocialAccount> accountsOfSection(int section) const;
    void reload();

    std::shared_ptr<SocialAccountStore> m_store;
    SocialAccountType m_formType = SocialAccountType::Facebook;
    NavigationBar *m_navigationBar = nullptr;
    TableView *m_tableView = nullptr;
    Label *m_formTitle = nullptr;
    Button *m_facebookButton = nullptr;
    Button *m_twitterButton = nullptr;
    TextField *m_usernameField = nullptr;
    TextField *m_tokenField = nullptr;
    TextField *m_secretField = nullptr;
    Button *m_addButton = nullptr;
    Label *m_messageLabel = nullptr;
};
