// CSurfacePlot: painting the box, the axes, the surface, the colour bar and the marker.
// Every step selects what it needs and puts the objects it replaced back before it returns.
#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "platform/gfx/text_clearance.h"
#include "platform/text/checked_number.h"
#include "plot3d/surface_plot.h"

namespace qrx {

using platform::DeviceContext;
using platform::Font;
using platform::Pen;
using platform::Point;
using platform::RGB;

namespace {

constexpr platform::COLORREF kTextColour = RGB(63, 63, 63);
constexpr platform::COLORREF kFaceGridColour = RGB(160, 160, 160);

void Line(DeviceContext& dc, Point a, Point b)
{
    dc.MoveTo(a);
    dc.LineTo(b);
}

// The list must hold at least one point, because the first is read before the loop starts. Lines
// join the points in order and the figure is not closed, so a closed outline repeats its first
// point.
void Stroke(DeviceContext& dc, std::initializer_list<Point> points)
{
    auto it = points.begin();
    dc.MoveTo(*it);
    for (++it; it != points.end(); ++it) dc.LineTo(*it);
}

} // namespace

// SetupMapping has to run first: it builds the box tables that the later steps read, and it may
// raise m_bRecompute itself when the window size changed. A turn by RotateByMouse also takes
// effect here, since it just raises that flag.
void CSurfacePlot::Draw(DeviceContext& dc)
{
    SetupMapping(dc);
    if (m_bRecompute) {
        Recompute();
        m_bRecompute = 0;
    }
    DrawBox(dc);
    // Each window is half open, [first, end). An empty one, or one that starts below 0, leaves the
    // bare box, and the steps inside the branch can rely on first being 0 or more.
    const bool window =
        0 <= m_nWinFirst[0] && m_nWinFirst[0] < m_nWinEnd[0] && 0 <= m_nWinFirst[1] && m_nWinFirst[1] < m_nWinEnd[1];
    if (m_nValueCount > 0 && window) {
        DrawAxes(dc);
        DrawSurface(dc);
        if (m_bSelected) DrawSelection(dc);
    }
}

// Corners 0 and 1 of each X face lie on the floor at the two ends of Y; 2 stands above 1 and 3
// above 0. BuildBoxTables fills just the row of elevation 0, so another elevation draws nothing.
void CSurfacePlot::DrawBox(DeviceContext& dc)
{
    if (m_nElevation != 0) return;
    const Point* mn = m_ptBoxXMin[0][m_nAzimuth];
    const Point* mx = m_ptBoxXMax[0][m_nAzimuth];
    const float X = m_fTicks[0], Y = m_fTicks[1], Z = m_fTicks[2];

    const Pen boxPen(platform::PS_SOLID, 16, m_crBox);
    const Pen oldPen = dc.SelectObject(boxPen);
    Stroke(dc, {mn[0], mn[1], mx[1], mx[0], mn[0]});
    DrawFaceGrid(dc, mn[0], mn[1], Y, mx[1], mx[0], X);

    // The back walls meet at the leftmost floor corner.
    const Point corners[4] = {mn[0], mx[0], mn[1], mx[1]};
    // On equal x the earlier corner wins, because the comparison is strict. LayoutAxes picks its
    // corner in the same order with the same comparison; keep the two alike, or the upright axis
    // leaves the edge where the walls begin.
    int leftmost = 0, least = m_nPlotRight + 100;
    for (int k = 0; k < 4; ++k)
        if (corners[k].x < least) {
            least = corners[k].x;
            leftmost = k;
        }
    switch (leftmost) {
    case 0: // XMin0
        // The stroke follows the outer outline of the two back walls, and the next line adds the
        // vertical edge they share. At azimuth 0 with an aspect of 2 the corner x values are 2765,
        // 5834, 3697 and 6235, so this case is taken.
        Stroke(dc, {mn[0], mn[3], mn[2], mx[2], mx[1]});
        Line(dc, mn[1], mn[2]);
        DrawFaceGrid(dc, mn[0], mn[3], Z, mn[2], mn[1], Y);
        DrawFaceGrid(dc, mn[1], mn[2], Z, mx[2], mx[1], X);
        break;
    case 1: // XMax0
        Stroke(dc, {mx[0], mx[3], mn[3], mn[2], mn[1]});
        Line(dc, mn[0], mn[3]);
        DrawFaceGrid(dc, mx[0], mx[3], Z, mn[3], mn[0], X);
        DrawFaceGrid(dc, mn[0], mn[3], Z, mn[2], mn[1], Y);
        break;
    case 2: // XMin1
        Stroke(dc, {mx[0], mx[3], mx[2], mn[2], mn[1]});
        Line(dc, mx[1], mx[2]);
        DrawFaceGrid(dc, mn[1], mn[2], Z, mx[2], mx[1], X);
        DrawFaceGrid(dc, mx[0], mx[3], Z, mx[2], mx[1], Y);
        break;
    default: // XMax1
        Stroke(dc, {mn[0], mn[3], mx[3], mx[2], mx[1]});
        Line(dc, mx[0], mx[3]);
        DrawFaceGrid(dc, mx[1], mx[2], Z, mx[3], mx[0], Y);
        DrawFaceGrid(dc, mx[0], mx[3], Z, mn[3], mn[0], X);
        break;
    }
    dc.SelectObject(oldPen);
}

// P0 to P3 go round the face. P0-P1 and P3-P2 are opposite edges carrying d ticks, P0-P3 and P1-P2
// carry h ticks. Each edge gets its own step, so grid lines still meet both edges when perspective
// makes them unequal.
void CSurfacePlot::DrawFaceGrid(DeviceContext& dc, Point p0, Point p1, float d, Point p2, Point p3, float h)
{
    // Written as negated comparisons so that a NaN tick count returns as well.
    if (m_nGridDivisions < 1 || !(d > 1) || !(h > 1)) return;
    if (m_nWinEnd[0] - m_nWinFirst[0] < 2 || m_nWinEnd[1] - m_nWinFirst[1] < 2) return;
    const float m = d * m_nGridDivisions, n = h * m_nGridDivisions;
    const float ax = (p1.x - p0.x) / m, ay = (p1.y - p0.y) / m; // along P0 -> P1
    const float bx = (p2.x - p3.x) / m, by = (p2.y - p3.y) / m; // along P3 -> P2
    const float cx = (p3.x - p0.x) / n, cy = (p3.y - p0.y) / n; // along P0 -> P3
    const float ex = (p2.x - p1.x) / n, ey = (p2.y - p1.y) / n; // along P1 -> P2

    const Pen gridPen(platform::PS_SOLID, 1, kFaceGridColour);
    const Pen oldPen = dc.SelectObject(gridPen);
    // The count starts at 1 and stops before m, which leaves out the face's own borders: 4 ticks
    // with 2 divisions give m = 8 and lines at 1 to 7.
    for (int t = 1; t < platform::TruncHeld<int>(m); ++t)
        Line(dc, {p0.x + platform::TruncHeld<int>(t * ax), p0.y + platform::TruncHeld<int>(t * ay)},
             {p3.x + platform::TruncHeld<int>(t * bx), p3.y + platform::TruncHeld<int>(t * by)});
    for (int t = 1; t < platform::TruncHeld<int>(n); ++t)
        Line(dc, {p0.x + platform::TruncHeld<int>(t * cx), p0.y + platform::TruncHeld<int>(t * cy)},
             {p1.x + platform::TruncHeld<int>(t * ex), p1.y + platform::TruncHeld<int>(t * ey)});
    dc.SelectObject(oldPen);
}

void CSurfacePlot::DrawAxes(DeviceContext& dc)
{
    const Pen majorPen(platform::PS_SOLID, 16, m_crBox);
    const Pen minorPen(platform::PS_SOLID, 8, m_crBox);
    m_logFont.escapement = 0;
    m_logFont.faceName = "Arial Narrow";
    const Font tickFont(m_logFont);
    // This face name stays in m_logFont, so SelectTitleFont later builds the slanted titles in the
    // same face as the two upright fonts here.
    m_logFont.faceName = "Times New Roman";
    const Font horizontalFont(m_logFont);
    // Escapement counts tenths of a degree, so 2700 is a quarter turn that makes the title read
    // downwards.
    m_logFont.escapement = 2700;
    const Font verticalFont(m_logFont);
    m_logFont.escapement = 0;

    const Pen oldPen = dc.SelectObject(majorPen);
    const Font oldFont = dc.SelectObject(tickFont);
    const unsigned oldAlign = dc.GetTextAlign();
    dc.SetTextColor(kTextColour);

    // Major ticks with their labels; a reversed axis reads its labels from the far end. A
    // label that would cover a label of an earlier axis (at a corner two axes share) moves
    // outward, the way its ticks point.
    platform::AxisTexts texts(dc);
    // r is a place on the box (across, in depth, upwards) and a is the data axis shown there. Tick
    // positions and counts go by r, while label texts, titles and reversal go by a.
    for (int r = 0; r < 3; ++r) {
        const int a = m_nAxisOf[r];
        const int ticks = platform::TruncHeld<int>(m_fTicks[r]);
        const int dx = m_nTickDX[r], dy = m_nTickDY[r];
        texts.NextAxis();
        // Both ends get a tick, so 4 ticks draw 5 marks. The cap at 10 matches the label indices 0
        // to 10 accepted below.
        for (int s = 0; s <= ticks && s <= 10; ++s) {
            const Point p{m_nTickX0[r] + platform::TruncHeld<int>(s * m_fTickStepX[r]),
                          m_nTickY0[r] + platform::TruncHeld<int>(s * m_fTickStepY[r])};
            const Point end{p.x + 2 * dx, p.y + 2 * dy};
            Line(dc, p, end);
            const unsigned horizontal = dx < 0 ? platform::TA_RIGHT : dx > 0 ? platform::TA_LEFT : platform::TA_CENTER;
            dc.SetTextAlign(horizontal | platform::TA_TOP);
            // With 5 ticks on a reversed axis, s = 0 shows label 5 and s = 5 shows label 0. The
            // range check comes after the tick is drawn, so a mark without a label still appears.
            const int label = AxisReversed(a) ? ticks - s : s;
            if (label < 0 || label > 10) continue;
            // Text hangs below its anchor and y grows upwards, so beside a horizontal tick half a
            // text height is added to centre the label on it.
            texts.Label({end.x, end.y + (dx != 0 ? m_nHalfTextHeight : 0)}, m_szTickText[a][label], {dx, dy});
        }
    }

    // Minor ticks, half as long: four between each pair of major ones.
    dc.SelectObject(minorPen);
    for (int r = 0; r < 3; ++r) {
        const float sx = m_fTickStepX[r], sy = m_fTickStepY[r];
        for (int s = 0; s < platform::TruncHeld<int>(m_fTicks[r]); ++s)
            for (int p = 1; p <= 4; ++p) {
                // The parts are summed before truncating, so rounding errors do not add up along
                // the axis. A step of 1000 puts the marks at 200, 400, 600 and 800 past the major
                // tick.
                const Point q{platform::TruncHeld<int>(m_nTickX0[r] + s * sx + sx * 0.2 * p),
                              platform::TruncHeld<int>(m_nTickY0[r] + s * sy + sy * 0.2 * p)};
                Line(dc, q, {q.x + m_nTickDX[r], q.y + m_nTickDY[r]});
            }
    }

    // Titles, centred beside the middle of each axis; a slanted axis slants its title. A
    // title that would cover a tick label moves outward, the way the ticks point, until it
    // clears the labels.
    dc.SetTextAlign(platform::TA_CENTER | platform::TA_TOP);
    for (int r = 0; r < 3; ++r) {
        const int a = m_nAxisOf[r];
        const float n = m_fTicks[r], sx = m_fTickStepX[r], sy = m_fTickStepY[r];
        const int dx = m_nTickDX[r], dy = m_nTickDY[r];
        // Half of n steps from the first tick is the middle of the axis; adding twice the tick
        // offset starts the title at the outer end of the major ticks.
        const int bx = platform::TruncHeld<int>(m_nTickX0[r] + sx * n / 2 + 2 * dx);
        const int y = platform::TruncHeld<int>(m_nTickY0[r] + sy * n / 2 + 2 * dy - 400);
        const bool sameSign = (sx > 0 && sy > 0) || (sx < 0 && sy < 0);
        const int offset = (a == 2 ? 500 : 300) * (dx > 0 || sameSign ? 1 : -1);
        int x = bx + offset;
        const bool nearLeft = x < m_nPlotLeft + 300;
        if (sx != 0 && sy != 0) {
            // Dividing the slope by m_fAspect turns logical units into device proportions, because
            // 10000 units span both the width and the height. A logical slope of 1 at aspect 2 is
            // a slope of 0.5 on the device, about 26.5 degrees.
            const int escapement =
                (nearLeft ? 1800 : 3600) - platform::TruncHeld<int>(std::atan(sy / sx / m_fAspect) * 1800 / 3.142593);
            SelectTitleFont(dc, escapement);
        } else if (sy == 0) {
            dc.SelectObject(horizontalFont);
        } else {
            dc.SelectObject(verticalFont);
        }
        // nearLeft was decided before this shift, so the escapement and the extra 200 units rest
        // on the same test.
        if (nearLeft) x -= 200;
        dc.SetTextColor(kTextColour);
        texts.Title({x, y}, m_strTitle[a], {dx, dy});
    }

    dc.SetTextAlign(oldAlign);
    dc.SelectObject(oldFont);
    dc.SelectObject(oldPen);
}

// Sets the escapement just long enough to build the font, then puts 0 back so that the next font
// made from m_logFont is not slanted. Returns the font it replaced; DrawAxes can drop it because
// it restores its own saved font at the end.
Font CSurfacePlot::SelectTitleFont(DeviceContext& dc, int escapement)
{
    m_logFont.escapement = escapement;
    const Font font(m_logFont);
    m_logFont.escapement = 0;
    return dc.SelectObject(font);
}

void CSurfacePlot::DrawSurface(DeviceContext& dc)
{
    if (m_nWinEnd[0] - m_nWinFirst[0] < 2 || m_nWinEnd[1] - m_nWinFirst[1] < 2) return;
    if (m_bColor) DrawColorBar(dc);

    // The window is clipped to the grid, and i1 and j1 become inclusive last indices, unlike the
    // half-open m_nWinEnd.
    const int i0 = std::max(0, m_nWinFirst[0]), i1 = std::min(m_nSize[0], m_nWinEnd[0]) - 1;
    const int j0 = std::max(0, m_nWinFirst[1]), j1 = std::min(m_nSize[1], m_nWinEnd[1]) - 1;
    if (i1 < i0 || j1 < j0) return;
    // The codes from ChooseDrawOrder mean: 0 both indices rise, 1 X rises and Y falls, 2 X falls
    // and Y rises, 3 both fall.
    const bool xUp = m_nDrawOrder == 0 || m_nDrawOrder == 1;
    const bool yUp = m_nDrawOrder == 0 || m_nDrawOrder == 2;
    const int iFirst = xUp ? i0 : i1, iLast = xUp ? i1 : i0, di = xUp ? 1 : -1;
    const int jFirst = yUp ? j0 : j1, jLast = yUp ? j1 : j0, dj = yUp ? 1 : -1;
    const int pal = m_nPalette;

    const Pen oldPen = dc.GetCurrentPen();
    const platform::Brush oldBrush = dc.GetCurrentBrush();
    if (m_bWireFrame) {
        // The exit test stands after the body so that the last index is drawn whether the sweep
        // rises or falls. Each segment takes the colour of the node it ends at.
        for (int j = jFirst;; j += dj) {
            dc.MoveTo(m_ptNode[iFirst][j]);
            for (int i = iFirst;; i += di) {
                if (m_bColor) dc.SelectObject(m_pPen[pal][m_nColorIndex[i][j]]);
                dc.LineTo(m_ptNode[i][j]);
                if (i == iLast) break;
            }
            if (j == jLast) break;
        }
        for (int i = iFirst;; i += di) {
            dc.MoveTo(m_ptNode[i][jFirst]);
            for (int j = jFirst;; j += dj) {
                if (m_bColor) dc.SelectObject(m_pPen[pal][m_nColorIndex[i][j]]);
                dc.LineTo(m_ptNode[i][j]);
                if (j == jLast) break;
            }
            if (i == iLast) break;
        }
    } else {
        // Painter's order: the sweep starts at the far side, nearer cells cover farther ones.
        dc.SelectObject(m_pPen[pal][62]);
        dc.SelectObject(m_pBrush[pal][0]);
        for (int i = iFirst;; i += di) {
            for (int j = jFirst;; j += dj) {
                if (m_bColor) {
                    const int k = m_nColorIndex[i][j];
                    dc.SelectObject(m_pDarkPen[pal][k]);
                    dc.SelectObject(m_pBrush[pal][k]);
                }
                dc.Polygon(m_ptCell[i][j], 4);
                if (j == jLast) break;
            }
            if (i == iLast) break;
        }
    }
    if (oldPen.IsValid()) dc.SelectObject(oldPen);
    if (oldBrush.IsValid()) dc.SelectObject(oldBrush);
}

void CSurfacePlot::DrawColorBar(DeviceContext& dc)
{
    if (!m_bColor) return;
    dc.SetTextColor(kTextColour);
    m_logFont.escapement = 0;
    m_logFont.faceName = "Arial Narrow";
    const Font barFont(m_logFont);
    const Font oldFont = dc.SelectObject(barFont);
    const Pen oldPen = dc.GetCurrentPen();
    const platform::Brush oldBrush = dc.GetCurrentBrush();

    const int x = m_nPlotLeft / 2 - 200;
    int y = 2000;
    // y grows upwards, so entry 62 lies at the bottom and 4 at the top. The 59 bands of 100 units
    // fill 2000 to 7900.
    for (int e = 62; e >= 4; --e) {
        dc.SelectObject(m_pPen[m_nPalette][e]);
        dc.SelectObject(m_pBrush[m_nPalette][e]);
        dc.Rectangle(x, y, x + 200, y + 100);
        y += 100;
    }

    const unsigned oldAlign = dc.SetTextAlign(platform::TA_RIGHT | platform::TA_TOP);
    // Six labels span five gaps of 1180, or 5900 units, exactly the height of the 59 bands.
    // Changing the band count or height means changing this spacing too.
    for (int k = 0; k < 6; ++k) {
        const int label = m_bReverse[2] ? 5 - k : k;
        dc.TextOut(m_nPlotLeft / 2 - 250, 2000 + m_nHalfTextHeight + k * 1180, m_szBarLabels[label]);
    }
    dc.SetTextAlign(oldAlign);
    if (oldPen.IsValid()) dc.SelectObject(oldPen);
    if (oldBrush.IsValid()) dc.SelectObject(oldBrush);
    dc.SelectObject(oldFont);
}

// Draws nothing when the selected node has been zoomed out of the window. Draw has already checked
// that the window starts at 0 or later, so the lower test also rules out negative indices.
void CSurfacePlot::DrawSelection(DeviceContext& dc)
{
    for (int k = 0; k < 2; ++k)
        if (m_nSel[k] < m_nWinFirst[k] || m_nSel[k] >= m_nWinEnd[k] || m_nSel[k] >= m_nSize[k]) return;
    const Point node = m_ptNode[m_nSel[0]][m_nSel[1]];
    DrawMarker(dc, node.x, node.y);
}

void CSurfacePlot::DrawMarker(DeviceContext& dc, int x, int y)
{
    const Pen markerPen(platform::PS_SOLID, 32, RGB(0, 0, 0));
    const Pen oldPen = dc.SelectObject(markerPen);
    // Scaling by the aspect makes the marker round on the device: at aspect 2 it is 30 units wide
    // and 60 high each way from the centre, and both cover the same number of pixels.
    const int ry = platform::TruncHeld<int>(m_fAspect * 30);
    dc.Ellipse(x - 30, y + ry, x + 30, y - ry);
    dc.SelectObject(oldPen);
}

} // namespace qrx
