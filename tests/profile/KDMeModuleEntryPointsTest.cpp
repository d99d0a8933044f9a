// The session module's doors to the profile library: the profile screen in its kept navigation
// controller, the not-logged-in screen, the settings buttons, the achievement module and the new
// badges it reports.
#include "ProfileTestSupport.h"

#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Storyboard.h"
#include "profile/detail/BadgeDetailViewController.h"
#include "profile/gamification/KDMGamificationModule.h"
#include "profile/me/KDMNotLoggedInViewController.h"
#include "profile/me/KDMeViewController.h"
#include "profile/session/KDMeModuleUIDelegate.h"

namespace {
class RecordingUIDelegate : public KDMeModuleUIDelegate {
public:
    void meModuleDisplayLoginModuleViewController(KDMeModule *, ViewController *) override {}
    void meModuleWillDisplaySettingsViewController(KDMeModule *, ViewController *) override {}
    void meModuleSettingsButtonPressed(KDMeModule *module) override { calls << (module ? "settings" : "settings without module"); }
    View *customNavigationBarTitleView() override { return titleView; }
    void meModuleDisplayNewBadgesViewController(KDMeModule *, std::unique_ptr<BadgeDetailViewController> controller,
                                                const QList<KDDatabaseGamificationData::Ptr> &badges) override
    {
        calls << QStringLiteral("badges %1").arg(badges.size());
        shown = std::move(controller);
    }
    QStringList calls;
    View *titleView = nullptr;
    std::unique_ptr<BadgeDetailViewController> shown;
};

// Answers only what it must: new badges are not shown.
class PlainUIDelegate : public KDMeModuleUIDelegate {
public:
    void meModuleDisplayLoginModuleViewController(KDMeModule *, ViewController *) override {}
    void meModuleWillDisplaySettingsViewController(KDMeModule *, ViewController *) override {}
    void meModuleSettingsButtonPressed(KDMeModule *) override {}
};
}

class ProfileEntryPoints : public AccountTest {
protected:
    void TearDown() override
    {
        // The shared achievement module outlives the test: leave it as it was.
        const KDMGamificationModule::Ptr &shared = KDMGamificationModule::defaultModule();
        shared->setCurrentUser(nullptr);
        shared->setDelegate(nullptr);
        shared->clearCurrentData();
        Storyboard::resetRegistry();
        AccountTest::TearDown();
    }
};

TEST_F(ProfileEntryPoints, TheProfileScreenIsMadeOnceAndFollowsTheUser)
{
    auto module = makeModule();
    RecordingUIDelegate ui;
    ui.titleView = new View();
    module->setUiDelegate(&ui);
    NavigationController *dashboard = module->meDashboardViewController();
    ASSERT_TRUE(dashboard);
    EXPECT_EQ(module->meDashboardViewController(), dashboard);
    auto *screen = qobject_cast<KDMeViewController *>(dashboard->topViewController());
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->user(), module->currentUser());
    EXPECT_EQ(screen->navigationItem()->titleView(), ui.titleView);

    // Its settings button and the not-logged-in screen's button reach the UI delegate.
    screen->onSettingsButtonPressed();
    std::unique_ptr<KDMNotLoggedInViewController> notLoggedIn(module->notLoggedInViewController());
    ASSERT_TRUE(notLoggedIn);
    std::unique_ptr<KDMNotLoggedInViewController> another(module->notLoggedInViewController());
    EXPECT_NE(another, notLoggedIn); // a new one every time
    notLoggedIn->view();
    notLoggedIn->loginOrSingupButton()->click();
    EXPECT_EQ(ui.calls, (QStringList{"settings", "settings"}));

    // As a user delegate the screen hears a login.
    const quint64 ann = server.addUser(QStringLiteral("ann@example.org"), QStringLiteral("secret1"));
    module->userChangedTo(workingUser(ann, QStringLiteral("ann@example.org"), QStringLiteral("secret1")));
    ASSERT_TRUE(settleEngine());
    EXPECT_EQ(screen->user()->globalId(), ann);

    // A replacement is kept instead.
    auto *replacement = new NavigationController();
    module->setMeDashboardViewController(replacement);
    EXPECT_EQ(module->meDashboardViewController(), replacement);
    module->setUiDelegate(nullptr);
}

TEST_F(ProfileEntryPoints, TheAchievementModuleStartsOnTheSessionAndHandsOverNewBadges)
{
    auto module = makeModule();
    RecordingUIDelegate ui;
    module->setUiDelegate(&ui);
    module->enableGamificationModule();
    const KDMGamificationModule::Ptr &gamification = KDMGamificationModule::defaultModule();
    EXPECT_EQ(gamification->currentUser(), module->currentUser());
    EXPECT_EQ(gamification->networkEngine(), engine);
    ASSERT_TRUE(gamification->delegate());

    // Registered as a user delegate: a login gives it the new user.
    const quint64 ann = server.addUser(QStringLiteral("ann@example.org"), QStringLiteral("secret1"));
    module->userChangedTo(workingUser(ann, QStringLiteral("ann@example.org"), QStringLiteral("secret1")));
    ASSERT_TRUE(settleEngine());
    ASSERT_TRUE(gamification->currentUser());
    EXPECT_EQ(gamification->currentUser()->globalId(), ann);

    // New badges go to the UI delegate with a detail screen made for them; none, nothing.
    gamification->delegate()->didReceiveNewBadgesAfterSessionUpload(QList<KDDatabaseGamificationData::Ptr>());
    gamification->delegate()->didReceiveNewBadgesAfterSessionUpload(std::nullopt);
    EXPECT_TRUE(ui.calls.isEmpty());
    const QList<KDDatabaseGamificationData::Ptr> badges{KDDatabaseGamificationData::createEntity()};
    gamification->delegate()->didReceiveNewBadgesAfterSessionUpload(badges);
    EXPECT_EQ(ui.calls, QStringList{"badges 1"});
    ASSERT_TRUE(ui.shown);
    EXPECT_TRUE(ui.shown->gamificationDataItems().isEmpty()); // given no data of its own

    // A UI delegate that does not show new badges gets nothing (the screen made for it is dropped).
    PlainUIDelegate plain;
    module->setUiDelegate(&plain);
    gamification->delegate()->didReceiveNewBadgesAfterSessionUpload(badges);
    module->setUiDelegate(nullptr);
    module.reset();
    EXPECT_FALSE(gamification->delegate()); // the module went: no delegate left behind
}
