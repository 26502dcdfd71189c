// Least-squares polynomial convolution by Gram polynomials (one weight table serves every
// output point, the first and last half-window evaluated off-centre on the polynomial of the
// first or last full window), derivatives, trapezoid integration and semi-integration.
#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "processing/pointwise_kernels.h"
#include "processing/proc_engine.h"

namespace qrx {

namespace {

constexpr int kMaxGramOrder = 64;
constexpr int kMaxGramDeriv = 16;

} // namespace

// P(k, s)(i) by the three-term recurrence, built up order by order for every derivative up to
// s; the recursive form would repeat its sub-terms exponentially.
double CProcEngine::GramPolynomial(int i, int m, int k, int s)
{
    if (k < 0 || s < 0 || s > k) return 0.0;
    if (k == 0) return 1.0;
    if (m <= 0 || k > 2 * m || k > kMaxGramOrder || s > kMaxGramDeriv) return 0.0;
    // prev2[d] = P(k-2, d), prev1[d] = P(k-1, d), d = 0..s
    double prev2[kMaxGramDeriv + 1] = {};
    double prev1[kMaxGramDeriv + 1] = {};
    double cur[kMaxGramDeriv + 1] = {};
    prev1[0] = 1.0; // order 0
    const double twoM = 2.0 * m;
    for (int order = 1; order <= k; ++order) {
        const double a = (4.0 * order - 2.0) / (order * (twoM - order + 1.0));
        const double b = ((order - 1.0) * (twoM + order)) / (order * (twoM - order + 1.0));
        for (int d = 0; d <= s; ++d) {
            const double lower = d > 0 ? prev1[d - 1] : 0.0;
            cur[d] = a * (i * prev1[d] + d * lower) - b * prev2[d];
        }
        for (int d = 0; d <= s; ++d) {
            prev2[d] = prev1[d];
            prev1[d] = cur[d];
        }
    }
    return prev1[s];
}

double CProcEngine::FallingFactorial(int a, int b)
{
    double f = 1.0;
    for (int j = 0; j < b; ++j) f *= a - j;
    return f;
}

double CProcEngine::GramWeight(int i, int t, int m, int p, int s)
{
    double w = 0.0;
    for (int k = 0; k <= p; ++k) {
        w += (2.0 * k + 1.0) * FallingFactorial(2 * m, k) / FallingFactorial(2 * m + k + 1, k + 1) *
             GramPolynomial(i, m, k, 0) * GramPolynomial(t, m, k, s);
    }
    return w;
}

void CProcEngine::BuildWeightTable(int m, int p, int s)
{
    if (!IsReady() || m < 0 || m > kMaxHalfWindow) return;
    for (int t = -m; t <= m; ++t) {
        for (int i = -m; i <= m; ++i) {
            SetWeight(t, i, static_cast<float>(GramWeight(i, t, m, p, s)));
        }
    }
}

int CProcEngine::HalfWidth(int n, int window)
{
    int m = window > n ? (n - 1) / 2 : window / 2;
    return std::clamp(m, 0, kMaxHalfWindow);
}

void CProcEngine::SgConvolve(int start, int end)
{
    if (!RangeOk(start, end) || end <= start || m_nSgOrder < 0) return;
    const int n = end - start;
    const int m = HalfWidth(n, m_nSgPoints);
    const int s = m_nSgOrder;
    // A window of 2m + 1 points carries a polynomial of order 2m at most; short ranges reach
    // that limit (a single point is its own value and has no slope).
    const int p = std::min(std::max(s, 2), 2 * m);
    BuildWeightTable(m, p, s);

    const float* y = m_pY;
    float* out = m_pRe;
    auto convolve = [&](int t, int centre) {
        double sum = 0.0;
        for (int i = -m; i <= m; ++i) sum += static_cast<double>(Weight(t, i)) * y[centre + i];
        return static_cast<float>(sum);
    };
    for (int j = 0; j < m; ++j) out[start + j] = convolve(j - m, start + m);
    for (int j = 0; j < m; ++j) out[end - m + j] = convolve(j + 1, end - m - 1);

    // The centre: one weight row, widened to double once, and eight output points at a time.
    // Each point still sums its taps one after the other from the left, so the results are
    // those of the plain loop; the eight independent sums keep the adder busy and vectorise.
    const int taps = 2 * m + 1;
    double w[kWeightSide];
    for (int i = 0; i < taps; ++i) w[i] = Weight(0, i - m);
    constexpr int kLanes = 8;
    int j = m;
    for (; j + kLanes <= n - m; j += kLanes) {
        const float* first = y + start + j - m;
        double acc[kLanes] = {};
        for (int i = 0; i < taps; ++i) {
            const double wi = w[i];
            for (int l = 0; l < kLanes; ++l) acc[l] += wi * static_cast<double>(first[i + l]);
        }
        for (int l = 0; l < kLanes; ++l) out[start + j + l] = static_cast<float>(acc[l]);
    }
    for (; j < n - m; ++j) out[start + j] = convolve(0, start + j);
}

void CProcEngine::Smooth(int start, int end)
{
    if (!RangeOk(start, end)) return;
    if (m_nSmoothMode == 1) {
        FftSmooth(start, end);
        return;
    }
    if (m_nSmoothMode != 0 || end - start <= 4) return;
    m_nSgOrder = 0;
    m_nSgPoints = m_nSmoothPoints;
    SgConvolve(start, end);
    std::copy(m_pRe + start, m_pRe + end, m_pY + start);
}

void CProcEngine::Derivative(int start, int end)
{
    if (!RangeOk(start, end) || end - start <= 6) return;
    m_fInterval = std::fabs(m_fInterval);
    // Without a step the derivative has no scale: the data stay as they are.
    if (m_fInterval == 0.0f || !std::isfinite(m_fInterval)) return;
    m_nSgOrder = m_nDerivOrder;
    m_nSgPoints = m_nDerivPoints;
    if (m_nSgOrder < 0) return;
    SgConvolve(start, end);
    const double scale = std::pow(static_cast<double>(m_fInterval), m_nDerivOrder);
    for (int k = start; k < end; ++k) m_pY[k] = static_cast<float>(m_pRe[k] / scale);
}

void CProcEngine::Integrate(int start, int end)
{
    if (!RangeOk(start, end) || end - start < 2) return;
    m_fInterval = std::fabs(m_fInterval);
    kernels::IntegrateTrapezoid(std::span<float>(m_pY + start, size_t(end - start)), m_fInterval);
}

void CProcEngine::SemiIntegral(int start, int end)
{
    if (!RangeOk(start, end) || end - start < 5) return;
    m_fInterval = std::fabs(m_fInterval);
    if (m_nSemiMode == 0) {
        if (m_fInterval == 0.0f || !std::isfinite(m_fInterval)) return;
        m_nSgOrder = 1;
        m_nSgPoints = 7;
        SgConvolve(start, end);
        for (int k = start; k < end; ++k) m_pY[k] = m_pRe[k] / m_fInterval;
    }
    SemiIntegralConvolution(start, end);
}

void CProcEngine::SemiIntegralConvolution(int start, int end)
{
    if (!RangeOk(start, end) || end <= start) return;
    const int n = end - start;
    // w0 = 1, wk = w(k-1) (2k - 1) / (2k): the weights of the discrete semi-integral.
    std::vector<double> w;
    try {
        w.resize(n);
    } catch (const std::bad_alloc&) {
        return;
    }
    w[0] = 1.0;
    for (int k = 1; k < n; ++k) w[k] = w[k - 1] * (2.0 * k - 1.0) / (2.0 * k);
    for (int k = 0; k < n; ++k) m_pRe[k] = static_cast<float>(w[k]);

    const double root = std::sqrt(std::fabs(static_cast<double>(m_fInterval)));
    const float* y = m_pY + start;
    for (int k = 0; k < n; ++k) {
        double sum = 0.0;
        const double* wk = w.data() + k;
        for (int j = 0; j <= k; ++j) sum += wk[-j] * y[j];
        m_pIm[start + k] = static_cast<float>(root * sum);
    }
    std::copy(m_pIm + start, m_pIm + end, m_pY + start);
}

void CProcEngine::SmoothTail(int start, int end)
{
    if (!RangeOk(start, end) || end <= start) return;
    m_nSgOrder = 0;
    m_nSgPoints = m_nSmoothPoints;
    const int m = HalfWidth(end - start, m_nSgPoints);
    if (m < 1) return;
    BuildWeightTable(m, std::min(2, 2 * m), 0);
    for (int j = 0; j < m; ++j) {
        double sum = 0.0;
        for (int i = -m; i <= m; ++i) sum += static_cast<double>(Weight(j + 1, i)) * m_pY[end - m - 1 + i];
        m_pRe[end - m + j] = static_cast<float>(sum);
    }
    std::copy(m_pRe + (end - m), m_pRe + end, m_pY + (end - m));
}

void CProcEngine::SmoothEnds(int start, int end)
{
    if (!RangeOk(start, end) || end <= start) return;
    m_nSgOrder = 0;
    m_nSgPoints = m_nSmoothPoints;
    const int m = HalfWidth(end - start, m_nSgPoints);
    if (m < 1) return;
    BuildWeightTable(m, std::min(2, 2 * m), 0);
    for (int j = 0; j < m; ++j) {
        double head = 0.0, tail = 0.0;
        for (int i = -m; i <= m; ++i) {
            head += static_cast<double>(Weight(j - m, i)) * m_pY[start + m + i];
            tail += static_cast<double>(Weight(j + 1, i)) * m_pY[end - m - 1 + i];
        }
        m_pRe[start + j] = static_cast<float>(head);
        m_pRe[end - m + j] = static_cast<float>(tail);
    }
    std::copy(m_pRe + start, m_pRe + (start + m), m_pY + start);
    std::copy(m_pRe + (end - m), m_pRe + end, m_pY + (end - m));
}

} // namespace qrx
