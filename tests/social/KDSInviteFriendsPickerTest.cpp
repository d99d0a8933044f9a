/*
 * Tests the friends picker for invitations end to end against the social test server. The fixture
 * presents the picker in its own window over an account whose token is "invite-token", then waits
 * until the table holds the expected friends. Each test then drives taps, buttons, alerts and the
 * dialog's web page. The picker is held in a QPointer, so waits can tell when dismissal has
 * destroyed it. The device profile is saved at construction and restored in the destructor, after
 * the window is released and the main queue drained.
 */
#include "SocialTestSupport.h"

#include "../app/ViewTestSupport.h"
#include "common/ZTKActivityIndicator.h"
#include "platform/DeviceProfile.h"
#include "platform/Settings.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "social/invite/KDSInviteDialogViewController.h"
#include "social/invite/KDSInviteFriendsPickerCell.h"
#include "social/invite/KDSInviteFriendsPickerViewController.h"
#include "social/invite/KDSInviteUtility.h"
#include "social/login/KDSLogin.h"

#include <QTest>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>

namespace {
// Builds count friends with ids from 100 upward and last names counting down, so row order differs
// from input order. For 40, i = 0 gives "Last40" and i = 39 gives "Last01". The two-digit padding
// keeps text order equal to number order.
QVariantList makeFriends(int count)
{
    QVariantList friends;
    for (int i = 0; i < count; ++i) {
        const QString last = QString("Last%1").arg(count - i, 2, 10, QChar('0'));
        QVariantMap person{{"id", QString::number(100 + i)},
                           {"name", QString("First%1 %2").arg(i).arg(last)},
                           {"first_name", QString("First%1").arg(i)},
                           {"last_name", last},
                           {"picture", QVariantMap{{"data", QVariantMap{{"is_silhouette", true}, {"url", ""}}}}}};
        // Only every fourth friend gets an iOS device entry. For 40 that is i = 0, 4, ..., 36, ten
        // friends: the ten rows the first test expects at the top.
        if (i % 4 == 0)
            person.insert("devices", QVariantList{QVariantMap{{"os", "iOS"}, {"hardware", "iPhone"}}});
        friends << person;
    }
    return friends;
}
}

class KDSInviteFriendsPickerTest : public SocialTest {
protected:
    KDSInviteFriendsPickerTest()
    {
        // A duration scale of zero lets presentations and dismissals finish without waiting for
        // animations.
        Animator::shared().setDurationScale(0);
        KDSLogin::setDefaultOptions(facebookLoginOptions(), KDSSocialCommunityTypeFacebook);
        const SocialAccount account = addFacebookAccount("ann", "invite-token");
        // The account wraps the Facebook account in the test store, and its token is the one the
        // friends request must carry.
        m_account = std::make_shared<KDSAccount>(account, store);
    }
    ~KDSInviteFriendsPickerTest() override
    {
        // The window goes first so the picker is torn down before queued main-queue work runs and
        // before the profile is put back.
        window.reset();
        drainMainQueue();
        DeviceProfile::setCurrent(m_profile);
    }

    // Shows the picker over a plain screen in a window and waits for the friends list.
    KDSInviteFriendsPickerViewController *present(int expectedFriends)
    {
        window = std::make_unique<Window>();
        // A root controller is needed to present the picker from.
        auto *root = new ViewController();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        // The tests check the first text in the dialog's title parameter, the second on the dialog
        // page, the third in the hint label and the fourth as the skip alert's title.
        picker = KDSInviteFriendsPickerViewController::create("Invite friends", "Measure your heart rate!", "Show your friends the app",
                                                             "Are you sure?", "Your friends might not know.", m_account);
        EXPECT_TRUE(picker);
        root->presentViewController(picker, true);
        // Waits until the table reports exactly the expected number of rows in section 0; after a
        // failed load that number is 0.
        EXPECT_TRUE(waitUntil([&] { return picker && picker->tableView() && picker->tableView()->numberOfRowsInSection(0) == expectedFriends; }));
        drainMainQueue();
        return picker;
    }
    // Gives the recipients' ids in the order they were chosen, which is not row order.
    QStringList chosenIds() const
    {
        QStringList ids;
        for (const KDSFacebookFriend &person : picker->recipients())
            ids << person.identifier();
        return ids;
    }
    KDSInviteDialogViewController *dialog() const
    {
        // Null when nothing is presented or when the presented controller is not an invite dialog.
        return qobject_cast<KDSInviteDialogViewController *>(picker ? picker->presentedViewController() : nullptr);
    }
    void clickLink(WebView *web, const QString &text)
    {
        QTextBrowser *browser = web->browser();
        // Clicks one character into the first match of the text, so the click falls inside the
        // link. If the text is not found, the ASSERT returns from this helper only, not from the
        // test.
        const QTextCursor found = browser->document()->find(text);
        ASSERT_FALSE(found.isNull()) << text.toStdString();
        QTextCursor middle(browser->document());
        middle.setPosition(found.selectionStart() + 1);
        QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, browser->cursorRect(middle).center());
    }

    std::unique_ptr<Window> window;
    QPointer<KDSInviteFriendsPickerViewController> picker;
    // Captured when the fixture is built and restored in the destructor, since a test changes the
    // current profile.
    DeviceProfile m_profile = DeviceProfile::current();

private:
    std::shared_ptr<KDSAccount> m_account;
};

TEST_F(KDSInviteFriendsPickerTest, ListsFriendsIOSFirstAndChoosesTheFirst25)
{
    network.setFriends(makeFriends(40));
    present(40);
    // Exactly one friends request is made, carrying the account token and a field list that
    // includes devices.
    const QList<TestServerRequest> asked = network.server().requestsTo("/graph/me/friends");
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].query.queryItemValue("access_token"), "invite-token");
    EXPECT_EQ(asked[0].query.queryItemValue("fields", QUrl::FullyDecoded), "id,name,first_name,last_name,picture,devices");

    const QList<KDSFacebookFriend> friends = picker->friends();
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(friends[i].isIOSUser()) << i;
    EXPECT_FALSE(friends[10].isIOSUser());
    // Within the iOS group, rows go by last name. The iOS friends' names run from "Last40" down to
    // "Last04", so row 0 holds "Last04".
    EXPECT_LT(friends[0].lastName(), friends[1].lastName());
    // By default the first 25 rows are chosen, which is why the button offers to unselect all.
    EXPECT_EQ(picker->recipients().size(), 25);
    EXPECT_EQ(picker->recipients(), friends.mid(0, 25));
    EXPECT_EQ(picker->selectionButton()->title(), "Unselect all");
    EXPECT_EQ(picker->invitationHintLabel()->text(), "Show your friends the app");
    EXPECT_EQ(picker->inviteButton()->title(), "Continue");
    auto *first = static_cast<KDSInviteFriendsPickerCell *>(picker->tableView()->cellForRowAtIndexPath(IndexPath::forRow(0, 0)));
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isChecked());
    EXPECT_EQ(first->name(), friends[0].name());

    // A tap toggles; the checkbox follows.
    picker->tableView()->tapRowAtIndexPath(IndexPath::forRow(0, 0));
    EXPECT_FALSE(first->isChecked());
    EXPECT_EQ(picker->recipients().size(), 24);
    picker->tableView()->tapRowAtIndexPath(IndexPath::forRow(0, 0));
    // After a tap off and a tap on, the friend is chosen again at the end of the recipients rather
    // than back in its row position.
    EXPECT_EQ(picker->recipients().last(), friends[0]) << "the order of choosing is kept";

    for (const QSize size : {QSize(320, 568), QSize(320, 480)}) {
        DeviceProfile profile = m_profile;
        profile.screenSizePoints = size;
        DeviceProfile::setCurrent(profile);
        // The view is set 20 points shorter than the screen, and the table's top must stay at or
        // above 160 so rows remain visible on the short screen.
        picker->view()->setFrame(QRect(QPoint(0, 0), size - QSize(0, 20)));
        picker->view()->layoutIfNeeded();
        EXPECT_LE(picker->tableView()->frame().top(), 160) << "the list starts high enough to show rows";
        screenshot(*picker->view(), QString("invite_picker_%1x%2").arg(size.width()).arg(size.height()));
    }
}

TEST_F(KDSInviteFriendsPickerTest, AChoiceBeyond25IsCutAndTheDialogSendsOrCancels)
{
    network.setFriends(makeFriends(40));
    present(40);
    // With 25 chosen, the button unselects everyone.
    picker->selectionButtonPressed(); // no one
    EXPECT_TRUE(picker->recipients().isEmpty());
    EXPECT_EQ(picker->selectionButton()->title(), "Select all");
    picker->continueButtonPressed();
    EXPECT_FALSE(dialog()) << "nobody chosen: nothing happens";

    // With nobody chosen, the button selects all 40.
    picker->selectionButtonPressed(); // everyone, in row order, beyond 25 too
    EXPECT_EQ(picker->recipients().size(), 40);
    picker->tableView()->tapRowAtIndexPath(IndexPath::forRow(0, 0)); // chosen again: now last
    picker->tableView()->tapRowAtIndexPath(IndexPath::forRow(0, 0));
    EXPECT_EQ(chosenIds().last(), picker->friends().first().identifier());
    // The cut keeps the first 25 in order of choosing, so the re-chosen first row, now 40th, is
    // dropped.
    const QStringList expectedIds = chosenIds().mid(0, 25);
    // Continuing with 40 shortens the recipients at once and asks with an alert. The dialog opens
    // only after "Invite".
    picker->continueButtonPressed();
    EXPECT_EQ(chosenIds(), expectedIds);
    ASSERT_TRUE(alerts->lastOpenAlert());
    EXPECT_EQ(alerts->lastOpenAlert()->title, "Invitation Limit");
    EXPECT_EQ(alerts->lastOpenAlert()->message,
              "A maximum of 25 friends can be invited at a time. Your selection was shortened to 25 friends.");
    EXPECT_FALSE(dialog());
    alerts->pressButtonWithTitle("Invite");
    drainMainQueue();
    ASSERT_TRUE(dialog());

    // The dialog page comes from the network with the chosen friends and the redirect.
    WebView *web = dialog()->webView();
    ASSERT_TRUE(waitUntil([&] { return web->pageText().contains("App Requests"); }));
    const QList<TestServerRequest> pages = network.server().requestsTo("/m/dialog/apprequests");
    ASSERT_EQ(pages.size(), 1);
    // The "to" parameter is the kept ids joined with commas.
    EXPECT_EQ(pages[0].query.queryItemValue("to", QUrl::FullyDecoded), expectedIds.join(","));
    EXPECT_EQ(pages[0].query.queryItemValue("redirect_uri", QUrl::FullyDecoded), "fbconnect://success");
    EXPECT_EQ(pages[0].query.queryItemValue("app_id"), SocialNetworkServer::kAppId);
    EXPECT_EQ(pages[0].query.queryItemValue("title", QUrl::FullyDecoded), "Invite friends");
    EXPECT_TRUE(web->pageText().contains("Measure your heart rate!"));

    // Cancel (a redirect with an error code): back to the picker.
    clickLink(web, "Cancel");
    // The cancelling redirect closes only the dialog; the picker stays presented.
    ASSERT_TRUE(waitUntil([&] { return !dialog(); }));
    EXPECT_TRUE(picker && picker->presentingViewController());

    // Send: the dialog and then the picker close.
    picker->continueButtonPressed();
    drainMainQueue();
    ASSERT_TRUE(dialog());
    web = dialog()->webView();
    ASSERT_TRUE(waitUntil([&] { return web->pageText().contains("App Requests"); }));
    clickLink(web, "Send");
    // Sending closes the dialog and then the picker, and the QPointer may already be null.
    ASSERT_TRUE(waitUntil([&] { return !picker || !picker->presentingViewController(); }));
}

TEST_F(KDSInviteFriendsPickerTest, FailedFriendsLoadLeavesAnEmptyListAndSkipAsksFirst)
{
    // With the token expired, the friends request fails and the list stays empty.
    network.expireFacebookToken("invite-token");
    // Animations and the indicator's hide delay move only with this clock: the error stays shown
    // until the test moves on, however the failed load's answer falls between the event rounds.
    AnimationClock clock;
    present(0);
    // Waits until the current activity indicator shows the failure text.
    ASSERT_TRUE(waitUntil([] {
        QPointer<ZTKActivityIndicator> hud = ZTKActivityIndicator::currentIndicator();
        return hud && hud->centerMessageLabel() && hud->subMessageLabel() && hud->subMessageLabel()->text() == "Loading Friends Failed";
    }));
    clock.run(1000); // the picker's presentation ends, so that it can be dismissed
    EXPECT_TRUE(picker->friends().isEmpty());
    // With nobody to invite, continuing opens no dialog.
    picker->continueButtonPressed();
    EXPECT_FALSE(dialog());

    picker->skipButtonPressed();
    ASSERT_TRUE(alerts->lastOpenAlert());
    EXPECT_EQ(alerts->lastOpenAlert()->title, "Are you sure?");
    EXPECT_EQ(alerts->lastOpenAlert()->buttons, (QStringList{"Skip", "Continue"}));
    // Continue in the confirmation keeps the picker; only Skip dismisses it.
    alerts->pressButtonWithTitle("Continue");
    drainMainQueue();
    EXPECT_TRUE(picker->presentingViewController()) << "Continue stays";
    picker->skipButtonPressed();
    alerts->pressButtonWithTitle("Skip");
    // The dismissal runs on the animation clock, so the clock is stepped until the picker is gone,
    // up to 5000.
    ASSERT_TRUE(clock.runUntil([&] { return !picker || !picker->presentingViewController(); }, 5000));
}

TEST_F(KDSInviteFriendsPickerTest, TheDialogCarryingTheTokenOpensOnlyOverHttps)
{
    network.setFriends(makeFriends(3));
    present(3);
    // From now on plain http is not allowed: the dialog's address (the stand-in's) is refused.
    Settings::setShared(std::make_shared<Settings>(
        Settings::merged(Settings::shared().values(), {{"social", QVariantMap{{"allowPlainHttp", false}}}})));
    // Continuing now ends in the load-failure alert instead of a dialog page.
    picker->continueButtonPressed();
    ASSERT_TRUE(waitUntil([&] { return alerts->openCount() == 1; }));
    EXPECT_EQ(alerts->lastOpenAlert()->message, "Loading Facebook invite failed. Check your internet connection or try again later.");
    // No dialog request reached the server, so the token was not sent.
    EXPECT_TRUE(network.server().requestsTo("/m/dialog/apprequests").isEmpty()) << "the token never left";
    EXPECT_TRUE(logged("is not an https address"));
    ASSERT_TRUE(waitUntil([&] { return !dialog(); }));
    EXPECT_TRUE(picker && picker->presentingViewController()) << "back to the picker";

    const struct {
        const char *url;
        bool plainHttpAllowed;
        bool opens;
    } cases[] = {
        {"https://m.example.com/dialog/apprequests?access_token=t", false, true},
        {"http://m.example.com/dialog/apprequests?access_token=t", false, false},
        {"http://m.example.com/dialog/apprequests?access_token=t", true, false},
        {"http://127.0.0.1:8080/m/dialog/apprequests?access_token=t", false, false},
        {"http://127.0.0.1:8080/m/dialog/apprequests?access_token=t", true, true},
        {"ftp://m.example.com/dialog", true, false},
    };
    for (const auto &c : cases) {
        // Each case sets the flag in the shared settings before asking.
        Settings::setShared(std::make_shared<Settings>(
            Settings::merged(Settings::shared().values(), {{"social", QVariantMap{{"allowPlainHttp", c.plainHttpAllowed}}}})));
        EXPECT_EQ(KDSInviteUtility::isSecureDialogURL(QUrl(c.url)), c.opens) << c.url << " " << c.plainHttpAllowed;
    }
}
