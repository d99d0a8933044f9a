#pragma once
// Recognises a horizontal swipe on a widget (and its children): a press, a move of at least 30
// points mostly sideways, and the release, all within 0.5 s. The recognizer watches the widget's
// events without taking them. One recognizer per direction, as on the phone. Main thread only;
// the widget owns the recognizer (Qt parent).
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
};
