// The peak searches of the processing engine and its straight-line fit.
//
// Both searches look for the zero crossings of a smoothed derivative, delimit each candidate
// by where the derivative reverses or flattens, measure it against a baseline and keep what
// passes the method's checks in the peak table. Everything is single precision and every
// conversion of a width to points truncates: the windows and spans below depend on that
// (0.5 V at 0.001 V per point is 249 points either side, not 250).
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/text/checked_number.h"
#include "processing/line_fit.h"
#include "processing/proc_engine.h"

namespace qrx {

namespace {

constexpr int kTechPsa = 16;          // potentiometric stripping: y is dt/dE
constexpr int kTimeBasedMaxRows = 28; // the time-based table keeps two rows spare

// What a column of the peak table holds for one method.
enum class Cell : uint8_t {
    None, // not written: the cell keeps its value
    XPeak,
    Height,
    XHalfLeft,
    HalfWidth,
    Area,
    XLeft,
    YLeft,
    XRight,
    YRight,
    YPeak,
    YPeakLessHeight,
    BaseAtPeak,
    BaseAtPeakPlusHeight,
};

// The columns by method: 0 Gaussian (and the time-based search), 1 Diffusive, 2 Sigmoidal.
// Columns 5 to 16 are the end points of the baseline (or first tangent), the height line
// and, for waves, the second tangent.
constexpr Cell kLayout[3][CProcEngine::kPeakColumns] = {
    {Cell::XPeak, Cell::Height, Cell::XHalfLeft, Cell::HalfWidth, Cell::Area, Cell::XLeft, Cell::YLeft, Cell::XRight,
     Cell::YRight, Cell::XPeak, Cell::YPeak, Cell::XPeak, Cell::YPeakLessHeight, Cell::None, Cell::None, Cell::None,
     Cell::None},
    {Cell::XPeak, Cell::Height, Cell::XHalfLeft, Cell::None, Cell::Area, Cell::XLeft, Cell::YLeft, Cell::XPeak,
     Cell::YPeakLessHeight, Cell::XPeak, Cell::YPeak, Cell::XPeak, Cell::YPeakLessHeight, Cell::None, Cell::None,
     Cell::None, Cell::None},
    {Cell::XPeak, Cell::Height, Cell::XHalfLeft, Cell::None, Cell::None, Cell::XLeft, Cell::YLeft, Cell::XPeak,
     Cell::BaseAtPeak, Cell::XPeak, Cell::BaseAtPeak, Cell::XPeak, Cell::BaseAtPeakPlusHeight, Cell::XPeak,
     Cell::BaseAtPeakPlusHeight, Cell::XRight, Cell::YRight},
};

// trunc(v) as an int, with values beyond the int range held at its ends.
int TruncToInt(double v)
{
    if (!(v == v)) return 0;
    return platform::TruncHeld<int>(std::clamp(std::trunc(v), -2147483647.0, 2147483647.0));
}

// The line through (x1, y1) and (x2, y2) at x; level at y1 when both x are equal.
float LineAt(float x1, float y1, float x2, float y2, float x)
{
    if (x2 == x1) return y1;
    return y1 + (y2 - y1) * (x - x1) / (x2 - x1);
}

} // namespace

int CProcEngine::FindLeftBound(int from, int limit, bool rising) const
{
    const float* d1 = m_pRe;
    int result = from;
    float best = d1[from];
    for (int k = from; k >= limit; --k) {
        if ((!rising && d1[k] > 0) || (rising && d1[k] < 0)) return k + 1;
        if ((!rising && d1[k] > best) || (rising && d1[k] < best)) {
            best = d1[k];
            result = k;
        }
    }
    return result;
}

int CProcEngine::FindRightBound(int from, int limit, bool rising) const
{
    if (from >= limit) return from;
    const float* d1 = m_pRe;
    int result = from;
    float best = d1[from];
    for (int k = from; k < limit; ++k) {
        if ((!rising && d1[k] > 0) || (rising && d1[k] < 0)) return k - 1;
        if ((!rising && d1[k] > best) || (rising && d1[k] < best)) {
            best = d1[k];
            result = k;
        }
    }
    return result;
}

namespace {

// A candidate's distance from its baseline, and the measurements both peak shapes take of it.
struct BaselineDistance {
    const float* x;
    const float* y;
    float x1, y1, x2, y2;
    float operator()(int j) const { return y[j] - LineAt(x1, y1, x2, y2, x[j]); }
};

bool OnPeakSide(float v, bool minima) { return minima ? v < 0 : v > 0; }

// The point of largest y beyond the baseline over [left, right]; only points on the peak's
// side of zero current qualify. Without one: `left` and height 0.
void FindTop(const BaselineDistance& dev, int left, int right, bool minima, int& peak, float& height)
{
    peak = left;
    height = 0.0f;
    float e = 0.0f;
    for (int j = left; j <= right; ++j) {
        const float v = dev(j);
        if (OnPeakSide(v, minima) && (minima ? dev.y[j] < e : dev.y[j] > e)) {
            e = dev.y[j];
            peak = j;
            height = v;
        }
    }
}

// The area beyond the baseline over [from, last] of a candidate that ends at `right`.
float AreaBeyond(const BaselineDistance& dev, int from, int last, int right, bool minima)
{
    const float* x = dev.x;
    float area = 0.0f;
    for (int j = from; j <= last; ++j) {
        const float v = dev(j);
        if (OnPeakSide(v, minima)) {
            const float dx = j < right ? x[j + 1] - x[j] : (j > 0 ? x[j] - x[j - 1] : 0.0f);
            area += v * std::fabs(dx);
        }
    }
    return area;
}

// The point of [from, end) whose distance `dist(j)` is nearest `level` (the first of equals),
// `from` when the range is empty; `value` takes its distance, and keeps its own when empty.
template <typename Dist>
int NearestLevel(const Dist& dist, int from, int end, float level, float& value)
{
    int at = from;
    float best = 1e20f;
    for (int j = from; j < end; ++j) {
        const float v = dist(j);
        if (std::fabs(v - level) < std::fabs(best)) {
            best = v - level;
            at = j;
            value = v;
        }
    }
    return at;
}

} // namespace

void CProcEngine::PeakToLine()
{
    const bool minima = m_nPeakDir == 1;
    const BaselineDistance dev{m_pX, m_pY, m_fBaseX1, m_fBaseY1, m_fBaseX2, m_fBaseY2};
    FindTop(dev, m_iBaseLeft, m_iBaseRight, minima, m_iPeak, m_fPeakHeight);
    m_fPeakArea = AreaBeyond(dev, m_iBaseLeft, m_iBaseRight, m_iBaseRight, minima);
    const float half = m_fPeakHeight / 2;
    m_iHalfLeft = NearestLevel(dev, m_iBaseLeft, m_iPeak + 1, half, m_fHalfValue);
    m_iHalfRight = NearestLevel(dev, m_iPeak, m_iBaseRight, half, m_fHalfValue);
}

void CProcEngine::PeakToTangent()
{
    const bool minima = m_nPeakDir == 1;
    const BaselineDistance dev{m_pX, m_pY, m_fBaseX1, m_fBaseY1, m_fBaseX2, m_fBaseY2};
    FindTop(dev, m_iBaseLeft, m_iBaseRight, minima, m_iPeak, m_fPeakHeight);
    // The area of a diffusive peak runs from its foot to its top.
    m_fPeakArea = AreaBeyond(dev, m_iBaseLeft, m_iPeak, m_iBaseRight, minima);
    m_iHalfLeft = NearestLevel(dev, m_iBaseLeft, m_iPeak + 1, m_fPeakHeight / 2, m_fHalfValue);
}

void CProcEngine::WaveBetweenTangents()
{
    const float* x = m_pX;
    const float* y = m_pY;
    const int left = m_iBaseLeft, right = m_iBaseRight;
    const auto t1 = [&](float v) { return LineAt(m_fBaseX1, m_fBaseY1, m_fBaseX2, m_fBaseY2, v); };
    const auto t2 = [&](float v) {
        if (m_fBase2X2 == m_fBase2X1) return m_fBase2Y2;
        return m_fBase2Y2 - (m_fBase2Y2 - m_fBase2Y1) * (m_fBase2X2 - v) / (m_fBase2X2 - m_fBase2X1);
    };

    m_iPeak = left;
    m_fPeakHeight = 0.0f;
    m_fBaseAtPeak = y[left];
    const float hi = std::max(y[left], y[right]), lo = std::min(y[left], y[right]);
    // The midpoint: the point nearest (in magnitude) to the line halfway between the tangents.
    float best = 1e20f;
    for (int j = left; j <= right; ++j) {
        if (!(lo < y[j] && y[j] < hi)) continue;
        const float f = t1(x[j]), g = t2(x[j]);
        const float m = std::fabs(std::fabs((f + g) / 2) - std::fabs(y[j]));
        if (m < best) {
            best = m;
            m_iPeak = j;
            m_fPeakHeight = g - f;
            m_fBaseAtPeak = f;
        }
    }
    const auto aboveTangent = [&](int j) { return y[j] - t1(x[j]); };
    m_iHalfLeft = NearestLevel(aboveTangent, left, m_iPeak + 1, m_fPeakHeight / 4, m_fHalfValue);
}

namespace {

// Row `row` of the table by the method's layout, from the engine's candidate.
void StoreRow(CProcEngine& e, int method, int row)
{
    const float* x = e.m_pX;
    const float* y = e.m_pY;
    const int peak = e.m_iPeak, left = e.m_iBaseLeft, right = e.m_iBaseRight;
    const float h = e.m_fPeakHeight;
    for (int c = 0; c < CProcEngine::kPeakColumns; ++c) {
        float v;
        switch (kLayout[method][c]) {
        case Cell::None: continue;
        case Cell::XPeak: v = x[peak]; break;
        case Cell::Height: v = h; break;
        case Cell::XHalfLeft: v = x[e.m_iHalfLeft]; break;
        case Cell::HalfWidth: v = std::fabs(x[e.m_iHalfLeft] - x[e.m_iHalfRight]); break;
        case Cell::Area: v = e.m_fPeakArea; break;
        case Cell::XLeft: v = x[left]; break;
        case Cell::YLeft: v = y[left]; break;
        case Cell::XRight: v = x[right]; break;
        case Cell::YRight: v = y[right]; break;
        case Cell::YPeak: v = y[peak]; break;
        case Cell::YPeakLessHeight: v = y[peak] - h; break;
        case Cell::BaseAtPeak: v = e.m_fBaseAtPeak; break;
        case Cell::BaseAtPeakPlusHeight: v = e.m_fBaseAtPeak + h; break;
        default: continue;
        }
        e.m_peakTable[c][row] = v;
    }
}

// The sign test of a derivative around i over `half` points on each side: rising before and
// falling after for maxima, the reverse for minima. A side on which the derivative is 0
// throughout is flat, not a flank: without that rule every stretch of constant data would be
// a candidate, and a zero-height placeholder accepted there would move the scan past the
// peak that follows.
bool SignWindow(const float* D, int i, int half, bool maxima)
{
    bool sloped = false, slopedBefore = false;
    for (int j = 1; j <= half; ++j) {
        if (maxima ? (D[i + j] > 0 || D[i - j] < 0) : (D[i + j] < 0 || D[i - j] > 0)) return false;
        sloped = sloped || D[i + j] != 0;
        slopedBefore = slopedBefore || D[i - j] != 0;
    }
    return sloped && slopedBefore;
}

// Whether the derivative is positive on the flank that leaves i by `step` (-1 left, +1
// right), judged by its first nonzero value in [lo, hi). A candidate centred on a sample
// point has a derivative of exactly 0 there, so the point next to it says nothing about the
// flank beyond; taking that 0 for a falling flank stops the boundary scan at once and
// measures the peak against a baseline drawn up its own side.
bool FlankRises(const float* d1, int i, int step, int lo, int hi)
{
    for (int k = i + step; k >= lo && k < hi; k += step)
        if (d1[k] != 0) return d1[k] > 0;
    return false;
}

} // namespace

CProcEngine::PeakSpans CProcEngine::PeakSearchSpans(float interval, float range)
{
    PeakSpans s;
    if (interval == 0.0f || !std::isfinite(interval)) return s;
    const float span = range / interval;
    s.halfSpan = std::max(std::abs(TruncToInt(span) / 2), 1);
    s.window = std::clamp(2 * (TruncToInt(0.04 / interval) / 2) + 1, 5, 49);
    return s;
}

CProcEngine::BaseWidths CProcEngine::TimeBasedBaseWidths(float interval, float minHalfWidth, float maxHalfWidth)
{
    BaseWidths w;
    if (interval == 0.0f || !std::isfinite(interval)) return w;
    // Two and a half half widths make a base width.
    w.min = std::max(TruncToInt(minHalfWidth / interval * 2.5f), 1);
    w.max = std::max(TruncToInt(maxHalfWidth / interval * 2.5f), 1);
    return w;
}

void CProcEngine::PeakSearch(int start, int end)
{
    m_nPeakCount = 0;
    if (!RangeOk(start, end) || end - start < 2) return;
    const float* x = m_pX;
    const float* y = m_pY;
    if (m_nTechnique == kTechPsa)
        m_fInterval = float(double(std::fabs(x[end - 1] - x[start]) / float(end - start)) / 1.25);
    // Without a step there is neither a span nor a window in points.
    if (m_fInterval == 0.0f || !std::isfinite(m_fInterval)) return;
    const int method = m_nPeakMethod;
    if (method < 0 || method > 2) return;

    const PeakSpans spans = PeakSearchSpans(m_fInterval, m_fMinPeakWidth);
    const int b = spans.halfSpan;
    const int n = spans.window;
    const int h = n / 2;

    m_nSgPoints = n;
    if (method == 2) {
        m_nSgOrder = 2;
        SgConvolve(start, end);
        std::copy(m_pRe + start, m_pRe + end, m_pIm + start);
    }
    m_nSgOrder = 1;
    SgConvolve(start, end);
    const float* d1 = m_pRe;
    const float* D = method == 2 ? m_pIm : m_pRe;

    bool maxima = true;
    if (m_nTechnique == kTechPsa) {
        m_nPeakDir = 0;
    } else {
        const int s = TruncToInt(m_fScanDirection);
        if (s == 0) m_nPeakDir = m_nPolarity == 1 ? 0 : 1;
        else if (s == 1) m_nPeakDir = m_nPolarity == 1 ? 1 : 0;
        maxima = (s == 0 || s == 1) ? m_nPeakDir == 0 : true;
    }
    const bool wantMinima = m_nPeakDir == 1;

    int i = start + h;
    while (i < end - h - 1 && m_nPeakCount < kMaxPeaks) {
        if (!SignWindow(D, i, h, maxima)) {
            ++i;
            continue;
        }
        const int lo = std::max(i - b, start), hi = std::min(i + b, end);
        const int left = FindLeftBound(std::max(i - b / 4 - 1, start), lo, FlankRises(d1, i, -1, lo, hi));
        const int right = FindRightBound(std::min(i + b / 4 + 1, end - 1), hi, FlankRises(d1, i, 1, lo, hi));
        m_iBaseLeft = left;
        m_iBaseRight = right;
        // The slope of a tangent in y per x, by the direction of the data.
        const auto tangentSlope = [&](int k) {
            float slope = d1[k] / std::fabs(m_fInterval);
            if (left + 1 < end && x[left] > x[left + 1]) slope = -slope;
            return slope;
        };
        const auto wrongSign = [&] { return wantMinima ? m_fPeakHeight > 0 : m_fPeakHeight < 0; };
        bool accept = false;
        if (method == 0) {
            if (3 * (right - left) >= 2 * b) {
                m_fBaseX1 = x[left], m_fBaseY1 = y[left];
                m_fBaseX2 = x[right], m_fBaseY2 = y[right];
                PeakToLine();
                accept = !(2 * (m_iPeak - m_iHalfLeft) > m_iPeak - left);
            }
        } else if (method == 1) {
            if (3 * (i - left) >= b) {
                const float k = tangentSlope(left);
                m_fBaseX1 = x[left], m_fBaseY1 = y[left];
                m_fBaseX2 = x[right], m_fBaseY2 = y[left] + k * (x[right] - x[left]);
                PeakToTangent();
                accept = !(2 * (m_iPeak - m_iHalfLeft) > m_iPeak - left) && !wrongSign();
            }
        } else {
            if (3 * (right - left) >= 2 * b) {
                m_iTangentLeft = left;
                m_iTangentRight = right;
                const float k1 = tangentSlope(left), k2 = tangentSlope(right);
                m_fBaseX1 = x[left], m_fBaseY1 = y[left];
                m_fBaseX2 = x[right], m_fBaseY2 = y[left] + k1 * (x[right] - x[left]);
                m_fBase2X1 = x[left], m_fBase2Y1 = y[right] - k2 * (x[right] - x[left]);
                m_fBase2X2 = x[right], m_fBase2Y2 = y[right];
                WaveBetweenTangents();
                accept = !(2 * (m_iPeak - m_iHalfLeft) > m_iPeak - left) && !wrongSign();
            }
        }
        if (!accept) {
            ++i;
            continue;
        }
        StoreRow(*this, method, m_nPeakCount);
        if (method == 2) {
            m_iPeakTangentLeft[m_nPeakCount] = left;
            m_iPeakTangentRight[m_nPeakCount] = right;
        }
        ++m_nPeakCount;
        i += b + 1;
    }
}

void CProcEngine::PeakSearchTimeBased(int start, int end)
{
    m_nPeakCount = 0;
    if (!RangeOk(start, end) || end - start < 2) return;
    if (m_fInterval == 0.0f || !std::isfinite(m_fInterval)) return;
    const float* x = m_pX;
    const float* y = m_pY;
    const BaseWidths widths = TimeBasedBaseWidths(m_fInterval, m_fMinPeakWidth, m_fMaxPeakWidth);
    const int wmin = widths.min, wmax = widths.max;

    m_nSgOrder = 1;
    m_nSgPoints = 7;
    SgConvolve(start, end);
    const float* d1 = m_pRe;

    bool maxima = true;
    if (m_nPeakPolarity == 0) m_nPeakDir = m_nPolarity == 1 ? 0 : 1;
    else if (m_nPeakPolarity == 1) m_nPeakDir = m_nPolarity == 1 ? 1 : 0;
    if (m_nPeakPolarity == 0 || m_nPeakPolarity == 1) maxima = m_nPeakDir == 0;

    int i = start + 7;
    while (i < end - 8) {
        if (!SignWindow(d1, i, 7, maxima)) {
            ++i;
            continue;
        }
        const int f = std::max(int(std::max<int64_t>(int64_t(i) - wmax, INT32_MIN)), start);
        const int g = int(std::min<int64_t>(int64_t(i) + wmax, end));
        // The steepest point of each flank.
        const bool rl = FlankRises(d1, i, -1, f, g);
        int o = 2;
        float v = d1[i - 1];
        for (int k = 2; k < i - f; ++k) {
            if (rl ? !(d1[i - k] > v) : !(d1[i - k] < v)) break;
            o = k;
            v = d1[i - k];
        }
        const bool rr = FlankRises(d1, i, 1, f, g);
        int r = 2;
        v = d1[i + 1];
        for (int l = 2; l < g - i; ++l) {
            if (rr ? !(d1[i + l] > v) : !(d1[i + l] < v)) break;
            r = l;
            v = d1[i + l];
        }
        const int64_t w = std::max(o, r);
        int left = FindLeftBound(i - o, int(std::max<int64_t>(f, i - o - 3 * w)), rl);
        int right = FindRightBound(i + r, int(std::min<int64_t>(i + r + 3 * w, g)), rr);
        float dl = std::fabs(y[i] - y[left]), dr = std::fabs(y[i] - y[right]);
        if (dr > 3 * dl || dl > 3 * dr) {
            // One side still climbs: widen both once.
            left = FindLeftBound(left, int(std::max<int64_t>(left - 10 * w, f)), rl);
            right = FindRightBound(right, int(std::min<int64_t>(right + 10 * w, g)), rr);
            dl = std::fabs(y[i] - y[left]);
            dr = std::fabs(y[i] - y[right]);
        }
        if (dr > 10 * dl || dl > 10 * dr || right - left < wmin || right - left > wmax) {
            ++i;
            continue;
        }
        m_iBaseLeft = left;
        m_iBaseRight = right;
        m_fBaseX1 = x[left], m_fBaseY1 = y[left];
        m_fBaseX2 = x[right], m_fBaseY2 = y[right];
        PeakToLine();
        if (std::fabs(m_fPeakHeight) < m_fMinPeakHeight) {
            ++i;
            continue;
        }
        if (m_nPeakCount >= kTimeBasedMaxRows) return;
        StoreRow(*this, 0, m_nPeakCount);
        ++m_nPeakCount;
        i = right + 1;
    }
}

void CProcEngine::LinearRegression(int start, int end)
{
    const LineFit fit = qrx::LinearRegression(m_pX, m_pY, start, end);
    m_fSlope = fit.slope;
    m_fIntercept = fit.intercept;
    m_fCorrelation = fit.correlation;
}

} // namespace qrx
