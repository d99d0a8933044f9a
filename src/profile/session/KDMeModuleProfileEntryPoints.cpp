// The session module's doors to the profile library: the profile screen in its navigation
// controller, the not-logged-in screen, the achievement module, the settings buttons of those
// screens and the new badges the achievement module found.
#include "profile/session/KDMeModule.h"

#include "platform/DeviceProfile.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Storyboard.h"
#include "profile/detail/BadgeDetailViewController.h"
#include "profile/gamification/KDMGamificationModule.h"
#include "profile/me/KDMNotLoggedInViewController.h"
#include "profile/me/KDMeStoryboard.h"
#include "profile/me/KDMeViewController.h"
#include "profile/session/KDMeModuleUIDelegate.h"

// What the module keeps for its profile doors, and the delegate calls of the profile screens and
// the achievement module, which it forwards to the module's UI delegate.
class KDMeModuleProfileParts : public KDMeViewControllerDelegate,
                               public KDMNotLoggedInViewControllerDelegate,
                               public KDMGamificationModuleDelegate {
public:
    // The module pointer is not owned.
    explicit KDMeModuleProfileParts(KDMeModule *module) : m_module(module) {}
    ~KDMeModuleProfileParts() override
    {
        // The shared achievement module's delegate is cleared only while it still points here; a
        // delegate set elsewhere is left.
        const KDMGamificationModule::Ptr &gamification = KDMGamificationModule::defaultModule();
        if (gamification->delegate() == this)
            gamification->setDelegate(nullptr);
        // The QPointer reads null when the dashboard is already deleted, and deleting null does
        // nothing.
        delete dashboard.data();
    }

    // Both the settings button and the login-or-signup button forward to the same UI delegate
    // call.
    void meViewControllerSettingsButtonPressed(KDMeViewController *) override { settingsButtonPressed(); }
    void notLoggedInViewControllerloginOrSingupButtonPressed(KDMNotLoggedInViewController *) override { settingsButtonPressed(); }

    void didReceiveNewBadgesAfterSessionUpload(const std::optional<QList<KDDatabaseGamificationData::Ptr>> &badges) override
    {
        // No list, or an empty one, shows nothing.
        if (!badges || badges->isEmpty())
            return;
        // A new controller is made each time and its ownership moves to the UI delegate. Without a
        // UI delegate, it is destroyed when this scope ends.
        auto controller = std::make_unique<BadgeDetailViewController>();
        controller->setObjectName(BadgeDetailViewController::kNibName);
        if (KDMeModuleUIDelegate *ui = m_module->uiDelegate())
            ui->meModuleDisplayNewBadgesViewController(m_module, std::move(controller), *badges);
    }

    QPointer<NavigationController> dashboard;

private:
    void settingsButtonPressed()
    {
        if (KDMeModuleUIDelegate *ui = m_module->uiDelegate())
            ui->meModuleSettingsButtonPressed(m_module);
    }

    KDMeModule *m_module;
};

KDMeModuleProfileParts &KDMeModule::profileParts()
{
    // The parts are made on first use and kept for later calls.
    if (!m_profileParts)
        m_profileParts = std::make_shared<KDMeModuleProfileParts>(this);
    return *m_profileParts;
}

NavigationController *KDMeModule::meDashboardViewController()
{
    KDMeModuleProfileParts &parts = profileParts();
    // The kept navigation controller is returned while it is still alive. Once it is deleted, the
    // next call builds a new one.
    if (parts.dashboard)
        return parts.dashboard;
    // There is no tablet idiom on this platform: the phone storyboard serves every device.
    auto *screen = qobject_cast<KDMeViewController *>(
        KDMeStoryboard::storyboard()->instantiateViewControllerWithIdentifier(KDMeViewController::kStoryboardIdentifier));
    // The result is null when the storyboard produces no screen of this type, and then nothing is
    // kept.
    if (!screen)
        return nullptr;
    screen->setUser(m_currentUser);
    screen->setDelegate(&parts);
    // The screen's user delegate joins on a later main-queue turn, so it misses notices queued
    // before this call.
    addUserDelegate(screen->userDelegate());
    parts.dashboard = new NavigationController(screen);
    if (m_uiDelegate) {
        // The title view comes from the UI delegate when one is set and it supplies a view.
        if (View *titleView = m_uiDelegate->customNavigationBarTitleView())
            screen->navigationItem()->setTitleView(titleView);
    }
    return parts.dashboard;
}

void KDMeModule::setMeDashboardViewController(NavigationController *controller)
{
    KDMeModuleProfileParts &parts = profileParts();
    // Passing the kept controller again does nothing. Passing null deletes the old controller and
    // keeps none.
    if (parts.dashboard == controller)
        return;
    delete parts.dashboard.data();
    parts.dashboard = controller;
}

KDMNotLoggedInViewController *KDMeModule::notLoggedInViewController()
{
    auto *screen = qobject_cast<KDMNotLoggedInViewController *>(
        KDMeStoryboard::storyboard()->instantiateViewControllerWithIdentifier(KDMNotLoggedInViewController::kStoryboardIdentifier));
    // When no screen is produced, null is returned with no delegate set.
    if (screen)
        screen->setDelegate(&profileParts());
    return screen;
}

void KDMeModule::enableGamificationModule()
{
    const KDMGamificationModule::Ptr &gamification = KDMGamificationModule::defaultModule();
    // The achievement module gets the current user, its delegate and the engine first. It joins
    // the user delegates last, on a later main-queue turn.
    gamification->setCurrentUser(m_currentUser);
    gamification->setDelegate(&profileParts());
    gamification->setNetworkEngine(m_networkEngine);
    addUserDelegate(gamification);
}
