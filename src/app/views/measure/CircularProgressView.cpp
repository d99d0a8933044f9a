/*
 * Drives the pie of a CircularProgressLayer child through a chain of linear animation steps.
 * showFillAnimation starts the chain from empty, and each finished step starts the next until the
 * target reaches 1. Steps are paced by the last reported quality and held at kHoldValue while
 * quality is below 1. showFinishedAnimationWithCompletion stores a block that runs once the pie is
 * full, and showCancelAnimation winds the pie back to 0 from an estimate of where it stands. The
 * ids in m_fillAnimation and m_cancelAnimation tie each completion to the step this view still
 * waits for.
 */
#include "app/views/measure/CircularProgressView.h"

#include "platform/Clock.h"
#include "platform/LifetimeGuard.h"
#include "platform/ui/Animator.h"

#include <algorithm>
#include <cmath>

const QByteArray CircularProgressView::kProgressAnimationKey = QByteArrayLiteral("ProgressAnimation");

namespace {
const QByteArray kProgressKeyPath = QByteArrayLiteral("progress");
}

CircularProgressView::CircularProgressView(QWidget *parent) : View(parent)
{
    setupCircularLayer();
}

CircularProgressView::CircularProgressView(const QRect &frame, QWidget *parent) : View(frame, parent)
{
    setupCircularLayer();
}

void CircularProgressView::setupCircularLayer()
{
    auto *layer = new CircularProgressLayer(this);
    // The layer covers the whole view, and layoutSubviews keeps it that way after a resize.
    layer->setFrame(bounds());
    addSubview(layer);
    m_circularLayer = layer;
}

void CircularProgressView::layoutSubviews()
{
    if (m_circularLayer)
        m_circularLayer->setFrame(bounds());
}

double CircularProgressView::nowSeconds()
{
    // A monotonic clock in seconds, so step timing ignores changes to the wall clock.
    return double(Clock::shared().monotonicMilliseconds()) / 1000.0;
}

float CircularProgressView::progress() const
{
    return m_circularLayer ? m_circularLayer->progress() : 0.0f;
}

CircularProgressView::ProgressAnimation CircularProgressView::fillAnimationFromValue(std::optional<float> fromValue,
                                                                                   float toValue,
                                                                                   double duration) const
{
    return ProgressAnimation{kProgressKeyPath, fromValue, toValue, duration};
}

int CircularProgressView::addProgressAnimation(const ProgressAnimation &animation, std::function<void()> start,
                                               std::function<void(bool)> completion)
{
    if (!m_circularLayer)
        return 0;
    Animator &animator = Animator::shared();
    // Replacing the animation under the key: the running one ends unfinished.
    if (animator.isAnimating(m_circularLayer, animation.keyPath))
        animator.removeAllAnimations(m_circularLayer);
    // With no fromValue the layer animates from its current progress.
    if (animation.fromValue)
        m_circularLayer->setProperty(animation.keyPath.constData(), *animation.fromValue);
    Animator::Options options;
    // Linear, so elapsed time maps straight to value; showCancelAnimation relies on this for its
    // estimate.
    options.curve = Animator::Curve::Linear;
    return animator.animateProperties(animation.duration, {{m_circularLayer, animation.keyPath, animation.toValue}},
                                      std::move(completion), options, std::move(start));
}

void CircularProgressView::showFillAnimation()
{
    // A new fill starts over: whatever runs is replaced, and its blocks no longer steer this view.
    m_fillAnimation = 0;
    m_cancelAnimation = 0;
    m_fromValue.reset();
    m_toValue.reset();
    m_quality.reset();
    // Pacing starts again from the initial duration per percentage point.
    m_durationPerPercentage = kInitialDurationPerPercentage;
    fillWithDelta(kFirstStep);
}

void CircularProgressView::updateQuality(float quality)
{
    m_quality = quality;
}

void CircularProgressView::showFinishedAnimationWithCompletion(std::function<void()> completion)
{
    m_completionBlock = std::move(completion);
    // If a step is running, the block waits for the chain to reach 1. Otherwise this restarts the
    // chain with a normal step from the last target.
    if (m_fillAnimation == 0)
        fillWithDelta(kStep);
}

void CircularProgressView::fillWithDelta(float delta)
{
    // One step at a time: a call made while a step runs is dropped.
    if (m_fillAnimation != 0)
        return;

    m_fromValue = m_toValue;
    // Each target builds on the last one and is capped at 1. Example: from 0.3 with a delta of 0.1
    // the target is 0.4.
    float target = m_toValue.value_or(0.0f) + delta;
    if (target > 1.0f)
        target = 1.0f;
    m_toValue = target;

    const float q = m_quality.value_or(0.0f);
    // Quality below the target slows the pace by 10 percent, up to the maximum. Quality above it
    // speeds the pace up by 30 percent, down to the minimum. Equal quality leaves the pace alone.
    if (q < target)
        m_durationPerPercentage = std::min(m_durationPerPercentage * 1.1f, kMaxDurationPerPercentage);
    else if (target < q)
        m_durationPerPercentage = std::max(m_durationPerPercentage * 0.7f, kMinDurationPerPercentage);

    // The duration is the pace per point times the points covered. At 0.05 s per point, 0.3 to 0.4
    // is 10 points, or 0.5 s, and never less than kMinStepDuration.
    const double duration = std::max(double(m_durationPerPercentage) * double(target - m_fromValue.value_or(0.0f)) * 100.0,
                                     kMinStepDuration);

    // While quality is below 1, a step aims no higher than kHoldValue, though its duration was
    // reckoned to the uncapped target. Once at the hold, each later step animates from hold to
    // hold, so the pie stands still while the chain keeps running until quality reaches 1.
    if (q < 1.0f)
        m_toValue = std::min(target, kHoldValue);

    m_fillAnimationDuration = duration;
    // Every step starts where the previous one ended, the first from empty: never from whatever the
    // pie last showed (a full circle after the last measurement, a cancel under way).
    auto idHolder = std::make_shared<int>(0);
    const int id = addProgressAnimation(
        fillAnimationFromValue(m_fromValue.value_or(0.0f), *m_toValue, duration),
        bindToLifetime(this, [this] { m_fillAnimationStart = nowSeconds(); }),
        bindToLifetime(this, [this, idHolder](bool finished) { fillStepEnded(*idHolder, finished); }));
    *idHolder = id;
    m_fillAnimation = id;
}

void CircularProgressView::fillStepEnded(int animationId, bool finished)
{
    // Only the step this view is waiting for continues the chain.
    if (animationId == 0 || animationId != m_fillAnimation)
        return;
    m_fillAnimation = 0;
    // An interrupted step clears the wait but starts nothing, so the chain stays stopped until one
    // of the show methods is called again.
    if (!finished)
        return;
    if (m_toValue.value_or(0.0f) < 1.0f) {
        fillWithDelta(kStep);
    } else if (m_completionBlock) {
        // The block is taken out before it runs, so it fires only once and may store a new one.
        std::function<void()> completion = std::move(m_completionBlock);
        m_completionBlock = nullptr;
        completion();
    }
}

void CircularProgressView::showCancelAnimation()
{
    // Nothing to cancel while a cancel runs or while the target is not positive; !(x > 0) also
    // rejects NaN.
    if (m_cancelAnimation != 0 || !m_toValue || !(*m_toValue > 0.0f))
        return;

    float from = *m_toValue;
    if (m_fillAnimationStart && m_fillAnimationDuration && *m_fillAnimationDuration > 0) {
        const float start = m_fromValue.value_or(0.0f);
        const double elapsed = nowSeconds() - *m_fillAnimationStart;
        // Linear estimate: for a step from 0.2 to 0.4 over 2 s, 0.5 s in, this gives 0.2 + 0.2 / 2
        // * 0.5 = 0.25.
        from = float(double(start) + double(*m_toValue - start) / *m_fillAnimationDuration * elapsed);
    }
    // The pie cannot be outside 0 ... 1, however late the estimate is taken.
    if (!std::isfinite(from))
        from = *m_toValue;
    m_fromValue = std::clamp(from, 0.0f, 1.0f);
    // With the target at 0, a second cancel is refused, and a later fill step goes on from empty.
    m_toValue = 0.0f;
    m_cancelAnimationDuration = kCancelDuration;

    auto idHolder = std::make_shared<int>(0);
    const int id = addProgressAnimation(
        fillAnimationFromValue(m_fromValue, 0.0f, kCancelDuration),
        bindToLifetime(this, [this] { m_cancelAnimationStart = nowSeconds(); }),
        bindToLifetime(this, [this, idHolder](bool) {
            // Clears the marker only while it still holds this cancel's id.
            if (m_cancelAnimation == *idHolder)
                m_cancelAnimation = 0;
        }));
    *idHolder = id;
    m_cancelAnimation = id;
}
