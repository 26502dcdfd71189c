// The fit's progress in the plot view: the measured and the simulated curve, the fitting
// window's markers and labels, the error line and the elapsed time; the number texts.
//
// Everything is drawn in the plot view's logical units (0..10000, plot frame 2000..9500):
// x = (E - m_fPlotLeftE) * m_fXScale + 2000, y = (i - m_fPlotBottomI) * m_fYScale + 2000.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/text/checked_number.h"
#include "platform/text/format.h"
#include "platform/text/number_trim.h"
#include "sim/cv/cv_fit_engine.h"

namespace qrx {

namespace {

using platform::DeviceContext;
using platform::Point;

constexpr platform::COLORREF kMeasuredColor = platform::RGB(255, 0, 0);
constexpr platform::COLORREF kWindowColor = platform::RGB(127, 127, 255);
constexpr platform::COLORREF kEraseColor = platform::RGB(255, 255, 255);
// The simulated trace is kept inside this band of the frame.
constexpr int kBandLow = 2010;
constexpr int kBandHigh = 9490;
// The plot frame: the curves stay inside it, off the labels and the results beside it (a
// frozen X range leaves points of the run far outside).
constexpr int kFrameLow = 2000;
constexpr int kFrameHigh = 9500;

// A logical coordinate from a value that may lie far outside the plot (or be no number):
// truncated toward zero like the int conversion, kept well inside the int range.
int ToLogical(double v)
{
    if (std::isnan(v)) return 0;
    return platform::TruncHeld<int>(std::clamp(v, -1e9, 1e9));
}

// Every text of the fit's display is Arial 10 pt.
platform::Font FitFont(DeviceContext& dc) { return platform::PointSizeFont(dc, 10, "Arial"); }

// Selects the fit's font for the life of the object and then the previous one again.
class FontScope {
public:
    explicit FontScope(DeviceContext& dc) : dc_(dc), font_(FitFont(dc)) { old_ = dc_.SelectObject(font_); }
    ~FontScope()
    {
        if (old_.IsValid()) dc_.SelectObject(old_);
    }
    FontScope(const FontScope&) = delete;
    FontScope& operator=(const FontScope&) = delete;

private:
    DeviceContext& dc_;
    platform::Font font_;
    platform::Font old_;
};

// Collects runs of connected points and draws each as one polyline.
class TraceWriter {
public:
    explicit TraceWriter(DeviceContext& dc) : dc_(dc) {}
    ~TraceWriter() { Break(); }
    TraceWriter(const TraceWriter&) = delete;
    TraceWriter& operator=(const TraceWriter&) = delete;
    void Add(Point p) { run_.push_back(p); }
    // Ends the present run; a run of one point draws nothing.
    void Break()
    {
        if (run_.size() >= 2) dc_.Polyline(run_.data(), static_cast<int>(run_.size()));
        run_.clear();
    }

private:
    DeviceContext& dc_;
    std::vector<Point> run_;
};

// The points a trace visits: 0, s, 2s, ... below `points`.
template <typename Fn>
void ForEachStridePoint(int points, int stride, Fn fn)
{
    for (long long h = 0; h < points; h += stride) fn(static_cast<int>(h));
}

// A segment of the simulated trace is left out where the sweep turns or where both ends lie
// at or beyond the same edge of the band.
bool SimulatedSegmentLeftOut(float signA, float signB, int yA, int yB)
{
    if (signA != signB) return true;
    return (yA >= kBandHigh && yB >= kBandHigh) || (yA <= kBandLow && yB <= kBandLow);
}

} // namespace

// ---------------------------------------------------------------- window limits

// Which limits of a window lie inside the plot: the lower one more than two sample intervals
// above the lower potential edge, the upper one more than two below the upper edge. With
// the potential axis running from high on the left to low on the right these are the right
// and the left edge.
static void InsideLimits(const CCvFitEngine& e, float low, float high, bool& lowInside, bool& highInside)
{
    const double dE = e.m_fSampleInterval;
    const double lowEdge = std::min(e.m_fPlotLeftE, e.m_fPlotRightE);
    const double highEdge = std::max(e.m_fPlotLeftE, e.m_fPlotRightE);
    lowInside = double(low) > lowEdge + 2.0 * dE;
    highInside = double(high) < highEdge - 2.0 * dE;
}

static int LimitX(const CCvFitEngine& e, float limit)
{
    return ToLogical((double(limit) - e.m_fPlotLeftE) * e.m_fXScale) + 2000;
}

static void DrawLimitMarkers(DeviceContext& dc, const CCvFitEngine& e, float low, float high, platform::COLORREF color)
{
    bool lowInside = false, highInside = false;
    InsideLimits(e, low, high, lowInside, highInside);
    platform::Pen pen(platform::PS_DASHDOTDOT, 4, color);
    const platform::Pen old = dc.SelectObject(pen);
    for (int k = 0; k < 2; ++k) {
        if (!(k == 0 ? lowInside : highInside)) continue;
        const int x = LimitX(e, k == 0 ? low : high);
        for (int dx : {0, 4, 12}) {
            dc.MoveTo(x + dx, 2000);
            dc.LineTo(x + dx, 9400);
        }
    }
    if (old.IsValid()) dc.SelectObject(old);
}

static void DrawLimitLabels(DeviceContext& dc, const CCvFitEngine& e, float low, float high, platform::COLORREF color)
{
    bool lowInside = false, highInside = false;
    InsideLimits(e, low, high, lowInside, highInside);
    FontScope font(dc);
    const unsigned oldAlign = dc.SetTextAlign(platform::TA_CENTER);
    const platform::COLORREF oldColor = dc.SetTextColor(color);
    for (int k = 0; k < 2; ++k) {
        if (!(k == 0 ? lowInside : highInside)) continue;
        const float limit = k == 0 ? low : high;
        std::string value = platform::Format("%.3f", double(limit));
        CCvFitEngine::TrimTrailingZeros(value);
        dc.TextOut(LimitX(e, limit), 10050, platform::Format("%sV", value.c_str()));
    }
    dc.SetTextColor(oldColor);
    dc.SetTextAlign(oldAlign);
}

// ---------------------------------------------------------------- the routines

void CCvFitEngine::DrawFitRangeMarkers(platform::DeviceContext& dc)
{
    DrawLimitMarkers(dc, *this, m_fShownFitLow, m_fShownFitHigh, kWindowColor);
}

void CCvFitEngine::EraseFitRangeMarkers(platform::DeviceContext& dc)
{
    DrawLimitMarkers(dc, *this, m_fPrevFitLow, m_fPrevFitHigh, kEraseColor);
    DrawLimitLabels(dc, *this, m_fPrevFitLow, m_fPrevFitHigh, kEraseColor);
}

void CCvFitEngine::DrawElapsedTime(platform::DeviceContext& dc, int update)
{
    if (update) m_nElapsedMs = platform::GetClock().TickCount() - m_nStartTick;
    const unsigned s = m_nElapsedMs / 1000;
    const std::string text =
        platform::Format("Time = %2.2d:%2.2d:%2.2d    ", int(s / 3600), int((s % 3600) / 60), int(s % 60));
    FontScope font(dc);
    const unsigned oldAlign = dc.SetTextAlign(platform::TA_LEFT);
    const platform::COLORREF oldColor = dc.SetTextColor(m_crFit);
    dc.TextOut(10, 2 * 450, text);
    dc.SetTextColor(oldColor);
    dc.SetTextAlign(oldAlign);
}

void CCvFitEngine::DrawFitRangeLabels(platform::DeviceContext& dc, int iteration)
{
    if (m_dFitErr > 1e20) m_dShownErr = m_dFitErr = double(1e20f);
    // While iterating only improvements of at least 1e-9 are shown.
    const bool improved = !(m_dShownErr - m_dFitErr < 1e-9 || m_dFitErr >= 1e25);
    if (iteration < 1) return;
    if (iteration < m_nMaxIterations && !improved) return;
    if (improved) m_dShownErr = m_dFitErr;

    DrawLimitLabels(dc, *this, m_fShownFitLow, m_fShownFitHigh, kWindowColor);
    {
        FontScope font(dc);
        std::string text = platform::Format("FitError=%6.4g", m_dFitErr);
        TrimExponent(text);
        // A strided fit compares a coarser simulation and may settle above the tolerance; the
        // result says so rather than passing for a converged fit.
        if (iteration >= m_nMaxIterations && m_bAboveTolerance && m_nFitStride > 1)
            text += platform::Format(" above the tolerance at stride %d", m_nFitStride);
        text += "   ";
        const unsigned oldAlign = dc.SetTextAlign(platform::TA_LEFT);
        const platform::COLORREF oldColor = dc.SetTextColor(m_crFit);
        const int oldMode = dc.SetBkMode(platform::OPAQUE);
        dc.TextOut(0, 1350, text);
        dc.SetBkMode(oldMode);
        dc.SetTextColor(oldColor);
        dc.SetTextAlign(oldAlign);
    }
    DrawElapsedTime(dc, 1);
    DrawCurves(dc);
}

void CCvFitEngine::DrawCurves(platform::DeviceContext& dc)
{
    const int stride = std::max(m_nStride, 1);
    // Only points that every array holds are drawn.
    const size_t have = std::min(
        {m_pSimulated.size(), m_pSweepSign.size(), m_pPlotX.size(), m_pPlotYMeasured.size(), m_pPlotYSim.size()});
    const int n = static_cast<int>(std::min<size_t>(std::max(m_nPoints, 0), have));
    const auto simY = [this](int h) {
        return ToLogical((double(m_pSimulated[size_t(h)]) - m_fPlotBottomI) * m_fYScale) + 2000;
    };

    // (1) Drawable unless more than a quarter of the trace lies above or below the band; a
    // current of exactly 0 (not simulated) counts on both sides.
    int above = 0, below = 0;
    for (long long h = stride; h < n; h += stride) {
        if (m_pSimulated[size_t(h)] == 0.0f) {
            ++above;
            ++below;
            continue;
        }
        const int y = simY(int(h));
        if (y > kBandHigh) ++above;
        if (y < kBandLow) ++below;
    }
    const int allowed = n / 4 / stride;
    const bool drawable = above <= allowed && below <= allowed;

    const auto drawSimulated = [&](const platform::Pen& pen) {
        const platform::Pen old = dc.SelectObject(pen);
        {
            TraceWriter trace(dc);
            int prev = -1;
            ForEachStridePoint(n, stride, [&](int h) {
                const Point p{m_pPlotX[size_t(h)], m_pPlotYSim[size_t(h)]};
                if (prev >= 0 && SimulatedSegmentLeftOut(m_pSweepSign[size_t(prev)], m_pSweepSign[size_t(h)],
                                                         m_pPlotYSim[size_t(prev)], p.y))
                    trace.Break();
                trace.Add(p);
                prev = h;
            });
        }
        if (old.IsValid()) dc.SelectObject(old);
    };

    const int saved = dc.SaveDC();
    dc.IntersectClipRect(kFrameLow, kFrameLow, kFrameHigh, kFrameHigh);

    // (2) The previous trace goes, drawn again in the background colour.
    if (drawable) drawSimulated(platform::Pen(platform::PS_SOLID, 2, dc.GetBkColor()));

    // (3) The measured curve, broken where the sweep turns.
    {
        platform::Pen pen(platform::PS_SOLID, 2, kMeasuredColor);
        const platform::Pen old = dc.SelectObject(pen);
        {
            TraceWriter trace(dc);
            int prev = -1;
            ForEachStridePoint(n, stride, [&](int h) {
                if (prev >= 0 && m_pSweepSign[size_t(prev)] != m_pSweepSign[size_t(h)]) trace.Break();
                trace.Add({m_pPlotX[size_t(h)], m_pPlotYMeasured[size_t(h)]});
                prev = h;
            });
        }
        if (old.IsValid()) dc.SelectObject(old);
    }

    // (4) The new trace, kept inside the band; its places are remembered for the next erase.
    if (drawable) {
        ForEachStridePoint(n, stride,
                           [&](int h) { m_pPlotYSim[size_t(h)] = std::clamp(simY(h), kBandLow, kBandHigh); });
        drawSimulated(platform::Pen(platform::PS_SOLID, 2, m_crFit));
    }
    dc.RestoreDC(saved);

    // (5), (6) The window.
    DrawFitRangeMarkers(dc);
    DrawLimitLabels(dc, *this, m_fShownFitLow, m_fShownFitHigh, kWindowColor);
}

// The number texts live in the text library, where the plot view finds them too.
int CCvFitEngine::TrimTrailingZeros(std::string& text) { return platform::TrimTrailingZeros(text); }
int CCvFitEngine::TrimExponent(std::string& text) { return platform::TrimExponent(text); }

} // namespace qrx
