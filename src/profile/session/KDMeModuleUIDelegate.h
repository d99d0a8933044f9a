#pragma once
// The screen-level delegate of the session module: where the module's screens are shown. The
// module itself sends only the settings-button call, the custom title view and the new-badges
// call, all from the profile entry points; the other two calls belong to the contract for the
// owner's own use. Called on the main queue.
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
};
