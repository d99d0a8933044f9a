/*
 * Keeps a stack of child screens and shows the top one in a content view under a navigation bar.
 * Push, pop, pop-to and replacement each first finish any move still running, then edit m_stack,
 * then hand the old and new top to transition. transition places the new view, begins the
 * appearance calls and stores a finishing closure in m_finishTransition. That closure runs at once
 * for an instant move, or from the Animator's completion for a slide. It hides the old view, ends
 * the appearance calls, detaches removed children and calls the completion callback. The bar is
 * refilled from the top two stack entries after every change.
 */
#include "platform/ui/NavigationController.h"

#include "platform/ConsoleLog.h"
#include "platform/MainQueue.h"
#include "platform/ui/Animator.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/View.h"

namespace {
// Seconds taken by the slide of an animated push or pop.
const double kPushDuration = 0.35;
}

NavigationController::NavigationController(ViewController *rootViewController, QObject *parent)
    : ViewController(parent)
{
    // A null root leaves the stack empty; otherwise the root becomes a child before any view
    // exists.
    if (rootViewController)
        setViewControllers({rootViewController});
}

NavigationController::~NavigationController() = default;

void NavigationController::loadView()
{
    // The content view is created before the bar, so the bar lies above it among the root's
    // children.
    auto *root = new View();
    root->setBackgroundColor(Qt::black);
    m_content = new View(root);
    m_content->setObjectName(QStringLiteral("NavigationController.content"));
    m_bar = new NavigationBar(root);
    connect(m_bar, &NavigationBar::backTapped, this, [this] { popViewControllerAnimated(true); });
    setView(root);
    // A stack set before the view loaded gets only its top view attached here; lower screens are
    // attached when they become top.
    if (ViewController *top = topViewController()) {
        m_content->addSubview(top->view());
        top->view()->show();
    }
    updateBar();
}

NavigationBar *NavigationController::navigationBar()
{
    // Loads the view first, so callers get the bar rather than null.
    loadViewIfNeeded();
    return m_bar;
}

QRect NavigationController::contentFrame() const
{
    // With a bar height of 44 in a 320x480 view, the content is (0,44,320,436); a hidden bar gives
    // (0,0,320,480).
    const int barHeight = m_barHidden ? 0 : NavigationBar::kHeight;
    // Before loading, the bounds are empty, so the height is clamped to 0 by qMax.
    const QRect bounds = isViewLoaded() ? const_cast<NavigationController *>(this)->view()->bounds() : QRect();
    return QRect(0, barHeight, bounds.width(), qMax(0, bounds.height() - barHeight));
}

void NavigationController::viewDidLayoutSubviews()
{
    // Nothing exists to lay out until loadView has built the bar and content.
    if (!m_bar)
        return;
    const QRect bounds = view()->bounds();
    m_bar->setFrame(QRect(0, 0, bounds.width(), NavigationBar::kHeight));
    m_bar->setHidden(m_barHidden);
    m_content->setFrame(contentFrame());
    // While a move runs, the views' frames belong to the slide (one is offset), so they are not
    // snapped back here; views outside m_content are skipped.
    if (!m_finishTransition) {
        for (ViewController *c : viewControllers()) {
            if (c->isViewLoaded() && c->view()->parentWidget() == m_content)
                c->view()->setFrame(m_content->bounds());
        }
    }
}

void NavigationController::setNavigationBarHidden(bool hidden, bool animated)
{
    // The bar is shown or hidden at once whatever `animated` says.
    Q_UNUSED(animated)
    m_barHidden = hidden;
    if (isViewLoaded())
        viewDidLayoutSubviews();
}

QList<ViewController *> NavigationController::viewControllers() const
{
    QList<ViewController *> list;
    // Entries are QPointers, so controllers destroyed elsewhere read null and are left out.
    for (const auto &c : m_stack) {
        if (c)
            list << c;
    }
    return list;
}

ViewController *NavigationController::topViewController() const
{
    const auto list = viewControllers();
    return list.isEmpty() ? nullptr : list.last();
}

ViewController *NavigationController::visibleViewController() const
{
    ViewController *top = topViewController();
    // A presented screen wins over the top screen.
    if (ViewController *presented = presentedViewController())
        return presented;
    return top;
}

QList<ViewController *> NavigationController::appearanceChildren() const
{
    // Only the top screen receives forwarded appearance calls; the screens beneath stay hidden.
    ViewController *top = topViewController();
    return top ? QList<ViewController *>{top} : QList<ViewController *>{};
}

void NavigationController::updateBar()
{
    if (!m_bar)
        return;
    const auto list = viewControllers();
    // The screen below the top supplies the back item; one screen gives a null back item, and an
    // empty stack gives null for both.
    NavigationItem *top = list.isEmpty() ? nullptr : list.last()->navigationItem();
    NavigationItem *back = list.size() > 1 ? list[list.size() - 2]->navigationItem() : nullptr;
    m_bar->setItems(top, back);
}

void NavigationController::finishRunningTransition()
{
    if (m_finishTransition) {
        // The closure is moved out and the member cleared before running it, so a push from the
        // completion callback finds no running move and the closure cannot run twice.
        auto finish = std::move(m_finishTransition);
        m_finishTransition = nullptr;
        // Stops the slide so it no longer moves views that finish is about to place.
        Animator::shared().cancel(m_animationId);
        finish();
    }
}

void NavigationController::pushViewController(ViewController *controller, bool animated)
{
    Q_ASSERT(MainQueue::isMain());
    // A controller may be in the stack only once; null and duplicates are refused with a log line.
    if (!controller || viewControllers().contains(controller)) {
        ConsoleLog::log(QStringLiteral("Warning: cannot push a screen that is already in the stack"));
        return;
    }
    // Must run before reading the top, so `from` is the settled top and not one still sliding.
    finishRunningTransition();
    ViewController *from = topViewController();
    // Adopted and appended before transition, so transition and updateBar already see it as the
    // top.
    addChildViewController(controller);
    controller->didMoveToParentViewController(this);
    m_stack.append(controller);
    transition(from, controller, true, animated, {});
}

ViewController *NavigationController::popViewControllerAnimated(bool animated)
{
    finishRunningTransition();
    const auto list = viewControllers();
    // The root is never popped: with 0 or 1 screens nothing moves and null is returned.
    if (list.size() < 2)
        return nullptr;
    ViewController *popped = list.last();
    // Leaves the stack now but stays a child until the finish closure detaches it.
    m_stack.removeAll(QPointer<ViewController>(popped));
    transition(popped, list[list.size() - 2], false, animated, {popped});
    return popped;
}

QList<ViewController *> NavigationController::popToRootViewControllerAnimated(bool animated)
{
    const auto list = viewControllers();
    // Stack A,B,C becomes A and answers [B,C]; a stack holding only the root answers an empty
    // list.
    return list.isEmpty() ? QList<ViewController *>{} : popToViewController(list.first(), animated);
}

QList<ViewController *> NavigationController::popToViewController(ViewController *controller, bool animated)
{
    finishRunningTransition();
    const auto list = viewControllers();
    const int index = list.indexOf(controller);
    // For stack A,B,C,D and target B, index is 1, so C and D are popped and the slide goes from D
    // to B; an unknown target or the current top changes nothing.
    if (index < 0 || index == list.size() - 1)
        return {};
    const QList<ViewController *> popped = list.mid(index + 1);
    for (ViewController *c : popped)
        m_stack.removeAll(QPointer<ViewController>(c));
    // Intermediate screens (C above) are never shown; only the old top slides out.
    transition(list.last(), controller, false, animated, popped);
    return popped;
}

void NavigationController::setViewControllers(const QList<ViewController *> &controllers, bool animated)
{
    finishRunningTransition();
    ViewController *from = topViewController();
    QList<ViewController *> removed;
    // Collected before m_stack is cleared: the screens the new list drops.
    for (ViewController *c : viewControllers()) {
        if (!controllers.contains(c))
            removed << c;
    }
    m_stack.clear();
    for (ViewController *c : controllers) {
        // Screens already children keep their parent link; only new ones are adopted.
        if (c->parentViewController() != this) {
            addChildViewController(c);
            c->didMoveToParentViewController(this);
        }
        m_stack.append(c);
    }
    ViewController *to = topViewController();
    // With an unchanged top (including both null), no view moves and dropped screens are detached
    // at once.
    if (from == to) {
        for (ViewController *c : removed) {
            c->willMoveToParentViewController(nullptr);
            c->removeFromParentViewController();
        }
        updateBar();
        return;
    }
    // Handled as a push; it can slide only when there was an old top.
    transition(from, to, true, animated && from, removed);
}

void NavigationController::transition(ViewController *from, ViewController *to, bool push, bool animated,
                                      QList<ViewController *> removed)
{
    // Both flags are captured once; the finish closure uses these values even if they change
    // before it runs.
    const bool onScreen = isVisible();
    const bool hasView = isViewLoaded();
    // A slide needs both ends, a loaded view and visibility; every other move is instant.
    animated = animated && onScreen && hasView && from && to;
    if (hasView)
        viewDidLayoutSubviews();
    updateBar();

    QRect bounds;
    if (hasView && to) {
        bounds = m_content->bounds();
        View *toView = to->view();
        m_content->addSubview(toView);
        toView->setFrame(bounds);
        // On a pop, the outgoing view is raised so it slides away above the screen beneath; on a
        // push the incoming view is raised further down.
        if (!push && from && from->isViewLoaded())
            from->view()->raise();
    }
    // Appearance calls begin only when this controller is visible; the closure ends them under the
    // same captured condition.
    if (onScreen) {
        if (from)
            from->beginAppearanceTransition(false, animated);
        if (to)
            to->beginAppearanceTransition(true, animated);
    }

    // Removed screens hear now that they will leave; the detaching waits for the finish, guarded
    // in case they are destroyed meanwhile.
    QList<QPointer<ViewController>> removedGuards;
    for (ViewController *c : removed) {
        c->willMoveToParentViewController(nullptr);
        removedGuards << c;
    }
    QPointer<ViewController> guardFrom(from), guardTo(to);
    m_finishTransition = [this, guardFrom, guardTo, removedGuards, onScreen, bounds, hasView]() {
        // move(0,0) undoes the slide offset, so the view is at the origin if it is shown again.
        if (hasView && guardFrom && guardFrom->isViewLoaded() && guardFrom != guardTo) {
            guardFrom->view()->hide();
            guardFrom->view()->move(0, 0);
        }
        if (hasView && guardTo && guardTo->isViewLoaded()) {
            guardTo->view()->setFrame(bounds);
            guardTo->view()->show();
        }
        if (onScreen) {
            if (guardFrom)
                guardFrom->endAppearanceTransition();
            if (guardTo)
                guardTo->endAppearanceTransition();
        }
        for (const auto &c : removedGuards) {
            // Only screens that still have this controller as parent are detached.
            if (c && c->parentViewController() == this) {
                if (c->isViewLoaded())
                    c->view()->removeFromSuperview();
                c->removeFromParentViewController();
            }
        }
        // Runs after every finished move, instant or animated.
        if (m_transitionCompletion)
            m_transitionCompletion();
    };

    if (!animated) {
        auto finish = std::move(m_finishTransition);
        m_finishTransition = nullptr;
        finish();
        return;
    }
    View *toView = to->view();
    View *fromView = from->view();
    const int w = bounds.width();
    // With w=320 a push starts the incoming view at x=320 and a pop at x=-106 (integer -320/3).
    toView->setFrame(bounds.translated(push ? w : -w / 3, 0));
    if (push)
        toView->raise();
    m_animationId = Animator::animate(
        kPushDuration,
        [&] {
            toView->setFrame(bounds);
            // The outgoing view ends at x=-106 on a push or x=320 on a pop when w is 320.
            fromView->setFrame(bounds.translated(push ? -w / 3 : w, 0));
        },
        [this, token = QPointer<NavigationController>(this)](bool) {
            // The token covers a controller destroyed mid-slide; an empty closure means
            // finishRunningTransition already ran it.
            if (token && m_finishTransition) {
                auto finish = std::move(m_finishTransition);
                m_finishTransition = nullptr;
                finish();
            }
        });
}
