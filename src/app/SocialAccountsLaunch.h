#pragma once
// `--social-accounts`: the "Social Accounts" screen (our stand-in for the platform's account
// settings) shown on its own in the phone window before the application launches, so that a person
// can add a Facebook or Twitter account, or change an application's access, first. Its Done goes on
// to the launch in the same process (credentials kept in memory only stay usable).
// Main thread only.
#include <QStringList>

#include <functional>

class Window;

class SocialAccountsLaunch {
public:
    static const QString kOption; // "--social-accounts"

    static bool isRequested(const QStringList &arguments);
    // Shows the accounts screen in a window of its own and answers the window. Done runs `then`
    // (which shows the application's window), then hides the accounts window and lets it go.
    static Window *show(std::function<void()> then);
};
