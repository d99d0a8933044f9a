/*
 * Runs property animations and delayed calls on one 16 ms timer. animate opens a capture frame and
 * runs its block, so setters that call captureChange record target, property and end value instead
 * of applying them; the recorded changes become one animation under a new id. At its start time an
 * animation reads each property's current value as its origin and takes the property away from
 * other animations. Each tick then interpolates and writes every track until progress reaches 1.
 * Completions are posted to the main queue; delayed calls share the timer and are skipped once
 * their context is gone.
 */
#include "platform/ui/Animator.h"

#include "platform/Clock.h"
#include "platform/MainQueue.h"

#include <QVariantAnimation>

#include <cmath>

namespace {
// Changes recorded by the innermost `animate` block being captured.
std::vector<std::vector<Animator::Change>> captureStack;

QEasingCurve easingFor(Animator::Curve curve)
{
    switch (curve) {
    case Animator::Curve::EaseIn: return QEasingCurve(QEasingCurve::InQuad);
    case Animator::Curve::EaseOut: return QEasingCurve(QEasingCurve::OutQuad);
    case Animator::Curve::Linear: return QEasingCurve(QEasingCurve::Linear);
    case Animator::Curve::EaseInOut: break;
    }
    return QEasingCurve(QEasingCurve::InOutQuad);
}

// A throwaway QVariantAnimation does the interpolation for any type it supports; its 10000 ms
// duration turns progress into a time.
QVariant interpolate(const QVariant &from, const QVariant &to, const QEasingCurve &easing, double progress)
{
    // Finished, or no origin value: the end value is written directly.
    if (progress >= 1.0 || !from.isValid())
        return to;
    QVariant end = to;
    // The end value is converted to the origin's type, e.g. an int end for a double property, so
    // both ends match.
    if (end.metaType() != from.metaType() && end.canConvert(from.metaType()))
        end.convert(from.metaType());
    QVariantAnimation interpolator;
    interpolator.setDuration(10000);
    interpolator.setEasingCurve(easing);
    interpolator.setStartValue(from);
    interpolator.setEndValue(end);
    // Example: progress 0.25 sets time 2500 of 10000, and the easing curve shapes the value there.
    interpolator.setCurrentTime(int(std::lround(progress * 10000)));
    const QVariant value = interpolator.currentValue();
    // An invalid interpolated value falls back to the end value, a jump.
    return value.isValid() ? value : to;
}
}

Animator::Animator()
{
    m_timer.setInterval(16);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &Animator::update);
}

Animator &Animator::shared()
{
    // Never deleted, so the timer and animations stay valid until the process ends.
    static Animator *animator = new Animator(); // lives as long as the process
    return *animator;
}

qint64 Animator::now()
{
    return Clock::shared().monotonicMilliseconds();
}

bool Animator::captureChange(QObject *target, const char *property, const QVariant &value)
{
    if (captureStack.empty())
        return false;
    captureStack.back().push_back(Change{target, QByteArray(property), value});
    return true;
}

int Animator::animate(double duration, const std::function<void()> &animations, Completion completion,
                      Options options, std::function<void()> start)
{
    captureStack.emplace_back();
    if (animations)
        animations();
    std::vector<Change> changes = std::move(captureStack.back());
    captureStack.pop_back();
    // An empty or missing block still makes an animation with no tracks, which completes with true
    // once its duration ends.
    return shared().animateProperties(duration, std::move(changes), std::move(completion), options, std::move(start));
}

int Animator::animateProperties(double duration, std::vector<Change> changes, Completion completion,
                                Options options, std::function<void()> start)
{
    Q_ASSERT(MainQueue::isMain());
    const int id = m_nextId++;
    Running animation;
    animation.pending = std::move(changes);
    // m_scale multiplies durations and delays; negatives count as zero. Example: 0.3 s at scale 1
    // gives 300 ms.
    animation.durationMs = qint64(std::llround(qMax(0.0, duration) * 1000.0 * m_scale));
    animation.startMs = now() + qint64(std::llround(qMax(0.0, options.delay) * 1000.0 * m_scale));
    animation.easing = easingFor(options.curve);
    animation.start = std::move(start);
    animation.completion = std::move(completion);
    auto &stored = m_animations.emplace(id, std::move(animation)).first->second;
    // Without a delay the origins are read now, in this call.
    if (stored.startMs <= now())
        begin(id, stored);
    // A zero duration is applied and finished within this call; the animation is then erased, so
    // stored must not be used after this step.
    if (stored.started && stored.durationMs == 0)
        step(id, now());
    ensureTimer();
    return id;
}

void Animator::begin(int id, Running &animation)
{
    animation.started = true;
    for (Change &change : animation.pending) {
        if (!change.target)
            continue;
        // Taken over before the origin is read, so the newest animation owns the property and the
        // older one loses just that track.
        takeOver(id, change.target, change.property);
        Track track;
        track.target = change.target;
        track.property = change.property;
        // The origin is read at begin, so a delayed animation starts from the value the property
        // has when the delay ends.
        track.from = change.target->property(change.property.constData());
        track.to = change.to;
        animation.tracks.push_back(std::move(track));
    }
    animation.pending.clear();
    if (animation.start) {
        auto start = std::move(animation.start);
        animation.start = nullptr;
        // start is moved out and cleared first, so it runs once; step looks the animation up again
        // because start may cancel it.
        start();
    }
}

void Animator::takeOver(int ownerId, const QObject *target, const QByteArray &property)
{
    std::vector<int> emptied;
    for (auto &[id, animation] : m_animations) {
        if (id == ownerId)
            continue;
        auto &tracks = animation.tracks;
        const auto before = tracks.size();
        tracks.erase(std::remove_if(tracks.begin(), tracks.end(),
                                    [&](const Track &t) { return t.target == target && t.property == property; }),
                     tracks.end());
        // Only a started animation left with no tracks is ended, with false; pending ones and ones
        // that had no tracks stay.
        if (before != 0 && tracks.empty() && animation.started)
            emptied.push_back(id);
    }
    for (int id : emptied)
        finish(id, false);
}

void Animator::finish(int id, bool finished)
{
    auto it = m_animations.find(id);
    if (it == m_animations.end())
        return;
    Completion completion = std::move(it->second.completion);
    // Erased before the completion is posted; the completion runs on a later main-queue turn and
    // may start new animations.
    m_animations.erase(it);
    if (completion)
        MainQueue::async([completion = std::move(completion), finished] { completion(finished); });
}

void Animator::cancel(int animationId)
{
    finish(animationId, false);
}

// Ends with false without writing final values; properties keep what the last tick wrote.
void Animator::removeAllAnimations(QObject *target)
{
    std::vector<int> ids;
    for (auto &[id, animation] : m_animations) {
        for (const Track &track : animation.tracks) {
            if (track.target == target) {
                ids.push_back(id);
                break;
            }
        }
        for (const Change &change : animation.pending) {
            if (change.target == target) {
                ids.push_back(id);
                break;
            }
        }
    }
    for (int id : ids)
        finish(id, false);
}

bool Animator::isAnimating(const QObject *target, const QByteArray &property) const
{
    for (const auto &[id, animation] : m_animations) {
        for (const Track &track : animation.tracks) {
            if (track.target == target && track.property == property)
                return true;
        }
        for (const Change &change : animation.pending) {
            if (change.target == target && change.property == property)
                return true;
        }
    }
    return false;
}

int Animator::performAfterDelay(double seconds, QObject *context, std::function<void()> fn)
{
    Q_ASSERT(MainQueue::isMain());
    const int id = m_nextId++;
    Perform perform;
    perform.context = context;
    // Without a context the call always runs; with one, it is skipped if the context has become
    // null by its due time.
    perform.hasContext = context != nullptr;
    perform.dueMs = now() + qint64(std::llround(qMax(0.0, seconds) * 1000.0 * m_scale));
    perform.fn = std::move(fn);
    m_performs.emplace(id, std::move(perform));
    ensureTimer();
    return id;
}

void Animator::cancelPerform(int performId)
{
    m_performs.erase(performId);
}

void Animator::ensureTimer()
{
    // The timer runs only while there is work; update stops it once both maps are empty.
    if ((!m_animations.empty() || !m_performs.empty()) && !m_timer.isActive())
        m_timer.start();
}

void Animator::step(int id, qint64 t)
{
    auto it = m_animations.find(id);
    if (it == m_animations.end())
        return;
    if (!it->second.started) {
        if (t < it->second.startMs)
            return;
        begin(id, it->second);
        it = m_animations.find(id);
        if (it == m_animations.end())
            return;
    }
    Running &animation = it->second;
    // Example: start 1000 ms, duration 300 ms and t 1150 give 0.5; past the end, progress clamps
    // to 1.
    const double progress = animation.durationMs <= 0
        ? 1.0
        : qBound(0.0, double(t - animation.startMs) / double(animation.durationMs), 1.0);
    // Copy: a setter may start or cancel animations while we write.
    const std::vector<Track> tracks = animation.tracks;
    const QEasingCurve easing = animation.easing;
    for (const Track &track : tracks) {
        if (track.target)
            track.target->setProperty(track.property.constData(), interpolate(track.from, track.to, easing, progress));
    }
    // At progress 1, interpolate answers the exact end value, so the last write lands on it before
    // finishing.
    if (progress >= 1.0)
        finish(id, true);
}

void Animator::update()
{
    const qint64 t = now();
    // Ids are taken first because step may erase animations and setters may add new ones during
    // the loop.
    std::vector<int> ids;
    for (const auto &[id, animation] : m_animations)
        ids.push_back(id);
    for (int id : ids)
        step(id, t);

    std::vector<int> due;
    for (const auto &[id, perform] : m_performs) {
        if (perform.dueMs <= t)
            due.push_back(id);
    }
    for (int id : due) {
        auto it = m_performs.find(id);
        if (it == m_performs.end())
            continue;
        // Moved out and erased before running, so fn may schedule or cancel calls; one cancelled
        // by an earlier fn in this tick fails the lookup above.
        Perform perform = std::move(it->second);
        m_performs.erase(it);
        if (perform.hasContext && !perform.context)
            continue;
        if (perform.fn)
            perform.fn();
    }

    if (m_animations.empty() && m_performs.empty())
        m_timer.stop();
}
