/*
 * The reset reinstalls the blocker's coefficients, so its state matches y = x - x1 + kPole*y1
 * again.
 */
#include "sensor/KDFDirectCurrentFilter.h"

void KDFDirectCurrentFilter::reset()
{
    setCoefficients({1.0, -1.0}, {1.0, -kPole});
}
