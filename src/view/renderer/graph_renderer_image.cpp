// Scan images of CGraphRenderer: the image frame with its distance labels and colour bar,
// the cells, the colour maps and the working pen and brush.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/text/checked_number.h"
#include "platform/text/format.h"
#include "view/renderer/graph_renderer.h"

namespace qrx {

using namespace platform;

namespace {

// Steps of the colour scale.
constexpr int kScaleSteps = 1280;

// A float quotient truncated toward zero, kept inside the int range (NaN gives 0).
int TruncClamped(double v)
{
    if (std::isnan(v)) return 0;
    return platform::TruncHeld<int>(std::clamp(v, -2.0e9, 2.0e9));
}

// Start + span * (a - b) / n in 64-bit arithmetic, kept inside the int range.
int CellEdge(int start, int span, int64_t a, int64_t b, int n, int sign)
{
    const int64_t v = start + sign * (static_cast<int64_t>(span) * (a - b) / n);
    return static_cast<int>(std::clamp<int64_t>(v, -1000000000, 1000000000));
}

} // namespace

void CGraphRenderer::ColorMapColor(int a)
{
    // A step off the scale takes the colour of the nearer end: above the scale the top
    // colour, below it the bottom one. Left as it is, the spectrum would keep whatever the
    // previous cell had and the other maps would wrap round, so a cell would show the
    // colour of some other value.
    a = std::clamp(a, 0, kScaleSteps - 1);
    auto set = [this](int r, int g, int b) { m_crWork = RGB(r & 0xFF, g & 0xFF, b & 0xFF); };
    switch (m_nColorMap) {
    case kColorMapSpectrum:
        if (a >= 0 && a <= 255) set(255, a, 0);
        else if (a >= 256 && a <= 511) set(511 - a, 255, 0);
        else if (a >= 512 && a <= 767) set(0, 255, a - 512);
        else if (a >= 768 && a <= 1023) set(0, 1023 - a, 255);
        else if (a >= 1024 && a <= 1279) set(a - 1024, 0, 255);
        break;
    case kColorMapTerrain: {
        const int c = platform::TruncHeld<int>(a / 3.2);
        if (c <= 120) {
            set(0, c + 135, 0);
        } else if (c <= 170) {
            const int t = (c - 120) * 150 / 50;
            set(t, 255, t);
        } else if (c <= 220) {
            set((c - 170) * 54 / 50 + 150, 255, 150);
        } else if (c <= 260) {
            set((c - 220) * 40 / 40 + 204, 255, 150);
        } else if (c <= 290) {
            set((c - 260) * 11 / 30 + 244, 255 - (c - 260) * 18 / 30, 150);
        } else {
            set(255 - (c - 290) * 64 / 110, 237 - (c - 290) * 88 / 110, 150 - (c - 290) * 150 / 110);
        }
        break;
    }
    case kColorMapGrey: {
        const int v = platform::TruncHeld<int>(a / 6.395) + 55;
        set(v, v, v);
        break;
    }
    case kColorMapRed: {
        const int c = platform::TruncHeld<int>(a / 3.2);
        if (c <= 145) set(c + 110, 0, 0);
        else set(255, c - 145, c - 145);
        break;
    }
    case kColorMapGreen: {
        const int c = platform::TruncHeld<int>(a / 3.2);
        if (c <= 145) set(0, c + 110, 0);
        else set(c - 145, 255, c - 145);
        break;
    }
    case kColorMapBlue: {
        const int c = platform::TruncHeld<int>(a / 3.2);
        if (c <= 145) set(0, 0, c + 110);
        else set(c - 145, c - 145, 255);
        break;
    }
    default: break;
    }
}

void CGraphRenderer::MakeWorkPen()
{
    m_pPenWork.DeleteObject();
    m_pPenWork.CreatePen(PS_SOLID, 1, m_crWork);
}

void CGraphRenderer::SetPenColor(DeviceContext* dc)
{
    dc->SelectObject(m_pOldPen);
    MakeWorkPen();
    m_pOldPen = dc->SelectObject(m_pPenWork);
}

void CGraphRenderer::SetFillColor(DeviceContext* dc)
{
    dc->SelectObject(m_pOldBrush);
    m_pBrushFill.DeleteObject();
    m_pBrushFill.CreateSolidBrush(m_crWork);
    dc->SelectObject(m_pBrushFill);
    dc->SetPolyFillMode(WINDING);
}

void CGraphRenderer::DrawImageCell(DeviceContext* dc, int ix, int iy, float value)
{
    const int L = m_nFrameLeft, R = m_nFrameRight, B = m_nFrameBottom, T = m_nFrameTop;
    const int W = std::max(m_nDeviceWidth, 1);
    const int H = std::max(m_nDeviceHeight, 1);
    const double s = m_fScanStep;
    // A grid without cells (empty or non-finite geometry) has nothing to draw.
    if (!(s > 0) || !std::isfinite(s)) return;
    const int nx = TruncClamped((static_cast<double>(m_fXMax) - m_fXMin) / s);
    const int ny = TruncClamped((static_cast<double>(m_fYMax) - m_fYMin) / s);
    if (nx < 1 || ny < 1) return;

    const int u = (R - L) * W / 10000 / nx + 1;
    const int v = (T - B) * H / 10000 / ny + 1;
    const int cellW = u * (10000 / W + 1);
    const int cellH = v * (10000 / H + 1);
    int x0, x1, y0, y1;
    if (m_fScanX > 0) {
        x0 = CellEdge(L, R - L, ix, TruncClamped(m_fXMin / s), nx, 1);
        x1 = x0 + cellW;
    } else {
        // Columns run leftwards: the column of xmax lies at the right edge, that of xmin
        // at the left edge.
        x0 = CellEdge(R, R - L, TruncClamped(m_fXMax / s), ix, nx, -1);
        x1 = x0 - cellW;
    }
    if (m_fScanY > 0) {
        y0 = CellEdge(T, T - B, iy, TruncClamped(m_fYMin / s), ny, -1);
        y1 = y0 - cellH;
    } else {
        // Rows run upwards: the row of ymax lies at the bottom edge.
        y0 = CellEdge(B, T - B, TruncClamped(m_fYMax / s), iy, ny, 1);
        y1 = y0 + cellH;
    }
    m_rcWork = Rect{x0, y0, x1, y1};

    // Values off the scale take the colour of the scale's nearer end (ColorMapColor clamps
    // the step); a value that is not a number takes step 0, the bottom colour.
    const double range = static_cast<double>(m_fValueMax) - m_fValueMin;
    const double frac = range != 0 ? (value - static_cast<double>(m_fValueMin)) / range : 0.0;
    ColorMapColor(TruncClamped(frac * kScaleSteps));
    SetFillColor(dc);
    FillWithBrush(dc, std::min(x0, x1), std::min(y0, y1), std::abs(x1 - x0), std::abs(y1 - y0));
}

void CGraphRenderer::DrawImageScale(DeviceContext* dc)
{
    const int W = std::max(m_nDeviceWidth, 1);
    const int H = std::max(m_nDeviceHeight, 1);

    dc->SelectObject(m_pPenTick);
    for (int k = 0; k <= 4; ++k) {
        const int y = 2000 + k * 7000 / 4;
        dc->MoveTo(1300, y);
        dc->LineTo(1400, y);
    }

    // The frame keeps the data's aspect ratio on the device.
    const double xr = static_cast<double>(m_fXMax) - m_fXMin;
    const double yr = static_cast<double>(m_fYMax) - m_fYMin;
    double a = std::fabs((W / xr) / H * yr);
    if (!std::isfinite(a) || !(a > 0)) a = 1.0;
    int L, R, B, T;
    if (a > 1) {
        L = 2000;
        R = 2000 + TruncClamped(7000 / a);
        B = 2000;
        T = 9000;
    } else {
        const int half = TruncClamped(7000 * a) / 2;
        L = 2000;
        R = 9000;
        B = 5500 - half;
        T = 5500 + half;
    }
    m_nFrameLeft = L;
    m_nFrameRight = R;
    m_nFrameBottom = B;
    m_nFrameTop = T;

    const int down = static_cast<int>(static_cast<int64_t>(W) * 100 / H);
    dc->MoveTo(L, B);
    dc->LineTo(L, B - down);
    dc->MoveTo(R, B);
    dc->LineTo(R, B - down);
    dc->MoveTo(R, B);
    dc->LineTo(R + 100, B);
    dc->MoveTo(R, T);
    dc->LineTo(R + 100, T);

    dc->SelectObject(m_pFontLabel);
    dc->SetTextColor(m_crLabel);
    TextMetrics tm;
    dc->GetTextMetrics(&tm);
    const int h = tm.tmHeight + tm.tmExternalLeading;
    dc->SetTextAlign(TA_CENTER | TA_TOP);
    dc->TextOut(L, B - 220, Format("%s um", FormatValue(m_fXMin).c_str()));
    dc->TextOut(R, B - 220, Format("%s um", FormatValue(m_fXMax).c_str()));
    dc->SetTextAlign(TA_LEFT | TA_TOP);
    dc->TextOut(R + 240, B + h / 2, Format("%s um", FormatValue(m_fYMax).c_str()));
    dc->TextOut(R + 240, T + h / 2, Format("%s um", FormatValue(m_fYMin).c_str()));

    dc->SetTextAlign(TA_RIGHT | TA_TOP);
    for (int k = 0; k <= 4; ++k) {
        const float v = m_fValueMin + (m_fValueMax - m_fValueMin) * k / 4;
        std::string text;
        switch (m_nImageKind) {
        case 0:
            if (m_nImageCurrentMode == 0)
                text = Format("%s A", FormatExp(m_bNegativeCurrent && v != 0 ? -v : v, 2).c_str());
            else if (m_nImageCurrentMode == 1) text = Format("%s um", FormatValue(v).c_str());
            break;
        case 1: text = Format("%.4f V", static_cast<double>(v)); break;
        case 2: text = Format("%s um", FormatValue(v).c_str()); break;
        case 3:
            switch (m_nImageImpedanceKind) {
            case 0: text = Format("%s Log Z", FormatExp(v, 3).c_str()); break;
            case 1: text = Format("%s deg", FormatFixed(v, 2).c_str()); break;
            case 2:
            case 3:
            case 4: text = Format("%s ohm", FormatExp(v, 3).c_str()); break;
            default: break;
            }
            break;
        default: break;
        }
        if (!text.empty()) dc->TextOut(1200, 2000 + k * 7000 / 4 + h / 2, text);
    }

    m_crWork = RGB(255, 0, 0);
    SetPenColor(dc);
    const int b = 15000 / W;
    const int c = 15000 / H;
    const Point border[5] = {{L - b, B - c}, {L - b, T + c}, {R + b, T + c}, {R + b, B - c}, {L - b, B - c}};
    dc->Polyline(border, 5);

    for (int k = 0; k < kScaleSteps; ++k) {
        ColorMapColor(k);
        SetFillColor(dc);
        const int y0 = 2000 + 7000 * k / 1275;
        const int y1 = 2000 + 7000 * (k + 1) / 1275;
        FillWithBrush(dc, 1400, y0, 300, y1 - y0);
    }

    FinishAxes(dc);
}

} // namespace qrx
