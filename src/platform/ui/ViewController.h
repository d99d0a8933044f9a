#pragma once
// The view-controller base of every screen.
//
// View: built on first use of `view()`: `loadView()` (the base makes a plain View; a screen either
// overrides it and calls `setView`, or builds its children in `viewDidLoad`), then the storyboard's
// embedding segues of the screen run (child screens placed in their container views, each after
// `prepareForSegue`), then `viewDidLoad()`. `isViewLoaded()` tells whether that has happened.
// Geometry belongs in `viewDidLayoutSubviews()`, which runs whenever the root view's size changes.
//
// Appearance: `viewWillAppear(animated)`, `viewDidAppear`, `viewWillDisappear`, `viewDidDisappear`
// come from the containers and the window: on a tab switch, a push and a pop, a modal presentation
// and its dismissal (the presenter disappears while the presented screen is up and reappears after
// the dismissal) and a change of the window's root. A container forwards them to the child screens
// it shows (a navigation stack to its top, a tab bar to its selected tab, any other screen to its
// embedded children). Each screen gets them once per change, in the order will-disappear (leaving
// screen), will-appear (arriving screen), then did-disappear, did-appear when the move has ended.
//
// Presentation: `presentViewController` covers the window with another screen. It is done by the
// top-most ancestor of the caller (the tab bar for a screen inside a tab), which is what
// `presentedViewController()` answers on; one screen presents at most one other: a second
// presentation while one is up (or moving) is refused with a developer warning. Alerts are not
// screens and never count as presented.
//
// Ownership: a view controller is a QObject. A screen put into a container (navigation stack, tab
// bar, presentation, window root, embedding) without a QObject parent is adopted by it and deleted
// (deleteLater) when it leaves; a screen that has a parent stays its parent's. Containers, the
// presenter and the window refer to screens they do not own through QPointer.
//
// Main thread only.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class NavigationController;
class NavigationItem;
class Storyboard;
class StoryboardSegue;
class TabBarController;
class TabBarItem;
class View;
class Window;

class ViewController : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title READ title WRITE setTitle)

public:
    enum class AppearState { Disappeared, Appearing, Appeared, Disappearing };
    enum class ModalTransitionStyle { CoverVertical, CrossDissolve };

    explicit ViewController(QObject *parent = nullptr);
    ~ViewController() override;

    // ---- View ----
    // The root view, loaded on first use.
    View *view();
    bool isViewLoaded() const;
    void loadViewIfNeeded() { view(); }
    // Installs the root view (from loadView); the controller owns it.
    void setView(View *view);

    // ---- Identity in the bars ----
    QString title() const { return m_title; }
    // Sets the title, the navigation item's title and the tab bar item's title.
    void setTitle(const QString &title);
    NavigationItem *navigationItem();
    TabBarItem *tabBarItem();

    // ---- Containment ----
    ViewController *parentViewController() const { return m_parentController; }
    QList<ViewController *> childViewControllers() const;
    // Adds a child (adopting it when parentless) and calls its willMoveToParentViewController(this).
    // The caller places the child's view and then calls child->didMoveToParentViewController(this).
    void addChildViewController(ViewController *child);
    // Calls didMoveToParentViewController(nullptr) after detaching; an adopted child is deleted later.
    // Call willMoveToParentViewController(nullptr) first.
    void removeFromParentViewController();
    virtual void willMoveToParentViewController(ViewController *parent) { Q_UNUSED(parent) }
    virtual void didMoveToParentViewController(ViewController *parent) { Q_UNUSED(parent) }
    // The nearest ancestor (or this) of that kind, or null.
    NavigationController *navigationController() const;
    TabBarController *tabBarController() const;

    // ---- Presentation ----
    void presentViewController(ViewController *controller, bool animated, std::function<void()> completion = {});
    // Dismisses what this screen's top-most ancestor presents, or, when it presents nothing, the
    // ancestor itself when it was presented. The completion runs after the move.
    void dismissViewControllerAnimated(bool animated, std::function<void()> completion = {});
    ViewController *presentedViewController() const;
    ViewController *presentingViewController() const;
    ModalTransitionStyle modalTransitionStyle() const { return m_modalStyle; }
    void setModalTransitionStyle(ModalTransitionStyle style) { m_modalStyle = style; }

    // ---- Storyboard ----
    Storyboard *storyboard() const { return m_storyboard.get(); }
    QString storyboardIdentifier() const { return m_storyboardIdentifier; }
    // Runs the segue of this screen's storyboard scene: the destination is made, prepareForSegue
    // runs, then the push or presentation. An unknown identifier logs a developer warning and
    // answers false.
    bool performSegueWithIdentifier(const QString &identifier, QObject *sender = nullptr);
    virtual void prepareForSegue(StoryboardSegue &segue, QObject *sender) { Q_UNUSED(segue) Q_UNUSED(sender) }

    // ---- Window ----
    // The window showing this screen (through its ancestors and presenters), or null.
    Window *window() const;

    // ---- Appearance state ----
    AppearState appearState() const { return m_appearState; }
    // True between will-appear and did-disappear.
    bool isVisible() const { return m_appearState == AppearState::Appearing || m_appearState == AppearState::Appeared; }

    // Containers and the window drive appearance with these (as on the phone platform): begin, then
    // end once the move is over. Repeated calls in the same direction are ignored.
    void beginAppearanceTransition(bool isAppearing, bool animated);
    void endAppearanceTransition();

    // Called by View when the root view is laid out; screens override it.
    virtual void viewDidLayoutSubviews() {}

protected:
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated) { Q_UNUSED(animated) }
    virtual void viewDidAppear(bool animated) { Q_UNUSED(animated) }
    virtual void viewWillDisappear(bool animated) { Q_UNUSED(animated) }
    virtual void viewDidDisappear(bool animated) { Q_UNUSED(animated) }

    // The children that appear and disappear with this screen: every child by default.
    virtual QList<ViewController *> appearanceChildren() const;

    // Adopts a parentless controller (QObject parent = this); answers whether it did.
    bool adopt(ViewController *controller);
    // Deletes a controller later when this object adopted it.
    void releaseIfAdopted(ViewController *controller);
    // The top-most container above this screen (this screen when it has no parent).
    ViewController *rootAncestor() const;

private:
    friend class Storyboard;
    friend class Window;

    void runEmbedSegues();
    void presentationFinished(ViewController *presented, std::function<void()> completion);
    void dismissalFinished(const QList<QPointer<ViewController>> &chain, std::function<void()> completion);

    QPointer<View> m_view;
    QString m_title;
    std::unique_ptr<NavigationItem> m_navigationItem;
    std::unique_ptr<TabBarItem> m_tabBarItem;
    QPointer<ViewController> m_parentController;
    QList<QPointer<ViewController>> m_children;
    QPointer<ViewController> m_presented;
    QPointer<ViewController> m_presenting;
    bool m_presentationBusy = false;
    ModalTransitionStyle m_modalStyle = ModalTransitionStyle::CoverVertical;
    std::shared_ptr<Storyboard> m_storyboard;
    QString m_storyboardIdentifier;
    QPointer<Window> m_window; // set on a window's root only
    AppearState m_appearState = AppearState::Disappeared;
    bool m_appearAnimated = false;
    bool m_loadingView = false;
};
