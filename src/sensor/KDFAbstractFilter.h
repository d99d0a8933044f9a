#pragma once
// KDFAbstractFilter is a recursive (IIR) filter in direct form I: y = sum b[i] x[n-i] - sum a[i] y[n-i]
// with a[0] = 1 (never read). Subclasses choose the coefficients in reset(), which sizes and
// zero-fills the input and output rings; filterValue() then does fixed work without allocating.
//
// Not thread-safe: a filter belongs to the queue that feeds it (the decoder's work queue).
// The filter owns its four coefficient and history arrays.
#include <cstdint>
#include <vector>

class KDFAbstractFilter {
public:
    virtual ~KDFAbstractFilter() = default;

    // Back to the state after construction: coefficients set, histories zero, no sample filtered.
    virtual void reset() = 0;

    // Filters one input sample and answers the output sample.
    double filterValue(double value);

    int aSize() const { return static_cast<int>(m_a.size()); }
    int bSize() const { return static_cast<int>(m_b.size()); }
    // Samples filtered since the last reset.
    std::int64_t countX() const { return m_countX; }
    const std::vector<double> &a() const { return m_a; }
    const std::vector<double> &b() const { return m_b; }

protected:
    KDFAbstractFilter() = default;
    // Installs the coefficients and zero-fills the histories with as many entries.
    void setCoefficients(std::vector<double> b, std::vector<double> a);

private:
    std::vector<double> m_a;
    std::vector<double> m_b;
    std::vector<double> m_x;
    std::vector<double> m_y;
    std::int64_t m_countX = 0;
};
