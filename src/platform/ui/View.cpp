/*
 * Implements the base view. The animatable setters first offer their value to
 * `Animator::captureChange` and apply it only when it is not taken. An alpha below 1 is drawn
 * through a QGraphicsOpacityEffect. Layout runs at once on each resize, on `layoutIfNeeded()`, or
 * through one queued call from `setNeedsLayout()`. Each run resizes the autoresizing children from
 * the last laid-out size, then calls `layoutSubviews()` and the controller's hook. Painting draws
 * only the background and the border.
 */
#include "platform/ui/View.h"

#include "platform/ui/Animator.h"
#include "platform/ui/ViewController.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

View::View(QWidget *parent)
    : QWidget(parent)
{
    // The view starts at zero size, and `m_layoutSize` matches it, so the first real size change
    // autoresizes children from (0, 0).
    setGeometry(0, 0, 0, 0);
    m_layoutSize = QSize(0, 0);
    // Views are visible by default, as on the phone: a child made inside a parent that is already
    // on screen shows at once (Qt would leave it hidden).
    if (parent && parent->isVisible())
        QWidget::setVisible(true);
}

View::View(const QRect &frame, QWidget *parent)
    : QWidget(parent)
{
    setGeometry(frame);
    m_layoutSize = frame.size();
    if (parent && parent->isVisible())
        QWidget::setVisible(true);
}

View::~View() = default;

void View::setBackgroundColor(const QColor &color)
{
    // When the Animator takes the change (true), nothing is applied here and the animation carries
    // the value; otherwise it applies at once.
    if (Animator::captureChange(this, "backgroundColor", color))
        return;
    m_backgroundColor = color;
    update();
}

void View::setAlpha(qreal alpha)
{
    // The value is clamped before capture, so an animation never aims outside 0…1; 1.5 becomes 1.
    alpha = qBound<qreal>(0.0, alpha, 1.0);
    if (Animator::captureChange(this, "alpha", alpha))
        return;
    applyAlpha(alpha);
}

void View::applyAlpha(qreal alpha)
{
    m_alpha = alpha;
    // At full opacity the effect is removed, not kept at 1.
    if (alpha >= 1.0) {
        if (graphicsEffect())
            setGraphicsEffect(nullptr);
    } else {
        // An opacity effect already installed is reused; any other effect is replaced by a new
        // opacity effect.
        auto *effect = qobject_cast<QGraphicsOpacityEffect *>(graphicsEffect());
        if (!effect) {
            effect = new QGraphicsOpacityEffect(this);
            setGraphicsEffect(effect);
        }
        effect->setOpacity(alpha);
    }
    // Alpha also decides mouse transparency, so it is recomputed on every change.
    updateMouseTransparency();
    update();
}

void View::setFrame(const QRect &frame)
{
    if (Animator::captureChange(this, "frame", frame))
        return;
    // Compared before `setGeometry`, which would make the two sizes equal.
    const bool sizeChanged = frame.size() != size();
    setGeometry(frame);
    // A hidden widget gets its resize event only when shown; layout now so that geometry is
    // always current for the code (and tests) that read it.
    if (sizeChanged && !isVisible())
        runLayout();
}

void View::setCenter(const QPoint &center)
{
    // The centre is moved through the "frame" property, so inside an Animator block a centre
    // change animates as a frame change.
    QRect frame = geometry();
    frame.moveCenter(center);
    if (Animator::captureChange(this, "frame", frame))
        return;
    setGeometry(frame);
}

void View::setCornerRadius(qreal radius)
{
    m_cornerRadius = radius;
    update();
}

void View::setBorderWidth(qreal width)
{
    m_borderWidth = width;
    update();
}

void View::setBorderColor(const QColor &color)
{
    m_borderColor = color;
    update();
}

void View::setUserInteractionEnabled(bool enabled)
{
    m_userInteraction = enabled;
    updateMouseTransparency();
}

void View::updateMouseTransparency()
{
    // Clicks pass through when interaction is off or the view is nearly invisible; alpha 0.005
    // counts as invisible.
    setAttribute(Qt::WA_TransparentForMouseEvents, !m_userInteraction || m_alpha < 0.01);
}

void View::addSubview(QWidget *view)
{
    if (!view)
        return;
    // Only a widget from elsewhere is re-parented; one that is already a child just moves to the
    // top.
    if (view->parentWidget() != this)
        view->setParent(this);
    view->raise();
    // It is shown unless it was explicitly hidden. A new widget that was never hidden shows, while
    // one hidden with `hide()` or `setHidden(true)` stays hidden.
    if (!view->isHidden() || !view->testAttribute(Qt::WA_WState_ExplicitShowHide))
        view->show();
}

void View::removeFromSuperview()
{
    if (parentWidget()) {
        hide();
        setParent(nullptr);
        // `hide()` marked the widget as explicitly hidden; clearing that mark lets a later
        // `addSubview` show it again.
        setAttribute(Qt::WA_WState_ExplicitShowHide, false);
    }
}

View *View::superview() const
{
    // Null when there is no parent or the parent is a plain QWidget.
    return qobject_cast<View *>(parentWidget());
}

void View::bringSubviewToFront(QWidget *view)
{
    if (view && view->parentWidget() == this)
        view->raise();
}

void View::sendSubviewToBack(QWidget *view)
{
    if (view && view->parentWidget() == this)
        view->lower();
}

QSize View::sizeThatFits(const QSize &) const
{
    return size();
}

void View::sizeToFit()
{
    QRect frame = geometry();
    // The largest widget size stands for unbounded space.
    frame.setSize(sizeThatFits(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX)));
    // Uses `setFrame` so that the change can be animated and a hidden view still lays out.
    setFrame(frame);
}

bool View::endEditing(bool force)
{
    // `findChildren` searches all descendants, not just direct children; this view is put first.
    QList<View *> views = findChildren<View *>();
    views.prepend(this);
    bool allResigned = true;
    for (View *view : views) {
        // A view that is not editing, or that resigns, is done. Only a refusal reaches the lines
        // below.
        if (!view->isFirstResponder() || view->resignFirstResponder())
            continue;
        if (force)
            view->endEditingWithoutAsking();
        else
            allResigned = false;
    }
    return allResigned;
}

void View::layoutIfNeeded()
{
    runLayout();
}

void View::setNeedsLayout()
{
    // Further requests before the queued run are dropped, so many calls give one layout.
    if (m_layoutQueued)
        return;
    m_layoutQueued = true;
    QMetaObject::invokeMethod(this, [this] { runLayout(); }, Qt::QueuedConnection);
}

void View::runLayout()
{
    // The flag is cleared first, so a `layoutSubviews` that calls `setNeedsLayout` queues a new
    // pass.
    m_layoutQueued = false;
    // Children are autoresized only when the size differs from the last laid-out one. A
    // `layoutIfNeeded` at an unchanged size only reruns `layoutSubviews`.
    if (m_layoutSize != size()) {
        autoresizeChildren(m_layoutSize, size());
        m_layoutSize = size();
    }
    layoutSubviews();
    if (m_controller)
        m_controller->viewDidLayoutSubviews();
}

std::pair<int, int> View::autoresizeAxis(int position, int length, int parentLength, int delta,
                                         bool flexibleLeading, bool flexibleLength, bool flexibleTrailing)
{
    // No change, or no flexible part, keeps the frame. Example: position 10, length 80, parent
    // 100, delta 50, flexible leading and trailing. Leading 10 and trailing 10 make a total of 20.
    // Leading gets 50·10/20 = 25, so the result is (35, 80) and the trailing margin takes the
    // rest.
    if (delta == 0 || !(flexibleLeading || flexibleLength || flexibleTrailing))
        return {position, length};
    // Negative sizes, such as a child hanging outside its parent, weigh as 0.
    const double leading = flexibleLeading ? qMax(0, position) : 0;
    const double middle = flexibleLength ? qMax(0, length) : 0;
    const double trailing = flexibleTrailing ? qMax(0, parentLength - position - length) : 0;
    const double total = leading + middle + trailing;
    const int parts = int(flexibleLeading) + int(flexibleLength) + int(flexibleTrailing);
    auto share = [&](bool flexible, double size) {
        if (!flexible)
            return 0.0;
        // All-zero flexible sizes share equally. A zero-width child at 0 with flexible leading and
        // width gets delta/2 for each.
        return total > 0 ? delta * size / total : double(delta) / parts;
    };
    const double newPosition = position + share(flexibleLeading, leading);
    // The length never goes below 0, however large a negative delta is.
    const double newLength = qMax(0.0, length + share(flexibleLength, middle));
    // `lround` rounds halves away from zero, so 12.5 becomes 13.
    return {int(std::lround(newPosition)), int(std::lround(newLength))};
}

void View::autoresizeChildren(const QSize &oldSize, const QSize &newSize)
{
    const int dx = newSize.width() - oldSize.width();
    const int dy = newSize.height() - oldSize.height();
    // Only direct children are visited. Deeper views follow when each child's own size change runs
    // its layout.
    for (QObject *object : children()) {
        auto *child = qobject_cast<View *>(object);
        if (!child || child->m_autoresizingMask == AutoresizingNone)
            continue;
        const int mask = child->m_autoresizingMask;
        const QRect frame = child->geometry();
        // The trailing margin is measured against the old parent size, the size the frame was laid
        // out in.
        const auto [x, width] = autoresizeAxis(frame.x(), frame.width(), oldSize.width(), dx, mask & FlexibleLeftMargin,
                                               mask & FlexibleWidth, mask & FlexibleRightMargin);
        const auto [y, height] = autoresizeAxis(frame.y(), frame.height(), oldSize.height(), dy,
                                                mask & FlexibleTopMargin, mask & FlexibleHeight,
                                                mask & FlexibleBottomMargin);
        // `setFrame` lets a hidden child lay out its own children at once.
        child->setFrame(QRect(x, y, width, height));
    }
}

void View::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The layout runs synchronously within the resize event.
    runLayout();
}

void View::drawBackground(QPainter &painter)
{
    const bool hasBackground = m_backgroundColor.isValid() && m_backgroundColor.alpha() > 0;
    const bool hasBorder = m_borderWidth > 0 && m_borderColor.isValid();
    if (!hasBackground && !hasBorder)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, m_cornerRadius > 0);
    // The box is inset by half the border width so the stroke stays inside the view; a width of 2
    // insets each side by 1.
    const QRectF box = QRectF(rect()).adjusted(m_borderWidth / 2, m_borderWidth / 2, -m_borderWidth / 2, -m_borderWidth / 2);
    // Square corners, as a layer's border has them (the default bevel join leaves each corner open).
    painter.setPen(hasBorder ? QPen(QBrush(m_borderColor), m_borderWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin) : QPen(Qt::NoPen));
    painter.setBrush(hasBackground ? QBrush(m_backgroundColor) : QBrush(Qt::NoBrush));
    // Without a border the fill covers the whole rect.
    if (m_cornerRadius > 0)
        painter.drawRoundedRect(hasBorder ? box : QRectF(rect()), m_cornerRadius, m_cornerRadius);
    else
        painter.drawRect(hasBorder ? box : QRectF(rect()));
    painter.restore();
}

void View::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawBackground(painter);
}
