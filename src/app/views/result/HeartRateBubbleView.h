#pragma once
// The result graphic's speech bubble: a rounded body with the heart-rate figure and its unit, and a
// pointer below it that the graphic slides along the bubble's bottom edge. The bubble owns the
// figure's count-up: an animation of its `countUpProgress` on the shared Animator, so it runs with
// the view (and stops with it) instead of on a thread of its own.
//
// Main thread only. The bubble owns its children.
#include "platform/ui/View.h"

#include <QImage>

class AttributedLabel;
class ImageView;
class Label;

class HeartRateBubbleView : public View {
    Q_OBJECT
    Q_PROPERTY(qreal countUpProgress READ countUpProgress WRITE setCountUpProgress)

public:
    static constexpr int kBubbleWidth = 64;
    static constexpr int kBodyHeight = 52;
    static constexpr int kArrowWidth = 16;
    static constexpr int kArrowHeight = 8;
    static constexpr int kArrowMinInset = 8;
    static constexpr int kHeight = kBodyHeight + kArrowHeight;

    explicit HeartRateBubbleView(QWidget *parent = nullptr);

    Label *backgroundLabel() const { return m_backgroundLabel; }
    AttributedLabel *valueLabel() const { return m_valueLabel; }
    Label *unitLabel() const { return m_unitLabel; }
    ImageView *arrowView() const { return m_arrowView; }

    // Shows the styled figure for `rate` at the value label's font size, at once.
    void showHeartRate(int rate);
    int shownHeartRate() const { return m_shownRate; }

    // Counts the figure from `from` to `to` in `duration` seconds, linearly, each step truncated to a
    // whole number, ending on exactly `to`. Shows `from` at once. A new count-up replaces a running one.
    void countUp(int from, int to, double duration);
    bool isCountingUp() const;
    qreal countUpProgress() const { return m_countUpProgress; }
    void setCountUpProgress(qreal progress);

    // The pointer's left edge inside the bubble.
    int arrowLeft() const;
    QRect arrowFrameForLeft(double left) const;

    // The pointer drawn in code: a downward triangle in the body's colour, at the device's scale.
    static QImage arrowImage(const QColor &color, double scale);
    static QColor bodyColor();

protected:
    void layoutSubviews() override;

private:
    void applyStyle();

    Label *m_backgroundLabel = nullptr;
    AttributedLabel *m_valueLabel = nullptr;
    Label *m_unitLabel = nullptr;
    ImageView *m_arrowView = nullptr;
    int m_shownRate = 0;
    int m_countFrom = 0;
    int m_countTo = 0;
    qreal m_countUpProgress = 1.0;
    int m_countUpAnimation = 0;
};
