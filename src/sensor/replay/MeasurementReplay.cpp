/*
 * Runs one recording through the real sensor pipeline and turns what it sees into a Result. run()
 * makes the recording the only capture device and wraps the decoder's queue, main-queue posting
 * and monotonic clock so they follow a ReplayClock. It also wraps the camera manager in a
 * ReplayTimedCamera. It then turns a QEventLoop until a finish, a time-out or the end of the
 * recording ends a shared Progress. After that it reads the frame times to work out frames,
 * seconds and speed.
 */
#include "sensor/replay/MeasurementReplay.h"

#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"
#include "platform/SerialQueue.h"
#include "platform/camera/ReplayCaptureDevice.h"
#include "platform/camera/VideoFileCaptureDevice.h"
#include "sensor/KDFCameraManager.h"
#include "sensor/KDFHeartrateCameraSensorListener.h"
#include "sensor/KDFMeasurementRecordSaver.h"
#include "sensor/KDFPlatformDecoderEnvironment.h"
#include "sensor/replay/ReplayClock.h"
#include "sensor/replay/ReplayTimedCamera.h"
#include "sensor/replay/ReplayTimedWorkQueue.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// A colour trace is recognised by its first line alone. An unreadable file answers false and goes
// down the video-file path, which reports why it cannot be read.
bool isColourTrace(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QByteArray header = file.readLine().trimmed();
    // Spaces are removed before comparing, so "time, R, G, B" also counts as a trace.
    return header.replace(' ', "") == "time,R,G,B";
}

// What the main thread learns while the replay runs; shared with calls that may arrive after run().
struct Progress {
    // Holds the first outcome only. Later calls to end() change nothing, so the finish, the
    // time-out and the end of the recording cannot override one another.
    std::optional<MeasurementReplay::Outcome> outcome;
    QEventLoop *loop = nullptr;
    double finishSeconds = 0.0;

    void end(MeasurementReplay::Outcome value)
    {
        if (outcome)
            return;
        outcome = value;
        // The loop pointer is null outside the event loop, so an outcome that arrives then is
        // stored but quits nothing.
        if (loop)
            loop->quit();
    }
};

} // namespace

MeasurementReplay::Result MeasurementReplay::run(const Options &options)
{
    Result result;
    const auto report = [&options](const QString &line) {
        if (options.report)
            options.report(line);
    };

    // The recording as the back camera.
    std::shared_ptr<RecordedCaptureDevice> device;
    double startSeconds = 0.0;
    if (isColourTrace(options.file)) {
        QString error;
        std::shared_ptr<ReplayCaptureDevice> replay = ReplayCaptureDevice::fromFile(options.file, &error);
        // An empty trace counts as unreadable, and the error is whatever fromFile reported.
        if (replay->trace().samples.empty()) {
            result.error = error;
            return result;
        }
        const std::vector<ColourSample> &samples = replay->trace().samples;
        // The clock starts at the first sample's time, so now() before the first frame is already
        // recording time.
        startSeconds = samples.front().timeMs / 1000.0;
        result.recordingFrames = static_cast<int>(samples.size());
        result.recordingSeconds = replay->trace().durationMs() / 1000.0;
        device = replay;
    } else {
        QString error;
        if (!VideoFileCaptureDevice::canOpen(options.file, &error)) {
            // A reason is always given, even when canOpen gives none.
            result.error = error.isEmpty() ? QStringLiteral("cannot read %1").arg(options.file) : error;
            return result;
        }
        device = std::make_shared<VideoFileCaptureDevice>(options.file);
    }
    device->setRealtime(options.realtime);
    // Every camera lookup during the replay finds only this device.
    CaptureDevice::setProvider([device] { return std::vector<std::shared_ptr<CaptureDevice>>{device}; });

    // Shared so that the end handler can hold it weakly and find it gone once run() has returned.
    auto progress = std::make_shared<Progress>();
    ReplayClock clock(startSeconds);

    // The decoder on the platform's decoding queue and main queue, timed by the recording.
    std::optional<int> finishedRate;
    KDFHeartRateDecoderEnvironment environment = KDFPlatformDecoderEnvironment::make(
        [&options, &result, &finishedRate](const KDFFinishedMeasurement &finished) -> std::any {
            finishedRate = finished.heartRateValue;
            if (!options.store)
                return std::any();
            const auto saved = [&result](const KDFMeasurementRecordSaver::Outcome &outcome) {
                result.record = outcome.record;
                if (!outcome.error.ok())
                    result.error = QStringLiteral("the measurement could not be saved: %1").arg(outcome.error.message());
            };
            // recordCreation returns the function that saves the record. It is called here with
            // the finished measurement, and its result becomes the notification's object.
            return KDFMeasurementRecordSaver::recordCreation(options.store, saved)(finished);
        });
    // Wraps the platform queue so each decoding operation sees the time of the frame that added
    // it.
    environment.operationQueue = std::make_unique<ReplayTimedWorkQueue>(std::move(environment.operationQueue), clock);
    environment.postToMainQueue = [&clock](std::function<void()> call) {
        // A call from the decoding queue keeps the time of the frame that made it (the finish).
        const double seconds = clock.now();
        MainQueue::async([&clock, seconds, call = std::move(call)] {
            ReplayClock::Scope scope(clock, seconds);
            call();
        });
    };
    // Only the monotonic clock follows the recording; the record's date still comes from the
    // platform's wall clock.
    environment.monotonicSeconds = [&clock] { return clock.now(); };

    auto manager = std::make_unique<KDFCameraManager>(CaptureSession::kPreset352x288, CaptureDevicePosition::Back);
    // The raw pointers stay valid while the listener owns the camera, that is, until the block
    // below ends.
    KDFCameraManager *cameraManager = manager.get();
    auto timed = std::make_unique<ReplayTimedCamera>(std::move(manager), clock);
    ReplayTimedCamera *timedCamera = timed.get();
    std::optional<QElapsedTimer> wallClock;
    double wallSecondsToResult = 0.0;
    {
        KDFHeartrateCameraSensorListener listener(std::move(timed), std::move(environment));

        bool fingerOn = false;
        int percent = -1;
        int rate = 0;
        std::vector<ObserverTokenPtr> observers;
        NotificationCenter &center = NotificationCenter::defaultCenter();
        // The wall time is taken only at the first outcome. end() ignores any later one.
        const auto ended = [&](Outcome outcome) {
            if (!progress->outcome)
                wallSecondsToResult = wallClock->nsecsElapsed() / 1.0e9;
            progress->end(outcome);
        };
        observers.push_back(center.addObserver(KDFHeartrateCameraSensorListenerDidUpdateFingerPosition, &listener,
                                               [&](const Notification &n) {
                                                   // Each observer stays quiet once there is an
                                                   // outcome, and reports only changes.
                                                   if (progress->outcome || n.object.toBool() == fingerOn)
                                                       return;
                                                   fingerOn = n.object.toBool();
                                                   report(fingerOn ? QStringLiteral("finger on") : QStringLiteral("finger off"));
                                               }));
        observers.push_back(center.addObserver(KDFHeartrateCameraSensorListenerDidUpdateQuality, &listener,
                                               [&](const Notification &n) {
                                                   // Quality becomes a whole percent: 0.456 reports
                                                   // 46%.
                                                   const int value = static_cast<int>(std::lround(n.object.toFloat() * 100.0f));
                                                   if (progress->outcome || value == percent)
                                                       return;
                                                   percent = value;
                                                   report(QStringLiteral("progress %1%").arg(value));
                                               }));
        observers.push_back(center.addObserver(KDFHeartrateCameraSensorListenerDidUpdateHeartRate, &listener,
                                               [&](const Notification &n) {
                                                   if (progress->outcome || n.object.toInt() == rate)
                                                       return;
                                                   rate = n.object.toInt();
                                                   report(QStringLiteral("heart rate %1 bpm").arg(rate));
                                               }));
        observers.push_back(center.addObserver(KDFHeartrateCameraSensorListenerDidFinishMeasurement, &listener,
                                               [&](const Notification &) { ended(Outcome::Finished); }));
        observers.push_back(center.addObserver(KDFHeartrateCameraSensorListenerDidFailMeasurement, &listener,
                                               [&](const Notification &) { ended(Outcome::TimedOut); }));

        // The end of the recording counts once every frame it delivered has passed the capture
        // queue, the decoder and the main queue, so a finish on the very last frame is not missed.
        KDFHeartRateDecoder *decoder = &listener.bpmDecoder();
        std::weak_ptr<Progress> weakProgress = progress;
        // The device may call this from any thread; all the work is done on the main queue.
        device->setEndHandler([weakProgress, cameraManager, decoder, ended] {
            MainQueue::async([weakProgress, cameraManager, decoder, ended] {
                std::shared_ptr<Progress> current = weakProgress.lock();
                // Does nothing once run() has returned or an outcome already exists.
                if (!current || current->outcome)
                    return;
                // An empty sync waits until the capture queue has handled every frame already
                // delivered. The wait below then lets the decoder finish their operations.
                cameraManager->captureQueue().sync([] {});
                decoder->operationQueue().waitUntilAllOperationsAreFinished();
                // Posting once more lets the calls the decoder has already posted to the main
                // queue, such as a finish, run first, so a result on the last frame wins over
                // EndedWithoutResult.
                MainQueue::async([weakProgress, ended] {
                    std::shared_ptr<Progress> last = weakProgress.lock();
                    if (last && !last->outcome)
                        ended(Outcome::EndedWithoutResult);
                });
            });
        });

        QEventLoop loop;
        progress->loop = &loop;
        wallClock.emplace();
        wallClock->start();
        listener.startHeartRateMeasurement();
        loop.exec();
        // The loop is local, so end() must not reach it after this point.
        progress->loop = nullptr;
        listener.stopHeartRateMeasurement();
        // Draining the capture queue after the stop means no frame handler is still adding to
        // frameTimes when they are read below.
        cameraManager->captureQueue().sync([] {});
        // The handler captures `ended`, which refers to this block's locals, so it is removed
        // before they go away.
        device->setEndHandler(nullptr);

        // The result's moment in recording time, and the frames that led to it.
        const std::vector<double> &times = timedCamera->frameTimes();
        const std::optional<double> stopped = timedCamera->stopSeconds();
        // A finish or time-out is measured at the camera's stop time; without a stop, or after the
        // end of the recording, the last frame is used. With frame times {1.0, 1.5, 2.0} and a
        // stop at 1.5, upper_bound counts 2 frames and secondsToResult is 0.5.
        const double resultSeconds =
            progress->outcome != Outcome::EndedWithoutResult && stopped ? *stopped : (times.empty() ? startSeconds : times.back());
        const auto last = std::upper_bound(times.begin(), times.end(), resultSeconds);
        result.frames = static_cast<int>(last - times.begin());
        result.secondsToResult = times.empty() ? 0.0 : std::max(0.0, resultSeconds - times.front());
        // The speed uses wall-clock seconds up to the first outcome, so 300 frames in 2 s gives
        // 150.
        result.framesPerSecond = wallSecondsToResult > 0.0 ? result.frames / wallSecondsToResult : 0.0;
    }
    // The listener is gone, and with it the camera and its capture queue.
    CaptureDevice::setProvider(nullptr);

    result.outcome = *progress->outcome;
    if (result.outcome == Outcome::Finished)
        result.bpm = finishedRate.value_or(0);
    return result;
}
