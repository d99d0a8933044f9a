/*
 * Runs capture sessions through a State object shared by shared_ptr, so device callbacks and
 * queued delegate calls stay valid after the session is destroyed. startRunning() bumps the
 * generation and gives each input a sink that calls deliver(). deliver() checks each frame against
 * the current run and the last accepted time, then drops it or waits, depending on whether the
 * device is live. It then posts the delegate call onto the output's serial queue and counts the
 * frame in flight until that call returns. stopRunning() clears running, wakes any waiting
 * deliveries and stops every input.
 */
#include "platform/camera/CaptureSession.h"

#include "platform/SerialQueue.h"

#include <algorithm>
#include <chrono>

const QString CaptureSession::kPreset352x288 = QStringLiteral("352x288");
const QString CaptureSession::kPresetLow = QStringLiteral("low");

namespace {
// Recorded frames queued on the capture queue at once: enough to keep the pipeline busy.
constexpr int kRecordedFramesInFlight = 4;
}

// deliver() reads the queue and delegate under this mutex for each frame, so a change takes effect
// from the next frame.
void VideoDataOutput::setSampleBufferDelegate(Delegate delegate, SerialQueue *queue)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_delegate = std::move(delegate);
    m_queue = queue;
}

// Only deliveries from devices whose isLive() is false consult the gate.
void VideoDataOutput::setDeliveryGate(std::function<bool()> gate)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_gate = std::move(gate);
}

CaptureSession::CaptureSession()
    : m_state(std::make_shared<State>())
{
    // Starts at the low preset; setSessionPreset() ignores anything but the two known presets.
    m_state->preset = kPresetLow;
}

CaptureSession::~CaptureSession()
{
    stopRunning();
}

bool CaptureSession::canSetSessionPreset(const QString &preset) const
{
    return preset == kPreset352x288 || preset == kPresetLow;
}

void CaptureSession::setSessionPreset(const QString &preset)
{
    if (!canSetSessionPreset(preset))
        return;
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->preset = preset;
}

QString CaptureSession::sessionPreset() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->preset;
}

void CaptureSession::beginConfiguration() {}
void CaptureSession::commitConfiguration() {}

bool CaptureSession::canAddInput(const std::shared_ptr<CaptureDevice> &device) const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    // Refuses null and devices already added; devices are compared by pointer identity.
    return device && std::find(m_state->inputs.begin(), m_state->inputs.end(), device) == m_state->inputs.end();
}

void CaptureSession::addInput(const std::shared_ptr<CaptureDevice> &device)
{
    if (!canAddInput(device))
        return;
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->inputs.push_back(device);
}

void CaptureSession::removeInput(const std::shared_ptr<CaptureDevice> &device)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    auto &inputs = m_state->inputs;
    // Removes every copy of the device; a device that is absent leaves the list unchanged.
    inputs.erase(std::remove(inputs.begin(), inputs.end(), device), inputs.end());
}

std::vector<std::shared_ptr<CaptureDevice>> CaptureSession::inputs() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->inputs;
}

bool CaptureSession::canAddOutput(VideoDataOutput *output) const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    // The first non-null output stays, and later outputs are refused.
    return output && !m_state->output;
}

void CaptureSession::addOutput(VideoDataOutput *output)
{
    if (!canAddOutput(output))
        return;
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->output = output;
}

void CaptureSession::startRunning()
{
    std::vector<std::shared_ptr<CaptureDevice>> inputs;
    unsigned generation = 0;
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        if (m_state->running)
            return;
        m_state->running = true;
        // Each run's sinks carry this number, so a frame from an earlier run that arrives after a
        // stop and restart fails the check in deliver() and is discarded.
        generation = ++m_state->generation;
        m_state->dropped = 0;
        // Resets the increasing-time check, so the new run's first frame passes whatever its time.
        m_state->lastTime = -1.0e300;
        // Inputs are copied so that startStreaming() is called without holding the mutex that
        // deliver() takes.
        inputs = m_state->inputs;
    }
    for (const auto &device : inputs) {
        // Weak pointers keep the sink from owning the device that stores it, which would form a
        // cycle, and from keeping State alive. Frames that arrive after either one is gone are
        // ignored.
        std::weak_ptr<CaptureDevice> weakDevice = device;
        std::weak_ptr<State> weakState = m_state;
        device->startStreaming([weakState, weakDevice, generation](VideoFramePtr frame) {
            auto state = weakState.lock();
            auto strong = weakDevice.lock();
            if (state && strong)
                deliver(state, strong, std::move(frame), generation);
        });
    }
}

void CaptureSession::stopRunning()
{
    std::vector<std::shared_ptr<CaptureDevice>> inputs;
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        if (!m_state->running)
            return;
        m_state->running = false;
        inputs = m_state->inputs;
    }
    // Wakes recorded-device deliveries that are waiting on back-pressure, so they see running is
    // false and return.
    m_state->settled.notify_all();
    for (const auto &device : inputs)
        device->stopStreaming();
}

bool CaptureSession::isRunning() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->running;
}

int CaptureSession::droppedFrameCount() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->dropped;
}

void CaptureSession::deliver(const std::shared_ptr<State> &state, const std::shared_ptr<CaptureDevice> &device,
                             VideoFramePtr frame, unsigned generation)
{
    VideoDataOutput *output = nullptr;
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        output = state->output;
    }
    if (!output || !frame)
        return;
    SerialQueue *queue = nullptr;
    std::function<bool()> gate;
    {
        // The output's mutex is never taken while the state mutex is held, so the two locks never
        // nest.
        std::lock_guard<std::mutex> lock(output->m_mutex);
        queue = output->m_queue;
        gate = output->m_gate;
    }
    if (!queue)
        return;

    std::unique_lock<std::mutex> lock(state->mutex);
    auto current = [&] { return state->running && state->generation == generation; };
    if (!current())
        return;
    // The negated test drops equal times, earlier times and NaN; for example, after 1.000 s,
    // frames at 1.000 s and 0.967 s are both counted as dropped.
    if (!(frame->seconds() > state->lastTime)) {
        ++state->dropped;
        return;
    }
    if (device->isLive()) {
        // inFlight counts frames posted but not yet finished. If any are in flight, the delegate
        // is behind and the frame is dropped; with discarding off, the frame is queued anyway.
        if (state->inFlight > 0 && output->alwaysDiscardsLateVideoFrames()) {
            ++state->dropped;
            return;
        }
    } else {
        // Back-pressure: a few frames at a time through the capture queue, and only while the gate is open.
        for (;;) {
            if (!current())
                return;
            if (state->inFlight < kRecordedFramesInFlight) {
                // The gate is called without the state mutex held. Afterwards the slot count and
                // the generation are checked again, because other threads may have changed them
                // meanwhile.
                lock.unlock();
                const bool open = !gate || gate();
                lock.lock();
                if (open && state->inFlight < kRecordedFramesInFlight && current())
                    break;
            }
            // Wakes on a finished frame or after 200 µs. The timeout re-asks a gate that never
            // notifies.
            state->settled.wait_for(lock, std::chrono::microseconds(200));
        }
    }
    // Both values are set before unlocking, so the next frame compares against this one and sees
    // it in flight.
    state->lastTime = frame->seconds();
    ++state->inFlight;
    lock.unlock();

    // The task holds State by shared_ptr, so the decrement below stays valid after the session is
    // gone.
    queue->async([state, output, frame = std::move(frame)] {
        VideoDataOutput::Delegate delegate;
        {
            std::lock_guard<std::mutex> outputLock(output->m_mutex);
            // The delegate is copied under the output's mutex and called outside it, so it may
            // replace itself through setSampleBufferDelegate().
            delegate = output->m_delegate;
        }
        if (delegate)
            delegate(frame, output);
        {
            std::lock_guard<std::mutex> stateLock(state->mutex);
            --state->inFlight;
        }
        // Frees a slot for a recorded delivery waiting in deliver().
        state->settled.notify_all();
    });
}
