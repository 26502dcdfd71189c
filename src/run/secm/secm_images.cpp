// The scan images of the imaging runs in the live plot: one cell at a time as it is measured
// (one channel, or two in the left and right pane), the colour range that grows to hold each
// value, and the full redraw of every cell measured so far.
//
// Image 1 and image 2 are the engine's 512 x 512 buffers; cell (column c, row r) is element
// r x 512 + c, c the X index and r the Y index of the raster point. A cell of exactly 0 counts
// as not measured.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "platform/text/format.h"
#include "run/run_engine.h"
#include "techniques/technique_id.h"

namespace qrx {

namespace {

constexpr int kTextX = 100;
constexpr int kModeAmperometry = 0, kModePotentiometry = 1, kModeConstantCurrent = 2, kModeImpedance = 3,
              kModeConstantImpedance = 4;

// Grows [lo, hi] upwards by whole steps until it holds v (v above hi).
void GrowUp(float v, float& hi, float step)
{
    const double k = std::ceil((static_cast<double>(v) - hi) / step);
    hi = static_cast<float>(hi + std::max(k, 1.0) * step);
    if (hi < v) hi = v; // rounding of a long way up
}

void GrowDown(float v, float& lo, float step)
{
    const double k = std::ceil((static_cast<double>(lo) - v) / step);
    lo = static_cast<float>(lo - std::max(k, 1.0) * step);
    if (lo > v) lo = v;
}

// Mode 0's single step; a step of 0 (no bulk current) takes the span rule and holds v.
void GrowByStep(float v, float& lo, float& hi, float upStep, float downStep)
{
    if (v > hi) {
        const float s = CRunEngine::RangeStep(upStep, lo, hi, v);
        if (s == upStep) hi += s;
        else GrowUp(v, hi, s);
    } else if (v < lo) {
        const float s = CRunEngine::RangeStep(downStep, lo, hi, v);
        if (s == downStep) lo -= s;
        else GrowDown(v, lo, s);
    }
}

// Modes 3 and 4 scale the end by 1.1 or 0.9; an end at or below 0 would not move so, and
// takes the span rule instead.
void GrowByFactor(float v, float& lo, float& hi)
{
    if (v > hi) {
        const float up = hi * 1.1f;
        if (up > hi && std::isfinite(up)) hi = up;
        else GrowUp(v, hi, CRunEngine::RangeStep(0.0f, lo, hi, v));
    } else if (v < lo) {
        const float down = lo * 0.9f;
        if (down < lo && std::isfinite(down)) lo = down;
        else GrowDown(v, lo, CRunEngine::RangeStep(0.0f, lo, hi, v));
    }
}

// Mode 2: whole tip radii until v fits.
void GrowByRadius(float v, float& lo, float& hi, float radius)
{
    const float s = CRunEngine::RangeStep(radius, lo, hi, v);
    if (v > hi) GrowUp(v, hi, s);
    if (v < lo) GrowDown(v, lo, s);
}

// The range rule of one channel; true when the range changed.
bool CheckRange(int mode, float v, float& lo, float& hi, float upStep, float downStep, float radius)
{
    if (!std::isfinite(v)) return false;
    const float lo0 = lo, hi0 = hi;
    switch (mode) {
    case kModeAmperometry: GrowByStep(v, lo, hi, upStep, downStep); break;
    case kModePotentiometry:
        if (v > hi) hi = v + 0.01f;
        if (v < lo) lo = v - 0.01f;
        break;
    case kModeConstantCurrent: GrowByRadius(v, lo, hi, radius); break;
    default: GrowByFactor(v, lo, hi); break;
    }
    return lo != lo0 || hi != hi0;
}

// Grows [lo, hi] by the mode's rule until it holds v: as many single steps as the live cells
// would have taken, then straight to v should that not do. A redraw that does this first draws
// every cell in one range, under the scale it drew, and sets no new redraw request.
void GrowToHold(int mode, float v, float& lo, float& hi, float upStep, float downStep, float radius)
{
    if (!std::isfinite(v) || v == 0.0f) return;
    for (int k = 0; k < 64 && (v > hi || v < lo); ++k)
        if (!CheckRange(mode, v, lo, hi, upStep, downStep, radius)) break;
    if (v > hi) hi = v;
    if (v < lo) lo = v;
}

// The renderer takes grid indexes as positions over the step, negative along a scan toward -X
// or -Y; the runs count columns and rows from 0 whichever way they travel.
void PlotCell(CGraphRenderer& plot, platform::DeviceContext* dc, int c, int r, float v)
{
    plot.DrawImageCell(dc, plot.m_fScanX < 0 ? -c : c, plot.m_fScanY < 0 ? -r : r, v);
}

std::string CellPosition(float x, float y) { return platform::Format("X=%.4fum  Y=%.4fum  ", x, y); }

} // namespace

float CRunEngine::RangeStep(float step, float lo, float hi, float v)
{
    if (step > 0.0f && std::isfinite(step)) return step;
    float s = std::fabs(hi - lo);
    if (!(s > 0.0f) || !std::isfinite(s)) s = std::fabs(v);
    if (!(s > 0.0f) || !std::isfinite(s)) s = 1.0f;
    return 0.1f * s;
}

void CRunEngine::DrawImageCell(platform::DeviceContext* dc, int c, int r, float v)
{
    const int mode = m_nProbeScanKind;
    float lo = m_plot.m_fValueMin, hi = m_plot.m_fValueMax;
    const float a = std::fabs(m_fStepValue1);
    if (CheckRange(mode, v, lo, hi, std::fabs(0.2f * a), std::fabs(0.1f * a), m_fTipRadius)) {
        m_block.F(98) = m_plot.m_fValueMin = lo;
        m_block.F(99) = m_plot.m_fValueMax = hi;
        g_bRedrawRequest = 1;
        return;
    }
    if (m_nTechnique == TECH_SECM) {
        const float x = static_cast<float>(c) * m_fIncrDistance, y = static_cast<float>(r) * m_fIncrDistance;
        std::string text;
        switch (mode) {
        case kModeAmperometry:
            text = CellPosition(x, y) + platform::Format("i=%.3eA        ", v * m_block.F(69));
            break;
        case kModePotentiometry: text = CellPosition(x, y) + platform::Format("E=%.4fV        ", v); break;
        case kModeImpedance: text = CellPosition(x, y) + platform::Format("Z=%.3e Ohm        ", v); break;
        case kModeConstantImpedance: text = CellPosition(x, y) + platform::Format("Height=%.4fum        ", v); break;
        default: break;
        }
        if (!text.empty()) {
            m_szStatus = text;
            QueueRunText(dc, kTextX, m_block.I(180), text);
        }
    }
    if (dc) PlotCell(m_plot, dc, c, r, v);
}

void CRunEngine::DrawImageCellTwoChannels(platform::DeviceContext* dc, int c, int r, float p, float q)
{
    const int mode = m_nProbeScanKind;
    ParamBlock& b = m_block;
    const float a1 = std::fabs(m_fStepValue1), a2 = std::fabs(m_fStepValue2);
    switch (mode) {
    case kModeAmperometry:
    case kModePotentiometry:
        if (CheckRange(mode, p, b.F(113), b.F(114), std::fabs(0.2f * a1), std::fabs(0.1f * a1), 0.0f))
            m_bRangeChanged = 1;
        // Channel 2 steps by 0.2 x |i02| at both ends.
        if (CheckRange(mode, q, b.F(115), b.F(116), std::fabs(0.2f * a2), std::fabs(0.2f * a2), 0.0f))
            m_bRangeChanged = 1;
        break;
    case kModeConstantCurrent:
    case kModeImpedance:
        if (std::isfinite(p) && (p > b.F(114) || p < b.F(113))) {
            // Both ends move by a tip radius until p fits; channel 2 keeps its range.
            const float s = RangeStep(m_fTipRadius, b.F(113), b.F(114), p);
            const double k = std::max(std::ceil((p - b.F(114)) / s), std::ceil((b.F(113) - p) / s));
            b.F(114) = static_cast<float>(b.F(114) + std::max(k, 1.0) * s);
            b.F(113) = static_cast<float>(b.F(113) - std::max(k, 1.0) * s);
            m_bRangeChanged = 1;
        }
        break;
    default: break;
    }
    if (m_bRangeChanged) {
        g_bRedrawRequest = 1;
        m_bRangeChanged = 0;
        return;
    }
    SelectWholeArea(dc);
    const float x = static_cast<float>(c) * m_fIncrDistance, y = static_cast<float>(r) * m_fIncrDistance;
    std::string text;
    switch (mode) {
    case kModeAmperometry:
        text = CellPosition(x, y) + platform::Format("i1=%.3eA  i2=%.3eA      ", p * b.F(69), q * b.F(70));
        break;
    case kModePotentiometry: text = CellPosition(x, y) + platform::Format("E1=%.4fV  E2=%.3eA        ", p, q); break;
    case kModeConstantCurrent: text = CellPosition(x, y) + platform::Format("H=%.4fum        ", p); break;
    case kModeConstantImpedance:
        text = CellPosition(x, y) + platform::Format("Height=%.4fum  i=%.3eA       ", p, q);
        break;
    default: text = m_szStatus; break; // impedance: the text before is drawn again
    }
    m_szStatus = text;
    QueueRunText(dc, kTextX, b.I(180), text);
    if (mode != kModeImpedance && dc) {
        SelectLeftPane(dc);
        if (mode == kModeAmperometry) {
            m_plot.m_fValueMin = b.F(113);
            m_plot.m_fValueMax = b.F(114);
        }
        PlotCell(m_plot, dc, c, r, p);
        SelectRightPane(dc);
        if (mode == kModeAmperometry) {
            m_plot.m_fValueMin = b.F(115);
            m_plot.m_fValueMax = b.F(116);
        }
        PlotCell(m_plot, dc, c, r, q);
    }
    SelectWholeArea(dc);
}

namespace {

// Every cell measured so far in the order of measurement: whole lines, then the present line
// up to and including the present index (the index of a finished line is its point count, so
// the bound reaches one cell past it). Indexes above 511 are never visited.
template <typename F>
void ForEachMeasuredCell(const CRunEngine& e, F&& cell)
{
    const int side = CRunEngine::kImageSide;
    const int nx = std::clamp(e.m_block.I(302), 0, side), ny = std::clamp(e.m_block.I(303), 0, side);
    const int lines = std::clamp(e.m_nCompleteLines, 0, side);
    if (e.m_nLongMoveAxis == 0) {
        for (int r = 0; r < lines; ++r)
            for (int c = 0; c < nx; ++c) cell(c, r);
        if (lines < side)
            for (int c = 0; c <= std::min(e.m_nImageX, side - 1); ++c) cell(c, lines);
    } else {
        for (int c = 0; c < lines; ++c)
            for (int r = 0; r < ny; ++r) cell(c, r);
        if (lines < side)
            for (int r = 0; r <= std::min(e.m_nImageY, side - 1); ++r) cell(lines, r);
    }
}

void BeginImageRedraw(CRunEngine& e, platform::DeviceContext* dc)
{
    g_bRedrawRequest = 0;
    if (g_nPlotWidth > 0 && g_nPlotHeight > 0) {
        e.m_nClientWidth = g_nPlotWidth;
        e.m_nClientHeight = g_nPlotHeight;
    }
    e.SelectWholeArea(dc);
    e.m_plot.FillBackground(dc);
}

} // namespace

void CRunEngine::RedrawSecmImage(platform::DeviceContext* dc)
{
    if (!dc) {
        g_bRedrawRequest = 0;
        return;
    }
    BeginImageRedraw(*this, dc);
    if (m_nTechnique != TECH_SPC && m_nProbeScanKind != kModeImpedance)
        StatusText(dc, platform::Format("i0=%.3eA          ", m_fI0), 181);
    const float* image = ImageBuffer(1);
    const bool negate = m_nTechnique == TECH_SECM && m_bI0Negative;
    // Impedance images hold Z' and Z'': the cells are drawn by |Z| as they were live.
    const float* imaginary = m_nProbeScanKind == kModeImpedance ? ImageBuffer(2) : nullptr;
    auto valueAt = [&](int c, int r) {
        float v = image[r * kImageSide + c];
        if (imaginary) v = std::hypot(v, imaginary[r * kImageSide + c]);
        if (negate) v *= m_block.F(69);
        return v;
    };
    if (image) {
        // The range first holds every cell, so that the scale and all cells agree.
        const float a = std::fabs(m_fStepValue1);
        float& lo = m_block.F(98);
        float& hi = m_block.F(99);
        ForEachMeasuredCell(*this, [&](int c, int r) {
            GrowToHold(m_nProbeScanKind, valueAt(c, r), lo, hi, std::fabs(0.2f * a), std::fabs(0.1f * a),
                       m_fTipRadius);
        });
    }
    m_plot.m_fValueMin = m_block.F(98);
    m_plot.m_fValueMax = m_block.F(99);
    m_plot.DrawImageScale(dc);
    if (image) {
        ForEachMeasuredCell(*this, [&](int c, int r) {
            const float v = valueAt(c, r);
            if (v != 0.0f) DrawImageCell(dc, c, r, v);
        });
    }
    ShowLivePlot(true);
}

void CRunEngine::RedrawSecmImageTwoChannels(platform::DeviceContext* dc)
{
    if (!dc) {
        g_bRedrawRequest = 0;
        return;
    }
    BeginImageRedraw(*this, dc);
    StatusText(dc, platform::Format("i0=%.3eA  i02=%.3eA         ", m_fI0, m_fI02), 181);
    const float* image1 = ImageBuffer(1);
    const float* image2 = ImageBuffer(2);
    const bool secm = m_nTechnique == TECH_SECM;
    auto pairAt = [&](int c, int r) {
        float p = image1[r * kImageSide + c], q = image2[r * kImageSide + c];
        if (secm && m_bI0Negative) p *= m_block.F(69);
        if (secm && m_bI02Negative) q *= m_block.F(70);
        return std::pair<float, float>{p, q};
    };
    const int mode = m_nProbeScanKind;
    if (image1 && image2 && (mode == kModeAmperometry || mode == kModePotentiometry)) {
        // Both ranges first hold every pair, so that the scales and all cells agree.
        const float a1 = std::fabs(m_fStepValue1), a2 = std::fabs(m_fStepValue2);
        ParamBlock& b = m_block;
        ForEachMeasuredCell(*this, [&](int c, int r) {
            const auto [p, q] = pairAt(c, r);
            if (q == 0.0f) return;
            GrowToHold(mode, p, b.F(113), b.F(114), std::fabs(0.2f * a1), std::fabs(0.1f * a1), 0.0f);
            GrowToHold(mode, q, b.F(115), b.F(116), std::fabs(0.2f * a2), std::fabs(0.2f * a2), 0.0f);
        });
    }
    SelectLeftPane(dc);
    m_plot.m_fValueMin = m_block.F(113);
    m_plot.m_fValueMax = m_block.F(114);
    m_plot.m_bNegativeCurrent = m_bI0Negative != 0;
    m_plot.DrawImageScale(dc);
    SelectRightPane(dc);
    m_plot.m_fValueMin = m_block.F(115);
    m_plot.m_fValueMax = m_block.F(116);
    m_plot.m_bNegativeCurrent = m_bI02Negative != 0;
    m_plot.DrawImageScale(dc);
    SelectWholeArea(dc);
    if (image1 && image2) {
        ForEachMeasuredCell(*this, [&](int c, int r) {
            const auto [p, q] = pairAt(c, r);
            if (q != 0.0f) DrawImageCellTwoChannels(dc, c, r, p, q);
        });
    }
    ShowLivePlot(true);
}

} // namespace qrx
