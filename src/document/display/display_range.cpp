/*
 * Works out which points of a sweep are drawn and how far the axes reach. A span of segments
 * becomes an index range by arithmetic on the potential limits and the sample step; that range is
 * then moved to the chosen part of the data, while charge, mass, power or density is written to
 * the display arrays where the selection asks for it. The same code runs from the raw arrays or in
 * place on the display arrays, and tells the two apart by comparing the source and destination
 * pointers. The axis limits are a separate pass over the display arrays, which therefore have to
 * be filled first. Results go back through the parameter sets and document members.
 */
#include "document/display/display_range.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "document/display/display_forms.h"
#include "document/lb_doc.h"
#include "platform/text/checked_number.h"

namespace qrx {

using namespace display;

// AxisLimits uses its negative as the left end of a standard addition plot, so it has to be set
// before ComputeYRange runs for one.
float g_fAnalysisResult = 0.0f;

namespace {

// The integer part of v, held within [lo, hi]; not-a-number counts as lo.
int32_t TruncateClamped(double v, int32_t lo, int32_t hi)
{
    // The negated test is what catches not-a-number: written as v <= lo it would be false and let
    // the value through to the truncation.
    if (!(v > lo)) return lo;
    if (v >= hi) return hi;
    return platform::TruncHeld<int32_t>(v);
}

} // namespace

// Segments count from 1, and the first runs from the initial potential to a limit, the others over
// the full span. With limits 0 and 0.5, a start at 0 going up and a step of 0.001, p0 and the
// later segments are 500 points long: segment 1 is [0, 500), segment 2 [500, 1000), and 2 to 3
// [500, 1500), as far as pointCount allows.
IndexRange SegmentIndexRange(const ParamSet& set, int firstSegment, int lastSegment, int32_t pointCount)
{
    const int32_t n = std::max(pointCount, 0);
    if (firstSegment < 1) firstSegment = 1;
    if (lastSegment < firstSegment) lastSegment = firstSegment;

    const float dt = std::fabs(set.m_fSampleInterval);
    const float H = set.m_fHighE;
    const float L = set.m_fLowE;
    const float E0 = set.m_fInitE;
    const float span = H - L;
    // Without a usable interval or potential span the data have no segment structure.
    if (!(dt > 0.0f) || !std::isfinite(dt) || !std::isfinite(span) || span == 0.0f) return {0, n};

    const float p0 = set.m_fInitPN != 0.0f ? (H - E0) / dt : (E0 - L) / dt;
    const float perSegment = span / dt;
    // The single-precision 0.001 keeps exact segment ends from truncating to the index below.
    const double guard = double(0.001f);
    double first = 0.0;
    if (firstSegment != 1) first = double(float(firstSegment - 2) * span / dt + p0) + guard;
    double last = p0;
    if (lastSegment != 1) last = double(p0 + float(lastSegment - 1) * perSegment) + guard;

    IndexRange r;
    r.last = TruncateClamped(last, 0, n);
    r.first = TruncateClamped(first, 0, r.last);
    return r;
}

// Splits the points by the direction of X, with no gap or overlap between the half-open ranges.
// For X = 0, 1, 2, 1, 0 the turn is seen at index 3, which gives [0, 2) rising and [2, 5) falling.
// A null pointer or an empty range gives no segments, and data that never move give a single one
// marked as not rising.
std::vector<SweptSegment> SweptSegments(const float* x, int32_t first, int32_t last)
{
    std::vector<SweptSegment> out;
    if (!x || last <= first) return out;
    int32_t start = first;
    int direction = 0; // of the segment under way: +1 rising, -1 falling, 0 not yet known
    for (int32_t i = first + 1; i < last; ++i) {
        const int step = x[i] > x[i - 1] ? 1 : (x[i] < x[i - 1] ? -1 : 0);
        if (step == 0) continue;
        if (direction != 0 && step != direction) {
            // x[i - 1] is the vertex: it begins the segment that runs back.
            out.push_back({{start, i - 1}, direction > 0});
            start = i - 1;
        }
        direction = step;
    }
    out.push_back({{start, last}, direction > 0});
    return out;
}

// The first widening is relative and can be lost in single precision, so equality is tested again:
// 5 and 5 stay equal after adding 5e-8 and then become 4.95 and 5.05. For two zeros the quotient
// is not-a-number, the first test fails, and zeroGap sets the width.
void WidenFlatRange(float& lo, float& hi, float zeroGap)
{
    const float c = (std::fabs(lo) + std::fabs(hi)) / 2.0f;
    if ((hi - lo) / c < 1e-8f) {
        lo = lo - c * 1e-8f;
        hi = hi + c * 1e-8f;
    }
    if (hi == lo) {
        const float gap = lo == 0.0f ? zeroGap : std::fabs(lo * 0.01f);
        lo -= gap;
        hi += gap;
    }
}

namespace {

struct RangeArrays {
    const float* xr;
    const float* yr;
    const float* y2r;
    float* x;
    float* y;
    int64_t cap;
};

int64_t Cap(std::initializer_list<const ZeroedFloatArray*> arrays)
{
    size_t cap = std::numeric_limits<size_t>::max();
    for (const ZeroedFloatArray* a : arrays) cap = std::min(cap, a->size());
    return int64_t(cap);
}

// The zero-current window of an LSV for the polarization resistance: copies its points to the
// front of the display arrays. Returns the number of points, or 0 after reporting why not.
int64_t PolarizationWindow(CLbDoc& doc, const ParamSet& set, const RangeArrays& a, int64_t n)
{
    auto within = [&](int64_t i) { return i < a.cap; };
    const int64_t m = std::min(n, a.cap);
    int64_t k = -1;
    // The sweep direction is read from its first three points: fewer give no zero crossing.
    if (m >= 3) {
        for (int64_t i = 0; i + 1 < m; ++i) {
            const float y0 = a.yr[i], y1 = a.yr[i + 1];
            if ((y0 >= 0 && y1 <= 0) || (y0 <= 0 && y1 >= 0)) {
                k = i;
                break;
            }
        }
    }
    if (k < 0) {
        doc.m_fZeroCurrentE = 0.0f;
        doc.ShowError(25);
        return 0;
    }
    // Takes whichever neighbour of the crossing has the smaller current and rounds its potential
    // to the nearest 0.001, away from zero at a half: -0.1234 becomes -123.4, then -123.9,
    // truncated to -123, so -0.123.
    float ez = std::fabs(a.yr[k]) <= std::fabs(a.yr[k + 1]) ? a.xr[k] : a.xr[k + 1];
    const float steps = ez / 0.001f;
    // Truncated as a float: a potential too large for an integer (or not a number) stays what
    // it is and fails the window test below.
    ez = std::trunc(ez < 0 ? steps - 0.5f : steps + 0.5f) * 0.001f;
    doc.m_fZeroCurrentE = ez;
    const float hi = ez + 0.015f;
    const float lo = ez - 0.015f;

    int64_t start = -1, end = -1;
    // The window must lie inside the swept limits. The test lo < hi turns away a not-a-number and
    // a potential so large that adding 0.015 changes nothing.
    if (!(hi > set.m_fHighE) && !(lo < set.m_fLowE) && lo < hi) {
        const bool falling = a.xr[2] < a.xr[1];
        for (int64_t i = 0; i < m && start < 0; ++i)
            if (falling ? a.xr[i] <= hi : a.xr[i] >= lo) start = i;
        if (start >= 0) {
            end = m - 1;
            for (int64_t i = start; i < m; ++i)
                if (falling ? a.xr[i] < lo : a.xr[i] > hi) {
                    end = i - 1;
                    break;
                }
        }
    }
    const int64_t count = start >= 0 ? end - start + 1 : 0;
    if (count <= 0) {
        doc.ShowError(23);
        return 0;
    }
    // In place, ApplyForms has already divided Y by the area, so dividing again is left out. The
    // copy below runs forward with start + j never behind j, which lets it work within one array.
    const bool divide = !(a.xr == a.x) && set.m_bCurrentDensity;
    for (int64_t j = 0; j < count && within(start + j); ++j) {
        a.x[j] = a.xr[start + j];
        a.y[j] = divide ? a.yr[start + j] / set.m_fElectrodeArea : a.yr[start + j];
    }
    return count;
}

// The segment range and the forms of the CV family that depend on it, on `set` (present
// set with the raw arrays as source, or displayed set working in place).
void ApplyDisplayRange(CLbDoc& doc, ParamSet& set, const RangeArrays& a, int firstSegment, int lastSegment)
{
    ParamSet& disp = doc.m_displayedParams;
    const bool inPlace = a.xr == a.x;
    const int64_t n = std::max(set.m_nPointCount, 0);
    IndexRange r = SegmentIndexRange(set, firstSegment, lastSegment, int32_t(n));
    if (disp.m_bUnsegmented) r = {0, int32_t(n)};
    int64_t first = r.first, last = r.last;

    const int32_t tech = set.m_nTechnique;
    const int32_t sel = SelectionIndex(disp.m_nChannelShown);
    const bool second = set.m_bSecondChannel != 0;
    const bool aux = set.m_bAuxSignal != 0;
    const bool qcm = set.m_bQcm != 0;
    const bool cd = set.m_bCurrentDensity != 0;
    const float area = set.m_fElectrodeArea;
    const bool cvOrLsv = tech == TECH_CV || tech == TECH_LSV;
    auto count = [&](int64_t base, int64_t cnt) {
        if (base >= a.cap || cnt <= 0) return int64_t(0);
        return std::min(cnt, a.cap - base);
    };
    auto twoPanel = [&] { doc.m_nPlotMode = 3; };
    auto charge = [&] {
        const float s = set.m_fSampleInterval;
        const float rate = set.m_fScanRate;
        float q = 0.0f;
        // The sample interval is a potential step, so interval over scan rate is the time per
        // point: 0.001 at a rate of 0.1 is 0.01. The sum is kept in q and yr[i] is read before
        // y[i] is written, so this also works in place.
        for (int64_t i = 0; i < count(0, n); ++i) {
            q += a.yr[i] * s / rate;
            a.y[i] = q;
        }
    };
    auto mass = [&] {
        const float kq = QcmMassFactor(set.m_fQcmFreq);
        for (int64_t i = 0; i < count(n, n); ++i) a.y[n + i] = a.yr[n + i] * kq;
    };

    if (tech != TECH_LSV || second || aux || qcm) {
        if ((tech == TECH_CV || tech == TECH_SCV) && second) {
            if (sel == 1) {
                first += n;
                last += n;
            } else if (sel == 2 && (doc.m_nPlotMode == 1 || doc.m_nPlotMode == 2)) {
                // Both channels form one range in plot modes 1 and 2; in the other modes the range
                // stays on the segments of the first channel.
                first = 0;
                last += n;
            }
        } else if (tech == TECH_LSV && second) {
            if (sel == 1) {
                first += n;
                last += n;
            } else if (sel == 2) {
                first = 0;
                last += n;
            }
        } else if (cvOrLsv && aux) {
            if (sel == 1) {
                first += n;
                last += n;
            } else if (sel == 2) {
                twoPanel();
            }
        } else if (cvOrLsv && qcm) {
            switch (sel) {
            case 1:
                charge();
                if (!inPlace) first = 0, last = n;
                break;
            case 2: first += n, last += n; break;
            case 3: mass(), first += n, last += n; break;
            case 4: twoPanel(); break;
            case 5: charge(), twoPanel(); break;
            case 6: mass(), twoPanel(); break;
            case 7: charge(), mass(), twoPanel(); break;
            case 8:
                for (int64_t i = 0; i < count(0, n); ++i) a.y[i] = a.y2r[i];
                break;
            case 9:
                for (int64_t i = 0; i < count(n, n); ++i) {
                    // The order matters in place, where yr and y are one array: the second part
                    // must be read before the next statement overwrites it.
                    a.y[i] = a.yr[n + i];
                    a.y[n + i] = a.y2r[i];
                }
                first = 0, last = n;
                twoPanel();
                break;
            default: break;
            }
        }
    } else {
        // LSV without a second part.
        int32_t form = sel;
        if (form == 1) {
            const int64_t j = PolarizationWindow(doc, set, a, n);
            if (j > 0) {
                set.m_nFirstIndex = disp.m_nFirstIndex = 0;
                set.m_nLastIndex = disp.m_nLastIndex = int32_t(j);
                disp.m_nPointCount = int32_t(j);
                return;
            }
            // With no usable window the plot falls back to the plain curve, and the selection is
            // reset so that the displayed set says what is drawn.
            disp.m_nChannelShown = 0;
            form = 0;
        }
        const int64_t end = std::min(last, a.cap);
        if (form == 3) {
            for (int64_t i = first; i < end; ++i) {
                const float power = a.yr[i] * a.xr[i];
                a.y[i] = cd && !inPlace ? power / area : power;
            }
            disp.m_nDisplayMode = 10;
        } else if (!inPlace) {
            for (int64_t i = first; i < end; ++i) a.y[i] = cd ? a.yr[i] / area : a.yr[i];
        }
    }
    // Here the start is settled first and bounds the end from below, so a stored range never has
    // its end before its start.
    set.m_nFirstIndex = TruncateClamped(double(first), 0, int32_t(std::min<int64_t>(a.cap, INT32_MAX)));
    set.m_nLastIndex = TruncateClamped(double(last), set.m_nFirstIndex, int32_t(std::min<int64_t>(a.cap, INT32_MAX)));
}

// Least and greatest finite value of v[begin..end); v[begin] (or 0) for an empty range.
void MinMax(const ZeroedFloatArray& v, int begin, int end, float& lo, float& hi)
{
    const int64_t size = int64_t(v.size());
    const int64_t b = std::clamp<int64_t>(begin, 0, size);
    const int64_t e = std::clamp<int64_t>(end, b, size);
    bool any = false;
    for (int64_t i = b; i < e; ++i) {
        const float f = v[size_t(i)];
        if (!std::isfinite(f)) continue;
        if (!any) lo = hi = f, any = true;
        else lo = std::min(lo, f), hi = std::max(hi, f);
    }
    // Reached for an empty range or one without a finite value; the result is then a single finite
    // number or 0, never an infinity.
    if (!any) lo = hi = b < size && std::isfinite(v[size_t(b)]) ? v[size_t(b)] : 0.0f;
}

void AxisLimits(CLbDoc& doc, ParamSet& set, bool overlay, int begin, int end)
{
    const ParamSet& disp = doc.m_displayedParams;
    // The freeze fields are both input and output: a frozen axis starts from its stored limits, a
    // free one from the data, and the outcome is written back at the end. Later adjustments can
    // therefore change the stored limits of a frozen axis as well.
    float xmin = set.m_fFreezeX[0], xmax = set.m_fFreezeX[1];
    float ymin = set.m_fFreezeY[0], ymax = set.m_fFreezeY[1];
    const int32_t tech = overlay ? disp.m_nTechnique : doc.m_presentParams.m_nTechnique;
    if (!set.m_bFreezeX) {
        MinMax(doc.m_pXDisp, begin, end, xmin, xmax);
        if ((tech == TECH_CA || tech == TECH_CC) && disp.m_nDisplayMode == 1) xmin = 0.0f;
    }
    WidenFlatRange(xmin, xmax, 0.01f);
    if (!set.m_bFreezeY) MinMax(doc.m_pYDisp, begin, end, ymin, ymax);
    WidenFlatRange(ymin, ymax, 1e-8f);

    // Nyquist and admittance plots get square axes; an X-Y plot shown over impedance data
    // (a time series of peak currents, typed pairs) keeps the ranges of its own values.
    const int32_t mode = disp.m_nDisplayMode;
    if (disp.m_nTechnique == TECH_IMP && !set.m_bFreezeX && !set.m_bFreezeY && !doc.m_bXyPlot &&
        (overlay || !doc.m_bPeakParamPlot) && (mode == 0 || mode == 7)) {
        // With X from 0 to 100 and Y from -20 to 60, both axes become -20 to 100.
        xmin = ymin = std::min(xmin, ymin);
        xmax = ymax = std::max(xmax, ymax);
    }
    if (!overlay) {
        if ((disp.m_nTechnique == TECH_PAC || disp.m_nTechnique == TECH_PSC) &&
            (set.m_bSourceSimulation || set.m_bSourceFit))
            xmin = ymin = 0.0f;
        const bool anchored = (doc.m_bPeakParamPlot && doc.m_nPeakParamKind != 2) || doc.m_bCalibrationPlot;
        // These plots need the origin in view, so a positive lower limit is pulled down to 0 and a
        // negative one is kept.
        if (anchored) {
            if (xmin > 0) xmin = 0.0f;
            if (ymin > 0) ymin = 0.0f;
        }
        if (doc.m_bStdAdditionPlot) {
            xmin = -g_fAnalysisResult;
            if (ymin > 0) ymin = 0.0f;
        }
    }
    set.m_fFreezeX[0] = xmin;
    set.m_fFreezeX[1] = xmax;
    set.m_fFreezeY[0] = ymin;
    set.m_fFreezeY[1] = ymax;
}

} // namespace

void CLbDoc::ComputeDisplayRange(int firstSegment, int lastSegment)
{
    const RangeArrays a{m_pXRaw.data(),  m_pYRaw.data(),
                        m_pY2Raw.data(), m_pXDisp.data(),
                        m_pYDisp.data(), Cap({&m_pXRaw, &m_pYRaw, &m_pY2Raw, &m_pXDisp, &m_pYDisp, &m_pY2Disp})};
    ApplyDisplayRange(*this, m_presentParams, a, firstSegment, lastSegment);
}

// Source and destination are the same arrays, which is how ApplyDisplayRange knows it works in
// place. The caller must have divided Y by the area beforehand if density is wanted.
void CLbDoc::ComputeOverlayDisplayRange(int firstSegment, int lastSegment)
{
    const RangeArrays a{m_pXDisp.data(), m_pYDisp.data(), m_pY2Disp.data(),
                        m_pXDisp.data(), m_pYDisp.data(), Cap({&m_pXDisp, &m_pYDisp, &m_pY2Disp})};
    ApplyDisplayRange(*this, m_displayedParams, a, firstSegment, lastSegment);
}

void CLbDoc::ComputeYRange(int begin, int end) { AxisLimits(*this, m_presentParams, false, begin, end); }

void CLbDoc::ComputeOverlayYRange(int begin, int end) { AxisLimits(*this, m_displayedParams, true, begin, end); }

} // namespace qrx
