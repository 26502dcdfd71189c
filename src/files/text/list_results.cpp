// The listing's results section: the peaks of every CV segment, of the square-wave
// difference, forward and reverse currents, or of the data set's range; the Cottrell and
// Anson lines of chronoamperometry and chronocoulometry; the charge and end current of bulk
// electrolysis; and the same for a second current channel under "Current 2:".
//
// Each evaluation copies the values into the document's results engine, as the text column
// beside the plot does, and writes its peak table or regression as short labelled lines.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "document/display/display_range.h"
#include "document/result_engine.h"
#include "files/text/list_data.h"
#include "platform/text/checked_number.h"
#include "platform/text/format.h"
#include "techniques/technique_catalogue.h"
#include "techniques/technique_id.h"

namespace qrx {

namespace {

bool IsAnyOf(int32_t t, std::initializer_list<int32_t> ids)
{
    return std::find(ids.begin(), ids.end(), t) != ids.end();
}

using platform::TruncInt;

// Techniques without a results section, for the section and for one channel.
constexpr std::initializer_list<int32_t> kNoResults = {3,  14, 15, 16, 17, 21, 23, 24, 25,
                                                       26, 27, 28, 29, 30, 32, 34, 37, 43};
constexpr std::initializer_list<int32_t> kNoChannelResults = {3,  14, 15, 16, 17, 21, 23, 24, 25,
                                                              26, 28, 29, 30, 32, 34, 37, 39, 43};
// Techniques whose values are not evaluated at all.
constexpr std::initializer_list<int32_t> kNotEvaluated = {TECH_SHACV, TECH_BE,   TECH_QCM,
                                                          TECH_LVDT,  TECH_ZCCC, TECH_ACTB};

// One result range of a CV: segment p's first and end index. The first channel adds 0.1 to
// the first segment's length, the second channel does not.
struct Range {
    int first = 0, end = 0;
};
Range CvSegmentRange(const ParamSet& d, int p, int n, bool firstChannel)
{
    const double si = d.m_fSampleInterval;
    const double extra = firstChannel ? 0.1 : 0.0;
    const double l1 = d.m_fInitPN != 0.0f ? (double(d.m_fHighE) - d.m_fInitE) / si + extra
                                          : (double(d.m_fInitE) - d.m_fLowE) / si + extra;
    const double span = double(d.m_fHighE) - d.m_fLowE;
    Range r;
    if (p == 1) {
        r.first = 0;
        r.end = TruncInt(firstChannel ? l1 + 0.1 : l1);
    } else {
        r.first = TruncInt((p - 2) * span / si + l1 + 0.001);
        r.end = TruncInt((p - 1) * span / si + l1 + 0.001);
    }
    r.first = std::clamp(r.first, 0, n);
    r.end = std::clamp(r.end, r.first, n);
    return r;
}

// A sweep the user reversed turned where the user asked, not where the plan says: the segments
// the potentials of channel `channel` (0: the first, 1: the second current's) ran, one per turn
// of X. None for data that keep their planned segments.
std::vector<SweptSegment> ReversedSweepSegments(const CListData& l, int channel)
{
    if (l.m_iTechnique != TECH_CV || !l.m_set.m_bUnsegmented || l.m_iPointCount <= 0) return {};
    const size_t from = size_t(channel) * size_t(l.m_iPointCount);
    const std::span<const float> x = l.XData();
    if (from >= x.size()) return {};
    const size_t available = std::min(size_t(l.m_iPointCount), x.size() - from);
    return SweptSegments(x.data() + from, 0, int(available));
}

// Pass p's range and scan direction: the planned segment p of the data set, or the swept one.
Range CvPassRange(const ParamSet& d, const std::vector<SweptSegment>& swept, int p, int n, bool firstChannel)
{
    if (swept.empty()) return CvSegmentRange(d, p, n, firstChannel);
    const SweptSegment& s = swept[size_t(p - 1)];
    return {s.range.first, s.range.last};
}
float CvPassDirection(const ParamSet& d, const std::vector<SweptSegment>& swept, int p)
{
    if (swept.empty()) return (p & 1) ? d.m_fInitPN : 1.0f - d.m_fInitPN;
    return swept[size_t(p - 1)].rising ? 1.0f : 0.0f;
}

} // namespace

namespace {

// The listing's view of one evaluation: the engine and the lines it gives.
class ResultWriter {
public:
    ResultWriter(CListData& l, int length) : l_(l), e_(std::max(length, 1)) {}
    bool Ready() const { return e_.IsReady(); }
    CResultEngine& Engine() { return e_; }

    void Settings()
    {
        const ParamSet& d = l_.m_set;
        CResultEngine::PeakOptions o;
        o.technique = l_.m_iTechnique;
        o.polarity = l_.m_bCathodicPositive;
        o.method = l_.m_iPeakShape;
        o.peakPolarity = l_.m_iPeakPolarity;
        o.minWidth = l_.m_fMinHalfWidth;
        o.maxWidth = l_.m_fMaxHalfWidth;
        o.minHeight = l_.m_fPeakThreshold;
        o.scanDirection = d.m_fInitPN;
        o.interval = d.m_fSampleInterval;
        e_.SetPeakOptions(o);
    }

    void Line(const std::string& text)
    {
        l_.m_szLine = text;
        l_.EmitLine();
    }

    // Work cell k: x and y. Cells outside the engine's arrays are not written.
    void Put(int k, float x, float y)
    {
        if (k < 0 || k >= e_.DataLength()) return;
        e_.X()[k] = x;
        e_.Y()[k] = y;
    }

    // Cottrell (chronoamperometry) or Anson (chronocoulometry) form of the two steps, the
    // time of series `xs` and the values of series `ys` (series s starts at s * n).
    void StepForms(bool anson, int xs, int ys)
    {
        const ParamSet& d = l_.m_set;
        const int n = l_.m_iPointCount;
        const int sp = std::max(d.m_nPointsPerSegment, 0);
        const int64_t xo = int64_t(xs) * n, yo = int64_t(ys) * n;
        const auto x = [&](int k) { return double(l_.XAt(xo + k)); };
        const auto y = [&](int k) { return l_.YAt(yo + k); };
        const int end1 = std::min(sp, n);
        for (int k = 0; k < end1; ++k) Put(k, float(anson ? std::sqrt(x(k)) : 1.0 / std::sqrt(x(k))), y(k));
        if (d.m_fSegments > 1.1f && sp >= 1) {
            const double tau = x(sp - 1);
            const int end2 = int(std::min<int64_t>(2 * int64_t(sp), n));
            for (int k = sp; k < end2; ++k) {
                if (anson) Put(k, float(std::sqrt(tau) + std::sqrt(x(k) - tau) - std::sqrt(x(k))), y(k) - y(sp - 1));
                else Put(k, float(1.0 / std::sqrt(x(k) - tau) - 1.0 / std::sqrt(x(k))), y(k));
            }
        }
    }

    // The regressions of the two steps; `print` writes their lines.
    void StepRegressions(bool print)
    {
        const ParamSet& d = l_.m_set;
        const int n = l_.m_iPointCount;
        const int sp = std::max(d.m_nPointsPerSegment, 0);
        for (int j = 0; j < 2; ++j) {
            if (j == 1 && d.m_fSegments < 1.1f) break;
            const int end = int(std::min<int64_t>(int64_t(sp) * (j + 1), n));
            const int first = int(std::min<int64_t>(int64_t(sp) * 2 / 10 + int64_t(j) * sp, end));
            const CResultEngine::Line fit = e_.LinearRegression(first, end);
            if (!print || (j == 1 && d.m_fSegments < 1.999f)) continue;
            Line(j == 0 ? "Forward:" : "Reverse:");
            Line("Slp = " + l_.FormatExpDigits(fit.slope, 3));
            Line("Int = " + l_.FormatExpDigits(fit.intercept, 3));
            Line(platform::Format("Cor = %.5f", double(fit.correlation)));
            Line("");
        }
    }

    // The pass over [first, end) is listed: the engine's pages of it go back.
    void Done(int first, int end) { e_.Release(first, end); }

    // The search of the technique over [first, end).
    void Search(int first, int end)
    {
        const ParamSet& d = l_.m_set;
        e_.PeakSearch(first, end, PeakDefinitionTimeBased(l_.m_iTechnique, d.m_fIncrE));
    }

    // The peak list. `cvChannel2`: positions always "Ep", areas always charges.
    void PeakList(bool cvChannel2)
    {
        const ParamSet& d = l_.m_set;
        const int t = l_.m_iTechnique;
        const bool timeBased = !cvChannel2 && PeakDefinitionTimeBased(t, d.m_fIncrE);
        const int count = e_.PeakCount();
        if (count == 0) {
            Line("");
            return;
        }
        const int shape = l_.m_iPeakShape;
        for (int k = 0; k < count; ++k) {
            const CResultEngine::Peak peak = e_.PeakAt(k);
            const float x = peak.x, height = peak.height;
            if (height == 0.0f) continue;
            if (shape == 0 || shape == 1) {
                if (l_.m_bReportPeakPotential)
                    Line(platform::Format(timeBased ? "tp = %.2fs" : "Ep = %.3fV", double(x)));
                if (l_.m_bReportHalfPeak) Line(platform::Format("Eh = %.3fV", double(peak.halfX)));
                if (l_.m_bReportHalfPeak && shape == 0)
                    Line(platform::Format("Ehw = %.3fV", double(peak.width)));
                if (l_.m_bReportPeakCurrent) Line("ip = " + l_.FormatExpDigits(height, 3) + "A");
                if (l_.m_bReportPeakArea) {
                    const float area = peak.area;
                    // Data against time integrate to a charge; sweeps divide by the scan rate.
                    const bool perScanRate =
                        cvChannel2 || t == TECH_CV || t == TECH_LSV || (t == TECH_TPA && d.m_fIncrE == 0.0f);
                    const bool charge = perScanRate || IsAnyOf(t, {TECH_IT, TECH_DPA, TECH_DDPA, TECH_IPAD});
                    const float a = perScanRate ? area / d.m_fScanRate : area;
                    Line(platform::Format(shape == 0 ? "Ap = %s%s" : "Ah = %s%s", l_.FormatExpDigits(a, 3).c_str(),
                                          charge ? "C" : "VA"));
                }
                Line("");
            } else if (shape == 2) {
                if (l_.m_bReportPeakPotential) Line(platform::Format("Ew = %.3fV", double(x)));
                if (l_.m_bReportPeakCurrent) Line("iw = " + l_.FormatExpDigits(height, 3) + "A");
                Line("");
            }
        }
    }

private:
    CListData& l_;
    CResultEngine e_;
};

// Whether the section (or one channel) writes nothing for this data set.
bool NoResults(const CListData& l, std::initializer_list<int32_t> techniques)
{
    const int32_t t = l.m_iTechnique;
    if (l.m_iPointCount < 5 || l.m_bProc[15]) return true;
    if (!l.m_bToScreen && l.m_bDigiSim && (t == TECH_CV || t == TECH_LSV)) return true;
    if (!l.m_bToScreen && l.m_b3ColumnImpedance && IsAnyOf(t, {TECH_IMP, TECH_IMPT, TECH_IMPE})) return true;
    return IsAnyOf(t, techniques);
}

} // namespace

void CListData::WriteResults()
{
    if (NoResults(*this, kNoResults)) return;
    const int32_t first = m_set.m_nFirstIndex, end = m_set.m_nLastIndex;
    WriteChannelResults(1);

    if (m_set.m_bSecondChannel) {
        const ParamSet& d = m_set;
        const int32_t t = m_iTechnique;
        const int n = m_iPointCount;
        ResultWriter w(*this, n);
        if (w.Ready()) {
            CResultEngine& e = w.Engine();
            w.Line("Current 2:");
            w.Line("");
            w.Settings();
            if (t == TECH_CV) {
                const std::vector<SweptSegment> swept = ReversedSweepSegments(*this, 1);
                const int passes = swept.empty() ? TruncInt(d.m_fSegments) : int(swept.size());
                Range previous;
                for (int p = 1; p <= passes; ++p) {
                    e.SetScanDirection(CvPassDirection(d, swept, p));
                    const Range r = CvPassRange(d, swept, p, n, false);
                    // Past the data every further segment is empty.
                    if (p > 1 && (r.first >= n || (r.first == previous.first && r.end == previous.end))) break;
                    previous = r;
                    if (p < m_iSegmentFrom || p > m_iSegmentTo) continue;
                    for (int k = r.first; k < r.end; ++k) w.Put(k, XAt(int64_t(n) + k), YAt(int64_t(n) + k));
                    e.PeakSearch(r.first, r.end, false);
                    w.Line(platform::Format("Segment %d:", p));
                    w.PeakList(true);
                    w.Done(r.first, r.end);
                }
            } else {
                Range r{std::clamp(d.m_nFirstIndex, 0, n), 0};
                r.end = std::clamp(d.m_nLastIndex, r.first, n);
                if (t == TECH_SWV) r = {0, n};
                if ((t == TECH_ACV || t == TECH_SHACV) && m_iPlotKind == 0) e.SetScanDirection(0.0f);
                const int64_t n64 = n;
                if (t == TECH_CA) {
                    w.StepForms(false, 1, 1);
                } else if (t == TECH_SWV) {
                    for (int k = 0; k < n; ++k) w.Put(k, XAt(3 * n64 + k), YAt(3 * n64 + k));
                } else if (t == TECH_DPA) {
                    for (int k = r.first; k < r.end; ++k)
                        w.Put(k, XAt(2 * n64 + k), YAt(3 * n64 + k) - YAt(2 * n64 + k));
                } else if (t != TECH_CC && !IsAnyOf(t, kNotEvaluated)) {
                    for (int k = r.first; k < r.end; ++k) w.Put(k, XAt(n64 + k), YAt(n64 + k));
                }
                if (t == TECH_CA || t == TECH_CC) w.StepRegressions(t == TECH_CA);
                else if (!IsAnyOf(t, kNotEvaluated)) w.Search(r.first, r.end);
                if (t == TECH_SWV) w.Line("Difference:");
                if (t != TECH_CA) w.PeakList(false);
            }
        }
    }
    m_set.m_nFirstIndex = first;
    m_set.m_nLastIndex = end;
}

void CListData::WriteChannelResults(int channel)
{
    if (NoResults(*this, kNoChannelResults)) return;
    const ParamSet& d = m_set;
    const int32_t t = m_iTechnique;
    const int n = m_iPointCount;
    ResultWriter w(*this, n);
    if (!w.Ready()) return;
    CResultEngine& e = w.Engine();
    if (channel > 1) {
        w.Line(platform::Format("Channel %d:", channel));
        w.Line("");
    }
    w.Settings();

    const std::vector<SweptSegment> swept = ReversedSweepSegments(*this, 0);
    int firstPass = 0, lastPass = 0;
    if (t == TECH_CV) firstPass = 1, lastPass = swept.empty() ? std::max(1, TruncInt(d.m_fSegments)) : int(swept.size());
    // The forward and reverse passes need the forward and reverse currents.
    if (t == TECH_SWV) lastPass = m_bSwvForRev ? 2 : 0;
    const int64_t n64 = n;
    Range previous;
    for (int p = firstPass; p <= lastPass; ++p) {
        // 1. The range and the settings of the pass.
        if (t == TECH_CV) {
            const Range r = CvPassRange(d, swept, p, n, true);
            // Past the data every further segment is empty, and without a segment structure
            // every segment has the same range: a segment count far beyond the data (a
            // damaged file) adds nothing.
            if (p > 1 && (r.first >= n || (r.first == previous.first && r.end == previous.end))) break;
            previous = r;
            m_set.m_nFirstIndex = r.first;
            m_set.m_nLastIndex = r.end;
            e.SetScanDirection(CvPassDirection(d, swept, p));
        } else if (t == TECH_SWV) {
            m_set.m_nFirstIndex = 0;
            m_set.m_nLastIndex = n;
            if (p >= 1) {
                m_iPeakShape = 1;
                e.SetPeakMethod(1);
            }
            if (p == 2) e.SetScanDirection(1.0f - d.m_fInitPN);
        } else if ((t == TECH_ACV || t == TECH_SHACV) && m_iPlotKind == 0) {
            e.SetScanDirection(0.0f);
        }
        const int first = std::clamp(d.m_nFirstIndex, 0, n);
        const int end = std::clamp(d.m_nLastIndex, first, n);
        const bool listed = t != TECH_CV || (p >= m_iSegmentFrom && p <= m_iSegmentTo);

        // 2. The engine's work arrays.
        if (t == TECH_CA || t == TECH_CC) {
            w.StepForms(t == TECH_CC, 0, 0);
        } else if (t == TECH_SWV) {
            for (int k = 0; k < n; ++k) {
                if (p == 0) w.Put(k, XAt(k), YAt(k));
                else if (p == 1) w.Put(k, XAt(k), YAt(n64 + k));
                else w.Put(k, XAt(n64 - 1 - k), YAt(3 * n64 - 1 - k));
            }
        } else if (t == TECH_DPA) {
            for (int k = first; k < end; ++k) w.Put(k, XAt(k), YAt(n64 + k) - YAt(k));
        } else if (!IsAnyOf(t, kNotEvaluated) && listed) {
            for (int k = first; k < end; ++k) w.Put(k, XAt(k), YAt(k));
        }
        if (!listed) continue;

        // 3. The evaluation, the heading and the lines.
        if (t == TECH_CA || t == TECH_CC) {
            w.StepRegressions(true);
            continue;
        }
        if (!IsAnyOf(t, kNotEvaluated)) w.Search(first, end);
        if (t == TECH_CV) w.Line(platform::Format("Segment %d:", p));
        if (t == TECH_SWV) w.Line(p == 0 ? "Difference:" : p == 1 ? "Forward:" : "Reverse:");
        if (t == TECH_BE) {
            w.Line("Total Q = " + FormatExpDigits(YAt(n64 - 1), 4) + "C");
            if (d.m_fHoldTime < 0.00001f) w.Line("End i = " + FormatExpDigits(YAt(2 * n64 - 1), 4) + "A");
            else w.Line("Residue i = " + FormatExpDigits(d.m_fRunResult2, 4) + "A");
            w.Line("");
        } else {
            w.PeakList(false);
        }
        w.Done(first, end);
    }
}

} // namespace qrx
