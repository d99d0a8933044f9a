/*
 * Tests the view-controller life cycle. Each test builds screens that add "Name.event" entries to
 * the shared journal, then drives the window, a navigation stack, a tab bar or a presentation. It
 * then compares the order of the journal entries, who owns each screen, the geometry and the
 * top-most controller. Animated changes are finished by settle(); where timing matters, the test
 * advances a fake clock and calls Animator::shared().update() and then drainMainQueue(). Screens
 * made without a parent are expected to be deleted by the container that releases them, which
 * QPointer guards detect, while a screen parented elsewhere must survive.
 */
#include "support/ScreenTestSupport.h"

#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

#include <QPointer>

namespace {

// Records what is top-most in the window when it has appeared.
class ScreenSeeingTheTop : public RecordingScreen {
public:
    using RecordingScreen::RecordingScreen;
    // Stays null until viewDidAppear runs. It then holds whatever the window reported as top-most
    // at that moment, which lets a test check that a dismissal cleared the presentation before the
    // presenter reappeared.
    ViewController *topWhenAppeared = nullptr;

protected:
    void viewDidAppear(bool animated) override
    {
        // Read before the base call, so the value is taken at the start of the appearance callback
        // and not after the base class has acted.
        topWhenAppeared = Window::topMostViewController();
        RecordingScreen::viewDidAppear(animated);
    }
};

// Adds a "loadView" entry so a test can check that loadView comes ahead of viewDidLoad in the
// journal.
class ScreenWithLoadOrder : public RecordingScreen {
public:
    using RecordingScreen::RecordingScreen;

protected:
    void loadView() override
    {
        // Recorded before the base call; for a screen named "A" the test expects the entry
        // "A.loadView" to come first, then "A.viewDidLoad".
        record(QStringLiteral("loadView"));
        RecordingScreen::loadView();
    }
};

// The view is built lazily on the first view() call. A second call returns the same pointer and
// adds no journal entries, so the view loads only once.
TEST_F(ScreenTest, ViewIsBuiltOnFirstUseWithLoadViewThenViewDidLoad)
{
    ScreenWithLoadOrder screen(QStringLiteral("A"), &journal);
    EXPECT_FALSE(screen.isViewLoaded());
    View *view = screen.view();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(screen.isViewLoaded());
    EXPECT_EQ(screen.view(), view);
    EXPECT_EQ(journal, (QStringList{"A.loadView", "A.viewDidLoad"}));
}

// A root set on a hidden window only loads its view. makeKeyAndVisible brings the will/did-appear
// calls. A root swap loads B first, then interleaves A's disappearance with B's appearance.
TEST_F(ScreenTest, RootAppearsWhenTheWindowIsShownAndOnARootSwap)
{
    auto *a = new RecordingScreen(QStringLiteral("A"), &journal);
    window->setRootViewController(a);
    EXPECT_EQ(journal, (QStringList{"A.viewDidLoad"})) << "no appearance before the window is visible";
    window->makeKeyAndVisible();
    EXPECT_EQ(journal, (QStringList{"A.viewDidLoad", "A.viewWillAppear", "A.viewDidAppear"}));

    journal.clear();
    // The guard turns null when the window deletes the old root, because the window had adopted
    // the unparented screen.
    QPointer<ViewController> oldRoot(a);
    auto *b = new RecordingScreen(QStringLiteral("B"), &journal);
    bool completed = false;
    window->setRootViewController(b, Window::Transition::CrossDissolve, 0.5, [&](bool finished) {
        completed = finished;
    });
    // settle finishes the 0.5-second cross-dissolve, so the completion has run with finished set
    // to true.
    settle();
    EXPECT_TRUE(completed);
    EXPECT_EQ(journal, (QStringList{"B.viewDidLoad", "A.viewWillDisappear", "B.viewWillAppear",
                                    "A.viewDidDisappear", "B.viewDidAppear"}));
    EXPECT_EQ(window->rootViewController(), b);
    EXPECT_TRUE(oldRoot.isNull()) << "the window released the root it had adopted";
    EXPECT_EQ(b->view()->parentWidget(), window->contentView());
    // A height of 548 is the content view's height: the 568-point window minus the 20-point status
    // bar, as ViewTest checks.
    EXPECT_EQ(b->view()->geometry(), QRect(0, 0, 320, 548));
}

// With a duration scale of 1, the 1.0-second curl is still running after the first 500 ms step and
// completes only after the second one. Both screens belong to owner, so the window must not delete
// A when it lets it go.
TEST_F(ScreenTest, CurlTransitionRunsOnTheClockAndCompletesAfterItsDuration)
{
    Animator::shared().setDurationScale(1);
    FakeClockHolder clock;
    QObject owner;
    auto *a = new RecordingScreen(QStringLiteral("A"), &journal, &owner);
    auto *b = new RecordingScreen(QStringLiteral("B"), &journal, &owner);
    window->setRootViewController(a);
    window->makeKeyAndVisible();
    journal.clear();
    bool completed = false;
    window->setRootViewController(b, Window::Transition::CurlUp, 1.0, [&](bool) { completed = true; });
    // The transition starts at once. B loads and both will-calls happen right away, while the
    // did-calls wait for the animation to end.
    EXPECT_TRUE(window->isTransitioning());
    EXPECT_EQ(journal, (QStringList{"B.viewDidLoad", "A.viewWillDisappear", "B.viewWillAppear"}));
    // Each step advances the fake clock, lets the animator sample the new time, and then runs
    // whatever was queued on the main queue.
    clock.advance(500);
    Animator::shared().update();
    drainMainQueue();
    EXPECT_FALSE(completed);
    clock.advance(500);
    Animator::shared().update();
    drainMainQueue();
    EXPECT_TRUE(completed);
    // mid(3) skips the three entries already checked when the transition began.
    EXPECT_EQ(journal.mid(3), (QStringList{"A.viewDidDisappear", "B.viewDidAppear"}));
    EXPECT_EQ(a->parent(), &owner) << "a root owned elsewhere stays alive";
}

// A push loads the new screen and interleaves the appearance calls of the two screens. The bar
// gains a back button titled with the previous screen's title, and the pushed view sits below the
// 44-point bar: 548 - 44 = 504 high. Tapping back reverses the calls, deletes the adopted screen
// and removes the back button again.
TEST_F(ScreenTest, NavigationPushAndPopCallAppearanceInOrder)
{
    auto *root = new RecordingScreen(QStringLiteral("Root"), &journal);
    auto *navigation = new NavigationController(root);
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    EXPECT_EQ(journal, (QStringList{"Root.viewDidLoad", "Root.viewWillAppear", "Root.viewDidAppear"}));
    EXPECT_EQ(navigation->navigationBar()->titleLabel()->text(), QStringLiteral("Root"));

    journal.clear();
    auto *detail = new RecordingScreen(QStringLiteral("Detail"), &journal);
    navigation->pushViewController(detail, true);
    settle();
    EXPECT_EQ(journal, (QStringList{"Detail.viewDidLoad", "Root.viewWillDisappear", "Detail.viewWillAppear",
                                    "Root.viewDidDisappear", "Detail.viewDidAppear"}));
    EXPECT_EQ(navigation->topViewController(), detail);
    EXPECT_EQ(detail->navigationController(), navigation);
    ASSERT_NE(navigation->navigationBar()->backButton(), nullptr);
    EXPECT_EQ(navigation->navigationBar()->backButton()->title(), QStringLiteral("Root"));
    EXPECT_EQ(detail->view()->geometry(), QRect(0, 0, 320, 548 - 44));
    // The covered root view is hidden, not just placed behind the detail view.
    EXPECT_FALSE(root->view()->isVisible());

    journal.clear();
    QPointer<ViewController> popped(detail);
    navigation->navigationBar()->backButton()->click();
    settle();
    EXPECT_EQ(journal, (QStringList{"Detail.viewWillDisappear", "Root.viewWillAppear", "Detail.viewDidDisappear",
                                    "Root.viewDidAppear"}));
    EXPECT_EQ(navigation->viewControllers(), (QList<ViewController *>{root}));
    EXPECT_TRUE(popped.isNull()) << "a popped screen the stack adopted is deleted";
    EXPECT_EQ(navigation->navigationBar()->backButton(), nullptr);
}

// Popping to the root from Root, Middle, Top returns the two popped screens. Only Top and Root get
// appearance calls; Middle is removed without any.
TEST_F(ScreenTest, PopToRootSkipsTheMiddleScreens)
{
    auto *root = new RecordingScreen(QStringLiteral("Root"), &journal);
    auto *navigation = new NavigationController(root);
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    navigation->pushViewController(new RecordingScreen(QStringLiteral("Middle"), &journal), false);
    navigation->pushViewController(new RecordingScreen(QStringLiteral("Top"), &journal), false);
    journal.clear();
    const auto popped = navigation->popToRootViewControllerAnimated(true);
    settle();
    EXPECT_EQ(popped.size(), 2);
    EXPECT_EQ(journal, (QStringList{"Top.viewWillDisappear", "Root.viewWillAppear", "Top.viewDidDisappear",
                                    "Root.viewDidAppear"}));
    EXPECT_EQ(navigation->viewControllers().size(), 1);
}

// Bar items follow the top screen's navigation item. A SystemDone item shows as "Done" and its
// callback runs on click. A title view replaces the title label and is centred. A pushed screen's
// left item takes the back button's place, and the title view is handed back.
TEST_F(ScreenTest, NavigationItemsShowInTheBar)
{
    auto *root = new RecordingScreen(QStringLiteral("Root"), &journal);
    auto *navigation = new NavigationController(root);
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    int rightTaps = 0;
    root->navigationItem()->setRightBarButtonItem(new BarButtonItem(BarButtonItem::SystemDone, [&] { ++rightTaps; }));
    auto *titleView = new Label();
    titleView->setText(QStringLiteral("Logo"));
    titleView->setFrame(QRect(0, 0, 80, 30));
    root->navigationItem()->setTitleView(titleView);
    NavigationBar *bar = navigation->navigationBar();
    ASSERT_NE(bar->rightButton(), nullptr);
    EXPECT_EQ(bar->rightButton()->title(), QStringLiteral("Done"));
    bar->rightButton()->click();
    EXPECT_EQ(rightTaps, 1);
    EXPECT_EQ(titleView->parentWidget(), bar);
    // Centring in a 320×44 bar: x = (320 - 80) / 2 = 120 and y = (44 - 30) / 2 = 7.
    EXPECT_EQ(titleView->geometry(), QRect(120, 7, 80, 30)) << "centred in the bar";
    // A bar too narrow for it shrinks it only while it is narrow.
    bar->setFrame(QRect(0, 0, 40, 44));
    bar->layoutIfNeeded();
    // A 40-point bar forces the 80-point title view down to at most 40. Making the bar wide again
    // restores the full 80×30 frame at the same centred position.
    EXPECT_LE(titleView->width(), 40);
    bar->setFrame(QRect(0, 0, 320, 44));
    bar->layoutIfNeeded();
    EXPECT_EQ(titleView->geometry(), QRect(120, 7, 80, 30));
    EXPECT_FALSE(bar->titleLabel()->isVisible());

    // A pushed screen with a left item shows it instead of the back button.
    auto *next = new RecordingScreen(QStringLiteral("Next"), &journal);
    next->navigationItem()->setLeftBarButtonItem(new BarButtonItem(QStringLiteral("Close")));
    navigation->pushViewController(next, false);
    EXPECT_EQ(bar->backButton(), nullptr);
    ASSERT_NE(bar->leftButton(), nullptr);
    EXPECT_EQ(bar->leftButton()->title(), QStringLiteral("Close"));
    // Once the title view leaves the bar, it has no parent widget.
    EXPECT_EQ(titleView->parentWidget(), nullptr) << "the title view went back to its item";
}

// Background images are looked up in order: first the item's own image for the state, then its own
// normal image, then the class-wide appearance image. Changes to the item show in the bar's button
// straight away.
TEST_F(ScreenTest, ABarItemsOwnBackgroundImagesComeBeforeTheAppearanceImages)
{
    // Makes a 10×10 image of one colour, so the images can be told apart by comparing them.
    auto solid = [](QColor colour) {
        QPixmap pixmap(10, 10);
        pixmap.fill(colour);
        return Image(pixmap);
    };
    const Image appearance = solid(Qt::gray), red = solid(Qt::red), pressed = solid(Qt::darkRed);
    BarButtonItem::setAppearanceBackgroundImage(appearance, BarButtonItem::Bordered, Button::Normal);
    auto *root = new RecordingScreen(QStringLiteral("Root"), &journal);
    auto *navigation = new NavigationController(root);
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    auto *item = new BarButtonItem(QStringLiteral("Filter"));
    root->navigationItem()->setRightBarButtonItem(item);
    NavigationBar *bar = navigation->navigationBar();
    EXPECT_EQ(bar->rightButton()->backgroundImageForState(Button::Normal), appearance);

    item->setBackgroundImage(red, Button::Normal);
    EXPECT_EQ(item->backgroundImageForState(Button::Normal), red);
    EXPECT_EQ(bar->rightButton()->backgroundImageForState(Button::Normal), red) << "the bar shows the change at once";
    EXPECT_EQ(bar->rightButton()->backgroundImageForState(Button::Highlighted), red) << "a state without its own: the normal one";
    item->setBackgroundImage(pressed, Button::Highlighted);
    EXPECT_EQ(bar->rightButton()->backgroundImageForState(Button::Highlighted), pressed);

    // Setting a null Image clears the item's own image for that state, so the lookup falls back to
    // the appearance image.
    item->setBackgroundImage(Image(), Button::Normal);
    item->setBackgroundImage(Image(), Button::Highlighted);
    EXPECT_TRUE(item->backgroundImageForState(Button::Normal).isNull());
    EXPECT_EQ(bar->rightButton()->backgroundImageForState(Button::Normal), appearance) << "removed: the appearance again";
    // The appearance image is class-wide, so it is cleared here to keep it from reaching later
    // tests.
    BarButtonItem::setAppearanceBackgroundImage(Image(), BarButtonItem::Bordered, Button::Normal);
}

// Only the selected tab loads when the window appears. Tapping the second tab loads it and
// interleaves the two tabs' appearance calls. Content sits above a 49-point bar at the bottom:
// content is 548 - 49 = 499 high and the bar starts at y = 499.
TEST_F(ScreenTest, TabSwitchCallsAppearanceOnBothTabs)
{
    auto *tabs = new TabBarController();
    auto *first = new RecordingScreen(QStringLiteral("First"), &journal);
    auto *second = new RecordingScreen(QStringLiteral("Second"), &journal);
    tabs->setViewControllers({first, second});
    window->setRootViewController(tabs);
    window->makeKeyAndVisible();
    EXPECT_EQ(journal, (QStringList{"First.viewDidLoad", "First.viewWillAppear", "First.viewDidAppear"}));
    EXPECT_FALSE(second->isViewLoaded()) << "an unselected tab loads on first selection";

    journal.clear();
    tabs->tabBar()->tapItem(1);
    EXPECT_EQ(journal, (QStringList{"Second.viewDidLoad", "First.viewWillDisappear", "Second.viewWillAppear",
                                    "First.viewDidDisappear", "Second.viewDidAppear"}));
    EXPECT_EQ(tabs->selectedIndex(), 1);
    EXPECT_EQ(tabs->tabBar()->selectedIndex(), 1);
    EXPECT_EQ(second->view()->geometry(), QRect(0, 0, 320, 548 - 49));
    EXPECT_EQ(tabs->tabBar()->geometry(), QRect(0, 548 - 49, 320, 49));

    journal.clear();
    tabs->setSelectedIndex(1);
    // Re-selecting the current index produces no journal entries at all.
    EXPECT_TRUE(journal.isEmpty()) << "selecting the selected tab changes nothing";
}

// Records selectedIndex() after each call to the base setter, so a test can see which selection
// paths go through this override.
class CountingTabs : public TabBarController {
public:
    QList<int> selections;
    void setSelectedIndex(int index) override
    {
        TabBarController::setSelectedIndex(index);
        // Reads the index after the base call, so an entry shows the index that resulted, not just
        // the one requested.
        selections << selectedIndex();
    }
};

// A tab-bar tap and setSelectedViewController are both expected to reach the overridden
// setSelectedIndex, recording 1 and then 0.
TEST_F(ScreenTest, EverySelectionGoesThroughTheVirtualSetter)
{
    auto *tabs = new CountingTabs();
    // No journal is passed; this test checks only the selections.
    auto *a = new RecordingScreen(QStringLiteral("A"), nullptr);
    auto *b = new RecordingScreen(QStringLiteral("B"), nullptr);
    tabs->setViewControllers({a, b});
    window->setRootViewController(tabs);
    window->makeKeyAndVisible();
    tabs->tabBar()->tapItem(1);
    tabs->setSelectedViewController(a);
    EXPECT_EQ(tabs->selections, (QList<int>{1, 0}));
}

// Tapping the tab that is already selected, while it holds a navigation stack, pops that stack
// back to its root.
TEST_F(ScreenTest, TapOnTheSelectedTabPopsItsStackToTheRoot)
{
    auto *tabs = new TabBarController();
    auto *root = new RecordingScreen(QStringLiteral("Root"), nullptr);
    auto *navigation = new NavigationController(root);
    tabs->setViewControllers({navigation, new RecordingScreen(QStringLiteral("Other"), nullptr)});
    window->setRootViewController(tabs);
    window->makeKeyAndVisible();
    navigation->pushViewController(new RecordingScreen(QStringLiteral("Deep"), nullptr), false);
    tabs->tabBar()->tapItem(0);
    settle();
    EXPECT_EQ(navigation->topViewController(), root);
}

// Home lives inside a navigation controller inside a tab controller. Presenting from Home makes
// the tab controller, the top-most container, the presenter, while Home still reports the sheet as
// presented. Dismissal reverses the appearance calls and deletes the adopted sheet.
TEST_F(ScreenTest, PresentAndDismissMakeThePresenterDisappearAndReappear)
{
    auto *tabs = new TabBarController();
    auto *home = new ScreenSeeingTheTop(QStringLiteral("Home"), &journal);
    auto *navigation = new NavigationController(home);
    tabs->setViewControllers({navigation});
    window->setRootViewController(tabs);
    window->makeKeyAndVisible();
    journal.clear();

    auto *sheet = new RecordingScreen(QStringLiteral("Sheet"), &journal);
    bool presented = false;
    home->presentViewController(sheet, true, [&] { presented = true; });
    settle();
    EXPECT_TRUE(presented);
    EXPECT_EQ(journal, (QStringList{"Sheet.viewDidLoad", "Home.viewWillDisappear", "Sheet.viewWillAppear",
                                    "Home.viewDidDisappear", "Sheet.viewDidAppear"}));
    EXPECT_EQ(tabs->presentedViewController(), sheet) << "the top-most container presents";
    EXPECT_EQ(home->presentedViewController(), sheet);
    EXPECT_EQ(sheet->presentingViewController(), tabs);
    EXPECT_EQ(sheet->view()->geometry(), QRect(0, 0, 320, 548));
    EXPECT_EQ(Window::topMostViewController(), sheet);

    journal.clear();
    QPointer<ViewController> guard(sheet);
    bool dismissed = false;
    sheet->dismissViewControllerAnimated(true, [&] { dismissed = true; });
    settle();
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(journal, (QStringList{"Sheet.viewWillDisappear", "Home.viewWillAppear", "Sheet.viewDidDisappear",
                                    "Home.viewDidAppear"}));
    EXPECT_EQ(tabs->presentedViewController(), nullptr);
    EXPECT_EQ(Window::topMostViewController(), tabs);
    // When Home's viewDidAppear ran, the top-most controller was already the tab controller, so
    // the presentation had been cleared before the presenter's appearance callbacks.
    EXPECT_EQ(home->topWhenAppeared, tabs) << "nothing is presented any more when the presenter has appeared";
    EXPECT_TRUE(guard.isNull()) << "the presenter released the screen it had adopted";
    EXPECT_TRUE(tabs->view()->isVisible());
}

// Presenting while already presenting logs a warning and does nothing else: no completion, no
// journal entries. The refused screen, which had no parent, is deleted. Presentations can be
// chained from the presented screen, and dismissing from the root removes the whole chain.
TEST_F(ScreenTest, ASecondPresentationIsRefusedWithAWarning)
{
    auto *root = new RecordingScreen(QStringLiteral("Root"), &journal);
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    auto *first = new RecordingScreen(QStringLiteral("First"), &journal);
    root->presentViewController(first, false);
    journal.clear();
    // Kept in a QPointer so the test can see that the refused screen was deleted.
    QPointer<ViewController> second(new RecordingScreen(QStringLiteral("Second"), &journal));
    bool completed = false;
    root->presentViewController(second, true, [&] { completed = true; });
    settle();
    EXPECT_FALSE(completed);
    EXPECT_TRUE(journal.isEmpty());
    EXPECT_EQ(root->presentedViewController(), first);
    EXPECT_TRUE(environment.logContains(QStringLiteral("which is already presenting")));
    EXPECT_TRUE(second.isNull()) << "the refused, unowned screen is not leaked";

    // The presented screen may present in turn; the top-most walk follows the chain.
    auto *third = new RecordingScreen(QStringLiteral("Third"), &journal);
    first->presentViewController(third, false);
    EXPECT_EQ(Window::topMostViewController(), third);
    // Dismissing from the root takes the whole chain away.
    root->dismissViewControllerAnimated(false);
    settle();
    EXPECT_EQ(Window::topMostViewController(), root);
    EXPECT_TRUE(root->isVisible());
}

// An animated presentation is still running when the dismissal is asked for. The dismissal is
// refused with an "in progress" warning, so once the presentation finishes the root is still
// presenting.
TEST_F(ScreenTest, PresentationWhileOneIsMovingIsRefused)
{
    Animator::shared().setDurationScale(1);
    FakeClockHolder clock;
    auto *root = new RecordingScreen(QStringLiteral("Root"), nullptr);
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    root->presentViewController(new RecordingScreen(QStringLiteral("A"), nullptr), true);
    root->dismissViewControllerAnimated(true);
    EXPECT_TRUE(environment.logContains(QStringLiteral("in progress")));
    clock.advance(1000);
    Animator::shared().update();
    drainMainQueue();
    EXPECT_NE(root->presentedViewController(), nullptr);
}

} // namespace
