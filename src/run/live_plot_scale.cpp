// The rescaling of the live plot: a value that does not fit the present pane widens its Y
// axis, and the pane is painted again with every point so far. Linear current axes take
// symmetric 2-5-10 ranges, logarithmic and phase axes widen in fixed steps, and the Nyquist
// pane keeps one rounded range for both axes. The arithmetic is in live_plot_math.cpp.
#include <algorithm>
#include <cmath>

#include "document/app_settings.h"
#include "run/live_plot_math.h"
#include "run/run_engine.h"
#include "techniques/technique_id.h"

namespace qrx {

namespace {

constexpr float kScaleMargin = 1.001f; // a value this far past the scale rescales
constexpr float kLogStep = 0.1f;
constexpr float kPhaseStep = 5.0f;

bool IsImpedanceTechnique(int t) { return t == TECH_IMP || t == TECH_IMPT || t == TECH_IMPE || t == TECH_PSC; }

// The renderer's range into block words `firstWord`..`firstWord` + 3, where the next
// selection of the pane finds it.
void StoreRange(CRunEngine& e, int firstWord)
{
    const CGraphRenderer& r = e.m_plot;
    e.m_block.F(firstWord) = r.m_fXMin;
    e.m_block.F(firstWord + 1) = r.m_fXMax;
    e.m_block.F(firstWord + 2) = r.m_fYMin;
    e.m_block.F(firstWord + 3) = r.m_fYMax;
}

// Titles, background and axes of the present pane, and its range stored.
void RepaintPane(CRunEngine& e, platform::DeviceContext* dc, int firstWord)
{
    CGraphRenderer& r = e.m_plot;
    r.SetAxisTitles();
    r.FillBackground(dc);
    r.DrawXAxis(dc);
    r.DrawYAxis(dc);
    r.m_bPenUp = true;
    r.PrepareCurveStyle(dc);
    StoreRange(e, firstWord);
}

// The new scale of a channel for `y`, or false when the value fits (or gives no range).
bool NeedsNewScale(float y, float yMax, float scale, float* newScale)
{
    const float a = std::fabs(y);
    if (a <= yMax && a < kScaleMargin * scale) return false;
    const std::optional<float> s = DecadeRoundScale(a);
    if (!s) return false; // nothing to round: the range stays
    *newScale = *s;
    return true;
}

// X, Y1(i), Y2(i) of point i; false beyond the buffers.
bool PointAt(const CRunEngine& e, int i, float* x, float* y1, float* y2)
{
    const float* X = e.XBuffer();
    const float* Y = e.YBuffer();
    const int M = e.m_nMaxPoints;
    if (!X || !Y || i < 0 || M / 2 + i >= M) return false;
    *x = X[i];
    *y1 = Y[i];
    *y2 = Y[M / 2 + i];
    return true;
}

} // namespace

void CRunEngine::ScaleLivePlot(platform::DeviceContext* dc, float y)
{
    if (!dc || g_appSettings.g_bYFreezeDuringRun || !std::isfinite(y)) return;
    CGraphRenderer& r = m_plot;
    const int t = m_nTechnique;
    const int kind = m_nProbeScanKind;
    const bool probeCurrent = t == TECH_PAC || (t == TECH_PSC && kind == 0);
    float& scale = m_block.F(463);

    // A probe current below the range but within the scale only moves the lower end.
    bool keepScale = false;
    if (probeCurrent) {
        r.m_bNegativeCurrent = m_bNegateCurrent1 != 0;
        keepScale = y <= 0.0f && std::fabs(y) <= kScaleMargin * scale && y < r.m_fYMin;
    }
    if (!keepScale) {
        if (t == TECH_PSC && kind == 1) {
            // The probe potential: the edges move by 0.1 V.
            if (r.m_fYMax < y && WidenInSteps(r.m_fYMax, y, kLogStep, true)) {
                StoreRange(*this, 86);
                RedrawLivePlot(dc);
            }
            if (y < r.m_fYMin && WidenInSteps(r.m_fYMin, y, kLogStep, false)) {
                StoreRange(*this, 86);
                RedrawLivePlot(dc);
            }
            return;
        }
        float s = 0;
        if (!NeedsNewScale(y, r.m_fYMax, scale, &s)) return;
        scale = s;
    }

    r.m_bShowVoltage = false;
    if (t == TECH_CP) {
        r.m_bShowCurrent = false;
        if (m_bCpCurrentPane) r.m_nPlotKind = 0;
    }
    if (t == TECH_PSC) {
        r.m_nPlotKind = 0;
        r.m_nImageKind = kind;
    }

    const float s = scale;
    if (t == TECH_BE) {
        r.m_fYMin = 0.0f;
        r.m_fYMax = s;
    } else if (probeCurrent) {
        if (y < r.m_fYMin) r.m_fYMin = y;
        r.m_fYMax = s;
    } else if (t == TECH_PSC && kind != 3 && kind != 4) {
        // the other probe scan kinds keep their range
    } else {
        r.m_fYMin = -s;
        r.m_fYMax = s;
    }
    RepaintPane(*this, dc, 86);

    const int M = m_nMaxPoints, Q = M / 4;
    const float* Y = YBuffer();
    for (int i = 0; i < m_nPointCount; ++i) {
        float x = 0, y1 = 0, y2 = 0;
        if (!PointAt(*this, i, &x, &y1, &y2)) break;
        float v = y1;
        if (t == TECH_BE) {
            v = std::fabs(y1);
        } else if (t == TECH_DPA) {
            v = m_bTwoChannel ? y1 : y1 - y2;
        } else if (t == TECH_DDPA) {
            if (Q + i >= M) break;
            v = y1 - Y[Q + i];
        } else if (probeCurrent || (t == TECH_PSC && kind == 2)) {
            v = y1 * m_block.F(69);
        } else if (t == TECH_PSC && kind > 4) {
            break; // these kinds have no value of channel 1 to draw
        }
        PlotWrapped(dc, x, v);
    }
}

void CRunEngine::ScaleLivePlot2(platform::DeviceContext* dc, float y)
{
    if (!dc || g_appSettings.g_bYFreezeDuringRun || !std::isfinite(y)) return;
    CGraphRenderer& r = m_plot;
    const int t = m_nTechnique;
    const int kind = m_nProbeScanKind;
    const bool probeScanCurrent = t == TECH_PSC && kind != 3 && kind != 4;
    float& scale = m_block.F(464);

    bool keepScale = false;
    if (t == TECH_PAC || probeScanCurrent) {
        r.m_bNegativeCurrent = (t == TECH_PAC ? m_bNegateCurrent2 : m_bNegateCurrent1) != 0;
        keepScale = y <= 0.0f && std::fabs(y) <= kScaleMargin * scale && y < r.m_fYMin;
    }
    if (!keepScale) {
        float s = 0;
        if (!NeedsNewScale(y, r.m_fYMax, scale, &s)) return;
        scale = s;
    }

    r.m_bShowVoltage = m_block.I(175) != 0;
    if (t == TECH_CP) {
        r.m_bShowCurrent = m_bTwoChannel != 0;
        if (m_bCpCurrentPane) r.m_nPlotKind = 22;
    }
    if (t == TECH_PSC) {
        r.m_nPlotKind = 1;
        r.m_nImageKind = kind;
    }

    const float s = scale;
    if (t == TECH_PAC || (t == TECH_PSC && kind != 4)) {
        // The probe currents (and the kind-3 scan) grow downwards with the value.
        if (y < r.m_fYMin) r.m_fYMin = y;
        r.m_fYMax = s;
        if (t == TECH_PAC || kind != 3) r.m_bNegativeCurrent = m_bNegateCurrent2 != 0;
    } else {
        r.m_fYMin = -s;
        r.m_fYMax = s;
    }
    RepaintPane(*this, dc, 90);

    const float* X = XBuffer();
    const float* Y = YBuffer();
    const int M = m_nMaxPoints, half = M / 2, Q = M / 4;
    if (!X || !Y) return;
    if (t == TECH_CP && m_bCpCurrentPane) {
        for (int i = 0; i < m_nSegmentCount && half + i < M; ++i) PlotWrapped(dc, X[half + i], Y[half + i]);
        return;
    }
    for (int i = 0; i < m_nPointCount && half + i < M; ++i) {
        float v = Y[half + i];
        if (t == TECH_DDPA) {
            if (3 * Q + i >= M) break;
            v -= Y[3 * Q + i];
        } else if (t == TECH_PAC || probeScanCurrent) {
            v *= m_block.F(70);
        }
        PlotWrapped(dc, X[i], v);
    }
}

void CRunEngine::ScaleLivePlotRange(platform::DeviceContext* dc, float y, int first, int end, int channel)
{
    if (!dc || !std::isfinite(y) || (channel != 1 && channel != 2)) return;
    float& scale = m_block.F(channel == 1 ? 463 : 464);
    if (!(std::fabs(y) >= kScaleMargin * scale)) return;
    const std::optional<float> s = DecadeRoundScale(std::fabs(y));
    if (!s) return;
    scale = *s;

    CGraphRenderer& r = m_plot;
    m_nPlotChannel = channel - 1;
    r.SetAxisTitles();
    r.FillBackground(dc);
    r.m_fYMin = -scale;
    r.m_fYMax = scale;
    r.DrawXAxis(dc);
    r.DrawYAxis(dc);
    r.m_bPenUp = true;
    r.PrepareCurveStyle(dc);
    StoreRange(*this, channel == 1 ? 86 : 90);

    const float* X = XBuffer();
    const float* Y = YBuffer();
    const int M = m_nMaxPoints;
    const int offset = channel == 1 ? 0 : M / 2;
    if (!X || !Y) return;
    for (int i = std::max(first, 0); i < end && offset + i < M; ++i) PlotWrapped(dc, X[i], Y[offset + i]);
}

void CRunEngine::ScaleLogPlot(platform::DeviceContext* dc, float y)
{
    if (!dc || !std::isfinite(y)) return;
    CGraphRenderer& r = m_plot;
    if (y >= r.m_fYMin && y <= r.m_fYMax) return;
    bool moved = false;
    if (r.m_fYMax < y) moved |= WidenInSteps(r.m_fYMax, y, kLogStep, true);
    if (y < r.m_fYMin) moved |= WidenInSteps(r.m_fYMin, y, kLogStep, false);
    if (!moved) return;

    const int t = m_nTechnique;
    r.m_bShowVoltage = false;
    if (t == TECH_IMP) r.m_nPlotKind = 2;
    else if (t == TECH_IMPT || t == TECH_IMPE || t == TECH_PSC) r.m_nPlotKind = 0;
    RepaintPane(*this, dc, 86);

    const bool impedance = IsImpedanceTechnique(t);
    if (impedance) UseCurve1Markers(dc);
    for (int i = 0; i < m_nPointCount; ++i) {
        float x = 0, y1 = 0, y2 = 0;
        if (!PointAt(*this, i, &x, &y1, &y2)) break;
        if (impedance) {
            const float px = t == TECH_IMP ? std::log10(x) : x;
            PlotWrapped(dc, px, ImpedanceLogModulus(y1, y2));
        } else {
            PlotWrapped(dc, x, std::log10(y1 == 0.0f ? 1e-12f : std::fabs(y1)));
        }
    }
}

void CRunEngine::ScalePhasePlot(platform::DeviceContext* dc, float y)
{
    if (!dc || !std::isfinite(y)) return;
    CGraphRenderer& r = m_plot;
    if (y >= r.m_fYMin && y <= r.m_fYMax) return;
    bool moved = false;
    if (r.m_fYMax < y) moved |= WidenInSteps(r.m_fYMax, y, kPhaseStep, true);
    if (y < r.m_fYMin) moved |= WidenInSteps(r.m_fYMin, y, kPhaseStep, false);
    if (!moved) return;

    const int t = m_nTechnique;
    r.m_bShowVoltage = false;
    if (t == TECH_IMP) r.m_nPlotKind = 3;
    else if (t == TECH_IMPT || t == TECH_IMPE) r.m_nPlotKind = 1;
    RepaintPane(*this, dc, 90);

    UseCurve2Markers(dc);
    for (int i = 0; i < m_nPointCount; ++i) {
        float x = 0, y1 = 0, y2 = 0;
        if (!PointAt(*this, i, &x, &y1, &y2)) break;
        PlotWrapped(dc, t == TECH_IMP ? std::log10(x) : x, ImpedanceNegPhase(y1, y2));
    }
}

void CRunEngine::ScaleNyquistPlot(platform::DeviceContext* dc, float a, float b)
{
    if (!dc || !std::isfinite(a) || !std::isfinite(b)) return;
    CGraphRenderer& r = m_plot;
    const float lo = std::min(a, b), hi = std::max(a, b);
    if (lo > r.m_fYMin && hi < r.m_fYMax) return;

    // One range for both axes from the extremes of Z' and -Z'' so far.
    const float least = std::min(m_block.F(94), -m_block.F(97));
    const float largest = std::max(m_block.F(95), -m_block.F(96));
    const std::optional<NyquistRange> range = NyquistRoundRange(least, largest);
    if (!range) return;
    r.m_fXMin = r.m_fYMin = range->lo;
    r.m_fXMax = r.m_fYMax = range->hi;

    r.m_bShowVoltage = false;
    RepaintPane(*this, dc, 86);
    for (int i = 0; i < m_nPointCount; ++i) {
        float x = 0, y1 = 0, y2 = 0;
        if (!PointAt(*this, i, &x, &y1, &y2)) break;
        r.PlotPoint(dc, y1, -y2);
    }
}

} // namespace qrx
