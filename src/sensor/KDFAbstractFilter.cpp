/*
 * Runs a direct-form-I recursive filter over circular input and output histories indexed by the
 * running sample count. setCoefficients must size those histories to the coefficient arrays before
 * any filtering.
 */
#include "sensor/KDFAbstractFilter.h"

#include <cstddef>
#include <utility>

void KDFAbstractFilter::setCoefficients(std::vector<double> b, std::vector<double> a)
{
    m_b = std::move(b);
    m_a = std::move(a);
    // Zeroed histories and a zero count mean the first outputs treat all earlier samples as zero.
    m_x.assign(m_b.size(), 0.0);
    m_y.assign(m_a.size(), 0.0);
    m_countX = 0;
}

double KDFAbstractFilter::filterValue(double value)
{
    const std::int64_t bSize = static_cast<std::int64_t>(m_b.size());
    const std::int64_t aSize = static_cast<std::int64_t>(m_a.size());
    if (bSize == 0 || aSize == 0)
        return 0.0;
    const std::int64_t c = m_countX;

    // Slot c mod bSize takes the newest input, and (c - i) mod bSize holds the input from i
    // samples back; adding bSize keeps the index non-negative. For bSize 3 and c 4, the newest
    // input is at 1, x[n-1] at 0 and x[n-2] at 2.
    m_x[static_cast<std::size_t>(c % bSize)] = value;
    double sum = 0.0;
    for (std::int64_t i = 0; i < bSize; ++i)
        sum += m_x[static_cast<std::size_t>((bSize + c - i) % bSize)] * m_b[static_cast<std::size_t>(i)];
    if (aSize > 1) {
        for (std::int64_t i = 1; i < aSize; ++i)
            sum -= m_y[static_cast<std::size_t>((c + aSize - i) % aSize)] * m_a[static_cast<std::size_t>(i)];
    }
    m_y[static_cast<std::size_t>(c % aSize)] = sum;
    ++m_countX;
    return sum;
}
