/*
 * Shows one shared progress square: a 160-point half-black rounded overlay centred in the window,
 * with a spinner and a sub message while work runs, or a large check or exclamation mark with a
 * sub message that stays 0.8 s and then fades. currentIndicator makes the instance on demand; when
 * a fade-out ends with the square still transparent, hidden detaches and deletes it and clears the
 * shared pointer, so the next call builds a new one. Showing fades in, and show and persist cancel
 * a pending delayed hide. Orientation changes turn it to match. Most entry points stop the program
 * when called off the main queue.
 */
#include "common/ZTKActivityIndicator.h"

#include "platform/DeviceProfile.h"
#include "platform/LifetimeGuard.h"
#include "platform/MainQueue.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

#include <QFontMetricsF>

#include <cmath>

const QString ZTKActivityIndicator::kCompletedMark = QStringLiteral("\u2713");
const QString ZTKActivityIndicator::kErrorMark = QStringLiteral("!");

namespace {
// Durations are in the Animator's time unit; a completed or error display waits kHideDelay, then
// fades over kHideDuration.
const int kSide = 160;
const double kShowDuration = 0.3;
const double kPersistDuration = 0.1;
const double kHideDuration = 0.4;
const double kHideDelay = 0.8;
const double kRotationDuration = 0.3;
// The phone's dark grey: it shows against the half-black square (a lighter grey vanishes there).
const QColor kShadowColor(0x55, 0x55, 0x55);
const int kCenterLabelHeight = 50;

QPointer<ZTKActivityIndicator> &sharedIndicator()
{
    // A QPointer turns null when the indicator is deleted by any path, so a stale pointer is never
    // handed out.
    static QPointer<ZTKActivityIndicator> indicator;
    return indicator;
}

Label *makeLabel(QWidget *parent, const QRect &frame, int fontSize)
{
    auto *label = new Label(frame, parent);
    label->setFont(Font::boldSystemFont(fontSize));
    label->setTextColor(Qt::white);
    label->setTextAlignment(Qt::AlignHCenter);
    label->setShadowColor(kShadowColor);
    label->setShadowOffset(QPointF(1, 1));
    label->setAdjustsFontSizeToFitWidth(true);
    label->setBackgroundColor(Qt::transparent);
    label->setUserInteractionEnabled(false);
    label->show();
    return label;
}
}

void ZTKActivityIndicator::assertMainQueue(const char *where)
{
    // qFatal ends the process rather than let widget work go on from another thread.
    if (!MainQueue::isMain())
        qFatal("ZTKActivityIndicator::%s called off the main queue", where);
}

QPointer<ZTKActivityIndicator> ZTKActivityIndicator::currentIndicator()
{
    assertMainQueue("currentIndicator");
    if (!sharedIndicator())
        sharedIndicator() = new ZTKActivityIndicator();
    return sharedIndicator();
}

ZTKActivityIndicator::ZTKActivityIndicator()
{
    setObjectName(QStringLiteral("ZTKActivityIndicator"));
    // Prefers the key window, then the first window, then the device's screen size; on a 390 by
    // 844 screen the square sits at (115, 342).
    Window *window = Window::keyWindow() ? Window::keyWindow() : Window::firstWindow();
    const QSize screen = window ? window->size() : DeviceProfile::current().screenSizePoints;
    setFrame(QRect(int(std::round(screen.width() / 2.0 - kSide / 2.0)), int(std::round(screen.height() / 2.0 - kSide / 2.0)),
                   kSide, kSide));
    setBackgroundColor(QColor(0, 0, 0, 128));
    setCornerRadius(10);
    setUserInteractionEnabled(false);
    setAutoresizingMask(FlexibleMargins);
    // Starts fully transparent, so the first show fades it in.
    setAlpha(0);
    setProperRotation(false);
    m_orientationObserver = NotificationCenter::defaultCenter().addObserver(
        Device::OrientationDidChangeNotification,
        bindToLifetime(this, [this](const Notification &) { setProperRotation(true); }));
}

ZTKActivityIndicator::~ZTKActivityIndicator()
{
    // A pending delayed hide and running animations are stopped here, since both would act on this
    // object.
    cancelDelayedHide();
    Animator::shared().removeAllAnimations(this);
}

void ZTKActivityIndicator::setCenterMessage(const QString &text)
{
    assertMainQueue("setCenterMessage");
    // Only a null string removes the label; an empty string keeps it, showing nothing.
    if (text.isNull()) {
        removeCenterLabel();
        return;
    }
    if (!m_centerMessageLabel)
        m_centerMessageLabel = makeLabel(this, QRect(12, int(std::round(height() / 2.0 - 25)), width() - 24, kCenterLabelHeight), 80);
    m_centerMessageLabel->setText(text);
    // The marks of an 80-point font are taller than the 50-point label; the phone draws them past
    // the label's edges, a widget would cut them off: the label grows towards the font's height
    // around the same centre, but stops at the text label below it (the marks' letters end well
    // above the font's descent, so they still show whole).
    const int fontHeight = int(std::ceil(QFontMetricsF(m_centerMessageLabel->effectiveFont()).height()));
    // Example: the sub message starts at 160 - 45 = 115 and the centre is 80, so there is room for
    // 2 × 35 = 70; a font 97 high gives a 70-high label at y = 45.
    const int roomAroundCentre = 2 * (subMessageFrame().top() - int(std::round(height() / 2.0)));
    const int labelHeight = qMin(qMax(kCenterLabelHeight, fontHeight), roomAroundCentre);
    m_centerMessageLabel->setFrame(QRect(12, int(std::round(height() / 2.0 - labelHeight / 2.0)), width() - 24, labelHeight));
}

QRect ZTKActivityIndicator::subMessageFrame() const
{
    // A 30-high strip ending 15 above the bottom edge, inset 12 on each side.
    return QRect(12, height() - 45, width() - 24, 30);
}

void ZTKActivityIndicator::setSubMessage(const QString &text)
{
    assertMainQueue("setSubMessage");
    if (text.isNull()) {
        // Deleting through the QPointer nulls it, so the next non-null text builds a new label.
        if (m_subMessageLabel)
            delete m_subMessageLabel.data();
        return;
    }
    if (!m_subMessageLabel)
        m_subMessageLabel = makeLabel(this, subMessageFrame(), 17);
    m_subMessageLabel->setText(text);
}

void ZTKActivityIndicator::showSpinner()
{
    assertMainQueue("showSpinner");
    // Built and centred once from its own size; later calls only restart the animation.
    if (!m_spinner) {
        m_spinner = new ActivityIndicatorView(ActivityIndicatorView::WhiteLarge, this);
        const QSize size = m_spinner->size();
        m_spinner->setFrame(QRect(int(std::round((width() - size.width()) / 2.0)),
                                  int(std::round((height() - size.height()) / 2.0)), size.width(), size.height()));
    }
    m_spinner->startAnimating();
}

void ZTKActivityIndicator::removeSpinner()
{
    if (m_spinner)
        delete m_spinner.data();
}

void ZTKActivityIndicator::removeCenterLabel()
{
    if (m_centerMessageLabel)
        delete m_centerMessageLabel.data();
}

void ZTKActivityIndicator::presentAfterDisplay()
{
    // Having a parent means it is already on screen, so only the fade is renewed; otherwise show
    // attaches it to a window first.
    if (parentWidget())
        persist();
    else
        show();
}

void ZTKActivityIndicator::displayActivity(const QString &text)
{
    assertMainQueue("displayActivity");
    setSubMessage(text);
    showSpinner();
    // The centre mark is removed so it does not sit over the spinner.
    removeCenterLabel();
    presentAfterDisplay();
}

void ZTKActivityIndicator::displayCompleted(const QString &text)
{
    assertMainQueue("displayCompleted");
    setCenterMessage(kCompletedMark);
    setSubMessage(text);
    removeSpinner();
    presentAfterDisplay();
    // Scheduled after presenting, so it replaces the hide cancelled by show or persist.
    hideAfterDelay();
}

void ZTKActivityIndicator::displayError(const QString &text)
{
    assertMainQueue("displayError");
    setCenterMessage(kErrorMark);
    setSubMessage(text);
    removeSpinner();
    presentAfterDisplay();
    hideAfterDelay();
}

void ZTKActivityIndicator::show()
{
    assertMainQueue("show");
    if (!parentWidget()) {
        // Attaches to the first window as an overlay, not to the key window used for sizing.
        if (Window *window = Window::firstWindow())
            window->addOverlay(this);
    }
    // Without a window there is nothing to show it in: it must not become a window of its own.
    if (parentWidget()) {
        View::show();
        raise();
    }
    // An earlier hideAfterDelay would otherwise fade out the square just shown.
    cancelDelayedHide();
    Animator::animate(kShowDuration, [this] { setAlpha(1); });
}

void ZTKActivityIndicator::persist()
{
    assertMainQueue("persist");
    cancelDelayedHide();
    Animator::animate(kPersistDuration, [this] { setAlpha(1); });
}

void ZTKActivityIndicator::hide()
{
    assertMainQueue("hide");
    // When the fade ends, hidden decides whether to remove the square; the finished flag is
    // ignored.
    Animator::animate(kHideDuration, [this] { setAlpha(0); }, bindToLifetime(this, [this](bool) { hidden(); }));
}

void ZTKActivityIndicator::hideAfterDelay()
{
    assertMainQueue("hideAfterDelay");
    cancelDelayedHide();
    m_delayedHide = Animator::shared().performAfterDelay(kHideDelay, this, [this] {
        // Cleared before hiding, so isHidePending reports false and cancelDelayedHide does not
        // cancel a perform that already ran.
        m_delayedHide = 0;
        hide();
    });
}

void ZTKActivityIndicator::cancelDelayedHide()
{
    if (m_delayedHide) {
        Animator::shared().cancelPerform(m_delayedHide);
        m_delayedHide = 0;
    }
}

bool ZTKActivityIndicator::isHidePending() const
{
    return m_delayedHide != 0 && Animator::shared().isPerformPending(m_delayedHide);
}

void ZTKActivityIndicator::hidden()
{
    assertMainQueue("hidden");
    if (alpha() > 0)
        return; // shown again while fading out
    // Detaching before deleteLater takes it off screen at once, while deletion waits for the event
    // loop; the shared pointer is cleared only if it still names this instance.
    removeFromSuperview();
    if (sharedIndicator() == this)
        sharedIndicator() = nullptr;
    deleteLater();
}

qreal ZTKActivityIndicator::rotationForOrientation(Device::Orientation orientation, qreal current)
{
    // LandscapeRight turns -90 and LandscapeLeft 90; portrait and other orientations keep the
    // current angle.
    switch (orientation) {
    case Device::Orientation::LandscapeRight: return -90;
    case Device::Orientation::LandscapeLeft: return 90;
    case Device::Orientation::PortraitUpsideDown: return 180;
    default: return current;
    }
}

void ZTKActivityIndicator::setProperRotation(bool animated)
{
    assertMainQueue("setProperRotation");
    const qreal target = rotationForOrientation(Device::orientation(), m_rotation);
    // Animated turns drive the "rotation" property over 0.3 s; otherwise the target is only stored
    // in m_rotation.
    if (animated)
        Animator::shared().animateProperties(kRotationDuration, {{this, "rotation", target}});
    else
        m_rotation = target;
}
