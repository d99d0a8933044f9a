/*
 * Runs frames from capture devices through a capture session into a video data output whose
 * delegate runs on a serial capture queue. Each test registers the delegate with its queue, adds
 * an input and the output, starts the session and waits until enough frames or the device's end
 * have arrived. It then stops the session and syncs the queue with an empty block, so every queued
 * delegate call has finished before the collected results are read. The devices are a CSV trace
 * replay, a synthetic generator, a hand-fed live camera and a video file, alongside the NV12 fill
 * itself.
 */
#include "platform/SerialQueue.h"
#include "platform/camera/CaptureSession.h"
#include "platform/camera/ReplayCaptureDevice.h"
#include "platform/camera/SyntheticCaptureDevice.h"
#include "platform/camera/VideoFileCaptureDevice.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <cmath>
#include <mutex>
#include <vector>

namespace {

// The sums the sensor's analysis reads: every even row and column of luma, the Cb byte of each pair.
struct Sampled {
    std::uint64_t luma = 0;
    std::uint64_t cb = 0;
    std::uint64_t count = 0;
};

// Steps over even rows and columns. The chroma plane has one row per two luma rows, hence row r /
// 2, and column c is the first byte of each interleaved pair. A 352 x 288 frame gives 176 x 144 =
// 25344 samples.
Sampled sample(const VideoFrame &frame)
{
    Sampled s;
    for (int r = 0; r < frame.height; r += 2) {
        for (int c = 0; c < frame.width; c += 2) {
            s.luma += frame.luma[static_cast<std::size_t>(r) * frame.lumaBytesPerRow + static_cast<std::size_t>(c)];
            s.cb += frame.chroma[static_cast<std::size_t>(r / 2) * frame.chromaBytesPerRow + static_cast<std::size_t>(c)];
            ++s.count;
        }
    }
    return s;
}

// Polls the condition every 200 microseconds until it holds or the scaled deadline passes. On
// timeout it returns false, so the caller's assertion fails instead of hanging.
bool eventually(const std::function<bool()> &condition, int ms = 5000)
{
    QDeadlineTimer deadline(scaledTimeout(ms));
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::usleep(200);
    }
    return true;
}

// Collects what the output's delegate receives on the capture queue.
struct Collector {
    std::mutex mutex;
    std::vector<double> times;
    std::vector<Sampled> sums;

    // The lambda holds this, so the collector must outlive every delegate call. The lock is needed
    // because calls run on the capture queue while the test thread reads size().
    VideoDataOutput::Delegate delegate()
    {
        return [this](const VideoFramePtr &frame, const VideoDataOutput *) {
            std::lock_guard<std::mutex> lock(mutex);
            times.push_back(frame->seconds());
            sums.push_back(sample(*frame));
        };
    }
    std::size_t size()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return times.size();
    }
};

// A live camera the test feeds by hand.
class HandFedCamera : public CaptureDevice {
public:
    QString uniqueID() const override { return QStringLiteral("hand"); }
    QString localizedName() const override { return QStringLiteral("Hand-fed"); }
    CaptureDevicePosition position() const override { return CaptureDevicePosition::Back; }
    bool isLive() const override { return true; }
    // Streaming only stores the sink. push() hands frames straight to it and discards them when no
    // sink is set.
    void startStreaming(FrameSink sink) override { m_sink = std::move(sink); }
    void stopStreaming() override { m_sink = nullptr; }
    void push(double seconds)
    {
        auto frame = std::make_shared<VideoFrame>();
        frame->resize(4, 4);
        frame->timescale = 1000;
        // Times are kept in milliseconds, so push(1.2) gives a time value of 1200 over a timescale
        // of 1000.
        frame->timeValue = static_cast<std::int64_t>(std::llround(seconds * 1000));
        if (m_sink)
            m_sink(frame);
    }

private:
    FrameSink m_sink;
};

QString writeCsv(const QTemporaryDir &dir, const QByteArray &body)
{
    const QString path = dir.filePath(QStringLiteral("trace.csv"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(body);
    return path;
}

} // namespace

TEST(Nv12, DitheredFillKeepsTheFractionInTheSampledSums)
{
    VideoFrame frame;
    frame.resize(352, 288);
    // Each mean must show in the sampled luma sum exactly after rounding. For example, 75.55 x
    // 25344 = 1914739.2 rounds to 1914739, and 75.5501 x 25344 = 1914741.7 rounds to 1914742, so
    // two nearly equal means still give different sums.
    for (double mean : {0.0, 75.55, 75.5501, 128.0, 254.99, 255.0}) {
        Nv12::fillUniform(frame, Nv12::YCbCr{mean, 85.4321, 250.0});
        const Sampled s = sample(frame);
        ASSERT_EQ(s.count, 25344u);
        EXPECT_EQ(s.luma, static_cast<std::uint64_t>(std::llround(mean * 25344))) << mean;
        EXPECT_EQ(s.cb, static_cast<std::uint64_t>(std::llround(85.4321 * 25344))) << mean;
    }
    // A pulse smaller than one level still moves the sum.
    Nv12::fillUniform(frame, Nv12::fromRgb(252.65, 0, 0.012));
    const std::uint64_t before = sample(frame).luma;
    Nv12::fillUniform(frame, Nv12::fromRgb(252.135, 0, 0.011));
    EXPECT_LT(sample(frame).luma, before);
}

TEST(CaptureSession, ReplaysATraceInOrderWithoutDroppingAndSkipsBadRows)
{
    QTemporaryDir dir;
    QByteArray csv = "time,R,G,B\n";
    // 300 rows 33 ms apart, with red stepping through seven values 0.1 apart. The two extra rows
    // are rejected: the first for a non-numeric value, the second because 5 lies before the last
    // accepted time.
    for (int i = 0; i < 300; ++i)
        csv += QByteArray::number(i * 33) + "," + QByteArray::number(200 + (i % 7) * 0.1) + ",10,5\n";
    csv += "9000,oops,1,1\n5,200,10,5\n"; // not numbers; time going backwards
    const QString path = writeCsv(dir, csv);

    QString error;
    auto device = ReplayCaptureDevice::fromFile(path, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(device->trace().samples.size(), 300u);
    EXPECT_EQ(device->trace().skippedRows, 2);
    std::atomic<bool> ended{false};
    device->setEndHandler([&] { ended = true; });

    SerialQueue captureQueue(QStringLiteral("capture"));
    VideoDataOutput output;
    Collector collector;
    output.setSampleBufferDelegate(collector.delegate(), &captureQueue);
    CaptureSession session;
    // The preset gives 352 x 288 frames, so each luma sum can be compared with the expected level
    // times 25344.
    session.setSessionPreset(CaptureSession::kPreset352x288);
    session.addInput(device);
    session.addOutput(&output);
    session.startRunning();
    // Both conditions are needed. The end handler reports that the trace was read out, and the
    // count shows that all 300 frames reached the delegate.
    ASSERT_TRUE(eventually([&] { return ended.load() && collector.size() == 300; }));
    session.stopRunning();
    captureQueue.sync([] {});

    // No frame of the trace is dropped, and each arrives at its CSV time: row i at i x 0.033
    // seconds.
    EXPECT_EQ(session.droppedFrameCount(), 0);
    for (std::size_t i = 0; i < collector.times.size(); ++i) {
        EXPECT_DOUBLE_EQ(collector.times[i], static_cast<double>(i) * 0.033);
        const Nv12::YCbCr expected = Nv12::fromRgb(200 + (i % 7) * 0.1, 10, 5);
        EXPECT_EQ(collector.sums[i].luma, static_cast<std::uint64_t>(std::llround(expected.y * 25344))) << i;
    }
}

TEST(CaptureSession, RecordedFramesWaitForTheGateAndLoopingTimesKeepIncreasing)
{
    std::atomic<bool> gateOpen{false};
    // The generator ends a pass by returning false at index 10, so each pass times its frames from
    // 100 to 550 ms in 50 ms steps.
    auto device = std::make_shared<SyntheticCaptureDevice>([](int index, VideoFrame &frame) {
        if (index >= 10)
            return false;
        frame.timescale = 1000;
        frame.timeValue = 100 + index * 50;
        return true;
    });
    // With looping, the next pass is expected to continue after 550 ms. Every gap, even across a
    // pass boundary, must then be 0.05 seconds.
    device->setLoops(true);
    SerialQueue captureQueue(QStringLiteral("capture"));
    VideoDataOutput output;
    output.setDeliveryGate([&] { return gateOpen.load(); });
    Collector collector;
    output.setSampleBufferDelegate(collector.delegate(), &captureQueue);
    CaptureSession session;
    session.addInput(device);
    session.addOutput(&output);
    session.startRunning();

    // The first frame is held at the shut gate: nothing reaches the queue.
    ASSERT_TRUE(eventually([&] { return device->deliveredFrameCount() == 1; }));
    captureQueue.sync([] {});
    EXPECT_EQ(collector.size(), 0u);
    gateOpen = true;
    // 25 frames need at least three passes of ten, so the gap check below covers pass boundaries.
    ASSERT_TRUE(eventually([&] { return collector.size() >= 25; }));
    session.stopRunning();
    captureQueue.sync([] {});
    for (std::size_t i = 1; i < collector.times.size(); ++i)
        EXPECT_NEAR(collector.times[i] - collector.times[i - 1], 0.05, 1e-6) << i;
    EXPECT_EQ(session.droppedFrameCount(), 0);
}

TEST(CaptureSession, LiveFramesAreDroppedWhileTheQueueIsBusyAndTimesMustIncrease)
{
    auto camera = std::make_shared<HandFedCamera>();
    SerialQueue captureQueue(QStringLiteral("capture"));
    VideoDataOutput output;
    std::mutex gate;
    gate.lock();
    std::atomic<int> handled{0};
    // The test holds the mutex, so the first delegate call blocks on the capture queue and keeps
    // it busy.
    output.setSampleBufferDelegate(
        [&](const VideoFramePtr &, const VideoDataOutput *) {
            std::lock_guard<std::mutex> wait(gate);
            ++handled;
        },
        &captureQueue);
    CaptureSession session;
    session.addInput(camera);
    session.addOutput(&output);
    session.startRunning();

    camera->push(1.0); // taken, blocks in the delegate
    camera->push(1.1); // late: dropped
    camera->push(1.2); // late: dropped
    gate.unlock();
    ASSERT_TRUE(eventually([&] { return handled.load() == 1; }));
    captureQueue.sync([] {});
    // Once the queue is free, 1.2 is accepted. The dropped frames did not become the latest time;
    // only the handled 1.0 did.
    camera->push(1.2); // taken
    captureQueue.sync([] {});
    camera->push(1.2); // same time: dropped
    camera->push(0.5); // backwards: dropped
    captureQueue.sync([] {});
    EXPECT_EQ(handled.load(), 2);
    // Four drops in all: 1.1 and 1.2 while the queue was busy, then the repeated 1.2 and the
    // backwards 0.5.
    EXPECT_EQ(session.droppedFrameCount(), 4);
    session.stopRunning();
}

TEST(VideoFileCaptureDevice, DecodesAVideoFileToTimedNv12Frames)
{
    // A small uncompressed YUV4MPEG2 file: 8 frames of 64 x 48 at 10 frames a second, full-range
    // luma rising by 10 each frame, Cb 90 and Cr 200.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("clip.y4m"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("YUV4MPEG2 W64 H48 F10:1 Ip A1:1 C420jpeg XCOLORRANGE=FULL\n");
    for (int i = 0; i < 8; ++i) {
        file.write("FRAME\n");
        // Each frame is a full 64 x 48 luma plane followed by 32 x 24 Cb and Cr planes, the 4:2:0
        // layout the header declares.
        file.write(QByteArray(64 * 48, static_cast<char>(50 + i * 10)));
        file.write(QByteArray(32 * 24, static_cast<char>(90)));
        file.write(QByteArray(32 * 24, static_cast<char>(200)));
    }
    file.close();

    QString error;
    ASSERT_TRUE(VideoFileCaptureDevice::canOpen(path, &error)) << error.toStdString();
    // A path to a file that does not exist cannot be opened.
    EXPECT_FALSE(VideoFileCaptureDevice::canOpen(dir.filePath(QStringLiteral("missing.mp4"))));

    auto device = std::make_shared<VideoFileCaptureDevice>(path);
    std::atomic<bool> ended{false};
    device->setEndHandler([&] { ended = true; });
    SerialQueue captureQueue(QStringLiteral("capture"));
    VideoDataOutput output;
    Collector collector;
    output.setSampleBufferDelegate(collector.delegate(), &captureQueue);
    CaptureSession session;
    session.addInput(device);
    session.addOutput(&output);
    session.startRunning();
    ASSERT_TRUE(eventually([&] { return ended.load(); }));
    captureQueue.sync([] {});
    session.stopRunning();

    ASSERT_EQ(collector.times.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) {
        // At 10 frames a second, frame i is timed at 0.1 x i seconds. The means allow 2 levels of
        // difference from the written values.
        EXPECT_NEAR(collector.times[i], 0.1 * static_cast<double>(i), 1e-6);
        const double meanLuma = static_cast<double>(collector.sums[i].luma) / static_cast<double>(collector.sums[i].count);
        EXPECT_NEAR(meanLuma, 50 + static_cast<double>(i) * 10, 2.0) << i;
        const double meanCb = static_cast<double>(collector.sums[i].cb) / static_cast<double>(collector.sums[i].count);
        EXPECT_NEAR(meanCb, 90, 2.0) << i;
    }
}
