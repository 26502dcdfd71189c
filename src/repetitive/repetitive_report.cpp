// The result report of a repetitive series (see repetitive_report.h).
#include "repetitive/repetitive_report.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "document/app_settings.h"
#include "document/file_io.h"
#include "document/lb_doc.h"
#include "files/data_file_doc.h"
#include "files/data_file_rec.h"
#include "platform/paths/paths.h"
#include "platform/text/checked_number.h"
#include "platform/text/format.h"
#include "platform/ui/message_box.h"
#include "processing/proc_engine.h"
#include "techniques/technique_id.h"

namespace qrx {

// Both options are copied once at the start of RepetitiveRunReport, so every line of one report
// uses the same settings.
int32_t g_nRepPeakShape = 0;
int32_t g_nRepDataType = 0;

namespace {

// Columns of the engine's peak table.
enum { kPeakX = 0, kPeakHeight = 1, kPeakArea = 4 };

bool OneOf(int v, std::initializer_list<int> set) { return std::find(set.begin(), set.end(), v) != set.end(); }

// The techniques whose current the "Data Type" option transforms.
bool TakesDataType(int t)
{
    return OneOf(
        t, {TECH_CV, TECH_LSV, TECH_SCV, TECH_DPV, TECH_NPV, TECH_SWV, TECH_ACV, TECH_SHACV, TECH_HMV, TECH_DNPV});
}

// The data set as the report reads it: every index outside the stored arrays reads 0.
struct DataView {
    // The view only refers to the record, so the record has to outlive it.
    const CDataFileRec& rec;
    // The index is 64-bit so that callers can form positions such as 3n - 1 without overflow. An
    // index of -1, which arises when a count is 0, also reads 0.
    float X(int64_t i) const { return i >= 0 && i < int64_t(rec.m_pDataX.size()) ? rec.m_pDataX[size_t(i)] : 0.0f; }
    float Y(int64_t i) const { return i >= 0 && i < int64_t(rec.m_pDataY.size()) ? rec.m_pDataY[size_t(i)] : 0.0f; }
};

// Cuts toward zero: 2.7 gives 2 and -2.7 gives -2. NaN and infinity, such as from a division by a
// zero interval, give 0, and the clamp brings a huge value like 1e12 to 2147483647 before it
// becomes an int.
int Trunc(double v)
{
    if (!std::isfinite(v)) return 0;
    return platform::TruncHeld<int>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

// One straight line of a chronoamperometry or chronocoulometry step over [first, last): the
// finite points of the given transform are packed from `first`, so that a point such as
// 1/sqrt(0) does not spoil the fit.
template <typename F>
void FitStep(CProcEngine& e, int first, int last, F point, std::string& out)
{
    // The write position n never passes i, so packing stays inside [first, last) however many
    // points are dropped.
    int n = first;
    for (int i = first; i < last; ++i) {
        float x = 0, y = 0;
        point(i, x, y);
        if (!std::isfinite(x) || !std::isfinite(y)) continue;
        e.m_pX[n] = x;
        e.m_pY[n] = y;
        ++n;
    }
    // With no usable point the regression is skipped, and without this reset the fields would show
    // the line of the previous step or file.
    e.m_fSlope = e.m_fIntercept = e.m_fCorrelation = 0.0f;
    if (n > first) e.LinearRegression(first, n);
    platform::AppendFormat(out, "Slp = %.3e\t", double(e.m_fSlope));
    platform::AppendFormat(out, "Int = %.3e\t", double(e.m_fIntercept));
    platform::AppendFormat(out, "Cor = %.5f\t", double(e.m_fCorrelation));
}

// Prints a fitted line for the first step and, from two steps on, one for the second. n is the
// number of points held, m the number per step. Each fit leaves out the first fifth of its step.
void StepResults(const DataView& d, int tech, int n, int m, float steps, CProcEngine& e, std::string& out)
{
    const int len = e.DataLength();
    const int first1 = std::clamp(Trunc(2.0 * m / 10.0), 0, n);
    // The lower bound first1 turns a short data set into an empty range instead of a reversed one.
    // With m = 1000 and n = 1500 the first fit covers 200 to 999; with n = 150 both ends become
    // 150.
    const int last1 = std::clamp(std::min(m, n), first1, n);
    const bool twoFitted = steps >= 1.1f;
    const bool twoShown = steps >= 1.999f;
    // The last point of the first step gives the time origin of the second step and the charge it
    // starts from.
    const float xm = d.X(int64_t(m) - 1), ym = d.Y(int64_t(m) - 1);
    auto step1 = [&](int i, float& x, float& y) {
        // For a diffusion-controlled step the current is linear in 1/sqrt(t) and the charge in
        // sqrt(t), so each technique gets the axis that makes its curve a straight line.
        x = tech == TECH_CA ? 1.0f / std::sqrt(d.X(i)) : std::sqrt(d.X(i));
        y = d.Y(i);
    };
    // The second step still carries the decay of the first, so its axis combines the time since
    // the switch, t - xm, with the total time t. With xm = 1 and t = 2, chronoamperometry gets 1 -
    // 0.707 = 0.293 and chronocoulometry 1 + 1 - 1.414 = 0.586.
    auto step2 = [&](int i, float& x, float& y) {
        const float t = d.X(i);
        if (tech == TECH_CA) {
            x = 1.0f / std::sqrt(t - xm) - 1.0f / std::sqrt(t);
            y = d.Y(i);
        } else {
            x = std::sqrt(xm) + std::sqrt(t - xm) - std::sqrt(t);
            y = d.Y(i) - ym;
        }
    };
    FitStep(e, std::min(first1, len), std::min(last1, len), step1, out);
    if (!twoShown) return;
    int first2 = 0, last2 = 0;
    if (twoFitted && m > 0) {
        // The sums are formed in 64 bits, since a large stored m could overflow an int. With m =
        // 1000 and n = 2000 the second fit covers 1200 to 1999.
        first2 = std::clamp(int64_t(first1) + m, int64_t(0), int64_t(n));
        last2 = int(std::clamp(std::min(2 * int64_t(m), int64_t(n)), int64_t(first2), int64_t(n)));
    }
    FitStep(e, std::min(first2, len), std::min(last2, len), step2, out);
}

// Y is read as two blocks of n values: entry n - 1 is the total charge and entry 2n - 1 the end
// current. The net charge takes off a constant background current over the whole time: 1 C in
// total with 0.001 A over 100 s leaves 0.9 C.
void BulkResults(const DataView& d, const ParamSet& p, int n, std::string& out)
{
    const int64_t n64 = n;
    const float total = d.Y(n64 - 1);
    platform::AppendFormat(out, "Total Q (C) = %.3e\t", double(total));
    // Without a preelectrolysis time the end current stands for the residual current.
    if (p.m_fHoldTime < 0.00001f) {
        const float end = d.Y(2 * n64 - 1);
        platform::AppendFormat(out, "End i (A) = %.3e\t", double(end));
        platform::AppendFormat(out, "Net Q (C) = %.3e\t", double(total - end * d.X(2 * n64 - 1)));
    } else {
        const float residual = p.m_fRunResult2;
        platform::AppendFormat(out, "Residue i (A) = %.3e\t", double(residual));
        platform::AppendFormat(out, "Net Q (C) = %.3e\t", double(total - residual * d.X(2 * n64 - 1)));
    }
}

} // namespace

std::string RepetitiveReportDate(int year, int month, int day, int hour, int minute, int second)
{
    static constexpr const char* kMonths[12] = {"Jan. ", "Feb. ", "Mar. ",  "Apr. ", "May ",  "June ",
                                                "July ", "Aug. ", "Sept. ", "Oct. ", "Nov. ", "Dec. "};
    std::string s;
    // The check also guards the table index month - 1. The month names bring their own trailing
    // space, so the day follows directly.
    const bool named = month >= 1 && month <= 12;
    if (named) s += kMonths[month - 1];
    platform::AppendFormat(s, "%d", day);
    if (named) s += ", ";
    platform::AppendFormat(s, "%d", year);
    platform::AppendFormat(s, "\t%2.2d:%2.2d:%2.2d\t", hour, minute, second);
    return s;
}

// For each pass the curve is copied into the engine, transformed if asked, searched for peaks and
// read back from the peak table. The record is never changed. An engine that is not ready gives an
// empty string.
std::string RepetitiveReportResults(const CDataFileRec& rec, const RepReportSettings& s, CProcEngine& e)
{
    std::string out;
    if (!e.IsReady()) return out;
    ParamSet p;
    CopyRecordToParamSet(rec, p);
    const DataView d{rec};
    const int tech = rec.m_hdr[0];
    const int len = e.DataLength();
    // The stored point count is cut to what both the record and the engine's arrays hold, which
    // keeps every later write to m_pX and m_pY in bounds.
    const int n = std::clamp(rec.m_hdr[38], 0, std::min(rec.DataLength(), len));

    if (tech == TECH_CA || tech == TECH_CC) {
        StepResults(d, tech, n, p.m_nPointsPerSegment, p.m_fSegments, e, out);
        return out;
    }
    if (tech == TECH_BE) {
        BulkResults(d, p, n, out);
        return out;
    }
    // These techniques get no results, so their line ends after the date and time.
    if (tech == TECH_SHACV || tech == TECH_QCM) return out;

    // With a potential increment this technique is searched along a potential axis and reports Ep;
    // with an increment of 0 it is searched along time and reports tp.
    const bool tpaPotential = tech == TECH_TPA && p.m_fIncrE != 0.0f;
    const bool timeBased =
        OneOf(tech, {TECH_IT, TECH_DPA, TECH_DDPA, TECH_IPAD}) || (tech == TECH_TPA && !tpaPotential);
    // Shapes count from 0 here while the option counts from 1, with 0 left for the choice by
    // technique. Option 3 thus becomes shape 2, the wave; a technique not named below keeps shape
    // 0.
    int shape = 0;
    if (s.peakShapeOption != 0) shape = s.peakShapeOption - 1;
    else if (OneOf(tech, {TECH_CV, TECH_LSV, TECH_TAFEL, TECH_SSF})) shape = 1;
    else if (tech == TECH_SCV) shape = p.m_bPolarographic ? 2 : 1;
    else if (tech == TECH_NPV || tech == TECH_HMV) shape = 2;
    else if (tech == TECH_TPA) shape = tpaPotential ? 1 : 0;

    e.m_nTechnique = tech;
    e.m_nPolarity = s.cathodicPositive;
    e.m_nPeakPolarity = s.peakPolarity;
    e.m_fMinPeakWidth = s.minHalfWidth;
    e.m_fMaxPeakWidth = s.maxHalfWidth;
    e.m_fMinPeakHeight = s.threshold;
    const float direction = p.m_fInitPN;
    const float interval = p.m_fSampleInterval;

    // CV numbers its passes from 1, one per segment, so a segment count of 0 runs none. SWV runs
    // passes 0 to 2 for the difference, forward and reverse currents, and the others run pass 0
    // alone.
    int firstPass = 0, lastPass = 0;
    if (tech == TECH_CV) {
        firstPass = 1;
        lastPass = Trunc(p.m_fSegments);
    } else if (tech == TECH_SWV) {
        lastPass = 2;
    }
    for (int pass = firstPass; pass <= lastPass; ++pass) {
        int first = 0, last = n;
        float dir = direction;
        int k = shape;
        if (tech == TECH_CV) {
            const double di = interval, high = p.m_fHighE, low = p.m_fLowE;
            // w is the number of points from the initial potential to the first vertex; each later
            // segment spans the full window. Starting upward from 0 V between -1 and 1 V with a
            // 0.25 V interval, w is 4 and the segments are 0 to 3, 4 to 11 and 12 to 19.
            const double w = (direction != 0.0f ? high - p.m_fInitE : p.m_fInitE - low) / di;
            if (pass == 1) {
                first = 0;
                last = Trunc(w);
            } else {
                // The added 0.001 keeps a quotient that comes out just under a whole number, such
                // as 11.9999, from losing a point when it is cut.
                first = Trunc((pass - 2) * (high - low) / di + w + 0.001);
                last = Trunc((pass - 1) * (high - low) / di + w + 0.001);
            }
            // Even segments sweep against the initial direction, so the flag is swapped between 0
            // and 1.
            if (pass % 2 == 0) dir = 1.0f - direction;
        } else if (tech == TECH_SWV && pass > 0) {
            k = 1;
            if (pass == 2) dir = 1.0f - direction;
        }
        if ((tech == TECH_ACV || tech == TECH_SHACV) && k == 0) dir = 0.0f;
        // Both ends within the data, whatever the stored parameters say.
        first = std::clamp(first, 0, n);
        last = std::clamp(last, 0, n);
        if (first >= last) continue;

        for (int i = first; i < last; ++i) {
            float x = d.X(i), y = d.Y(i);
            // Y holds three blocks of n values: difference, forward and reverse. The reverse block
            // is read from its end, together with X, to match the swapped direction: with n = 100,
            // point 0 takes X[99] and Y[299].
            if (tech == TECH_SWV) {
                const int64_t n64 = n;
                if (pass == 1) y = d.Y(n64 + i);
                if (pass == 2) {
                    x = d.X(n64 - 1 - i);
                    y = d.Y(3 * n64 - 1 - i);
                }
            } else if (tech == TECH_DPA) {
                // The two currents of a point lie n entries apart, and the search runs on their
                // difference.
                y = d.Y(i) - d.Y(int64_t(n) + i);
            }
            e.m_pX[i] = x;
            e.m_pY[i] = y;
        }
        e.m_nPeakMethod = k;
        e.m_fScanDirection = dir;
        e.m_fInterval = interval;
        if (TakesDataType(tech) && s.dataType == 1) {
            e.m_nSemiMode = 0;
            e.m_fScanRate = p.m_fScanRate;
            e.SemiIntegral(first, last);
        } else if (TakesDataType(tech) && s.dataType == 2) {
            e.m_nDerivOrder = 1;
            e.m_nDerivPoints = 15;
            e.Derivative(first, last);
        }
        // The engine is shared by all passes and files, so the count is cleared to keep old peaks
        // from being reported again.
        e.m_nPeakCount = 0;
        if (timeBased) e.PeakSearchTimeBased(first, last);
        else e.PeakSearch(first, last);

        // For a sweep, an area in V A divided by the scan rate in V/s is a charge: 2e-6 VA at 0.1
        // V/s gives 2e-5 C. The remaining techniques keep the area in VA.
        const bool perScanRate = OneOf(tech, {TECH_CV, TECH_LSV, TECH_IT, TECH_DPA, TECH_DDPA, TECH_IPAD}) ||
                                 (tech == TECH_TPA && !tpaPotential);
        const int peaks = std::clamp(e.m_nPeakCount, 0, int(CProcEngine::kMaxPeaks));
        for (int r = 0; r < peaks; ++r) {
            const float pos = e.m_peakTable[kPeakX][r], height = e.m_peakTable[kPeakHeight][r];
            // A height of exactly 0 is taken as no peak.
            if (height == 0.0f || !std::isfinite(pos) || !std::isfinite(height)) continue;
            // A wave has a position and a height but no area, so it is finished here.
            if (k == 2) {
                platform::AppendFormat(out, "Ew (V) = %.3f\t", double(pos));
                platform::AppendFormat(out, "iw (A) = %.3e\t", double(height));
                continue;
            }
            if (timeBased) platform::AppendFormat(out, "tp (s) = %.2f\t", double(pos));
            else platform::AppendFormat(out, "Ep (V) = %.3f\t", double(pos));
            platform::AppendFormat(out, "ip (A) = %.3e\t", double(height));
            const float area = perScanRate ? e.m_peakTable[kPeakArea][r] / p.m_fScanRate : e.m_peakTable[kPeakArea][r];
            // An area over a scan rate of 0 is no number: the field is left out.
            if (std::isfinite(area))
                platform::AppendFormat(out, k == 0 ? "Ap (%s) = %.3e\t" : "Ah (%s) = %.3e\t", perScanRate ? "C" : "VA",
                                       double(area));
        }
    }
    return out;
}

bool RepetitiveRunReport(const CLbDoc& doc, const std::string& base, const std::vector<int>& runs)
{
    RepReportSettings s;
    s.peakShapeOption = g_nRepPeakShape;
    s.dataType = g_nRepDataType;
    s.cathodicPositive = g_appSettings.g_bCathodicPositive;
    const ParamSet& p = doc.m_presentParams;
    s.peakPolarity = p.m_nPeakPolarity;
    s.minHalfWidth = p.m_fPeakRange;
    s.maxHalfWidth = p.m_fPeakWidthMax;
    s.threshold = p.m_fPeakThreshold;

    // One engine of the program's data length serves all files; a longer record is evaluated only
    // up to that length.
    auto engine = std::make_unique<CProcEngine>(g_nDataLength);
    std::string text;
    bool complete = true;
    for (int n : runs) {
        const std::string path = base + std::to_string(n) + ".bin";
        // A new record for each file keeps header fields and data of the previous run from
        // carrying over.
        auto rec = std::make_unique<CDataFileRec>();
        rec->m_bLoading = 1;
        rec->m_hdr[4] = DATA_FILE_ID;
        rec->m_strPath = path;
        if (!rec->OpenForRead(path) || !rec->TransferFile()) {
            // The loop stops instead of skipping the file: if run 2 of 1, 2, 3 cannot be read, the
            // report is still written with the line of run 1, and the result is false.
            complete = false;
            break;
        }
        std::string line = platform::Format("%s%d.bin\t", base.c_str(), n);
        line += RepetitiveReportDate(rec->m_hdr[45], rec->m_hdr[46], rec->m_hdr[47], rec->m_hdr[48], rec->m_hdr[49],
                                     rec->m_hdr[50]);
        line += RepetitiveReportResults(*rec, s, *engine);
        text += line + "\r\n";
    }
    engine->FreeArrays();
    if (int error = 0; !WriteFileAtomically(base + "Rep.txt", text, &error)) {
        platform::MessageBox(platform::SaveRefusalText("Can not open file for write.", base + "Rep.txt", error),
                             "Error", platform::MbButtons::Ok, platform::MbIcon::None);
        return false;
    }
    // False without a message box means that a data file could not be read. An empty list of runs
    // writes an empty report and returns true.
    return complete;
}

} // namespace qrx
