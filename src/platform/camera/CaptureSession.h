#pragma once
// A capture session: inputs (capture devices) feeding one video data output, whose delegate is
// called for every frame on the output's serial queue (the capture queue).
//
// Configuration (preset, inputs, output) is changed between beginConfiguration() and
// commitConfiguration(); startRunning()/stopRunning() may be called from any thread and are
// synchronous. Frames whose presentation time does not increase are dropped. A live device's frame
// that arrives while the previous one is still waiting for or inside the delegate is dropped when the
// output discards late frames; a recorded device's frame waits instead, and also waits while the
// output's delivery gate says no (back-pressure), so recorded input is never dropped. The output
// must outlive the calls already queued on its queue (drain the queue before destroying it).
#include "platform/camera/CaptureDevice.h"

#include <QString>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class SerialQueue;
class CaptureSession;

// What the output's connection supports; the session honours the frame duration by pacing nothing
// itself (sources keep their own rate), but records what was asked.
struct CaptureConnection {
    bool supportsVideoMinFrameDuration = true;
    bool supportsVideoMaxFrameDuration = true;
    bool supportsVideoOrientation = true;
    double videoMinFrameDuration = 0.0; // seconds
    double videoMaxFrameDuration = 0.0;
    int videoOrientation = 0;           // 3: landscape right
};

class VideoDataOutput {
public:
    static constexpr const char *kPixelFormat420f = "420f";
    using Delegate = std::function<void(const VideoFramePtr &frame, const VideoDataOutput *output)>;

    void setAlwaysDiscardsLateVideoFrames(bool discard) { m_discardLate = discard; }
    bool alwaysDiscardsLateVideoFrames() const { return m_discardLate; }
    void setPixelFormat(const QString &format) { m_pixelFormat = format; }
    QString pixelFormat() const { return m_pixelFormat; }
    // The delegate runs on `queue`, which must outlive the session's running time.
    void setSampleBufferDelegate(Delegate delegate, SerialQueue *queue);
    // Recorded sources wait until the gate answers true (null: always open).
    void setDeliveryGate(std::function<bool()> gate);
    CaptureConnection &connection() { return m_connection; }

private:
    friend class CaptureSession;
    std::mutex m_mutex;
    Delegate m_delegate;              // guarded by m_mutex
    SerialQueue *m_queue = nullptr;   // guarded by m_mutex
    std::function<bool()> m_gate;     // guarded by m_mutex
    // Set while configuring, before the session runs.
    bool m_discardLate = true;
    QString m_pixelFormat;
    CaptureConnection m_connection;
};

class CaptureSession {
public:
    static const QString kPreset352x288; // "352x288"
    static const QString kPresetLow;     // "low"

    CaptureSession();
    ~CaptureSession();

    bool canSetSessionPreset(const QString &preset) const;
    void setSessionPreset(const QString &preset);
    QString sessionPreset() const;

    void beginConfiguration();
    void commitConfiguration();
    bool canAddInput(const std::shared_ptr<CaptureDevice> &device) const;
    void addInput(const std::shared_ptr<CaptureDevice> &device);
    void removeInput(const std::shared_ptr<CaptureDevice> &device);
    std::vector<std::shared_ptr<CaptureDevice>> inputs() const;
    bool canAddOutput(VideoDataOutput *output) const;
    void addOutput(VideoDataOutput *output);

    void startRunning();
    void stopRunning();
    bool isRunning() const;

    // Frames dropped as late or out of order since the last start.
    int droppedFrameCount() const;

private:
    // Shared with the calls queued on the capture queue, which may run after the session is gone.
    struct State {
        std::mutex mutex;
        std::condition_variable settled;
        QString preset;                                     // guarded by mutex
        std::vector<std::shared_ptr<CaptureDevice>> inputs; // guarded by mutex
        VideoDataOutput *output = nullptr;                  // guarded by mutex
        bool running = false;                               // guarded by mutex
        unsigned generation = 0;                            // guarded by mutex
        int inFlight = 0;                                   // guarded by mutex
        int dropped = 0;                                    // guarded by mutex
        double lastTime = -1.0e300;                         // guarded by mutex
    };
    static void deliver(const std::shared_ptr<State> &state, const std::shared_ptr<CaptureDevice> &device,
                        VideoFramePtr frame, unsigned generation);

    std::shared_ptr<State> m_state;
};
