// The result block, piece by piece: each displayed segment of a cyclic or staircase
// voltammogram, each curve of a square-wave voltammogram, the steps of chronoamperometry and
// chronocoulometry, or simply the displayed range. Each piece is copied into the processing
// engine, searched for peaks or fitted with a straight line; the marker lines go on the plot
// in R2_NOT and the result lines into the text column. A linear sweep first gets its
// polarization-resistance or solar-cell lines; a fitted CV shows its constants instead of
// peaks.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "document/app_settings.h"
#include "document/display/display_range.h"
#include "document/lb_doc.h"
#include "platform/text/checked_number.h"
#include "platform/text/format.h"
#include "platform/text/number_trim.h"
#include "processing/line_fit.h"
#include "processing/proc_engine.h"
#include "techniques/technique_id.h"
#include "view/plot/lb_view.h"

namespace qrx {

using platform::DeviceContext;

namespace {

// Columns of the engine's peak table.
enum PeakColumn {
    kPeakX = 0,
    kPeakHeight = 1,
    kPeakHalfX = 2,
    kPeakWidth = 3,
    kPeakArea = 4,
    kMarkFirst = 5, // six marker points (x, y) in columns 5..16
};

// Data recorded against time: the time-based peak search and its "tp"/"Hpw ... s" lines.
bool TimeBased(const ParamSet& d)
{
    const int t = d.m_nTechnique;
    return t == TECH_IT || t == TECH_DPA || t == TECH_DDPA || t == TECH_IPAD || (t == TECH_TPA && d.m_fIncrE == 0);
}

bool SignChange(float a, float b) { return (a <= 0 && b >= 0) || (a >= 0 && b <= 0); }

struct StepFit {
    float slope = 0, intercept = 0, correlation = 0;
};

// Cuts the line from a to b to the part inside the box (edges included); false when no part
// of it lies inside.
bool ClipLineToBox(platform::Point& a, platform::Point& b, int left, int bottom, int right, int top)
{
    const double x0 = a.x, y0 = a.y, dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    double t0 = 0, t1 = 1;
    const auto edge = [&](double p, double q) {
        if (p == 0) return q >= 0;
        const double t = q / p;
        if (p < 0) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
        return t0 <= t1;
    };
    if (!edge(-dx, x0 - left) || !edge(dx, right - x0) || !edge(-dy, y0 - bottom) || !edge(dy, top - y0)) return false;
    const platform::Point from{platform::RoundHeld<int>(x0 + t0 * dx), platform::RoundHeld<int>(y0 + t0 * dy)};
    const platform::Point to{platform::RoundHeld<int>(x0 + t1 * dx), platform::RoundHeld<int>(y0 + t1 * dy)};
    a = from, b = to;
    return true;
}

} // namespace

bool CLbView::TextRoomFor(float lines) const
{
    return lines * float(m_nLineHeight) <= 9500.0f - float(m_nLineHeight) * m_fTextLine;
}

void CLbView::DrawFittedLine(DeviceContext& dc, float a, float b, float c)
{
    const int savedClicks = m_nClickCount;
    m_nClickCount = 1;
    // A line that misses the plot stores nothing: no end of an earlier line may stand in.
    m_ptClick[2] = m_ptClick[3] = {0, 0};
    ClipFitLine(a, b, c);
    dc.SetROP2(platform::R2_NOT);
    if (m_ptClick[3].y != 0 && m_ptClick[2].y != 0) {
        dc.MoveTo(m_ptClick[3].x, m_ptClick[3].y);
        dc.LineTo(m_ptClick[2].x, m_ptClick[2].y);
    }
    m_nClickCount = savedClicks;
}

CLbView::SolarFigures CLbView::SolarCellFigures(const float* X, const float* Y, const float* yRaw, int first, int last,
                                                int mode)
{
    SolarFigures f;
    if (!X || !Y || first < 0 || last - first < 2) return f;
    for (int k = first; k + 1 < last; ++k) {
        if (!f.iscFound && SignChange(X[k], X[k + 1])) {
            f.isc = std::fabs(mode == 3 && yRaw ? yRaw[k] : Y[k]);
            f.iscFound = true;
        }
        if (!f.vocFound && SignChange(Y[k], Y[k + 1]) && X[k] > 0) {
            f.voc = X[k];
            f.vocFound = true;
        }
    }
    if (!f.iscFound) {
        // A sweep that starts or ends within two steps of 0 V takes its end point.
        const float step = X[first + 1] - X[first];
        int end = -1;
        if (X[first] == 0) end = first;
        else if (step > 0 && X[first] > 0 && X[first] < 2 * step) end = first;
        else if (X[last - 1] == 0) end = last - 1;
        else if (step < 0 && X[last - 1] > 0 && X[last - 1] < -2 * step) end = last - 1;
        if (end >= 0) {
            f.isc = std::fabs(Y[end]);
            f.iscFound = true;
        }
    }
    if (f.iscFound && f.vocFound) {
        for (int k = first; k < last; ++k) {
            if (!(X[k] >= 0 && X[k] <= f.voc)) continue;
            float power, current;
            if (mode == 2) {
                power = std::fabs(X[k] * Y[k]);
                current = std::fabs(Y[k]);
            } else {
                // The current is power over potential: no current at 0 V.
                if (X[k] == 0) continue;
                power = std::fabs(Y[k]);
                current = std::fabs(Y[k] / X[k]);
            }
            if (power > f.pmax) {
                f.pmax = power;
                f.pmaxCurrent = current;
                f.pmaxE = X[k];
            }
        }
    }
    return f;
}

bool CLbView::FlatBandPotential(float slope, float intercept, float x0, float x1, float& ufb)
{
    const double y0 = double(slope) * x0 + intercept, y1 = double(slope) * x1 + intercept;
    if (y1 == y0 || !std::isfinite(y0) || !std::isfinite(y1)) return false;
    const double u = x0 - y0 * (double(x1) - x0) / (y1 - y0);
    if (!std::isfinite(u)) return false;
    ufb = float(u);
    return true;
}

bool CLbView::DrawSweepAnalysis(DeviceContext& dc, CProcEngine& e)
{
    CLbDoc& doc = doc_;
    const ParamSet& d = doc.m_displayedParams;
    const ParamSet& p = doc.m_presentParams;
    const int count = DisplayedPointCount();
    const float* X = doc.m_pXDisp.data();
    const float* Y = doc.m_pYDisp.data();
    ResultTextSetup(dc);
    const int mode = SelectionIndex(p.m_nChannelShown);
    const auto line = [&](const std::string& text) { ResultLine(dc, text); };

    if (mode == 1) {
        if (doc.m_bAuxCurrentControl) return false;
        const LineFit fit = LinearRegression(e.m_pX, e.m_pY, 0, std::min(count, e.DataLength()));
        e.m_fSlope = fit.slope, e.m_fIntercept = fit.intercept, e.m_fCorrelation = fit.correlation;
        m_fSlope = fit.slope, m_fIntercept = fit.intercept, m_fCorrelation = fit.correlation;
        MapPlot(dc);
        DrawFittedLine(dc, m_fXMin, m_fXMin, m_fXMax);
        dc.SetViewportOrg(0, m_nClientHeight);
        dc.SetViewportExt(std::max(m_nClientWidth, 1), -std::max(m_nClientHeight, 1));
        // The zero-current potential: the first sign change, never reading past the last point.
        for (int k = 0; k + 1 < count; ++k) {
            if (!SignChange(Y[k], Y[k + 1])) continue;
            const float ez = std::fabs(Y[k + 1]) < std::fabs(Y[k]) ? X[k + 1] : X[k];
            line(platform::Format("E (V, i=0) = %.3f ", double(ez)));
            break;
        }
        const float slope = std::fabs(m_fSlope);
        m_fSlope = slope > 0 ? 1.0f / slope : 1e20f;
        if (p.m_bCurrentDensity) line("R = " + FormatValue(m_fSlope) + " ohm cm^2");
        else line("Polar. R = " + FormatValue(m_fSlope) + " ohm");
        line(platform::Format("Cor = %.5f", double(std::fabs(m_fCorrelation))));
        m_fTextLine += 1.5f;
        return false;
    }
    if (mode != 2 && mode != 3) return false;

    const int first = std::clamp(d.m_nFirstIndex, 0, count);
    const int last = std::clamp(d.m_nLastIndex, first, count);
    const SolarFigures f =
        SolarCellFigures(X, Y, doc.m_pYRaw.data(), first, std::min<int>(last, int(doc.m_pYRaw.size())), mode);
    if (mode == 2 && doc.m_bAuxCurrentControl) return false;
    const bool density = d.m_bCurrentDensity != 0;
    const float area = d.m_fElectrodeArea;
    // In the power plot the current is a plain current; per area where densities are shown.
    const float iscShown = mode == 3 && density ? f.isc / area : f.isc;
    if (f.iscFound) line(platform::Format(density ? "Jsc (A) = %.3e" : "Isc (A) = %.3e", double(iscShown)));
    if (f.vocFound) line(platform::Format("Voc (V) = %.3f", double(f.voc)));
    line(platform::Format("Pwr Max i (A) = %.3e", double(f.pmaxCurrent)));
    line(platform::Format("Pwr Max E (V) = %.3f", double(f.pmaxE)));
    line(platform::Format("Pwr Max (W) = %.3e", double(f.pmax)));
    if (f.iscFound && f.vocFound && f.isc != 0 && f.voc != 0) {
        line(platform::Format("FF = PM/Voc/Isc = %.4f", double(f.pmax) / f.voc / iscShown));
        if (density) line(platform::Format("Efficiency = %.4f%s", double(f.pmax) * 1000.0, "%"));
    }
    return true;
}

void CLbView::DrawPeakMarkers(DeviceContext& dc, const CProcEngine& e)
{
    const CLbDoc& doc = doc_;
    const ParamSet& d = doc.m_displayedParams;
    if (!m_bShowBaseline) return;
    if (d.m_nTechnique == TECH_CV && d.m_nFirstSegment - d.m_nLastSegment > 1) return;
    const int shape = e.m_nPeakMethod;
    const int peaks = std::clamp(e.m_nPeakCount, 0, CProcEngine::kMaxPeaks);
    const auto column = [&](int c, int k) { return e.m_peakTable[c][k]; };
    // Marker point j (0..5) of peak k; a line is drawn where it crosses the frame, so a
    // frozen or zoomed range cuts it at the frame's edge instead of hiding it.
    const auto at = [&](int j, int k) {
        return platform::Point{XValueToPixel(column(kMarkFirst + 2 * j, k)),
                               YValueToPixel(column(kMarkFirst + 2 * j + 1, k))};
    };
    const auto line = [&](platform::Point from, platform::Point to) {
        if (!ClipLineToBox(from, to, std::min(m_nFrameLeft, m_nFrameRight), std::min(m_nFrameBottom, m_nFrameTop),
                           std::max(m_nFrameLeft, m_nFrameRight), std::max(m_nFrameBottom, m_nFrameTop)))
            return;
        dc.MoveTo(from.x, from.y);
        dc.LineTo(to.x, to.y);
    };
    dc.SetROP2(platform::R2_NOT);
    for (int k = 0; k < peaks; ++k) {
        if (column(kPeakHeight, k) == 0) continue;
        if (shape == 0 || shape == 1) {
            if (doc.m_bCvFitRunning || doc.m_bCvFitCurve) continue;
            line(at(1, k), at(0, k));
            line(at(3, k), at(2, k));
        } else if (shape == 2) {
            line(at(1, k), at(0, k));
            line(at(3, k), at(2, k));
            line(at(5, k), at(4, k));
        }
    }
}

void CLbView::DrawPeakTexts(DeviceContext& dc, const CProcEngine& e)
{
    const CLbDoc& doc = doc_;
    const ParamSet& d = doc.m_displayedParams;
    const CAppSettings& s = g_appSettings;
    const int tech = d.m_nTechnique;
    const int shape = d.m_nPeakShape;
    const int kind = d.m_nDisplayMode;
    const bool timeBased = TimeBased(d);
    const int peaks = std::clamp(e.m_nPeakCount, 0, CProcEngine::kMaxPeaks);
    const auto line = [&](const std::string& text) { ResultLine(dc, text); };
    for (int k = 0; k < peaks; ++k) {
        if (shape == 0 || shape == 1) {
            m_fPeakX = e.m_peakTable[kPeakX][k];
            m_fPeakX2 = e.m_peakTable[kPeakHalfX][k];
            m_fPeakWidth = e.m_peakTable[kPeakWidth][k];
            m_fPeakHeight = e.m_peakTable[kPeakHeight][k];
            m_fPeakArea = e.m_peakTable[kPeakArea][k];
            if (m_fPeakHeight == 0) continue;
            if (!TextRoomFor(3.5f)) return;
            if (s.g_bReportPeakPotential)
                line(platform::Format(timeBased ? "tp = %.2fs" : "Ep = %.3fV", double(m_fPeakX)));
            if (s.g_bReportHalfPeak) {
                if (!timeBased) line(platform::Format("Eh = %.3fV", double(m_fPeakX2)));
                if (shape == 0) line(platform::Format(timeBased ? "Hpw = %.3fs" : "Hpw = %.3fV", double(m_fPeakWidth)));
            }
            if (s.g_bReportPeakCurrent) {
                const std::string ip = FormatExp(m_fPeakHeight, 3);
                if (tech == TECH_ACV) {
                    // The frequency and resistance plots above kind 4 have no peak-current text.
                    static const char* const kAcv[] = {"ip = %sA", "ip = %sA", "Delta Phase=%s Degree  ",
                                                       "Delta Cap=%sF  ", "Delta R=%s Ohm  "};
                    if (kind >= 0 && kind <= 4) line(platform::Format(kAcv[kind], ip.c_str()));
                } else {
                    line(platform::Format(tech == TECH_PSA ? "ip = %ss/V" : "ip = %sA", ip.c_str()));
                }
            }
            if (s.g_bReportPeakArea) {
                float area = m_fPeakArea;
                const char* unit = "VA";
                switch (tech) {
                case TECH_CV:
                case TECH_LSV:
                    area /= d.m_fScanRate;
                    unit = "C";
                    break;
                case TECH_ACV:
                    if (kind != 0 && kind != 1) continue; // no area line and no gap
                    break;
                case TECH_IT:
                case TECH_DPA:
                case TECH_DDPA:
                case TECH_STEP:
                case TECH_IPAD: unit = "C"; break;
                case TECH_PSA: unit = "s"; break;
                case TECH_TPA:
                    if (d.m_fIncrE == 0) {
                        area /= d.m_fScanRate;
                        unit = "C";
                    }
                    break;
                default: break;
                }
                line(platform::Format(shape == 0 ? "Ap = %s%s" : "Ah = %s%s", FormatExp(area, 3).c_str(), unit));
            }
            if (s.g_bReportPeakPotential || s.g_bReportPeakCurrent || s.g_bReportPeakArea) m_fTextLine += 0.5f;
        } else if (shape == 2) {
            m_fPeakX = e.m_peakTable[kPeakX][k];
            m_fPeakHeight = e.m_peakTable[kPeakHeight][k];
            if (m_fPeakHeight == 0) continue;
            if (!TextRoomFor(2.5f)) return;
            if (s.g_bReportPeakPotential) line(platform::Format("Ew = %.3fV", double(m_fPeakX)));
            if (s.g_bReportPeakCurrent) line("iw = " + FormatExp(m_fPeakHeight, 3) + "A");
            if (s.g_bReportPeakPotential || s.g_bReportPeakCurrent) m_fTextLine += 0.5f;
        } else {
            return; // no peak results for other shapes
        }
    }
}

void CLbView::DrawCvFitConstants(DeviceContext& dc)
{
    const CLbDoc& doc = doc_;
    const CLbDoc::CvFitState& fit = doc.m_cvFit;
    // Columns from x 8000 at the present line; a line that would lie more than 9000 units
    // below the top starts a new column 1000 units to the right.
    int x = 8000;
    float r = m_fTextLine;
    const auto put = [&](std::string text, bool fixed, bool trim) {
        if (trim) platform::TrimExponent(text);
        dc.SetTextColor(fixed ? doc.m_crFixedText : doc.m_crText);
        dc.TextOut(x, 9500 - platform::TruncHeld<int>(float(m_nLineHeight) * r), text);
        r += 1.0f;
        if (platform::TruncHeld<int>(float(m_nLineHeight) * r) > 9000) {
            r = m_fTextLine;
            x += 1000;
        }
    };
    int u = 0;
    for (const CLbDoc::CvFitState::FittedStep& step : fit.m_fittedSteps) {
        ++u;
        const bool chemical = step.m_nKind >= 3;
        const char* rate = chemical ? (step.m_bFixRate ? "Kf%d fix= %.3g    " : "Kf%d = %.3g    ")
                                    : (step.m_bFixRate ? "Ko%d fix= %.3g    " : "Ko%d = %.3g    ");
        put(platform::Format(rate, u, double(step.m_fRate)), step.m_bFixRate != 0, false);
        if (step.m_fSecond == 1e-8f) {
            put("DecideK    ", true, false);
        } else {
            const char* second = chemical ? (step.m_bFixSecond ? "Kb%d fix= %.3g    " : "Kb%d = %.3g    ")
                                          : (step.m_bFixSecond ? "Eo%d fix= %.3g    " : "Eo%d = %.3g    ");
            put(platform::Format(second, u, double(step.m_fSecond)), step.m_bFixSecond != 0, true);
        }
        if (!chemical) {
            const char* alpha = step.m_bFixAlpha ? "Alpha%d fix= %.3g    " : "Alpha%d = %.3g    ";
            put(platform::Format(alpha, u, double(step.m_fAlpha)), step.m_bFixAlpha != 0, true);
        }
    }
    if (!fit.m_bNoCapacitance) {
        const char* c = fit.m_bFixCapacitance ? "C fix= %.3guF  " : "C = %.3guF  ";
        put(platform::Format(c, double(fit.m_fCapacitance)), fit.m_bFixCapacitance != 0, true);
    }
}

void CLbView::DrawResultPieces(DeviceContext& dc)
{
    CLbDoc& doc = doc_;
    ParamSet& d = doc.m_displayedParams;
    ParamSet& p = doc.m_presentParams;
    const int tech = d.m_nTechnique;
    const int length = int(std::min({doc.m_pXDisp.size(), doc.m_pYDisp.size(), size_t(INT32_MAX)}));
    CProcEngine e(std::max(length, 1));
    if (!e.IsReady()) return;
    e.m_nPolarity = g_appSettings.g_bCathodicPositive;
    e.m_nTechnique = tech;
    e.m_nPeakMethod = d.m_nPeakShape;
    e.m_nPeakPolarity = d.m_nPeakPolarity;
    e.m_fMinPeakWidth = d.m_fPeakRange;
    e.m_fMaxPeakWidth = d.m_fPeakWidthMax;
    e.m_fMinPeakHeight = d.m_fPeakThreshold;
    e.m_fScanDirection = d.m_fInitPN;
    e.m_fInterval = d.m_fSampleInterval;

    const bool segmented = tech == TECH_CV || tech == TECH_SCV;
    const bool steps = tech == TECH_CA || tech == TECH_CC;
    const int firstSegment = d.m_nFirstSegment, lastSegment = d.m_nLastSegment;
    const int kind = d.m_nDisplayMode;
    const int count = DisplayedPointCount();
    const bool printingMultiple = doc.m_bPrintingFiles != 0;
    bool restoreDisplay = false;
    // A sweep the user reversed turned where the user asked, not where the plan says: its
    // pieces are the segments its stored potentials ran over the displayed range, all of
    // them, as the plot shows them. Under the time display the displayed X are times; the
    // potentials are then the raw ones.
    std::vector<SweptSegment> swept;
    if (segmented && d.m_bUnsegmented) {
        const bool times = g_bCvTimeDisplay != 0;
        const int available = times ? int(std::min<size_t>(doc.m_pXRaw.size(), size_t(length))) : length;
        const int from = std::clamp(d.m_nFirstIndex, 0, available);
        swept = SweptSegments(times ? doc.m_pXRaw.data() : doc.m_pXDisp.data(), from,
                              std::clamp(d.m_nLastIndex, from, available));
    }
    const int lastPiece = swept.empty() ? lastSegment : int(swept.size());
    int I = segmented ? (swept.empty() ? firstSegment : 1) : 0;
    int previousFirst = -1, previousLast = -1;

    for (;;) {
        // 1. The piece and the engine's settings for it.
        if (!swept.empty()) {
            const SweptSegment& segment = swept[size_t(I - 1)];
            d.m_nFirstIndex = segment.range.first, d.m_nLastIndex = segment.range.last;
            e.m_fScanDirection = segment.rising ? 1.0f : 0.0f;
        } else if (segmented) {
            if (d.m_nDisplayMode > 1) d.m_nDisplayMode = 0;
            doc.ComputeOverlayDisplayRange(I, I);
            d.m_nDisplayMode = kind;
            // Past the data every further segment is empty, and data without a segment
            // structure give every segment the same range: no further piece adds anything,
            // however large the last segment number is.
            if (I > firstSegment && (d.m_nLastIndex <= d.m_nFirstIndex ||
                                     (d.m_nFirstIndex == previousFirst && d.m_nLastIndex == previousLast)))
                break;
            previousFirst = d.m_nFirstIndex, previousLast = d.m_nLastIndex;
            e.m_fScanDirection = (I & 1) ? d.m_fInitPN : 1.0f - d.m_fInitPN;
        } else if (steps) {
            // The fits need the Cottrell (Anson) form. A plot of current (charge) against
            // time gets it in the engine's copy below, so the display and whatever was done
            // to it stay as they are; the Cottrell plot has it already. Other plots of the
            // present data take it from the display preparation and are rebuilt after the
            // last piece; on a Print Multiple Files page they stay as they are.
            if (!printingMultiple && kind != 0 && kind != 1) {
                const int presentKind = p.m_nDisplayMode, plotKind = doc.m_nPlotKind;
                p.m_nDisplayMode = doc.m_nPlotKind = 1;
                doc.PrepareDisplayData();
                p.m_nDisplayMode = presentKind, doc.m_nPlotKind = plotKind;
                restoreDisplay = true;
            }
        } else if (tech == TECH_SWV) {
            const int64_t n = count;
            d.m_nFirstIndex = int(std::min<int64_t>(n * I, length));
            d.m_nLastIndex = int(std::min<int64_t>(n * (I + 1), length));
            if (kind == 3) e.m_fScanDirection = 1.0f - d.m_fInitPN;
            if ((kind == 4 && I >= 0) || ((kind == 5 || kind == 6) && I >= 1)) e.m_nPeakMethod = d.m_nPeakShape = 1;
            if ((kind == 4 && I == 1) || ((kind == 5 || kind == 6) && I == 2)) e.m_fScanDirection = 1.0f - d.m_fInitPN;
            else if (kind != 3) e.m_fScanDirection = d.m_fInitPN;
        } else if ((tech == TECH_ACV && kind == 0) || tech == TECH_PSA) {
            e.m_fScanDirection = 0.0f;
        }
        const bool risingDirection =
            tech == TECH_SSF ||
            (tech == TECH_SISECM && ((kind == 0 && p.m_nScanDirection == 0) || (kind == 1 && doc.m_nSmplChannel == 0)));
        int first = std::clamp(d.m_nFirstIndex, 0, length);
        int last = std::clamp(d.m_nLastIndex, first, length);
        if (risingDirection && last - first >= 1)
            e.m_fScanDirection = doc.m_pXDisp[size_t(first)] < doc.m_pXDisp[size_t(last - 1)] ? 1.0f : 0.0f;

        // 2. The piece for the engine; the fits of the whole record take it all. The searches
        // and fits only read it, so the engine reads the displayed arrays where they lie; only
        // the Cottrell (Anson) form of a step plot is made in the engine's own copy.
        int copyFrom = first, copyTo = last;
        if (steps || tech == TECH_IMPE || tech == TECH_LSV)
            copyFrom = 0, copyTo = std::max(last, std::min(count, length));
        const bool ownCopy = steps && kind == 0;
        if (ownCopy) {
            e.m_pX = e.m_hX.data(), e.m_pY = e.m_hY.data();
            std::copy(doc.m_pXDisp.begin() + copyFrom, doc.m_pXDisp.begin() + copyTo, e.m_pX + copyFrom);
            std::copy(doc.m_pYDisp.begin() + copyFrom, doc.m_pYDisp.begin() + copyTo, e.m_pY + copyFrom);
        } else {
            e.m_pX = doc.m_pXDisp.data(), e.m_pY = doc.m_pYDisp.data();
        }
        const int n1 = std::max(d.m_nPointsPerSegment, 0);
        const int nSteps = steps ? (d.m_fSegments < 1.1f ? 1 : 2) : 0;
        if (ownCopy) {
            // The Cottrell (Anson) form in the engine's copy: a repaint (or the next page of
            // Print Multiple Files) finds the displayed data as they were.
            float* X = e.m_pX;
            float* Y = e.m_pY;
            const int end1 = std::min({count, n1, copyTo});
            const float tau = n1 >= 1 && n1 <= copyTo ? X[n1 - 1] : 0.0f;
            const float q1 = n1 >= 1 && n1 <= copyTo ? Y[n1 - 1] : 0.0f;
            for (int i = 0; i < end1; ++i) X[i] = tech == TECH_CA ? 1.0f / std::sqrt(X[i]) : std::sqrt(X[i]);
            if (d.m_fSegments > 1.1f && n1 >= 1) {
                const int end2 = int(std::min<int64_t>({int64_t(count), 2 * int64_t(n1), int64_t(copyTo)}));
                for (int i = n1; i < end2; ++i) {
                    if (tech == TECH_CA) {
                        X[i] = float(1.0 / std::sqrt(double(X[i] - tau)) - 1.0f / std::sqrt(X[i]));
                    } else {
                        X[i] = float(std::sqrt(double(tau)) + std::sqrt(double(X[i] - tau)) - std::sqrt(X[i]));
                        Y[i] -= q1;
                    }
                }
            }
        }

        // 3. A linear sweep: polarization resistance or solar-cell figures.
        if (tech == TECH_LSV && DrawSweepAnalysis(dc, e)) break;

        // 4. The search.
        e.m_nPeakCount = 0;
        const bool noSearch = steps || tech == TECH_BE || tech == TECH_IMPE || tech == TECH_QCM;
        if (!noSearch) {
            const bool timeBased = TimeBased(d);
            const auto& search = timeBased ? m_peakSearch.timeBased : m_peakSearch.scan;
            if (search) search(e, first, last);
            else if (timeBased) e.PeakSearchTimeBased(first, last);
            else e.PeakSearch(first, last);
        }

        // 5. Marker lines on the plot.
        MapPlot(dc);
        StepFit fits[2];
        bool flatBand = false;
        float ufb = 0;
        if (steps) {
            for (int s = 0; s < nSteps; ++s) {
                const int start = (2 * n1) / 10 + s * n1;
                const int end = int(std::min<int64_t>({int64_t(count), int64_t(n1) * (s + 1), int64_t(copyTo)}));
                const LineFit f = LinearRegression(e.m_pX, e.m_pY, start, end);
                fits[s] = {f.slope, f.intercept, f.correlation};
                m_fSlope = f.slope, m_fIntercept = f.intercept, m_fCorrelation = f.correlation;
                if (p.m_nDisplayMode == 1 && m_bShowBaseline && end - start >= 1)
                    DrawFittedLine(dc, 0.0f, e.m_pX[start], e.m_pX[end - 1]);
            }
        } else if (tech == TECH_IMPE) {
            const int n = std::min(count, copyTo);
            const LineFit f = LinearRegression(e.m_pX, e.m_pY, 0, n);
            m_fSlope = f.slope, m_fIntercept = f.intercept, m_fCorrelation = f.correlation;
            if (n >= 1) DrawFittedLine(dc, e.m_pX[0], e.m_pX[0], e.m_pX[n - 1]);
            // A level line never meets the X axis: no flat-band potential then.
            flatBand = n >= 1 && FlatBandPotential(m_fSlope, m_fIntercept, e.m_pX[0], e.m_pX[n - 1], ufb);
            if (flatBand) m_fIntercept = ufb;
        } else if (tech != TECH_BE) {
            DrawPeakMarkers(dc, e);
        }

        // 6. The texts of the piece.
        SelectTextMapping(dc);
        ResultTextSetup(dc);
        if (m_bShowResults && TextRoomFor(3.5f)) {
            const auto line = [&](const std::string& text) { ResultLine(dc, text); };
            if (p.m_nTechnique == TECH_CV && doc.m_bCvFitCurve && doc.m_dCvFitError >= 0 && doc.m_dCvFitError < 1e40) {
                DrawCvFitConstants(dc);
            } else {
                if (segmented) {
                    line(platform::Format("Segment %d:", I));
                } else if (tech == TECH_SWV) {
                    static const char* const kHeaders[7][3] = {
                        {"Difference:"},
                        {"Sum:"},
                        {"Forward:"},
                        {"Reverse:"},
                        {"Forward:", "Reverse:"},
                        {"Difference:", "Forward:", "Reverse:"},
                        {"Sum:", "Forward:", "Reverse:"},
                    };
                    const char* header = kind >= 0 && kind <= 6 && I >= 0 && I <= 2 ? kHeaders[kind][I] : nullptr;
                    if (header) line(header);
                }
                if (steps) {
                    for (int s = 0; s < nSteps; ++s) {
                        line(s == 0 ? "Forward:" : "Reverse:");
                        line("Slp = " + FormatExp(fits[s].slope, 3));
                        line("Int = " + FormatExp(fits[s].intercept, 3));
                        line(platform::Format("Cor = %.5f", double(fits[s].correlation)));
                        m_fTextLine += 1.5f;
                    }
                } else if (tech == TECH_BE) {
                    const int64_t n = p.m_nPointCount;
                    const auto raw = [&](int64_t i, float& v) {
                        if (i < 0 || i >= int64_t(doc.m_pYRaw.size())) return false;
                        v = doc.m_pYRaw[size_t(i)];
                        return true;
                    };
                    float q = 0, iEnd = 0;
                    if (raw(n - 1, q)) line("Total Q = " + FormatExp(q, 4) + "C");
                    if (d.m_fHoldTime < 1e-5f) {
                        if (raw(2 * n - 1, iEnd)) line("End i = " + FormatExp(iEnd, 4) + "A");
                    } else {
                        line("Residue i = " + FormatExp(d.m_fRunResult2, 4) + "A");
                    }
                } else if (tech == TECH_IMPE) {
                    line("Slp = " + FormatExp(m_fSlope, 3));
                    if (flatBand) line(platform::Format("Ufb = %.3f", double(ufb)));
                    line(platform::Format("Cor = %.5f", double(m_fCorrelation)));
                    m_fTextLine += 1.5f;
                } else {
                    DrawPeakTexts(dc, e);
                }
            }
        }

        // The derivatives the search left are done with: their pages go back before the next
        // piece, so that the pieces of a long record take the memory of one.
        ZeroFloats(e.m_pRe + first, size_t(last - first));
        ZeroFloats(e.m_pIm + first, size_t(last - first));

        // 7. The next piece.
        if (segmented) {
            if (I >= lastPiece) break;
            ++I;
        } else if (tech == TECH_SWV && ((kind == 4 && I < 1) || ((kind == 5 || kind == 6) && I < 2))) {
            ++I;
        } else {
            break;
        }
    }

    if (segmented) doc.ComputeDisplayRange(firstSegment, lastSegment);
    if (restoreDisplay) doc.PrepareDisplayData();
}

} // namespace qrx
