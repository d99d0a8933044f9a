#pragma once
// The "Social Accounts" screen, in place of the platform's account settings: the Facebook and
// Twitter accounts configured on this machine, one section per network, each removable (Delete
// after a swipe or right-click); a section with the answers given to access requests, one row per
// application and permission set, whose switch changes the answer; and, below them, a form to add
// an account: the network, the user name and the access token the network issued (for Twitter also
// the token's secret and the consumer key and secret that sign its requests). Credentials go to the
// keychain layer through the account store; the secret fields are secure. When the keychain keeps
// them in memory only, the form says so after an account was added.
//
// This is where the social library's "check your account in Settings" alerts lead (`showFromTopMostScreen`).
// Done dismisses a presented screen, or runs the done handler of a screen shown on its own.
// Main thread.
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/ViewController.h"
#include "social/accounts/SocialAccountStore.h"

#include <functional>

class Button;
class Label;
class NavigationBar;
class TableView;
class TextField;
class View;

class SocialAccountsViewController : public ViewController, public TableViewDataSource, public TableViewDelegate {
    Q_OBJECT
public:
    enum Section { SectionFacebook = 0, SectionTwitter = 1, SectionAccess = 2 };
    static constexpr int kAccessRowHeight = 62;

    explicit SocialAccountsViewController(std::shared_ptr<SocialAccountStore> store = SocialAccountStore::create(),
                                          QObject *parent = nullptr);

    // Presents a new accounts screen over the key window's top-most screen; answers it (null when
    // no window shows anything).
    static SocialAccountsViewController *showFromTopMostScreen();

    // Run by Done when the screen was not presented (shown on its own).
    void setDoneHandler(std::function<void()> handler) { m_doneHandler = std::move(handler); }
    void done();

    // The network the form adds to.
    SocialAccountType formType() const { return m_formType; }
    void setFormType(SocialAccountType type);
    // Adds the account the form describes; false (with the reason in the form's message) when a
    // field is missing or the keychain refused the credential.
    bool addAccountFromForm();

    TableView *tableView() const { return m_tableView; }
    View *formView() const { return m_formView; }
    TextField *usernameField() const { return m_usernameField; }
    TextField *tokenField() const { return m_tokenField; }
    TextField *secretField() const { return m_secretField; }
    TextField *consumerKeyField() const { return m_consumerKeyField; }
    TextField *consumerSecretField() const { return m_consumerSecretField; }
    Button *facebookButton() const { return m_facebookButton; }
    Button *twitterButton() const { return m_twitterButton; }
    Button *addButton() const { return m_addButton; }
    Label *formMessageLabel() const { return m_messageLabel; }
    // The access rows' entries, in row order.
    QList<SocialAccountStore::AccessEntry> accessEntries() const { return m_accessEntries; }

    int numberOfSectionsInTableView(TableView *tableView) override;
    int tableViewNumberOfRowsInSection(TableView *tableView, int section) override;
    TableViewCell *tableViewCellForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) override;
    QString tableViewTitleForHeaderInSection(TableView *tableView, int section) override;
    bool tableViewCanEditRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) override;
    void tableViewCommitEditingStyle(TableView *tableView, EditingStyle style, const IndexPath &indexPath) override;
    int tableViewHeightForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) override;

protected:
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    QList<SocialAccount> accountsOfSection(int section) const;
    void reload();
    void setMessage(const QString &text, bool problem);
    // Places the form's controls for the view's width and sizes the form to hold them.
    void layoutForm();
    QList<TextField *> formFields() const;

    std::shared_ptr<SocialAccountStore> m_store;
    std::function<void()> m_doneHandler;
    SocialAccountType m_formType = SocialAccountType::Facebook;
    QList<SocialAccountStore::AccessEntry> m_accessEntries;
    NavigationBar *m_navigationBar = nullptr;
    TableView *m_tableView = nullptr;
    View *m_formView = nullptr; // the table's footer (the table owns it)
    Label *m_formTitle = nullptr;
    Button *m_facebookButton = nullptr;
    Button *m_twitterButton = nullptr;
    TextField *m_usernameField = nullptr;
    TextField *m_tokenField = nullptr;
    TextField *m_secretField = nullptr;
    TextField *m_consumerKeyField = nullptr;
    TextField *m_consumerSecretField = nullptr;
    Button *m_addButton = nullptr;
    Label *m_messageLabel = nullptr;
};
