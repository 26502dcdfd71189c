// CSurfacePlot: mapping into the device context, box tables, projection, draw order, axis
// layout and the operations the plot view drives (turning, zooming, picking).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "platform/text/checked_number.h"
#include "plot3d/surface_plot.h"

namespace qrx {

using platform::Point;

namespace {

// Offset t x e truncated toward zero, or 0 when the product is not a finite number.
int Offset(float t, float e)
{
    const float v = t * e;
    // The product is tested rather than the factors, because an infinite distance times a step of
    // 0 gives NaN, which must not reach the conversion.
    return std::isfinite(v) ? platform::TruncHeld<int>(v) : 0;
}

// Per-unit step of an edge of length `delta` over `range` data units: 0 for a range of 0 (a
// flat window puts every node at the start of that edge).
float PerUnit(int delta, float range)
{
    // A negative, infinite or NaN range gives 0 too; the first comparison is false for NaN.
    return range > 0.0f && std::isfinite(range) ? static_cast<float>(delta) / range : 0.0f;
}

} // namespace

// Maps the window onto 10000 by 10000 logical units with y upwards, then derives the font, the
// plot rectangle and the box tables from its size. The tables are rebuilt on each call, while the
// projected nodes are redone just when the size differs from the last one mapped.
void CSurfacePlot::SetupMapping(platform::DeviceContext& dc)
{
    platform::Rect rc = m_rcWindow;
    if (m_bPrinting) {
        const int horzRes = dc.GetDeviceCaps(platform::HORZRES);
        const int horzSize = dc.GetDeviceCaps(platform::HORZSIZE);
        const int vertSize = dc.GetDeviceCaps(platform::VERTSIZE);
        // Height in printer pixels of the printable area, worked out from the horizontal
        // resolution: 4800 pixels over 200 mm and a height of 280 mm give 6720. Without a
        // horizontal size the device's own vertical resolution is used.
        const int printable = horzSize > 0 ? horzRes * vertSize / horzSize : dc.GetDeviceCaps(platform::VERTRES);
        const int width = rc.right - rc.left, height = rc.bottom - rc.top;
        if (width != 0) {
            // The window is stretched to the full printable width, so a width of 800 on 4800
            // pixels is scaled by 6. The position is scaled along with the size.
            const double sx = static_cast<double>(horzRes) / width;
            rc.left = platform::TruncHeld<int>(rc.left * sx);
            rc.right = platform::TruncHeld<int>(rc.right * sx);
        }
        if (height != 0) {
            const double sy = static_cast<double>(printable) / height;
            rc.top = platform::TruncHeld<int>(rc.top * sy);
            rc.bottom = platform::TruncHeld<int>(rc.bottom * sy);
        }
    }
    // An empty window still maps onto one device unit, so that no scale divides by zero.
    const int w = std::max(1, std::abs(rc.right - rc.left));
    const int h = std::max(1, std::abs(rc.bottom - rc.top));
    // A window of 800 by 400 gives an aspect of 2 and scales of 12.5 and 25 logical units per
    // pixel, which DeviceToLogical uses to undo the mapping.
    m_fAspect = static_cast<float>(w) / static_cast<float>(h);
    m_fScaleX = 10000.0f / static_cast<float>(w);
    m_fScaleY = 10000.0f / static_cast<float>(h);

    // The mode comes first, because the extents have no effect in the fixed mapping modes. The
    // origin at the bottom and the negative height make y grow upwards.
    dc.SetMapMode(platform::MM_ANISOTROPIC);
    dc.SetWindowExt(10000, 10000);
    dc.SetViewportOrg(0, h);
    dc.SetViewportExt(w, -h);

    // Needs m_fAspect, so it must follow the scale computation.
    InitLabelFont();
    platform::TextMetrics tm;
    dc.GetTextMetrics(&tm);
    m_nHalfTextHeight = tm.tmHeight / 2;

    if (w > h) {
        m_nPlotLeft = 2500;
        // Dividing by the aspect makes the plot area square on the device: at 800 by 400 the right
        // edge is 6500, and both 4000 units across and 8000 units up cover 320 pixels.
        m_nPlotRight = 2500 + platform::TruncHeld<int>(8000.0f / m_fAspect);
        m_nPlotBottom = 1500;
        m_nPlotTop = 9500;
    } else {
        m_nPlotLeft = 2500;
        m_nPlotRight = 8500;
        m_nPlotBottom = platform::TruncHeld<int>(2000.0f / m_fAspect);
        m_nPlotTop = m_nPlotBottom + platform::TruncHeld<int>(6000.0f / m_fAspect);
    }
    BuildBoxTables();

    dc.SetTextColor(platform::RGB(63, 63, 63));
    dc.SetTextAlign(platform::TA_LEFT | platform::TA_TOP);

    if (w != m_nMappedWidth || h != m_nMappedHeight) {
        m_nMappedWidth = w;
        m_nMappedHeight = h;
        m_bRecompute = 1;
    }
}

// Fills m_logFont, the template that the drawing steps copy fonts from after changing its face or
// escapement. It selects nothing into the device context.
void CSurfacePlot::InitLabelFont()
{
    platform::LogFont lf;
    lf.height = -10;
    lf.width = 0;
    lf.escapement = 0;
    lf.orientation = 0;
    lf.weight = 800;
    lf.italic = false;
    lf.underline = false;
    lf.strikeOut = false;
    lf.charSet = 0;
    lf.outPrecision = 3;    // stroke
    lf.clipPrecision = 2;   // stroke
    lf.quality = 1;         // draft
    lf.pitchAndFamily = 34; // variable pitch, Swiss
    lf.faceName = "Arial Narrow";
    // The negative sign asks for character height rather than cell height. Following the aspect
    // ties the text size to the window width: aspect 2 gives -300 units. The width stays 0, which
    // lets the system choose the natural one.
    lf.height *= platform::TruncHeld<int>(m_fAspect * 15);
    lf.width *= 15;
    m_logFont = lf;
}

// Fills the corner tables for the 17 azimuth steps 0 to 16. Eight key views are written out and
// the steps between are interpolated. All coordinates derive from the plot rectangle, so
// SetupMapping must have set it.
void CSurfacePlot::BuildBoxTables()
{
    const int X0 = m_nPlotLeft, X1 = m_nPlotRight, Y0 = m_nPlotBottom, Y1 = m_nPlotTop;
    // a and b are thirds of the plot's width and height, and the rest are fractions of them. A
    // plot from 2500 to 6500 by 1500 to 9500 gives a = 1333, b = 2666, c = 531, f = 265 and h =
    // 666.
    const int a = platform::TruncHeld<int>((X1 - X0) / 3.0);
    const int b = platform::TruncHeld<int>((Y1 - Y0) / 3.0);
    const int c = platform::TruncHeld<int>((a + b) * 0.133f);
    const int f = c / 2, h = a / 2, d = 2 * b, u = c / 10, v = 3 * b / 2, m = (X0 + X1) / 2;

    struct Key {
        int step;
        // Floor corners at the start and end of Y, then the top corners above the end and above
        // the start. DrawBox, Project and LayoutAxes rely on this order.
        Point xmin[4], xmax[4];
    };
    const Key keys[] = {
        {0,
         {{X0 + f, Y0}, {X0 + h + c, Y0 + b + c}, {X0 + h + c, Y1}, {X0, Y0 + d}},
         {{X1 - h, Y0}, {X1 - f, Y0 + b + c}, {X1, Y1}, {X1 - h, Y0 + d}}},
        {4,
         {{X0 + f, Y0 + b + c}, {X1 - h - c, Y0 + b + c}, {X1 - h - c, Y1}, {X0, Y1}},
         {{X0 + h, Y0}, {X1 - f, Y0}, {X1, Y0 + d}, {X0 + h, Y0 + d}}},
        {6,
         {{m - u, Y1 - v}, {X1 - f, Y0 + b}, {X1, Y1 + f - b}, {m - u, Y1}},
         {{X0 + f, Y0 + b - f}, {m + u, Y0}, {m + u, Y0 + b}, {X0, Y1 + f - b + 1000}}},
        {8,
         {{X1 - f, Y0 + b + c}, {X1 - h, Y0}, {X1 - h, Y0 + d}, {X1, Y1}},
         {{X0 + h + c, Y0 + b + c}, {X0 + f, Y0}, {X0, Y0 + d}, {X0 + h + c, Y1}}},
        {10,
         {{X1 - f, Y0 + b}, {m + u, Y0}, {m + u, Y0 + b}, {X1, Y1 + f - b + 1000}},
         {{m - u, Y1 - v}, {X0 + f, Y0 + b - f}, {X0, Y1 + f - b}, {m - u, Y1}}},
        {12,
         {{X1 - f, Y0}, {X0 + h, Y0}, {X0 + h, Y0 + d}, {X1, Y0 + d}},
         {{X1 - h - c, Y0 + b + c}, {X0 + f, Y0 + b + c}, {X0, Y1}, {X1 - h - c, Y1}}},
        {14,
         {{m + u, Y0}, {X0 + f, Y0 + b - f}, {X0, Y1 + f - b + 1000}, {m + u, Y0 + b}},
         {{X1 - f, Y0 + b}, {m - u, Y1 - v}, {m - u, Y1}, {X1, Y1 + f - b + 1000}}},
        {16,
         {{X0 + h, Y0}, {X0 + f, Y0 + b + c}, {X0, Y1}, {X0 + h, Y0 + d}},
         {{X1 - f, Y0}, {X1 - h - c, Y0 + b + c}, {X1 - h - c, Y1}, {X1, Y0 + d}}},
    };
    const int e = 0; // only the elevation row in use is built
    for (const Key& key : keys) {
        for (int p = 0; p < 4; ++p) {
            m_ptBoxXMin[e][key.step][p] = key.xmin[p];
            m_ptBoxXMax[e][key.step][p] = key.xmax[p];
        }
        // The fifth point repeats the first, so the outline of a face closes.
        m_ptBoxXMin[e][key.step][4] = key.xmin[0];
        m_ptBoxXMax[e][key.step][4] = key.xmax[0];
    }
    // Step 2 is the midpoint of steps 0 and 4, and steps 1 and 3 are midpoints around it.
    InterpolateBoxTables(0, 4);
    // The even steps from 4 on are all keys, so each call fills the one odd step between its ends,
    // such as 5 between 4 and 6.
    for (int s = 4; s < 16; s += 2) InterpolateBoxTables(s, s + 2);
}

// Writes the step midway between two finished ones, then does the same for each half until
// neighbours touch. For 0 and 4 that is 2 first, then 1 and 3, so the middle has to be stored
// before the recursive calls.
void CSurfacePlot::InterpolateBoxTables(int first, int last)
{
    if (first < 0 || last >= kAzimuthSteps || last - first < 2) return;
    const int mid = (first + last) / 2;
    const int e = 0;
    for (int p = 0; p < 5; ++p) {
        const Point a0 = m_ptBoxXMin[e][first][p], a1 = m_ptBoxXMin[e][last][p];
        const Point b0 = m_ptBoxXMax[e][first][p], b1 = m_ptBoxXMax[e][last][p];
        m_ptBoxXMin[e][mid][p] = {a0.x + (a1.x - a0.x) / 2, a0.y + (a1.y - a0.y) / 2};
        m_ptBoxXMax[e][mid][p] = {b0.x + (b1.x - b0.x) / 2, b0.y + (b1.y - b0.y) / 2};
    }
    InterpolateBoxTables(first, mid);
    InterpolateBoxTables(mid, last);
}

// Places each grid node in the drawn box by three interpolations: along the four X edges to a
// slice C, along Y in that slice to a start point P and an end point Q, and from P to Q by the
// value. Nodes outside the window are reset, and a window under 2 points on an axis leaves the
// previous nodes in place.
void CSurfacePlot::Project()
{
    if (m_nWinEnd[0] - m_nWinFirst[0] < 2 || m_nWinEnd[1] - m_nWinFirst[1] < 2) return;
    for (int i = 0; i < m_nSize[0]; ++i)
        for (int j = 0; j < m_nSize[1]; ++j) m_ptNode[i][j] = {};

    const int az = m_nAzimuth, el = m_nElevation;
    Point A[4], B[4];
    for (int k = 0; k < 4; ++k) {
        A[k] = m_ptBoxXMin[el][az][k];
        B[k] = m_ptBoxXMax[el][az][k];
    }
    // Swapping corners 1 and 3 exchanges the depth edge with the upright one, so Y runs upwards
    // and the value runs in depth. This has to agree with m_nAxisOf in Recompute, or the labels
    // would name the wrong axes.
    if (m_nOrientation == 1) {
        std::swap(A[1], A[3]);
        std::swap(B[1], B[3]);
    }
    float ex[4], ey[4];
    for (int k = 0; k < 4; ++k) {
        ex[k] = PerUnit(B[k].x - A[k].x, m_fWinRange[0]);
        ey[k] = PerUnit(B[k].y - A[k].y, m_fWinRange[0]);
    }
    const bool revX = AxisReversed(0), revY = AxisReversed(1), revZ = AxisReversed(2);
    const int i0 = std::max(0, m_nWinFirst[0]), i1 = std::min(m_nSize[0], m_nWinEnd[0]);
    const int j0 = std::max(0, m_nWinFirst[1]), j1 = std::min(m_nSize[1], m_nWinEnd[1]);
    for (int i = i0; i < i1; ++i) {
        const float t = m_fAxisX[i] - m_fWinMin[0];
        Point C[4];
        for (int k = 0; k < 4; ++k) {
            const int dx = Offset(t, ex[k]), dy = Offset(t, ey[k]);
            // A reversed axis measures the same distance back from the far end instead of forward
            // from the near one.
            C[k] = revX ? Point{B[k].x - dx, B[k].y - dy} : Point{A[k].x + dx, A[k].y + dy};
        }
        // The steps are taken per slice, since perspective changes the edge length with X. Edge
        // ends at 3000 and 4000 over a range of 10 give 100 per unit, so a point 2.5 units along
        // lies at 3250.
        const float e01x = PerUnit(C[1].x - C[0].x, m_fWinRange[1]), e01y = PerUnit(C[1].y - C[0].y, m_fWinRange[1]);
        const float e32x = PerUnit(C[2].x - C[3].x, m_fWinRange[1]), e32y = PerUnit(C[2].y - C[3].y, m_fWinRange[1]);
        for (int j = j0; j < j1; ++j) {
            // P is where the value edge starts and Q where it ends, for this X and Y. Both follow
            // the same Y reversal, so the edge between them stays parallel to the slice's sides in
            // index order.
            const float s = m_fAxisY[j] - m_fWinMin[1];
            Point P, Q;
            if (revY) {
                P = {C[1].x - Offset(s, e01x), C[1].y - Offset(s, e01y)};
                Q = {C[2].x - Offset(s, e32x), C[2].y - Offset(s, e32y)};
            } else {
                P = {C[0].x + Offset(s, e01x), C[0].y + Offset(s, e01y)};
                Q = {C[3].x + Offset(s, e32x), C[3].y + Offset(s, e32y)};
            }
            const float v = m_fGrid[i][j];
            if (!std::isfinite(v)) {
                m_ptNode[i][j] = P; // no value: on the floor
                continue;
            }
            const float ezx = PerUnit(Q.x - P.x, m_fWinRange[2]), ezy = PerUnit(Q.y - P.y, m_fWinRange[2]);
            const float z = v - m_fWinMin[2];
            m_ptNode[i][j] = revZ ? Point{Q.x - Offset(z, ezx), Q.y - Offset(z, ezy)}
                                  : Point{P.x + Offset(z, ezx), P.y + Offset(z, ezy)};
        }
    }
    // The cells copy node positions, so they must be rebuilt after the nodes.
    BuildCells();
    ChooseDrawOrder();
}

// The cell of node (i, j) joins it to the neighbours at i - 1 and j + 1, with the diagonal one as
// corner 3. Where a neighbour is outside the window its corner stays on the node itself, so a
// first-column cell shrinks to the line from (i, j) to (i, j + 1).
void CSurfacePlot::BuildCells()
{
    if (m_nWinEnd[0] - m_nWinFirst[0] < 2 || m_nWinEnd[1] - m_nWinFirst[1] < 2) return;
    const int i0 = std::max(0, m_nWinFirst[0]), i1 = std::min(m_nSize[0], m_nWinEnd[0]);
    const int j0 = std::max(0, m_nWinFirst[1]), j1 = std::min(m_nSize[1], m_nWinEnd[1]);
    for (int i = i0; i < i1; ++i)
        for (int j = j0; j < j1; ++j) {
            Point* cell = m_ptCell[i][j];
            for (int p = 0; p < 4; ++p) cell[p] = m_ptNode[i][j];
            const bool left = i > m_nWinFirst[0], up = j < m_nWinEnd[1] - 1;
            if (left) cell[0] = m_ptNode[i - 1][j];
            if (up) cell[2] = m_ptNode[i][j + 1];
            if (left && up) cell[3] = m_ptNode[i - 1][j + 1];
            cell[4] = cell[0];
        }
}

// Picks the sweep directions that make DrawSurface paint far cells first. Plain axes in
// orientation 0 at azimuth 0 use row 0, band 0 and get 1: Y falls because its end lies at the
// back. At azimuth 6 the same row gives 0.
void CSurfacePlot::ChooseDrawOrder()
{
    // Rows: orientation 0 with (fx, fy) = 00, 01, 10, 11; then orientation 1 with fx 0, 1.
    // Columns: azimuth bands 0..4, 5..7, 8..12, 13..16.
    static constexpr int kOrder[6][4] = {
        {1, 0, 2, 3}, {0, 1, 3, 2}, {3, 2, 0, 1}, {2, 3, 1, 0}, {0, 0, 2, 2}, {2, 2, 0, 0},
    };
    const int fx = AxisReversed(0) ? 1 : 0, fy = AxisReversed(1) ? 1 : 0;
    const int az = m_nAzimuth;
    const int band = az <= 4 ? 0 : az <= 7 ? 1 : az <= 12 ? 2 : 3;
    // In orientation 1 Y runs upwards, so its reversal does not enter the choice and just fx
    // selects the row.
    const int row = m_nOrientation == 1 ? 4 + fx : 2 * fx + fy;
    m_nDrawOrder = kOrder[row][band];
}

void CSurfacePlot::LayoutAxes()
{
    const int el = m_nElevation, az = m_nAzimuth;
    const Point* xmin = m_ptBoxXMin[el][az];
    const Point* xmax = m_ptBoxXMax[el][az];
    // Stores where an edge starts and how far one tick moves along it; DrawAxes multiplies the
    // step by the tick number.
    auto setAxis = [this](int r, Point from, Point to) {
        m_nTickX0[r] = from.x;
        m_nTickY0[r] = from.y;
        m_fTickStepX[r] = static_cast<float>(to.x - from.x) / m_fTicks[r];
        m_fTickStepY[r] = static_cast<float>(to.y - from.y) / m_fTicks[r];
    };
    auto steep = [this](int r) { return std::fabs(m_fTickStepY[r]) > std::fabs(m_fTickStepX[r]); };
    auto sameSign = [this](int r) {
        return (m_fTickStepX[r] > 0 && m_fTickStepY[r] > 0) || (m_fTickStepX[r] < 0 && m_fTickStepY[r] < 0);
    };

    // Axis 0, across: along the front floor edge.
    if (xmax[0].x < xmin[0].x) setAxis(0, xmin[1], xmax[1]);
    else setAxis(0, xmin[0], xmax[0]);
    // A steep edge gets sideways ticks and a flat one gets ticks pointing down, so they stand
    // clear of the edge. Negative dy is down because y grows upwards.
    m_nTickDX[0] = !steep(0) ? 0 : (sameSign(0) ? 80 : -80);
    m_nTickDY[0] = !steep(0) ? -100 : 0;

    // Axis 1, in depth.
    if (xmax[1].x < xmax[0].x) setAxis(1, xmin[0], xmin[1]);
    else setAxis(1, xmax[0], xmax[1]);
    const bool bothPositive = m_fTickStepX[1] > 0 && m_fTickStepY[1] > 0;
    m_nTickDX[1] = !steep(1) ? 0 : ((bothPositive || std::abs(xmin[1].y - m_nPlotBottom) < 5) ? 80 : -80);
    m_nTickDY[1] = !steep(1) ? -100 : 0;

    // Axis 2, upwards: the vertical edge at the leftmost floor corner.
    int corner = 0;
    int least = xmin[0].x;
    const Point candidates[4] = {xmin[0], xmax[0], xmin[1], xmax[1]};
    for (int k = 1; k < 4; ++k)
        if (candidates[k].x < least) {
            least = candidates[k].x;
            corner = k;
        }
    // Each floor corner is paired with the top corner above it: 0 with 3 and 1 with 2. Starting on
    // the floor puts tick 0 at the bottom.
    switch (corner) {
    case 0: setAxis(2, xmin[0], xmin[3]); break;
    case 1: setAxis(2, xmax[0], xmax[3]); break;
    case 2: setAxis(2, xmin[1], xmin[2]); break;
    default: setAxis(2, xmax[1], xmax[2]); break;
    }
    // The edge is the leftmost one, so ticks to the left point away from the box.
    m_nTickDX[2] = -80;
    m_nTickDY[2] = 0;
}

// Draw calls this after SetupMapping, whose box tables both LayoutAxes and Project read. Project
// in turn rebuilds the cells and the draw order.
void CSurfacePlot::Recompute()
{
    LayoutAxes();
    ComputeTickTexts();
    m_nAxisOf[0] = 0;
    m_nAxisOf[1] = m_nOrientation == 1 ? 2 : 1;
    m_nAxisOf[2] = m_nOrientation == 1 ? 1 : 2;
    Project();
}

// Undoes the mapping of the last SetupMapping call, including the flipped y. In a window of 800 by
// 400, pixel (400, 100) becomes (5000, 7500).
Point CSurfacePlot::DeviceToLogical(int x, int y) const
{
    const float ly = 10000.0f - static_cast<float>(y) * m_fScaleY;
    return {Offset(static_cast<float>(x), m_fScaleX), std::isfinite(ly) ? platform::TruncHeld<int>(ly) : 0};
}

// Turns one step per 30 pixels of horizontal movement, at most 3 steps a call; 70 pixels to the
// right lower the azimuth by 2. Returns true when the view must be repainted; the new projection
// is made by the next Draw.
bool CSurfacePlot::RotateByMouse(int x, int y)
{
    if (x == 0 || y == 0) return false;
    const int d = x - m_ptLastMouse.x;
    const int k = std::abs(d / 30);
    // Returns before m_ptLastMouse is updated, so small movements add up until they reach a full
    // step.
    if (k < 1) return false;
    const int before = m_nAzimuth;
    const int steps = std::min(k, 3);
    m_nAzimuth += d > 0 ? -steps : steps;
    // Passing an end lands on the opposite end whatever the overshoot: 1 less 3 becomes 16, not
    // 15.
    if (m_nAzimuth < 0) m_nAzimuth = 16;
    if (m_nAzimuth > 16) m_nAzimuth = 0;
    if (m_nAzimuth == before) return false;
    m_bRecompute = 1;
    m_ptLastMouse = {x, y};
    return true;
}

// A positive notch narrows the window and any other widens it, around the selected node if there
// is one and around the middle of the grid otherwise. Returns false when the window ends up as it
// was.
bool CSurfacePlot::ZoomByWheel(int delta)
{
    const int W = kZoomMargin;
    if ((delta & 0xFFFF) == 0) return false;
    const int oldFirst[2] = {m_nWinFirst[0], m_nWinFirst[1]};
    const int oldEnd[2] = {m_nWinEnd[0], m_nWinEnd[1]};
    // These point at the members themselves, so each change below acts on the live window; the old
    // values were copied above for the final comparison.
    int* first = m_nWinFirst;
    int* end = m_nWinEnd;
    for (int k = 0; k < 2; ++k) {
        if (first[k] < 0) first[k] = 0;
        if (end[k] > m_nSize[k]) end[k] = m_nSize[k];
    }

    int centre[2] = {0, 0};
    m_bZoomCentred = true;
    if (m_bSelected) {
        centre[0] = m_nSel[0];
        centre[1] = m_nSel[1];
        m_bZoomCentred = false;
        // The first zoom after one centred on the grid starts from the widest window that is
        // symmetric about the selection: of 100 points, node 70 gives 30 to 100 and node 20 gives
        // 0 to 41, if the margin asks for no more.
        if (m_bPrevZoomCentred) {
            for (int k = 0; k < 2; ++k) {
                const int sel = m_nSel[k];
                if (m_nSize[k] / 2 < sel) {
                    first[k] = m_nSize[k] - sel;
                    end[k] = m_nSize[k];
                    if (end[k] - first[k] < W) first[k] = end[k] - W;
                } else {
                    first[k] = 0;
                    end[k] = std::max(2 * sel + 1, W + 1);
                }
            }
        }
    }

    int p[2], q[2];
    if (m_bZoomCentred) {
        for (int k = 0; k < 2; ++k) centre[k] = (m_nSize[k] + 1) / 2;
        // Coming back from a zoom around a selection starts again from the full grid, because that
        // window need not be centred.
        if (!m_bPrevZoomCentred)
            for (int k = 0; k < 2; ++k) {
                first[k] = 0;
                end[k] = m_nSize[k];
            }
        // A twentieth of the X width leaves each side of both axes, so 100 points lose 5 per side.
        // Under 20 points the step is 0, and a side that is not yet at the grid's edge moves by 1
        // instead.
        const int step = (end[0] - first[0]) / 20;
        for (int k = 0; k < 2; ++k) {
            p[k] = step < 1 && first[k] > 0 ? 1 : step;
            q[k] = step < 1 && end[k] < m_nSize[k] ? 1 : step;
        }
    } else {
        // The X size sets the step for both axes; a grid under 5 points still moves 1 cell.
        const int g = std::max(1, m_nSize[0] / 5);
        int pp = 100, qq = 100;
        for (int k = 0; k < 2; ++k) {
            pp = std::max(pp, (centre[k] - first[k]) / g);
            qq = std::max(qq, (end[k] - centre[k]) / g);
        }
        // The cap at a fifth of g usually decides: 512 points give g = 102 and a step of 20. The
        // lower bound of 1 keeps small grids moving.
        pp = std::max(1, std::min(pp, g / 5));
        qq = std::max(1, std::min(qq, g / 5));
        p[0] = p[1] = pp;
        q[0] = q[1] = qq;
    }

    // The low word is read as a signed 16-bit number, so 0xFF88 is -120. Its sign alone sets the
    // direction; the size of the turn does not matter.
    const int notch = static_cast<int16_t>(static_cast<uint16_t>(delta & 0xFFFF));
    for (int k = 0; k < 2; ++k) {
        if (notch > 0) {
            first[k] += p[k];
            end[k] -= q[k];
        } else {
            first[k] -= p[k];
            end[k] += q[k];
        }
    }

    // Keeps W points on each side of the centre where the grid has them; end is exclusive, hence
    // the extra 1. The limits at the grid's edges come after the margins, so near an edge the
    // window gives up symmetry rather than leave the grid.
    for (int k = 0; k < 2; ++k) {
        first[k] = std::min(first[k], centre[k] - W);
        if (first[k] < 0) first[k] = 0;
        if (first[k] == 0 && end[k] < W) end[k] = W;
        if (end[k] < centre[k] + W + 1) end[k] = centre[k] + W + 1;
        if (end[k] > m_nSize[k]) end[k] = m_nSize[k];
        if (end[k] == m_nSize[k] && end[k] - first[k] < W) first[k] = std::max(0, end[k] - W);
    }

    if (first[0] == oldFirst[0] && first[1] == oldFirst[1] && end[0] == oldEnd[0] && end[1] == oldEnd[1]) return false;
    for (int k = 0; k < 2; ++k) m_bFullRange[k] = first[k] == 0 && end[k] == m_nSize[k];
    ComputeTickTexts();
    Project();
    m_bPrevZoomCentred = m_bZoomCentred;
    return true;
}

// Selects the node with the largest absolute value near the click, not the closest one, which
// makes peaks easy to hit. It compares against the node positions left by the last Project.
bool CSurfacePlot::SelectPointAt(int x, int y)
{
    m_ptClicked = DeviceToLogical(x, y);
    const int extentX = m_nWinEnd[0] - m_nWinFirst[0], extentY = m_nWinEnd[1] - m_nWinFirst[1];
    // An empty window has no cell width: the radii are the least ones then.
    const int rx = std::max(50, extentX > 0 ? ((m_nPlotRight - m_nPlotLeft) / extentX) / 2 : 50);
    const int ry = std::max(50, extentY > 0 ? ((m_nPlotTop - m_nPlotBottom) / extentY) / 2 : 50);

    m_nSel[0] = m_nSel[1] = 0;
    float best = 0.0f;
    const int i0 = std::max(0, m_nWinFirst[0]), i1 = std::min(m_nSize[0], m_nWinEnd[0]);
    const int j0 = std::max(0, m_nWinFirst[1]), j1 = std::min(m_nSize[1], m_nWinEnd[1]);
    for (int i = i0; i < i1; ++i)
        for (int j = j0; j < j1; ++j) {
            const Point node = m_ptNode[i][j];
            const float magnitude = std::fabs(m_fGrid[i][j]);
            if (!std::isfinite(magnitude)) continue;
            // The strict comparison keeps the first of equal values and passes over nodes whose
            // value is 0.
            if (std::abs(m_ptClicked.x - node.x) < rx && std::abs(m_ptClicked.y - node.y) < ry && magnitude > best) {
                m_nSel[0] = i;
                m_nSel[1] = j;
                best = magnitude;
            }
        }
    // If no node qualified, the selection is cleared and the indices stay at 0, 0.
    m_bSelected = best != 0.0f;
    return m_bSelected;
}

} // namespace qrx
