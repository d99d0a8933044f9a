#pragma once
// What the settings screen asks of the application: show the login. The application logs the
// current user out of the session (which only forgets an anonymous local user) and shows the login
// screen; the login button and the logout button both ask this.
class SettingsViewController;

class SettingsViewControllerDelegate {
public:
    virtual ~SettingsViewControllerDelegate() = default;
    virtual void settingsViewControllerAsksToShowLogin(SettingsViewController &settings) = 0;
};
