// The plot view's mouse: every message screened in one order (fits and simulations first,
// then the views with mouse input of their own, then the two-dimensional plot), the plot
// mapping of client points, the frame and axis-band hits, the nearest data point, the
// cursors and the capture, and the cursor readout with its lock cross.
//
// Marks (the lock cross, the zoom box) are drawn with R2_NOT into the view's image and
// erased by drawing them again; ShowDrawing puts them on screen at once, and every paint
// forgets them (it clears m_bCursorMarkDrawn and m_nMoveCount).
#include <algorithm>
#include <cmath>
#include <memory>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "platform/gfx/recording_backend.h"
#include "platform/text/checked_number.h"
#include "platform/ui/ui_host.h"
#include "techniques/technique_id.h"
#include "view/plot/lb_view.h"

namespace qrx {

using platform::DeviceContext;
using platform::MouseMessage;
using platform::Point;

namespace {

// Index of the numerical font and of its colour in the settings' tables.
constexpr int kNumericalFont = 6;
constexpr int kNumericalColour = 5;

platform::LogFont NumericalFont(int scale)
{
    const LogFontRecord& rec = g_appSettings.g_fontGraph[kNumericalFont];
    platform::LogFont lf;
    const auto scaled = [scale](int v) { return int(std::clamp<long long>((long long)v * scale, -1000000, 1000000)); };
    lf.height = scaled(rec.lfHeight);
    lf.width = scaled(rec.lfWidth);
    lf.escapement = rec.lfEscapement;
    lf.orientation = rec.lfOrientation;
    lf.weight = rec.lfWeight;
    lf.italic = rec.lfItalic != 0;
    lf.underline = rec.lfUnderline != 0;
    lf.strikeOut = rec.lfStrikeOut != 0;
    lf.charSet = rec.lfCharSet;
    lf.faceName = rec.FaceName();
    return lf;
}

} // namespace

// --- Message entry -----------------------------------------------------------------------------

bool CLbView::OnMouseMessage(const platform::MouseEvent& e)
{
    // The pointer over the view takes the mode's cursor first (the circuit editor's place and
    // fit pictures, the rotation cursor); the handlers below may change it again.
    if (e.message != MouseMessage::ContextMenu && e.message != MouseMessage::MouseWheel) OnSetCursor();
    switch (e.message) {
    case MouseMessage::LButtonDown: OnLButtonDown(e.keys, e.point); return true;
    case MouseMessage::LButtonUp: OnLButtonUp(e.keys, e.point); return true;
    case MouseMessage::LButtonDblClk: OnLButtonDblClk(e.keys, e.point); return true;
    case MouseMessage::MouseMove: OnMouseMove(e.keys, e.point); return true;
    case MouseMessage::MouseWheel: OnMouseWheel(e.keys, e.wheelDelta, e.point); return true;
    case MouseMessage::RButtonDown: return OnRButtonDown(e.keys, e.point);
    case MouseMessage::RButtonUp: return OnRButtonUp(e.keys, e.point);
    case MouseMessage::RButtonDblClk: return OnRButtonDblClk(e.keys, e.point);
    case MouseMessage::ContextMenu: OnContextMenu(e.point); return true;
    }
    return false;
}

// --- Mapping and hits --------------------------------------------------------------------------

void CLbView::MapPlot(DeviceContext& dc) const
{
    dc.SetMapMode(platform::MM_ANISOTROPIC);
    dc.SetWindowOrg(0, 0);
    dc.SetWindowExt(10000, 10000);
    dc.SetViewportOrg(m_ptPlotOrg.x, m_ptPlotOrg.y);
    dc.SetViewportExt(std::max(m_szPlotExt.cx, 1), -std::max(m_szPlotExt.cy, 1));
}

Point CLbView::ClientToLogical(Point client) const
{
    // The same conversion as DPtoLP on a DC mapped by MapPlot.
    platform::RecordingBackend scratch;
    DeviceContext dc(scratch);
    MapPlot(dc);
    return dc.DPtoLP(client);
}

bool CLbView::IsInFrame(Point lp) const
{
    return lp.x >= m_nFrameLeft && lp.x < m_nFrameRight && lp.y >= m_nFrameBottom && lp.y < m_nFrameTop;
}

int CLbView::HitTestAxes(Point lp)
{
    const int L = m_nFrameLeft, R = m_nFrameRight, B = m_nFrameBottom, T = m_nFrameTop;
    m_bOverXAxis = (L < lp.x && lp.x < R && B - 500 < lp.y && lp.y < B - 1) ? 1 : 0;
    m_bOverYAxis = (B < lp.y && lp.y < T && L - 500 < lp.x && lp.x < L - 1) ? 1 : 0;
    return m_bOverXAxis ? 1 : m_bOverYAxis ? 2 : 0;
}

bool CLbView::AnyMouseMode() const
{
    return doc_.m_bZoomMode || doc_.m_bManualResultsMode || doc_.m_bBaselineMode || doc_.m_bPointModifyMode;
}

void CLbView::TrackAxisBands(Point lp)
{
    const int L = m_nFrameLeft, B = m_nFrameBottom;
    const int tech = doc_.m_presentParams.m_nTechnique;
    m_bOverXAxis = m_bOverYAxis = 0;
    if (AnyMouseMode() || tech == TECH_SECM || tech == TECH_SPC) return;
    if (L - 500 < lp.x && lp.x < L - 1) {
        m_bOverYAxis = 1;
        platform::SetCursor(platform::CursorShape::SizeNS);
    } else if (B - 500 < lp.y && lp.y < B - 1) {
        m_bOverXAxis = 1;
        platform::SetCursor(platform::CursorShape::SizeWE);
    }
}

int CLbView::NearestPointIndex(float v) const
{
    const ParamSet& d = doc_.m_displayedParams;
    const int limit = int(std::min<size_t>(doc_.m_pXDisp.size(), size_t(INT32_MAX)));
    const int first = std::clamp(d.m_nFirstIndex, 0, limit);
    const int last = std::clamp(d.m_nLastIndex, first, limit);
    if (last <= first) return -1;
    const float* x = doc_.m_pXDisp.data();
    const bool above = x[first] - v >= 0;
    int i = first;
    while (i < last) {
        const float diff = x[i] - v;
        if (above ? diff < 0 : diff > 0) break;
        ++i;
    }
    if (i == last) {
        // Nothing on the other side of v: the nearer end. Beyond the last point that is the
        // last point; before the first point the first (not the far end of the data).
        return std::fabs(x[first] - v) < std::fabs(x[last - 1] - v) ? first : last - 1;
    }
    if (i != first && std::fabs(x[i - 1] - v) <= std::fabs(x[i] - v)) --i;
    return i;
}

bool CLbView::PlotScreenedOut() const
{
    const CLbDoc& doc = doc_;
    return doc.m_bRunning || !doc.m_bPlotReady || doc.m_displayedParams.m_nPointCount < 1 || doc.m_nPlotMode == 2 ||
           doc.m_nPlotMode == 3;
}

// --- Left button -------------------------------------------------------------------------------

void CLbView::OnLButtonDown(unsigned, Point client)
{
    CLbDoc& doc = doc_;
    const int tech = doc.m_presentParams.m_nTechnique;
    if (doc.m_bCvFitRunning) return;
    if (tech == TECH_SECM && doc.m_nPlotKind == 8 && !m_bPrinting) {
        if (m_mouseHooks.surfacePress) m_mouseHooks.surfacePress(client);
        return;
    }
    if (tech == TECH_SPC) return; // swallowed
    if (g_bSimToolbarShown) {
        if (m_mouseHooks.circuitNotice) m_mouseHooks.circuitNotice(0, client);
        doc.UpdateAllViews();
        return;
    }
    if (InPlot3DState()) {
        if (m_mouseHooks.plot3DPress) m_mouseHooks.plot3DPress({client.x + 16, client.y + 16});
        return;
    }
    if (PlotScreenedOut()) return;
    const Point lp = ClientToLogical(client);
    if (doc.m_bZoomMode) {
        // A box starts only inside the frame.
        if (!IsInFrame(lp)) return;
        m_bDragging = 1;
        m_ptClick[0] = lp;
        m_ptDown = lp;
        return;
    }
    if (AnyMouseMode()) {
        // The marking modes start their drags in the frame.
        if (!IsInFrame(lp) || !surface_) return;
        std::unique_ptr<DeviceContext> dc = surface_->GetDC();
        MapPlot(*dc);
        MarkPress(*dc, lp);
        dc.reset();
        surface_->ShowDrawing();
        return;
    }
    if (m_bOverXAxis) {
        m_bDragging = 1;
        m_nDragX = lp.x;
    }
    if (m_bOverYAxis) {
        m_bDragging = 1;
        m_nDragY = lp.y;
    }
}

void CLbView::OnLButtonUp(unsigned, Point client)
{
    CLbDoc& doc = doc_;
    const int tech = doc.m_presentParams.m_nTechnique;
    if (doc.m_bCvFitRunning) return;
    if (tech == TECH_SPC) return; // swallowed
    if (g_bSimToolbarShown) {
        if (m_mouseHooks.circuitNotice) m_mouseHooks.circuitNotice(1, client);
        doc.UpdateAllViews();
        return;
    }
    if (PlotScreenedOut() || !m_bDragging) return;
    const Point lp = ClientToLogical(client);
    if (doc.m_bPointModifyMode || doc.m_bBaselineMode || doc.m_bManualResultsMode) {
        if (!surface_) {
            m_bDragging = 0;
            return;
        }
        std::unique_ptr<DeviceContext> dc = surface_->GetDC();
        MapPlot(*dc);
        if (doc.m_bPointModifyMode) PointMoveRelease(*dc, lp);
        else if (doc.m_bBaselineMode) BaselineRelease(*dc, lp);
        else if (doc.m_displayedParams.m_nTechnique == TECH_IMP) SemicircleRelease(*dc, lp);
        else MarkRelease(*dc, lp);
        dc.reset();
        surface_->ShowDrawing();
        return;
    }
    if (doc.m_bZoomMode) {
        if (!surface_) {
            m_bDragging = 0;
            return;
        }
        std::unique_ptr<DeviceContext> dc = surface_->GetDC();
        MapPlot(*dc);
        CompleteZoom(*dc, lp);
        dc.reset();
        surface_->ShowDrawing();
        return;
    }
    CompleteAxisDrag(lp);
}

void CLbView::OnLButtonDblClk(unsigned, Point client)
{
    CLbDoc& doc = doc_;
    if (g_nCvFitDepth > 0) return;
    // A run in progress switches its live plot on this request.
    g_bPlotToggleRequest = 1;
    const int tech = doc.m_presentParams.m_nTechnique;
    if (g_bSimToolbarShown) {
        if (m_mouseHooks.circuitNotice) m_mouseHooks.circuitNotice(3, client);
        doc.UpdateAllViews();
        return;
    }
    if (InPlot3DState()) {
        if (m_mouseHooks.plot3DDblClk) m_mouseHooks.plot3DDblClk({client.x + 16, client.y + 16});
        doc.UpdateAllViews();
        return;
    }
    if (tech == TECH_SECM && doc.m_nPlotKind == 8 && !m_bPrinting) {
        if (m_mouseHooks.surfacePress) m_mouseHooks.surfacePress(client);
        if (m_mouseHooks.surfaceSelect) m_mouseHooks.surfaceSelect({client.x + 16, client.y + 16});
        doc.UpdateAllViews();
        return;
    }
    if (PlotScreenedOut()) return;
    const Point lp = ClientToLogical(client);
    const int axis = HitTestAxes(lp);
    if (axis == 1 || axis == 2) {
        EditAxisOptions(axis);
        return;
    }
    if (IsInFrame(lp) && m_insertTextAt) m_insertTextAt(lp);
}

// --- Right button and wheel --------------------------------------------------------------------

bool CLbView::OnRButtonDblClk(unsigned, Point)
{
    if (g_nCvFitDepth > 0) return true;
    g_bPlotToggleRequest = 0;
    return false;
}

bool CLbView::OnRButtonDown(unsigned, Point) { return doc_.m_presentParams.m_nTechnique == TECH_SPC; }

bool CLbView::OnRButtonUp(unsigned, Point)
{
    // Swallowed here, no context menu opens.
    return doc_.m_bCvFitRunning || doc_.m_presentParams.m_nTechnique == TECH_SPC;
}

int CLbView::OnMouseWheel(unsigned, int delta, Point)
{
    CLbDoc& doc = doc_;
    const int tech = doc.m_presentParams.m_nTechnique;
    if (tech == TECH_SECM && doc.m_nPlotKind == 8 && !m_bPrinting) {
        if (m_mouseHooks.surfaceWheel && m_mouseHooks.surfaceWheel(delta)) doc.UpdateAllViews();
    } else if (InPlot3DState()) {
        if (m_mouseHooks.plot3DWheel) m_mouseHooks.plot3DWheel(delta);
        doc.UpdateAllViews();
    }
    return 1;
}

// --- Mouse move --------------------------------------------------------------------------------

void CLbView::OnMouseMove(unsigned keys, Point client)
{
    CLbDoc& doc = doc_;
    const ParamSet& p = doc.m_presentParams;
    const int tech = p.m_nTechnique;
    if (doc.m_bCvFitRunning || doc.m_bCvSimRequested || (g_bImpFitRunning && doc.m_bCircuitEditorOn)) {
        platform::SetCursor(platform::CursorShape::Wait);
        return;
    }
    const bool leftOnly = keys == platform::MK_LBUTTON;
    if (tech == TECH_SECM && doc.m_nPlotKind == 8 && !m_bPrinting) {
        if (m_mouseHooks.surfaceMove && m_mouseHooks.surfaceMove(client, leftOnly)) doc.UpdateAllViews();
        return;
    }
    if (tech == TECH_IMP && doc.m_bCircuitEditorOn) {
        if (g_nCvFitDepth > 0) return;
        if (m_mouseHooks.circuitNotice && m_mouseHooks.circuitNotice(2, client)) doc.UpdateAllViews();
        return;
    }
    if (InPlot3DState()) {
        // The plot works with the pointer moved by (16, 16), as for its double click.
        if (m_mouseHooks.plot3DMove && m_mouseHooks.plot3DMove({client.x + 16, client.y + 16}, leftOnly))
            doc.UpdateAllViews();
        return;
    }
    if (doc.m_bRunning || !doc.m_bPlotReady) {
        if (surface_) surface_->ReleaseCapture();
        m_bMouseCaptured = 0;
        platform::SetCursor(platform::CursorShape::Arrow);
        return;
    }
    if (doc.m_displayedParams.m_nPointCount < 1 || doc.m_nPlotMode == 2 || doc.m_nPlotMode == 3) return;
    if (!surface_) return;

    std::unique_ptr<DeviceContext> dc = surface_->GetDC();
    MapPlot(*dc);
    UpdateCursorReadout(*dc, dc->DPtoLP(client));
    dc.reset();
    surface_->ShowDrawing();
}

void CLbView::DrawCross(DeviceContext& dc, Point c) const
{
    const int h = platform::TruncHeld<int>(m_fAspect * 100.0f);
    dc.MoveTo(c.x - 100, c.y);
    dc.LineTo(c.x + 100, c.y);
    dc.MoveTo(c.x, c.y - h);
    dc.LineTo(c.x, c.y + h);
}

void CLbView::UpdateCursorReadout(DeviceContext& dc, Point lp)
{
    CLbDoc& doc = doc_;
    const ParamSet& p = doc.m_presentParams;
    const bool lock = g_appSettings.g_bCursorLocked != 0;

    // The Numerical font (scaled), the background brush, the Numerical colour.
    const platform::Font font(NumericalFont(m_nFontScale));
    const platform::Font oldFont = dc.SelectObject(font);
    const platform::COLORREF background = g_appSettings.g_clrBackground;
    const platform::Brush brush(background);
    const platform::Brush oldBrush = dc.SelectObject(brush);
    dc.SetTextColor(g_appSettings.g_clrFont[kNumericalColour]);
    dc.SetTextAlign(platform::TA_LEFT | platform::TA_TOP);
    dc.SetBkMode(platform::OPAQUE);
    dc.SetBkColor(background);
    platform::TextMetrics tm;
    dc.GetTextMetrics(&tm);
    m_nLineHeight = tm.tmHeight + 3 * tm.tmExternalLeading;

    TrackAxisBands(lp);
    m_bCursorInFrame = IsInFrame(lp) ? 1 : 0;
    if (m_bCursorInFrame) {
        const bool ownInput = doc.m_displayedParams.m_nTechnique == TECH_SECM ||
                              (p.m_nTechnique == TECH_SPC && doc.m_nPlotKind >= 1);
        if (!ownInput) {
            // Taken again when a menu or a dialog ended it meanwhile.
            if (!m_bMouseCaptured || !surface_->HasCapture()) {
                surface_->SetCapture();
                m_bMouseCaptured = 1;
            }
            if (AnyMouseMode()) platform::SetCursor(platform::CursorShape::UpArrow);
            else if (lock) platform::SetCursor(platform::CursorShape::None);
            else platform::SetCursor(platform::CursorShape::Cross);
        }
        float X = XPixelToValue(lp.x);
        float Y = YPixelToValue(lp.y);
        float F = 0.0f;
        bool show = true;
        if ((lock || doc.m_bPointModifyMode) && !m_bDragging) {
            if (m_nMoveCount < 2) {
                // The first two moves after a paint show nothing.
                ++m_nMoveCount;
                show = false;
            } else {
                const int i = NearestPointIndex(X);
                if (i >= 0) {
                    const float xi = doc.m_pXDisp[size_t(i)];
                    const float yi = size_t(i) < doc.m_pYDisp.size() ? doc.m_pYDisp[size_t(i)] : 0.0f;
                    m_ptClick[3] = {XValueToPixel(xi), YValueToPixel(yi)};
                    dc.SetROP2(platform::R2_NOT);
                    if (m_bCursorMarkDrawn) DrawCross(dc, m_ptDown);
                    DrawCross(dc, m_ptClick[3]);
                    dc.SetROP2(platform::R2_COPYPEN);
                    m_ptDown = m_ptClick[3];
                    m_bCursorMarkDrawn = 1;
                    if (lock) {
                        X = xi;
                        Y = yi;
                        F = size_t(i) < doc.m_pXRaw.size() ? doc.m_pXRaw[size_t(i)] : 0.0f;
                    }
                }
            }
        }
        if (show) {
            const std::string text = ReadoutText(X, Y, F);
            dc.TextOut(100, m_nLineHeight, text);
            m_nReadoutLength = std::max(m_nReadoutLength, int(text.size()));
        }
    } else {
        if (!m_bDragging && m_bCursorMarkDrawn) {
            dc.SetROP2(platform::R2_NOT);
            DrawCross(dc, m_ptDown);
            dc.SetROP2(platform::R2_COPYPEN);
            m_bCursorMarkDrawn = 0;
        }
        if (!m_bDragging) {
            surface_->ReleaseCapture();
            m_bMouseCaptured = 0;
        }
        if (!m_bOverXAxis && !m_bOverYAxis) platform::SetCursor(platform::CursorShape::Arrow);
        // Blank the readout.
        const int right = (m_nReadoutLength - 3) * tm.tmAveCharWidth + 3 * tm.tmMaxCharWidth + 100;
        dc.FillSolidRect(platform::Rect{100, m_nLineHeight, right, 0}, background);
        m_nReadoutLength = 0;
    }
    dc.SelectObject(oldFont);
    dc.SelectObject(oldBrush);

    // The rubber band of the active mode follows.
    if (doc.m_bZoomMode && m_bDragging) MoveZoomBox(dc, lp);
    else if (m_bDragging && (doc.m_bManualResultsMode || doc.m_bBaselineMode || doc.m_bPointModifyMode))
        MarkMove(dc, lp);
}

} // namespace qrx
