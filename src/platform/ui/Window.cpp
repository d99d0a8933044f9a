/*
 * Builds the phone-sized top-level view with a status bar strip and a content view, and keeps the
 * key window and the first window made in two process-wide guarded pointers. A root controller and
 * its chain of presented controllers enter the content view through attach and leave through
 * detach, and only the chain's top is visible. setRootViewController swaps roots, sends appearance
 * calls while the window is visible, and for an animated swap lays a TransitionView over the
 * content that the shared Animator drives. The closure held in m_finishTransition ends a swap: at
 * once, when the animation completes, or when a newer swap starts. Overlays are raised again
 * whenever new screens or a transition view are added.
 */
#include "platform/ui/Window.h"

#include "platform/Bundle.h"
#include "platform/DeviceProfile.h"
#include "platform/MainQueue.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Font.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/TransitionView.h"
#include "platform/ui/ViewController.h"

#include <QPainter>

#include <algorithm>

namespace {
// Static local guarded pointer: made on first use, and it turns null by itself when the window it
// holds is destroyed.
QPointer<Window> &keyWindowRef()
{
    static QPointer<Window> window;
    return window;
}
QPointer<Window> &firstWindowRef()
{
    static QPointer<Window> window;
    return window;
}
}

Window::Window(QWidget *parent)
    : View(parent)
{
    Q_ASSERT(MainQueue::isMain());
    Font::registerBundleFonts();
    setObjectName(QStringLiteral("Window"));
    setBackgroundColor(Qt::black);
    const QSize size = DeviceProfile::current().screenSizePoints;
    setFixedSize(size);
    setFrame(QRect(QPoint(0, 0), size));
    QString title = Bundle::main().objectForInfoDictionaryKey(QStringLiteral("CFBundleDisplayName")).toString();
    setWindowTitle(title.isEmpty() ? QStringLiteral("Application") : title);
    // layoutSubviews returns at once while m_content is null, so any layout before this point does
    // nothing.
    m_statusBar = new StatusBar(this);
    m_content = new View(this);
    m_content->setObjectName(QStringLiteral("Window.content"));
    layoutSubviews();
    Keyboard::trackFocus(this);
    // Only the first window constructed is recorded; once it is destroyed the pointer is null and
    // firstWindow falls back to the key window.
    if (!firstWindowRef())
        firstWindowRef() = this;
}

Window::~Window()
{
    // Views leave the content view before the root goes; the root is deleted only when this window
    // is its QObject parent, as setRootViewController makes it for a parentless root.
    if (m_root) {
        ViewController *root = m_root;
        detach(root);
        if (root->parent() == this)
            delete root;
    }
}

Window *Window::keyWindow()
{
    return keyWindowRef();
}

Window *Window::firstWindow()
{
    return firstWindowRef() ? firstWindowRef().data() : keyWindowRef().data();
}

ViewController *Window::topOf(ViewController *root)
{
    // A null root gives null; otherwise the last controller with no presented controller is
    // returned.
    ViewController *top = root;
    while (top && top->presentedViewController())
        top = top->presentedViewController();
    return top;
}

ViewController *Window::topMostViewController()
{
    Window *window = keyWindow();
    return window ? topOf(window->rootViewController()) : nullptr;
}

void Window::makeKeyAndVisible()
{
    keyWindowRef() = this;
    // Read before show() so the root's top gets its appearance calls only when the window first
    // becomes visible, begun and ended at once without animation.
    const bool wasVisible = isVisible();
    show();
    if (!wasVisible && m_root) {
        ViewController *top = topOf(m_root);
        top->beginAppearanceTransition(true, false);
        top->endAppearanceTransition();
    }
}

void Window::setStatusBarHidden(bool hidden)
{
    m_statusBarHidden = hidden;
    layoutSubviews();
}

void Window::layoutSubviews()
{
    if (!m_content)
        return;
    // With the status bar shown on a 568-point window, content starts at 20 and is 548 tall;
    // hidden, it starts at 0 and is 568 tall.
    const int top = m_statusBarHidden ? 0 : StatusBar::kHeight;
    m_statusBar->setFrame(QRect(0, 0, width(), StatusBar::kHeight));
    m_statusBar->setHidden(m_statusBarHidden);
    m_content->setFrame(QRect(0, top, width(), qMax(0, height() - top)));
}

void Window::addOverlay(View *view)
{
    if (!view)
        return;
    // A view added twice is listed once; it is reparented only when it is not already a child of
    // the window.
    if (!m_overlays.contains(view))
        m_overlays << view;
    if (view->parentWidget() != this)
        addSubview(view);
    raiseOverlays();
}

void Window::raiseOverlays()
{
    // Drops entries whose views were destroyed, since their guarded pointers are null.
    m_overlays.removeAll(QPointer<View>());
    for (const auto &overlay : m_overlays) {
        if (overlay && overlay->parentWidget() == this)
            overlay->raise();
    }
}

// Places the root and its presented screens in the content view; only the top-most one shows.
void Window::attach(ViewController *root)
{
    root->m_window = this;
    ViewController *top = topOf(root);
    for (ViewController *c = root; c; c = c->presentedViewController()) {
        View *v = c->view();
        m_content->addSubview(v);
        // Flexible size keeps every screen matching the content view when it resizes.
        v->setAutoresizingMask(View::FlexibleSize);
        v->setFrame(m_content->bounds());
        v->setVisible(c == top);
    }
    // New screens were added on top, so overlays must be lifted above them again.
    raiseOverlays();
}

void Window::detach(ViewController *root)
{
    for (ViewController *c = root; c; c = c->presentedViewController()) {
        // isViewLoaded avoids loading a view only to remove it; views moved elsewhere are left
        // alone.
        if (c->isViewLoaded() && c->view()->parentWidget() == m_content)
            c->view()->removeFromSuperview();
    }
    root->m_window = nullptr;
}

void Window::setRootViewController(ViewController *controller)
{
    setRootViewController(controller, Transition::None, 0, {});
}

QPixmap Window::grabContent() const
{
    // At the screen's own pixel density: the transition shows it on this screen only (a finer copy
    // would cost time and memory at the start of every transition, and be scaled down each frame).
    const double scale = std::max(1.0, devicePixelRatioF());
    // At a pixel ratio of 2, 320 x 548 points of content give a 640 x 1096 pixel pixmap; ratios
    // below 1 count as 1.
    QPixmap pixmap(m_content->size() * scale);
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::black);
    m_content->render(&pixmap);
    return pixmap;
}

void Window::setRootViewController(ViewController *controller, Transition transition, double duration,
                                   std::function<void(bool)> completion)
{
    Q_ASSERT(MainQueue::isMain());
    // A swap still running is finished first; the closure is moved out and the member cleared
    // before the call, and the animation is cancelled so its completion finds nothing to run.
    if (m_finishTransition) {
        auto finish = std::move(m_finishTransition);
        m_finishTransition = nullptr;
        Animator::shared().cancel(m_animationId);
        finish();
    }
    ViewController *old = m_root;
    if (controller == old) {
        // Same root: nothing changes, but the completion still runs later with true, never inside
        // this call.
        if (completion)
            MainQueue::async([completion] { completion(true); });
        return;
    }
    const bool visible = isVisible();
    // Setting a null root or swapping while hidden is never animated.
    const bool animated = visible && transition != Transition::None && duration > 0 && controller;
    QPixmap before;
    // Must be taken before detach and attach change what the content view shows.
    if (animated)
        before = grabContent();

    // The window takes ownership only of a controller with neither a QObject parent nor a parent
    // controller.
    if (controller && !controller->parent() && !controller->parentViewController())
        controller->setParent(this);
    m_root = controller;
    // Tops are found before detach and attach; appearance calls go to the tops, not the roots.
    ViewController *oldTop = old ? topOf(old) : nullptr;
    ViewController *newTop = controller ? topOf(controller) : nullptr;
    if (old)
        detach(old);
    if (controller)
        attach(controller);
    if (visible) {
        if (oldTop)
            oldTop->beginAppearanceTransition(false, animated);
        if (newTop)
            newTop->beginAppearanceTransition(true, animated);
    }

    QPointer<TransitionView> overlay;
    if (animated) {
        // Only the curl-down transition needs the new content's picture, taken now that the new
        // root is attached.
        const QPixmap after = transition == Transition::CurlDown ? grabContent() : QPixmap();
        const auto kind = transition == Transition::CrossDissolve ? TransitionView::CrossDissolve
                          : transition == Transition::CurlUp     ? TransitionView::CurlUp
                                                                 : TransitionView::CurlDown;
        overlay = new TransitionView(kind, before, after, m_content);
        overlay->setFrame(m_content->bounds());
        overlay->show();
        overlay->raise();
        raiseOverlays();
    }

    // Guarded pointers, because the closure may run after an animation, when controllers may
    // already be gone.
    QPointer<ViewController> guardOld(old), guardOldTop(oldTop), guardNewTop(newTop);
    m_finishTransition = [this, overlay, guardOld, guardOldTop, guardNewTop, visible, completion]() {
        if (overlay)
            overlay->deleteLater(), overlay->hide();
        if (visible) {
            if (guardOldTop)
                guardOldTop->endAppearanceTransition();
            if (guardNewTop)
                guardNewTop->endAppearanceTransition();
        }
        // The old root is deleted only if the window owns it and it has not become the root again.
        if (guardOld && guardOld->parent() == this && guardOld != m_root)
            guardOld->deleteLater();
        if (completion)
            completion(true);
    };

    // Without animation the closure, completion included, runs synchronously here.
    if (!animated) {
        auto finish = std::move(m_finishTransition);
        m_finishTransition = nullptr;
        finish();
        return;
    }
    QPointer<Window> self(this);
    // Drives the overlay's progress to 1 over the duration; the callback checks the window still
    // exists and that a newer swap has not already run the closure.
    m_animationId = Animator::shared().animateProperties(
        duration, {{overlay.data(), "progress", 1.0}},
        [self](bool) {
            if (self && self->m_finishTransition) {
                auto finish = std::move(self->m_finishTransition);
                self->m_finishTransition = nullptr;
                finish();
            }
        },
        {0, Animator::Curve::EaseInOut});
}

QImage Window::snapshot(double scale) const
{
    // A scale of zero or below means the device scale: at 2, a 320 x 568 window gives 640 x 1136
    // pixels.
    if (scale <= 0)
        scale = DeviceProfile::current().screenScale;
    QPixmap pixmap(size() * scale);
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::black);
    const_cast<Window *>(this)->render(&pixmap);
    // Top-level child windows (alerts) are not children in the widget tree: draw visible ones
    // centred, as the phone shows its alerts.
    QPainter painter(&pixmap);
    // A 270 x 150 alert on a 320 x 568 window is drawn at (25, 209).
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow() && child->isVisible()) {
            const QSize s = child->size();
            child->render(&painter, QPoint((width() - s.width()) / 2, (height() - s.height()) / 2));
        }
    }
    // The painter is ended before the pixmap is converted so all drawing is in the image.
    painter.end();
    return pixmap.toImage();
}

bool Window::saveSnapshot(const QString &path, double scale) const
{
    // False when the PNG cannot be written to path.
    return snapshot(scale).save(path, "PNG");
}
