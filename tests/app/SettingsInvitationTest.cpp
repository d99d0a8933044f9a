// The settings rows that invite friends: via Facebook (a login with the default options, then the
// friend picker presented by the tab bar; nothing after a failed login), against the networks'
// stand-in on 127.0.0.1.
#include "SettingsTestSupport.h"

#include "../social/SocialTestSupport.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/FakeAlertPresenter.h"
#include "social/invite/KDSInviteFriendsPickerViewController.h"
#include "social/login/KDSLogin.h"

class SettingsInvitationTest : public SettingsScreenTest {
protected:
    // Installs the network server and swaps in the test's prompter and alert presenter, keeping
    // the previous ones for the destructor. It then sets the default Facebook login options: app
    // id, email permission and an only-me audience.
    SettingsInvitationTest()
    {
        network.install();
        m_previousPrompter = SocialAccessPrompter::setShared(prompter);
        m_previousAlerts = AlertPresenter::setShared(alerts);
        KDSLogin::setDefaultOptions({{KDSLoginOptionFacebookAppIdKey, SocialNetworkServer::kAppId},
                                     {KDSLoginOptionFacebookPermissionsKey, QStringList{QStringLiteral("email")}},
                                     {KDSLoginOptionFacebookAudienceKey, KDSLoginOptionFacebookAudienceOnlyMe}},
                                    KDSSocialCommunityTypeFacebook);
    }
    ~SettingsInvitationTest() override
    {
        // The window goes and the main queue is drained before the shared objects are restored, so
        // pending work still runs against the test's prompter and alerts.
        window.reset();
        drainMainQueue();
        SocialAccessPrompter::setShared(m_previousPrompter);
        AlertPresenter::setShared(m_previousAlerts);
    }

    // Steps the fake clock while the main queue turns, until `condition` holds (10 s of real time at most).
    bool settleUntil(const std::function<bool()> &condition)
    {
        // Each poll advances the fake clock 16 ms and updates the animator before testing, so
        // animations progress while waiting.
        return waitUntil([&] {
            clock.advance(16);
            Animator::shared().update();
            return condition();
        }, 10000);
    }

    KDSInviteFriendsPickerViewController *picker() const
    {
        // Null unless the tab bar presents a friend picker.
        return qobject_cast<KDSInviteFriendsPickerViewController *>(tabs->presentedViewController());
    }

    SocialNetworkServer network;
    std::shared_ptr<ScriptedPrompter> prompter = std::make_shared<ScriptedPrompter>();
    std::shared_ptr<FakeAlertPresenter> alerts = std::make_shared<FakeAlertPresenter>();

private:
    std::shared_ptr<SocialAccessPrompter> m_previousPrompter;
    std::shared_ptr<AlertPresenter> m_previousAlerts;
};

TEST_F(SettingsInvitationTest, FacebookLoginThenTheTabBarPresentsTheFriendPicker)
{
    // The server accepts the token and the account store holds it, so the login succeeds, and the
    // picker must carry that same token.
    network.addFacebookToken(QStringLiteral("invite-token"));
    SocialAccountStore::create()->addAccount(SocialAccountType::Facebook, QStringLiteral("ann"), {QStringLiteral("invite-token"), QString()});
    open();
    // The invite row is tapped; the clicked event is its only event at this point.
    tableView()->tapRowAtIndexPath({1, 1});
    EXPECT_EQ(SnapshotEvents::shared().names(), QStringList{"Settings.InviteFacebook.Clicked"});
    ASSERT_TRUE(settleUntil([&] { return picker() != nullptr; }));
    EXPECT_EQ(picker()->title(), QStringLiteral("Invite friends"));
    EXPECT_EQ(picker()->message(), QStringLiteral("Measure your hear rate with the camera of your phone!"));
    EXPECT_EQ(picker()->hint(), QStringLiteral("Show your friends that it is possible to measure your heart rate with a smartphone"));
    EXPECT_EQ(picker()->accessToken(), QStringLiteral("invite-token"));
    // The login asks the prompter for account access exactly once.
    ASSERT_EQ(prompter->asked.size(), 1) << "the login asked for access to the account";
}

TEST_F(SettingsInvitationTest, AFailedFacebookLoginEndsTheActionSilently)
{
    open(); // no Facebook account on this machine
    tableView()->tapRowAtIndexPath({1, 1});
    // The login's own warning is all that shows.
    ASSERT_TRUE(settleUntil([&] { return !alerts->shownAlerts().isEmpty(); }));
    // 30 further steps of 16 ms (480 ms), with the queue drained each time, give a late
    // presentation time to appear before asserting that none did.
    for (int i = 0; i < 30; ++i) {
        clock.advance(16);
        Animator::shared().update();
        drainMainQueue();
    }
    EXPECT_EQ(tabs->presentedViewController(), nullptr);
    EXPECT_EQ(SnapshotEvents::shared().names(), QStringList{"Settings.InviteFacebook.Clicked"});
}
