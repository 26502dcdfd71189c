// Ranges from the mouse: the zoom box, the axis drag and the Axis Options dialog. The box
// and the drag set the view's own ranges and the document's m_bZoomed, so that the paint
// keeps them instead of the document's ranges.
#include <algorithm>
#include <cmath>
#include <utility>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "platform/ui/command.h"
#include "view/mouse/axis_options.h"
#include "view/plot/lb_view.h"

namespace qrx {

using platform::DeviceContext;
using platform::Point;

namespace {

AxisOptionsDialogFactory& Factory()
{
    static AxisOptionsDialogFactory factory;
    return factory;
}

// Automatic ticks on both axes of the plot on display.
void ResetDisplayedDivisions(ParamSet& d) { d.m_nLongDivX = d.m_nShortTicksX = d.m_nLongDivY = d.m_nShortTicksY = 0; }

// Zone of a coordinate along an axis: 0 below lo, 1 in the lower half, 2 in the upper half
// (both edges included), 3 above hi.
int Zone(int v, int lo, int hi)
{
    const int mid = lo + (hi - lo) / 2;
    if (v < lo) return 0;
    if (v < mid) return 1;
    if (v <= hi) return 2;
    return 3;
}

// Which edge keeps its value, by the zones of the press (row) and of the release (column):
// 'h' the right or top edge, 'l' the left or bottom edge, 'm' neither (a message).
constexpr char kKeptEdge[4][5] = {"hhhm", "hhhl", "hhll", "mlll"};

} // namespace

void SetAxisOptionsDialogFactory(AxisOptionsDialogFactory factory) { Factory() = std::move(factory); }
bool HasAxisOptionsDialog() { return static_cast<bool>(Factory()); }
std::unique_ptr<COptionXBase> MakeAxisOptionsDialog() { return Factory() ? Factory()() : nullptr; }

// --- Zoom box ----------------------------------------------------------------------------------

void CLbView::DrawZoomBox(DeviceContext& dc) const
{
    const Point corner = m_ptClick[0];
    // A box of no size draws nothing (the press draws no box either).
    if (corner == m_ptDown) return;
    dc.SetROP2(platform::R2_NOT);
    dc.MoveTo(m_ptDown);
    dc.LineTo(m_ptDown.x, corner.y);
    dc.LineTo(corner);
    dc.LineTo(corner.x, m_ptDown.y);
    dc.LineTo(m_ptDown);
    dc.SetROP2(platform::R2_COPYPEN);
}

namespace {

Point ClampIntoFrame(Point lp, int L, int R, int B, int T)
{
    return {std::clamp(lp.x, std::min(L, R), std::max(L, R)), std::clamp(lp.y, std::min(B, T), std::max(B, T))};
}

// The box side is big enough: the two values differ by at least 1/10000 of their sizes.
bool WideEnough(float a, float b)
{
    if (a == b) return false;
    const double rel = std::fabs(double(a) - b) / (std::fabs(double(a)) + std::fabs(double(b)));
    return rel >= 0.0001;
}

} // namespace

void CLbView::MoveZoomBox(DeviceContext& dc, Point lp)
{
    const Point to = ClampIntoFrame(lp, m_nFrameLeft, m_nFrameRight, m_nFrameBottom, m_nFrameTop);
    DrawZoomBox(dc); // erase the old box
    m_ptDown = to;
    DrawZoomBox(dc);
}

void CLbView::CompleteZoom(DeviceContext& dc, Point lp)
{
    CLbDoc& doc = doc_;
    m_bDragging = 0;
    const Point to = ClampIntoFrame(lp, m_nFrameLeft, m_nFrameRight, m_nFrameBottom, m_nFrameTop);
    DrawZoomBox(dc); // the box goes
    const float x1 = XPixelToValue(m_ptClick[0].x), y1 = YPixelToValue(m_ptClick[0].y);
    const float x2 = XPixelToValue(to.x), y2 = YPixelToValue(to.y);
    m_fZoomX[0] = x1, m_fZoomX[1] = x2;
    m_fZoomY[0] = y1, m_fZoomY[1] = y2;
    ResetDisplayedDivisions(doc.m_displayedParams);
    if (!WideEnough(x1, x2) || !WideEnough(y1, y2)) return;
    m_fXMin = std::min(x1, x2);
    m_fXMax = std::max(x1, x2);
    m_fYMin = std::min(y1, y2);
    m_fYMax = std::max(y1, y2);
    doc.m_bZoomed = 1;
    doc.UpdateAllViews();
}

// --- Axis drag ---------------------------------------------------------------------------------

void CLbView::CompleteAxisDrag(Point lp)
{
    CLbDoc& doc = doc_;
    const bool xAxis = m_bOverXAxis != 0;
    if (!xAxis && !m_bOverYAxis) {
        // The pointer left the band during the drag: nothing to complete.
        m_bDragging = 0;
        return;
    }
    m_bDragging = 0;
    const int O = xAxis ? m_nDragX : m_nDragY;
    const int Q = xAxis ? lp.x : lp.y; // not clamped
    const int lo = xAxis ? m_nFrameLeft : m_nFrameBottom;
    const int hi = xAxis ? m_nFrameRight : m_nFrameTop;
    float& vMin = xAxis ? m_fXMin : m_fYMin;
    float& vMax = xAxis ? m_fXMax : m_fYMax;
    const bool reversed = (xAxis ? IsXAxisReversed(doc) : IsYAxisReversed(doc)) != 0;

    // Too short a drag is dropped.
    const double ratio = double(O - Q) / double(O + Q);
    if (O == Q || std::fabs(ratio) < 0.002) return;
    const int J = Zone(O, lo, hi), K = Zone(Q, lo, hi);
    const char kept = kKeptEdge[J][K];
    if (kept == 'm') {
        ShowViewMessage(4);
        return;
    }
    const double span = double(vMax) - vMin;
    if (kept == 'l') {
        // The value under O moves to Q about the left (bottom) edge. A release on that
        // edge leaves nothing to scale by: dropped like a short drag.
        if (Q == lo) return;
        const double factor = double(O - lo) / double(Q - lo);
        if (!reversed) vMax = float(vMin + factor * span);
        else vMin = float(vMax - factor * span);
    } else {
        if (Q == hi) return;
        const double factor = double(hi - O) / double(hi - Q);
        if (!reversed) vMin = float(vMax - factor * span);
        else vMax = float(vMin + factor * span);
    }
    ResetDisplayedDivisions(doc.m_displayedParams);
    doc.m_bZoomed = 1;
    doc.UpdateAllViews();
}

// --- Axis Options ------------------------------------------------------------------------------

void CLbView::EditAxisOptions(int axis)
{
    CLbDoc& doc = doc_;
    if (axis != 1 && axis != 2) return;
    if (doc.m_bBaselineMode || doc.m_bPointModifyMode) return;
    std::unique_ptr<COptionXBase> dlg = MakeAxisOptionsDialog();
    if (!dlg) return; // the dialog is not installed

    CAppSettings& s = g_appSettings;
    ParamSet& p = doc.m_presentParams;
    ParamSet& d = doc.m_displayedParams;
    const bool x = axis == 1;
    // One row per axis: where each per-axis member lives.
    int32_t& freeze = x ? p.m_bFreezeX : p.m_bFreezeY;
    float* range = x ? p.m_fFreezeX : p.m_fFreezeY;
    int32_t& grid = x ? s.g_bXGrid : s.g_bYGrid;
    int32_t& invert = x ? doc.m_bInvertX : doc.m_bInvertY;
    int32_t& titleOn = x ? p.m_bUserTitleX : p.m_bUserTitleY;
    std::string& title = x ? p.m_strTitleX : p.m_strTitleY;
    std::string& unit = x ? p.m_strUnitX : p.m_strUnitY;
    int32_t& style = x ? s.g_nXAxisLabelStyle : s.g_nYAxisLabelStyle;
    int32_t& longDiv = x ? p.m_nLongDivX : p.m_nLongDivY;
    int32_t& shortTicks = x ? p.m_nShortTicksX : p.m_nShortTicksY;

    dlg->m_nAxis = axis;
    dlg->m_bFreeze = freeze;
    dlg->m_fFrom = range[0];
    dlg->m_fTo = range[1];
    dlg->m_bGrid = grid;
    dlg->m_bInvert = invert;
    dlg->m_bTitleOn = titleOn;
    dlg->m_strTitle = title;
    dlg->m_strUnit = unit;
    dlg->m_nNumberStyle = style;
    dlg->m_nLongDivisions = longDiv;
    dlg->m_nShortTicks = shortTicks;
    dlg->m_bCurrentDensity = p.m_bCurrentDensity;
    dlg->m_fElectrodeArea = p.m_fElectrodeArea;
    dlg->m_bVsReference = s.g_bEvsRefElectrode;
    dlg->m_strReferenceElectrode = s.g_strRefElectrode;
    dlg->m_crGrid = s.g_clrGrid;
    dlg->m_crAxis = s.g_clrAxis;
    dlg->m_nGridLine = s.g_nGridLine;
    dlg->m_nAxisThickness = s.g_nAxisThickness;
    dlg->m_nYTitleRotation = s.g_nYTitleRotation;
    dlg->m_lfLabel = s.g_fontGraph[0];
    dlg->m_lfTitle = s.g_fontGraph[1];
    dlg->m_crLabel = s.g_clrFont[0];
    dlg->m_crTitle = s.g_clrFont[1];
    dlg->m_nLabelSize = s.g_nFontSize[0];
    dlg->m_nTitleSize = s.g_nFontSize[1];
    std::copy(std::begin(s.g_clrCustom), std::end(s.g_clrCustom), dlg->m_crCustom);

    if (dlg->DoModal() == platform::IDCANCEL) return;

    if (dlg->m_bFreeze != freeze) doc.m_bZoomed = 0;
    freeze = dlg->m_bFreeze;
    range[0] = dlg->m_fFrom;
    range[1] = dlg->m_fTo;
    grid = dlg->m_bGrid;
    invert = dlg->m_bInvert;
    titleOn = dlg->m_bTitleOn;
    title = dlg->m_strTitle.substr(0, 60);
    unit = dlg->m_strUnit.substr(0, 10);
    style = dlg->m_nNumberStyle;
    longDiv = dlg->m_nLongDivisions;
    shortTicks = dlg->m_nShortTicks;
    p.m_bCurrentDensity = dlg->m_bCurrentDensity;
    p.m_fElectrodeArea = dlg->m_fElectrodeArea;
    s.g_bEvsRefElectrode = dlg->m_bVsReference;
    s.g_strRefElectrode = dlg->m_strReferenceElectrode.substr(0, 32);
    s.g_clrGrid = dlg->m_crGrid;
    s.g_clrAxis = dlg->m_crAxis;
    s.g_nGridLine = dlg->m_nGridLine;
    s.g_nAxisThickness = dlg->m_nAxisThickness;
    s.g_nYTitleRotation = dlg->m_nYTitleRotation;
    s.g_fontGraph[0] = dlg->m_lfLabel;
    s.g_fontGraph[1] = dlg->m_lfTitle;
    s.g_clrFont[0] = dlg->m_crLabel;
    s.g_clrFont[1] = dlg->m_crTitle;
    s.g_nFontSize[0] = dlg->m_nLabelSize;
    s.g_nFontSize[1] = dlg->m_nTitleSize;
    std::copy(std::begin(dlg->m_crCustom), std::end(dlg->m_crCustom), s.g_clrCustom);

    // The displayed copies follow.
    d.m_bUserTitleX = p.m_bUserTitleX;
    d.m_bUserTitleY = p.m_bUserTitleY;
    std::copy(p.m_fFreezeX, p.m_fFreezeX + 2, d.m_fFreezeX);
    std::copy(p.m_fFreezeY, p.m_fFreezeY + 2, d.m_fFreezeY);
    d.m_bCurrentDensity = p.m_bCurrentDensity;
    d.m_strRefElectrode = s.g_strRefElectrode;
    doc.SaveConfiguration(0);
    if (!doc.m_bXyPlot && !doc.m_bPeakParamPlot && !doc.m_bSemilogPlot) {
        d.m_strTitleX = p.m_strTitleX;
        d.m_strUnitX = p.m_strUnitX;
        d.m_strTitleY = p.m_strTitleY;
        d.m_strUnitY = p.m_strUnitY;
    }

    const bool keepDisplay = doc.m_bZoomMode || doc.m_bManualResultsMode || doc.m_bXyPlot || doc.m_bPeakParamPlot ||
                             doc.m_bSemilogPlot || doc.m_bSpecialPlot;
    if (!keepDisplay) {
        if (p.m_nPointCount < 1) return;
        doc.m_bManualResultsMode = 0;
        doc.m_bResultsShown = 0;
        // The data selection on display goes into the present set (it stays as chosen).
        p.m_nDisplayMode = doc.m_nPlotKind;
        doc.PrepareDisplayData();
    }
    doc.m_bPlotReady = 1;
    doc.UpdateAllViews();
}

} // namespace qrx
