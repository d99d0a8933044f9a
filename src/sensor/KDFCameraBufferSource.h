#pragma once
// KDFCameraBufferSource is what the sensor listener needs of the camera manager: start and stop the
// frame stream with the torch lit, and lock or release exposure and focus. Frames reach the handler
// on the camera's serial capture queue, as a pixel buffer that is valid only during the call and the
// frame's presentation time.
//
// start and stop return at once and take effect on the capture queue in call order (so a stop may be
// called from inside the handler); a start while running keeps the first handler. Destroying the
// source stops it and waits for a handler call in progress. The listener that owns the source is the
// only caller.
#include "sensor/KDFPixelBuffer.h"
#include "sensor/KDFTime.h"

#include <functional>

class KDFCameraBufferSource {
public:
    using SampleBufferHandler = std::function<void(KDFPixelBuffer &pixelBuffer, const KDFTime &presentationTime)>;

    virtual ~KDFCameraBufferSource() = default;

    virtual void startCameraBufferUpdatesWithHandler(SampleBufferHandler handler) = 0;
    virtual void stopCameraBufferUpdates() = 0;
    // true locks exposure and focus where they are; false returns both to continuous automatic.
    virtual void lockExposureAndFocus(bool lock) = 0;
    // Back-pressure for recorded sources (a video file, a replayed trace): before handing over the
    // next frame they wait until `gate` answers true, so a consumer slower than the recording loses
    // no frame. Live cameras never wait. The gate is called on a thread of the source, never after
    // the source is destroyed; null opens it. A source without recorded input may ignore it.
    virtual void setFrameDeliveryGate(std::function<bool()> gate) { (void)gate; }
};
