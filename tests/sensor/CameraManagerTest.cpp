// KDFCameraManager: session configuration, start and stop on the capture queue, torch, exposure and
// focus under configuration locks, camera change, frame delivery from its own output only, a stop
// from inside the handler, and the listener holding a recorded source at the decoder's door.
#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"
#include "platform/SerialQueue.h"
#include "platform/camera/SyntheticCaptureDevice.h"
#include "sensor/KDFCameraManager.h"
#include "sensor/KDFHeartrateCameraSensorListener.h"
#include "sensor/KDFManualWorkQueue.h"
#include "sensor/KDFVideoFrameDecoderAnalyzeVideoFrame.h"
#include "support/TestEnvironment.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QStringList>

#include <atomic>
#include <climits>
#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// Half the width and half the height, 176 × 144 = 25,344, so a uniform luma of 75 is expected to
// sum to 75 × 25,344 = 1,900,800 in Handler's check.
constexpr std::uint32_t kSamples = 176 * 144; // sampled pixels of a 352 x 288 frame

// A recorded camera whose torch, exposure and focus commands and configuration locks are logged;
// its lock can be made to fail and its supported modes narrowed. Frames: a lit fingertip (luma 75,
// Cb 86) every 33 ms, `frames` of them.
class ScriptedCamera : public SyntheticCaptureDevice {
public:
    // The defaults give a back camera that streams without end, has a torch, locks successfully
    // and supports every mode, so each test names only the fields that differ.
    struct Options {
        CaptureDevicePosition position = CaptureDevicePosition::Back;
        // The frame generator stops once the index reaches this count, so 0 makes a camera that
        // never delivers a frame and 400 delivers indices 0 through 399.
        int frames = INT_MAX;
        bool hasTorch = true;
        bool lockFails = false;
        bool continuousOnly = false; // exposure and focus: continuous automatic only
    };

    // The generator lambda copies only the frame count, so it does not refer to the Options after
    // construction.
    explicit ScriptedCamera(Options options)
        : SyntheticCaptureDevice(
              [frames = options.frames](int index, VideoFrame &frame) {
                  // Returning false ends the stream, and the device delivers nothing more.
                  if (index >= frames)
                      return false;
                  Nv12::fillUniform(frame, Nv12::YCbCr{75.0, 86.0, 160.0});
                  frame.timescale = 1000;
                  // Timestamps start at 1000 on a timescale of 1000 and step by 33, so frame 0 is
                  // at 1.0 s and frame 10 at 1.33 s; Handler's check that time is at least 1.0
                  // relies on this offset.
                  frame.timeValue = 1000 + std::int64_t(index) * 33;
                  return true;
              },
              options.position),
          m_lockFails(options.lockFails)
    {
        // Supported torch modes that list only Off make this camera one without a torch; the "no
        // torch" case expects setActiveTorch(true) to send nothing to it.
        if (!options.hasTorch)
            m_supportedTorchModes = {TorchMode::Off};
        if (options.continuousOnly) {
            m_supportedExposureModes = {ExposureMode::ContinuousAutoExposure};
            m_supportedFocusModes = {FocusMode::ContinuousAutoFocus};
        }
        // The field is set directly rather than through setTorchMode, so nothing is logged and the
        // manager's "torch off" at configuration becomes the first log entry.
        m_torchMode = TorchMode::On; // left on by someone else: configuration puts it out
    }

    // The base call comes before the failure is reported, so a failing lock still raises
    // configurationLockCount, as the "lock fails" case expects with locks + 1.
    bool lockForConfiguration() override
    {
        CaptureDevice::lockForConfiguration();
        return !m_lockFails;
    }
    // Unlocks are only counted and not forwarded, which lets tests compare unlock calls with lock
    // attempts, including attempts whose lock failed.
    void unlockForConfiguration() override { ++unlocks; }
    // Each command is recorded before it is forwarded, so the log keeps the order in which the
    // manager sent commands, such as the level before the mode.
    void setTorchMode(TorchMode mode) override
    {
        record(mode == TorchMode::On ? "torch on" : mode == TorchMode::Off ? "torch off" : "torch auto");
        SyntheticCaptureDevice::setTorchMode(mode);
    }
    bool setTorchModeOnWithLevel(float level) override
    {
        record(QStringLiteral("torch level %1").arg(level));
        return SyntheticCaptureDevice::setTorchModeOnWithLevel(level);
    }
    void setExposureMode(ExposureMode mode) override
    {
        record(QStringLiteral("exposure %1").arg(int(mode)));
        SyntheticCaptureDevice::setExposureMode(mode);
    }
    void setFocusMode(FocusMode mode) override
    {
        record(QStringLiteral("focus %1").arg(int(mode)));
        SyntheticCaptureDevice::setFocusMode(mode);
    }

    // The log is copied under the mutex because commands can arrive from the capture queue while
    // the test thread reads.
    QStringList log() const
    {
        std::lock_guard<std::mutex> lock(m_logMutex);
        return m_log;
    }
    // Atomic because unlocks can happen on the capture queue while the test thread reads the
    // count.
    std::atomic<int> unlocks{0};

private:
    void record(const QString &entry)
    {
        std::lock_guard<std::mutex> lock(m_logMutex);
        m_log << entry;
    }

    const bool m_lockFails;
    mutable std::mutex m_logMutex;
    QStringList m_log;
};

std::shared_ptr<ScriptedCamera> camera(ScriptedCamera::Options options = {})
{
    return std::make_shared<ScriptedCamera>(options);
}

// Installs the devices the manager finds for the test's lifetime.
struct InstalledDevices {
    // The provider lambda holds its own copy of the shared pointers, so every manager built during
    // the test finds the same devices in the same order; the destructor clears the provider so
    // later tests find none.
    explicit InstalledDevices(std::vector<std::shared_ptr<CaptureDevice>> devices)
    {
        CaptureDevice::setProvider([devices] { return devices; });
    }
    ~InstalledDevices() { CaptureDevice::setProvider(nullptr); }
};

// Counts handler calls and checks each one: on the capture queue, with the fingertip's sums.
struct Handler {
    // Incremented on the capture queue and read by the test thread, hence atomic.
    std::atomic<int> calls{0};
    std::atomic<int> faults{0};

    // The returned handler holds this Handler and the manager by reference, so both must outlive
    // the session's use of the handler.
    KDFCameraBufferSource::SampleBufferHandler make(KDFCameraManager &manager)
    {
        return [this, &manager](KDFPixelBuffer &buffer, const KDFTime &time) {
            const KDFAnalyzedFrame frame = KDFVideoFrameDecoderAnalyzeVideoFrame(buffer, time);
            // A mismatch is counted instead of asserted because the check runs on the capture
            // queue; the test reads the totals afterwards. The negated comparison also counts a
            // NaN time as a fault.
            if (!manager.captureQueue().isCurrent() || frame.lumaSum != 75 * kSamples || frame.meanChroma != 86
                || !(time.seconds() >= 1.0))
                ++faults;
            ++calls;
        };
    }
};

// An empty job on the serial capture queue returns only after every job queued before it has run,
// so starts and stops posted there have taken effect.
void settle(KDFCameraManager &manager)
{
    manager.captureQueue().sync([] {});
}

TEST(CameraManager, ConfiguresTheSessionOnTheFirstCameraAtThePosition)
{
    auto front = camera({.position = CaptureDevicePosition::Front});
    auto back = camera();
    auto secondBack = camera();
    InstalledDevices devices({front, back, secondBack});

    struct Case {
        QString preset;
        QString expected;
    };
    // A known preset is kept, while an empty or unrecognised preset falls back to kPresetLow; each
    // case's manager is destroyed at the end of its iteration.
    for (const Case &c : {Case{CaptureSession::kPreset352x288, CaptureSession::kPreset352x288},
                          Case{QString(), CaptureSession::kPresetLow},
                          Case{QStringLiteral("1920x1080"), CaptureSession::kPresetLow}}) {
        KDFCameraManager manager(c.preset, CaptureDevicePosition::Back);
        EXPECT_EQ(manager.session().sessionPreset(), c.expected) << c.preset.toStdString();
    }

    // Read after the loop, because the managers built in the loop also lock this camera to put its
    // torch out.
    const int locksBefore = back->configurationLockCount();
    KDFCameraManager manager(CaptureSession::kPreset352x288, CaptureDevicePosition::Back);
    // The first Back camera in the device list is chosen, so secondBack is never locked.
    EXPECT_EQ(manager.videoInput(), back);
    EXPECT_EQ(manager.session().inputs(), (std::vector<std::shared_ptr<CaptureDevice>>{back}));
    // The torch is put out under one configuration lock; the other cameras are left alone.
    EXPECT_EQ(back->configurationLockCount() - locksBefore, 1);
    EXPECT_EQ(back->log().last(), "torch off");
    EXPECT_EQ(back->torchMode(), TorchMode::Off);
    EXPECT_EQ(secondBack->configurationLockCount(), 0);
    EXPECT_EQ(front->configurationLockCount(), 0);

    VideoDataOutput &output = manager.videoOutput();
    EXPECT_TRUE(output.alwaysDiscardsLateVideoFrames());
    EXPECT_EQ(output.pixelFormat(), "420f");
    // Equal minimum and maximum durations of 0.033 s fix the rate at about 30 frames per second.
    EXPECT_DOUBLE_EQ(output.connection().videoMinFrameDuration, 0.033);
    EXPECT_DOUBLE_EQ(output.connection().videoMaxFrameDuration, 0.033);
    EXPECT_EQ(output.connection().videoOrientation, KDFCameraManager::kVideoOrientationLandscapeRight);
    EXPECT_FALSE(manager.session().isRunning());
    EXPECT_FALSE(manager.isTorchActive());
}

TEST(CameraManager, WithoutACameraAtThePositionTheSessionRunsWithoutFrames)
{
    InstalledDevices devices({camera()});
    KDFCameraManager manager(CaptureSession::kPreset352x288, CaptureDevicePosition::Front);
    EXPECT_EQ(manager.videoInput(), nullptr);
    EXPECT_TRUE(manager.session().inputs().empty());
    Handler handler;
    manager.startCameraBufferUpdatesWithHandler(handler.make(manager));
    settle(manager);
    EXPECT_TRUE(manager.session().isRunning());
    EXPECT_TRUE(manager.isTorchActive()); // asked for; there is no device to light
    // Called with no input only to show that it returns without a device to configure.
    manager.lockExposureAndFocus(true);
    manager.stopCameraBufferUpdates();
    settle(manager);
    EXPECT_FALSE(manager.session().isRunning());
    EXPECT_EQ(handler.calls.load(), 0);
}

TEST(CameraManager, StartLightsTheTorchOnceAndASecondStartKeepsTheFirstHandler)
{
    auto back = camera();
    InstalledDevices devices({back});
    KDFCameraManager manager(CaptureSession::kPreset352x288, CaptureDevicePosition::Back);
    // Baselines taken after construction, so only the lock and commands caused by starts are
    // compared.
    const int configured = back->configurationLockCount();
    const QStringList configuredLog = back->log();

    Handler first;
    manager.startCameraBufferUpdatesWithHandler(first.make(manager));
    // Five handler calls show that frames flow and that the start has finished on the capture
    // queue.
    ASSERT_TRUE(waitUntil([&] { return first.calls.load() >= 5; }));
    EXPECT_TRUE(manager.isTorchActive());
    EXPECT_EQ(back->configurationLockCount(), configured + 1);
    // The level command is logged before the mode command, both under the one lock counted above.
    EXPECT_EQ(back->log().mid(configuredLog.size()), (QStringList{"torch level 1", "torch on"}));

    Handler second;
    // A start while running is ignored: the first handler keeps receiving frames and no new lock
    // is taken.
    manager.startCameraBufferUpdatesWithHandler(second.make(manager));
    settle(manager);
    const int firstCalls = first.calls.load();
    ASSERT_TRUE(waitUntil([&] { return first.calls.load() >= firstCalls + 5; }));
    EXPECT_EQ(second.calls.load(), 0);
    EXPECT_EQ(back->configurationLockCount(), configured + 1);

    // A stop sends no torch command: the stopped session puts it out.
    const QStringList runningLog = back->log();
    manager.stopCameraBufferUpdates();
    settle(manager);
    EXPECT_FALSE(manager.session().isRunning());
    EXPECT_FALSE(manager.isTorchActive());
    // A stop clears the stored handler as well as the torch state.
    EXPECT_FALSE(manager.sampleBufferHandler());
    EXPECT_EQ(back->log(), runningLog);
    EXPECT_EQ(back->configurationLockCount(), configured + 1);
    const int stoppedCalls = first.calls.load();
    manager.stopCameraBufferUpdates(); // stopped already: nothing
    settle(manager);
    EXPECT_EQ(first.calls.load(), stoppedCalls);
    EXPECT_EQ(back->configurationLockCount(), configured + 1);

    // A start after the stop relights the torch and takes the new handler.
    Handler third;
    manager.startCameraBufferUpdatesWithHandler(third.make(manager));
    ASSERT_TRUE(waitUntil([&] { return third.calls.load() >= 5; }));
    // Only one lock for the whole start-stop-start sequence beyond the first, so the stop itself
    // never locked the device.
    EXPECT_EQ(back->configurationLockCount(), configured + 2);
    EXPECT_EQ(back->log().mid(runningLog.size()), (QStringList{"torch level 1", "torch on"}));
    manager.stopCameraBufferUpdates();
    settle(manager);
    // The first handler's count stays where it was, so after the restart it no longer receives
    // frames.
    EXPECT_EQ(first.calls.load(), stoppedCalls);
    EXPECT_EQ(first.faults.load() + third.faults.load(), 0);
}

TEST(CameraManager, TorchCommandsNeedAChangeALockAndATorch)
{
    struct Case {
        const char *name;
        ScriptedCamera::Options options;
        QStringList onLog; // commands sent for setActiveTorch(true)
    };
    // In the failing-lock and no-torch cases the lock is still attempted and released, but no
    // command follows.
    const std::vector<Case> cases{
        {"torch", {}, {"torch level 1", "torch on"}},
        {"no torch", {.hasTorch = false}, {}},
        {"lock fails", {.lockFails = true}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto back = camera(c.options);
        InstalledDevices devices({back});
        KDFCameraManager manager(CaptureSession::kPreset352x288, CaptureDevicePosition::Back);
        const int locks = back->configurationLockCount();
        const int unlocks = back->unlocks.load();
        const int logged = back->log().size();

        manager.setActiveTorch(false); // equal to what it has: no lock at all
        EXPECT_EQ(back->configurationLockCount(), locks);

        manager.setActiveTorch(true);
        EXPECT_TRUE(manager.isTorchActive()); // stored first, whatever the device does
        EXPECT_EQ(back->configurationLockCount(), locks + 1);
        EXPECT_EQ(back->unlocks.load(), unlocks + 1);
        EXPECT_EQ(back->log().mid(logged), c.onLog);
        // A second request equal to the stored state takes no lock.
        manager.setActiveTorch(true);
        EXPECT_EQ(back->configurationLockCount(), locks + 1);

        // Turning off also takes and releases a lock, in every case, giving a second unlock.
        manager.setActiveTorch(false);
        EXPECT_FALSE(manager.isTorchActive());
        EXPECT_EQ(back->unlocks.load(), unlocks + 2);
        // With a failing lock no command from the whole sequence reaches the log, so its size is
        // unchanged from before the first toggle.
        if (!c.options.lockFails)
            EXPECT_EQ(back->log().last(), "torch off");
        else
            EXPECT_EQ(back->log().size(), logged);
    }
}

TEST(CameraManager, ACameraWithoutTorchIsNamedOnTheConsoleOnce)
{
    TestEnvironment environment;
    auto back = camera({.hasTorch = false});
    InstalledDevices devices({back});
    // Two managers with three toggles each still produce a single console line, so the once-only
    // rule spans managers and not just one instance.
    for (int managers = 0; managers < 2; ++managers) {
        KDFCameraManager manager(CaptureSession::kPreset352x288, CaptureDevicePosition::Back);
        manager.setActiveTorch(true);
        manager.setActiveTorch(false);
        manager.setActiveTorch(true);
    }
    const QStringList lines = environment.logLines().filter(QStringLiteral("has no torch"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.at(0).contains(back->localizedName()));
}

TEST(CameraManager, ExposureAndFocusLockAndReleaseWhereTheDeviceCan)
{
    auto full = camera();
    auto continuousOnly = camera({.position = CaptureDevicePosition::Front, .continuousOnly = true});
    // An Unspecified position camera whose lock fails shows what happens when no mode can be set.
    auto failing = camera({.position = CaptureDevicePosition::Unspecified, .lockFails = true});
    InstalledDevices devices({full, continuousOnly, failing});

    KDFCameraManager manager(CaptureSession::kPreset352x288, CaptureDevicePosition::Back);
    manager.lockExposureAndFocus(true);
    // A camera that supports every mode is put into the Locked modes and back into the continuous
    // ones.
    EXPECT_EQ(full->exposureMode(), ExposureMode::Locked);
    EXPECT_EQ(full->focusMode(), FocusMode::Locked);
    manager.lockExposureAndFocus(false);
    EXPECT_EQ(full->exposureMode(), ExposureMode::ContinuousAutoExposure);
    EXPECT_EQ(full->focusMode(), FocusMode::ContinuousAutoFocus);

    KDFCameraManager front(CaptureSession::kPreset352x288, CaptureDevicePosition::Front);
    const int logged = continuousOnly->log().size();
    front.lockExposureAndFocus(true); // unsupported modes are skipped
    EXPECT_EQ(continuousOnly->log().size(), logged);
    front.lockExposureAndFocus(false);
    // Releasing asks for the continuous modes, which this camera does support, so both commands
    // are logged, exposure first.
    EXPECT_EQ(continuousOnly->log().mid(logged), (QStringList{"exposure 2", "focus 2"}));

    KDFCameraManager unlockable(CaptureSession::kPreset352x288, CaptureDevicePosition::Unspecified);
    const int unlocks = failing->unlocks.load();
    unlockable.lockExposureAndFocus(true);
    // With the lock failing the exposure mode stays at its continuous default, yet the unlock is
    // still counted.
    EXPECT_EQ(failing->exposureMode(), ExposureMode::ContinuousAutoExposure);
    EXPECT_EQ(failing->unlocks.load(), unlocks + 1);
}

TEST(CameraManager, OnlyItsOwnOutputReachesTheHandler)
{
    // A camera that never delivers, so only the frames fed by hand reach the manager.
    auto silent = camera({.frames = 0});
    InstalledDevices devices({silent});
    KDFCameraManager manager(CaptureSession::kPreset352x288, CaptureDevicePosition::Back);
    auto frame = std::make_shared<VideoFrame>();
    frame->resize(352, 288);
    // Cr differs from the camera's frames, but the handler checks only luma and Cb, so this frame
    // passes its check.
    Nv12::fillUniform(*frame, Nv12::YCbCr{75.0, 86.0, 200.0});
    frame->timeValue = 2000;

    Handler handler;
    VideoDataOutput other;
    // Delivery is made on the capture queue, as the session would; before a start there is no
    // handler to call.
    manager.captureQueue().sync([&] { manager.captureOutput(frame, &manager.videoOutput()); });
    EXPECT_EQ(handler.calls.load(), 0); // not started: no handler
    manager.startCameraBufferUpdatesWithHandler(handler.make(manager));
    // A frame from another output is ignored and one from the manager's own output is delivered,
    // giving exactly one call.
    manager.captureQueue().sync([&] {
        manager.captureOutput(frame, &other);
        manager.captureOutput(frame, &manager.videoOutput());
    });
    EXPECT_EQ(handler.calls.load(), 1);
    EXPECT_EQ(handler.faults.load(), 0);
    manager.stopCameraBufferUpdates();
}

TEST(CameraManager, CameraChangesOnlyWhileStopped)
{
    auto back = camera();
    auto front = camera({.position = CaptureDevicePosition::Front});
    InstalledDevices devices({back, front});
    KDFCameraManager manager(CaptureSession::kPreset352x288, CaptureDevicePosition::Back);

    Handler handler;
    manager.startCameraBufferUpdatesWithHandler(handler.make(manager));
    settle(manager);
    // A camera change is refused while the session runs, and the input is left in place.
    EXPECT_FALSE(manager.setCameraDevicePosition(CaptureDevicePosition::Front));
    EXPECT_EQ(manager.videoInput(), back);
    manager.stopCameraBufferUpdates();
    settle(manager);

    EXPECT_TRUE(manager.setCameraDevicePosition(CaptureDevicePosition::Front));
    EXPECT_EQ(manager.videoInput(), front);
    EXPECT_EQ(manager.session().inputs(), (std::vector<std::shared_ptr<CaptureDevice>>{front}));
    // No camera there: answers true and keeps the input.
    EXPECT_TRUE(manager.setCameraDevicePosition(CaptureDevicePosition::Unspecified));
    EXPECT_EQ(manager.videoInput(), front);

    const int before = handler.calls.load();
    manager.startCameraBufferUpdatesWithHandler(handler.make(manager));
    ASSERT_TRUE(waitUntil([&] { return handler.calls.load() >= before + 3; }));
    EXPECT_GT(front->deliveredFrameCount(), 0);
    // The start after the change lights the torch on the new input.
    EXPECT_EQ(front->torchMode(), TorchMode::On);
}

TEST(CameraManager, StopFromInsideTheHandlerAndDestructionWhileRunningDoNotHang)
{
    auto back = camera();
    InstalledDevices devices({back});
    auto manager = std::make_unique<KDFCameraManager>(CaptureSession::kPreset352x288, CaptureDevicePosition::Back);
    std::atomic<int> calls{0};
    KDFCameraManager *raw = manager.get();
    // The handler reaches the manager through a raw pointer because the unique_ptr is later reset
    // from the test thread.
    manager->startCameraBufferUpdatesWithHandler([&calls, raw](KDFPixelBuffer &, const KDFTime &) {
        if (++calls == 3)
            raw->stopCameraBufferUpdates(); // a failed measurement stops from the capture queue
    });
    // Waits both for the third call and for the session to stop, since the stop issued from inside
    // the handler completes on the capture queue.
    ASSERT_TRUE(waitUntil([&] { return calls.load() >= 3 && !raw->session().isRunning(); }));
    settle(*manager);
    const int afterStop = calls.load();
    EXPECT_FALSE(manager->isTorchActive());
    EXPECT_FALSE(manager->sampleBufferHandler());

    // Running again, then destroyed from this thread while frames stream: the destructor stops
    // the session and lets the queued frames pass without the handler.
    std::atomic<bool> destroyed{false};
    std::atomic<int> late{0};
    manager->startCameraBufferUpdatesWithHandler([&](KDFPixelBuffer &, const KDFTime &) {
        // Counts calls that arrive after reset has returned, which the test expects never to
        // happen.
        if (destroyed)
            ++late;
        ++calls;
    });
    ASSERT_TRUE(waitUntil([&] { return calls.load() >= afterStop + 10; }));
    manager.reset();
    destroyed = true;
    const int delivered = back->deliveredFrameCount();
    EXPECT_EQ(late.load(), 0);
    // The device is expected to deliver no further frames within the short wait once the manager
    // is gone.
    EXPECT_FALSE(waitUntil([&] { return back->deliveredFrameCount() != delivered; }, 50));
}

// Passes everything to the manager and counts the times the delivery gate held a frame back.
class GateWatch : public KDFCameraBufferSource {
public:
    explicit GateWatch(std::unique_ptr<KDFCameraManager> manager) : m_manager(std::move(manager)) {}
    void startCameraBufferUpdatesWithHandler(SampleBufferHandler handler) override
    {
        m_manager->startCameraBufferUpdatesWithHandler(std::move(handler));
    }
    void stopCameraBufferUpdates() override { m_manager->stopCameraBufferUpdates(); }
    void lockExposureAndFocus(bool lock) override { m_manager->lockExposureAndFocus(lock); }
    // Wraps the listener's gate so that every closed answer is counted; the wrapper holds this
    // GateWatch, which also owns the manager that calls it.
    void setFrameDeliveryGate(std::function<bool()> gate) override
    {
        m_manager->setFrameDeliveryGate([this, gate = std::move(gate)] {
            const bool open = gate();
            if (!open)
                ++held;
            return open;
        });
    }
    KDFCameraManager &manager() { return *m_manager; }
    // Incremented wherever the manager asks the gate and reset by the test thread before each
    // round, hence atomic.
    std::atomic<int> held{0};

private:
    std::unique_ptr<KDFCameraManager> m_manager;
};

TEST(CameraManager, ListenerHoldsARecordedSourceAtTheDecodersDoor)
{
    // 400 fingertip frames from a source far faster than the decoder, whose queue only runs when
    // the test steps it: the source waits at the gate instead of losing frames at the door of 60.
    constexpr int kFrames = 400;
    auto back = camera({.frames = kFrames});
    InstalledDevices devices({back});

    // The raw pointer is kept so the test can step the queue after ownership moves into the
    // environment.
    auto queue = std::make_unique<KDFManualWorkQueue>();
    KDFManualWorkQueue *decodingQueue = queue.get();
    KDFHeartRateDecoderEnvironment environment;
    environment.operationQueue = std::move(queue);
    environment.postToMainQueue = [](std::function<void()> call) { MainQueue::async(std::move(call)); };
    environment.monotonicSeconds = [] { return 100.0; }; // no time-out
    auto watch = std::make_unique<GateWatch>(
        std::make_unique<KDFCameraManager>(CaptureSession::kPreset352x288, CaptureDevicePosition::Back));
    GateWatch *gate = watch.get();
    // The listener takes ownership of the watch; the test keeps the raw gate pointer to read held
    // and reach the manager.
    KDFHeartrateCameraSensorListener listener(std::move(watch), std::move(environment));
    int signals = 0;
    // Counts each heartrate signal, which arrives through the main queue drained at the end of
    // each round.
    ObserverTokenPtr observer = NotificationCenter::defaultCenter().addObserver(
        KDFHeartrateCameraSensorListenerDidUpdateHeartrateSignal, &listener, [&](const Notification &) { ++signals; });

    listener.startHeartRateMeasurement();
    int mostWaiting = 0;
    // Ten seconds scaled for the test environment bounds the whole loop if signals stop arriving.
    QDeadlineTimer deadline(scaledTimeout(10000));
    while (signals < kFrames && !deadline.hasExpired()) {
        // Let the source run ahead until it is held back (or the door is full, or it has nothing
        // left), then decode what waits.
        gate->held = 0;
        // Each round ends when the gate has held a frame back, the decoder's queue has reached its
        // limit, or every frame has been delivered.
        ASSERT_TRUE(waitUntil([&] {
            return gate->held.load() > 0 || decodingQueue->operationCount() >= KDFHeartRateDecoder::kMaxWaitingFrames
                || back->deliveredFrameCount() == kFrames;
        }));
        // Lets frames already on the capture queue finish being queued to the decoder before the
        // count is taken.
        settle(gate->manager());
        // Records the largest number of waiting operations seen before decoding them.
        mostWaiting = std::max(mostWaiting, decodingQueue->operationCount());
        decodingQueue->runAll();
        drainMainQueue();
    }
    // One signal per recorded frame means no frame was lost between camera and decoder.
    EXPECT_EQ(signals, kFrames);
    // Strictly below the limit, so the gate held the source back before the decoder's queue ever
    // filled.
    EXPECT_LT(mostWaiting, KDFHeartRateDecoder::kMaxWaitingFrames);
    // The session itself dropped nothing, so the source waited instead of discarding late frames.
    EXPECT_EQ(gate->manager().session().droppedFrameCount(), 0);
    listener.stopHeartRateMeasurement();
}

} // namespace
