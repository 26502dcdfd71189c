// The mouse fit object: the straight-line fits and the two baseline corrections.
#include "view/mouse/mouse_peak_fit.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "platform/ui/message_box.h"
#include "techniques/technique_id.h"

namespace qrx {

CMousePeakFit::CMousePeakFit(int length)
{
    if (length < 1) return;
    try {
        m_x.assign(size_t(length), 0.0f);
        m_y.assign(size_t(length), 0.0f);
    } catch (const std::bad_alloc&) {
        m_x.clear();
        m_y.clear();
    }
}

void CMousePeakFit::FreeArrays()
{
    std::vector<float>().swap(m_x);
    std::vector<float>().swap(m_y);
}

int CMousePeakFit::NearestIndex(float v, int lo, int hi) const
{
    lo = std::clamp(lo, 0, int(m_x.size()));
    hi = std::clamp(hi, lo, int(m_x.size()));
    int best = lo;
    float bestDiff = INFINITY;
    for (int i = lo; i < hi; ++i) {
        const float d = std::fabs(m_x[size_t(i)] - v);
        if (d < bestDiff) {
            bestDiff = d;
            best = i;
        }
    }
    return best;
}

namespace {

void Refuse(const char* text)
{
    platform::Beep();
    platform::MessageBox(text, "Error", platform::MbButtons::Ok, platform::MbIcon::Warning);
}

} // namespace

int CMousePeakFit::FitMarkedRegion()
{
    const int n = int(std::min(m_x.size(), m_y.size()));
    const int first = std::clamp(m_nFirst, 0, n);
    const int last = std::clamp(m_nLast, first, n);
    if (m_nTechnique != TECH_TAFEL && m_nTechnique != TECH_CA && m_nTechnique != TECH_CC) return 0;
    int lo = first, hi = last;
    if (m_nTechnique != TECH_TAFEL && m_nStepPoints > 0) {
        // The chosen step's points.
        lo = std::clamp(m_nStep == 2 ? m_nStepPoints : 0, first, last);
        hi = std::clamp(m_nStep == 2 ? 2 * m_nStepPoints : m_nStepPoints, lo, last);
    }
    int s = NearestIndex(m_fMarkX[0], lo, hi);
    int e = NearestIndex(m_fMarkX[1], lo, hi);
    if (s > e) std::swap(s, e);
    if (e - s + 1 < 3) {
        Refuse("At least 3 points for curve fitting.");
        return 0;
    }
    double mx = 0, my = 0;
    const int count = e - s + 1;
    for (int i = s; i <= e; ++i) mx += m_x[size_t(i)], my += m_y[size_t(i)];
    mx /= count;
    my /= count;
    double sxy = 0, sxx = 0, syy = 0;
    for (int i = s; i <= e; ++i) {
        const double dx = m_x[size_t(i)] - mx, dy = m_y[size_t(i)] - my;
        sxy += dx * dy, sxx += dx * dx, syy += dy * dy;
    }
    const double slope = sxx > 0 ? sxy / sxx : 0.0;
    m_fSlope = float(slope);
    m_fIntercept = float(my - slope * mx);
    const double root = std::sqrt(sxx * syy);
    m_fCorrelation = root > 0 ? float(sxy / root) : 0.0f;
    m_nStart = s;
    m_nEnd = e;
    m_nNearest = NearestIndex(m_fMarkX[3], first, last);
    return 1;
}

void CMousePeakFit::SubtractConstantBaseline()
{
    const int n = int(m_y.size());
    const int first = std::clamp(m_nFirst, 0, n), last = std::clamp(m_nLast, first, n);
    for (int i = first; i < last; ++i) m_y[size_t(i)] -= m_fMarkY[0];
}

void CMousePeakFit::SubtractLineBaseline()
{
    const int n = int(std::min(m_x.size(), m_y.size()));
    const int first = std::clamp(m_nFirst, 0, n), last = std::clamp(m_nLast, first, n);
    if (last <= first || m_fMarkX[1] == m_fMarkX[0]) return;
    const float x1 = m_fMarkX[0];
    const float s = (m_fMarkY[1] - m_fMarkY[0]) / (m_fMarkX[1] - m_fMarkX[0]);
    const int i1 = NearestIndex(x1, first, last);
    const int i2 = NearestIndex(m_fMarkX[1], first, last);
    const auto rise = [&](int i) { return s * (m_x[size_t(i)] - x1); };
    if (i1 < i2) {
        for (int i = i1; i < i2; ++i) m_y[size_t(i)] -= rise(i);
        const float end = rise(i2);
        for (int i = i2; i < last; ++i) m_y[size_t(i)] -= end;
    } else if (i2 < i1) {
        for (int i = i1; i > i2; --i) m_y[size_t(i)] -= rise(i);
        const float end = rise(i2);
        for (int i = i2; i >= first; --i) m_y[size_t(i)] -= end;
    }
}

} // namespace qrx
