// Processing engine: work arrays, FFT and the FFT-based operations, arithmetic.
#include "processing/proc_engine.h"

#include "platform/text/checked_number.h"
#include "processing/fft_classic.h"
#include "processing/fft_kernels.h"
#include "processing/pointwise_kernels.h"
#include "techniques/technique_id.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <span>
#include <utility>

namespace qrx {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kDetrendPoints = 8;
constexpr int kBandHalf = 20;

bool IsPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

// Truncation toward zero of a bin position, limited to [lo, hi] before the conversion so that
// huge, infinite or NaN values cannot overflow the int.
int TruncBin(double x, int lo, int hi)
{
    if (std::isnan(x)) return lo;
    if (x <= lo) return lo;
    if (x >= hi) return hi;
    return platform::TruncHeld<int>(x);
}

} // namespace

CProcEngine::CProcEngine(int dataLength)
{
    if (dataLength <= 0) return;
    // The transform arrays hold the padded length of a full-length range, so that data
    // lengths that are no power of two can be transformed whole.
    const int transformLength = PaddedLength(dataLength);
    if (transformLength == 0) return;
    try {
        m_hX = ZeroedFloatArray(static_cast<size_t>(dataLength));
        m_hY = ZeroedFloatArray(static_cast<size_t>(dataLength));
        m_hRe = ZeroedFloatArray(static_cast<size_t>(transformLength));
        m_hIm = ZeroedFloatArray(static_cast<size_t>(transformLength));
        m_hAux = ZeroedFloatArray(static_cast<size_t>(transformLength));
        m_hWeights.assign(kWeightSide * kWeightSide, 1.0f);
    } catch (const std::bad_alloc&) {
        FreeArrays();
        return;
    }
    m_nDataLength = dataLength;
    m_nTransformLength = transformLength;
    m_pX = m_hX.data();
    m_pY = m_hY.data();
    m_pRe = m_hRe.data();
    m_pIm = m_hIm.data();
    m_pAux = m_hAux.data();
    m_pWeights = m_hWeights.data();
}

CProcEngine::~CProcEngine() { FreeArrays(); }

void CProcEngine::FreeArrays()
{
    m_pX = m_pY = m_pRe = m_pIm = m_pAux = m_pWeights = nullptr;
    for (auto* v : {&m_hX, &m_hY, &m_hRe, &m_hIm, &m_hAux}) ZeroedFloatArray().swap(*v);
    for (auto* v : {&m_hWeights, &m_hFftScratch}) std::vector<float>().swap(*v);
    m_nDataLength = 0;
    m_nTransformLength = 0;
}

bool CProcEngine::RangeOk(int start, int end) const
{
    return IsReady() && start >= 0 && start <= end && end <= m_nDataLength;
}

int CProcEngine::PaddedLength(int n)
{
    int L = 2;
    while (L < n) {
        if (L > (1 << 29)) return 0;
        L <<= 1;
    }
    return L;
}

double CProcEngine::TimeStep() const
{
    const bool sweep = m_nTechnique == TECH_CV || m_nTechnique == TECH_LSV || m_nTechnique == TECH_TAFEL;
    return sweep ? static_cast<double>(m_fInterval) / m_fScanRate : static_cast<double>(m_fInterval);
}

float* CProcEngine::FftScratch(int L)
{
    if (m_hFftScratch.size() < static_cast<size_t>(L)) {
        try {
            m_hFftScratch.resize(static_cast<size_t>(L));
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
    return m_hFftScratch.data();
}

void CProcEngine::Fft(int L)
{
    if (!IsReady() || L < 2 || !IsPowerOfTwo(L) || L > m_nTransformLength) return;
    fft::DanielsonLanczosForward(m_pRe, m_pIm, L, false, FftScratch(L));
}

void CProcEngine::RealFft(int L)
{
    if (!IsReady() || L < 2 || !IsPowerOfTwo(L) || L > m_nTransformLength) return;
    if (fft::RealForward(m_pRe, m_pRe, m_pIm, L, FftScratch(L))) return;
    // Without working memory for the half-length transform: the complex one, in place.
    std::fill(m_pIm, m_pIm + L, 0.0f);
    fft::ComplexForward(m_pRe, m_pIm, L, nullptr);
}

void CProcEngine::InverseFft(int L)
{
    const float scale = 1.0f / static_cast<float>(L);
    for (int k = 0; k < L; ++k) {
        m_pRe[k] *= scale;
        m_pIm[k] *= -scale;
    }
    Fft(L);
}

// The trend runs through the mean of the first and the mean of the last (up to) eight points,
// each taken at the centre of its points, so that a straight line leaves no residue to ring
// in the transform. With eight points or fewer both means cover the whole range and the trend
// is flat.
CProcEngine::Trend CProcEngine::Detrend(int start, int end, int L)
{
    const int n = end - start;
    const int ends = std::min(kDetrendPoints, n);
    double sumA = 0.0, sumB = 0.0;
    for (int j = 0; j < ends; ++j) {
        sumA += m_pY[start + j];
        sumB += m_pY[end - ends + j];
    }
    Trend t;
    if (ends > 0) {
        const double a = sumA / ends;
        const double b = sumB / ends;
        const double centreA = (ends - 1) / 2.0;
        const double distance = n - ends; // between the centres of the two groups
        t.s = distance > 0 ? (b - a) / distance : 0.0;
        t.a = a - t.s * centreA;
    }
    for (int j = 0; j < n; ++j) {
        m_pRe[j] = static_cast<float>(m_pY[start + j] - t.a - t.s * j);
        m_pIm[j] = 0.0f;
    }
    std::fill(m_pRe + n, m_pRe + L, 0.0f);
    std::fill(m_pIm + n, m_pIm + L, 0.0f);
    return t;
}

void CProcEngine::Retrend(const Trend& t, int start, int count, double slope)
{
    for (int j = 0; j < count; ++j) {
        m_pY[start + j] = static_cast<float>(t.a + m_pRe[j] + slope * j);
    }
}

void CProcEngine::FftSmooth(int start, int end)
{
    if (!RangeOk(start, end) || end - start < 1) return;
    const int n = end - start;
    const int L = PaddedLength(n);
    if (L == 0 || L > m_nTransformLength) return;

    const Trend t = Detrend(start, end, L);
    RealFft(L);
    // Bins 0..k-1 and L-k..L-1 stay; a cut-off beyond the Nyquist limit still clears the
    // two bins around it, a negative one clears everything.
    const int k = TruncBin(std::fabs(TimeStep()) * L * m_fCutoffFreq, 0, L / 2 - 1);
    std::fill(m_pRe + k, m_pRe + (L - k), 0.0f);
    std::fill(m_pIm + k, m_pIm + (L - k), 0.0f);
    InverseFft(L);
    Retrend(t, start, n, t.s);
}

void CProcEngine::FftNotchFilter(int start, int end)
{
    if (!RangeOk(start, end) || end - start < 1) return;
    const int n = end - start;
    const int L = PaddedLength(n);
    if (L == 0 || L > m_nTransformLength) return;

    const Trend t = Detrend(start, end, L);
    RealFft(L);
    m_bNotchLine = 1;
    const double scale = std::fabs(TimeStep()) * L;
    const int top = L / 2 - 1;
    const int harmonics[3] = {1, m_bNotch2nd ? 2 : 0, m_bNotch3rd ? 3 : 0};
    for (int h : harmonics) {
        if (h == 0) continue;
        const double centre = static_cast<double>(h) * m_nLineFreq;
        const double loPos = scale * (centre - m_fNotchWidth);
        if (!(loPos < top)) break; // the band starts at or beyond the Nyquist limit
        // A band reaching below 0 Hz starts at bin 0; bin 0 has no mirror of its own.
        const int lo = TruncBin(loPos, 0, top);
        const int hi = TruncBin(scale * (centre + m_fNotchWidth), 0, top);
        if (hi < lo) continue;
        std::fill(m_pRe + lo, m_pRe + hi + 1, 0.0f);
        std::fill(m_pIm + lo, m_pIm + hi + 1, 0.0f);
        const int mirrorHi = std::min(L - lo, L - 1);
        std::fill(m_pRe + (L - hi), m_pRe + mirrorHi + 1, 0.0f);
        std::fill(m_pIm + (L - hi), m_pIm + mirrorHi + 1, 0.0f);
    }
    InverseFft(L);
    Retrend(t, start, n, t.s);
}

void CProcEngine::FftBandFilter(int count, int bin)
{
    if (!IsReady() || count < 2 || !IsPowerOfTwo(count) || count > m_nDataLength) return;
    std::copy(m_pY, m_pY + count, m_pRe);
    std::fill(m_pIm, m_pIm + count, 0.0f);
    RealFft(count);
    // Clear [0, bin-20), [bin+20, count-bin-20) and [count-bin+20, count), each limited to
    // the transform so that a bin near either end cannot reach outside it.
    auto clear = [&](long long from, long long to) {
        from = std::clamp<long long>(from, 0, count);
        to = std::clamp<long long>(to, 0, count);
        if (from >= to) return;
        std::fill(m_pRe + from, m_pRe + to, 0.0f);
        std::fill(m_pIm + from, m_pIm + to, 0.0f);
    };
    const long long b = bin;
    clear(0, b - kBandHalf);
    clear(b + kBandHalf, count - b - kBandHalf);
    clear(count - b + kBandHalf, count);
    InverseFft(count);
    std::copy(m_pRe, m_pRe + count, m_pY);
}

bool CProcEngine::CanInterpolate(int start, int end, int factor) const
{
    if (!RangeOk(start, end) || factor < 1) return false;
    const long long n = end - start;
    const long long L = PaddedLength(static_cast<int>(n));
    return L != 0 && L * factor <= m_nTransformLength && start + n * factor <= m_nDataLength;
}

void CProcEngine::FftInterpolate(int start, int end, int factor)
{
    if (end - start <= 1 || !CanInterpolate(start, end, factor)) return;
    const int n = end - start;
    const int L = PaddedLength(n);
    const int h = L / 2;
    const int m = factor * L;

    const Trend t = Detrend(start, end, L);
    RealFft(L);
    // The upper half of the spectrum (the negative frequencies) moves to the top of the
    // enlarged spectrum; the new middle bins are empty.
    for (int k = L - 1; k >= h; --k) {
        m_pRe[m - L + k] = m_pRe[k];
        m_pIm[m - L + k] = m_pIm[k];
    }
    std::fill(m_pRe + h, m_pRe + (m - h), 0.0f);
    std::fill(m_pIm + h, m_pIm + (m - h), 0.0f);
    // Scaled by the old length, so that the inverse of length m keeps the amplitudes.
    const float scale = 1.0f / static_cast<float>(L);
    for (int k = 0; k < m; ++k) {
        m_pRe[k] *= scale;
        m_pIm[k] *= -scale;
    }
    Fft(m);
    Retrend(t, start, n * factor, t.s / factor);
}

void CProcEngine::FourierSpectrum(int start, int end)
{
    if (!RangeOk(start, end) || end - start < 1) return;
    const int n = end - start;
    const int L = PaddedLength(n);
    // The spectrum replaces the data from index 0 and needs all L places in m_pX and m_pY.
    if (L == 0 || L > m_nDataLength) return;

    std::copy(m_pY + start, m_pY + end, m_pRe);
    std::fill(m_pRe + n, m_pRe + L, 0.0f);
    RealFft(L);
    m_nCount = L;

    // The frequency axis needs a usable interval; without one the component number stays.
    const bool freqAxis = m_nSpectrumAxis != 0 && m_fInterval != 0.0f && std::isfinite(m_fInterval);
    double axisScale = 1.0;
    if (freqAxis) {
        axisScale = 1.0 / (static_cast<double>(L) * m_fInterval);
        if (m_nSpectrumAxis == 1 && (m_nTechnique == TECH_CV || m_nTechnique == TECH_LSV)) {
            axisScale *= m_fScanRate;
        } else if (m_nSpectrumAxis == 1 && m_nTechnique == TECH_SCV && m_fStepPeriod != 0.0f) {
            axisScale *= static_cast<double>(m_fInterval) / m_fStepPeriod;
        }
    }
    // The real and imaginary parts follow the magnitude only where they fit in the array.
    const bool keepParts =
        m_nSpectrumPart != 1 && m_nSpectrumPart != 2 && L <= kSpectrumPartsLimit && 3LL * L <= m_nDataLength;
    auto store = [this](float v) -> float {
        if (!m_bSpectrumLog) return v;
        return v < 1e-38f ? -38.0f : static_cast<float>(std::log10(static_cast<double>(v)));
    };
    // One plain loop per output, so each runs without branches: dividing by L (a power of
    // two) is the same as multiplying by its exact reciprocal.
    const double invL = 1.0 / static_cast<double>(L);
    const float* re = m_pRe;
    const float* im = m_pIm;
    float* x = m_pX;
    float* y = m_pY;
    if (freqAxis) {
        for (int k = 0; k < L; ++k) x[k] = static_cast<float>(k * axisScale);
    } else {
        for (int k = 0; k < L; ++k) x[k] = static_cast<float>(k);
    }
    if (keepParts) {
        for (int k = 0; k < L; ++k) {
            y[L + k] = static_cast<float>(re[k] * invL);
            y[2 * L + k] = static_cast<float>(im[k] * invL);
        }
    }
    if (m_nSpectrumPart == 1) {
        for (int k = 0; k < L; ++k) y[k] = static_cast<float>(re[k] * invL);
    } else if (m_nSpectrumPart == 2) {
        for (int k = 0; k < L; ++k) y[k] = static_cast<float>(im[k] * invL);
    } else {
        for (int k = 0; k < L; ++k) {
            const double r = re[k] * invL, i = im[k] * invL;
            y[k] = static_cast<float>(std::sqrt(r * r + i * i));
        }
    }
    if (m_bSpectrumLog) {
        const int stored = keepParts ? 3 * L : L;
        for (int k = 0; k < stored; ++k) y[k] = store(y[k]);
    }
}

void CProcEngine::FftSemiDerivative(int start, int end)
{
    if (!RangeOk(start, end) || end - start <= 13) return;
    const int n = end - start;
    const int L = PaddedLength(n);
    if (L == 0 || 2LL * L > m_nTransformLength) return;
    if (m_nSemiMode != 1 && (m_fInterval == 0.0f || !std::isfinite(m_fInterval))) return;
    const int N = 2 * L;

    // The data spectrum: real part kept in m_pAux, imaginary part in a scratch buffer.
    std::vector<float> savedIm;
    try {
        savedIm.resize(N);
    } catch (const std::bad_alloc&) {
        return;
    }
    std::copy(m_pY + start, m_pY + end, m_pRe);
    std::fill(m_pRe + n, m_pRe + N, 0.0f);
    std::fill(m_pIm, m_pIm + N, 0.0f);
    RealFft(N);
    std::copy(m_pRe, m_pRe + N, m_pAux);
    std::copy(m_pIm, m_pIm + N, savedIm.begin());

    for (int k = 0; k < L; ++k) m_pRe[k] = static_cast<float>(1.0 / std::sqrt(k + 1.0));
    std::fill(m_pRe + L, m_pRe + N, 0.0f);
    std::fill(m_pIm, m_pIm + N, 0.0f);
    RealFft(N);

    const bool integral = m_nSemiMode == 1;
    for (int k = 0; k < N; ++k) {
        const double dr = m_pAux[k], di = savedIm[k];
        const double kr = m_pRe[k], ki = m_pIm[k];
        double rr, ri;
        if (integral) {
            rr = dr * kr - di * ki;
            ri = dr * ki + di * kr;
        } else {
            const double mag = kr * kr + ki * ki;
            if (mag > 0.0) {
                rr = (dr * kr + di * ki) / mag;
                ri = (di * kr - dr * ki) / mag;
            } else {
                rr = ri = 0.0;
            }
        }
        m_pRe[k] = static_cast<float>(rr);
        m_pIm[k] = static_cast<float>(ri);
    }
    InverseFft(N);

    // The kernel 1/sqrt(k+1) stands for sqrt(pi) times the semi-integral's kernel
    // 1/sqrt(pi k); the factor is taken out so that both semi-integrals agree.
    const double root = std::sqrt(std::fabs(static_cast<double>(m_fInterval)));
    const double rootPi = std::sqrt(kPi);
    for (int j = 0; j < n; ++j) {
        double v = integral ? m_pRe[j] / rootPi : m_pRe[j] * rootPi;
        if (integral) v *= root;
        else v /= root;
        m_pY[start + j] = static_cast<float>(v);
    }
}

void CProcEngine::MathOperation(int operation)
{
    if (!IsReady() || m_nCount < 0 || m_nCount > m_nDataLength) return;
    kernels::ApplyMathOperation(std::span<float>(m_pY, size_t(m_nCount)), operation, m_fMathConstant);
}

} // namespace qrx
