// A measurement replayed through the real sensor (listener, decoder, frame analysis) drives the live
// graph and the progress circle the way the measure screen wires them: signal values into the graph,
// the finger into the fill and the cancel, the quality into the pace, the finish into the full
// circle and the graph's glide. The recording is the bundle's (any "recordings/*.csv" colour trace)
// when one is bundled, and a generated fingertip stream in every case.
#include "ReplayCamera.h"
#include "ViewTestSupport.h"
#include "app/views/measure/CircularProgressView.h"
#include "app/views/measure/KDLiveGraphView.h"
#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"
#include "sensor/KDFHeartrateCameraSensorListener.h"
#include "sensor/KDFInlineWorkQueue.h"
#include "sensor/KDFVideoFrameDecoderAnalyzeVideoFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {
// The measure screen's part of the road: the graph and the circle on a small stage.
class MeasureStage {
public:
    // Puts the graph and circle on the stage and builds the listener from an environment whose
    // clock reads the `monotonic` field, which play() sets per frame. It then subscribes to the
    // listener's five notifications, and each handler drives the graph or circle and records
    // counts and flags for expectCompleted.
    MeasureStage()
    {
        stage.setBackgroundColor(Qt::white);
        stage.addSubview(graph);
        stage.addSubview(circle);
        // expectCompleted requires more signal values than these 125 and a count equal to this
        // capacity, so the graph must end full.
        graph->setCapacity(125);
        graph->setLineColor(QColor(70, 70, 77));
        graph->setLineWidth(1.5f);

        KDFHeartRateDecoderEnvironment environment;
        environment.operationQueue = std::make_unique<KDFInlineWorkQueue>();
        // Results reach the observers only through the main queue, so they arrive when play()
        // drains it after each delivered frame.
        environment.postToMainQueue = [](std::function<void()> call) { MainQueue::async(std::move(call)); };
        // Decoder time follows the recorded frame times rather than wall time, because play()
        // writes `monotonic` before each delivery.
        environment.monotonicSeconds = [this] { return monotonic; };
        environment.createMeasurementRecord = [](const KDFFinishedMeasurement &finished) {
            return std::any(QVariant(finished.heartRateValue));
        };
        // The raw pointer is kept because ownership moves into the listener; it stays valid as
        // long as `listener` lives.
        auto source = std::make_unique<ReplayCamera>();
        camera = source.get();
        listener = std::make_unique<KDFHeartrateCameraSensorListener>(std::move(source), std::move(environment));

        NotificationCenter &center = NotificationCenter::defaultCenter();
        // Using the listener as sender restricts each observer to notifications posted by this
        // listener.
        const void *sender = listener.get();
        tokens.push_back(center.addObserver(KDFHeartrateCameraSensorListenerDidUpdateHeartrateSignal, sender,
                                            [this](const Notification &n) {
                                                ++signals;
                                                // The signal value is negated before it enters the
                                                // graph.
                                                graph->addSignalValue(-float(n.object.toDouble()));
                                            }));
        tokens.push_back(center.addObserver(KDFHeartrateCameraSensorListenerDidUpdateFingerPosition, sender,
                                            [this](const Notification &n) {
                                                // True counts a placement and starts the fill; false
                                                // cancels the circle and empties the graph, so a
                                                // later placement starts from a clear graph.
                                                if (n.object.toBool()) {
                                                    ++placements;
                                                    circle->showFillAnimation();
                                                } else {
                                                    circle->showCancelAnimation();
                                                    graph->clear();
                                                }
                                            }));
        tokens.push_back(center.addObserver(KDFHeartrateCameraSensorListenerDidUpdateQuality, sender,
                                            [this](const Notification &n) {
                                                lastQuality = n.object.toFloat();
                                                circle->updateQuality(lastQuality);
                                            }));
        tokens.push_back(center.addObserver(KDFHeartrateCameraSensorListenerDidFinishMeasurement, sender,
                                            [this](const Notification &n) {
                                                // Only the first finish is handled, so the finished
                                                // animation starts once and `completions` can reach
                                                // exactly 1.
                                                if (finished)
                                                    return;
                                                finished = true;
                                                rate = n.object.toInt();
                                                // Quality is forced to 1 so the circle ends at
                                                // progress 1.0, as expectCompleted checks.
                                                circle->updateQuality(1.0f);
                                                // The completion stops the graph's glide, which is
                                                // why expectCompleted finds no ease-out steps or
                                                // schedule left.
                                                circle->showFinishedAnimationWithCompletion([this] {
                                                    ++completions;
                                                    graph->stopEaseOut();
                                                });
                                                graph->easeOutUntilStop();
                                            }));
        tokens.push_back(center.addObserver(KDFHeartrateCameraSensorListenerDidFailMeasurement, sender,
                                            [this](const Notification &) {
                                                failed = true;
                                                circle->showCancelAnimation();
                                            }));
    }

    // Plays the frames at their own pace on the animation clock; answers once the circle completed
    // (or the frames ran out and a further 20 s passed).
    void play(const std::vector<ReplayFrame> &frames, const QString &screenshotName = QString())
    {
        // One buffer serves every frame; the writer overwrites its sums with each frame's recorded
        // luma and chroma sums before delivery.
        KDFMemoryPixelBuffer buffer = FrameGenerator(1).makeBuffer();
        FrameGenerator writer(2);
        listener->startHeartRateMeasurement();
        // Starting from the first frame's time makes the first clock step 0 ms.
        double previous = frames.empty() ? 0.0 : frames.front().milliseconds;
        bool shot = false;
        for (const ReplayFrame &frame : frames) {
            // No more frames are fed once the circle completed or the measurement failed.
            if (completions > 0 || failed)
                break;
            // Each step is the rounded gap between frames, e.g. 0 → 33.3 ms advances 33 ms.
            clock.advance(qint64(std::llround(frame.milliseconds - previous)));
            previous = frame.milliseconds;
            // A frame at 1500 ms sets 101.5 s; the offset of 100 matches the field's starting
            // value.
            monotonic = 100.0 + frame.milliseconds / 1000.0;
            writer.writeSampledSums(buffer, frame.lumaSum, frame.chromaSum);
            camera->deliver(buffer, KDFTime::make(std::int64_t(std::llround(frame.milliseconds)), 1000));
            drainMainQueue();
            // The screenshot is taken at most once, at the first frame where the graph is full and
            // the quality is above 0.3.
            if (!screenshotName.isEmpty() && !shot && graph->count() == graph->capacity() && lastQuality > 0.3f) {
                screenshot(stage, screenshotName);
                shot = true;
            }
        }
        // After the frames, the clock is stepped 33 ms at a time for up to 20000 ms until
        // completion or failure.
        clock.runUntil([this] { return completions > 0 || failed; }, 20000, 33);
        clock.advance(34); // the glide's last step after its stop
    }

    AnimationClock clock;
    View stage{QRect(0, 0, 320, 240), nullptr};
    KDLiveGraphView *graph = new KDLiveGraphView(QRect(20, 16, 280, 80), &stage);
    CircularProgressView *circle = new CircularProgressView(QRect(100, 110, 120, 120), &stage);
    ReplayCamera *camera = nullptr;
    double monotonic = 100.0;
    std::unique_ptr<KDFHeartrateCameraSensorListener> listener;
    std::vector<ObserverTokenPtr> tokens;
    int signals = 0;
    int placements = 0;
    int completions = 0;
    bool finished = false;
    bool failed = false;
    int rate = 0;
    float lastQuality = 0.0f;
};

void expectCompleted(MeasureStage &m)
{
    EXPECT_FALSE(m.failed);
    // Asserted so the remaining checks never read a rate from a measurement that did not finish.
    ASSERT_TRUE(m.finished);
    EXPECT_EQ(m.completions, 1);
    EXPECT_GE(m.rate, 35);
    EXPECT_LE(m.rate, 220);
    EXPECT_GE(m.placements, 1);
    EXPECT_GT(m.signals, m.graph->capacity());
    // The graph is full of the pulse and glided toward its mean until the circle completed.
    EXPECT_EQ(m.graph->count(), m.graph->capacity());
    EXPECT_EQ(m.graph->easeOutCount(), 0);
    EXPECT_FALSE(m.graph->isEaseOutScheduled());
    // A highest plot value above the lowest means the graph is not flat.
    EXPECT_GT(m.graph->plot().highestPlotValue(), m.graph->plot().lowestPlotValue());
    EXPECT_FLOAT_EQ(m.circle->progress(), 1.0f);
    EXPECT_FALSE(m.circle->isFilling());
    // Nothing stayed outside the drawable area.
    const auto g = m.graph->currentGeometry();
    for (const QPointF &p : g.points) {
        EXPECT_TRUE(std::isfinite(p.x()) && std::isfinite(p.y()));
        // The area is widened by 1e-9 on every side so points lying on its border still pass after
        // floating-point rounding.
        EXPECT_TRUE(g.area.adjusted(-1e-9, -1e-9, 1e-9, 1e-9).contains(p));
    }
}
}

TEST(MeasurementReplay, GeneratedFingertipStreamFillsTheCircleAndTheGraph)
{
    MeasureStage m;
    m.play(generatedFrames(), QStringLiteral("measuring_graph"));
    expectCompleted(m);
    // The generated fingertip pulses at 72 bpm, so the rate must be within 3 of it.
    EXPECT_NEAR(m.rate, 72, 3);
    screenshot(m.stage, QStringLiteral("full_circle"));
}

TEST(MeasurementReplay, BundledRecordingsFillTheCircleAndTheGraph)
{
    const QStringList recordings = bundledRecordings();
    if (recordings.isEmpty())
        GTEST_SKIP() << "no colour-trace recording in the bundle's recordings folder";
    for (const QString &path : recordings) {
        SCOPED_TRACE(path.toStdString());
        QString error;
        const ColourTrace trace = ColourTrace::readCsv(path, &error);
        // Empty samples mean the read failed; the reader's error is printed.
        ASSERT_FALSE(trace.samples.empty()) << error.toStdString();
        // Each recording gets a new stage, so counters and the finished flag do not carry over.
        MeasureStage m;
        m.play(framesFromTrace(trace), QStringLiteral("measuring_graph_") + QFileInfo(path).completeBaseName());
        expectCompleted(m);
    }
}
