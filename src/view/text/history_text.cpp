// Three smaller passes of the text column: the straight-line fit of the X-Y, peak-parameter,
// semilog and polarization-resistance plots with its result lines; the user's annotations at
// their data coordinates; and, on printed pages, the processing history with the note.
#include <algorithm>
#include <cmath>
#include <string>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "platform/text/checked_number.h"
#include "platform/text/format.h"
#include "processing/line_fit.h"
#include "view/plot/lb_view.h"
#include "view/renderer/settings_font.h"

namespace qrx {

int32_t g_bInsertTextShown = 1;

namespace {

using platform::DeviceContext;

platform::LogFont ScaledFont(const LogFontRecord& rec, int scale)
{
    platform::LogFont lf = ToLogFont(rec);
    lf.height *= scale;
    lf.width *= scale;
    return lf;
}

} // namespace

// Labels of the processing flags, each beside the flag it names, in the order they print.
// The Fourier-spectrum flag (15) has no label.
const CLbView::HistoryLabel CLbView::kHistoryLabels[17] = {
    {0, "Smoothing; "}, {1, "1st Deriv; "}, {2, "2nd Deriv; "},  {3, "3rd Deriv; "},  {4, "4th Deriv; "},
    {5, "5th Deriv; "}, {6, "Integral; "},  {8, "Semi-Deriv; "}, {7, "Semi-Integ; "}, {9, "Interpolation; "},
    {10, "Baseline; "}, {11, "Removing; "}, {12, "Modifying; "}, {13, "Bkgnd Sub; "}, {14, "Signal Avrg; "},
    {16, "X Math; "},   {17, "Y Math; "},
};

std::string CLbView::ProcessingHistoryText(const int32_t (&flags)[18])
{
    std::string labels;
    for (const HistoryLabel& l : kHistoryLabels)
        if (flags[l.flag]) labels += l.label;
    return labels.empty() ? std::string() : "DataProc:  " + labels;
}

void CLbView::DrawProcessingHistory(DeviceContext& dc)
{
    const CLbDoc& doc = doc_;
    if (doc.m_bXyPlot) return;
    platform::LogFont lf;
    lf.height = -160;
    lf.weight = platform::FW_NORMAL;
    lf.charSet = platform::ANSI_CHARSET;
    lf.faceName = "Arial Narrow";
    platform::Font font(lf);
    const platform::Font old = dc.SelectObject(font);
    dc.SetMapMode(platform::MM_ANISOTROPIC);
    dc.SetWindowOrg(0, 0);
    dc.SetWindowExt(10000, 10000);
    dc.SetViewportOrg(0, m_nClientHeight);
    dc.SetViewportExt(std::max(m_nClientWidth, 1), -std::max(m_nClientHeight, 1));
    dc.SetTextColor(platform::RGB(0, 0, 0));
    const std::string history = ProcessingHistoryText(doc.m_presentParams.m_bProcessed);
    if (!history.empty()) {
        dc.SetTextAlign(platform::TA_RIGHT);
        dc.TextOut(9850, 200, history);
    }
    dc.SetTextAlign(platform::TA_LEFT);
    dc.TextOut(150, 200, doc.m_displayedParams.m_strNote);
    dc.SelectObject(old);
}

int CLbView::AnnotationEscapement(int rotation, bool printing, int printRotationOption)
{
    if (!printing) return 10 * rotation;
    if (printRotationOption == 0) return 3600 - 10 * rotation;
    if (printRotationOption == 1) return 10 * rotation;
    return -1; // the font's own angle
}

void CLbView::DrawInsertedTexts(DeviceContext& dc)
{
    const CLbDoc& doc = doc_;
    if (doc.m_bXyPlot) return;
    const CLbDoc::TextLabels& t = doc.m_textLabels;
    MapPlot(dc);
    dc.SetTextColor(g_appSettings.g_clrFont[6]);
    dc.SetTextAlign(platform::TA_LEFT);
    const int left = std::min(m_nFrameLeft, m_nFrameRight), right = std::max(m_nFrameLeft, m_nFrameRight);
    const int bottom = std::min(m_nFrameBottom, m_nFrameTop), top = std::max(m_nFrameBottom, m_nFrameTop);
    const int count = std::clamp(t.count, 0, 50);
    for (int i = 0; i < count; ++i) {
        // The row table: plot kind, rotation (degrees), X and Y in data units, text.
        if (!std::isfinite(t.a[i]) || platform::TruncHeld<int>(t.a[i]) != doc.m_nPlotKind) continue;
        if (!std::isfinite(t.c[i]) || !std::isfinite(t.d[i])) continue;
        const int x = XValueToPixel(t.c[i]);
        const int y = YValueToPixel(t.d[i]);
        if (x < left || x > right || y < bottom || y > top) continue;
        platform::LogFont lf = ScaledFont(g_appSettings.g_fontGraph[7], m_nFontScale);
        const int rotation =
            std::isfinite(t.b[i]) ? platform::TruncHeld<int>(std::clamp(t.b[i], -3600.0f, 3600.0f)) : 0;
        const int angle = AnnotationEscapement(rotation, m_bPrinting != 0, g_appSettings.g_nYTitleRotation);
        if (angle != -1) lf.escapement = lf.orientation = angle;
        platform::Font font(lf);
        const platform::Font old = dc.SelectObject(font);
        dc.SetBkMode(platform::TRANSPARENT);
        dc.TextOut(x, y, t.text[i]);
        dc.SelectObject(old);
    }
}

void CLbView::DrawPolarizationResults(DeviceContext& dc)
{
    const CLbDoc& doc = doc_;
    const ParamSet& d = doc.m_displayedParams;
    platform::Pen pen(platform::PS_SOLID, 1, platform::RGB(0, 0, 0));
    platform::Font font(ScaledFont(g_appSettings.g_fontGraph[4], m_nFontScale));
    const platform::Pen oldPen = dc.SelectObject(pen);
    const platform::Font oldFont = dc.SelectObject(font);

    const int n =
        std::clamp<long long>(d.m_nPointCount, 0, (long long)std::min(doc.m_pXDisp.size(), doc.m_pYDisp.size()));
    const float* X = doc.m_pXDisp.data();
    const float* Y = doc.m_pYDisp.data();
    if (doc.m_bStdAdditionPlot) {
        m_fSlope = g_calibration.slope;
        m_fIntercept = g_calibration.intercept;
        m_fCorrelation = g_calibration.correlation;
    } else {
        const LineFit fit = LinearRegression(X, Y, 0, n);
        m_fSlope = fit.slope;
        m_fIntercept = fit.intercept;
        m_fCorrelation = fit.correlation;
    }

    // The line, in the plot mapping the paint left on the DC.
    const int savedClicks = m_nClickCount;
    m_nClickCount = 1;
    ClipFitLine(m_fXMin, m_fXMin, m_fXMax);
    dc.SetROP2(platform::R2_NOT);
    if (m_ptClick[3].y != 0 && m_ptClick[2].y != 0) {
        dc.MoveTo(m_ptClick[3].x, m_ptClick[3].y);
        dc.LineTo(m_ptClick[2].x, m_ptClick[2].y);
    }
    m_nClickCount = savedClicks;

    dc.SetViewportExt(std::max(m_nClientWidth, 1), -std::max(m_nClientHeight, 1));
    dc.SetTextColor(g_appSettings.g_clrFont[4]);
    dc.SetTextAlign(platform::TA_LEFT);
    platform::TextMetrics tm;
    if (dc.GetTextMetrics(&tm)) m_nLineHeight = tm.tmHeight + tm.tmExternalLeading;
    const auto line = [&](const std::string& text) {
        m_szTextLine = text;
        PrintParamLine(dc);
    };

    if (doc.m_bSpecialPlot) {
        // The zero-current potential: the first sign change, never reading past the last point.
        for (int i = 0; i + 1 < n; ++i) {
            const float a = Y[i], b = Y[i + 1];
            if ((a < 0 && b >= 0) || (a > 0 && b <= 0)) {
                const float e = std::fabs(b) < std::fabs(a) ? X[i + 1] : X[i];
                line(platform::Format("E (V, i=0) = %.3f ", double(e)));
                break;
            }
        }
        m_fSlope = m_fSlope != 0 ? 1.0f / std::fabs(m_fSlope) : 1e20f;
        if (doc.m_presentParams.m_bCurrentDensity)
            line(platform::Format("R = %s ohm cm^2", FormatValue(m_fSlope).c_str()));
        else line(platform::Format("Polar. R = %s ohm", FormatValue(m_fSlope).c_str()));
        line(platform::Format("Cor = %.5f", double(std::fabs(m_fCorrelation))));
        m_fTextLine += 1.5f;
    } else {
        line("Slp = " + FormatValue(m_fSlope));
        if (!doc.m_bStdAdditionPlot) line("Int = " + FormatValue(m_fIntercept));
        line(platform::Format("Cor = %.5f", double(m_fCorrelation)));
        m_fTextLine += 1.5f;
        if ((doc.m_bCalibrationPlot && g_calibration.analyteConc != 0) || doc.m_bStdAdditionPlot) {
            line("Conc. = " + FormatValue(g_calibration.analyteConc));
            m_fTextLine += 1.5f;
        }
    }
    dc.SelectObject(oldFont);
    dc.SelectObject(oldPen);
}

} // namespace qrx
