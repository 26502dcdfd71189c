// The drawing pass of CGraphRenderer: mapping, pens, brushes and fonts of the pass, the
// background and frame, and the curves drawn point by point.
#include "view/renderer/graph_renderer.h"
#include "platform/text/checked_number.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace qrx {

using namespace platform;

// One value serves every renderer in the program and DrawPointAt reads it for each point, so code
// that sets it has to put it back to 0, or curves drawn later would stay invisible (1) or take the
// fit pen (2).
int g_nPointDrawMode = 0;

namespace {

// A negative height asks GDI for a character height rather than a cell height. The sizes are
// multiplied by m_nFontScale before use, so -12 at the default scale of 25 becomes 300 logical
// units, 3% of the plot's height.
LogFont DefaultFont(int height, int weight)
{
    LogFont lf;
    lf.height = height;
    lf.weight = weight;
    lf.faceName = "Arial";
    return lf;
}

// a * b for the font scale, kept inside a sane range so that a corrupt setting cannot wrap.
int ScaleFontSize(int value, int scale)
{
    const int64_t v = static_cast<int64_t>(value) * scale;
    return static_cast<int>(std::clamp<int64_t>(v, -1000000, 1000000));
}

// Width steps from the settings, kept small enough that the products below cannot wrap.
int Step(int value) { return std::clamp(value, 0, 1000); }

// Products of the marker offsets, truncated toward zero.
int Off(double factor, int size) { return platform::TruncHeld<int>(factor * size); }

} // namespace

CGraphRenderer::CGraphRenderer()
    : m_lfLabel(DefaultFont(-12, FW_NORMAL)), m_lfTitle(DefaultFont(-14, FW_BOLD)),
      m_lfText(DefaultFont(-11, FW_NORMAL))
{}

void CGraphRenderer::SetPlotMapping(DeviceContext* dc, int orgX, int orgY, int width, int height)
{
    // The mode has to come first: GDI ignores window and viewport extents while a fixed mode such
    // as MM_TEXT is set.
    dc->SetMapMode(MM_ANISOTROPIC);
    dc->SetWindowOrg(0, 0);
    dc->SetWindowExt(10000, 10000);
    // The origin is the lower-left corner and the negative height turns Y up: with origin (50,
    // 450) and size 500 x 400, logical (10000, 10000) lands on device (550, 50).
    dc->SetViewportOrg(orgX, orgY);
    // A zero extent would be refused by the DC and leave the old mapping; keep one unit.
    dc->SetViewportExt(std::max(width, 1), -std::max(height, 1));
    // PrepareCurveStyle and DrawYAxis take the pane's proportions from these two; a caller that
    // sets up the mapping itself has to fill them, or shapes are worked out for 100 x 100.
    m_nDeviceWidth = std::max(width, 1);
    m_nDeviceHeight = std::max(height, 1);
}

void CGraphRenderer::CreateScaledFont(Font& font, const LogFont& lf)
{
    LogFont scaled = lf;
    scaled.height = ScaleFontSize(lf.height, m_nFontScale);
    scaled.width = ScaleFontSize(lf.width, m_nFontScale);
    font.DeleteObject();
    font.CreateFontIndirect(scaled);
}

// Makes the pass's objects from the options as they stand now, and saves what the DC held, which
// UpdateCurvePens and DeletePens select again before they delete anything.
void CGraphRenderer::CreatePens(DeviceContext* dc)
{
    if (m_bPrinting) m_nFontScale = 20;

    m_pPenBackground.CreatePen(PS_SOLID, 1, m_crBackground);
    m_pPenAxis.CreatePen(PS_SOLID, 10 * Step(m_nAxisWidth), m_crAxis);
    m_pPenTick.CreatePen(PS_SOLID, 6 * Step(m_nAxisWidth), m_crAxis);
    m_pPenThin.CreatePen(PS_SOLID, 1, m_crTitle);
    // Only a line curve needs this pen. Width 1 stays a hairline of one unit, while width 2 makes
    // 20 units; marker styles use m_pPenMarker instead.
    if (m_nCurveStyle == kStylePolyline)
        m_pPenCurve.CreatePen(PS_SOLID, m_nCurveWidth == 1 ? 1 : 10 * Step(m_nCurveWidth), m_crCurve);
    m_pPenMarker.CreatePen(PS_SOLID, 1, m_crCurve);
    m_pPenWork.CreatePen(PS_SOLID, 1, m_crWork);
    // Styles 0, 1 and unknown values get the dotted pen, though DrawYAxis draws style 0 as single
    // pixels without it. GDI gives dashes and dots only to pens one device unit wide, hence the
    // width 1.
    int gridStyle = PS_DOT;
    switch (m_nGridStyle) {
    case 2: gridStyle = PS_DASH; break;
    case 3: gridStyle = PS_DASHDOT; break;
    case 4: gridStyle = PS_DASHDOTDOT; break;
    case 5: gridStyle = PS_SOLID; break;
    default: break;
    }
    m_pPenGrid.CreatePen(gridStyle, 1, m_crGrid);
    m_pPenFit.CreatePen(PS_SOLID, 0, RGB(0, 63, 63));
    m_pBrushBackground.CreateSolidBrush(m_crBackground);
    m_pBrushFill.CreateSolidBrush(m_crCurve);

    CreateScaledFont(m_pFontLabel, m_lfLabel);
    CreateScaledFont(m_pFontTitle, m_lfTitle);
    LogFont titleY = m_lfTitle;
    // Angles are tenths of a degree. TitleFontY mirrors them under the flipped plot mapping, so
    // 2700 turns into 900, which reads from bottom to top.
    const int escapement = (m_bPrinting && m_nPrintYTitleDir == 0) ? 900 : 2700;
    titleY.escapement = escapement;
    titleY.orientation = escapement;
    CreateScaledFont(m_pFontTitleY, titleY);
    CreateScaledFont(m_pFontText, m_lfText);

    m_pOldPen = dc->SelectObject(m_pPenBackground);
    m_pOldBrush = dc->SelectObject(m_pBrushBackground);
    m_pOldFont = dc->SelectObject(m_pFontLabel);
}

void CGraphRenderer::FillBackground(DeviceContext* dc)
{
    dc->SetBkColor(m_crBackground);
    dc->SetBkMode(TRANSPARENT);
    dc->SelectObject(m_pBrushBackground);
    dc->SelectObject(m_pPenBackground);
    // Rectangle draws its edge with the selected pen, so the background pen is selected as well as
    // the brush; otherwise the plot would get a border.
    dc->Rectangle(0, 0, 10000, 10000);
}

void CGraphRenderer::DrawFrameBox(DeviceContext* dc)
{
    const int L = m_nFrameLeft, R = m_nFrameRight, B = m_nFrameBottom, T = m_nFrameTop;
    dc->SelectObject(m_pBrushBackground);
    dc->SelectObject(m_pPenBackground);
    dc->Rectangle(L, B, R, T);
    dc->SelectObject(m_pPenAxis);
    dc->MoveTo(R, B);
    dc->LineTo(L, B);
    dc->LineTo(L, T);
    dc->LineTo(R, T);
}

void CGraphRenderer::UpdateCurvePens(DeviceContext* dc)
{
    // GDI objects must not be deleted while a DC holds them, so the DC's old pen and brush go back
    // in first. No curve pen is selected when this method returns: PrepareCurveStyle has to follow
    // before the next curve is drawn.
    dc->SelectObject(m_pOldPen);
    dc->SelectObject(m_pOldBrush);
    m_pPenCurve.DeleteObject();
    m_pPenWork.DeleteObject();
    m_pPenMarker.DeleteObject();
    m_pBrushFill.DeleteObject();
    if (m_nCurveStyle == kStylePolyline)
        m_pPenCurve.CreatePen(PS_SOLID, m_nCurveWidth == 1 ? 1 : 10 * Step(m_nCurveWidth), m_crCurve);
    m_pPenMarker.CreatePen(PS_SOLID, 1, m_crCurve);
    m_pBrushFill.CreateSolidBrush(m_crCurve);
    dc->SelectObject(m_pBrushFill);
}

void CGraphRenderer::PrepareCurveStyle(DeviceContext* dc)
{
    // Markers are s logical units along the shorter device side, so square on the device.
    const int w = std::max(m_nDeviceWidth, 1);
    const int h = std::max(m_nDeviceHeight, 1);
    const int s = 15 * Step(m_nCurveWidth);
    // The longer side has more pixels per logical unit and so gets fewer units. Curve width 2 on
    // 800 x 400 gives s = 30, a half width of 15 and a half height of 30, both 1.2 pixels.
    if (w >= h) {
        m_nMarkerHalfHeight = s;
        m_nMarkerHalfWidth = static_cast<int>(static_cast<int64_t>(s) * h / w);
    } else {
        m_nMarkerHalfWidth = s;
        m_nMarkerHalfHeight = static_cast<int>(static_cast<int64_t>(s) * w / h);
    }
    const int style = m_bFourier ? kStylePolyline : m_nCurveStyle;
    const int a = m_nMarkerHalfWidth;
    const int b = m_nMarkerHalfHeight;
    Point* p = m_ptMarker;
    switch (style) {
    case kStyleTriangle:
    case kStyleFilledTriangle:
        // The offsets are 1 and 2 over the square root of 3, which puts the triangle's centre on
        // the data point; a half height of 30 gives -17 and 34.
        p[0] = {-a, Off(-0.57735, b)};
        p[1] = {a, Off(-0.57735, b)};
        p[2] = {0, Off(1.1547, b)};
        break;
    case kStyleStar:
        p[0] = {0, b};
        p[1] = {Off(-0.22875, a), Off(0.29375, b)};
        p[2] = {Off(-0.95625, a), Off(0.29375, b)};
        p[3] = {Off(-0.36625, a), Off(-0.12875, b)};
        p[4] = {Off(-0.5875, a), Off(-0.8125, b)};
        p[5] = {0, Off(-0.39125, b)};
        p[6] = {Off(0.5875, a), Off(-0.8125, b)};
        p[7] = {Off(0.36625, a), Off(-0.12875, b)};
        p[8] = {Off(0.95625, a), Off(0.29375, b)};
        p[9] = {Off(0.22875, a), Off(0.29375, b)};
        break;
    case kStyleFilledStar:
        // Only the tips, joined every second one, so the edges cross. The WINDING mode chosen
        // below fills the middle as well; ALTERNATE would leave the inner pentagon empty.
        p[0] = {0, b};
        p[1] = {Off(-0.5875, a), Off(-0.8125, b)};
        p[2] = {Off(0.95625, a), Off(0.29375, b)};
        p[3] = {Off(-0.95625, a), Off(0.29375, b)};
        p[4] = {Off(0.5875, a), Off(-0.8125, b)};
        break;
    case kStyleAsterisk:
        p[0] = {-a, 0};
        p[1] = {a, 0};
        p[2] = {Off(0.5, a), Off(0.866, b)};
        p[3] = {Off(-0.5, a), Off(-0.866, b)};
        p[4] = {Off(-0.5, a), Off(0.866, b)};
        p[5] = {Off(0.5, a), Off(-0.866, b)};
        break;
    default: break;
    }
    dc->SelectObject(style == kStylePolyline ? m_pPenCurve : m_pPenMarker);
    const bool filled = style == kStyleFilledCircle || style == kStyleFilledSquare || style == kStyleFilledDiamond ||
                        style == kStyleFilledTriangle || style == kStyleFilledStar;
    if (filled) {
        dc->SelectObject(m_pBrushFill);
        dc->SetPolyFillMode(WINDING);
    } else {
        dc->SetPolyFillMode(ALTERNATE);
    }
}

void CGraphRenderer::PlotPoint(DeviceContext* dc, float x, float y)
{
    const double xmin = m_fXMin, xmax = m_fXMax, ymin = m_fYMin, ymax = m_fYMax;
    const double xspan = xmax - xmin;
    const double yspan = ymax - ymin;
    // Allows for float rounding at the ends of the X range only: on 0 to 1, x = 1.0000005 is still
    // drawn. Y is tested exactly.
    const double t = std::fabs(xspan) * 1e-6;
    // Non-finite values and points outside the ranges are not drawn; they break a line
    // curve. An empty or non-finite range draws nothing rather than divide by it.
    const bool outside = !std::isfinite(x) || !std::isfinite(y) || !(xspan > 0) || !(yspan > 0) ||
                         !std::isfinite(xspan) || !std::isfinite(yspan) || x < xmin - t || x > xmax + t || y < ymin ||
                         y > ymax;
    if (outside) {
        // The break ends the piece so far, which may earn its collapsed-curve circle, and lifts
        // the pen so that no line is drawn across the gap. Markers are just skipped.
        if (m_nCurveStyle == kStylePolyline) {
            EndPolyline(dc);
            m_bPenUp = true;
        }
        return;
    }
    const int L = m_nFrameLeft, R = m_nFrameRight, B = m_nFrameBottom, T = m_nFrameTop;
    const int dy = platform::TruncHeld<int>((T - B) * (y - ymin) / yspan);
    const int dx = platform::TruncHeld<int>((R - L) * (x - xmin) / xspan);
    // With X from 0 to 1 in the frame 2000 to 9500, x = 0.2 gives dx = 1500 and lands on 3500, or
    // on 8000 when reversed.
    DrawPointAt(dc, m_bXReversed ? R - dx : L + dx, m_bYReversed ? T - dy : B + dy);
}

void CGraphRenderer::DrawPointAt(DeviceContext* dc, int x, int y)
{
    if (g_nPointDrawMode == 1) {
        dc->MoveTo(x, y);
        return;
    }
    Pen previous;
    const bool fitPen = g_nPointDrawMode == 2;
    if (fitPen) previous = dc->SelectObject(m_pPenFit);

    const int a = m_nMarkerHalfWidth;
    const int b = m_nMarkerHalfHeight;
    const Point* m = m_ptMarker;
    // Room for the star's ten corners and the first one repeated, since Polyline does not close a
    // figure; Polygon does.
    Point pts[11];
    switch (m_nCurveStyle) {
    case kStylePolyline:
        if (m_bPenUp) {
            // The previous piece has to be closed before the move, because EndPolyline may leave
            // the position at that piece's start and needs its point count.
            EndPolyline(dc);
            dc->MoveTo(x, y);
            m_bPenUp = false;
            m_ptLineStart = {x, y};
            m_nLinePoints = 1;
            m_bLineMoved = false;
        } else {
            dc->LineTo(x, y);
            ++m_nLinePoints;
            if (x != m_ptLineStart.x || y != m_ptLineStart.y) m_bLineMoved = true;
        }
        break;
    case kStylePixel: dc->SetPixel(x, y, m_crCurve); break;
    case kStyleCircle: dc->Arc(x - a, y - b, x + a, y + b, x - a, y, x - a, y); break;
    case kStyleFilledCircle: dc->Ellipse(x - a, y - b, x + a, y + b); break;
    case kStyleSquare:
        pts[0] = {x - a, y - b};
        pts[1] = {x - a, y + b};
        pts[2] = {x + a, y + b};
        pts[3] = {x + a, y - b};
        pts[4] = pts[0];
        dc->Polyline(pts, 5);
        break;
    case kStyleFilledSquare: FillWithBrush(dc, x - a, y - b, 2 * a, 2 * b); break;
    case kStyleDiamond:
    case kStyleFilledDiamond:
        pts[0] = {x, y - b};
        pts[1] = {x - a, y};
        pts[2] = {x, y + b};
        pts[3] = {x + a, y};
        pts[4] = pts[0];
        if (m_nCurveStyle == kStyleDiamond) dc->Polyline(pts, 5);
        else dc->Polygon(pts, 4);
        break;
    case kStyleTriangle:
    case kStyleFilledTriangle:
        for (int i = 0; i < 3; ++i) pts[i] = {x + m[i].x, y + m[i].y};
        pts[3] = pts[0];
        if (m_nCurveStyle == kStyleTriangle) dc->Polyline(pts, 4);
        else dc->Polygon(pts, 3);
        break;
    case kStyleStar:
        for (int i = 0; i < 10; ++i) pts[i] = {x + m[i].x, y + m[i].y};
        pts[10] = pts[0];
        dc->Polyline(pts, 11);
        break;
    case kStyleFilledStar:
        for (int i = 0; i < 5; ++i) pts[i] = {x + m[i].x, y + m[i].y};
        dc->Polygon(pts, 5);
        break;
    case kStylePlus:
        dc->MoveTo(x - a, y);
        dc->LineTo(x + a, y);
        dc->MoveTo(x, y + b);
        dc->LineTo(x, y - b);
        break;
    case kStyleCross:
        dc->MoveTo(x + a, y + b);
        dc->LineTo(x - a, y - b);
        dc->MoveTo(x - a, y + b);
        dc->LineTo(x + a, y - b);
        break;
    case kStyleAsterisk:
        for (int i = 0; i < 6; i += 2) {
            dc->MoveTo(x + m[i].x, y + m[i].y);
            dc->LineTo(x + m[i + 1].x, y + m[i + 1].y);
        }
        break;
    default: break;
    }
    // The fit pen serves this point only.
    if (fitPen) dc->SelectObject(previous);
}

void CGraphRenderer::EndPolyline(DeviceContext* dc)
{
    // Three points at least: a spectrum's bar is a line of two points that may have no height.
    const bool collapsed = m_nLinePoints >= 3 && !m_bLineMoved;
    // Cleared before the return, so a second call draws no second circle. A null dc only clears
    // the count. The caller has to end the last curve itself, as DeletePens does not.
    m_nLinePoints = 0;
    if (!collapsed || !dc) return;
    // Four marker sizes, at least a few pixels on any pane, round on the device.
    const int a = std::max(4 * m_nMarkerHalfWidth, 40);
    const int b = std::max(4 * m_nMarkerHalfHeight, 40);
    const int x = m_ptLineStart.x, y = m_ptLineStart.y;
    dc->Arc(x - a, y - b, x + a, y + b, x - a, y, x - a, y);
    dc->MoveTo(x, y);
}

void CGraphRenderer::FillWithBrush(DeviceContext* dc, int x, int y, int cx, int cy)
{
    const COLORREF background = dc->GetBkColor();
    dc->FillSolidRect(x, y, cx, cy, m_pBrushFill.Desc().color);
    dc->SetBkColor(background);
}

// Puts the DC's own objects back before deleting the pass's, which must not be selected at that
// moment. The saved objects themselves are not deleted.
void CGraphRenderer::DeletePens(DeviceContext* dc)
{
    dc->SelectObject(m_pOldPen);
    dc->SelectObject(m_pOldBrush);
    dc->SelectObject(m_pOldFont);
    for (Pen* p : {&m_pPenBackground, &m_pPenAxis, &m_pPenThin, &m_pPenTick, &m_pPenCurve, &m_pPenWork, &m_pPenMarker,
                   &m_pPenGrid, &m_pPenFit})
        p->DeleteObject();
    m_pBrushBackground.DeleteObject();
    m_pBrushFill.DeleteObject();
    for (Font* f : {&m_pFontLabel, &m_pFontTitle, &m_pFontTitleY, &m_pFontText}) f->DeleteObject();
}

} // namespace qrx
