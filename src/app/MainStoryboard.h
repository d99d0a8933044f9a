#pragma once
// The application's main storyboard, "MainStoryboard": the tab bar (the initial scene) with the
// history screen in its first tab and the measure and settings screens each at the root of a
// navigation stack in the second and third, the tour, the cross-promotion screen, the settings
// screen's scenes and segues, and the measurement detail screen with its result graphic and share
// bar; the history embeds its chart. A screen that is not built yet is a placeholder page with its
// title. Main thread only.
#include <QString>

class MainStoryboard {
public:
    static const QString kName;                          // "MainStoryboard"
    static const QString kHistoryViewControllerIdentifier;  // "HistoryViewController"
    static const QString kSettingsViewControllerIdentifier; // "SettingsViewController"
    static const QString kCrosspromoViewControllerIdentifier; // "CrosspromoViewController"

    // Registers the storyboard's scenes (once per process, or again after a registry reset).
    static void registerStoryboard();
};
