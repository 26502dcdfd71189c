// The computations behind the derived plots: the analysed range of a sweep, the peak search
// in a potential window, the points of the peak parameter plot and the zero-current potential.
#include "graphopts/derived_plots.h"

#include <algorithm>
#include <cmath>

#include "document/app_settings.h"
#include "processing/proc_engine.h"
#include "techniques/technique_id.h"
#include "platform/text/checked_number.h"

namespace qrx {

PeakRange AnalysedPeakRange(const ParamSet& p, int count)
{
    PeakRange r;
    r.end = std::max(count, 0);
    r.scanDirection = p.m_fInitPN;
    if (p.m_nTechnique != TECH_CV && p.m_nTechnique != TECH_SCV) return r;
    const double d = p.m_fSampleInterval;
    const int m = platform::TruncOr<int>(std::round(p.m_fSegments), 0);
    if (d == 0 || !std::isfinite(d) || m < 1) {
        r.end = 0;
        return r;
    }
    const double Ei = p.m_fInitE, Eh = p.m_fHighE, El = p.m_fLowE;
    const double u = p.m_fInitPN < 0.5f ? (Ei - El) / d : (Eh - Ei) / d;
    const auto trunc = [](double v) { return platform::TruncHeld<int>(std::clamp(std::trunc(v), -2e9, 2e9)); };
    if (m == 1) {
        r.first = 0;
        r.end = trunc(u);
    } else {
        r.first = trunc((m - 2) * (Eh - El) / d + u + 0.001);
        r.end = trunc((m - 1) * (Eh - El) / d + u + 0.001);
    }
    // The last segment runs the initial way for an odd count, the other way for an even one.
    if (m % 2 == 0) r.scanDirection = 1.0f - p.m_fInitPN;
    r.end = std::clamp(r.end, 0, std::max(count, 0));
    r.first = std::clamp(r.first, 0, r.end);
    return r;
}

int SearchPeakInWindow(CProcEngine& e, const float* x, const float* y, const ParamSet& p, const PeakRange& range,
                       float lo, float hi, int method)
{
    if (!e.IsReady() || range.end - range.first < 2 || range.end > e.DataLength()) return -1;
    std::copy(x + range.first, x + range.end, e.m_pX + range.first);
    std::copy(y + range.first, y + range.end, e.m_pY + range.first);
    e.m_nPolarity = g_appSettings.g_bCathodicPositive;
    e.m_nTechnique = p.m_nTechnique;
    e.m_nPeakMethod = method;
    e.m_nPeakPolarity = p.m_nPeakPolarity;
    e.m_fMinPeakWidth = p.m_fPeakRange;
    e.m_fMaxPeakWidth = p.m_fPeakWidthMax;
    e.m_fMinPeakHeight = p.m_fPeakThreshold;
    e.m_fScanDirection = range.scanDirection;
    e.m_fInterval = p.m_fSampleInterval;
    e.PeakSearch(range.first, range.end);
    for (int k = 0; k < std::min(e.m_nPeakCount, int(CProcEngine::kMaxPeaks)); ++k) {
        const float ep = e.m_peakTable[0][k];
        if (ep >= lo && ep <= hi && e.m_peakTable[1][k] != 0.0f) return k;
    }
    return -1;
}

bool PeakParameterPoint(int type, float scanRate, float rotation, float ep, float ip, float& x, float& y)
{
    const double w = double(rotation) / 60.0 * 3.14159265 * 2.0;
    const double aip = std::fabs(double(ip));
    double px = 0, py = aip;
    switch (type) {
    case 0: px = scanRate; break;
    case 1: px = std::sqrt(double(scanRate)); break;
    case 2:
        px = std::log10(double(scanRate));
        py = ep;
        break;
    case 3: px = std::sqrt(w); break;
    case 4:
        px = 1.0 / std::sqrt(w);
        py = 1.0 / aip;
        break;
    default: return false;
    }
    // A scan rate or rotation rate that gives no real value gives no point.
    if (!std::isfinite(px) || !std::isfinite(py)) return false;
    x = float(px);
    y = float(py);
    return std::isfinite(x) && std::isfinite(y);
}

float RoundToMillivolts(float e)
{
    const double v = double(e) / 0.001 + (e < 0 ? -0.5 : 0.5);
    return float(std::trunc(v) * 0.001);
}

bool ZeroCurrentPotential(const float* x, const float* y, int count, float& e)
{
    for (int i = 0; i + 1 < count; ++i) {
        const float a = y[i], b = y[i + 1];
        if ((a >= 0 && b <= 0) || (a <= 0 && b >= 0)) {
            e = std::fabs(b) < std::fabs(a) ? x[i + 1] : x[i];
            return true;
        }
    }
    return false;
}

} // namespace qrx
