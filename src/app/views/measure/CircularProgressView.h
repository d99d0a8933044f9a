#pragma once
// The measure screen's progress circle: a pie (CircularProgressLayer) that fills in steps instead
// of jumping to each progress value the sensor reports.
//
//   showFillAnimation        starts over from empty: a first step to 70 %, then steps of 1 % whose
//                            pace (seconds per percent) grows by 1.1 while the pie is ahead of the
//                            reported quality and shrinks by 0.7 while it is behind (0.016 ... 1.6 s)
//   updateQuality            the sensor's progress (0 ... 1); the next step paces itself on it
//   showFinishedAnimation... the block runs once the pie reaches 100 %; until the quality is 1 the
//                            pie holds at 98 %
//   showCancelAnimation      empties the pie in 0.4 s from where it is
//
// Each step is one linear animation of the layer's `progress` on the shared Animator, under the key
// "ProgressAnimation": a new step or a cancel takes the property over, and the replaced step ends
// unfinished, so its chain stops. Times come from Clock::shared() (monotonic), like the Animator's.
//
// Main thread only. The view owns its layer; animation blocks hold the view weakly.
#include "app/views/measure/CircularProgressLayer.h"
#include "platform/ui/View.h"

#include <QByteArray>
#include <QPointer>

#include <functional>
#include <optional>

class CircularProgressView : public View {
    Q_OBJECT
public:
    static const QByteArray kProgressAnimationKey;          // "ProgressAnimation"
    static constexpr float kFirstStep = 0.7f;
    static constexpr float kStep = 0.01f;
    static constexpr float kHoldValue = 0.98f;
    static constexpr float kInitialDurationPerPercentage = 0.16f;
    static constexpr float kMaxDurationPerPercentage = 1.5999999f;
    static constexpr float kMinDurationPerPercentage = 0.016f;
    static constexpr double kMinStepDuration = 0.001;
    static constexpr double kCancelDuration = 0.4;

    // What one step animates: the layer's key path from one value to another, linear, kept at its
    // end value when it is over.
    struct ProgressAnimation {
        QByteArray keyPath;
        std::optional<float> fromValue; // none: from where the pie is
        float toValue = 0;
        double duration = 0;            // seconds
    };

    explicit CircularProgressView(QWidget *parent = nullptr);
    CircularProgressView(const QRect &frame, QWidget *parent);

    CircularProgressLayer *circularLayer() const { return m_circularLayer; }

    void showFillAnimation();
    void updateQuality(float quality);
    void showFinishedAnimationWithCompletion(std::function<void()> completion);
    void showCancelAnimation();
    ProgressAnimation fillAnimationFromValue(std::optional<float> fromValue, float toValue, double duration) const;

    // ---- State (read by the measure screen's tests) ----
    std::optional<float> toValue() const { return m_toValue; }
    std::optional<float> fromValue() const { return m_fromValue; }
    std::optional<float> quality() const { return m_quality; }
    float durationPerPercentage() const { return m_durationPerPercentage; }
    std::optional<double> fillAnimationDuration() const { return m_fillAnimationDuration; }
    std::optional<double> cancelAnimationDuration() const { return m_cancelAnimationDuration; }
    bool isFilling() const { return m_fillAnimation != 0; }
    bool isCancelling() const { return m_cancelAnimation != 0; }
    bool hasCompletionBlock() const { return bool(m_completionBlock); }
    // The pie's value now.
    float progress() const;

protected:
    void layoutSubviews() override;

private:
    void setupCircularLayer();
    void fillWithDelta(float delta);
    void fillStepEnded(int animationId, bool finished);
    int addProgressAnimation(const ProgressAnimation &animation, std::function<void()> start,
                             std::function<void(bool)> completion);
    static double nowSeconds();

    QPointer<CircularProgressLayer> m_circularLayer;
    std::optional<float> m_toValue;
    std::optional<float> m_fromValue;
    std::optional<float> m_quality;
    std::optional<double> m_fillAnimationDuration;
    std::optional<double> m_cancelAnimationDuration;
    float m_durationPerPercentage = kInitialDurationPerPercentage;
    std::optional<double> m_fillAnimationStart;
    std::optional<double> m_cancelAnimationStart;
    int m_fillAnimation = 0;    // Animator id of the running step, 0 when none runs
    int m_cancelAnimation = 0;
    std::function<void()> m_completionBlock;
};
