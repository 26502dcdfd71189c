// The full redraw of the live plot from the run buffers, and the partial redraw of a range of
// points. Which panes a run draws, with which titles and which values, is one table
// (kLayouts); ChooseLayouts picks its rows from the technique and the run's options.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "run/live_plot_math.h"
#include "run/run_engine.h"
#include "techniques/technique_id.h"

namespace qrx {

namespace {

// Where a pane of a layout lies. The row kinds stand for rows 1..n of block word 179.
enum class PaneSel : uint8_t { Whole, Left, Right, Rows, LeftRows, RightRows };

// What a pane draws for point i (M = m_nMaxPoints, Q = M / 4, Y2(i) = Y(M/2 + i)).
enum class Value : uint8_t {
    None,
    Y1,        // Y(i) at X(i); the Tafel plot draws log10 |Y(i)| (1e-12 for 0)
    Y2,        // Y2(i)
    RowSignal, // Y1; differential pulse amperometry Y1 - Y2
    Column1,   // Y1; double differential pulse amperometry Y(i) - Y(Q + i)
    Column2,   // Y2; double differential pulse amperometry Y2(i) - Y(3Q + i)
    Relative,  // bulk electrolysis: Y2(i) / Y2(0)
    CpCurrent, // (X(M/2 + i), Y2(i)) for i below m_nSegmentCount
    ProbeY1,   // Y1 times block word 69
    ProbeY2,   // Y2 times block word 70
};

// The impedance point operation that draws every point of a layout (it selects its panes).
enum class PointOp : uint8_t { None, Impedance, ImpedanceTime, ImpedanceScan };

// Title selectors a pane sets before its titles: a value, or kKeep, or one of the run's words.
constexpr int8_t kKeep = -1;
constexpr int8_t kAuxKind = -2;    // block word 175 (the auxiliary signal)
constexpr int8_t kTwoChannel = -3; // m_bTwoChannel
constexpr int8_t kNegate1 = -4;    // m_bNegateCurrent1
constexpr int8_t kNegate2 = -5;    // m_bNegateCurrent2

struct PaneDraw {
    PaneSel pane = PaneSel::Whole;
    Value value = Value::None;
    int8_t plotKind = kKeep;
    int8_t secondSignal = kKeep;
    int8_t showCurrent = kKeep;
    int8_t negated = kKeep;
    int8_t scanKind = kKeep;
    bool fillAgain = false; // the pane's background is filled again first
};

enum class Layout : uint8_t {
    Single,
    TwoChannel,
    AuxHalves,
    Rows,
    DdpaHalves,
    TwoColumnRows,
    BackgroundOnly,
    Electrolysis,
    ImpedanceBode,
    ImpedanceNyquist,
    CpAuxHalves,
    CpCurrentPane,
    ImpedanceTime,
    ProbeSingle,
    ProbeHalves,
    ProbeScanImpedance,
    ProbeScanKind4,
    NoiseHalves,
};

struct LayoutRow {
    Layout layout;
    bool perPoint; // the panes are selected again before every value
    PointOp op;
    int paneCount;
    PaneDraw panes[2];
};

// clang-format off
constexpr LayoutRow kLayouts[] = {
    // The default: the whole area with the titles as prepared.
    {Layout::Single, false, PointOp::None, 1,
     {{PaneSel::Whole, Value::Y1}}},
    // Two channels: channel 1 left, channel 2 right on a fresh background.
    {Layout::TwoChannel, false, PointOp::None, 2,
     {{PaneSel::Left, Value::Y1}, {PaneSel::Right, Value::Y2, kKeep, kKeep, kKeep, kKeep, kKeep, true}}},
    // CV, LSV, CA and one-row i-t with an auxiliary signal: current left, signal right.
    {Layout::AuxHalves, true, PointOp::None, 2,
     {{PaneSel::Left, Value::Y1, kKeep, 0}, {PaneSel::Right, Value::Y2, kKeep, kAuxKind}}},
    // i-t, DPA, TPA, IPAD: full-width rows, the same signal at each row's scale.
    {Layout::Rows, true, PointOp::None, 1,
     {{PaneSel::Rows, Value::RowSignal}}},
    // DDPA with one row: both differences side by side.
    {Layout::DdpaHalves, true, PointOp::None, 2,
     {{PaneSel::Left, Value::Column1}, {PaneSel::Right, Value::Column2}}},
    // Two channels (and DDPA) in two or three rows: left column channel 1, right channel 2.
    {Layout::TwoColumnRows, true, PointOp::None, 2,
     {{PaneSel::LeftRows, Value::Column1}, {PaneSel::RightRows, Value::Column2}}},
    // Nothing but the background.
    {Layout::BackgroundOnly, false, PointOp::None, 0, {}},
    // Bulk electrolysis: the currents relative to the first one.
    {Layout::Electrolysis, false, PointOp::None, 1,
     {{PaneSel::Whole, Value::Relative, 20}}},
    // Impedance: Bode modulus and phase, or the Nyquist plane.
    {Layout::ImpedanceBode, false, PointOp::Impedance, 2,
     {{PaneSel::Left, Value::None, 2}, {PaneSel::Right, Value::None, 3}}},
    {Layout::ImpedanceNyquist, false, PointOp::Impedance, 1,
     {{PaneSel::Whole, Value::None, 0}}},
    // Chronopotentiometry with an auxiliary signal or two channels.
    {Layout::CpAuxHalves, true, PointOp::None, 2,
     {{PaneSel::Left, Value::Y1, kKeep, 0, 0}, {PaneSel::Right, Value::Y2, kKeep, kAuxKind, kTwoChannel}}},
    // Chronopotentiometry with its current pane: potential left, current steps right.
    {Layout::CpCurrentPane, false, PointOp::None, 2,
     {{PaneSel::Left, Value::Y1, 0}, {PaneSel::Right, Value::CpCurrent, 22}}},
    // Impedance against time or potential: modulus left, phase right.
    {Layout::ImpedanceTime, false, PointOp::ImpedanceTime, 2,
     {{PaneSel::Left, Value::None, 0}, {PaneSel::Right, Value::None, 1}}},
    // Probe currents, one channel or two.
    {Layout::ProbeSingle, false, PointOp::None, 1,
     {{PaneSel::Whole, Value::ProbeY1, kKeep, kKeep, kKeep, kNegate1}}},
    {Layout::ProbeHalves, false, PointOp::None, 2,
     {{PaneSel::Left, Value::ProbeY1, kKeep, kKeep, kKeep, kNegate1},
      {PaneSel::Right, Value::ProbeY2, kKeep, kKeep, kKeep, kNegate2, kKeep, true}}},
    // Probe scan curve of impedance: modulus left, phase right.
    {Layout::ProbeScanImpedance, false, PointOp::ImpedanceScan, 2,
     {{PaneSel::Left, Value::None, 0, kKeep, kKeep, kKeep, 3}, {PaneSel::Right, Value::None, 1}}},
    // Probe scan curve of height and current.
    {Layout::ProbeScanKind4, true, PointOp::None, 2,
     {{PaneSel::Left, Value::Y1, 0, kKeep, kKeep, kKeep, 4},
      {PaneSel::Right, Value::Y2, 1, kKeep, kKeep, kNegate1}}},
    // Noise of current and potential: current left, potential right.
    {Layout::NoiseHalves, true, PointOp::None, 2,
     {{PaneSel::Left, Value::Y1, 0}, {PaneSel::Right, Value::Y2, 1}}},
};
// clang-format on

const LayoutRow& Row(Layout layout)
{
    for (const LayoutRow& r : kLayouts)
        if (r.layout == layout) return r;
    return kLayouts[0];
}

bool IsOneOf(int t, std::initializer_list<int> ids)
{
    for (int id : ids)
        if (t == id) return true;
    return false;
}

// The stacked rows of the run: 2 or 3, else one.
int RowCount(const CRunEngine& e)
{
    const int n = e.m_block.I(179);
    return (n == 2 || n == 3) ? n : 1;
}

// The layouts the run draws, in order (chronopotentiometry may draw two).
std::vector<Layout> ChooseLayouts(const CRunEngine& e)
{
    const int t = e.m_nTechnique;
    const bool aux = e.m_block.I(175) != 0;
    const bool two = e.m_bTwoChannel != 0;
    const int n = RowCount(e);
    if ((IsOneOf(t, {TECH_CV, TECH_LSV, TECH_CA}) && aux) || (t == TECH_IT && aux && n == 1))
        return {Layout::AuxHalves};
    if (IsOneOf(t, {TECH_IT, TECH_DPA, TECH_TPA}) && two && n == 1) return {Layout::TwoChannel};
    if (IsOneOf(t, {TECH_IT, TECH_DPA, TECH_TPA, TECH_IPAD}) && !two) return {Layout::Rows};
    if (t == TECH_DDPA) return {n == 1 ? Layout::DdpaHalves : Layout::TwoColumnRows};
    if (IsOneOf(t, {TECH_IT, TECH_DPA, TECH_TPA, TECH_IPAD}) && two)
        return {n == 1 ? Layout::BackgroundOnly : Layout::TwoColumnRows};
    switch (t) {
    case TECH_BE: return {Layout::Electrolysis};
    case TECH_IMP: return {e.m_bBodePlot ? Layout::ImpedanceBode : Layout::ImpedanceNyquist};
    case TECH_CP:
        if (aux || two) {
            if (e.m_bCpCurrentPane) return {Layout::CpAuxHalves, Layout::CpCurrentPane};
            return {Layout::CpAuxHalves};
        }
        if (e.m_bCpCurrentPane) return {Layout::CpCurrentPane};
        return {Layout::Single};
    case TECH_IMPT:
    case TECH_IMPE: return {Layout::ImpedanceTime};
    case TECH_PAC: return {two ? Layout::ProbeHalves : Layout::ProbeSingle};
    case TECH_PSC:
        switch (e.m_nProbeScanKind) {
        case 0:
        case 1:
        case 2: return {two ? Layout::ProbeHalves : Layout::ProbeSingle};
        case 3: return {Layout::ProbeScanImpedance};
        case 4: return {Layout::ProbeScanKind4};
        default: return {Layout::BackgroundOnly};
        }
    case TECH_ECN:
        if (e.m_nNoiseMode > 1) return {Layout::NoiseHalves};
        break;
    default: break;
    }
    return {two ? Layout::TwoChannel : Layout::Single};
}

// One pane of an expanded layout: its place and, for the row kinds, its row.
struct PlacedPane {
    const PaneDraw* draw;
    int row; // 1..3 for the row kinds, else 0
};

std::vector<PlacedPane> ExpandPanes(const LayoutRow& layout, int rows)
{
    std::vector<PlacedPane> out;
    bool stacked = false;
    for (int k = 0; k < layout.paneCount; ++k) {
        const PaneSel p = layout.panes[k].pane;
        if (p == PaneSel::Rows || p == PaneSel::LeftRows || p == PaneSel::RightRows) stacked = true;
    }
    if (!stacked) {
        for (int k = 0; k < layout.paneCount; ++k) out.push_back({&layout.panes[k], 0});
        return out;
    }
    // Row by row, both columns of a row before the next row.
    for (int r = 1; r <= rows; ++r)
        for (int k = 0; k < layout.paneCount; ++k) out.push_back({&layout.panes[k], r});
    return out;
}

void SelectPlaced(CRunEngine& e, platform::DeviceContext* dc, const PlacedPane& p)
{
    switch (p.draw->pane) {
    case PaneSel::Whole: e.SelectWholeArea(dc); break;
    case PaneSel::Left: e.SelectLeftPane(dc); break;
    case PaneSel::Right: e.SelectRightPane(dc); break;
    case PaneSel::Rows:
        if (p.row == 1) e.SelectPaneRow1(dc);
        else if (p.row == 2) e.SelectPaneRow2(dc);
        else e.SelectPaneRow3(dc);
        break;
    case PaneSel::LeftRows:
        if (p.row == 1) e.SelectLeftPaneRow1(dc);
        else if (p.row == 2) e.SelectLeftPaneRow2(dc);
        else e.SelectLeftPaneRow3(dc);
        break;
    case PaneSel::RightRows:
        if (p.row == 1) e.SelectRightPaneRow1(dc);
        else if (p.row == 2) e.SelectRightPaneRow2(dc);
        else e.SelectRightPaneRow3(dc);
        break;
    }
}

bool IsRightPane(PaneSel p) { return p == PaneSel::Right || p == PaneSel::RightRows; }

int8_t Resolve(const CRunEngine& e, int8_t sel)
{
    switch (sel) {
    case kAuxKind: return e.m_block.I(175) != 0 ? 1 : 0;
    case kTwoChannel: return e.m_bTwoChannel ? 1 : 0;
    case kNegate1: return e.m_bNegateCurrent1 ? 1 : 0;
    case kNegate2: return e.m_bNegateCurrent2 ? 1 : 0;
    default: return sel;
    }
}

// Selects the pane, sets its title selectors and draws its titles and axes.
void DrawPane(CRunEngine& e, platform::DeviceContext* dc, const PlacedPane& p)
{
    CGraphRenderer& r = e.m_plot;
    const PaneDraw& d = *p.draw;
    SelectPlaced(e, dc, p);
    e.m_nPlotChannel = IsRightPane(d.pane) ? 1 : 0;
    if (d.plotKind != kKeep) r.m_nPlotKind = Resolve(e, d.plotKind);
    if (d.secondSignal != kKeep) r.m_bShowVoltage = Resolve(e, d.secondSignal) != 0;
    if (d.showCurrent != kKeep) r.m_bShowCurrent = Resolve(e, d.showCurrent) != 0;
    if (d.negated != kKeep) r.m_bNegativeCurrent = Resolve(e, d.negated) != 0;
    if (d.scanKind != kKeep) r.m_nImageKind = Resolve(e, d.scanKind);
    r.SetAxisTitles();
    if (d.fillAgain) r.FillBackground(dc);
    r.DrawXAxis(dc);
    r.DrawYAxis(dc);
    r.m_bPenUp = true;
    r.PrepareCurveStyle(dc);
}

// Point i of a pane's value; false when the point lies beyond the buffers or has no value.
bool ValueAt(const CRunEngine& e, Value v, int i, float* x, float* y)
{
    const float* X = e.XBuffer();
    const float* Y = e.YBuffer();
    const int M = e.m_nMaxPoints;
    if (!X || !Y || i < 0 || M <= 0) return false;
    const int half = M / 2, Q = M / 4;
    const int t = e.m_nTechnique;
    auto y1 = [&](int k, float* out) {
        if (k >= M) return false;
        *out = Y[k];
        return true;
    };
    auto y2 = [&](int k, float* out) {
        if (half + k >= M) return false;
        *out = Y[half + k];
        return true;
    };
    if (i >= M) return false;
    *x = X[i];
    float a = 0, b = 0;
    switch (v) {
    case Value::None: return false;
    case Value::Y1:
        if (!y1(i, &a)) return false;
        *y = t == TECH_TAFEL ? std::log10(a == 0.0f ? 1e-12f : std::fabs(a)) : a;
        return true;
    case Value::Y2: return y2(i, y);
    case Value::RowSignal:
        if (!y1(i, &a)) return false;
        if (t != TECH_DPA) {
            *y = a;
            return true;
        }
        if (!y2(i, &b)) return false;
        *y = a - b;
        return true;
    case Value::Column1:
        if (!y1(i, &a)) return false;
        if (t != TECH_DDPA) {
            *y = a;
            return true;
        }
        if (!y1(Q + i, &b)) return false;
        *y = a - b;
        return true;
    case Value::Column2:
        if (!y2(i, &a)) return false;
        if (t != TECH_DDPA) {
            *y = a;
            return true;
        }
        if (!y1(3 * Q + i, &b)) return false;
        *y = a - b;
        return true;
    case Value::Relative: return e.RelativeCurrent(i, y);
    case Value::CpCurrent:
        if (half + i >= M) return false;
        *x = X[half + i];
        return y2(i, y);
    case Value::ProbeY1:
        if (!y1(i, &a)) return false;
        *y = a * e.m_block.F(69);
        return true;
    case Value::ProbeY2:
        if (!y2(i, &a)) return false;
        *y = a * e.m_block.F(70);
        return true;
    }
    return false;
}

// Points a pane's value draws.
int ValueCount(const CRunEngine& e, Value v) { return v == Value::CpCurrent ? e.m_nSegmentCount : e.m_nPointCount; }

void DrawPoint(CRunEngine& e, platform::DeviceContext* dc, Value v, int i)
{
    float x = 0, y = 0;
    if (ValueAt(e, v, i, &x, &y)) e.PlotWrapped(dc, x, y);
}

void RunPointOp(CRunEngine& e, platform::DeviceContext* dc, PointOp op, int i)
{
    const float* X = e.XBuffer();
    const float* Y = e.YBuffer();
    const int M = e.m_nMaxPoints;
    if (!X || !Y || i < 0 || M / 2 + i >= M) return;
    const float x = X[i], re = Y[i], im = Y[M / 2 + i];
    switch (op) {
    case PointOp::Impedance: e.PlotImpedancePoint(dc, x, re, im); break;
    case PointOp::ImpedanceTime: e.PlotImpedanceTimePoint(dc, x, re, im); break;
    case PointOp::ImpedanceScan: e.PlotImpedanceScanPoint(dc, x, re, im); break;
    case PointOp::None: break;
    }
}

void DrawLayout(CRunEngine& e, platform::DeviceContext* dc, const LayoutRow& layout)
{
    const std::vector<PlacedPane> panes = ExpandPanes(layout, RowCount(e));
    if (layout.op != PointOp::None) {
        for (const PlacedPane& p : panes) DrawPane(e, dc, p);
        for (int i = 0; i < e.m_nPointCount; ++i) RunPointOp(e, dc, layout.op, i);
        return;
    }
    if (layout.perPoint) {
        for (const PlacedPane& p : panes) DrawPane(e, dc, p);
        const int n = panes.empty() ? 0 : ValueCount(e, panes.front().draw->value);
        for (int i = 0; i < n; ++i) {
            for (const PlacedPane& p : panes) {
                SelectPlaced(e, dc, p);
                DrawPoint(e, dc, p.draw->value, i);
            }
        }
        return;
    }
    for (const PlacedPane& p : panes) {
        DrawPane(e, dc, p);
        const int n = ValueCount(e, p.draw->value);
        for (int i = 0; i < n; ++i) DrawPoint(e, dc, p.draw->value, i);
    }
}

// The start of both redraws: the request served, the view's size, the whole area cleared.
void BeginRedraw(CRunEngine& e, platform::DeviceContext* dc)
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

bool CRunEngine::RelativeCurrent(int i, float* out) const
{
    const float* Y = YBuffer();
    const int half = m_nMaxPoints / 2;
    if (!Y || i < 0 || half + i >= m_nMaxPoints) return false;
    const float first = Y[half];
    if (first == 0.0f) return false; // no first current to compare with
    const float q = Y[half + i] / first;
    if (!std::isfinite(q)) return false;
    *out = q;
    return true;
}

void CRunEngine::PlotWrapped(platform::DeviceContext* dc, float x, float y)
{
    m_fWrapSpan = m_plot.m_fYMax - m_plot.m_fYMin;
    float w = 0;
    if (!WrapIntoRange(y, m_plot.m_fYMin, m_plot.m_fYMax, &w)) return;
    m_plot.PlotPoint(dc, x, w);
}

void CRunEngine::RedrawLivePlot(platform::DeviceContext* dc)
{
    if (!dc) {
        g_bRedrawRequest = 0;
        return;
    }
    BeginRedraw(*this, dc);
    for (Layout layout : ChooseLayouts(*this)) DrawLayout(*this, dc, Row(layout));
    ShowLivePlot(true);
}

void CRunEngine::RedrawPointRange(platform::DeviceContext* dc, int first, int end)
{
    if (!dc) {
        g_bRedrawRequest = 0;
        return;
    }
    BeginRedraw(*this, dc);
    first = std::max(first, 0);
    end = std::min(end, m_nMaxPoints);
    const float* X = XBuffer();
    const float* Y = YBuffer();
    const int half = m_nMaxPoints / 2;
    // Titles, the pane's background when asked, axes, and the curve style for the points.
    auto drawAxes = [&](bool fill) {
        m_plot.SetAxisTitles();
        if (fill) m_plot.FillBackground(dc);
        m_plot.DrawXAxis(dc);
        m_plot.DrawYAxis(dc);
        m_plot.m_bPenUp = true;
        m_plot.PrepareCurveStyle(dc);
    };
    if (m_block.I(175) == 0) {
        drawAxes(false);
        for (int i = first; X && Y && i < end; ++i) PlotWrapped(dc, X[i], Y[i]);
    } else {
        SelectLeftPane(dc);
        m_nPlotChannel = 0;
        drawAxes(true);
        for (int i = first; X && Y && i < end; ++i) PlotWrapped(dc, X[i], Y[i]);
        SelectRightPane(dc);
        m_nPlotChannel = 1;
        drawAxes(true);
        for (int i = first; X && Y && i < end && half + i < m_nMaxPoints; ++i) PlotWrapped(dc, X[i], Y[half + i]);
    }
    ShowLivePlot(true);
}

} // namespace qrx
