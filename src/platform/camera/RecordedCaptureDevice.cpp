/*
 * Runs recorded sources: subclasses supply open(), readFrame() and close(), and this class drives
 * them on a thread of its own. Frame times are shifted so they keep increasing across loops, and
 * they are optionally paced to the wall clock. When a pass ends without looping, the end handler
 * is called.
 */
#include "platform/camera/RecordedCaptureDevice.h"

#include "platform/Clock.h"

#include <QThread>

#include <cmath>

RecordedCaptureDevice::RecordedCaptureDevice(QString uniqueID, QString name, CaptureDevicePosition position)
    : m_uniqueID(std::move(uniqueID))
    , m_name(std::move(name))
    , m_position(position)
{
    // Every mode is listed as supported, so the base setters simply record what is asked.
    m_supportedTorchModes = {TorchMode::Off, TorchMode::On, TorchMode::Auto};
    m_supportedExposureModes = {ExposureMode::Locked, ExposureMode::AutoExpose, ExposureMode::ContinuousAutoExposure};
    m_supportedFocusModes = {FocusMode::Locked, FocusMode::AutoFocus, FocusMode::ContinuousAutoFocus};
}

RecordedCaptureDevice::~RecordedCaptureDevice()
{
    // Subclasses stop streaming in their own destructors, while readFrame() is still theirs.
    stopStreaming();
}

void RecordedCaptureDevice::setFrameSize(int width, int height)
{
    m_width = width;
    m_height = height;
}

void RecordedCaptureDevice::startStreaming(FrameSink sink)
{
    std::lock_guard<std::mutex> lock(m_threadMutex);
    // A start while the thread exists is ignored and the new sink is discarded.
    if (m_thread)
        return;
    m_stop = false;
    m_delivered = 0;
    m_thread = QThread::create([this, sink = std::move(sink)] { run(sink); });
    m_thread->setObjectName(QStringLiteral("recorded-camera"));
    m_thread->start();
}

void RecordedCaptureDevice::stopStreaming()
{
    std::lock_guard<std::mutex> lock(m_threadMutex);
    if (!m_thread)
        return;
    m_stop = true;
    // A stop called on the streaming thread itself, for example from the sink or the end handler,
    // cannot wait for that thread, so the thread deletes itself once it finishes. m_stop makes
    // run() leave at its next check.
    if (QThread::currentThread() != m_thread) {
        m_thread->wait();
        delete m_thread;
    } else {
        QObject::connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
    }
    m_thread = nullptr;
}

void RecordedCaptureDevice::run(FrameSink sink)
{
    FramePool pool;
    double offset = 0.0;         // seconds added to the recording's times (loops)
    double lastTime = -1.0e300;  // last delivered time, seconds
    double startTime = 0.0;
    qint64 startWall = -1;
    for (;;) {
        if (m_stop || !open())
            return;
        double lastInPass = -1.0e300;
        double stepInPass = 1.0 / 30.0;
        double firstInPass = 0.0;
        bool any = false;
        for (;;) {
            if (m_stop) {
                close();
                return;
            }
            std::shared_ptr<VideoFrame> frame = pool.take(m_width, m_height);
            if (!readFrame(*frame))
                break;
            const double recorded = frame->seconds();
            // The step comes from consecutive frames and stays at 1/30 s when a pass has only one
            // frame.
            if (any && recorded > lastInPass)
                stepInPass = recorded - lastInPass;
            if (!any)
                firstInPass = recorded;
            any = true;
            lastInPass = std::max(lastInPass, recorded);
            double time = recorded + offset;
            // Times are shifted only after the first pass and rewritten in microseconds. For
            // example, a recording from 0 to 2.0 s at 0.04 s steps gives offset 2.04, so the next
            // pass starts at 2.04 s.
            if (offset != 0.0) {
                frame->timescale = 1000000;
                frame->timeValue = static_cast<std::int64_t>(std::llround(time * 1.0e6));
                time = frame->seconds();
            }
            // Frames that are read but not delivered are skipped.
            if (!(time > lastTime))
                continue; // times must increase
            if (m_realtime) {
                const Clock &clock = Clock::shared();
                if (startWall < 0) {
                    startWall = clock.monotonicMilliseconds();
                    startTime = time;
                }
                // A frame is due at the start wall time plus its elapsed recorded time; for
                // example, time 1.5 s after startTime 0.5 s falls 1000 ms after startWall.
                // Sleeping in slices of at most 20 ms lets a stop be noticed within that.
                const qint64 due = startWall + static_cast<qint64>((time - startTime) * 1000.0);
                while (!m_stop) {
                    const qint64 wait = due - clock.monotonicMilliseconds();
                    if (wait <= 0)
                        break;
                    QThread::msleep(static_cast<unsigned long>(std::min<qint64>(wait, 20)));
                }
                if (m_stop)
                    break;
            }
            lastTime = time;
            ++m_delivered;
            sink(std::move(frame));
        }
        close();
        if (m_stop)
            return;
        // Also ends after an empty pass; otherwise an empty recording would be reopened forever.
        if (!m_loops || !any) {
            if (m_endHandler)
                m_endHandler();
            return;
        }
        // The next pass's first frame lands one frame step after the last one.
        offset = lastTime + stepInPass - firstInPass;
    }
}
