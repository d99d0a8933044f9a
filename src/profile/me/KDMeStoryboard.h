#pragma once
// The profile library's storyboard "KDMe": the scenes of its own screens (the profile screen, the
// not-logged-in screen and the settings screens), made by identifier. The
// library registers it itself on first use (`storyboard()`), so callers need no set-up. Main
// thread only.
#include <QString>

#include <memory>

class Storyboard;

class KDMeStoryboard {
public:
    static const QString kName;                              // "KDMe"
    static const QString kSettingsViewControllerIdentifier;  // "KDMSettingsViewController"
    static const QString kSocialSettingsViewControllerIdentifier; // "KDMSocialSettingsViewController"
    static const QString kUserSettingsViewControllerIdentifier;   // "KDMUserSettingsViewController"

    // Registers the storyboard (again after a registry reset) and answers it.
    static std::shared_ptr<Storyboard> storyboard();
    static void registerStoryboard();
};
