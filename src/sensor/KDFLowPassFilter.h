#pragma once
// KDFLowPassFilter is the moving average of the last three inputs. Each tap weighs the reciprocal of
// the tap count computed in single precision (0.3333333432674408), so the gain is a hair above 1.
// Threading and ownership as KDFAbstractFilter.
#include "sensor/KDFAbstractFilter.h"

class KDFLowPassFilter : public KDFAbstractFilter {
public:
    static constexpr int kTaps = 3;

    KDFLowPassFilter() { reset(); }
    void reset() override;
};
