#pragma once
// Recognises a horizontal swipe on a widget (and its children): a press, a move of at least 30
// points mostly sideways, and the release, all within 0.5 s; with a slow-swipe distance set, a
// slower drag counts too once it has gone that far sideways (a drag of half a page turns the page).
// The recognizer watches the widget's events without taking them. One recognizer per direction, as
// on the phone. Main thread only; the widget owns the recognizer (Qt parent).
#include <QObject>
#include <QPointF>

#include <functional>

class QWidget;

class SwipeGestureRecognizer : public QObject {
    Q_OBJECT
public:
    enum class Direction { Left, Right };
    static constexpr double kMinimumDistance = 30;
    static constexpr qint64 kMaximumMilliseconds = 500;

    SwipeGestureRecognizer(QWidget *view, Direction direction, std::function<void(SwipeGestureRecognizer &)> action);

    Direction direction() const { return m_direction; }
    QWidget *view() const;

    // How far sideways a drag slower than kMaximumMilliseconds must go to count (0: it never does).
    double slowSwipeDistance() const { return m_slowSwipeDistance; }
    void setSlowSwipeDistance(double distance) { m_slowSwipeDistance = distance; }

    // Whether a press at `from` and a release at `to`, `milliseconds` apart, is this swipe.
    bool recognizes(const QPointF &from, const QPointF &to, qint64 milliseconds) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watch(QWidget *widget);

    Direction m_direction;
    std::function<void(SwipeGestureRecognizer &)> m_action;
    bool m_tracking = false;
    QPointF m_start;
    qint64 m_startMs = 0;
    double m_slowSwipeDistance = 0;
};
