#include "sensor/KDFHeartrateCameraSensorListener.h"

#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"
#include "sensor/KDFVideoFrameDecoderAnalyzeVideoFrame.h"

#include <QVariant>

#include <utility>

namespace {
// A recorded source (a file or a replay running faster than real time) hands over its next frame
// only while fewer frames than this wait for the decoder: well below the decoder's door of 60, with
// room for the few frames already on their way through the capture queue, so none is dropped there.
constexpr int kDeliveryGateWaitingFrames = KDFHeartRateDecoder::kMaxWaitingFrames / 2;
}

const QString KDFHeartrateCameraSensorListenerDidUpdateHeartrateSignal =
    QStringLiteral("KDFHeartrateCameraSensorListenerDidUpdateHeartrateSignal");
const QString KDFHeartrateCameraSensorListenerDidDetectHeartBeat =
    QStringLiteral("KDFHeartrateCameraSensorListenerDidDetectHeartBeat");
const QString KDFHeartrateCameraSensorListenerDidUpdateHeartRate =
    QStringLiteral("KDFHeartrateCameraSensorListenerDidUpdateHeartRate");
const QString KDFHeartrateCameraSensorListenerDidUpdateFingerPosition =
    QStringLiteral("KDFHeartrateCameraSensorListenerDidUpdateFingerPosition");
const QString KDFHeartrateCameraSensorListenerDidUpdateQuality =
    QStringLiteral("KDFHeartrateCameraSensorListenerDidUpdateQuality");
const QString KDFHeartrateCameraSensorListenerDidFinishMeasurement =
    QStringLiteral("KDFHeartrateCameraSensorListenerDidFinishMeasurement");
const QString KDFHeartrateCameraSensorListenerDidFailMeasurement =
    QStringLiteral("KDFHeartrateCameraSensorListenerDidFailMeasurement");

KDFHeartrateCameraSensorListener::KDFHeartrateCameraSensorListener(std::unique_ptr<KDFCameraBufferSource> cameraManager,
                                                                   KDFHeartRateDecoderEnvironment decoderEnvironment)
    : m_bpmDecoder(std::make_unique<KDFHeartRateDecoder>(std::move(decoderEnvironment), 1)),
      m_cameraManager(std::move(cameraManager))
{
    m_bpmDecoder->setDelegate(this);
    // The camera goes before the decoder (see the destructor), so the gate never outlives it.
    KDFHeartRateDecoder *decoder = m_bpmDecoder.get();
    m_cameraManager->setFrameDeliveryGate(
        [decoder] { return decoder->operationQueue().operationCount() < kDeliveryGateWaitingFrames; });
}

KDFHeartrateCameraSensorListener::~KDFHeartrateCameraSensorListener()
{
    // A finish or failure report that is stopping the measurement right now ends first.
    m_lifetime.invalidate();
    m_bpmDecoder->setDelegate(nullptr);
    m_cameraManager->stopCameraBufferUpdates();
    m_bpmDecoder->stopFrameOperationQueue();
    // The camera first (it waits for a handler call that may still feed the decoder), then the
    // decoder (it waits for the frame it processes, whose reports may still reach this listener).
    m_cameraManager.reset();
    m_bpmDecoder.reset();
}

void KDFHeartrateCameraSensorListener::stopForReport()
{
    m_lifetime.bind([this] { stopHeartRateMeasurement(); })();
}

void KDFHeartrateCameraSensorListener::startHeartRateMeasurement()
{
    m_bpmDecoder->startFrameOperationQueue();
    m_cameraManager->startCameraBufferUpdatesWithHandler([this](KDFPixelBuffer &pixelBuffer, const KDFTime &time) {
        m_bpmDecoder->addFrameToOperationQueue(KDFVideoFrameDecoderAnalyzeVideoFrame(pixelBuffer, time));
    });
    m_cameraManager->lockExposureAndFocus(false);
}

void KDFHeartrateCameraSensorListener::stopHeartRateMeasurement()
{
    m_cameraManager->stopCameraBufferUpdates();
    m_bpmDecoder->stopFrameOperationQueue();
    m_cameraManager->lockExposureAndFocus(false);
}

void KDFHeartrateCameraSensorListener::onMainQueue(std::function<void()> work)
{
    MainQueue::async(m_lifetime.bind(std::move(work)));
}

void KDFHeartrateCameraSensorListener::post(const QString &name, const QVariant &object)
{
    NotificationCenter::defaultCenter().post(name, this, object);
}

void KDFHeartrateCameraSensorListener::decoderDidCalculateFrameSignal(KDFHeartRateDecoder &, const KDFFrameSignal &signal)
{
    const double value = signal.filterValue;
    onMainQueue([this, value] { post(KDFHeartrateCameraSensorListenerDidUpdateHeartrateSignal, QVariant(value)); });
}

void KDFHeartrateCameraSensorListener::decoderDidDetectHeartBeat(KDFHeartRateDecoder &)
{
    onMainQueue([this] {
        m_cameraManager->lockExposureAndFocus(true);
        post(KDFHeartrateCameraSensorListenerDidDetectHeartBeat, QVariant());
    });
}

void KDFHeartrateCameraSensorListener::decoderDidUpdateHeartRate(KDFHeartRateDecoder &, int bpm)
{
    onMainQueue([this, bpm] { post(KDFHeartrateCameraSensorListenerDidUpdateHeartRate, QVariant(bpm)); });
}

void KDFHeartrateCameraSensorListener::decoderDidUpdateFingerPosition(KDFHeartRateDecoder &, bool fingerOn)
{
    onMainQueue([this, fingerOn] {
        m_cameraManager->lockExposureAndFocus(false);
        post(KDFHeartrateCameraSensorListenerDidUpdateFingerPosition, QVariant(fingerOn));
    });
}

void KDFHeartrateCameraSensorListener::decoderDidUpdateProgress(KDFHeartRateDecoder &, float progress)
{
    onMainQueue([this, progress] { post(KDFHeartrateCameraSensorListenerDidUpdateQuality, QVariant(progress)); });
}

void KDFHeartrateCameraSensorListener::decoderDidFinishMeasurement(KDFHeartRateDecoder &, const std::any &measurement)
{
    stopForReport();
    QVariant record;
    if (const QVariant *variant = std::any_cast<QVariant>(&measurement))
        record = *variant;
    onMainQueue([this, record] { post(KDFHeartrateCameraSensorListenerDidFinishMeasurement, record); });
}

void KDFHeartrateCameraSensorListener::decoderDidFailMeasurement(KDFHeartRateDecoder &)
{
    stopForReport();
    onMainQueue([this] { post(KDFHeartrateCameraSensorListenerDidFailMeasurement, QVariant()); });
}
