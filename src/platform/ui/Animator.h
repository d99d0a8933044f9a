#pragma once
// The animator: property animations on the shared clock, with start and completion blocks.
//
// Two ways to animate:
//   Animator::animate(0.3, [&] { hud->setAlpha(1); card->setFrame(r); }, [](bool finished) { ... });
// runs the block while capturing: the animatable setters of View (alpha, frame, center,
// backgroundColor) record their new value instead of applying it, and those properties then move
// from their current value to the new one. Any other Qt property (a custom view's `progress`, say)
// is animated by naming it: `Animator::shared().animateProperties(0.25, {{view, "scale", 1.25}}, ...)`.
//
// Values are interpolated by Qt's QVariantAnimation (numbers, QRect, QPoint, QSize, QColor ...)
// with the chosen easing curve. Time comes from Clock::shared().monotonicMilliseconds(), read on a
// 16 ms timer of the main thread; `update()` applies the current time at once. A new animation of a
// property that is already animating starts from where it is and takes the property over: the older
// animation's completion runs with finished = false once it has no property left. A completion
// always runs later on the main queue, never inside the call that started the animation.
//
// Tests: `setDurationScale(0)` makes every animation and delay finish at once (values now,
// completion on the next turn); with a FakeClock installed, `clock.advance(ms)` followed by
// `Animator::shared().update()` steps animations and delayed calls exactly.
//
// Main thread only. The animator holds its targets weakly: a destroyed target is skipped.
#include <QByteArray>
#include <QEasingCurve>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariant>

#include <functional>
#include <map>
#include <vector>

enum class AnimationCurve { EaseInOut, EaseIn, EaseOut, Linear };

struct AnimationOptions {
    double delay = 0; // seconds before the animation starts
    AnimationCurve curve = AnimationCurve::EaseInOut;
};

class Animator : public QObject {
    Q_OBJECT
public:
    using Curve = AnimationCurve;

    // One property of one object and the value it moves to.
    struct Change {
        Change() = default;
        Change(QObject *target, QByteArray property, QVariant to)
            : target(target), property(std::move(property)), to(std::move(to)) {}
        template <typename T>
        Change(const QPointer<T> &target, QByteArray property, QVariant to)
            : Change(static_cast<QObject *>(target.data()), std::move(property), std::move(to)) {}

        QPointer<QObject> target;
        QByteArray property;
        QVariant to;
    };

    using Options = AnimationOptions;

    using Completion = std::function<void(bool finished)>;

    static Animator &shared();

    // UIKit-style block animation (see above). `start` runs when the animation begins (after the
    // delay). Returns an id for `cancel`. A block that changes nothing still completes (finished =
    // true) after the duration.
    static int animate(double duration, const std::function<void()> &animations, Completion completion = {},
                       Options options = {}, std::function<void()> start = {});

    // Animates the named properties from their current values to the given ones.
    int animateProperties(double duration, std::vector<Change> changes, Completion completion = {},
                          Options options = {}, std::function<void()> start = {});

    // Stops an animation where it is; its completion runs with finished = false.
    void cancel(int animationId);
    // Stops every animation of `target`'s properties (finished = false for the animations concerned).
    void removeAllAnimations(QObject *target);
    bool isAnimating(const QObject *target, const QByteArray &property) const;
    int runningCount() const { return int(m_animations.size()); }

    // Runs `fn` after `seconds` (scaled like durations) unless cancelled or `context` is destroyed.
    int performAfterDelay(double seconds, QObject *context, std::function<void()> fn);
    void cancelPerform(int performId);
    bool isPerformPending(int performId) const { return m_performs.count(performId) != 0; }

    // 1 by default; 0 finishes every animation and delay at once; 0.1 runs them ten times faster.
    void setDurationScale(double scale) { m_scale = scale < 0 ? 0 : scale; }
    double durationScale() const { return m_scale; }

    // Applies the clock's current time to every animation and delayed call.
    void update();

    // Used by animatable setters: true when a block is being captured (the change was recorded and
    // must not be applied now).
    static bool captureChange(QObject *target, const char *property, const QVariant &value);

private:
    Animator();

    struct Track {
        QPointer<QObject> target;
        QByteArray property;
        QVariant from;
        QVariant to;
    };
    struct Running {
        std::vector<Track> tracks;
        std::vector<Change> pending; // changes waiting for the delay to pass
        qint64 startMs = 0;          // start of the movement (after the delay)
        qint64 durationMs = 0;
        QEasingCurve easing;
        bool started = false;
        std::function<void()> start;
        Completion completion;
    };
    struct Perform {
        QPointer<QObject> context;
        bool hasContext = false;
        qint64 dueMs = 0;
        std::function<void()> fn;
    };

    static qint64 now();
    void begin(int id, Running &animation);
    void step(int id, qint64 t);
    void finish(int id, bool finished);
    void takeOver(int ownerId, const QObject *target, const QByteArray &property);
    void ensureTimer();

    std::map<int, Running> m_animations;
    std::map<int, Perform> m_performs;
    int m_nextId = 1;
    double m_scale = 1.0;
    QTimer m_timer;
};
