/*
 * Registers the scene factories of the storyboard named "MainStoryboard" with the platform
 * Storyboard and makes the tab bar its initial scene. The tab bar's factory builds its three tabs
 * by asking the same storyboard for the history, measure and settings scenes by identifier, so
 * those identifiers must name scenes registered on this board.
 */
#include "app/MainStoryboard.h"

#include "app/detail/MeasureDetailViewController.h"
#include "app/history/HistoryViewController.h"
#include "app/measure/MeasureViewController.h"
#include "app/views/crosspromo/CrosspromoViewController.h"
#include "app/views/settings/SettingsViewController.h"
#include "app/views/tabbar/MainTabBarController.h"
#include "app/views/tour/TourViewController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"

const QString MainStoryboard::kName = QStringLiteral("MainStoryboard");
const QString MainStoryboard::kHistoryViewControllerIdentifier = QStringLiteral("HistoryViewController");
const QString MainStoryboard::kSettingsViewControllerIdentifier = QStringLiteral("SettingsViewController");
const QString MainStoryboard::kCrosspromoViewControllerIdentifier = QStringLiteral("CrosspromoViewController");


void MainStoryboard::registerStoryboard()
{
    Storyboard::registerStoryboard(kName, [](Storyboard &board) {
        MeasureViewController::registerScenes(board);
        board.addScene(TourViewController::kStoryboardIdentifier, [](Storyboard &) { return new TourViewController(); });
        board.addScene(kCrosspromoViewControllerIdentifier, [](Storyboard &) { return new CrosspromoViewController(); });
        SettingsViewController::registerScenes(board);
        MeasureDetailViewController::registerScenes(board);
        HistoryViewController::registerScenes(board);
        board.addScene(MainTabBarController::kStoryboardIdentifier, [](Storyboard &storyboard) {
            auto *tabs = new MainTabBarController();
            // Tab order is history, measure, settings; only the measure and settings screens get
            // their own navigation stack, which is what lets the measure tab be shown at the root
            // of its stack.
            tabs->setViewControllers({
                storyboard.instantiateViewControllerWithIdentifier(kHistoryViewControllerIdentifier),
                new NavigationController(storyboard.instantiateViewControllerWithIdentifier(MeasureViewController::kStoryboardIdentifier)),
                new NavigationController(storyboard.instantiateViewControllerWithIdentifier(kSettingsViewControllerIdentifier)),
            });
            return tabs;
        });
        // Instantiating the storyboard without an identifier yields this tab bar controller.
        board.setInitialScene(MainTabBarController::kStoryboardIdentifier);
    });
}
