#pragma once
// A fake clock that steps the Animator, for tests of animated screens.
#include "platform/ui/Animator.h"
#include "support/FakeClock.h"
#include "support/Wait.h"

#include <algorithm>
#include <functional>

// Moves the Animator on a fake clock: every advance applies the new time and runs the completions
// it queued (which may start the next animation at that time).
class AnimationClock {
public:
    AnimationClock() : m_scope(m_clock) { Animator::shared().setDurationScale(1.0); }

    void advance(qint64 milliseconds)
    {
        m_clock.advance(milliseconds);
        Animator::shared().update();
        drainMainQueue();
    }
    // Advances in steps of `stepMs` until `milliseconds` have passed.
    void run(qint64 milliseconds, qint64 stepMs = 16)
    {
        for (qint64 done = 0; done < milliseconds; done += stepMs)
            advance(std::min(stepMs, milliseconds - done));
    }
    // Advances in steps until `condition` holds or `limitMs` have passed; answers the condition.
    bool runUntil(const std::function<bool()> &condition, qint64 limitMs, qint64 stepMs = 16)
    {
        for (qint64 done = 0; done < limitMs && !condition(); done += stepMs)
            advance(stepMs);
        return condition();
    }
    qint64 now() const { return m_clock.monotonicMilliseconds(); }

private:
    FakeClock m_clock;
    ScopedClock m_scope;
};
