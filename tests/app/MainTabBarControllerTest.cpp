// The application's tab bar in the window: its tabs from the main storyboard, the raised centre
// button's place for pictures of every height, and the button following the measure tab whatever
// selects it. Saves PNGs of the window at both phone sizes.
#include "app/views/tabbar/MainTabBarController.h"

#include "ViewTestSupport.h"
#include "app/MainStoryboard.h"
#include "app/history/HistoryViewController.h"
#include "platform/DeviceProfile.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TabBarItem.h"
#include "platform/ui/Window.h"
#include "stylesheet/KDStyleSheet.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QTest>

namespace {
// A solid picture of the given size; only its size matters to where the centre button goes.
Image blankImage(int width, int height)
{
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::red);
    return Image(pixmap);
}
}

class MainTabBarControllerTest : public ::testing::Test {
protected:
    MainTabBarControllerTest()
    {
        // Each test starts from a fresh registry holding only the main storyboard.
        Storyboard::resetRegistry();
        MainStoryboard::registerStoryboard();
        KDStyleSheet::setGlobalStyleSheet(KDStyleSheet::styleSheetWithContentsOfFile(QStringLiteral("heartrate")));
    }
    ~MainTabBarControllerTest() override
    {
        // The window goes first, while the style sheet and profile it was built under are still in
        // place.
        window.reset();
        KDStyleSheet::setGlobalStyleSheet(previousSheet);
        DeviceProfile::setCurrent(savedProfile);
        Storyboard::resetRegistry();
    }

    // The window on a phone of `height` points, showing the storyboard's initial screen.
    MainTabBarController *open(int height = 568)
    {
        // Only the screen height changes; the width stays 320.
        DeviceProfile profile = savedProfile;
        profile.screenSizePoints = QSize(320, height);
        DeviceProfile::setCurrent(profile);
        // Each call makes a new window, and the assignment destroys the old one.
        window = std::make_unique<Window>();
        auto *tabs = qobject_cast<MainTabBarController *>(
            Storyboard::storyboardWithName(MainStoryboard::kName)->instantiateInitialViewController());
        window->setRootViewController(tabs);
        window->makeKeyAndVisible();
        drainMainQueue();
        return tabs;
    }

    TestEnvironment environment;
    AnimationClock animations;
    // Members are initialised before the constructor body runs, so these hold the profile and
    // sheet from before this fixture changed them.
    const DeviceProfile savedProfile = DeviceProfile::current();
    const std::shared_ptr<KDStyleSheet> previousSheet = KDStyleSheet::globalStyleSheet();
    std::unique_ptr<Window> window;
};

TEST_F(MainTabBarControllerTest, ThreeTabsStartingOnMeasureWithTheRaisedButtonAtTheBottom)
{
    for (int height : {568, 480}) {
        MainTabBarController *tabs = open(height);
        ASSERT_NE(tabs, nullptr);
        const int content = height - 20; // below the status bar
        EXPECT_EQ(tabs->view()->frame(), QRect(0, 0, 320, content));
        // The 49-point bar sits on the bottom: 548 - 49 = 499 on the taller phone.
        EXPECT_EQ(tabs->tabBar()->frame(), QRect(0, content - 49, 320, 49));
        // The 76 x 58 picture stands 9 points above the bar and ends with it.
        EXPECT_EQ(tabs->measurementButton()->frame(), QRect(122, content - 58, 76, 58)) << height;
        // A child of the controller's view, not of the bar, so it can rise above the bar.
        EXPECT_EQ(tabs->measurementButton()->parentWidget(), tabs->view());
        EXPECT_EQ(tabs->selectedIndex(), MainTabBarController::getMeasureViewControllerIndex());
        EXPECT_TRUE(tabs->measurementButton()->isSelected());
        screenshot(*window, QStringLiteral("tab_bar_measure_%1").arg(height));
        // The history tab is shown for the second picture.
        tabs->setSelectedIndex(MainTabBarController::getHistoryViewControllerIndex());
        screenshot(*window, QStringLiteral("tab_bar_history_%1").arg(height));
    }
}

TEST_F(MainTabBarControllerTest, TabsComeFromTheStoryboardWithTheirTitlesAndPictures)
{
    MainTabBarController *tabs = open();
    // The indices are fixed at history 0, measure 1 and settings 2. Only measure and settings come
    // wrapped in navigation controllers.
    EXPECT_EQ(MainTabBarController::getHistoryViewControllerIndex(), 0);
    EXPECT_EQ(MainTabBarController::getMeasureViewControllerIndex(), 1);
    EXPECT_EQ(MainTabBarController::getSettingsViewControllerIndex(), 2);
    const QList<ViewController *> screens = tabs->viewControllers();
    ASSERT_EQ(screens.size(), 3);
    EXPECT_EQ(screens[0]->storyboardIdentifier(), "HistoryViewController");
    auto *measure = qobject_cast<NavigationController *>(screens[1]);
    auto *settings = qobject_cast<NavigationController *>(screens[2]);
    ASSERT_TRUE(measure && settings);
    EXPECT_EQ(measure->topViewController()->storyboardIdentifier(), "MeasureViewController");
    EXPECT_EQ(settings->topViewController()->storyboardIdentifier(), "SettingsViewController");
    auto *history = qobject_cast<HistoryViewController *>(screens[0]);
    ASSERT_NE(history, nullptr);
    // The view is loaded before its title item is read.
    history->loadViewIfNeeded();
    EXPECT_EQ(history->titleNavigationItem()->title(), "History");

    const QStringList titles{"History", "Measure", "Settings"};
    const QStringList pictures{"history", "measurelite", "settings"};
    for (int i = 0; i < 3; ++i) {
        TabBarItem *item = tabs->tabBar()->items().at(i);
        EXPECT_EQ(item->title(), titles[i]);
        EXPECT_TRUE(item->hasFinishedImages());
        // Each tab's pictures are its base name with _active when selected and _inactive
        // otherwise. The measure tab uses measurelite, while the raised button uses measure.
        EXPECT_EQ(item->selectedImage().name(), Image::named(pictures[i] + "_active").name());
        EXPECT_EQ(item->image().name(), Image::named(pictures[i] + "_inactive").name());
        EXPECT_FALSE(item->image().isNull()) << i;
    }
    EXPECT_FALSE(tabs->tabBar()->backgroundImage().isNull());
    EXPECT_EQ(tabs->measurementButton()->backgroundImageForState(Button::Normal).name(), Image::named("measure_inactive").name());
    // The button's active picture is set for the selected and highlighted states together.
    EXPECT_EQ(tabs->measurementButton()->backgroundImageForState(Button::Selected | Button::Highlighted).name(),
              Image::named("measure_active").name());
}

TEST_F(MainTabBarControllerTest, CentreButtonSticksOutByTheDifferenceOrIsCentredOnTheBar)
{
    MainTabBarController *tabs = open();
    struct Case {
        QSize picture;
        QRect expected; // the bar is (0, 499, 320, 49)
    };
    // x is (320 - width) / 2. A picture lower than the bar is centred on it, so 499 + (49 - 30) /
    // 2 = 508.5 rounds to 509. One at least as high ends at the bar's bottom, 548, so 548 - 75 =
    // 473.
    const Case cases[] = {
        {{40, 30}, {140, 509, 40, 30}},  // lower than the bar: centred on it
        {{60, 48}, {130, 500, 60, 48}},  // half a point lower: rounded down the screen
        {{60, 49}, {130, 499, 60, 49}},  // as high as the bar: on it
        {{76, 58}, {122, 490, 76, 58}},  // 9 points higher: 9 points above it
        {{90, 75}, {115, 473, 90, 75}},
    };
    for (const Case &c : cases) {
        tabs->addCenterButtonWithImage(blankImage(c.picture.width(), c.picture.height()),
                                       blankImage(c.picture.width(), c.picture.height()));
        EXPECT_EQ(tabs->measurementButton()->frame(), c.expected) << c.picture.height();
        // Adding again replaces the button, so one button stays a direct child of the view.
        EXPECT_EQ(tabs->view()->findChildren<Button *>(Qt::FindDirectChildrenOnly).size(), 1);
    }
    // A new height of the screen keeps the rule.
    tabs->view()->setFrame(QRect(0, 0, 320, 460));
    // The bar now ends at 460, so y is 460 - 75 = 385 and x is unchanged.
    EXPECT_EQ(tabs->measurementButton()->frame(), QRect(115, 385, 90, 75));
}

TEST_F(MainTabBarControllerTest, TheButtonIsSelectedExactlyWhenTheMeasureTabIs)
{
    MainTabBarController *tabs = open();
    Button *button = tabs->measurementButton();
    // The tab's own controller at index 1, the navigation controller, not the measure screen
    // inside it.
    ViewController *measure = tabs->viewControllers().at(1);
    struct Step {
        QString what;
        std::function<void()> act;
        int index;
    };
    const Step steps[] = {
        {"tap on the history tab", [&] { tabs->tabBar()->tapItem(0); }, 0},
        {"centre button", [&] { button->click(); }, 1},
        {"settings by code", [&] { tabs->setSelectedIndex(2); }, 2},
        {"measure screen by code", [&] { tabs->setSelectedViewController(measure); }, 1},
        {"history by code", [&] { tabs->setSelectedViewController(tabs->viewControllers().at(0)); }, 0},
        {"tap on the measure tab", [&] { tabs->tabBar()->tapItem(1); }, 1},
        {"tap on the settings tab", [&] { tabs->tabBar()->tapItem(2); }, 2},
        // A click on the part of the button that stands above the bar reaches the button.
        {"click above the bar", [&] { QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(38, 4)); }, 1},
    };
    for (const Step &step : steps) {
        step.act();
        EXPECT_EQ(tabs->selectedIndex(), step.index) << step.what.toStdString();
        // The button's selection follows the selected index whatever changed it: a tap, a click or
        // code.
        EXPECT_EQ(button->isSelected(), step.index == 1) << step.what.toStdString();
        // The selected screen's view is shown after each step.
        EXPECT_EQ(tabs->selectedViewController()->view()->isVisible(), true) << step.what.toStdString();
    }
    // Point 38, 4 is the button's horizontal middle, 4 points below its top, inside the 9 points
    // that stand above the bar. widgetAt confirms no other widget covers it there.
    EXPECT_EQ(QApplication::widgetAt(button->mapToGlobal(QPoint(38, 4))), button);
}
