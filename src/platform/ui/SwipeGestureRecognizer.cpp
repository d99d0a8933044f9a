/*
 * Recognises a horizontal swipe over a view and any of its descendants. It filters events of the
 * whole widget tree, including widgets added later. A press records the global position and the
 * monotonic time, and the release is judged by recognizes before the action runs. Events are
 * always passed on, so the watched widgets still get them.
 */
#include "platform/ui/SwipeGestureRecognizer.h"

#include "platform/Clock.h"

#include <QChildEvent>
#include <QMouseEvent>
#include <QWidget>

#include <algorithm>
#include <cmath>

SwipeGestureRecognizer::SwipeGestureRecognizer(QWidget *view, Direction direction,
                                               std::function<void(SwipeGestureRecognizer &)> action)
    : QObject(view), m_direction(direction), m_action(std::move(action))
{
    watch(view);
}

QWidget *SwipeGestureRecognizer::view() const
{
    return qobject_cast<QWidget *>(parent());
}

void SwipeGestureRecognizer::watch(QWidget *widget)
{
    if (!widget)
        return;
    widget->installEventFilter(this);
    // findChildren is recursive, so every descendant is covered. ChildAdded catches widgets that
    // arrive later.
    for (QWidget *child : widget->findChildren<QWidget *>())
        child->installEventFilter(this);
}

bool SwipeGestureRecognizer::recognizes(const QPointF &from, const QPointF &to, qint64 milliseconds) const
{
    const double dx = to.x() - from.x();
    const double dy = to.y() - from.y();
    // Within kMaximumMilliseconds only the minimum distance counts. Slower gestures pass only when
    // a slow distance is set, and then they must reach the larger of the two distances.
    const bool farEnough = milliseconds <= kMaximumMilliseconds
        ? std::fabs(dx) >= kMinimumDistance
        : m_slowSwipeDistance > 0 && std::fabs(dx) >= std::max(m_slowSwipeDistance, kMinimumDistance);
    // The swipe must be mostly horizontal. With dx of -80, a dy of 30 passes and a dy of 45 fails.
    if (!farEnough || std::fabs(dy) > std::fabs(dx) / 2)
        return false;
    return m_direction == Direction::Left ? dx < 0 : dx > 0;
}

bool SwipeGestureRecognizer::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ChildAdded: {
        auto *added = static_cast<QChildEvent *>(event)->child();
        if (added && added->isWidgetType())
            watch(static_cast<QWidget *>(added));
        break;
    }
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        m_tracking = true;
        // Global coordinates, so a press and release on different watched widgets still compare.
        m_start = mouse->globalPosition();
        m_startMs = Clock::shared().monotonicMilliseconds();
        break;
    }
    case QEvent::MouseButtonRelease: {
        // A release without a recorded press is ignored.
        if (!m_tracking)
            break;
        m_tracking = false;
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (recognizes(m_start, mouse->globalPosition(), Clock::shared().monotonicMilliseconds() - m_startMs) && m_action)
            m_action(*this);
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
