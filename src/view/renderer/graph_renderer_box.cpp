// The oblique box view of CGraphRenderer: a scan image's X, Y and value axes as a box seen
// from the front and slightly above, and one scan line drawn into it as a polyline.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/text/checked_number.h"
#include "view/renderer/graph_renderer.h"

namespace qrx {

using namespace platform;

namespace {

constexpr int kBoxDivisions = 20;

// Which of X (0), Y (1) and the value (2) takes the across, depth and up roles, for plot
// kinds 2 to 7.
constexpr int kBoxRoles[6][3] = {
    {0, 1, 2}, {1, 0, 2}, {0, 2, 1}, {2, 0, 1}, {1, 2, 0}, {2, 1, 0},
};

const int* RolesOf(int plotKind) { return kBoxRoles[plotKind >= 3 && plotKind <= 7 ? plotKind - 2 : 0]; }

// Where v lies between lo and hi as a fraction; an empty or non-finite range gives 0.
double Fraction(double v, double lo, double hi)
{
    const double span = hi - lo;
    if (span == 0 || !std::isfinite(span)) return 0.0;
    const double f = (v - lo) / span;
    return std::isfinite(f) ? f : 0.0;
}

// A logical coordinate, rounded and kept far inside the int range.
int ToLogical(double v) { return platform::RoundHeld<int>(std::clamp(v, -1.0e9, 1.0e9)); }

// Makes the smaller of two ranges as wide as the larger when one of its ends is 0, keeping
// that end; both axes of the scan area then share one scale.
void WidenToMatch(float& lo, float& hi, float otherSpan)
{
    if (lo == 0) hi = lo + otherSpan;
    else if (hi == 0) lo = hi - otherSpan;
}

std::string TitleText(const std::string& title, const std::string& unit, const std::string& separator)
{
    return unit.empty() ? title : title + separator + unit;
}

} // namespace

Rect CGraphRenderer::BoxFront() const
{
    const double W = std::max(m_nDeviceWidth, 1);
    const double H = std::max(m_nDeviceHeight, 1);
    Rect front;
    front.left = 2000;
    front.bottom = 2000;
    front.right = 2000 + platform::TruncHeld<int>(std::min(5000.0 / (W / H), 1.0e8));
    front.top = 7000;
    return front;
}

void CGraphRenderer::DrawImageBox3D(DeviceContext* dc)
{
    const Rect front = BoxFront();
    const int FL = front.left, FR = front.right, FB = front.bottom, FT = front.top;
    const int frontWidth = FR - FL;
    m_nBoxBackLeft = FL + frontWidth / 2;
    m_nBoxBackBottom = FB + 2500;
    m_nBoxBackRight = m_nBoxBackLeft + platform::TruncHeld<int>(0.8 * frontWidth);
    m_nBoxBackTop = m_nBoxBackBottom + platform::TruncHeld<int>(0.8 * (FT - FB));
    const int BL = m_nBoxBackLeft, BR = m_nBoxBackRight, BB = m_nBoxBackBottom, BT = m_nBoxBackTop;

    dc->SelectObject(m_pPenAxis);
    const Point frontFace[5] = {{FL, FB}, {FL, FT}, {FR, FT}, {FR, FB}, {FL, FB}};
    const Point backFace[5] = {{BL, BB}, {BL, BT}, {BR, BT}, {BR, BB}, {BL, BB}};
    dc->Polyline(frontFace, 5);
    dc->Polyline(backFace, 5);
    for (int i = 0; i < 4; ++i) {
        dc->MoveTo(frontFace[i]);
        dc->LineTo(backFace[i]);
    }

    // Titles of X, Y and the value.
    m_strXTitle = "X";
    m_strXUnit = "um";
    m_strYTitle = "Y";
    m_strYUnit = "um";
    m_strZTitle.clear();
    m_strZUnit.clear();
    switch (m_nImageKind) {
    case 0:
        if (m_nImageCurrentMode == 1) {
            m_strZTitle = "Distance";
            m_strZUnit = "um";
        } else {
            m_strZTitle = "Current";
            m_strZUnit = "A";
        }
        break;
    case 1:
        m_strZTitle = "Potential";
        m_strZUnit = "V";
        break;
    case 2:
        m_strZTitle = "Height";
        m_strZUnit = "um";
        break;
    case 3:
        switch (m_nImageImpedanceKind) {
        case 0: m_strZTitle = "Log Z"; break;
        case 1:
            m_strZTitle = "Phase";
            m_strZUnit = "deg";
            break;
        case 2:
            m_strZTitle = "Z";
            m_strZUnit = "Ohm";
            break;
        case 3:
            m_strZTitle = "Z'";
            m_strZUnit = "Ohm";
            break;
        case 4:
            m_strZTitle = "Z\"";
            m_strZUnit = "Ohm";
            break;
        default:
            m_strZTitle = "Impedance";
            m_strZUnit = "Ohm";
            break;
        }
        break;
    default: break;
    }
    if (m_bUserXTitle) {
        m_strXTitle = m_strXTitleUser;
        m_strXUnit = m_strXUnitUser;
    }
    if (m_bUserYTitle) {
        m_strYTitle = m_strYTitleUser;
        m_strYUnit = m_strYUnitUser;
    }
    if (m_bUserZTitle) {
        m_strZTitle = m_strZTitleUser;
        m_strZUnit = m_strZUnitUser;
    }

    // Ranges in role order.
    float ranges[3][2] = {{m_fXMin, m_fXMax}, {m_fYMin, m_fYMax}, {m_fValueMin, m_fValueMax}};
    const float xSpan = m_fXMax - m_fXMin;
    const float ySpan = m_fYMax - m_fYMin;
    if (std::fabs(ySpan) < std::fabs(xSpan)) WidenToMatch(ranges[1][0], ranges[1][1], xSpan);
    else if (std::fabs(xSpan) < std::fabs(ySpan)) WidenToMatch(ranges[0][0], ranges[0][1], ySpan);
    if (m_bZReversed) std::swap(ranges[2][0], ranges[2][1]);
    const std::string titles[3] = {TitleText(m_strXTitle, m_strXUnit, m_strSeparator),
                                   TitleText(m_strYTitle, m_strYUnit, m_strSeparator),
                                   TitleText(m_strZTitle, m_strZUnit, m_strSeparator)};
    const int* roles = RolesOf(m_nPlotKind);
    for (int r = 0; r < 3; ++r) {
        m_fBoxRange[2 * r] = ranges[roles[r]][0];
        m_fBoxRange[2 * r + 1] = ranges[roles[r]][1];
    }

    // Divisions: across on the front bottom edge, depth on the right bottom edge from the
    // back to the front, up on the front left edge.
    dc->SelectObject(m_pFontLabel);
    TextMetrics tm;
    dc->GetTextMetrics(&tm);
    const int h = tm.tmHeight + tm.tmExternalLeading;
    dc->SetTextColor(m_crLabel);
    struct Edge {
        Point from, to; // fraction 0 and fraction 1 of the range
        Point tick;     // direction of a labelled tick
        Point label;    // label offset from the tick's foot
        unsigned align;
    };
    const Edge edges[3] = {
        {{FL, FB}, {FR, FB}, {0, -100}, {0, -150}, TA_CENTER | TA_TOP},
        {{BR, BB}, {FR, FB}, {100, 0}, {150, h / 2}, TA_LEFT | TA_TOP},
        {{FL, FB}, {FL, FT}, {-100, 0}, {-150, h / 2}, TA_RIGHT | TA_TOP},
    };
    for (int r = 0; r < 3; ++r) {
        const Edge& e = edges[r];
        const double lo = m_fBoxRange[2 * r];
        const double hi = m_fBoxRange[2 * r + 1];
        dc->SetTextAlign(e.align);
        for (int k = 0; k <= kBoxDivisions; ++k) {
            const double f = static_cast<double>(k) / kBoxDivisions;
            const int x = ToLogical(e.from.x + f * (e.to.x - e.from.x));
            const int y = ToLogical(e.from.y + f * (e.to.y - e.from.y));
            const bool labelled = k % 2 == 0;
            // Ticks between labels are half as long.
            const int tx = labelled ? e.tick.x : e.tick.x / 2;
            const int ty = labelled ? e.tick.y : e.tick.y / 2;
            dc->SelectObject(m_pPenTick);
            dc->MoveTo(x, y);
            dc->LineTo(x + tx, y + ty);
            if (!labelled) continue;
            const std::string text = FormatValue(static_cast<float>(lo + (hi - lo) * f));
            dc->TextOut(x + e.label.x, y + e.label.y, text);
        }
    }
    dc->SelectObject(m_pPenThin);

    // Titles beyond the labels: below the across labels, above the back end of the depth
    // edge, above the top of the up edge.
    dc->SelectObject(m_pFontTitle);
    dc->GetTextMetrics(&tm);
    const int hT = tm.tmHeight + tm.tmExternalLeading;
    dc->SetTextColor(m_crTitle);
    dc->SetTextAlign(TA_CENTER | TA_TOP);
    dc->TextOut((FL + FR) / 2, FB - 250 - h, titles[roles[0]]);
    dc->SetTextAlign(TA_LEFT | TA_TOP);
    dc->TextOut(BR + 150, BB + h / 2 + 150 + hT, titles[roles[1]]);
    dc->SetTextAlign(TA_RIGHT | TA_TOP);
    dc->TextOut(FL - 150, FT + h / 2 + 150 + hT, titles[roles[2]]);

    FinishAxes(dc);
}

void CGraphRenderer::ProjectBoxPoint(float across, float depth, float up)
{
    const Rect front = BoxFront();
    const double fx = Fraction(across, m_fBoxRange[0], m_fBoxRange[1]);
    const double fy = Fraction(depth, m_fBoxRange[2], m_fBoxRange[3]);
    const double fz = Fraction(up, m_fBoxRange[4], m_fBoxRange[5]);
    // The face at depth fy lies between the back face (0) and the front face (1).
    const double backX = m_nBoxBackLeft + fx * (m_nBoxBackRight - m_nBoxBackLeft);
    const double frontX = front.left + fx * (front.right - front.left);
    const double bottom = m_nBoxBackBottom + fy * (front.bottom - m_nBoxBackBottom);
    const double top = m_nBoxBackTop + fy * (front.top - m_nBoxBackTop);
    m_ptProjected.x = ToLogical(backX + fy * (frontX - backX));
    m_ptProjected.y = ToLogical(bottom + fz * (top - bottom));
}

void CGraphRenderer::DrawScanLine3D(DeviceContext* dc, int line, int direction, int count)
{
    if (direction != 0 && direction != 1) return;
    const int n = std::clamp(count, 0, static_cast<int>(std::min<size_t>(m_afLine.size(), 1000000)));
    const float sx = m_fScanX < 0 ? -m_fScanStep : m_fScanStep;
    const float sy = m_fScanY < 0 ? -m_fScanStep : m_fScanStep;
    const int* roles = RolesOf(m_nPlotKind);

    dc->SelectObject(m_pPenCurve.IsValid() ? m_pPenCurve : m_pPenMarker);
    std::vector<Point> run;
    run.reserve(static_cast<size_t>(n));
    auto flush = [&] {
        if (run.size() >= 2) dc->Polyline(run.data(), static_cast<int>(run.size()));
        run.clear();
    };
    for (int i = 0; i < n; ++i) {
        const float coords[3] = {static_cast<float>(direction == 0 ? i : line) * sx,
                                 static_cast<float>(direction == 0 ? line : i) * sy, m_afLine[static_cast<size_t>(i)]};
        if (!std::isfinite(coords[0]) || !std::isfinite(coords[1]) || !std::isfinite(coords[2])) {
            flush();
            continue;
        }
        ProjectBoxPoint(coords[roles[0]], coords[roles[1]], coords[roles[2]]);
        run.push_back(m_ptProjected);
    }
    flush();
}

} // namespace qrx
