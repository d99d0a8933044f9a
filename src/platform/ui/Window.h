#pragma once
// The application's window: a phone screen in portrait. Its size is the device profile's screen
// size (320 x 568 points by default; 320 x 480 with the short-screen option), fixed, with the
// status bar (20 points) on top and the screens below it in `contentView()`. It draws at the
// display's pixel ratio; `snapshot` renders it at the device scale (2: 640 x 1136 pixels) for PNGs.
//
// The window shows its root view controller; setting the root gives the old root will-disappear /
// did-disappear and the new one will-appear / did-appear while the window is visible, optionally
// with a cross-dissolve or a page-curl transition and a completion. The key window is the one
// made key last; `topMostViewController()` walks from its root down the presented screens (alerts
// are not screens). Overlays (the activity HUD) stay above the screens.
//
// The window owns a parentless root it is given (deleted later after it is replaced). Main thread.
#include "platform/ui/View.h"

#include <QImage>
#include <QPointer>

#include <functional>

class StatusBar;
class TransitionView;
class ViewController;

class Window : public View {
    Q_OBJECT
public:
    enum class Transition { None, CrossDissolve, CurlUp, CurlDown };

    explicit Window(QWidget *parent = nullptr);
    ~Window() override;

    // The window made key last (null when none, or after it was destroyed).
    static Window *keyWindow();
    // The first window made (the "application's first window"), or null.
    static Window *firstWindow();
    // The key window's root followed down its chain of presented screens; null without a window.
    static ViewController *topMostViewController();

    // Registers as the key window and shows the window; the root appears.
    void makeKeyAndVisible();

    ViewController *rootViewController() const { return m_root; }
    void setRootViewController(ViewController *controller);
    // Replaces the root with a transition of `duration` seconds; `completion(finished)` runs after.
    void setRootViewController(ViewController *controller, Transition transition, double duration,
                               std::function<void(bool finished)> completion = {});
    bool isTransitioning() const { return bool(m_finishTransition); }

    // Where the screens live (below the status bar).
    View *contentView() const { return m_content; }
    StatusBar *statusBar() const { return m_statusBar; }
    bool isStatusBarHidden() const { return m_statusBarHidden; }
    void setStatusBarHidden(bool hidden);

    // Views kept above every screen (the window keeps them on top; they stay owned by their owner).
    void addOverlay(View *view);
    void raiseOverlays();

    // The window drawn at `scale` (0: the device profile's scale).
    QImage snapshot(double scale = 0) const;
    bool saveSnapshot(const QString &path, double scale = 0) const;

protected:
    void layoutSubviews() override;

private:
    QPixmap grabContent() const;
    void attach(ViewController *root);
    void detach(ViewController *root);
    static ViewController *topOf(ViewController *root);

    StatusBar *m_statusBar = nullptr;
    View *m_content = nullptr;
    bool m_statusBarHidden = false;
    QPointer<ViewController> m_root;
    QList<QPointer<View>> m_overlays;
    std::function<void()> m_finishTransition;
    int m_animationId = 0;
};
