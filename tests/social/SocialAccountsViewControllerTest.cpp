/*
 * Drives the social accounts screen against the fixture's account store, access prompter and
 * network. It fills and submits the add form, reads the table's sections and rows, flips an
 * application's access switch, follows alert buttons to the presented screen and captures pictures
 * at two sizes. Each test builds the screen on the shared store, so what the form adds shows up
 * both in the store and in the table. The store's file is read back to check that no secret is
 * written into it. The screen needs a frame and a layout pass before its fields and table are
 * inspected.
 */
#include "SocialTestSupport.h"

#include "platform/Bundle.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "social/accounts/SocialAccountsViewController.h"
#include "social/login/KDSLogin.h"
#include "support/Screenshots.h"

#include <QFile>
#include <QTest>

using SocialAccountsViewControllerTest = SocialTest;

TEST_F(SocialAccountsViewControllerTest, AddsAndRemovesAccountsWithTokensInTheKeychain)
{
    // The screen is built on the fixture's store, so every add and delete below is checked through
    // that same store.
    SocialAccountsViewController screen(store);
    // A 320 by 548 frame and a layout pass load the view. The form starts on Facebook, as the
    // first add below shows, so the secret and consumer fields that only Twitter uses begin
    // hidden.
    screen.view()->setFrame(QRect(0, 0, 320, 548));
    screen.view()->layoutIfNeeded();
    EXPECT_TRUE(screen.secretField()->isHidden());
    EXPECT_TRUE(screen.consumerKeyField()->isHidden());

    // A missing field adds nothing.
    screen.usernameField()->setText("ann");
    // Only the username is set, so the add is refused with the form message and the store stays
    // empty.
    screen.addButton()->click();
    EXPECT_EQ(screen.formMessageLabel()->text(), "Fill in every field.");
    EXPECT_TRUE(store->allAccounts().isEmpty());

    // With both the username and the token filled, the Facebook form is complete. After the add,
    // the token field is cleared and the form message speaks of how long the token is kept.
    screen.tokenField()->setText("fb-secret-token");
    EXPECT_TRUE(screen.tokenField()->isSecureTextEntry());
    screen.addButton()->click();
    ASSERT_EQ(store->accountsWithAccountType(SocialAccountType::Facebook).size(), 1);
    EXPECT_EQ(store->credentialForAccount(store->allAccounts()[0])->oauthToken, "fb-secret-token");
    EXPECT_TRUE(screen.tokenField()->text().isEmpty());
    // The keychain here keeps secrets in memory only: the screen says what that means.
    EXPECT_EQ(screen.formMessageLabel()->text(), "No secret service runs: the account's token is kept only until the application ends.");

    // Twitter: the token pair, and the consumer key and secret that sign the requests.
    screen.twitterButton()->click();
    // Choosing Twitter shows the secret and consumer fields. addAccountFromForm returns whether an
    // account was added, so each missing field is checked by a false return before the last field
    // makes it true.
    EXPECT_FALSE(screen.secretField()->isHidden());
    EXPECT_FALSE(screen.consumerKeyField()->isHidden());
    EXPECT_TRUE(screen.consumerSecretField()->isSecureTextEntry());
    screen.usernameField()->setText("tweeter");
    screen.tokenField()->setText("tw");
    EXPECT_FALSE(screen.addAccountFromForm()) << "Twitter needs the token's secret";
    screen.secretField()->setText("tws");
    EXPECT_FALSE(screen.addAccountFromForm()) << "and the consumer";
    screen.consumerKeyField()->setText("ck");
    screen.consumerSecretField()->setText("cs");
    EXPECT_TRUE(screen.addAccountFromForm());
    // value(0) yields a default account if the list is empty. The ASSERT_TRUE on the credential
    // then stops the test rather than reading an empty optional.
    const SocialAccount tweeter = store->accountsWithAccountType(SocialAccountType::Twitter).value(0);
    const std::optional<SocialCredential> credential = store->credentialForAccount(tweeter);
    ASSERT_TRUE(credential);
    EXPECT_EQ(credential->oauthTokenSecret, "tws");
    EXPECT_EQ(credential->consumerKey, "ck");
    EXPECT_EQ(credential->consumerSecret, "cs");

    TableView *table = screen.tableView();
    // There are three sections, and each added account shows as one row under its type, titled by
    // its username.
    ASSERT_EQ(table->numberOfSections(), 3);
    EXPECT_EQ(table->numberOfRowsInSection(SocialAccountsViewController::SectionFacebook), 1);
    EXPECT_EQ(table->numberOfRowsInSection(SocialAccountsViewController::SectionTwitter), 1);
    EXPECT_EQ(table->cellForRowAtIndexPath(IndexPath::forRow(0, SocialAccountsViewController::SectionTwitter))->textLabel()->text(), "tweeter");

    // The store's file is read raw and searched for each secret wrapped in double quotes. A secret
    // written there as a quoted string fails the test, naming the secret.
    QFile file(store->filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray contents = file.readAll();
    for (const QByteArray secret : {"fb-secret-token", "tws", "cs"})
        EXPECT_FALSE(contents.contains("\"" + secret + "\"")) << secret.constData();

    // Delete from the list.
    EXPECT_TRUE(screen.tableViewCanEditRowAtIndexPath(table, IndexPath::forRow(0, 0)));
    // Section 0 is the Facebook list, as the check after the delete shows. Deleting its row 0
    // removes ann from the store, and the table then shows zero rows there.
    screen.tableViewCommitEditingStyle(table, TableViewDataSource::EditingStyle::Delete, IndexPath::forRow(0, 0));
    EXPECT_TRUE(store->accountsWithAccountType(SocialAccountType::Facebook).isEmpty());
    EXPECT_EQ(table->numberOfRowsInSection(0), 0);
}

TEST_F(SocialAccountsViewControllerTest, ARefusedAccessCanBeAllowedOnTheScreen)
{
    // The account exists but the prompter refuses, so the login ends with access refused. That
    // refusal is what the access section lists next.
    addFacebookAccount("ann", "fb-token");
    prompter->grants = false;
    HandlerResult refused;
    KDSLogin::loginToSocialCommunityWithType(KDSSocialCommunityTypeFacebook, facebookLoginOptions())
        ->loginWithCompletionHandler([&](KDSCompletionStatus s, std::shared_ptr<KDSAccount> a, std::optional<KDNError> e) { refused.record(s, a, e); });
    ASSERT_TRUE(refused.wait());
    EXPECT_EQ(refused.errorCode(), KDSErrorAccessRefused);

    SocialAccountsViewController screen(store);
    screen.view()->setFrame(QRect(0, 0, 320, 548));
    screen.view()->layoutIfNeeded();
    TableView *table = screen.tableView();
    // One refused application gives one access row. Its label is the bundle's display name, and
    // its detail gives the network, the permissions and the audience. The permissions appear as
    // email, user_birthday, although the options list user_birthday first. Its switch starts off,
    // and access rows cannot be deleted.
    ASSERT_EQ(table->numberOfRowsInSection(SocialAccountsViewController::SectionAccess), 1);
    EXPECT_EQ(screen.tableViewTitleForHeaderInSection(table, SocialAccountsViewController::SectionAccess), "Access of Applications");
    TableViewCell *row = table->cellForRowAtIndexPath(IndexPath::forRow(0, SocialAccountsViewController::SectionAccess));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->textLabel()->text(), Bundle::main().objectForInfoDictionaryKey("CFBundleDisplayName").toString());
    EXPECT_EQ(row->detailTextLabel()->text(), QString("Facebook: email, user_birthday \u00b7 Only Me"));
    auto *toggle = qobject_cast<Switch *>(row->accessoryView());
    ASSERT_TRUE(toggle);
    EXPECT_FALSE(toggle->isOn());
    EXPECT_FALSE(screen.tableViewCanEditRowAtIndexPath(table, IndexPath::forRow(0, SocialAccountsViewController::SectionAccess)));

    // The user allows it: the same login now goes through without a prompt.
    QTest::mouseClick(toggle, Qt::LeftButton);
    // Clicking the switch stores the grant, so the second login succeeds and the prompter still
    // holds only the first request.
    EXPECT_TRUE(toggle->isOn());
    HandlerResult allowed;
    KDSLogin::loginToSocialCommunityWithType(KDSSocialCommunityTypeFacebook, facebookLoginOptions())
        ->loginWithCompletionHandler([&](KDSCompletionStatus s, std::shared_ptr<KDSAccount> a, std::optional<KDNError> e) { allowed.record(s, a, e); });
    ASSERT_TRUE(allowed.wait());
    EXPECT_EQ(allowed.status, KDSCompletionStatusSucceeded);
    EXPECT_EQ(prompter->asked.size(), 1);
}

TEST_F(SocialAccountsViewControllerTest, AccountAlertsLeadToTheScreen)
{
    // The root needs a visible key window to present from. Each alert's second button must present
    // the accounts screen over it, and Done must dismiss it.
    Window window;
    auto *root = new ViewController();
    window.setRootViewController(root);
    window.makeKeyAndVisible();
    const std::shared_ptr<KDSLogin> facebook = KDSLogin::loginToSocialCommunityWithType(KDSSocialCommunityTypeFacebook, facebookLoginOptions());
    const std::shared_ptr<KDSLogin> twitter = KDSLogin::loginToSocialCommunityWithType(KDSSocialCommunityTypeTwitter);
    for (const Alert &alert : {facebook->alertViewWhenAuthenticationFailed(), facebook->alertViewWhenNoAccountIsAvailable(),
                               twitter->alertViewWhenNotHavingAccessToAccount()}) {
        // Three alerts from two logins are checked the same way: button 0 (OK) closes only the
        // alert, and button 1 (Settings) presents the screen.
        EXPECT_EQ(alert.buttons, (QStringList{"OK", "Settings"})) << alert.title.toStdString();
        alert.handler(0);
        drainMainQueue();
        EXPECT_FALSE(root->presentedViewController()) << "OK only closes the alert";
        alert.handler(1);
        SocialAccountsViewController *accounts = nullptr;
        // Presentation animates, so the wait steps the shared animator until the screen reports
        // Appeared. Only then is done() called, and the same polling waits for the dismissal.
        ASSERT_TRUE(waitUntil([&] {
            Animator::shared().update();
            accounts = qobject_cast<SocialAccountsViewController *>(root->presentedViewController());
            return accounts && accounts->appearState() == ViewController::AppearState::Appeared;
        })) << alert.title.toStdString();
        accounts->done();
        ASSERT_TRUE(waitUntil([&] {
            Animator::shared().update();
            return !root->presentedViewController();
        })) << "Done closes it";
    }
}

TEST_F(SocialAccountsViewControllerTest, PicturesAtBothSizes)
{
    // Two accounts fill both lists. grants is false for the first login (Facebook), which is
    // refused, then true for the Twitter login, so the access section ends with two rows.
    store->addAccount(SocialAccountType::Facebook, "Ann Example", {"t", ""});
    store->addAccount(SocialAccountType::Twitter, "@heart_runner", {"t", "s", "ck", "cs"});
    prompter->grants = false;
    // The application's own login permissions: the longest access row.
    QVariantMap options = facebookLoginOptions();
    // Three permissions make the Facebook detail the longest line an access row has to fit beside
    // its switch.
    options.insert(KDSLoginOptionFacebookPermissionsKey, QStringList{"user_birthday", "email", "user_about_me"});
    for (int type : {KDSSocialCommunityTypeFacebook, KDSSocialCommunityTypeTwitter}) {
        HandlerResult answered;
        KDSLogin::loginToSocialCommunityWithType(type, options)
            ->loginWithCompletionHandler([&](KDSCompletionStatus s, std::shared_ptr<KDSAccount> a, std::optional<KDNError> e) { answered.record(s, a, e); });
        ASSERT_TRUE(answered.wait());
        prompter->grants = true;
    }
    // The same screen, with the Twitter form set so its extra fields are laid out, is captured
    // twice; only the "form" run also checks the form's controls.
    for (const bool form : {false, true}) {
        screenPicturesAtBothSizes(form ? "social-accounts-form" : "social-accounts", [&] {
            auto *screen = new SocialAccountsViewController(store);
            screen->setFormType(SocialAccountType::Twitter);
            return screen;
        }, [&](ViewController *screen, Window &window) {
            auto *accounts = static_cast<SocialAccountsViewController *>(screen);
            TableView *table = accounts->tableView();
            EXPECT_EQ(table->numberOfRowsInSection(SocialAccountsViewController::SectionAccess), 2);
            for (int row = 0; row < 2; ++row) {
                TableViewCell *cell = table->cellForRowAtIndexPath(IndexPath::forRow(row, SocialAccountsViewController::SectionAccess));
                ASSERT_TRUE(cell);
                // The detail label must not overlap the switch, and its height must cover what
                // sizeThatFits needs at its width, with the probe height capped at 200.
                EXPECT_FALSE(cell->detailTextLabel()->geometry().intersects(cell->accessoryView()->geometry()));
                const QSize needed = cell->detailTextLabel()->sizeThatFits(QSize(cell->detailTextLabel()->width(), 200));
                EXPECT_LE(needed.height(), cell->detailTextLabel()->height()) << "the detail is not cut";
            }
            if (!form)
                return;
            // The form lies below the lists: scrolled to the end, all of it is on the screen.
            table->setContentOffset(QPoint(0, table->contentSize().height() - table->height()));
            drainMainQueue();
            for (QWidget *control : std::initializer_list<QWidget *>{accounts->usernameField(), accounts->consumerSecretField(), accounts->addButton()}) {
                const QRect onWindow(control->mapTo(&window, QPoint(0, 0)), control->size());
                EXPECT_TRUE(window.rect().contains(onWindow)) << control->metaObject()->className();
            }
        });
    }
}
