#pragma once
// KDFDirectCurrentFilter removes the steady (DC) part of a signal: y = x - x1 + 0.929977907300027 y1.
// Its first output equals its first input; under a constant input the output then decays by that
// factor per sample. Threading and ownership as KDFAbstractFilter.
#include "sensor/KDFAbstractFilter.h"

class KDFDirectCurrentFilter : public KDFAbstractFilter {
public:
    static constexpr double kPole = 0.929977907300027;

    KDFDirectCurrentFilter() { reset(); }
    void reset() override;
};
