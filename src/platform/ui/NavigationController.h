#pragma once
// A navigation stack: the root screen at the bottom, the top one on screen under a navigation bar
// (44 points) that shows the top screen's navigation item and a back button to the one beneath.
// Push slides the new screen in from the right, pop slides it out (0.35 s when animated); the
// appearance calls follow the ViewController rules (will-disappear / will-appear / did-disappear /
// did-appear). A push or pop that comes while another move runs finishes that move first.
//
// The stack's screens are the controller's children; parentless ones are adopted and deleted
// after they are popped. Main thread only.
#include "platform/ui/ViewController.h"

#include <functional>

class NavigationBar;

class NavigationController : public ViewController {
    Q_OBJECT
public:
    explicit NavigationController(ViewController *rootViewController = nullptr, QObject *parent = nullptr);
    ~NavigationController() override;

    QList<ViewController *> viewControllers() const;
    // Replaces the stack (no animation of the bar; the new top appears when the stack is on screen).
    void setViewControllers(const QList<ViewController *> &controllers, bool animated = false);
    ViewController *topViewController() const;
    // The top screen, or what it presents (the phone's "visible" screen).
    ViewController *visibleViewController() const;

    void pushViewController(ViewController *controller, bool animated);
    // Answers the popped screen (deleted later when the stack owned it), or null for the root.
    ViewController *popViewControllerAnimated(bool animated);
    QList<ViewController *> popToRootViewControllerAnimated(bool animated);
    QList<ViewController *> popToViewController(ViewController *controller, bool animated);

    NavigationBar *navigationBar();
    bool isNavigationBarHidden() const { return m_barHidden; }
    void setNavigationBarHidden(bool hidden, bool animated = false);

    // Runs when a push, pop or replacement has finished moving (tests, screens that chain moves).
    void setTransitionCompletion(std::function<void()> completion) { m_transitionCompletion = std::move(completion); }
    bool isTransitioning() const { return bool(m_finishTransition); }

protected:
    void loadView() override;
    void viewDidLayoutSubviews() override;
    QList<ViewController *> appearanceChildren() const override;

private:
    void transition(ViewController *from, ViewController *to, bool push, bool animated,
                    QList<ViewController *> removed);
    void finishRunningTransition();
    void updateBar();
    QRect contentFrame() const;

    QList<QPointer<ViewController>> m_stack;
    NavigationBar *m_bar = nullptr;
    View *m_content = nullptr;
    bool m_barHidden = false;
    std::function<void()> m_finishTransition;
    int m_animationId = 0;
    std::function<void()> m_transitionCompletion;
};
