// KDFHeartrateCameraSensorListener: the seven notifications on the main queue, camera steering, the
// finish and failure stops, and the decoder on the platform's operation queue.
#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"
#include "sensor/KDFHeartrateCameraSensorListener.h"
#include "sensor/KDFInlineWorkQueue.h"
#include "sensor/KDFPlatformDecoderEnvironment.h"
#include "support/FakeClock.h"
#include "support/FrameGenerator.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QString>
#include <QRegularExpression>
#include <QStringList>

#include <memory>

namespace {

// A camera that the test drives: frames are delivered on the test's thread.
class FakeCamera : public KDFCameraBufferSource {
public:
    // The log is held by reference and must outlive the camera. In the fixture it is a member
    // declared before the listener that owns the camera, so it is destroyed after it.
    explicit FakeCamera(QStringList &log) : m_log(log) {}

    // A start while already running is ignored and logs nothing, so a second start of the listener
    // shows up in the log only as its extra unlock.
    void startCameraBufferUpdatesWithHandler(SampleBufferHandler handler) override
    {
        if (m_running)
            return;
        m_handler = std::move(handler);
        m_running = true;
        m_log << QStringLiteral("start");
    }
    // Stopping drops the handler, so later deliver calls reach nothing. A stop while stopped logs
    // nothing, which is why two listener stops add a single "stop".
    void stopCameraBufferUpdates() override
    {
        if (!m_running)
            return;
        m_handler = nullptr;
        m_running = false;
        m_log << QStringLiteral("stop");
    }
    // Every call is logged, repeats included, so the order checks can pair each "lock" or "unlock"
    // with the notification that follows it.
    void lockExposureAndFocus(bool lock) override { m_log << (lock ? QStringLiteral("lock") : QStringLiteral("unlock")); }

    void deliver(KDFPixelBuffer &buffer, const KDFTime &time)
    {
        SampleBufferHandler handler = m_handler; // a stop from inside the handler must not destroy it
        // When stopped there is no handler and the frame is dropped. Frames the generator still
        // yields after the listener stops itself therefore go nowhere.
        if (handler)
            handler(buffer, time);
    }
    bool isRunning() const { return m_running; }

private:
    QStringList &m_log;
    SampleBufferHandler m_handler;
    bool m_running = false;
};

// Removes the prefix everywhere in the name, so
// "KDFHeartrateCameraSensorListenerDidFinishMeasurement" becomes "DidFinishMeasurement", the form
// used for log entries and count keys.
QString shortName(const QString &name)
{
    return QString(name).remove(QStringLiteral("KDFHeartrateCameraSensorListener"));
}

// Builds a listener over a FakeCamera with an environment the test controls. Decoder work goes to
// a KDFInlineWorkQueue, posts go through MainQueue, time is read from the monotonic field and the
// record callback logs. One observer, limited to this listener, turns each notification into log
// entries, counts and flags.
struct ListenerFixture {
    ListenerFixture()
    {
        // The raw pointer is kept before ownership moves into the listener, and it stays valid
        // only while the listener lives.
        auto camera = std::make_unique<FakeCamera>(log);
        fakeCamera = camera.get();
        KDFHeartRateDecoderEnvironment environment;
        environment.operationQueue = std::make_unique<KDFInlineWorkQueue>();
        environment.postToMainQueue = [](std::function<void()> call) { MainQueue::async(std::move(call)); };
        environment.monotonicSeconds = [this] { return monotonic; };
        // Logs "record <rate>" so tests can find where saving falls among the camera calls. The
        // returned value comes back as the finish notification's object, hence
        // "DidFinishMeasurement record-1".
        environment.createMeasurementRecord = [this](const KDFFinishedMeasurement &finished) {
            log << QStringLiteral("record %1").arg(finished.heartRateValue);
            return std::any(QVariant(QStringLiteral("record-1")));
        };
        listener = std::make_unique<KDFHeartrateCameraSensorListener>(std::move(camera), std::move(environment));
        // An empty name with the listener as sender receives every notification this listener
        // posts.
        observer = NotificationCenter::defaultCenter().addObserver(QString(), listener.get(), [this](const Notification &n) {
            QString entry = shortName(n.name);
            if (n.name == KDFHeartrateCameraSensorListenerDidUpdateFingerPosition)
                entry += n.object.toBool() ? QStringLiteral(" yes") : QStringLiteral(" no");
            if (n.name == KDFHeartrateCameraSensorListenerDidFinishMeasurement) {
                entry += QStringLiteral(" ") + n.object.toString();
                // Taken at the moment the finish is seen: true only if the camera and the decoder
                // were both already stopped.
                stoppedAtFinish = !fakeCamera->isRunning() && !listener->bpmDecoder().isActive();
            }
            if (n.name == KDFHeartrateCameraSensorListenerDidFailMeasurement)
                stoppedAtFailure = !fakeCamera->isRunning();
            if (n.name == KDFHeartrateCameraSensorListenerDidUpdateHeartRate)
                lastRate = n.object.toInt();
            // Signal and quality updates are counted but not logged, so the log keeps only the
            // steering and event order the tests read.
            if (n.name != KDFHeartrateCameraSensorListenerDidUpdateHeartrateSignal
                && n.name != KDFHeartrateCameraSensorListenerDidUpdateQuality)
                log << entry;
            ++notifications[shortName(n.name)];
        });
    }

    // Feeds the generator's frames through the camera, turning the main queue after each one.
    void run(FrameGenerator &generator)
    {
        // One buffer is reused, and next rewrites it for each frame.
        KDFMemoryPixelBuffer buffer = generator.makeBuffer();
        FrameGenerator::Frame frame;
        const double origin = monotonic;
        while (generator.next(buffer, frame)) {
            // Frames are spaced at 30 per second from the starting time; frame 30 of a run
            // starting at 100.0 reads 101.0.
            monotonic = origin + frame.index / 30.0;
            fakeCamera->deliver(buffer, frame.time);
            // Draining after every frame puts the notifications a frame caused into the log before
            // the next frame arrives.
            drainMainQueue();
        }
    }

    QStringList log;
    FakeCamera *fakeCamera = nullptr;
    // Starts at 100.0 rather than zero.
    double monotonic = 100.0;
    std::unique_ptr<KDFHeartrateCameraSensorListener> listener;
    ObserverTokenPtr observer;
    // Looked up with operator[], so a notification that never came reads as 0.
    std::map<QString, int> notifications;
    bool stoppedAtFinish = false;
    bool stoppedAtFailure = false;
    int lastRate = 0;
};

// One second without a finger comes first, then the finger segment; at 30 frames per second the
// open part is 30 frames. An amplitude of zero gives a flat signal with more noise, which the
// time-out test uses.
FrameGenerator pulse(double bpm, double seconds, double amplitude = 1.0)
{
    // Seeded from the truncated rate, so the same rate gives the same frames.
    FrameGenerator generator{std::uint64_t(bpm)};
    FrameGenerator::Segment open;
    open.seconds = 1.0;
    open.fingerOn = false;
    open.chroma = 126;
    open.baselineLuma = 130;
    generator.addSegment(open);
    FrameGenerator::Segment finger;
    finger.seconds = seconds;
    finger.bpm = bpm;
    finger.amplitude = amplitude;
    finger.noise = amplitude > 0 ? 0.01 : 0.05;
    generator.addSegment(finger);
    return generator;
}

TEST(SensorListener, MeasurementRoadFromPlacingToTheSavedRecord)
{
    ListenerFixture f;
    f.listener->startHeartRateMeasurement();
    // Starting turns the camera on and then releases exposure and focus.
    EXPECT_EQ(f.log, (QStringList{"start", "unlock"}));
    FrameGenerator generator = pulse(84, 25.0);
    f.run(generator);

    // Camera steering comes right before each beat and finger notification, on the main queue.
    for (int i = 0; i < f.log.size(); ++i) {
        if (f.log[i] == "DidDetectHeartBeat") {
            EXPECT_EQ(f.log[i - 1], "lock") << i;
        }
        if (f.log[i].startsWith("DidUpdateFingerPosition")) {
            EXPECT_EQ(f.log[i - 1], "unlock") << i;
        }
    }
    EXPECT_EQ(f.notifications["DidUpdateFingerPosition"], 31); // 30 open-lens frames, one placing
    EXPECT_TRUE(f.log.contains("DidUpdateFingerPosition yes"));
    EXPECT_GT(f.notifications["DidDetectHeartBeat"], 8);
    EXPECT_GT(f.notifications["DidUpdateHeartRate"], 3);
    EXPECT_GT(f.notifications["DidUpdateHeartrateSignal"], 250);
    EXPECT_GT(f.notifications["DidUpdateQuality"], 8);
    // The last reported rate stays within one beat of the generated 84.
    EXPECT_NEAR(f.lastRate, 84, 1);

    // The record is created and saved before the listener stops; the finish comes last and once.
    ASSERT_EQ(f.notifications["DidFinishMeasurement"], 1);
    EXPECT_EQ(f.log.last(), "DidFinishMeasurement record-1");
    // Finds the "record <rate>" entry written by the record callback.
    const int record = f.log.indexOf(QRegularExpression("^record \\d+$"));
    ASSERT_GE(record, 0);
    // The two entries right after saving are the camera stop and the release, so the record exists
    // before the listener stops.
    EXPECT_EQ(f.log.mid(record + 1, 2), (QStringList{"stop", "unlock"}));
    EXPECT_TRUE(f.stoppedAtFinish);
    EXPECT_EQ(f.notifications["DidFailMeasurement"], 0);
}

TEST(SensorListener, TimeOutStopsAndFailsOnce)
{
    ListenerFixture f;
    f.listener->startHeartRateMeasurement();
    // Forty seconds of zero amplitude leave no pulse to find, so the measurement must time out.
    FrameGenerator generator = pulse(70, 40.0, 0.0);
    f.run(generator);
    EXPECT_EQ(f.notifications["DidFailMeasurement"], 1);
    EXPECT_TRUE(f.stoppedAtFailure);
    EXPECT_EQ(f.log.last(), "DidFailMeasurement");
    EXPECT_EQ(f.notifications["DidFinishMeasurement"], 0);
    // Stopped by the failure: a new start relights the camera and measures again.
    f.log.clear();
    f.listener->startHeartRateMeasurement();
    // This is the same start-then-unlock pair as a first start, since the failure left the fake
    // camera stopped.
    EXPECT_EQ(f.log, (QStringList{"start", "unlock"}));
}

TEST(SensorListener, SecondStartOnlyReleasesExposureAndStopIsRepeatable)
{
    ListenerFixture f;
    f.listener->startHeartRateMeasurement();
    f.listener->startHeartRateMeasurement();
    // The second start finds the camera running, so only its unlock is logged.
    EXPECT_EQ(f.log, (QStringList{"start", "unlock", "unlock"}));
    f.listener->stopHeartRateMeasurement();
    f.listener->stopHeartRateMeasurement();
    // Together the two stops add one "stop" and two unlocks: the fake ignores the second stop,
    // while every unlock is logged.
    EXPECT_EQ(f.log, (QStringList{"start", "unlock", "unlock", "stop", "unlock", "unlock"}));
    EXPECT_FALSE(f.listener->bpmDecoder().isActive());
}

TEST(SensorListener, NothingIsPostedForADestroyedListener)
{
    ListenerFixture f;
    f.listener->startHeartRateMeasurement();
    FrameGenerator generator(1);
    KDFMemoryPixelBuffer buffer = generator.makeBuffer();
    // Writes fixed sampled sums into the buffer, given as multiples of kSampleCount.
    generator.writeSampledSums(buffer, 75 * FrameGenerator::kSampleCount, 80 * FrameGenerator::kSampleCount);
    f.fakeCamera->deliver(buffer, KDFTime::make(1000, 1));
    // Dropping the fixture's observer leaves only the catch-all one below.
    f.observer.reset();
    int posted = 0;
    // No sender is given, so this counts listener notifications from any sender by their name
    // prefix.
    ObserverTokenPtr any = NotificationCenter::defaultCenter().addObserver(QString(), [&](const Notification &n) {
        if (n.name.startsWith("KDFHeartrateCameraSensorListener"))
            ++posted;
    });
    // The listener is destroyed before the main queue is drained, so anything it queued for the
    // delivered frame would run after its destruction.
    f.listener.reset();
    drainMainQueue();
    EXPECT_EQ(posted, 0);
}

TEST(SensorListener, DecoderOnThePlatformOperationQueue)
{
    // Installs the fake clock for the test's scope; the loop advances it by 33 before each frame.
    FakeClock clock;
    ScopedClock scoped(clock);
    QStringList log;
    auto camera = std::make_unique<FakeCamera>(log);
    FakeCamera *fakeCamera = camera.get();
    QVariant saved;
    // The platform environment replaces the fixture's inline queue and main-queue bridge. The
    // record callback must be called on the main queue, and its value becomes the finish object.
    KDFHeartrateCameraSensorListener listener(std::move(camera), KDFPlatformDecoderEnvironment::make([&](const KDFFinishedMeasurement &finished) {
        EXPECT_TRUE(MainQueue::isMain());
        saved = QVariant(finished.heartRateValue);
        return std::any(saved);
    }));
    QVariant finishedObject;
    ObserverTokenPtr observer = NotificationCenter::defaultCenter().addObserver(
        KDFHeartrateCameraSensorListenerDidFinishMeasurement, &listener,
        [&](const Notification &n) { finishedObject = n.object; });

    listener.startHeartRateMeasurement();
    FrameGenerator generator = pulse(66, 25.0);
    KDFMemoryPixelBuffer buffer = generator.makeBuffer();
    FrameGenerator::Frame frame;
    // Stops once the listener has stopped the camera at the finish, or when the frames run out.
    while (generator.next(buffer, frame) && fakeCamera->isRunning()) {
        // Back-pressure as a recorded source does: never more frames than the door lets in.
        ASSERT_TRUE(waitUntil([&] { return listener.bpmDecoder().operationQueue().operationCount() < 50; }));
        clock.advance(33);
        fakeCamera->deliver(buffer, frame.time);
    }
    // The finish is posted on the main queue, so the test waits for it instead of reading it
    // straight after the loop.
    ASSERT_TRUE(waitUntil([&] { return finishedObject.isValid(); }));
    // The notification carries what the record callback returned.
    EXPECT_EQ(finishedObject, saved);
    EXPECT_NEAR(finishedObject.toInt(), 66, 1);
}

} // namespace
