// The live impedance plots: each new point of a frequency sweep in the Bode view (log |Z| left,
// -phase right, both against log f) or in the Nyquist plane, the double-click toggle between
// the two views, the toggle of the bulk electrolysis plot between charge and relative current,
// and the points of impedance against time, potential or probe position in two panes.
//
// Every value passes through the guarded wrap of the live plot: a point whose value is not
// finite is not drawn, and a pane without span wraps nothing.
#include <algorithm>
#include <cmath>

#include "document/lb_doc.h"
#include "run/live_plot_math.h"
#include "run/run_engine.h"
#include "techniques/technique_id.h"

namespace qrx {

namespace {

// Block words of the impedance extremes and of the two panes' ranges.
constexpr int kPane1Range = 86;
constexpr int kPane2Range = 90;
constexpr int kZreMin = 94, kZreMax = 95, kZimMin = 96, kZimMax = 97;
constexpr int kLogZMin = 98, kLogZMax = 99, kPhaseMin = 100, kPhaseMax = 101;

// Plot kinds of the renderer.
constexpr int kKindNyquist = 0; // also the charge view and the log |Z| pane against time
constexpr int kKindPhaseTime = 1;
constexpr int kKindBodeLog = 2;
constexpr int kKindBodePhase = 3;
constexpr int kKindRelative = 20;

// The renderer's four range values into the block words from `first` on.
void StoreRange(CRunEngine& e, int first)
{
    const CGraphRenderer& r = e.m_plot;
    e.m_block.F(first) = r.m_fXMin;
    e.m_block.F(first + 1) = r.m_fXMax;
    e.m_block.F(first + 2) = r.m_fYMin;
    e.m_block.F(first + 3) = r.m_fYMax;
}

void LoadYRange(CRunEngine& e, int first)
{
    e.m_plot.m_fYMin = e.m_block.F(first + 2);
    e.m_plot.m_fYMax = e.m_block.F(first + 3);
}

// Both axes of the present pane (they end its ranges on whole ticks), and the pen lifted.
void DrawAxes(CRunEngine& e, platform::DeviceContext* dc)
{
    CGraphRenderer& r = e.m_plot;
    r.DrawXAxis(dc);
    r.DrawYAxis(dc);
    r.m_bPenUp = true;
}

// The first Y range of a log |Z| pane: the value's tenth (truncated toward zero) +- 0.1.
void CentreLogRange(CGraphRenderer& r, float logZ)
{
    const float t = std::trunc(logZ * 10.0f);
    r.m_fYMin = t / 10.0f - 0.1f;
    r.m_fYMax = t / 10.0f + 0.1f;
}

// Z' and Z'' of stored point i; false beyond the buffers.
bool StoredPoint(const CRunEngine& e, int i, float* x, float* re, float* im)
{
    const float* X = e.XBuffer();
    const float* Y = e.YBuffer();
    const int M = e.m_nMaxPoints;
    if (!X || !Y || i < 0 || M / 2 + i >= M) return false;
    *x = X[i];
    *re = Y[i];
    *im = Y[M / 2 + i];
    return true;
}

void Widen(ParamBlock& b, int lo, int hi, float v)
{
    b.F(lo) = std::min(b.F(lo), v);
    b.F(hi) = std::max(b.F(hi), v);
}

bool AllFinite(float a, float b, float c, float d)
{
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
}

} // namespace

// ---- impedance against frequency ----------------------------------------------------------------

void CRunEngine::PlotImpedancePoint(platform::DeviceContext* dc, float frequency, float zRe, float zIm)
{
    if (!dc) return;
    const float logZ = ImpedanceLogModulus(zRe, zIm);
    const float phase = ImpedanceNegPhase(zRe, zIm);
    const float logF = frequency > 0.0f ? std::log10(frequency) : NAN;
    // A point without a finite place on either view is not drawn and moves no extreme.
    if (!AllFinite(zRe, zIm, logZ, phase) || !std::isfinite(logF)) return;

    ParamBlock& b = m_block;
    CGraphRenderer& r = m_plot;
    Widen(b, kZreMin, kZreMax, zRe);
    Widen(b, kZimMin, kZimMax, zIm);
    Widen(b, kLogZMin, kLogZMax, logZ);
    Widen(b, kPhaseMin, kPhaseMax, phase);

    ToggleImpedancePlot(dc);

    if (!m_bBodePlot) {
        r.m_fXMin = b.F(kPane1Range);
        r.m_fXMax = b.F(kPane1Range + 1);
        LoadYRange(*this, kPane1Range);
        UseCurve1Markers(dc);
        ScaleNyquistPlot(dc, zRe, -zIm);
        UseCurve1Markers(dc);
        r.PlotPoint(dc, zRe, -zIm);
        ++m_nImpedancePlotPoints;
        SelectWholeArea(dc);
        return;
    }

    SelectLeftPane(dc);
    if (m_nImpedancePlotPoints == 0) {
        b.F(kZreMin) = b.F(kZreMax) = zRe;
        b.F(kZimMin) = b.F(kZimMax) = zIm;
        b.F(kLogZMin) = b.F(kLogZMax) = logZ;
        r.m_nPlotKind = kKindBodeLog;
        r.SetAxisTitles();
        r.FillBackground(dc);
        CentreLogRange(r, logZ);
        DrawAxes(*this, dc);
        StoreRange(*this, kPane1Range);
    }
    LoadYRange(*this, kPane1Range);
    ScaleLogPlot(dc, logZ);
    UseCurve1Markers(dc);
    PlotWrapped(dc, logF, logZ);

    SelectRightPane(dc);
    if (m_nImpedancePlotPoints == 0) b.F(kPhaseMin) = b.F(kPhaseMax) = phase;
    ++m_nImpedancePlotPoints;
    LoadYRange(*this, kPane2Range);
    ScalePhasePlot(dc, phase);
    UseCurve2Markers(dc);
    PlotWrapped(dc, logF, phase);

    SelectWholeArea(dc);
}

void CRunEngine::ToggleImpedancePlot(platform::DeviceContext* dc)
{
    if (!dc || !g_bPlotToggleRequest || m_nImpedancePlotPoints == 0) return;
    g_bPlotToggleRequest = 0;
    m_bBodePlot = m_bBodePlot ? 0 : 1;
    SelectWholeArea(dc);
    m_plot.FillBackground(dc);

    ParamBlock& b = m_block;
    CGraphRenderer& r = m_plot;
    const int n = std::min(m_nPointCount, m_nMaxPoints / 2);
    if (m_bBodePlot) {
        const float fLow = m_fImpFrequency[0] > 0.0f ? std::log10(m_fImpFrequency[0]) : 0.0f;
        const float fHigh = m_fImpFrequency[1] > 0.0f ? std::log10(m_fImpFrequency[1]) : 1.0f;

        SelectLeftPane(dc);
        r.m_fXMin = fLow;
        r.m_fXMax = fHigh;
        r.m_fYMin = std::trunc(b.F(kLogZMin) * 10.0f) / 10.0f - 0.1f;
        r.m_fYMax = std::trunc(b.F(kLogZMax) * 10.0f) / 10.0f + 0.1f;
        r.m_nPlotKind = kKindBodeLog;
        r.SetAxisTitles();
        DrawAxes(*this, dc);
        StoreRange(*this, kPane1Range);
        UseCurve1Markers(dc);
        for (int i = 0; i < n; ++i) {
            float x = 0, re = 0, im = 0;
            if (StoredPoint(*this, i, &x, &re, &im) && x > 0.0f)
                PlotWrapped(dc, std::log10(x), ImpedanceLogModulus(re, im));
        }

        SelectRightPane(dc);
        r.m_fXMin = fLow;
        r.m_fXMax = fHigh;
        // The phase axis keeps at least -5 .. 45 and otherwise takes the extremes to the
        // next multiple of 5 beyond them.
        if (r.m_fYMin > -5.0f) r.m_fYMin = -5.0f;
        else r.m_fYMin = 5.0f * std::trunc(b.F(kPhaseMin) / 5.0f) - 5.0f;
        if (r.m_fYMax < 45.0f) r.m_fYMax = 45.0f;
        else r.m_fYMax = 5.0f * std::trunc(b.F(kPhaseMax) / 5.0f) + 5.0f;
        r.m_nPlotKind = kKindBodePhase;
        r.SetAxisTitles();
        DrawAxes(*this, dc);
        StoreRange(*this, kPane2Range);
        UseCurve2Markers(dc);
        for (int i = 0; i < n; ++i) {
            float x = 0, re = 0, im = 0;
            if (StoredPoint(*this, i, &x, &re, &im) && x > 0.0f)
                PlotWrapped(dc, std::log10(x), ImpedanceNegPhase(re, im));
        }
        SelectWholeArea(dc);
        return;
    }

    // Nyquist: one range for both axes from the extremes of Z' and -Z''; no extremes above
    // zero give an upper end of 1, none below zero a lower end of 0.
    const float lo = std::min(b.F(kZreMin), -b.F(kZimMax));
    const float hi = std::max(b.F(kZreMax), -b.F(kZimMin));
    const NyquistRange range = NyquistRoundRange(lo, hi).value_or(NyquistRange{});
    r.m_fXMin = r.m_fYMin = range.lo;
    r.m_fXMax = r.m_fYMax = range.hi;
    r.m_nPlotKind = kKindNyquist;
    r.SetAxisTitles();
    DrawAxes(*this, dc);
    StoreRange(*this, kPane1Range);
    for (int i = 0; i < n; ++i) {
        float x = 0, re = 0, im = 0;
        if (!StoredPoint(*this, i, &x, &re, &im) || !std::isfinite(re) || !std::isfinite(im)) continue;
        UseCurve1Markers(dc);
        r.PlotPoint(dc, re, -im);
    }
}

// ---- bulk electrolysis ------------------------------------------------------------------------

void CRunEngine::ToggleElectrolysisPlot(platform::DeviceContext* dc)
{
    if (!dc || !g_bPlotToggleRequest || m_nPointCount <= 2) return;
    g_bPlotToggleRequest = 0;
    m_bChargePlot = m_bChargePlot ? 0 : 1;
    SelectWholeArea(dc);
    CGraphRenderer& r = m_plot;
    r.FillBackground(dc);

    const float* X = XBuffer();
    const float* Y = YBuffer();
    const int n = std::min(m_nPointCount, m_nMaxPoints / 2);
    if (m_bChargePlot) {
        r.m_fYMin = 0.0f;
        r.m_fYMax = std::fabs(m_fChargeSum);
        r.m_nPlotKind = kKindNyquist;
    } else {
        r.m_fYMax = 1.1f;
        r.m_nPlotKind = kKindRelative;
    }
    r.SetAxisTitles();
    DrawAxes(*this, dc);
    r.PrepareCurveStyle(dc);
    if (!X || !Y) return;
    for (int i = 0; i < n; ++i) {
        if (m_bChargePlot) {
            PlotWrapped(dc, X[i], std::fabs(Y[i]));
        } else {
            float q = 0;
            // Without a first current there is nothing to compare with: no relative points.
            if (RelativeCurrent(i, &q)) PlotWrapped(dc, X[i], q);
        }
    }
}

// ---- impedance against time, potential and probe position ---------------------------------------

namespace {

// Steps 2 to 7 of a point in the two panes (log |Z| left, -phase right); `probeMode` >= 0
// hands the probe mode to the renderer for the titles of the first point.
void PlotTwoPanePoint(CRunEngine& e, platform::DeviceContext* dc, float x, float logZ, float phase, int probeMode)
{
    CGraphRenderer& r = e.m_plot;
    e.SelectLeftPane(dc);
    const bool first = e.m_nImpedancePlotPoints == 0;
    if (first) {
        r.m_nPlotKind = kKindNyquist;
        if (probeMode >= 0) r.m_nImageKind = probeMode;
        r.SetAxisTitles();
        r.FillBackground(dc);
        CentreLogRange(r, logZ);
        DrawAxes(e, dc);
        StoreRange(e, kPane1Range);
    }
    LoadYRange(e, kPane1Range);
    e.ScaleLogPlot(dc, logZ);
    e.UseCurve1Markers(dc);
    e.PlotWrapped(dc, x, logZ);

    e.SelectRightPane(dc);
    if (first) {
        e.m_nImpedancePlotPoints = 1;
        r.m_nPlotKind = kKindPhaseTime;
        if (probeMode >= 0) r.m_nImageKind = probeMode;
    } else {
        ++e.m_nImpedancePlotPoints;
    }
    LoadYRange(e, kPane2Range);
    e.ScalePhasePlot(dc, phase);
    e.UseCurve2Markers(dc);
    e.PlotWrapped(dc, x, phase);

    e.SelectWholeArea(dc);
}

} // namespace

void CRunEngine::PlotImpedanceTimePoint(platform::DeviceContext* dc, float x, float zRe, float zIm)
{
    if (!dc) return;
    const float logZ = ImpedanceLogModulus(zRe, zIm);
    const float phase = ImpedanceNegPhase(zRe, zIm);
    if (!AllFinite(x, zRe, zIm, logZ) || !std::isfinite(phase)) return;

    CGraphRenderer& r = m_plot;
    if (m_nTechnique == TECH_IMPT && x > r.m_fXMax && r.m_fXMax > 0.0f) {
        // The time axis doubles once per point; the earlier points are drawn again. An axis
        // that ends at or below zero has nothing to double.
        const float xn = 2.0f * r.m_fXMax;
        const int n = std::min(m_nPointCount, m_nMaxPoints / 2);
        for (int pane = 0; pane < 2; ++pane) {
            if (pane == 0) SelectLeftPane(dc);
            else SelectRightPane(dc);
            r.m_fXMax = xn;
            r.m_nPlotKind = pane == 0 ? kKindNyquist : kKindPhaseTime;
            r.SetAxisTitles();
            r.FillBackground(dc);
            DrawAxes(*this, dc);
            m_block.F((pane == 0 ? kPane1Range : kPane2Range) + 1) = xn;
            if (pane == 0) UseCurve1Markers(dc);
            else UseCurve2Markers(dc);
            for (int i = 0; i < n; ++i) {
                float px = 0, re = 0, im = 0;
                if (!StoredPoint(*this, i, &px, &re, &im)) break;
                PlotWrapped(dc, px, pane == 0 ? ImpedanceLogModulus(re, im) : ImpedanceNegPhase(re, im));
            }
        }
    }
    PlotTwoPanePoint(*this, dc, x, logZ, phase, -1);
}

void CRunEngine::PlotImpedanceScanPoint(platform::DeviceContext* dc, float distance, float zRe, float zIm)
{
    if (!dc) return;
    const float logZ = ImpedanceLogModulus(zRe, zIm);
    const float phase = ImpedanceNegPhase(zRe, zIm);
    if (!AllFinite(distance, zRe, zIm, logZ) || !std::isfinite(phase)) return;
    PlotTwoPanePoint(*this, dc, distance, logZ, phase, m_nProbeScanKind);
}

} // namespace qrx
