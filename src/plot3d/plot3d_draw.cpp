// The drawing half of CPlot3D: the mapping and fonts, the erasing of the plot area, the box
// with its grids, the axes with ticks, labels and titles, and the curves with their floor
// shadows, drop lines and the marker of the selected point.
#include <algorithm>
#include <cmath>

#include "platform/gfx/text_clearance.h"
#include "platform/text/checked_number.h"
#include "platform/text/format.h"
#include "platform/text/number_trim.h"
#include "platform/ui/message_box.h"
#include "plot3d/plot3d.h"

namespace qrx {

using platform::DeviceContext;
using platform::Point;

void CPlot3D::SetupDC(DeviceContext& dc)
{
    if (m_bPrinting) {
        // The window rectangle becomes the printer page: its width in device pixels, and a
        // height in the same proportion as the page's millimetres.
        const float hres = float(dc.GetDeviceCaps(platform::HORZRES));
        const float wmm = float(dc.GetDeviceCaps(platform::HORZSIZE));
        const float hmm = float(dc.GetDeviceCaps(platform::VERTSIZE));
        const float pageHeight = wmm > 0 ? hres * hmm / wmm : 0.0f;
        platform::Rect& rc = m_rcWindow;
        const int w = rc.right - rc.left, h = rc.bottom - rc.top;
        if (w > 0 && h > 0 && hres > 0 && pageHeight > 0) {
            const float fx = hres / float(w), fy = pageHeight / float(h);
            rc.left = platform::TruncHeld<int>(float(rc.left) * fx);
            rc.right = platform::TruncHeld<int>(float(rc.right) * fx);
            rc.top = platform::TruncHeld<int>(float(rc.top) * fy);
            rc.bottom = platform::TruncHeld<int>(float(rc.bottom) * fy);
        }
    }
    // A window of no size draws nothing sensible; one pixel keeps the scales finite.
    const int w = std::max(m_rcWindow.right - m_rcWindow.left, 1);
    const int h = std::max(m_rcWindow.bottom - m_rcWindow.top, 1);
    m_fAspect = float(w) / float(h);
    m_fScaleX = 10000.0f / float(w);
    m_fScaleY = 10000.0f / float(h);
    dc.SetMapMode(platform::MM_ANISOTROPIC);
    dc.SetWindowExt(10000, 10000);
    dc.SetViewportOrg(0, h);
    dc.SetViewportExt(w, -h);
    CreateFonts();
    dc.SelectObject(m_fontHorz);
    dc.SetTextColor(platform::RGB(0, 0, 255));
    dc.SetTextAlign(platform::TA_LEFT);
}

void CPlot3D::CreateFonts()
{
    platform::LogFont& lf = m_logFont;
    // The aspect of a very wide window is bounded so that the height stays an int.
    lf.height = -10 * platform::TruncHeld<int>(std::min(15.0f * m_fAspect, 1e6f));
    lf.width = 0;
    lf.escapement = 0;
    lf.orientation = 0;
    lf.weight = 800;
    lf.italic = lf.underline = lf.strikeOut = false;
    lf.charSet = 0;
    lf.outPrecision = 3;
    lf.clipPrecision = 2;
    lf.quality = 1;
    lf.pitchAndFamily = 34; // variable pitch, Swiss family
    lf.faceName = "Arial Narrow";
    m_fontHorz = platform::Font(lf);
    lf.escapement = 2700;
    m_fontVert = platform::Font(lf);
}

void CPlot3D::ErasePlotArea(DeviceContext& dc)
{
    const platform::Pen pen(platform::PS_SOLID, 2, dc.GetBkColor());
    const platform::Pen old = dc.SelectObject(pen);
    dc.Rectangle(0, 0, 7500, 10500);
    if (old.IsValid()) dc.SelectObject(old);
}

void CPlot3D::DrawContent(DeviceContext& dc)
{
    if (m_bZoomRequest) {
        ApplyZoom();
        ErasePlotArea(dc);
        m_bZoomRequest = 0;
    } else if (m_bRotating && m_bAngleChanged) {
        ErasePlotArea(dc);
        m_bRotating = 0;
        m_bAngleChanged = 0;
    }
    if (m_bHasData) {
        ComputeRanges();
        FormatTickLabels();
    }
    DrawBoxAndAxes(dc, m_nAngle);
}

namespace {

const platform::COLORREF kGridColour = platform::RGB(200, 200, 200);
const platform::COLORREF kLabelColour = platform::RGB(63, 63, 63);
const platform::COLORREF kTitleColour = platform::RGB(0, 127, 127);

// A float product truncated toward zero; coordinates of the box keep products small, the
// clamp only keeps any value whatever inside the int range.
int Trunc(double v)
{
    if (!(v == v)) return 0;
    return platform::TruncHeld<int>(std::clamp(v, -2147483648.0, 2147483647.0));
}

// Selects a pen for one drawing step and puts the previous one back at its end.
class PenStep {
public:
    PenStep(DeviceContext& dc, int width, platform::COLORREF colour)
        : dc_(dc), pen_(platform::PS_SOLID, width, colour), old_(dc.SelectObject(pen_))
    {}
    ~PenStep()
    {
        if (old_.IsValid()) dc_.SelectObject(old_);
    }
    PenStep(const PenStep&) = delete;
    PenStep& operator=(const PenStep&) = delete;

private:
    DeviceContext& dc_;
    platform::Pen pen_;
    platform::Pen old_;
};

bool SameSign(float a, float b) { return (a > 0 && b > 0) || (a < 0 && b < 0); }

} // namespace

void CPlot3D::FormatTickLabels()
{
    for (std::string& prefix : m_unitPrefix) prefix.clear();
    for (auto& labels : m_tickLabel)
        for (std::string& label : labels) label.clear();
    const int first = std::clamp(m_nFirst, 0, kMaxPoints - 1);
    const int lastIndex = std::clamp(m_nLast - 1, first, kMaxPoints - 1);
    for (int axis = 0; axis < 3; ++axis) {
        const int q = std::clamp(m_axisData[axis], 0, 2);
        const float divs = std::max(m_axisDivisions[axis], 1.0f);
        const int count = std::min(platform::TruncHeld<int>(divs) + 1, kMaxLabels);
        if (q == 0) {
            // Frequencies of the first curve at evenly spaced shown points.
            const float step = float(m_nLast - m_nFirst - 1) / divs;
            for (int r = 0; r < count; ++r) {
                const int i = std::clamp(first + Trunc(double(float(r) * step)), first, lastIndex);
                std::string& label = m_tickLabel[0][r];
                label = platform::Format("%4.2g", double(m_data[0][0][i]));
                platform::TrimExponent(label);
            }
            continue;
        }
        // Kilo-units above 1000 ohm, and a whole number of units over the axis.
        float factor = 1;
        if (m_range[q] > 1000) {
            factor = 1000;
            m_unitPrefix[q] = "K";
        }
        // Truncated as a float: a wide range must not be cut to what an int holds.
        if (m_range[q] / factor > 1) m_range[q] = std::trunc(m_range[q] / factor + 0.9f) * factor;
        const float step = m_range[q] / divs;
        for (int r = 0; r < count; ++r) {
            const float v = (float(r) * step + m_min[q]) / factor;
            std::string& label = m_tickLabel[q][r];
            if ((v > 0 && v < 0.99f) || (v < 0 && v > -0.99f)) {
                label = platform::Format("%4.2f", double(v));
                platform::TrimTrailingZeros(label);
            } else {
                label = platform::Format("%3.1f", double(v));
            }
        }
    }
}

void CPlot3D::DrawFaceGrid(DeviceContext& dc, Point p0, Point p1, float n1, Point p2, Point p3, float n2)
{
    const PenStep pen(dc, 8, kGridColour);
    const int d1 = platform::TruncHeld<int>(std::clamp(n1, 0.0f, 100.0f)),
              d2 = platform::TruncHeld<int>(std::clamp(n2, 0.0f, 100.0f));
    const auto at = [](Point from, Point to, int r, int n) {
        const float sx = float(to.x - from.x) / float(n), sy = float(to.y - from.y) / float(n);
        return Point{from.x + Trunc(double(float(r) * sx)), from.y + Trunc(double(float(r) * sy))};
    };
    for (int r = 1; r < d1; ++r) {
        dc.MoveTo(at(p0, p1, r, d1));
        dc.LineTo(at(p3, p2, r, d1));
    }
    for (int r = 1; r < d2; ++r) {
        dc.MoveTo(at(p0, p3, r, d2));
        dc.LineTo(at(p1, p2, r, d2));
    }
}

void CPlot3D::DrawBoxAndAxes(DeviceContext& dc, int f)
{
    f = std::clamp(f, 0, kFrames - 1);
    const Point a0 = A(f, 0), a1 = A(f, 1), a2 = A(f, 2), a3 = A(f, 3);
    const Point b0 = B(f, 0), b1 = B(f, 1), b2 = B(f, 2), b3 = B(f, 3);
    const float* div = m_axisDivisions;
    {
        // 1. The floor and its grid.
        const PenStep pen(dc, 8, m_crBox);
        dc.MoveTo(a0);
        dc.LineTo(a1);
        dc.LineTo(b1);
        dc.LineTo(b0);
        dc.LineTo(a0);
    }
    DrawFaceGrid(dc, a0, a1, div[1], b1, b0, div[0]);

    // 2. The two far walls, seen past the front corner furthest left.
    enum { kA0, kB0, kA1, kB1 } corner = kA0;
    int smallest = a0.x;
    if (b0.x < smallest) corner = kB0, smallest = b0.x;
    if (a1.x < smallest) corner = kA1, smallest = a1.x;
    if (b1.x < smallest) corner = kB1, smallest = b1.x;
    const auto walls = [&](std::initializer_list<Point> outline, Point from, Point to) {
        const PenStep pen(dc, 8, m_crBox);
        bool firstPoint = true;
        for (Point q : outline) {
            if (firstPoint) dc.MoveTo(q);
            else dc.LineTo(q);
            firstPoint = false;
        }
        dc.MoveTo(from);
        dc.LineTo(to);
    };
    Point bottom = a0, top = a3; // the vertical edge that carries axis 2
    if (corner == kA0) {
        walls({a0, a3, a2, b2, b1}, a1, a2);
        DrawFaceGrid(dc, a0, a3, div[2], a2, a1, div[1]);
        DrawFaceGrid(dc, a1, a2, div[2], b2, b1, div[0]);
    } else if (corner == kB0) {
        walls({b0, b3, a3, a2, a1}, a0, a3);
        DrawFaceGrid(dc, b0, b3, div[2], a3, a0, div[0]);
        DrawFaceGrid(dc, a0, a3, div[2], a2, a1, div[1]);
        bottom = b0, top = b3;
    } else {
        // B1 furthest left does not occur with these frames; it takes the walls of A1.
        walls({b0, b3, b2, a2, a1}, b1, b2);
        DrawFaceGrid(dc, a1, a2, div[2], b2, b1, div[0]);
        DrawFaceGrid(dc, b0, b3, div[2], b2, b1, div[1]);
        if (corner == kA1) bottom = a1, top = a2;
        else bottom = b1, top = b2;
    }

    // 3. Axis lines, their steps per division and the directions of their ticks.
    struct Axis {
        Point start;
        float sx, sy;
        int tx, ty;
    } axes[2];
    const auto makeAxis = [&](Point start, Point end, float divisions) {
        Axis a{start, float(end.x - start.x) / divisions, float(end.y - start.y) / divisions, 0, -100};
        if (std::fabs(a.sy) > std::fabs(a.sx)) {
            a.tx = SameSign(a.sx, a.sy) ? 80 : -80;
            a.ty = 0;
        }
        return a;
    };
    const float divs[3] = {std::max(div[0], 1.0f), std::max(div[1], 1.0f), std::max(div[2], 1.0f)};
    axes[0] = b0.x < a0.x ? makeAxis(a1, b1, divs[0]) : makeAxis(a0, b0, divs[0]);
    axes[1] = b1.x >= b0.x ? makeAxis(b0, b1, divs[1]) : makeAxis(a0, a1, divs[1]);
    const float step2 = float(top.y - bottom.y) / divs[2];

    // 4. Major ticks and their labels. A label that would cover a label of an earlier axis
    // (at a corner two axes share) moves outward, the way its ticks point.
    dc.SetTextColor(kLabelColour);
    dc.SelectObject(m_fontHorz);
    platform::AxisTexts texts(dc);
    {
        const PenStep pen(dc, 16, m_crBox);
        for (int k = 0; k < 2; ++k) {
            const Axis& a = axes[k];
            const int q = std::clamp(m_axisData[k], 0, 2);
            texts.NextAxis();
            dc.SetTextAlign(a.tx < 0 ? platform::TA_RIGHT : a.tx > 0 ? platform::TA_LEFT : platform::TA_CENTER);
            for (int j = 0; j <= platform::TruncHeld<int>(divs[k]); ++j) {
                const Point t{a.start.x + Trunc(double(float(j) * a.sx)), a.start.y + Trunc(double(float(j) * a.sy))};
                const Point end{t.x + 2 * a.tx, t.y + 2 * a.ty};
                dc.MoveTo(t);
                dc.LineTo(end);
                if (j < kMaxLabels && !m_tickLabel[q][j].empty())
                    texts.Label({end.x, end.y + (a.sx == 0 ? 200 : 0)}, m_tickLabel[q][j], {a.tx, a.ty});
            }
        }
        const int q2 = std::clamp(m_axisData[2], 0, 2);
        texts.NextAxis();
        dc.SetTextAlign(platform::TA_RIGHT);
        for (int j = 0; j <= platform::TruncHeld<int>(divs[2]); ++j) {
            const int y = bottom.y + Trunc(double(float(j) * step2));
            dc.MoveTo(bottom.x, y);
            dc.LineTo(bottom.x - 160, y);
            if (j < kMaxLabels && !m_tickLabel[q2][j].empty())
                texts.Label({bottom.x - 200, y + 200}, m_tickLabel[q2][j], {-1, 0});
        }
    }

    // 5. Titles: name, kilo prefix and unit, centred; slanted axes get a font at their angle.
    // A title that would cover a tick label moves outward, the way the ticks point, until
    // it clears the labels.
    dc.SetTextColor(kTitleColour);
    dc.SetTextAlign(platform::TA_CENTER);
    const auto title = [&](int axis) {
        const int q = std::clamp(m_axisData[axis], 0, 2);
        return platform::Format("%s(%s%s)", m_axisName[axis].c_str(), m_unitPrefix[q].c_str(),
                                m_axisUnit[axis].c_str());
    };
    for (int k = 0; k < 2; ++k) {
        const Axis& a = axes[k];
        if (a.sx == 0) {
            dc.SelectObject(m_fontVert);
        } else if (a.sy == 0) {
            dc.SelectObject(m_fontHorz);
        } else {
            platform::LogFont lf = m_logFont;
            lf.escapement = 3600 - Trunc(std::atan(double(a.sy / a.sx / m_fAspect)) * 1800.0 / 3.142593);
            m_fontTitle = platform::Font(lf);
            dc.SelectObject(m_fontTitle);
        }
        const int h = platform::TruncHeld<int>(divs[k] / 2);
        int x = a.start.x + Trunc(double(float(h) * a.sx)) + 2 * a.tx;
        const int y = a.start.y + Trunc(double(float(h) * a.sy)) + 2 * a.ty - 400;
        x += a.tx > 0 || SameSign(a.sx, a.sy) ? 300 : -300;
        if (a.sx == 0 && x < 3000) x -= 200;
        texts.Title({x, y}, title(k), {a.tx, a.ty});
    }
    dc.SelectObject(m_fontVert);
    texts.Title({bottom.x - 750, bottom.y + Trunc(double(float(platform::TruncHeld<int>(divs[2] / 2)) * step2))},
                title(2), {-1, 0});

    // 6. Minor ticks, four between the major ones.
    dc.SetTextColor(kLabelColour);
    dc.SelectObject(m_fontHorz);
    dc.SetTextAlign(platform::TA_LEFT);
    {
        const PenStep pen(dc, 8, m_crBox);
        for (int k = 0; k < 2; ++k) {
            const Axis& a = axes[k];
            for (int j = 0; j < platform::TruncHeld<int>(divs[k]); ++j)
                for (int m = 1; m <= 4; ++m) {
                    const Point t{a.start.x + Trunc(double(float(j) * a.sx + 0.2f * float(m) * a.sx)),
                                  a.start.y + Trunc(double(float(j) * a.sy + 0.2f * float(m) * a.sy))};
                    dc.MoveTo(t);
                    dc.LineTo(t.x + a.tx, t.y + a.ty);
                }
        }
        for (int j = 0; j < platform::TruncHeld<int>(divs[2]); ++j)
            for (int m = 1; m <= 4; ++m) {
                const int y = bottom.y + Trunc(double(float(j) * step2)) + Trunc(double(0.2f * float(m) * step2));
                dc.MoveTo(bottom.x - 80, y);
                dc.LineTo(bottom.x, y);
            }
    }

    // 7. The curves.
    if (m_bHasData) DrawCurves(dc, f);
}

void CPlot3D::DrawCurves(DeviceContext& dc, int f)
{
    const int first = std::max(m_nFirst, 0), last = std::min(m_nLast, kMaxPoints);
    if (last - first - 1 <= 0) return;
    struct Look {
        int width;
        platform::COLORREF colour;
        int shadowWidth;
        platform::COLORREF shadow;
    };
    static const Look kLooks[kMaxCurves] = {
        {48, platform::RGB(255, 0, 0), 16, platform::RGB(255, 150, 150)},
        {24, platform::RGB(0, 0, 255), 8, platform::RGB(150, 150, 255)},
    };
    const int curves = std::clamp(m_nCurves, 0, kMaxCurves);
    for (int c = 0; c < curves; ++c) {
        ProjectCurve(c, f);
        // Points whose values are left out are passed over.
        int start = first;
        while (start < last && !IsUsable(c, start)) ++start;
        if (start == last) continue;
        {
            const PenStep pen(dc, kLooks[c].width, kLooks[c].colour);
            dc.MoveTo(m_curvePts[c][start]);
            for (int i = start; i < last; ++i)
                if (IsUsable(c, i)) dc.LineTo(m_curvePts[c][i]);
        }
        {
            // The floor shadow, and a drop line from each point; the position ends on the
            // floor point, so the shadow goes on from there.
            const PenStep pen(dc, kLooks[c].shadowWidth, kLooks[c].shadow);
            dc.MoveTo(m_floorPts[c][start]);
            for (int i = start; i < last; ++i) {
                if (!IsUsable(c, i)) continue;
                dc.LineTo(m_floorPts[c][i]);
                dc.MoveTo(m_curvePts[c][i]);
                dc.LineTo(m_floorPts[c][i]);
            }
        }
    }
    // The marker of the selected point; the middle point, which a wheel step selects when
    // none was picked, carries none.
    const int sel = m_nSelected;
    if (curves > 0 && sel != m_nPoints / 2 && first < sel && sel < last && IsUsable(0, sel)) {
        const PenStep pen(dc, 32, platform::RGB(0, 0, 0));
        const Point p = m_curvePts[0][sel];
        const int r = Trunc(double(m_fAspect * 20.0f));
        dc.Ellipse(p.x - 20, p.y + r, p.x + 20, p.y - r);
    }
}

void CPlot3D::BeepSequence()
{
    // The platform sounds one kind of beep; the sequence keeps its eight steps.
    for (int i = 0; i < 8; ++i) platform::Beep();
}

} // namespace qrx
