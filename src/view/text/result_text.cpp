// The result block of the text column: its gate, the technique dispatch, the pen and font it
// works with (restored on every way out), the corrosion lines of a Tafel plot and the
// statistics of an electrochemical noise record.
#include <algorithm>
#include <cmath>
#include <string>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "platform/text/checked_number.h"
#include "platform/text/format.h"
#include "techniques/technique_id.h"
#include "view/plot/lb_view.h"
#include "view/renderer/settings_font.h"

namespace qrx {

using platform::DeviceContext;

// Either switch is enough to go on, because DrawResultPieces draws marker lines under
// m_bShowBaseline and piece texts under m_bShowResults, each tested on its own.
void CLbView::DrawResultText(DeviceContext& dc)
{
    const CLbDoc& doc = doc_;
    if (doc.m_bXyPlot || doc.m_displayedParams.m_bProcessed[15]) return;
    if (!m_bShowResults && !m_bShowBaseline) return;
    if (doc.m_nPlotMode != 0) return;
    DrawResults(dc);
}

// Decides per technique and display kind whether there are results to draw. The listed techniques
// are refused or limited to certain kinds; a technique that reaches the default passes if its
// number lies within 0..TECH_LAST, so a newly added one gets results unless it is listed here.
bool CLbView::ResultsApply() const
{
    const CLbDoc& doc = doc_;
    const ParamSet& d = doc.m_displayedParams;
    const ParamSet& p = doc.m_presentParams;
    // The count is already cut to the displayed arrays, so a long record with short arrays is
    // refused too.
    if (DisplayedPointCount() < 5) return false;
    for (int k = 1; k <= 5; ++k)
        if (d.m_bProcessed[k]) return false;
    const int kind = d.m_nDisplayMode;
    switch (d.m_nTechnique) {
    case TECH_CV:
    // With an auxiliary signal or QCM data, results belong to selection index 0 only. Without them
    // a higher index passes, and DrawSweepAnalysis then uses the present parameters' index to
    // choose its resistance or solar-cell lines.
    case TECH_LSV: return !((d.m_bAuxSignal || d.m_bQcm) && SelectionIndex(d.m_nChannelShown) >= 1);
    case TECH_SHACV:
    case TECH_IMP:
    case TECH_CP:
    case TECH_IMPT:
    case TECH_CPCR:
    case TECH_SECM:
    case TECH_PAC:
    case TECH_PSC:
    case TECH_OCPT:
    case TECH_STEP:
    case TECH_QCM:
    case TECH_SSTEP:
    case TECH_ISTEP:
    case TECH_SPC:
    case TECH_SONIC:
    case TECH_ZCCC:
    case TECH_ICHRG:
    case TECH_ACTB: return false;
    case TECH_PSA: return kind == 2;
    // Even kinds up to 10 pass; 11 itself is odd and fails the first test.
    case TECH_SSF: return kind % 2 == 0 && kind <= 11;
    case TECH_IMPE: return kind == 17 || kind == 18;
    case TECH_SISECM:
        if (kind == 0) return p.m_nScanDirection != 1;
        if (kind == 1) return doc.m_nSmplChannel != 1;
        return true;
    default: return d.m_nTechnique >= 0 && d.m_nTechnique <= TECH_LAST;
    }
}

// The stored count is limited by the shorter array, so loops over X and Y together stay inside
// both. A count of 1000 with arrays of 900 and 800 gives 800; a negative count gives 0.
int CLbView::DisplayedPointCount() const
{
    const CLbDoc& doc = doc_;
    const long long size = (long long)std::min(doc.m_pXDisp.size(), doc.m_pYDisp.size());
    return int(std::clamp<long long>(doc.m_displayedParams.m_nPointCount, 0, size));
}

// Writes at the present line and then moves m_fTextLine down by one. Callers add fractions to the
// same field to leave gaps between groups.
void CLbView::ResultLine(DeviceContext& dc, const std::string& text)
{
    dc.TextOut(8000, TextLineY(), text);
    m_fTextLine += 1.0f;
}

// Measures the font selected at the moment of the call, so the result font must already be in the
// context. TextRoomFor depends on the height stored here; if the metrics can't be read, the
// previous height stays.
void CLbView::ResultTextSetup(DeviceContext& dc)
{
    dc.SetTextColor(g_appSettings.g_clrFont[4]);
    dc.SetTextAlign(platform::TA_LEFT);
    platform::TextMetrics tm;
    if (dc.GetTextMetrics(&tm)) m_nLineHeight = tm.tmHeight + tm.tmExternalLeading;
}

// Returns a half-open window, start included and end excluded. With an interval of 0.5, a range
// from 2 to 5 gives points 4 to 10, six in all. A reversed range has a negative length and so
// falls back to the whole record.
CLbView::NoiseWindow CLbView::NoiseStatisticsWindow(int count, bool frozen, float from, float to, float interval)
{
    NoiseWindow w{0, std::max(count, 0)};
    // A frozen X range in points, kept inside the record; a non-positive or unusable
    // interval, or a window under 3 points, takes the whole record.
    if (frozen && interval > 0 && std::isfinite(interval)) {
        const double a = double(from) / interval, b = double(to) / interval;
        if (std::isfinite(a) && std::isfinite(b)) {
            // The clamp works on doubles, so a huge ratio is brought into the record before it
            // becomes an int.
            const int start = platform::TruncHeld<int>(std::clamp(std::trunc(a), 0.0, double(w.end)));
            const int end = platform::TruncHeld<int>(std::clamp(std::trunc(b), 0.0, double(w.end)));
            if (end - start >= 3) w = {start, end};
        }
    }
    return w;
}

void CLbView::DrawResults(DeviceContext& dc)
{
    CLbDoc& doc = doc_;
    ParamSet& d = doc.m_displayedParams;
    const ParamSet& p = doc.m_presentParams;
    // ECN statistics are over the whole record, which the displayed count follows.
    if (d.m_nTechnique == TECH_ECN) d.m_nPointCount = p.m_nPointCount;
    // Must follow the count update above, since the five-point test reads that count.
    if (!ResultsApply()) return;

    platform::Pen pen(platform::PS_SOLID, 1, platform::RGB(0, 0, 0));
    platform::LogFont lf = ToLogFont(g_appSettings.g_fontGraph[4]);
    lf.height *= m_nFontScale;
    lf.width *= m_nFontScale;
    platform::Font font(lf);
    const platform::Pen oldPen = dc.SelectObject(pen);
    const platform::Font oldFont = dc.SelectObject(font);
    // Work on the display range, peak shape and plot kinds may change them; they come back
    // on every path.
    const int savedShape = d.m_nPeakShape, savedFirst = d.m_nFirstIndex, savedLast = d.m_nLastIndex;
    const int savedKind = d.m_nDisplayMode, savedPresentKind = p.m_nDisplayMode, savedPlotKind = doc.m_nPlotKind;

    if (d.m_nTechnique == TECH_TAFEL) {
        DrawCorrosionResults(dc);
    } else if (d.m_nTechnique == TECH_ECN) {
        DrawNoiseStatistics(dc);
    } else {
        DrawResultPieces(dc);
    }

    // DrawResultPieces narrows the index range to one piece at a time and can force peak shape 1
    // for square-wave curves. Without this the document would keep the settings of the last piece.
    d.m_nPeakShape = savedShape, d.m_nFirstIndex = savedFirst, d.m_nLastIndex = savedLast;
    d.m_nDisplayMode = savedKind;
    // Written through doc because p is a const reference to the same parameters.
    doc.m_presentParams.m_nDisplayMode = savedPresentKind;
    doc.m_nPlotKind = savedPlotKind;
    // Marker lines are drawn with R2_NOT, which inverts the pixels beneath; later drawing on this
    // context needs the plain pen mode.
    dc.SetROP2(platform::R2_COPYPEN);
    // The old font and pen go back while the local ones still exist, as those are destroyed when
    // the function returns.
    dc.SelectObject(oldFont);
    dc.SelectObject(oldPen);
}

void CLbView::DrawCorrosionResults(DeviceContext& dc)
{
    const CLbDoc& doc = doc_;
    if (!doc.m_bTafelAnalysis) return;
    m_fTextLine += 1.0f;
    const struct {
        const char* format;
        float value;
    } lines[] = {
        {"Cat Slp (1/V)=%.3f", doc.m_fTafelSlope[0]},       {"Ano Slp (1/V)=%.3f", doc.m_fTafelSlope[1]},
        {"Cat Int (log i)=%.3f", doc.m_fTafelIntercept[0]}, {"Ano Int (log i)=%.3f", doc.m_fTafelIntercept[1]},
        {"Lin Pol R (ohm)=%.0f", doc.m_fLinPolR},           {"Corr i (A)=%.3e", doc.m_fCorrCurrent},
        {"Rate (mil/year)=%.3e", doc.m_fCorrRateMilYear},   {"Rate (Angs/min)=%.3e", doc.m_fCorrRateAngsMin},
        {"Rate (gram/hr)=%.3e", doc.m_fCorrRateGramHour},
    };
    // A value of exactly zero gets no line and leaves no gap, because only ResultLine moves the
    // text position.
    for (const auto& l : lines)
        if (l.value != 0) ResultLine(dc, platform::Format(l.format, double(l.value)));
}

void CLbView::DrawNoiseStatistics(DeviceContext& dc)
{
    const CLbDoc& doc = doc_;
    const ParamSet& d = doc.m_displayedParams;
    const ParamSet& p = doc.m_presentParams;
    const int mode = d.m_nEcnMode;
    const long long raw = (long long)doc.m_pYRaw.size();
    // The record and, in mode 2, the second channel behind it must lie in the raw array.
    const int N = int(std::clamp<long long>(p.m_nPointCount, 0, mode == 2 ? raw / 2 : raw));
    const NoiseWindow w =
        NoiseStatisticsWindow(N, d.m_bFreezeX != 0, d.m_fFreezeX[0], d.m_fFreezeX[1], p.m_fSampleInterval);
    const int n = w.end - w.start;
    // The deviation divides by n - 1, so at least two points are needed.
    if (n < 2) return;
    // Two passes over the window: the mean first, then the sample deviation from it. Values 1, 2,
    // 3 give mean 2, squared sum 2 and deviation sqrt(2 / 2) = 1. The offset selects the channel.
    const auto stats = [&](int offset, double& mean, double& deviation) {
        double sum = 0;
        for (int k = w.start; k < w.end; ++k) sum += doc.m_pYRaw[size_t(k + offset)];
        mean = sum / n;
        double sq = 0;
        for (int k = w.start; k < w.end; ++k) sq += std::pow(doc.m_pYRaw[size_t(k + offset)] - mean, 2);
        deviation = std::sqrt(sq / (n - 1));
    };
    double mean1 = 0, dev1 = 0, mean2 = 0, dev2 = 0;
    stats(0, mean1, dev1);
    // The second channel starts N values into the raw array, so the same window is read at k + N.
    if (mode == 2) stats(N, mean2, dev2);

    ResultTextSetup(dc);
    m_fTextLine += 1.0f;
    const auto line = [&](const char* format, double v) { ResultLine(dc, platform::Format(format, v)); };
    if (mode == 0) {
        line("i mean (A) =%.3e", mean1);
        line("i Deviation (A) =%.3e", dev1);
    } else if (mode == 1) {
        line("E mean (V) =%.3e", mean1);
        line("E Deviation (V) =%.3e", dev1);
    } else if (mode == 2) {
        line("i mean (A) =%.3e", mean1);
        line("i Deviation (A) =%.3e", dev1);
        m_fTextLine += 1.0f;
        line("E mean (V) =%.3e", mean2);
        line("E Deviation (V) =%.3e", dev2);
        m_fTextLine += 1.0f;
        // Potential deviation over current deviation: 1e-3 V over 1e-6 A prints 1.000e+03 ohm.
        line("SD Resistance (ohm) =%.3e", dev2 / dev1);
    }
}

} // namespace qrx
