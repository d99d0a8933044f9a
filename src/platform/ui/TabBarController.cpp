/*
 * Keeps the tabs as QPointers; m_selected indexes the list of live tabs that viewControllers()
 * returns. loadView builds a root view holding a content area and the tab bar, and
 * viewDidLayoutSubviews puts the bar along the bottom and the content above it. Every change of
 * the selected tab ends in showSelected, which loads the arriving view, sends appearance calls
 * only while on screen, and shows the arriving view and hides the leaving one. Taps come from the
 * bar through the virtual tabTapped.
 */
#include "platform/ui/TabBarController.h"

#include "platform/MainQueue.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TabBarItem.h"
#include "platform/ui/View.h"

TabBarController::TabBarController(QObject *parent)
    : ViewController(parent)
{
}

TabBarController::~TabBarController() = default;

void TabBarController::loadView()
{
    auto *root = new View();
    root->setBackgroundColor(Qt::black);
    m_content = new View(root);
    m_content->setObjectName(QStringLiteral("TabBarController.content"));
    m_tabBar = new TabBar(root);
    // Goes through the virtual tabTapped, so a subclass's override receives taps.
    connect(m_tabBar, &TabBar::itemTapped, this, [this](int index) { tabTapped(index); });
    setView(root);
    QList<TabBarItem *> items;
    for (ViewController *c : viewControllers())
        items << c->tabBarItem();
    m_tabBar->setItems(items);
    m_tabBar->setSelectedIndex(m_selected);
    // Only the selected tab's view is added now; the others are added by showSelected when they
    // are first selected.
    if (ViewController *selected = selectedViewController())
        m_content->addSubview(selected->view());
}

TabBar *TabBarController::tabBar()
{
    // m_tabBar is created only in loadView, so the view is asked to load first.
    loadViewIfNeeded();
    return m_tabBar;
}

void TabBarController::viewDidLayoutSubviews()
{
    // Nothing to lay out before loadView has run.
    if (!m_tabBar)
        return;
    const QRect bounds = view()->bounds();
    m_tabBar->setFrame(QRect(0, bounds.height() - TabBar::kHeight, bounds.width(), TabBar::kHeight));
    // With bounds 320 x 480 the bar occupies y 431 to 480 and the content gets the top 431 points;
    // the qMax keeps the content height from going negative in a view shorter than the bar.
    m_content->setFrame(QRect(0, 0, bounds.width(), qMax(0, bounds.height() - TabBar::kHeight)));
    if (ViewController *selected = selectedViewController()) {
        // Only a loaded view is resized, so layout does not force the selected tab to load.
        if (selected->isViewLoaded())
            selected->view()->setFrame(m_content->bounds());
    }
}

QList<ViewController *> TabBarController::viewControllers() const
{
    QList<ViewController *> list;
    for (const auto &c : m_tabs) {
        // Tabs deleted elsewhere are skipped, so indexes into this list can differ from those of
        // m_tabs.
        if (c)
            list << c;
    }
    return list;
}

void TabBarController::setViewControllers(const QList<ViewController *> &controllers)
{
    ViewController *previous = selectedViewController();
    for (ViewController *c : viewControllers()) {
        if (!controllers.contains(c)) {
            // A removed tab that was selected and visible gets its disappear calls now, because it
            // will not be passed to showSelected.
            if (c == previous && isVisible()) {
                c->beginAppearanceTransition(false, false);
                c->endAppearanceTransition();
            }
            if (c->isViewLoaded())
                c->view()->removeFromSuperview();
            c->willMoveToParentViewController(nullptr);
            c->removeFromParentViewController();
            if (c == previous)
                previous = nullptr;
        }
    }
    m_tabs.clear();
    for (ViewController *c : controllers) {
        // Tabs that are already children are not added again.
        if (c->parentViewController() != this) {
            addChildViewController(c);
            c->didMoveToParentViewController(this);
        }
        m_tabs << c;
    }
    // The index stays when it is still valid, otherwise it goes to the first tab, or -1 with no
    // tabs: with 3 tabs and index 2 selected, a new list of 2 tabs selects index 0.
    if (m_selected < 0 || m_selected >= m_tabs.size())
        m_selected = m_tabs.isEmpty() ? -1 : 0;
    if (m_tabBar) {
        QList<TabBarItem *> items;
        for (ViewController *c : viewControllers())
            items << c->tabBarItem();
        m_tabBar->setItems(items);
        m_tabBar->setSelectedIndex(m_selected);
    }
    // The views change only when the selected controller is a different object.
    if (selectedViewController() != previous)
        showSelected(previous);
}

ViewController *TabBarController::selectedViewController() const
{
    const auto list = viewControllers();
    // Null when nothing is selected or the index is out of range.
    return (m_selected >= 0 && m_selected < list.size()) ? list[m_selected] : nullptr;
}

void TabBarController::setSelectedViewController(ViewController *controller)
{
    const int index = viewControllers().indexOf(controller);
    // A controller that is not one of the tabs is ignored.
    if (index >= 0)
        setSelectedIndex(index);
}

void TabBarController::setSelectedIndex(int index)
{
    Q_ASSERT(MainQueue::isMain());
    // Selecting the current index again does nothing, so there is no needless appearance cycle.
    if (index < 0 || index >= viewControllers().size() || index == m_selected)
        return;
    ViewController *previous = selectedViewController();
    // Set before showSelected, which reads the new selection through selectedViewController.
    m_selected = index;
    if (m_tabBar)
        m_tabBar->setSelectedIndex(index);
    showSelected(previous);
}

void TabBarController::showSelected(ViewController *previous)
{
    ViewController *next = selectedViewController();
    const bool onScreen = isVisible();
    // The arriving view is loaded only when it will be shown now; otherwise loadView adds it
    // later.
    if (next && (onScreen || isViewLoaded()))
        next->loadViewIfNeeded();
    if (onScreen) {
        // Both begin calls come before the view swap and both end calls after it, giving
        // will-disappear, will-appear, did-disappear, did-appear.
        if (previous)
            previous->beginAppearanceTransition(false, false);
        if (next)
            next->beginAppearanceTransition(true, false);
    }
    if (isViewLoaded()) {
        if (next) {
            m_content->addSubview(next->view());
            next->view()->setFrame(m_content->bounds());
            next->view()->show();
        }
        // The leaving view is hidden but stays a subview of the content view.
        if (previous && previous != next && previous->isViewLoaded())
            previous->view()->hide();
    }
    if (onScreen) {
        if (previous)
            previous->endAppearanceTransition();
        if (next)
            next->endAppearanceTransition();
    }
}

QList<ViewController *> TabBarController::appearanceChildren() const
{
    // Only the selected tab takes part in appearance forwarding.
    ViewController *selected = selectedViewController();
    return selected ? QList<ViewController *>{selected} : QList<ViewController *>{};
}

void TabBarController::tabTapped(int index)
{
    // A tap on the tab already selected pops a navigation controller to its root; other
    // controllers ignore it.
    if (index == m_selected) {
        if (auto *navigation = qobject_cast<NavigationController *>(selectedViewController()))
            navigation->popToRootViewControllerAnimated(true);
        return;
    }
    setSelectedIndex(index);
}
