/*
 * Shows the accounts screen before the application when the command line asks for it. The window
 * is built, and the screen's Done handler is wired to the caller's continuation before the window
 * is shown.
 */
#include "app/SocialAccountsLaunch.h"

#include "platform/ConsoleLog.h"
#include "platform/ui/Window.h"
#include "social/accounts/SocialAccountsViewController.h"

#include <QPointer>

const QString SocialAccountsLaunch::kOption = QStringLiteral("--social-accounts");

bool SocialAccountsLaunch::isRequested(const QStringList &arguments)
{
    return arguments.contains(kOption);
}

Window *SocialAccountsLaunch::show(std::function<void()> then)
{
    auto *window = new Window();
    auto *screen = new SocialAccountsViewController();
    // The guard lets Done find the window already destroyed without touching freed memory; hide
    // and deleteLater run only while it lives.
    QPointer<Window> guarded = window;
    screen->setDoneHandler([guarded, then = std::move(then)] {
        // The application's window shows before this one goes, so that the application never
        // stands without a window.
        then();
        if (guarded) {
            guarded->hide();
            guarded->deleteLater();
        }
    });
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    ConsoleLog::log(QStringLiteral("Social accounts: the accounts screen comes first; Done goes on to the application"));
    return window;
}
