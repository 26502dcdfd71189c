// The mouse fit object: the straight-line fit, the peak and wave fits of marked regions and
// the two baseline corrections.
#include "view/mouse/mouse_peak_fit.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "platform/text/checked_number.h"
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

bool CMousePeakFit::IsTimeBased() const
{
    const int t = m_nTechnique;
    return t == TECH_IT || t == TECH_DPA || t == TECH_DDPA || t == TECH_IPAD || (t == TECH_TPA && m_fIncrE == 0);
}

int CMousePeakFit::FitMarkedRegion()
{
    const int n = int(std::min(m_x.size(), m_y.size()));
    const int first = std::clamp(m_nFirst, 0, n);
    const int last = std::clamp(m_nLast, first, n);

    // Which way the peak points: time-based data by the peak polarity option, the others by
    // their scan direction, each with the current polarity convention.
    if (IsTimeBased()) m_fDirection = float(m_nPeakPolarity);
    const int s = platform::TruncHeld<int>(m_fDirection + 0.001f);
    if (s == 0) m_nPeakDir = m_bCathodicPositive == 1 ? 0 : 1;
    else if (s == 1) m_nPeakDir = m_bCathodicPositive == 1 ? 1 : 0;

    const auto order = [&](int a, int b) {
        if (m_iMark[b] < m_iMark[a]) {
            std::swap(m_iMark[a], m_iMark[b]);
            std::swap(m_fMarkX[a], m_fMarkX[b]);
            std::swap(m_fMarkY[a], m_fMarkY[b]);
        }
    };

    if (m_nTechnique == TECH_TAFEL || m_nTechnique == TECH_CA || m_nTechnique == TECH_CC) {
        int lo = first, hi = last;
        if (m_nTechnique != TECH_TAFEL && m_nStepPoints > 0) {
            // The chosen step's points.
            lo = std::clamp(m_nStep == 2 ? m_nStepPoints : 0, first, last);
            hi = std::clamp(m_nStep == 2 ? 2 * m_nStepPoints : m_nStepPoints, lo, last);
        }
        m_iMark[0] = NearestIndex(m_fMarkX[0], lo, hi);
        m_iMark[1] = NearestIndex(m_fMarkX[1], lo, hi);
        if (m_nTechnique == TECH_TAFEL) m_iMark[3] = NearestIndex(m_fMarkX[3], first, last);
        const int a = std::min(m_iMark[0], m_iMark[1]), b = std::max(m_iMark[0], m_iMark[1]);
        if (b - a <= 2) {
            Refuse("At least 3 points for curve fitting.");
            return 0;
        }
        LinearFit(a, b);
        m_nStart = a;
        m_nEnd = b;
        m_nNearest = m_iMark[3];
        return 1;
    }

    m_iMark[0] = NearestIndex(m_fMarkX[0], first, last);
    m_iMark[1] = NearestIndex(m_fMarkX[1], first, last);
    switch (m_nPeakShape) {
    case 0:
        order(0, 1);
        if (m_iMark[1] - m_iMark[0] <= 9) {
            Refuse("At least 10 points to define a Gaussian peak.");
            return 0;
        }
        GaussianFit();
        return 1;
    case 1:
        order(0, 1);
        if (m_iMark[1] - m_iMark[0] <= 4) {
            Refuse("At least 5 points to define a diffusive peak.");
            return 0;
        }
        DiffusiveFit();
        return 1;
    case 2: {
        m_iMark[2] = NearestIndex(m_fMarkX[2], first, last);
        m_iMark[3] = NearestIndex(m_fMarkX[3], first, last);
        order(0, 1);
        order(2, 3);
        // The pair 1-2 lies on the lower tangent of a rising wave (the upper of a falling one).
        if ((m_nPeakDir == 0 && m_fMarkY[0] > m_fMarkY[3]) || (m_nPeakDir == 1 && m_fMarkY[0] < m_fMarkY[3])) {
            for (int k = 0; k < 2; ++k) {
                std::swap(m_iMark[k], m_iMark[k + 2]);
                std::swap(m_fMarkX[k], m_fMarkX[k + 2]);
                std::swap(m_fMarkY[k], m_fMarkY[k + 2]);
            }
        }
        if (m_iMark[3] - m_iMark[0] < 10) {
            platform::Beep();
            return 0;
        }
        TwoTangentFit();
        return 1;
    }
    default: return 1;
    }
}

void CMousePeakFit::LinearFit(int start, int end)
{
    m_fSlope = m_fIntercept = m_fCorrelation = 0.0f;
    const int n = int(std::min(m_x.size(), m_y.size()));
    start = std::clamp(start, 0, n);
    end = std::clamp(end, start, n);
    if (end - start < 3) return;
    const float count = float(end - start);
    float mx = 0, my = 0;
    for (int i = start; i < end; ++i) mx += m_x[size_t(i)], my += m_y[size_t(i)];
    mx /= count;
    my /= count;
    float sxy = 0, sxx = 0, syy = 0;
    for (int i = start; i < end; ++i) {
        const float dx = m_x[size_t(i)] - mx, dy = m_y[size_t(i)] - my;
        sxy += dx * dy, sxx += dx * dx, syy += dy * dy;
    }
    // Marks on one x have no line: the slope stays 0 and the intercept is the mean.
    m_fSlope = sxx > 0 ? sxy / sxx : 0.0f;
    m_fIntercept = my - m_fSlope * mx;
    const float root = std::sqrt(sxx * syy);
    m_fCorrelation = root > 0 ? sxy / root : 0.0f;
}

float CMousePeakFit::MarkLine(float x) const
{
    const float x1 = m_fMarkX[0], y1 = m_fMarkY[0], x2 = m_fMarkX[1], y2 = m_fMarkY[1];
    if (x2 == x1) return y1;
    return y1 + (y2 - y1) * (x - x1) / (x2 - x1);
}

void CMousePeakFit::MarkedPeak(bool wholeArea, bool rightHalf)
{
    const int n = int(std::min(m_x.size(), m_y.size()));
    if (n < 1) return;
    const int i1 = std::clamp(m_iMark[0], 0, n - 1), i2 = std::clamp(m_iMark[1], i1, n - 1);
    const auto X = [&](int i) { return m_x[size_t(i)]; };
    const auto dev = [&](int i) { return m_y[size_t(i)] - MarkLine(X(i)); };

    float sum = 0;
    for (int i = i1; i <= i2; ++i) sum += dev(i);
    m_nPeakDir = sum > 0 ? 0 : 1;
    const bool minima = m_nPeakDir == 1;

    // The largest deviation from the marked baseline, not the largest y.
    m_nPeak = i1;
    m_fHeight = 0.0f;
    for (int i = i1; i <= i2; ++i) {
        const float v = dev(i);
        if ((!minima && v > m_fHeight) || (minima && v < m_fHeight)) {
            m_nPeak = i;
            m_fHeight = v;
        }
    }
    float area = 0;
    const int areaEnd = wholeArea ? i2 : m_nPeak;
    for (int i = i1; i <= areaEnd; ++i) {
        const float v = dev(i);
        if ((!minima && v > 0) || (minima && v < 0)) {
            const float dx = i < i2 ? X(i + 1) - X(i) : (i > 0 ? X(i) - X(i - 1) : 0.0f);
            area += v * std::fabs(dx);
        }
    }
    m_fArea = area;

    const float half = m_fHeight / 2;
    float best = 1e20f;
    m_nHalf1 = i1;
    for (int i = i1; i <= m_nPeak; ++i) {
        const float v = dev(i);
        if (std::fabs(v - half) < std::fabs(best)) {
            best = v - half;
            m_nHalf1 = i;
        }
    }
    m_nHalf2 = m_nPeak;
    if (!rightHalf) return;
    best = 1e20f;
    for (int i = m_nPeak; i < i2; ++i) {
        const float v = dev(i);
        if (std::fabs(v - half) < std::fabs(best)) {
            best = v - half;
            m_nHalf2 = i;
        }
    }
}

void CMousePeakFit::GaussianFit() { MarkedPeak(true, true); }

void CMousePeakFit::DiffusiveFit() { MarkedPeak(false, false); }

void CMousePeakFit::TwoTangentFit()
{
    const int n = int(std::min(m_x.size(), m_y.size()));
    if (n < 1) return;
    const float y1 = m_fMarkY[0], x3 = m_fMarkX[2], y3 = m_fMarkY[2];
    const float x4 = m_fMarkX[3], y4 = m_fMarkY[3];
    const auto t1 = [&](float x) { return MarkLine(x); };
    const auto t2 = [&](float x) { return x4 == x3 ? y4 : y4 - (y4 - y3) * (x4 - x) / (x4 - x3); };
    const int i1 = std::clamp(m_iMark[0], 0, n - 1), i4 = std::clamp(m_iMark[3], 0, n - 1);
    m_nPeak = i1;
    m_fHeight = 0.0f;
    m_fWaveBase = y1;
    const float lo = std::min(y1, y4), hi = std::max(y1, y4);
    float best = 1e20f;
    for (int i = i1; i <= i4; ++i) {
        const float x = m_x[size_t(i)], y = m_y[size_t(i)];
        if (!(lo < y && y < hi)) continue;
        const float f = t1(x), g = t2(x);
        const float m = std::fabs(std::fabs((f + g) / 2) - std::fabs(y));
        if (m < best) {
            best = m;
            m_nPeak = i;
            m_fHeight = g - f;
            m_fWaveBase = f;
        }
    }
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
