/*
 * Wraps a camera source so that every frame time is recorded and advances the ReplayClock, and
 * each handler call runs inside that frame's scope. The first stop after a start records the clock
 * time as the result's moment.
 */
#include "sensor/replay/ReplayTimedCamera.h"

#include <utility>

ReplayTimedCamera::ReplayTimedCamera(std::unique_ptr<KDFCameraBufferSource> source, ReplayClock &clock)
    : m_source(std::move(source)), m_clock(clock)
{
    // Space for 16384 frame times is reserved up front, so the vector seldom grows during capture.
    m_frameTimes.reserve(1 << 14);
}

void ReplayTimedCamera::startCameraBufferUpdatesWithHandler(SampleBufferHandler handler)
{
    // Clearing the flag makes stopSeconds() refer to a stop after this start.
    m_stopped = false;
    m_source->startCameraBufferUpdatesWithHandler(
        [this, handler = std::move(handler)](KDFPixelBuffer &pixelBuffer, const KDFTime &time) {
            const double seconds = time.seconds();
            m_frameTimes.push_back(seconds);
            // The clock advances before the scope opens, so threads outside any scope see the
            // newest frame too.
            m_clock.frameArrived(seconds);
            ReplayClock::Scope scope(m_clock, seconds);
            handler(pixelBuffer, time);
        });
}

void ReplayTimedCamera::stopCameraBufferUpdates()
{
    // Read before the stop, inside whatever frame scope the caller is in. On the capture queue or
    // during a finish, that is the deciding frame's time.
    const double now = m_clock.now();
    // exchange lets only the first stop record its time; repeated stops still pass on to the
    // source.
    if (!m_stopped.exchange(true))
        m_stopSeconds = now;
    m_source->stopCameraBufferUpdates();
}

std::optional<double> ReplayTimedCamera::stopSeconds() const
{
    if (!m_stopped.load())
        return std::nullopt;
    return m_stopSeconds.load();
}
