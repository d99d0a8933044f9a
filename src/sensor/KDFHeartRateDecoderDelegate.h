#pragma once
// KDFHeartRateDecoderDelegate receives every report of a KDFHeartRateDecoder. The signal, beat, rate,
// finger and progress reports come on the decoder's work queue, the finish report through the
// decoder's main-queue poster (after the record has been created and saved), the failure report on
// the thread that hands frames to the decoder (the capture queue). The decoder does not own its
// delegate.
#include "sensor/KDFFrameSignal.h"

#include <any>

class KDFHeartRateDecoder;

class KDFHeartRateDecoderDelegate {
public:
    virtual ~KDFHeartRateDecoderDelegate() = default;

    // One filtered sample for every frame with a finger on the lens.
    virtual void decoderDidCalculateFrameSignal(KDFHeartRateDecoder &decoder, const KDFFrameSignal &signal) = 0;
    // An accepted beat.
    virtual void decoderDidDetectHeartBeat(KDFHeartRateDecoder &decoder) = 0;
    // The heart rate in bpm, with a beat once about four seconds of steady periods exist.
    virtual void decoderDidUpdateHeartRate(KDFHeartRateDecoder &decoder, int bpm) = 0;
    // true when a finger was placed; false for every frame without a finger.
    virtual void decoderDidUpdateFingerPosition(KDFHeartRateDecoder &decoder, bool fingerOn) = 0;
    // The measurement's progress, 0 ... 1.
    virtual void decoderDidUpdateProgress(KDFHeartRateDecoder &decoder, float progress) = 0;
    // The measurement completed; `measurement` is what the record creation answered.
    virtual void decoderDidFinishMeasurement(KDFHeartRateDecoder &decoder, const std::any &measurement) = 0;
    // The finger has been on the lens for 30 s without completion.
    virtual void decoderDidFailMeasurement(KDFHeartRateDecoder &decoder) = 0;
};
