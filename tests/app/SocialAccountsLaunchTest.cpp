// `--social-accounts`: the accounts screen first, on its own; its Done goes on to the application.
#include "app/SocialAccountsLaunch.h"
#include "platform/ui/Window.h"
#include "social/accounts/SocialAccountsViewController.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QPointer>

#include <gtest/gtest.h>

TEST(SocialAccountsLaunch, TheAccountsComeFirstAndDoneGoesOnToTheApplication)
{
    TestEnvironment environment;
    // The flag is found wherever it sits among the other arguments.
    EXPECT_TRUE(SocialAccountsLaunch::isRequested({"pulsory", "--short-screen", "--social-accounts"}));
    EXPECT_FALSE(SocialAccountsLaunch::isRequested({"pulsory", "--short-screen"}));

    int launches = 0;
    // The callback counts how often the application would be launched.
    QPointer<Window> window = SocialAccountsLaunch::show([&] { ++launches; });
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(Window::keyWindow(), window.data());
    auto *screen = qobject_cast<SocialAccountsViewController *>(window->rootViewController());
    ASSERT_TRUE(screen);
    EXPECT_EQ(launches, 0) << "nothing of the application before Done";
    EXPECT_TRUE(environment.logContains("the accounts screen comes first"));

    // Done must launch the application exactly once and hide the accounts window.
    screen->done();
    EXPECT_EQ(launches, 1);
    EXPECT_TRUE(window && window->isHidden());
    // The window is deleted later through a deferred delete; sending those events lets the
    // QPointer turn null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window) << "the accounts window goes";
}
