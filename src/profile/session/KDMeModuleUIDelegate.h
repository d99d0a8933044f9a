#pragma once
// The screen-level delegate of the session module: where the module's screens are shown. The
// module itself sends only the settings-button call, the custom title view and the new-badges
// call, all from the profile entry points; the other two calls belong to the contract for the
// owner's own use. Called on the main queue.
#include "database/gamification/KDDatabaseGamificationData.h"

#include <QList>

#include <memory>

class BadgeDetailViewController;
class KDMeModule;
class ViewController;
class View;

class KDMeModuleUIDelegate {
public:
    virtual ~KDMeModuleUIDelegate() = default;

    virtual void meModuleDisplayLoginModuleViewController(KDMeModule *module, ViewController *loginModuleViewController) = 0;
    virtual void meModuleWillDisplaySettingsViewController(KDMeModule *module, ViewController *settingsViewController) = 0;
    virtual void meModuleSettingsButtonPressed(KDMeModule *module) = 0;
    // A view for the profile screen's navigation bar; null for the plain title.
    virtual View *customNavigationBarTitleView() { return nullptr; }
    // Newly fulfilled badges, with a badge detail screen made for them (not given the badges); the
    // delegate takes the screen. A delegate that does not show new badges leaves this as it is: the
    // screen is dropped.
    virtual void meModuleDisplayNewBadgesViewController(KDMeModule *module, std::unique_ptr<BadgeDetailViewController> controller,
                                                        const QList<KDDatabaseGamificationData::Ptr> &newBadges)
    {
        Q_UNUSED(module) Q_UNUSED(controller) Q_UNUSED(newBadges)
    }
};
