/*
 * Registers the named storyboard with one factory per scene, and each factory builds a fresh
 * controller for its identifier. storyboard() registers again before every lookup by name, so
 * callers always find the name registered.
 */
#include "profile/me/KDMeStoryboard.h"

#include "platform/ui/Storyboard.h"
#include "profile/me/KDMNotLoggedInViewController.h"
#include "profile/me/KDMeViewController.h"
#include "profile/settings/KDMSettingsViewController.h"
#include "profile/settings/KDMSocialSettingsViewController.h"
#include "profile/settings/KDMUserSettingsViewController.h"

const QString KDMeStoryboard::kName = QStringLiteral("KDMe");
const QString KDMeStoryboard::kSettingsViewControllerIdentifier = QStringLiteral("KDMSettingsViewController");
const QString KDMeStoryboard::kSocialSettingsViewControllerIdentifier = QStringLiteral("KDMSocialSettingsViewController");
const QString KDMeStoryboard::kUserSettingsViewControllerIdentifier = QStringLiteral("KDMUserSettingsViewController");

void KDMeStoryboard::registerStoryboard()
{
    // The factories ignore the storyboard argument and create their controllers without a parent.
    Storyboard::registerStoryboard(kName, [](Storyboard &board) {
        board.addScene(KDMeViewController::kStoryboardIdentifier, [](Storyboard &) { return new KDMeViewController(); });
        board.addScene(KDMNotLoggedInViewController::kStoryboardIdentifier, [](Storyboard &) { return new KDMNotLoggedInViewController(); });
        board.addScene(kSettingsViewControllerIdentifier, [](Storyboard &) { return new KDMSettingsViewController(); });
        board.addScene(kSocialSettingsViewControllerIdentifier, [](Storyboard &) { return new KDMSocialSettingsViewController(); });
        board.addScene(kUserSettingsViewControllerIdentifier, [](Storyboard &) { return new KDMUserSettingsViewController(); });
    });
}

std::shared_ptr<Storyboard> KDMeStoryboard::storyboard()
{
    // This runs on every lookup rather than once, so the registration is repeated each time.
    registerStoryboard();
    return Storyboard::storyboardWithName(kName);
}
