#pragma once
// KDFVideoFrameDecoderAnalyzeVideoFrame reduces one NV12 frame to a KDFAnalyzedFrame: it reads every
// second row and every second column, sums the luma bytes there and the Cb byte of each such pixel's
// 2 x 2 block (Cr is never read), and answers the time unchanged, the luma sum and the Cb mean
// (sum / sample count in single precision, truncated). Sums and count are unsigned 32-bit.
//
// Runs on the caller's thread (the capture queue); locks and unlocks the buffer itself. A frame that
// cannot be locked, has no pixels, or whose planes are shorter than its width answers sums of 0.
#include "sensor/KDFAnalyzedFrame.h"
#include "sensor/KDFPixelBuffer.h"
#include "sensor/KDFTime.h"

KDFAnalyzedFrame KDFVideoFrameDecoderAnalyzeVideoFrame(KDFPixelBuffer &pixelBuffer, const KDFTime &time);
