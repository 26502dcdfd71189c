// The mouse analysis modes of the two-dimensional plot: manual results (marks fitted by the
// mouse fit object, results written beside the plot), the Nyquist semicircle from three
// clicks, the baseline line and point moving. Marks are drawn with R2_NOT into the view's
// image and stay until the next paint, which also clears the counts of every mode.
#include <algorithm>
#include <cmath>
#include <string>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "platform/text/checked_number.h"
#include "platform/text/format.h"
#include "platform/ui/message_box.h"
#include "techniques/technique_id.h"
#include "view/mouse/mouse_peak_fit.h"
#include "view/plot/lb_view.h"
#include "view/renderer/settings_font.h"

namespace qrx {

using platform::DeviceContext;
using platform::Point;

namespace {

constexpr int kResultsFont = 4;
constexpr int kResultsColour = 4;
constexpr const char* kBaselineTitle = "Baseline Corr Unsaved";
// Processing-history flags set by the two correcting modes.
constexpr int kHistoryBaseline = 10;
constexpr int kHistoryModifying = 12;

bool IsTimePeakTechnique(int tech)
{
    return tech == TECH_IT || tech == TECH_DPA || tech == TECH_TPA || tech == TECH_DDPA || tech == TECH_IPAD;
}

void XorLine(DeviceContext& dc, Point a, Point b)
{
    dc.SetROP2(platform::R2_NOT);
    dc.MoveTo(a);
    dc.LineTo(b);
    dc.SetROP2(platform::R2_COPYPEN);
}

void Cross(DeviceContext& dc, Point c, int half, int halfHeight)
{
    dc.MoveTo(c.x - half, c.y);
    dc.LineTo(c.x + half, c.y);
    dc.MoveTo(c.x, c.y - halfHeight);
    dc.LineTo(c.x, c.y + halfHeight);
}

} // namespace

Point CLbView::ClampToFrame(Point lp) const
{
    return {std::clamp(lp.x, std::min(m_nFrameLeft, m_nFrameRight), std::max(m_nFrameLeft, m_nFrameRight)),
            std::clamp(lp.y, std::min(m_nFrameBottom, m_nFrameTop), std::max(m_nFrameBottom, m_nFrameTop))};
}

// --- Press and move ----------------------------------------------------------------------------

void CLbView::MarkPress(DeviceContext& dc, Point lp)
{
    CLbDoc& doc = doc_;
    if (doc.m_bPointModifyMode) {
        m_bDragging = 1;
        m_ptClick[0] = lp;
        m_ptPress = lp;
        m_nModifyIndex = std::max(NearestPointIndex(XPixelToValue(lp.x)), 0);
        return;
    }
    if (g_appSettings.g_bCursorLocked) return;
    if (doc.m_bBaselineMode) {
        m_bDragging = 1;
        m_ptClick[0] = m_ptDown = m_ptPress = lp;
        return;
    }
    // Manual results (and the clicks of the semicircle, which share the press and the drag).
    if (m_bManualResultValid) {
        // The marks of the last result go before a new mark starts.
        if (m_nClickCount >= 1) XorLine(dc, m_ptClick[0], m_ptClick[1]);
        if (m_nClickCount >= 2) XorLine(dc, m_ptClick[2], m_ptClick[3]);
        if (m_nClickCount >= 3) XorLine(dc, m_ptClick[4], m_ptClick[5]);
        m_nClickCount = 0;
    }
    if (m_nClickCount > 1) m_nClickCount = 0; // a stale count: start afresh
    m_bDragging = 1;
    m_bManualResultValid = 0;
    m_ptClick[m_nClickCount == 0 ? 0 : 2] = lp;
    m_ptDown = m_ptPress = lp;
}

void CLbView::MarkMove(DeviceContext& dc, Point lp)
{
    CLbDoc& doc = doc_;
    if (doc.m_bPointModifyMode) {
        PointMoveDrag(dc, lp);
        return;
    }
    const Point p = ClampToFrame(lp);
    const bool manual = !doc.m_bBaselineMode;
    const Point start = manual && m_nClickCount == 1 ? m_ptClick[2] : m_ptClick[0];
    const bool tafelSecond = manual && doc.m_displayedParams.m_nTechnique == TECH_TAFEL && m_nClickCount == 1;
    if (!tafelSecond) {
        XorLine(dc, m_ptDown, start);
        XorLine(dc, p, start);
    }
    m_ptDown = p;
}

// --- Manual results ----------------------------------------------------------------------------

void CLbView::MarkRelease(DeviceContext& dc, Point lp)
{
    CLbDoc& doc = doc_;
    const ParamSet& d = doc.m_displayedParams;
    const int tech = d.m_nTechnique;
    m_bDragging = 0;
    const Point p = ClampToFrame(lp);
    const int startIndex = m_nClickCount == 0 ? 0 : 2;
    const Point start = m_ptClick[startIndex];
    m_ptClick[startIndex + 1] = p;
    const bool tafelSecond = tech == TECH_TAFEL && m_nClickCount == 1;
    if (!tafelSecond) XorLine(dc, m_ptDown, start);
    if (p.x == start.x) return; // a mark of no width is dropped
    if (!tafelSecond) XorLine(dc, p, start);
    ++m_nClickCount;

    if (tech == TECH_TAFEL) {
        if (m_nClickCount < 2) return;
        m_nClickCount = 1;
    }
    if (tech == TECH_TAFEL || tech == TECH_CA || tech == TECH_CC) {
        m_bManualResultValid = 1;
        if (!FitManualResult()) return;
        if (m_nClickCount == 2) XorLine(dc, m_ptClick[2], m_ptClick[3]);
        WriteManualResultTexts(dc);
        return;
    }
    if (!IsTimePeakTechnique(tech) && d.m_nPeakShape == 2 && m_nClickCount < 2) return;
    m_bManualResultValid = 1;
    if (!FitManualResult() || m_fPeakHeight == 0.0f) return;
    if (m_nClickCount == 2) XorLine(dc, m_ptClick[2], m_ptClick[3]);
    else if (m_nClickCount == 3 && !IsTimePeakTechnique(tech)) XorLine(dc, m_ptClick[4], m_ptClick[5]);
    WriteManualResultTexts(dc);
}

int CLbView::FitManualResult()
{
    CLbDoc& doc = doc_;
    const ParamSet& d = doc.m_displayedParams;
    const ParamSet& p = doc.m_presentParams;
    const int length = int(std::min<size_t>(std::min(doc.m_pXDisp.size(), doc.m_pYDisp.size()), size_t(INT32_MAX)));
    CMousePeakFit fit(length);
    const int first = std::clamp(d.m_nFirstIndex, 0, length);
    const int last = std::clamp(d.m_nLastIndex, first, length);
    const int tech = d.m_nTechnique;
    fit.m_bCathodicPositive = g_appSettings.g_bCathodicPositive;
    fit.m_nTechnique = tech;
    fit.m_nPointCount = d.m_nPointCount;
    fit.m_nStepPoints = d.m_nPointsPerSegment;
    fit.m_nFirst = first;
    fit.m_nLast = last;
    fit.m_nPeakShape = d.m_nPeakShape;
    fit.m_nPeakPolarity = p.m_nPeakPolarity;
    fit.m_fIncrE = d.m_fIncrE;
    fit.m_fInitPolarity = d.m_fInitPN;
    if (d.m_fSampleInterval > 0) fit.m_fTimeInterval = d.m_fSampleInterval;
    for (int i = 0; i < 4; ++i) {
        fit.m_fMarkX[i] = XPixelToValue(m_ptClick[i].x);
        fit.m_fMarkY[i] = YPixelToValue(m_ptClick[i].y);
    }
    for (int i = first; i < last; ++i) {
        fit.m_x[size_t(i)] = doc.m_pXDisp[size_t(i)];
        fit.m_y[size_t(i)] = doc.m_pYDisp[size_t(i)];
    }

    // Which way peaks point, with the polarity convention.
    float direction = d.m_fInitPN;
    if ((tech == TECH_CV || tech == TECH_SCV) && d.m_nFirstSegment % 2 == 0) direction = 1.0f - d.m_fInitPN;
    if (((tech == TECH_ACV || tech == TECH_SHACV) && d.m_nDisplayMode == 0) || tech == TECH_PSA) direction = 0.0f;
    const bool sisecmDirection = tech == TECH_SISECM && ((d.m_nDisplayMode == 0 && p.m_nScanDirection == 0) ||
                                                         (d.m_nDisplayMode == 1 && doc.m_nSmplChannel == 0));
    if ((tech == TECH_SSF || sisecmDirection) && last > first)
        direction = doc.m_pXDisp[size_t(first)] < doc.m_pXDisp[size_t(last - 1)] ? 1.0f : 0.0f;
    fit.m_fDirection = direction;

    if (tech == TECH_CA || tech == TECH_CC) {
        // The step is chosen by the side of 0 the first mark lies on.
        const float y0 = fit.m_fMarkY[0], y1 = fit.m_fMarkY[1];
        const bool above = y0 > 0 && y1 > 0, below = y0 < 0 && y1 < 0;
        if (!above && !below) {
            ShowViewMessage(3);
            return 0;
        }
        int step;
        if (tech == TECH_CA) {
            if (above) step = d.m_fInitPN != 0 ? 2 : 1;
            else step = d.m_fInitPN == 1 ? 1 : 2;
        } else {
            bool second = d.m_fFinalE > d.m_fInitE;
            if (!g_appSettings.g_bCathodicPositive) second = !second;
            if (below) second = !second;
            step = second ? 2 : 1;
        }
        // The second step has to be in the data.
        if (step == 2 && d.m_fSegments < 1.1f) {
            ShowViewMessage(2);
            return 0;
        }
        fit.m_nStep = step;
    }

    const int fitted = m_mouseFit ? m_mouseFit(fit) : fit.FitMarkedRegion();
    if (!fitted) {
        m_bMouseCaptured = 0;
        return 0;
    }
    m_fSlope = fit.m_fSlope;
    m_fIntercept = fit.m_fIntercept;
    m_fCorrelation = fit.m_fCorrelation;
    const auto X = [&](int i) { return length > 0 ? fit.m_x[size_t(std::clamp(i, 0, length - 1))] : 0.0f; };
    const auto Y = [&](int i) { return length > 0 ? fit.m_y[size_t(std::clamp(i, 0, length - 1))] : 0.0f; };
    if (tech == TECH_TAFEL) {
        const float xk = X(fit.m_nNearest);
        ClipFitLine(xk, X(fit.m_nStart), X(fit.m_nEnd));
        m_fIntercept = m_fSlope * xk + m_fIntercept;
    } else if (tech == TECH_CA || tech == TECH_CC) {
        ClipFitLine(0.0f, X(fit.m_nStart), X(fit.m_nEnd));
    } else if (d.m_nPeakShape == 2 && !IsTimePeakTechnique(tech)) {
        m_fPeakX = X(fit.m_nPeak);
        m_fPeakHeight = fit.m_fHeight;
        if (m_fPeakHeight != 0.0f) {
            StoreMarkPoint(m_fPeakX, fit.m_fWaveBase, 0);
            StoreMarkPoint(m_fPeakX, fit.m_fWaveBase + m_fPeakHeight, 1);
        }
    } else {
        if (d.m_nPeakShape == 0) m_fPeakWidth = std::fabs(X(fit.m_nHalf1) - X(fit.m_nHalf2));
        m_fPeakX = X(fit.m_nPeak);
        m_fPeakX2 = X(fit.m_nHalf1);
        m_fPeakHeight = fit.m_fHeight;
        m_fPeakArea = fit.m_fArea;
        if (m_fPeakHeight != 0.0f) {
            StoreMarkPoint(m_fPeakX, Y(fit.m_nPeak) - m_fPeakHeight, 0);
            StoreMarkPoint(m_fPeakX, Y(fit.m_nPeak), 1);
        }
    }
    fit.FreeArrays();
    return 1;
}

void CLbView::ModeTextSetup(DeviceContext& dc)
{
    dc.SetMapMode(platform::MM_ANISOTROPIC);
    dc.SetWindowOrg(0, 0);
    dc.SetWindowExt(10000, 10000);
    dc.SetViewportOrg(m_ptPlotOrg.x, m_ptPlotOrg.y);
    dc.SetViewportExt(std::max(m_nClientWidth, 1), -std::max(m_nClientHeight, 1));
    dc.SetTextColor(g_appSettings.g_clrFont[kResultsColour]);
    dc.SetTextAlign(platform::TA_LEFT);
    platform::TextMetrics tm;
    if (dc.GetTextMetrics(&tm)) m_nLineHeight = tm.tmHeight + tm.tmExternalLeading;
}

void CLbView::ModeTextLine(DeviceContext& dc, const std::string& text)
{
    dc.TextOut(8000, 9500 - platform::TruncHeld<int>(float(m_nLineHeight) * m_fTextLine), text);
    m_fTextLine += 1.0f;
}

void CLbView::WriteManualResultTexts(DeviceContext& dc)
{
    const CLbDoc& doc = doc_;
    const ParamSet& d = doc.m_displayedParams;
    const CAppSettings& s = g_appSettings;
    const int tech = d.m_nTechnique;
    platform::LogFont lf = ToLogFont(s.g_fontGraph[kResultsFont]);
    lf.height *= m_nFontScale;
    lf.width *= m_nFontScale;
    const platform::Font font(lf);
    const platform::Font oldFont = dc.SelectObject(font);
    ModeTextSetup(dc);
    if (float(m_nLineHeight) * 3.5f > 9500.0f - float(m_nLineHeight) * m_fTextLine) {
        // No room left below the earlier results.
        platform::Beep();
        dc.SelectObject(oldFont);
        MapPlot(dc);
        return;
    }
    using platform::Format;
    if (tech == TECH_TAFEL || tech == TECH_CA || tech == TECH_CC) {
        ModeTextLine(dc, "Slp = " + FormatExp(m_fSlope, 4));
        ModeTextLine(dc, "Int = " + FormatExp(m_fIntercept, 4));
        ModeTextLine(dc, Format("Cor = %.5f", double(m_fCorrelation)));
        m_fTextLine += 0.5f;
    } else if (IsTimePeakTechnique(tech)) {
        if (m_nClickCount == 2) {
            const bool potentialAxis = tech == TECH_TPA && d.m_fIncrE != 0;
            if (s.g_bReportPeakPotential)
                ModeTextLine(dc, Format(potentialAxis ? "Ep = %.3fV" : "tp = %.3fs", double(m_fPeakX)));
            if (s.g_bReportPeakCurrent) ModeTextLine(dc, "ip = " + FormatExp(m_fPeakHeight, 3) + "A");
            if (s.g_bReportPeakArea && d.m_nPeakShape == 0) ModeTextLine(dc, "Ap = " + FormatExp(m_fPeakArea, 3) + "C");
            if (s.g_bReportHalfPeak && d.m_nPeakShape == 0)
                ModeTextLine(dc, Format(potentialAxis ? "Hpw = %.3fV" : "Hpw = %.3fs", double(m_fPeakWidth)));
            if (s.g_bReportPeakPotential || s.g_bReportPeakCurrent || s.g_bReportPeakArea || s.g_bReportHalfPeak)
                m_fTextLine += 0.5f;
        }
    } else if (m_nClickCount == 2) {
        if (s.g_bReportPeakPotential) ModeTextLine(dc, Format("Ep = %.3fV", double(m_fPeakX)));
        if (s.g_bReportHalfPeak) ModeTextLine(dc, Format("Eh = %.3fV", double(m_fPeakX2)));
        if (s.g_bReportPeakCurrent)
            ModeTextLine(dc, "ip = " + FormatExp(m_fPeakHeight, 3) + (tech == TECH_PSA ? "s/V" : "A"));
        if (s.g_bReportPeakArea) {
            float area = m_fPeakArea;
            const char* unit = "VA";
            if (tech == TECH_CV || tech == TECH_LSV) {
                // The area against potential over the scan rate is a charge.
                if (d.m_fScanRate != 0) area /= d.m_fScanRate;
                unit = "C";
            } else if (tech == TECH_IT || tech == TECH_DPA || tech == TECH_DDPA || tech == TECH_STEP ||
                       tech == TECH_IPAD) {
                unit = "C";
            } else if (tech == TECH_PSA) {
                unit = "s";
            }
            ModeTextLine(dc, (d.m_nPeakShape == 0 ? "Ap = " : "Ah = ") + FormatExp(area, 3) + unit);
        }
        if (s.g_bReportPeakPotential || s.g_bReportPeakCurrent || s.g_bReportPeakArea) m_fTextLine += 0.5f;
    } else if (m_nClickCount == 3) {
        if (s.g_bReportPeakPotential) ModeTextLine(dc, Format("Ew = %.3fV", double(m_fPeakX)));
        if (s.g_bReportPeakCurrent) ModeTextLine(dc, "iw = " + FormatExp(m_fPeakHeight, 3) + "A");
        if (s.g_bReportPeakPotential || s.g_bReportPeakCurrent || s.g_bReportPeakArea) m_fTextLine += 0.5f;
    }
    dc.SelectObject(oldFont);
    MapPlot(dc);
}

// --- Semicircle --------------------------------------------------------------------------------

bool CLbView::ComputeSemicircle()
{
    const float x1 = XPixelToValue(m_ptClick[3].x), y1 = YPixelToValue(m_ptClick[3].y);
    const float x2 = XPixelToValue(m_ptClick[4].x), y2 = YPixelToValue(m_ptClick[4].y);
    const float x3 = XPixelToValue(m_ptClick[5].x), y3 = YPixelToValue(m_ptClick[5].y);
    const float g = x2 * x2 - x1 * x1 + y2 * y2 - y1 * y1;
    const float p = 2 * y2 - 2 * y1;
    const float h = 2 * x3 - 2 * x1;
    const float q = 2 * x2 - 2 * x1;
    if (q == 0.0f) return false;
    const float denominator = (2 * y3 - 2 * y1) - p * h / q;
    // Collinear clicks leave no circle (and nearly collinear ones none worth drawing).
    if (denominator == 0.0f || !std::isfinite(denominator)) return false;
    const float cy = ((x3 * x3 - x1 * x1 + y3 * y3 - y1 * y1) - g * h / q) / denominator;
    const float cx = (g - p * cy) / q;
    const float r = std::sqrt((x1 - cx) * (x1 - cx) + (y1 - cy) * (y1 - cy));
    if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(r)) return false;
    m_fCircleX = cx;
    m_fCircleY = cy;
    m_fCircleR = r;
    if (cy + r < 0 || cy - r > 0) {
        m_fCircleX1 = m_fCircleX2 = 0.0f;
    } else {
        const float w = std::sqrt(std::max(r * r - cy * cy, 0.0f));
        m_fCircleX1 = cx - w;
        m_fCircleX2 = cx + w;
    }
    m_fCircleTop = cy + r;
    return true;
}

namespace {

// A value that shows as zero at three decimals is written without a sign.
double Shown3(float v) { return std::fabs(v) < 0.0005f ? 0.0 : double(v); }

} // namespace

void CLbView::SemicircleRelease(DeviceContext& dc, Point lp)
{
    m_bDragging = 0;
    const int n = std::clamp(m_nSemicircleClicks, 0, 2);
    const Point p = ClampToFrame(lp);
    m_ptClick[3 + n] = p;
    Cross(dc, p, 100, 100);
    m_nSemicircleClicks = n + 1;
    if (m_nSemicircleClicks < 3) return;
    m_nSemicircleClicks = 0;
    if (!ComputeSemicircle()) return; // no circle through these clicks: start again

    dc.SetROP2(platform::R2_NOT);
    for (int i = 3; i <= 5; ++i) Cross(dc, m_ptClick[i], 100, 100);
    // The arc over the visible upper half-plane.
    const float xLo = std::min(m_fXMin, m_fXMax), xHi = std::max(m_fXMin, m_fXMax);
    const float yHi = std::max(m_fYMin, m_fYMax);
    bool previous = false;
    for (int k = 0; k < 360; ++k) {
        const float angle = float(k) / 360.0f * 3.1415926f * 2.0f;
        const float X = m_fCircleR * std::cos(angle) + m_fCircleX;
        const float Y = m_fCircleR * std::sin(angle) + m_fCircleY;
        const bool visible = xLo <= X && X <= xHi && Y >= 0 && Y <= yHi;
        if (visible) {
            const Point at{XValueToPixel(X), YValueToPixel(Y)};
            if (previous) dc.LineTo(at);
            else dc.MoveTo(at);
        }
        previous = visible;
    }
    dc.SetROP2(platform::R2_COPYPEN);

    platform::LogFont lf = ToLogFont(g_appSettings.g_fontGraph[kResultsFont]);
    lf.height *= m_nFontScale;
    lf.width *= m_nFontScale;
    const platform::Font font(lf);
    const platform::Font oldFont = dc.SelectObject(font);
    ModeTextSetup(dc);
    using platform::Format;
    ModeTextLine(dc, Format("Xorg=%.3f  Yorg=%.3f ", Shown3(m_fCircleX), Shown3(m_fCircleY)));
    ModeTextLine(dc, Format("Diameter = %.3f  ", Shown3(2 * m_fCircleR)));
    ModeTextLine(dc, Format("Xleft = %.3f  ", Shown3(m_fCircleX1)));
    ModeTextLine(dc, Format("Xright = %.3f  ", Shown3(m_fCircleX2)));
    ModeTextLine(dc, Format("Ymax = %.3f  ", Shown3(m_fCircleTop)));
    m_fTextLine += 1.0f;
    dc.SelectObject(oldFont);
    MapPlot(dc);
}

// --- Baseline line -----------------------------------------------------------------------------

void CLbView::BaselineRelease(DeviceContext& dc, Point lp)
{
    CLbDoc& doc = doc_;
    m_bDragging = 0;
    doc.m_bBaselineMode = 0; // one line per command
    XorLine(dc, m_ptDown, m_ptClick[0]);
    const Point p = ClampToFrame(lp);
    const float x1 = XPixelToValue(m_ptClick[0].x), y1 = YPixelToValue(m_ptClick[0].y);
    const float x2 = XPixelToValue(p.x), y2 = YPixelToValue(p.y);
    m_fZoomX[0] = x1, m_fZoomX[1] = x2;
    m_fZoomY[0] = y1, m_fZoomY[1] = y2;
    if (x1 == x2) return; // a vertical line corrects nothing
    ApplyMouseBaseline(y1 != y2 ? 1 : 0);
    doc.UpdateAllViews();
}

void CLbView::ApplyMouseBaseline(int line)
{
    CLbDoc& doc = doc_;
    const ParamSet& d = doc.m_displayedParams;
    const int length = int(std::min<size_t>(std::min(doc.m_pXDisp.size(), doc.m_pYDisp.size()), size_t(INT32_MAX)));
    CMousePeakFit fit(length);
    const int first = std::clamp(d.m_nFirstIndex, 0, length);
    const int last = std::clamp(d.m_nLastIndex, first, length);
    fit.m_nTechnique = d.m_nTechnique;
    fit.m_nPointCount = d.m_nPointCount;
    fit.m_nFirst = first;
    fit.m_nLast = last;
    fit.m_fInitPolarity = d.m_fInitPN;
    if (d.m_fSampleInterval > 0) fit.m_fTimeInterval = d.m_fSampleInterval;
    fit.m_fMarkX[0] = m_fZoomX[0], fit.m_fMarkY[0] = m_fZoomY[0];
    fit.m_fMarkX[1] = m_fZoomX[1], fit.m_fMarkY[1] = m_fZoomY[1];
    for (int i = first; i < last; ++i) {
        fit.m_x[size_t(i)] = doc.m_pXDisp[size_t(i)];
        fit.m_y[size_t(i)] = doc.m_pYDisp[size_t(i)];
    }
    if (line) fit.SubtractLineBaseline();
    else fit.SubtractConstantBaseline();
    const bool override = doc.m_bBaselineOverride != 0;
    for (int i = first; i < last; ++i) {
        doc.m_pYDisp[size_t(i)] = fit.m_y[size_t(i)];
        if (override && size_t(i) < doc.m_pYRaw.size()) doc.m_pYRaw[size_t(i)] = fit.m_y[size_t(i)];
    }
    if (override) {
        doc.m_strTitleText = kBaselineTitle;
        doc.SetTitle(kBaselineTitle);
        doc.m_bTitlePending = 1;
        doc.m_bBaselineCorrected = 1;
        doc.m_presentParams.m_bProcessed[kHistoryBaseline] = 1;
    }
    fit.FreeArrays();
}

// --- Point moving ------------------------------------------------------------------------------

void CLbView::PointMoveDrag(DeviceContext& dc, Point lp)
{
    const CLbDoc& doc = doc_;
    const size_t k = size_t(m_nModifyIndex);
    if (k >= doc.m_pXDisp.size() || k >= doc.m_pYDisp.size()) return;
    const int lo = std::min(m_nFrameBottom, m_nFrameTop), hi = std::max(m_nFrameBottom, m_nFrameTop);
    const Point np{XValueToPixel(doc.m_pXDisp[k]),
                   std::clamp(YValueToPixel(doc.m_pYDisp[k]) + lp.y - m_ptPress.y, lo, hi)};
    m_ptClick[3] = np;
    const int h = platform::TruncHeld<int>(m_fAspect * 100.0f);
    dc.SetROP2(platform::R2_NOT);
    if (m_bCursorMarkDrawn) Cross(dc, m_ptDown, 100, h);
    Cross(dc, np, 100, h);
    dc.SetROP2(platform::R2_COPYPEN);
    m_ptDown = np;
    m_bCursorMarkDrawn = 1;
}

bool CLbView::ImpedanceRawFromDisplayed(int plotKind, int curve, float value, float& raw)
{
    switch (plotKind) {
    case 5: // log |Z"| and log |Z'|
        raw = float(std::pow(10.0, double(value)));
        break;
    case 50: // Data Point Modifying: log Z' (50) or log -Z" (51) against log f
    case 51: raw = float(std::pow(10.0, double(value))); break;
    case 0:  // Z' and -Z"
    case 8:  // Z" and Z' against 1 / sqrt(w)
    case 9:  // Z' against w Z"
    case 10: // Z' against Z" / w
        raw = value;
        break;
    default: return false; // magnitudes, phases, admittances and ratios have no raw inverse
    }
    if (curve == 1) raw = -raw;
    return std::isfinite(raw);
}

void CLbView::PointMoveRelease(DeviceContext& dc, Point lp)
{
    CLbDoc& doc = doc_;
    m_bDragging = 0;
    const size_t k = size_t(m_nModifyIndex);
    if (k >= doc.m_pXDisp.size() || k >= doc.m_pYDisp.size()) return;
    const int lo = std::min(m_nFrameBottom, m_nFrameTop), hi = std::max(m_nFrameBottom, m_nFrameTop);
    const Point old{XValueToPixel(doc.m_pXDisp[k]), YValueToPixel(doc.m_pYDisp[k])};
    const Point moved{old.x, std::clamp(old.y + lp.y - m_ptPress.y, lo, hi)};
    dc.SetROP2(platform::R2_COPYPEN);
    dc.SetPixel(old.x, old.y, g_appSettings.g_clrBackground);
    dc.SetPixel(moved.x, moved.y, g_appSettings.g_clrCurve[0]);
    const float value = YPixelToValue(moved.y);
    doc.m_pYDisp[k] = value;
    if (doc.m_bModifyOverride) {
        doc.m_bDataModified = 1;
        doc.m_presentParams.m_bProcessed[kHistoryModifying] = 1;
        if (k < doc.m_pYRaw.size()) {
            if (doc.m_displayedParams.m_nTechnique != TECH_IMP) {
                doc.m_pYRaw[k] = value;
            } else {
                // Impedance data keep their real and imaginary parts: the displayed value goes
                // back through the plot kind's own transform, where it has one.
                float raw = 0.0f;
                if (ImpedanceRawFromDisplayed(doc.m_displayedParams.m_nDisplayMode, doc.m_nModifyCurve, value, raw))
                    doc.m_pYRaw[k] = raw;
            }
        }
    }
    doc.UpdateAllViews();
}

} // namespace qrx
