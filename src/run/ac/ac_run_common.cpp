/*
 * Sets up an impedance run's plot panes, prepares the electrode and cell before it, and packs its
 * results afterwards. All state lives in the engine passed in: its parameter block, renderer and
 * point buffers. The Bode version converts its frequency limits to logarithms and hands over to
 * the general pane routine.
 */
#include "run/ac/ac_run_common.h"

#include <cmath>
#include <cstdint>

#include "run/run_engine.h"

namespace qrx {

namespace {

constexpr int kPane1Range = 86, kPane2Range = 90;
constexpr int kKindBodeLog = 2, kKindBodePhase = 3;
constexpr uint32_t kDropSettleMs = 600, kLastDropSettleMs = 100;

} // namespace

void DrawImpedancePane(CRunEngine& e, platform::DeviceContext* dc, bool right, float xmin, float xmax, int leftKind,
                       int rightKind)
{
    ParamBlock& b = e.m_block;
    const int first = right ? kPane2Range : kPane1Range;
    b.F(first) = xmin;
    b.F(first + 1) = xmax;
    b.F(first + 2) = right ? -5.0f : 0.0f;
    b.F(first + 3) = right ? 45.0f : 2.0f;
    if (right) e.SelectRightPane(dc);
    else e.SelectLeftPane(dc);
    // Without a device context the requested ranges stay in the block.
    if (!dc) return;
    CGraphRenderer& r = e.m_plot;
    r.m_nPlotKind = right ? rightKind : leftKind;
    r.SetAxisTitles();
    r.DrawXAxis(dc);
    r.DrawYAxis(dc);
    r.m_bPenUp = true;
    // The block now takes the ranges the renderer holds after drawing the axes.
    b.F(first) = r.m_fXMin;
    b.F(first + 1) = r.m_fXMax;
    b.F(first + 2) = r.m_fYMin;
    b.F(first + 3) = r.m_fYMax;
}

void DrawBodePane(CRunEngine& e, platform::DeviceContext* dc, bool right, float low, float high)
{
    // Non-positive limits have no logarithm, so 0 and 1 replace them.
    DrawImpedancePane(e, dc, right, low > 0.0f ? std::log10(low) : 0.0f, high > 0.0f ? std::log10(high) : 1.0f,
                      kKindBodeLog, kKindBodePhase);
}

bool DropsAndPreconditioning(CRunEngine& e, platform::DeviceContext* dc)
{
    for (int k = 0; k < e.m_nDropCount; ++k) {
        e.NewMercuryDrop();
        // Three drops wait 600, 600 and 100 ms.
        e.Wait(k + 1 < e.m_nDropCount ? kDropSettleMs : kLastDropSettleMs);
    }
    const bool precondition =
        e.m_bPrecondition && (e.m_fPrecondTime[0] > 0.0f || e.m_fPrecondTime[1] > 0.0f || e.m_fPrecondTime[2] > 0.0f);
    if (!precondition) return true;
    e.CellOn();
    if (e.Precondition(dc)) return false;
    e.CellOff();
    return true;
}

void LayOutImaginaryBehindReal(CRunEngine& e)
{
    float* X = e.XBuffer();
    float* Y = e.YBuffer();
    const int half = e.m_nMaxPoints / 2;
    const int n = e.m_nPointCount;
    if (!X || !Y) return;
    // Requiring 2n to fit keeps n <= half, so the ascending copy reads each Y before overwriting
    // it: with 1000 points maximum and n = 300, Y[500..799] moves to Y[300..599]. If 2n does not
    // fit, nothing moves.
    for (int j = 0; j < n && 2 * n <= e.m_nMaxPoints; ++j) {
        X[n + j] = X[j];
        Y[n + j] = Y[half + j];
    }
}

} // namespace qrx
