// The FFT of a measured block in the engine's two transform arrays, and the tail smoothing of
// the newest impedance points with the magnitude and phase of the newest one.
#include <algorithm>
#include <cmath>

#include "processing/fft_classic.h"
#include "processing/proc_engine.h"
#include "run/run_engine.h"

namespace qrx {

namespace {

// Smooths the tail of y[0..count) with `points`: only the last 2h + 1 values take part, so only
// they go through the processing engine.
void SmoothTailOf(float* y, int count, int points)
{
    const int window = std::min(count, points);
    if (window < 1) return;
    CProcEngine proc(window);
    if (!proc.IsReady()) return;
    proc.m_nSmoothPoints = points;
    float* tail = y + (count - window);
    std::copy(tail, tail + window, proc.m_pY);
    proc.SmoothTail(0, window);
    std::copy(proc.m_pY, proc.m_pY + window, tail);
}

} // namespace

bool CRunEngine::Fft(int n)
{
    float* re = Buffer(kBufWork1);
    float* im = Buffer(kBufWork2);
    if (!re || !im || n > kFftLength || static_cast<size_t>(n) > BufferSize(kBufWork1) ||
        static_cast<size_t>(n) > BufferSize(kBufWork2))
        return false;
    return fft::DanielsonLanczosForward(re, im, n, true);
}

void CRunEngine::SmoothImpedanceTail()
{
    float* y = YBuffer();
    const size_t half = BufferSize(kBufY) / 2;
    const int index = m_nPointCount;
    if (!y || index < 0 || static_cast<size_t>(index) >= half) return;
    if (index > kImpedanceSmoothPoints / 2) {
        SmoothTailOf(y, index + 1, kImpedanceSmoothPoints);
        SmoothTailOf(y + half, index + 1, kImpedanceSmoothPoints);
    }
    const float zr = y[index], zi = y[half + static_cast<size_t>(index)];
    m_fZmag = std::sqrt(zr * zr + zi * zi);
    // The phase as plotted, -arg(Z' + jZ''): a purely capacitive point (Z' 0, Z'' negative)
    // gives +90; -90 stands only for a point without any impedance.
    if (zr == 0.0f && zi == 0.0f) m_fZphase = -90.0f;
    else
        m_fZphase =
            static_cast<float>(-(std::atan2(static_cast<double>(zi), static_cast<double>(zr)) * 180.0 / 3.1415927));
}

void CRunEngine::SmoothResponseTail()
{
    float* y = YBuffer();
    const size_t half = BufferSize(kBufY) / 2;
    const int index = m_nPointCount;
    if (!y || index < 0 || static_cast<size_t>(index) >= half) return;
    if (index > kResponseSmoothPoints / 2) SmoothTailOf(y, index + 1, kResponseSmoothPoints);
}

} // namespace qrx
