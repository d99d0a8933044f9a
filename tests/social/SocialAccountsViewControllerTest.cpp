#include "SocialTestSupport.h"

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "social/accounts/SocialAccountsViewController.h"
#include "support/Screenshots.h"

#include <QFile>

using SocialAccountsViewControllerTest = SocialTest;

TEST_F(SocialAccountsViewControllerTest, AddsAndRemovesAccountsWithTokensInTheKeychain)
{
    SocialAccountsViewController screen(store);
    screen.view()->setFrame(QRect(0, 0, 320, 548));
    screen.view()->layoutIfNeeded();
    EXPECT_TRUE(screen.secretField()->isHidden());

    // A missing field adds nothing.
    screen.usernameField()->setText("ann");
    screen.addButton()->click();
    EXPECT_EQ(screen.formMessageLabel()->text(), "Fill in every field.");
    EXPECT_TRUE(store->allAccounts().isEmpty());

    screen.tokenField()->setText("fb-secret-token");
    EXPECT_TRUE(screen.tokenField()->isSecureTextEntry());
    screen.addButton()->click();
    ASSERT_EQ(store->accountsWithAccountType(SocialAccountType::Facebook).size(), 1);
    EXPECT_EQ(store->credentialForAccount(store->allAccounts()[0])->oauthToken, "fb-secret-token");
    EXPECT_TRUE(screen.tokenField()->text().isEmpty());

    screen.twitterButton()->click();
    EXPECT_FALSE(screen.secretField()->isHidden());
    screen.usernameField()->setText("tweeter");
    screen.tokenField()->setText("tw");
    EXPECT_FALSE(screen.addAccountFromForm()) << "Twitter needs the token's secret";
    screen.secretField()->setText("tws");
    EXPECT_TRUE(screen.addAccountFromForm());

    TableView *table = screen.tableView();
    table->reloadData();
    ASSERT_EQ(table->numberOfSections(), 2);
    EXPECT_EQ(table->numberOfRowsInSection(0), 1);
    EXPECT_EQ(table->numberOfRowsInSection(1), 1);
    EXPECT_EQ(table->cellForRowAtIndexPath(IndexPath::forRow(0, 1))->textLabel()->text(), "tweeter");

    QFile file(store->filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("fb-secret-token"));

    // Delete from the list.
    EXPECT_TRUE(screen.tableViewCanEditRowAtIndexPath(table, IndexPath::forRow(0, 0)));
    screen.tableViewCommitEditingStyle(table, TableViewDataSource::EditingStyle::Delete, IndexPath::forRow(0, 0));
    EXPECT_TRUE(store->accountsWithAccountType(SocialAccountType::Facebook).isEmpty());
    EXPECT_EQ(table->numberOfRowsInSection(0), 0);
}

TEST_F(SocialAccountsViewControllerTest, PicturesAtBothSizes)
{
    store->addAccount(SocialAccountType::Facebook, "Ann Example", {"t", ""});
    store->addAccount(SocialAccountType::Twitter, "@heart_runner", {"t", "s"});
    screenPicturesAtBothSizes("social-accounts", [&] {
        auto *screen = new SocialAccountsViewController(store);
        screen->setFormType(SocialAccountType::Twitter);
        return screen;
    }, [](ViewController *screen, Window &window) {
        auto *accounts = static_cast<SocialAccountsViewController *>(screen);
        EXPECT_LE(accounts->addButton()->mapTo(&window, QPoint(0, accounts->addButton()->height())).y(), window.height())
            << "the form fits on the screen";
        EXPECT_GE(accounts->tableView()->height(), 88) << "room for the list";
    });
}
