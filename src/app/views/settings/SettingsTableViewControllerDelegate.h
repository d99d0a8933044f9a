#pragma once
// What the settings table tells the settings screen: a row was tapped. The screen acts on it.
#include "platform/ui/IndexPath.h"

class SettingsTableViewControllerDelegate {
public:
    virtual ~SettingsTableViewControllerDelegate() = default;
    virtual void settingsTableViewSelectedIndexPath(const IndexPath &indexPath) = 0;
};
