#pragma once
// ReplayClock is the time of a replayed recording as the heart-rate decoder should see it: the
// presentation time of the frame it is dealing with, whatever the speed of the replay. A replay
// faster than real time then keeps the decoder's 30-s time-out and the measurement's duration in
// recording time, and the same file always gives the same result.
//
// On a thread that handles one frame (the capture queue during the handler, the decoding queue
// during the frame's operation, the main queue during a finish that frame caused), a Scope makes
// now() answer that frame's time; elsewhere now() answers the newest frame that arrived, or the
// start time before the first one. Every member may be used from any thread.
#include <atomic>

class ReplayClock {
public:
    explicit ReplayClock(double startSeconds = 0.0) : m_latest(startSeconds) {}
    ReplayClock(const ReplayClock &) = delete;
    ReplayClock &operator=(const ReplayClock &) = delete;

    double now() const;
    // A frame of time `seconds` arrived (capture queue).
    void frameArrived(double seconds) { m_latest.store(seconds); }

    // While it lives, now() answers `seconds` on the thread that made it. Scopes nest.
    class Scope {
    public:
        Scope(const ReplayClock &clock, double seconds);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        const ReplayClock *m_previousClock;
        double m_previousSeconds;
    };

private:
    std::atomic<double> m_latest;
};
