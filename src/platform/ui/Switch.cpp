/*
 * Keeps the value in m_on and the drawn knob in m_knob, from 0 (off) to 1 (on); setOn moves the
 * knob either at once or by animating the "knobPosition" property through the shared Animator. A
 * press records its x; a move of more than 4 points turns the press into a drag that the knob
 * follows. A release settles a drag on the nearer side, or toggles after a plain click inside the
 * bounds, and only that user path emits valueChanged. paintEvent draws the track, an on-colour
 * fill whose opacity is the knob position, the shadowed knob, and a light veil when disabled.
 */
#include "platform/ui/Switch.h"

#include "platform/ui/Animator.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
const double kSlideDuration = 0.2;
// A press must move more than this many points sideways before it counts as a drag; smaller
// wobbles still count as a click.
const int kDragSlop = 4;
}

Switch::Switch(QWidget *parent)
    : View(QRect(0, 0, kWidth, kHeight), parent)
{
    setObjectName(QStringLiteral("Switch"));
    setFocusPolicy(Qt::NoFocus);
}

Switch::Switch(const QPoint &origin, QWidget *parent)
    : Switch(parent)
{
    setFrame(QRect(origin, QSize(kWidth, kHeight)));
}

QSize Switch::sizeThatFits(const QSize &) const
{
    return QSize(kWidth, kHeight);
}

void Switch::setOn(bool on, bool animated)
{
    m_on = on;
    // Any slide still running is cancelled first, so it cannot keep writing the knob after this
    // call.
    Animator::shared().removeAllAnimations(this);
    if (animated)
        Animator::shared().animateProperties(kSlideDuration, {{this, "knobPosition", on ? 1.0 : 0.0}});
    else
        setKnobPosition(on ? 1 : 0);
}

void Switch::setKnobPosition(qreal position)
{
    // A drag past either end stays at the end: from on, a drag of +30 points gives 1 + 30/20,
    // which is clamped to 1.
    m_knob = qBound<qreal>(0, position, 1);
    update();
}

void Switch::setOnTintColor(const QColor &color)
{
    m_onTint = color;
    update();
}

void Switch::setTintColor(const QColor &color)
{
    m_tint = color;
    update();
}

void Switch::setThumbTintColor(const QColor &color)
{
    m_thumbTint = color;
    update();
}

void Switch::userSet(bool on)
{
    // Compared before setOn, because setOn overwrites m_on.
    const bool changed = on != m_on;
    setOn(on, true);
    if (changed)
        Q_EMIT valueChanged();
}

void Switch::changeEvent(QEvent *event)
{
    View::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        update();
}

void Switch::mousePressEvent(QMouseEvent *event)
{
    m_pressX = event->position().toPoint().x();
    // Each press starts out as a possible click.
    m_dragged = false;
    event->accept();
}

void Switch::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const int dx = event->position().toPoint().x() - m_pressX;
    // Once past the slop, m_dragged stays set for the rest of the press, so moving back within 4
    // points still moves the knob.
    if (qAbs(dx) > kDragSlop)
        m_dragged = true;
    if (m_dragged)
        setKnobPosition((m_on ? 1.0 : 0.0) + dx / double(width() - height()));
}

void Switch::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // A drag ends on the nearer side, with exactly 0.5 counting as on; setOn then animates the
    // knob from where it was left to 0 or 1.
    if (m_dragged)
        userSet(m_knob >= 0.5);
    else if (rect().contains(event->position().toPoint()))
        userSet(!m_on);
}

void Switch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    drawBackground(painter);
    // The half-point inset keeps the 1-point border on pixel centres.
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = track.height() / 2;
    // The track fills with the on colour as the knob moves right.
    QColor fill = m_onTint;
    fill.setAlphaF(m_knob);
    // The border colour changes over at the halfway point.
    painter.setPen(QPen(m_knob < 0.5 ? m_tint.darker(110) : m_onTint, 1));
    // White first, then the on colour at alpha m_knob over it: at 0 the track is plain white, at 1
    // it is fully the on colour.
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(track, radius, radius);
    painter.setBrush(fill);
    painter.drawRoundedRect(track, radius, radius);
    const qreal knobSide = track.height() - 2;
    // With the 50 x 30 track the knob is 28 points across and its x runs from left + 1 over 20
    // points, which matches the drag divisor.
    const qreal x = track.left() + 1 + m_knob * (track.width() - 2 - knobSide);
    painter.setPen(Qt::NoPen);
    // A faint shadow one point below the knob, drawn first so the knob covers all of it except the
    // lower edge.
    painter.setBrush(QColor(0, 0, 0, 40));
    painter.drawEllipse(QRectF(x, track.top() + 2, knobSide, knobSide));
    painter.setBrush(m_thumbTint);
    painter.setPen(QPen(QColor(0, 0, 0, 30), 0.5));
    painter.drawEllipse(QRectF(x, track.top() + 1, knobSide, knobSide));
    // Disabled: a translucent white layer over the whole track fades the control.
    if (!isEnabled()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 120));
        painter.drawRoundedRect(track, radius, radius);
    }
}
