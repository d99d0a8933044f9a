#pragma once
// KDFHeartrateCameraSensorListener is the sensor's one entry point for the screens. It owns the camera
// (a KDFCameraBufferSource) and a heart-rate decoder of measurement type 1, feeds each camera frame's
// analysis to the decoder and re-posts every decoder report as a notification on the default
// notification centre, from a call queued on the main queue, with the listener as sender and the
// value as the notification's object (no user info). It also steers the camera: exposure and focus
// lock on every beat and return to continuous automatic when the finger moves, at start and at stop.
// A recorded camera source is held back while the decoder's queue fills (the camera's delivery gate),
// so a replay faster than real time loses no frame at the decoder's door.
//
// Threads: create, start, stop and destroy it on the main thread (a failure stops it from the capture
// queue, a finish from the main queue). Observers run on the main thread, in the order the reports
// were queued; nothing is posted for a listener that has been destroyed.
#include "platform/LifetimeGuard.h"
#include "sensor/KDFCameraBufferSource.h"
#include "sensor/KDFHeartRateDecoder.h"

#include <QString>

#include <memory>

// Object: double, the filtered signal of one frame with a finger.
extern const QString KDFHeartrateCameraSensorListenerDidUpdateHeartrateSignal;
// Object: none; every accepted beat.
extern const QString KDFHeartrateCameraSensorListenerDidDetectHeartBeat;
// Object: int, the heart rate in bpm.
extern const QString KDFHeartrateCameraSensorListenerDidUpdateHeartRate;
// Object: bool, true when a finger was placed, false for every frame without one.
extern const QString KDFHeartrateCameraSensorListenerDidUpdateFingerPosition;
// Object: float 0 ... 1, the measurement's progress.
extern const QString KDFHeartrateCameraSensorListenerDidUpdateQuality;
// Object: the saved record, as the decoder's record creation answered it (a QVariant).
extern const QString KDFHeartrateCameraSensorListenerDidFinishMeasurement;
// Object: none; the finger was on the lens for 30 s without completion.
extern const QString KDFHeartrateCameraSensorListenerDidFailMeasurement;

class KDFHeartrateCameraSensorListener : public KDFHeartRateDecoderDelegate {
public:
    // `decoderEnvironment` is used for the listener's decoder (see KDFPlatformDecoderEnvironment).
    KDFHeartrateCameraSensorListener(std::unique_ptr<KDFCameraBufferSource> cameraManager,
                                     KDFHeartRateDecoderEnvironment decoderEnvironment);
    ~KDFHeartrateCameraSensorListener() override;
    KDFHeartrateCameraSensorListener(const KDFHeartrateCameraSensorListener &) = delete;
    KDFHeartrateCameraSensorListener &operator=(const KDFHeartrateCameraSensorListener &) = delete;

    // Starts decoding, then the camera with the frame handler, then releases exposure and focus.
    void startHeartRateMeasurement();
    // Stops the camera, then decoding, then releases exposure and focus.
    void stopHeartRateMeasurement();

    KDFHeartRateDecoder &bpmDecoder() { return *m_bpmDecoder; }
    KDFCameraBufferSource &cameraManager() { return *m_cameraManager; }

    void decoderDidCalculateFrameSignal(KDFHeartRateDecoder &decoder, const KDFFrameSignal &signal) override;
    void decoderDidDetectHeartBeat(KDFHeartRateDecoder &decoder) override;
    void decoderDidUpdateHeartRate(KDFHeartRateDecoder &decoder, int bpm) override;
    void decoderDidUpdateFingerPosition(KDFHeartRateDecoder &decoder, bool fingerOn) override;
    void decoderDidUpdateProgress(KDFHeartRateDecoder &decoder, float progress) override;
    void decoderDidFinishMeasurement(KDFHeartRateDecoder &decoder, const std::any &measurement) override;
    void decoderDidFailMeasurement(KDFHeartRateDecoder &decoder) override;

private:
    // Queues `work` on the main queue; it runs only while the listener still exists.
    void onMainQueue(std::function<void()> work);
    void post(const QString &name, const QVariant &object);

    // Stops the measurement for a finish or failure report, unless the listener is being destroyed.
    void stopForReport();

    std::unique_ptr<KDFHeartRateDecoder> m_bpmDecoder;
    std::unique_ptr<KDFCameraBufferSource> m_cameraManager;
    // Invalidated first in the destructor: queued main-queue posts are dropped, and a finish or
    // failure report that is stopping the measurement on another thread ends first.
    LifetimeGuard m_lifetime;
};
