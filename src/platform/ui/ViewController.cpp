/*
 * Implements screen controllers. `view()` builds the root view lazily, runs loadView and the
 * storyboard's embed segues, then viewDidLoad. Children are held through guarded pointers and a
 * parent link that navigationController, tabBarController and window walk up. Appearance runs as
 * begin/end pairs that cascade to children. Presentation links two root controllers through
 * m_presented and m_presenting, with the host adopting the presented one as a Qt child.
 * m_presentationBusy refuses any other presentation or dismissal until the animation's finish
 * handler clears it.
 */
#include "platform/ui/ViewController.h"

#include "platform/ConsoleLog.h"
#include "platform/MainQueue.h"
#include "platform/ui/Animator.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/StoryboardSegue.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TabBarItem.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace {
// The duration handed to Animator for both presenting and dismissing.
const double kPresentationDuration = 0.4;

// Builds the text for warnings: the class name, then the object name in quotes when one is set;
// null gives "(null)".
QString describe(const ViewController *controller)
{
    if (!controller)
        return QStringLiteral("(null)");
    const QString name = controller->objectName();
    return QString::fromLatin1(controller->metaObject()->className())
        + (name.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(name));
}
}

ViewController::ViewController(QObject *parent)
    : QObject(parent)
{
}

ViewController::~ViewController()
{
    // The view is a widget: it may sit in a window that outlives this controller.
    if (m_view)
        delete m_view.data();
}

// ---- View ----

bool ViewController::isViewLoaded() const
{
    return !m_view.isNull();
}

View *ViewController::view()
{
    // `m_loadingView` stops recursion: a `view()` call from loadView or an embed segue returns the
    // current, possibly null, view.
    if (m_view || m_loadingView)
        return m_view;
    m_loadingView = true;
    loadView();
    // When a loadView override sets no view, a plain View is used, so the view exists after
    // loading.
    if (!m_view)
        setView(new View());
    // Embed segues need the root view for their containers. They run before viewDidLoad, so
    // viewDidLoad already sees the embedded children.
    runEmbedSegues();
    m_loadingView = false;
    viewDidLoad();
    return m_view;
}

void ViewController::loadView()
{
    auto *root = new View();
    root->setBackgroundColor(Qt::white);
    setView(root);
}

void ViewController::setView(View *view)
{
    // Setting the current view again must not delete it.
    if (m_view == view)
        return;
    // The old view is unlinked and deleted together with its children.
    if (m_view) {
        m_view->setViewController(nullptr);
        delete m_view.data();
    }
    m_view = view;
    if (m_view) {
        m_view->setViewController(this);
        // An unnamed view is named after the controller class, e.g. "MyController.view".
        if (m_view->objectName().isEmpty())
            m_view->setObjectName(QString::fromLatin1(metaObject()->className()) + QStringLiteral(".view"));
    }
}

void ViewController::runEmbedSegues()
{
    // A controller not made by a storyboard has no embed segues.
    if (!m_storyboard)
        return;
    for (const Storyboard::SegueSpec &spec : m_storyboard->seguesOfScene(m_storyboardIdentifier)) {
        if (spec.kind != Storyboard::SegueKind::Embed)
            continue;
        ViewController *destination = m_storyboard->instantiateViewControllerWithIdentifier(spec.destination);
        // A destination that cannot be made is skipped without a warning.
        if (!destination)
            continue;
        StoryboardSegue segue(spec.identifier, this, destination);
        // prepareForSegue runs before the destination's view loads, so it can configure the
        // destination first; the sender is null.
        prepareForSegue(segue, nullptr);
        addChildViewController(destination);
        // An empty container name means the root view. An unknown name logs a warning and falls
        // back to the root view.
        View *container = spec.containerName.isEmpty() ? m_view.data()
                                                       : m_view->findChild<View *>(spec.containerName);
        if (!container) {
            ConsoleLog::log(QStringLiteral("Warning: no container view \"%1\" in %2 for the segue \"%3\"")
                                .arg(spec.containerName, describe(this), spec.identifier));
            container = m_view;
        }
        // Loading the child's view here runs its viewDidLoad inside this controller's loading.
        View *child = destination->view();
        container->addSubview(child);
        child->setFrame(container->bounds());
        // The child fills its container and follows its size from then on.
        child->setAutoresizingMask(View::FlexibleSize);
        // Completes the pair begun by the willMove call in addChildViewController.
        destination->didMoveToParentViewController(this);
    }
}

// ---- Bars ----

void ViewController::setTitle(const QString &title)
{
    m_title = title;
    // Both bar items are created here if they are missing.
    navigationItem()->setTitle(title);
    tabBarItem()->setTitle(title);
}

NavigationItem *ViewController::navigationItem()
{
    // Created on first use with the current title, so an item made after setTitle still matches.
    if (!m_navigationItem) {
        m_navigationItem = std::make_unique<NavigationItem>();
        m_navigationItem->setTitle(m_title);
    }
    return m_navigationItem.get();
}

TabBarItem *ViewController::tabBarItem()
{
    if (!m_tabBarItem) {
        m_tabBarItem = std::make_unique<TabBarItem>();
        m_tabBarItem->setTitle(m_title);
    }
    return m_tabBarItem.get();
}

// ---- Containment ----

QList<ViewController *> ViewController::childViewControllers() const
{
    QList<ViewController *> children;
    // Entries turn null when a child is deleted; those are left out.
    for (const auto &child : m_children) {
        if (child)
            children << child;
    }
    return children;
}

bool ViewController::adopt(ViewController *controller)
{
    // Only a parentless controller is taken; one owned by another QObject stays with that owner,
    // and false is returned.
    if (!controller || controller->parent())
        return false;
    controller->setParent(this);
    return true;
}

void ViewController::releaseIfAdopted(ViewController *controller)
{
    // Only a controller this one adopted is released. The deletion is deferred, so callers in the
    // current call chain can still use it.
    if (controller && controller->parent() == this)
        controller->deleteLater();
}

void ViewController::addChildViewController(ViewController *child)
{
    if (!child || child == this)
        return;
    // Adding the same child again is a no-op and sends no callbacks.
    if (child->m_parentController == this)
        return;
    // A child of another controller is first detached from it: willMove(nullptr), then removal,
    // which sends didMove(nullptr).
    if (child->m_parentController) {
        child->willMoveToParentViewController(nullptr);
        child->removeFromParentViewController();
    }
    adopt(child);
    m_children.append(child);
    child->m_parentController = this;
    // Only willMove is sent; the caller places the view and then sends
    // didMoveToParentViewController, as runEmbedSegues does.
    child->willMoveToParentViewController(this);
}

void ViewController::removeFromParentViewController()
{
    ViewController *parentController = m_parentController;
    if (!parentController)
        return;
    parentController->m_children.removeAll(QPointer<ViewController>(this));
    m_parentController = nullptr;
    // didMove(nullptr) comes before the release, which is deferred in any case.
    didMoveToParentViewController(nullptr);
    parentController->releaseIfAdopted(this);
}

NavigationController *ViewController::navigationController() const
{
    // The walk starts at this controller, so a navigation controller answers itself.
    for (const ViewController *c = this; c; c = c->m_parentController) {
        if (auto *navigation = qobject_cast<NavigationController *>(const_cast<ViewController *>(c)))
            return navigation;
    }
    return nullptr;
}

TabBarController *ViewController::tabBarController() const
{
    for (const ViewController *c = this; c; c = c->m_parentController) {
        if (auto *tabs = qobject_cast<TabBarController *>(const_cast<ViewController *>(c)))
            return tabs;
    }
    return nullptr;
}

ViewController *ViewController::rootAncestor() const
{
    const ViewController *c = this;
    while (c->m_parentController)
        c = c->m_parentController;
    return const_cast<ViewController *>(c);
}

Window *ViewController::window() const
{
    // Looks for a window on the root ancestor. When there is none, it jumps to the presenter's
    // root and repeats, so a presented screen finds the window its presenter sits in.
    for (const ViewController *c = rootAncestor(); c; c = c->m_presenting ? c->m_presenting->rootAncestor() : nullptr) {
        if (c->m_window)
            return c->m_window;
    }
    return nullptr;
}

// ---- Appearance ----

QList<ViewController *> ViewController::appearanceChildren() const
{
    return childViewControllers();
}

void ViewController::beginAppearanceTransition(bool isAppearing, bool animated)
{
    if (isAppearing) {
        // A second begin in the same direction is ignored, so cascaded calls send viewWillAppear
        // only once.
        if (m_appearState == AppearState::Appearing || m_appearState == AppearState::Appeared)
            return;
        // The view is loaded before viewWillAppear.
        loadViewIfNeeded();
        m_appearState = AppearState::Appearing;
        m_appearAnimated = animated;
        viewWillAppear(animated);
    } else {
        if (m_appearState == AppearState::Disappearing || m_appearState == AppearState::Disappeared)
            return;
        m_appearState = AppearState::Disappearing;
        m_appearAnimated = animated;
        viewWillDisappear(animated);
    }
    // Each child reached through appearanceChildren(), here every live child, begins the same
    // transition.
    for (ViewController *child : appearanceChildren())
        child->beginAppearanceTransition(isAppearing, animated);
}

void ViewController::endAppearanceTransition()
{
    if (m_appearState == AppearState::Appearing) {
        m_appearState = AppearState::Appeared;
        viewDidAppear(m_appearAnimated);
    } else if (m_appearState == AppearState::Disappearing) {
        m_appearState = AppearState::Disappeared;
        viewDidDisappear(m_appearAnimated);
    } else {
        // Without a transition in progress nothing is sent, not even to children.
        return;
    }
    // Every child still on its way ends with the parent (also one that joined mid-move).
    for (ViewController *child : childViewControllers()) {
        if (child->m_appearState == AppearState::Appearing || child->m_appearState == AppearState::Disappearing)
            child->endAppearanceTransition();
    }
}

// ---- Presentation ----

ViewController *ViewController::presentedViewController() const
{
    // Presentation state lives on the root ancestor, so any controller inside a screen answers for
    // the whole screen.
    return rootAncestor()->m_presented;
}

ViewController *ViewController::presentingViewController() const
{
    const ViewController *root = rootAncestor();
    return root->m_presenting;
}

void ViewController::presentViewController(ViewController *controller, bool animated, std::function<void()> completion)
{
    // Q_ASSERT checks only in debug builds.
    Q_ASSERT(MainQueue::isMain());
    ViewController *host = rootAncestor();
    // Each refusal logs a warning. A controller that no QObject and no parent controller holds is
    // deleted later.
    auto refuse = [&](const QString &why) {
        ConsoleLog::log(QStringLiteral("Warning: Attempt to present %1 on %2 %3")
                            .arg(describe(controller), describe(host), why));
        // A parentless screen that nobody took would leak: it goes like an unreferenced one.
        if (controller && !controller->parent() && !controller->m_parentController)
            controller->deleteLater();
    };
    if (!controller || controller == host) {
        refuse(QStringLiteral("which is not a screen that can be presented"));
        return;
    }
    if (host->m_presented) {
        refuse(QStringLiteral("which is already presenting %1").arg(describe(host->m_presented)));
        return;
    }
    if (host->m_presentationBusy) {
        refuse(QStringLiteral("while a presentation or dismissal is in progress"));
        return;
    }
    if (controller->m_parentController || controller->m_presenting || controller->m_window) {
        refuse(QStringLiteral("which is already shown elsewhere"));
        return;
    }

    // The host becomes the Qt parent unless the controller already has one; dismissal undoes this
    // through releaseIfAdopted.
    host->adopt(controller);
    host->m_presented = controller;
    controller->m_presenting = host;
    // Stays busy until `finish` runs, immediately or at the end of the animation.
    host->m_presentationBusy = true;

    Window *window = host->window();
    View *presentedView = controller->view();
    // Read before the presented view is added to the window.
    const bool onScreen = host->isVisible();
    // Without a window the presented view is placed nowhere, but the links above are still made.
    if (window) {
        View *content = window->contentView();
        content->addSubview(presentedView);
        presentedView->setAutoresizingMask(View::FlexibleSize);
        presentedView->setFrame(content->bounds());
        window->raiseOverlays();
    }
    if (onScreen) {
        host->beginAppearanceTransition(false, animated);
        controller->beginAppearanceTransition(true, animated);
    }

    // `finish` may run after the animation, by which time either controller may be gone.
    QPointer<ViewController> guardHost(host);
    QPointer<ViewController> guardPresented(controller);
    auto finish = [guardHost, guardPresented, onScreen, completion = std::move(completion)]() {
        if (!guardHost)
            return;
        guardHost->m_presentationBusy = false;
        // The presented screen covers the window: the presenter's view leaves the screen.
        if (guardHost->m_view && guardPresented && guardPresented->m_view && guardPresented->m_view->parentWidget())
            guardHost->m_view->hide();
        // End calls are sent only when begin calls were.
        if (onScreen) {
            guardHost->endAppearanceTransition();
            if (guardPresented)
                guardPresented->endAppearanceTransition();
        }
        if (completion)
            completion();
    };

    if (animated && window) {
        const QRect end = presentedView->frame();
        if (controller->m_modalStyle == ModalTransitionStyle::CrossDissolve) {
            // Cross-dissolve starts fully transparent and fades to 1.
            presentedView->setAlpha(0);
            Animator::animate(kPresentationDuration, [&] { presentedView->setAlpha(1); },
                              [finish](bool) { finish(); });
        } else {
            // Other styles start one height below the end and slide up; an end of (0, 0, 320, 480)
            // starts at (0, 480).
            presentedView->setFrame(end.translated(0, end.height()));
            Animator::animate(kPresentationDuration, [&] { presentedView->setFrame(end); },
                              [finish](bool) { finish(); }, {0, Animator::Curve::EaseOut});
        }
    } else {
        // Without animation or a window, `finish` and the completion run before this method
        // returns.
        finish();
    }
}

void ViewController::dismissViewControllerAnimated(bool animated, std::function<void()> completion)
{
    Q_ASSERT(MainQueue::isMain());
    ViewController *root = rootAncestor();
    ViewController *presenter = nullptr;
    ViewController *target = nullptr;
    // A presenter dismisses what it presented, and a presented screen dismisses itself; both cases
    // end with the same presenter and target.
    if (root->m_presented) {
        presenter = root;
        target = root->m_presented;
    } else if (root->m_presenting) {
        presenter = root->m_presenting;
        target = root;
    } else {
        ConsoleLog::log(QStringLiteral("Warning: %1 has nothing to dismiss").arg(describe(this)));
        return;
    }
    if (presenter->m_presentationBusy) {
        ConsoleLog::log(QStringLiteral("Warning: Attempt to dismiss from %1 while a presentation or dismissal is in progress")
                            .arg(describe(presenter)));
        return;
    }
    presenter->m_presentationBusy = true;

    // Everything presented above the target goes with it; only the top-most one is on screen.
    QList<QPointer<ViewController>> chain;
    // The chain follows m_presented from the target upward, so its last entry is the top-most
    // screen.
    for (ViewController *c = target; c; c = c->m_presented)
        chain << c;
    ViewController *top = chain.last();
    const bool onScreen = top->isVisible();

    // The presenter's view shows again underneath before the top screen leaves.
    if (presenter->m_view)
        presenter->m_view->show();
    if (top->m_view)
        top->m_view->raise();
    if (onScreen) {
        top->beginAppearanceTransition(false, animated);
        presenter->beginAppearanceTransition(true, animated);
    }

    QPointer<ViewController> guardPresenter(presenter);
    // If the presenter is deleted before this runs, nothing happens and the completion is never
    // called.
    auto finish = [guardPresenter, chain, completion = std::move(completion)]() mutable {
        if (guardPresenter)
            guardPresenter->dismissalFinished(chain, std::move(completion));
    };

    View *topView = top->m_view;
    // A top view that is not visible skips the animation.
    if (animated && topView && topView->isVisible()) {
        if (top->m_modalStyle == ModalTransitionStyle::CrossDissolve) {
            Animator::animate(kPresentationDuration, [&] { topView->setAlpha(0); }, [finish](bool) mutable { finish(); });
        } else {
            // Slides the top screen down by its own height, out of the window.
            const QRect end = topView->frame().translated(0, topView->height());
            Animator::animate(kPresentationDuration, [&] { topView->setFrame(end); },
                              [finish](bool) mutable { finish(); }, {0, Animator::Curve::EaseIn});
        }
    } else {
        finish();
    }
}

void ViewController::dismissalFinished(const QList<QPointer<ViewController>> &chain, std::function<void()> completion)
{
    m_presentationBusy = false;
    // The top screen began disappearing only on the on-screen path, so only then must it receive
    // its end call.
    const bool wasShown = !chain.isEmpty() && chain.last() && chain.last()->m_appearState == AppearState::Disappearing;
    for (const auto &c : chain) {
        if (c && c->m_view) {
            c->m_view->hide();
            // Alpha goes back to 1, so a cross-dissolved screen is not left transparent if it
            // shows again.
            c->m_view->setAlpha(1);
        }
    }
    // Unlink the chain from the top down and release what the presenters adopted (later), before
    // the appearance calls: a screen that appears again finds nothing presented over it.
    for (int i = chain.size() - 1; i >= 0; --i) {
        ViewController *c = chain[i];
        if (!c)
            continue;
        ViewController *presenter = c->m_presenting;
        c->m_presenting = nullptr;
        if (presenter) {
            presenter->m_presented = nullptr;
            if (c->m_view)
                c->m_view->removeFromSuperview();
            // Each presenter's link is cleared, the presented view leaves the window, and an
            // adopted controller is deleted later.
            presenter->releaseIfAdopted(c);
        }
    }
    if (wasShown && chain.last())
        chain.last()->endAppearanceTransition();
    // The presenter finishes appearing only if it began to.
    if (m_appearState == AppearState::Appearing)
        endAppearanceTransition();
    if (completion)
        completion();
}

// ---- Storyboard ----

bool ViewController::performSegueWithIdentifier(const QString &identifier, QObject *sender)
{
    const Storyboard::SegueSpec *spec = m_storyboard ? m_storyboard->segue(m_storyboardIdentifier, identifier) : nullptr;
    // Embed segues cannot be performed by identifier; they run only while the view loads.
    if (!spec || spec->kind == Storyboard::SegueKind::Embed) {
        ConsoleLog::log(QStringLiteral("Warning: %1 has no segue with identifier \"%2\"").arg(describe(this), identifier));
        return false;
    }
    ViewController *destination = m_storyboard->instantiateViewControllerWithIdentifier(spec->destination);
    if (!destination)
        return false;
    StoryboardSegue segue(identifier, this, destination);
    prepareForSegue(segue, sender);
    switch (spec->kind) {
    case Storyboard::SegueKind::Push:
        if (NavigationController *navigation = navigationController()) {
            navigation->pushViewController(destination, true);
        } else {
            ConsoleLog::log(QStringLiteral("Warning: push segue \"%1\" from %2, which has no navigation controller")
                                .arg(identifier, describe(this)));
            // With no navigation controller the destination is deleted at once.
            delete destination;
            return false;
        }
        break;
    case Storyboard::SegueKind::Modal:
        // A refused presentation logs a warning and deletes an unowned destination later; this
        // method still answers true.
        presentViewController(destination, true);
        break;
    case Storyboard::SegueKind::Custom:
        // A custom segue without a `perform` function does nothing but counts as performed.
        if (spec->perform)
            spec->perform(segue);
        break;
    case Storyboard::SegueKind::Embed:
        break;
    }
    return true;
}
