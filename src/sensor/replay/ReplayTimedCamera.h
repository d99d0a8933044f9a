#pragma once
// ReplayTimedCamera puts a camera source (the camera manager on a recorded device) on a ReplayClock:
// each frame advances the clock and is handed on inside a scope of its own time, and its time is
// kept, so the replay can say how many frames and how much recording led to the result. The result's
// moment is the first stop after a start: the sensor listener stops the camera on the finish (main
// queue, inside the finishing frame's scope) and on the time-out (capture queue, inside the frame
// that timed out).
//
// Threads: as the wrapped source; frameTimes() and stopSeconds() are read once the source has been
// stopped and its capture queue has settled. Owns the wrapped source; the clock must outlive it.
#include "sensor/replay/ReplayClock.h"
#include "sensor/KDFCameraBufferSource.h"

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

class ReplayTimedCamera : public KDFCameraBufferSource {
public:
    ReplayTimedCamera(std::unique_ptr<KDFCameraBufferSource> source, ReplayClock &clock);

    void startCameraBufferUpdatesWithHandler(SampleBufferHandler handler) override;
    void stopCameraBufferUpdates() override;
    void lockExposureAndFocus(bool lock) override { m_source->lockExposureAndFocus(lock); }
    void setFrameDeliveryGate(std::function<bool()> gate) override { m_source->setFrameDeliveryGate(std::move(gate)); }

    // Times of the frames handed on, in arrival (= increasing) order.
    const std::vector<double> &frameTimes() const { return m_frameTimes; }
    // Clock time of the first stop after the last start; empty while none came.
    std::optional<double> stopSeconds() const;

private:
    std::unique_ptr<KDFCameraBufferSource> m_source;
    ReplayClock &m_clock;
    std::vector<double> m_frameTimes; // capture queue
    std::atomic<bool> m_stopped{false};
    std::atomic<double> m_stopSeconds{0.0};
};
