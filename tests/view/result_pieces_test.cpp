// The result block piece by piece: segments, square-wave curves, Cottrell fits, bulk
// electrolysis, Mott-Schottky, the peak list with its marker lines, the CV fit constants and
// the polarization and solar lines of a linear sweep, read back from the recording device
// context. The peak search is a stand-in that writes a table the test chooses.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "files/text/list_data.h"
#include "platform/gfx/recording_view_surface.h"
#include "platform/scripted/scripted_host.h"
#include "platform/text/format.h"
#include "processing/proc_engine.h"
#include "support/resident_memory.h"
#include "techniques/technique_id.h"
#include "view/plot/lb_view.h"

namespace qrx {
namespace {

using platform::GfxRecord;
using Lines = std::vector<std::string>;

struct SearchCall {
    int start, end;
    float direction;
    int shape;
};

class ResultPieces : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_appSettings = CAppSettings();
        view_.Attach(&surface_);
        view_.m_bShowResults = 1;
        view_.m_nClientWidth = 800, view_.m_nClientHeight = 600;
        view_.m_ptPlotOrg = {0, 600};
        view_.m_szPlotExt = {800, 600};
        view_.m_ptTextOrg = {0, 600};
        view_.m_szTextExt = {800, 600};
        ASSERT_TRUE(doc_.AllocateDataArrays(4096));
        // One peak per search unless a test says otherwise: position, height, half-peak
        // position, width and area, and six marker points.
        peak_ = {0.125f, 1.5e-6f, 0.1f, 0.05f, 2e-7f};
        view_.m_peakSearch.scan = [this](CProcEngine& e, int start, int end) {
            calls_.push_back({start, end, e.m_fScanDirection, e.m_nPeakMethod});
            e.m_nPeakCount = peaks_;
            for (int k = 0; k < peaks_; ++k) {
                for (int c = 0; c < 5; ++c) e.m_peakTable[c][k] = peak_[size_t(c)];
                for (int c = 5; c < 17; ++c) e.m_peakTable[c][k] = (c % 2) ? 0.01f * float(c) : 1e-7f * float(c);
            }
        };
        view_.m_peakSearch.timeBased = view_.m_peakSearch.scan;
    }
    void TearDown() override { g_appSettings = CAppSettings(); }

    std::vector<const GfxRecord*> Paint()
    {
        surface_.Recorder().Clear();
        calls_.clear();
        auto dc = surface_.GetDC();
        view_.m_fTextLine = 0;
        view_.DrawResultText(*dc);
        std::vector<const GfxRecord*> out;
        for (const GfxRecord& r : surface_.Recorder().Records()) out.push_back(&r);
        return out;
    }
    Lines Texts()
    {
        Lines out;
        for (const GfxRecord* r : Paint())
            if (r->kind == GfxRecord::Kind::Text) out.push_back(r->text.text);
        return out;
    }
    int InvertedLines(const std::vector<const GfxRecord*>& records)
    {
        int n = 0;
        for (const GfxRecord* r : records)
            if (r->kind == GfxRecord::Kind::Polyline && r->state.rop2 == platform::R2_NOT) ++n;
        return n;
    }
    // The present data of `tech` with n points, shown as after a run.
    void Present(int tech, int n)
    {
        p_.m_nTechnique = tech;
        p_.m_nPointCount = n;
        doc_.CommitSetupToData();
        doc_.PrepareDisplayData();
    }
    static std::string E(float v, const char* fmt = "%.3e") { return platform::Format(fmt, double(v)); }

    CLbDoc doc_;
    platform::RecordingViewSurface surface_{{800, 600}};
    CLbView view_{doc_};
    ParamSet& d_ = doc_.m_displayedParams;
    ParamSet& p_ = doc_.m_presentParams;
    std::vector<float> peak_;
    int peaks_ = 1;
    std::vector<SearchCall> calls_;
};

// Peak lines of the default report options (potential, current, area) for one peak of a
// potential scan at 0.1 V/s.
const Lines kPeakLines = {"Ep = 0.125V", "ip = 1.500e-6A", "Ap = 2.000e-6C"};

TEST_F(ResultPieces, CvSegmentsTwoToFourWithHeadersAndDirections)
{
    // Segments of 100 points: from the low potential upwards first, 0.01 V per point.
    p_.m_fInitE = p_.m_fLowE = -0.5f, p_.m_fHighE = 0.5f;
    p_.m_fInitPN = 1.0f;
    p_.m_fSampleInterval = 0.01f;
    p_.m_fScanRate = 0.1f;
    p_.m_fSegments = 5;
    Present(TECH_CV, 500);
    d_.m_nFirstSegment = 2, d_.m_nLastSegment = 4;
    d_.m_nFirstIndex = 100, d_.m_nLastIndex = 400;
    Lines expected;
    for (int s = 2; s <= 4; ++s) {
        expected.push_back("Segment " + std::to_string(s) + ":");
        expected.insert(expected.end(), kPeakLines.begin(), kPeakLines.end());
    }
    EXPECT_EQ(Texts(), expected);
    ASSERT_EQ(calls_.size(), 3u);
    // Segment 1 runs from 0 to 100 (low to high); each later one 100 points on. Even
    // segments run the other way.
    const SearchCall want[] = {{100, 200, 0.0f, 0}, {200, 300, 1.0f, 0}, {300, 400, 0.0f, 0}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(calls_[i].start, want[i].start) << i;
        EXPECT_EQ(calls_[i].end, want[i].end) << i;
        EXPECT_EQ(calls_[i].direction, want[i].direction) << i;
    }
    EXPECT_EQ(d_.m_nFirstIndex, 100) << "the displayed range comes back";
    EXPECT_EQ(d_.m_nLastIndex, 400);
    EXPECT_FLOAT_EQ(view_.m_fTextLine, 3 * 4.5f);
}

TEST_F(ResultPieces, CvSegmentNumbersBeyondTheDataEndTheLoop)
{
    p_.m_fInitE = p_.m_fLowE = -0.5f, p_.m_fHighE = 0.5f;
    p_.m_fInitPN = 1.0f;
    p_.m_fSampleInterval = 0.01f;
    p_.m_fSegments = 5;
    Present(TECH_CV, 500);
    peaks_ = 0;
    // A corrupt last segment number: the five segments of the data, then nothing.
    d_.m_nFirstSegment = 1, d_.m_nLastSegment = 1000000000;
    EXPECT_EQ(Texts(), (Lines{"Segment 1:", "Segment 2:", "Segment 3:", "Segment 4:", "Segment 5:"}));
    // Without a segment structure every segment is the whole record: one piece.
    d_.m_fSampleInterval = 0;
    EXPECT_EQ(Texts(), (Lines{"Segment 1:"}));
    EXPECT_EQ(calls_.size(), 1u);
}

TEST_F(ResultPieces, SquareWaveCurvesByPlotKind)
{
    Present(TECH_SWV, 50);
    const struct {
        int kind;
        Lines headers;
        std::vector<SearchCall> calls; // start, end, direction, shape
    } cases[] = {
        {0, {"Difference:"}, {{0, 50, 1, 0}}},
        {3, {"Reverse:"}, {{0, 50, 0, 0}}},
        {4, {"Forward:", "Reverse:"}, {{0, 50, 1, 1}, {50, 100, 0, 1}}},
        {5, {"Difference:", "Forward:", "Reverse:"}, {{0, 50, 1, 0}, {50, 100, 1, 1}, {100, 150, 0, 1}}},
        {6, {"Sum:", "Forward:", "Reverse:"}, {{0, 50, 1, 0}, {50, 100, 1, 1}, {100, 150, 0, 1}}},
    };
    peaks_ = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        d_.m_nDisplayMode = c.kind;
        d_.m_fInitPN = 1.0f;
        d_.m_nPeakShape = 0;
        d_.m_nFirstIndex = 0, d_.m_nLastIndex = 50;
        EXPECT_EQ(Texts(), c.headers);
        ASSERT_EQ(calls_.size(), c.calls.size());
        for (size_t i = 0; i < c.calls.size(); ++i) {
            EXPECT_EQ(calls_[i].start, c.calls[i].start) << i;
            EXPECT_EQ(calls_[i].end, c.calls[i].end) << i;
            EXPECT_EQ(calls_[i].direction, c.calls[i].direction) << i;
            EXPECT_EQ(calls_[i].shape, c.calls[i].shape) << i;
        }
        EXPECT_EQ(d_.m_nPeakShape, 0) << "the peak shape comes back";
        EXPECT_EQ(d_.m_nLastIndex, 50);
        EXPECT_EQ(d_.m_nDisplayMode, c.kind);
    }
}

// Chronoamperometry of two steps of 100 points at 0.01 s whose Cottrell lines are exact
// beyond the first fifth of each step, and whose first fifth is far off the line.
void MakeCottrellData(CLbDoc& doc, int tech)
{
    ParamSet& p = doc.m_presentParams;
    p.m_nPointsPerSegment = 100;
    p.m_fSegments = 2;
    p.m_fSampleInterval = 0.01f;
    const double tau = 0.01 * 100;
    for (int i = 0; i < 200; ++i) {
        const double t = 0.01 * (i + 1);
        double x, y;
        if (tech == TECH_CA) {
            x = i < 100 ? 1 / std::sqrt(t) : 1 / std::sqrt(t - tau) - 1 / std::sqrt(t);
            y = i < 100 ? 2.5e-6 * x + 1e-7 : -1.5e-6 * x - 2e-7;
        } else {
            x = i < 100 ? std::sqrt(t) : std::sqrt(tau) + std::sqrt(t - tau) - std::sqrt(t);
            // The charge of the second step is counted from the end of the first.
            const double q1 = 2.5e-6 * std::sqrt(tau) + 1e-7;
            y = i < 100 ? 2.5e-6 * x + 1e-7 : -1.5e-6 * x - 2e-7 + q1;
        }
        if (i % 100 < 20) y = 1e-3; // the first fifth of a step is left out of its fit
        doc.m_pXRaw[size_t(i)] = float(t);
        doc.m_pYRaw[size_t(i)] = float(y);
    }
}

const Lines kCottrellLines = {"Forward:", "Slp = 2.500e-6",  "Int = 1.000e-7",  "Cor = 1.00000",
                              "Reverse:", "Slp = -1.500e-6", "Int = -2.000e-7", "Cor = -1.00000"};

TEST_F(ResultPieces, ChronoamperometryAndCoulometryFitsWithoutTheFirstFifth)
{
    for (int tech : {TECH_CA, TECH_CC}) {
        SCOPED_TRACE(tech);
        MakeCottrellData(doc_, tech);
        Present(tech, 200);
        const std::vector<float> shownX(doc_.m_pXDisp.begin(), doc_.m_pXDisp.begin() + 200);
        EXPECT_EQ(Texts(), kCottrellLines);
        // The display is rebuilt in the plot kind it had.
        EXPECT_EQ(std::vector<float>(doc_.m_pXDisp.begin(), doc_.m_pXDisp.begin() + 200), shownX);
        EXPECT_EQ(d_.m_nDisplayMode, 0);
        EXPECT_EQ(d_.m_nLastIndex, 200);
        // One step: its header and its fit only.
        p_.m_fSegments = d_.m_fSegments = 1;
        const Lines one(kCottrellLines.begin(), kCottrellLines.begin() + 4);
        EXPECT_EQ(Texts(), one);
        p_.m_fSegments = 2;
    }
    // The log plot of chronoamperometry: the fits of the Cottrell form, and the log plot
    // rebuilt afterwards.
    MakeCottrellData(doc_, TECH_CA);
    p_.m_nDisplayMode = doc_.m_nPlotKind = 2;
    Present(TECH_CA, 200);
    const std::vector<float> logY(doc_.m_pYDisp.begin(), doc_.m_pYDisp.begin() + 200);
    EXPECT_EQ(Texts(), kCottrellLines);
    EXPECT_EQ(std::vector<float>(doc_.m_pYDisp.begin(), doc_.m_pYDisp.begin() + 200), logY);
    EXPECT_EQ(d_.m_nDisplayMode, 2);
    EXPECT_EQ(p_.m_nDisplayMode, 2);
}

TEST_F(ResultPieces, PrintMultipleFilesTransformsOnlyItsOwnCopy)
{
    MakeCottrellData(doc_, TECH_CA);
    Present(TECH_CA, 200);
    doc_.m_bPrintingFiles = 1;
    const std::vector<float> shownX(doc_.m_pXDisp.begin(), doc_.m_pXDisp.begin() + 200);
    // Two paints of the same page give the same fits: the display keeps its time axis.
    EXPECT_EQ(Texts(), kCottrellLines);
    EXPECT_EQ(Texts(), kCottrellLines);
    EXPECT_EQ(std::vector<float>(doc_.m_pXDisp.begin(), doc_.m_pXDisp.begin() + 200), shownX);
}

TEST_F(ResultPieces, CottrellLinesReachZeroWithTheBaselineSwitch)
{
    MakeCottrellData(doc_, TECH_CA);
    p_.m_nDisplayMode = doc_.m_nPlotKind = 1;
    Present(TECH_CA, 200);
    view_.m_fXMin = 0, view_.m_fXMax = 12;
    view_.m_fYMin = -1e-4f, view_.m_fYMax = 1e-4f;
    EXPECT_EQ(InvertedLines(Paint()), 0) << "Baseline switch off";
    view_.m_bShowBaseline = 1;
    const auto records = Paint();
    ASSERT_EQ(InvertedLines(records), 2);
    for (const GfxRecord* r : records) {
        if (r->kind != GfxRecord::Kind::Polyline) continue;
        // Drawn from the far end to X = 0: the left edge of the frame (logical 2000 of 10000
        // on an 800-pixel plot).
        EXPECT_EQ(r->device.back().x, 160);
    }
    // The plot kind stays the Cottrell plot after the paint.
    EXPECT_EQ(p_.m_nDisplayMode, 1);
    EXPECT_EQ(d_.m_nDisplayMode, 1);
}

TEST_F(ResultPieces, BulkElectrolysisEndOrResidueCurrent)
{
    p_.m_fRunResult2 = 3.25e-7f;
    for (int i = 0; i < 40; ++i) doc_.m_pYRaw[size_t(i)] = 1e-3f * float(i + 1); // charge, then current
    const struct {
        float preelectrolysis;
        Lines lines;
    } cases[] = {
        {0.0f, {"Total Q = 2.0000e-2C", "End i = 4.0000e-2A"}},
        {1.0f, {"Total Q = 2.0000e-2C", "Residue i = 3.2500e-7A"}},
    };
    for (const auto& c : cases) {
        p_.m_fHoldTime = c.preelectrolysis;
        Present(TECH_BE, 20);
        EXPECT_EQ(Texts(), c.lines) << c.preelectrolysis;
    }
}

TEST_F(ResultPieces, MottSchottkyFlatBandPotential)
{
    Present(TECH_IMPE, 0);
    d_.m_nDisplayMode = 17;
    d_.m_nPointCount = 10;
    // 1/C^2 = 2e9 (E + 0.5): the line meets the axis at -0.5 V.
    for (int i = 0; i < 10; ++i) {
        doc_.m_pXDisp[size_t(i)] = 0.1f * float(i);
        doc_.m_pYDisp[size_t(i)] = 2e9f * (0.1f * float(i) + 0.5f);
    }
    d_.m_nFirstIndex = 0, d_.m_nLastIndex = 10;
    EXPECT_EQ(Texts(), (Lines{"Slp = 2.000e+9", "Ufb = -0.500", "Cor = 1.00000"}));
    EXPECT_NEAR(view_.m_fIntercept, -0.5f, 1e-5f);
    // A level line has no flat-band potential: no "Ufb" line.
    for (int i = 0; i < 10; ++i) doc_.m_pYDisp[size_t(i)] = 4e9f;
    EXPECT_EQ(Texts(), (Lines{"Slp = 0.000e+0", "Cor = 0.00000"}));

    float ufb = 1;
    EXPECT_FALSE(CLbView::FlatBandPotential(0, 5, 0, 1, ufb));
    EXPECT_TRUE(CLbView::FlatBandPotential(2, -1, 0, 1, ufb));
    EXPECT_FLOAT_EQ(ufb, 0.5f);
}

TEST_F(ResultPieces, PeakLinesByShapeOptionAndTechnique)
{
    Present(TECH_DPV, 100);
    d_.m_fScanRate = 0.1f;
    const struct {
        int tech, shape, kind;
        float incrE;
        int half;
        Lines lines;
    } cases[] = {
        {TECH_DPV, 0, 0, 0, 0, {"Ep = 0.125V", "ip = 1.500e-6A", "Ap = 2.000e-7VA"}},
        {TECH_DPV, 0, 0, 0, 1, {"Ep = 0.125V", "Eh = 0.100V", "Hpw = 0.050V", "ip = 1.500e-6A", "Ap = 2.000e-7VA"}},
        {TECH_DPV, 1, 0, 0, 1, {"Ep = 0.125V", "Eh = 0.100V", "ip = 1.500e-6A", "Ah = 2.000e-7VA"}},
        {TECH_DPV, 2, 0, 0, 1, {"Ew = 0.125V", "iw = 1.500e-6A"}},
        {TECH_DPV, 3, 0, 0, 1, {}},
        {TECH_IT, 0, 0, 0, 1, {"tp = 0.13s", "Hpw = 0.050s", "ip = 1.500e-6A", "Ap = 2.000e-7C"}},
        {TECH_TPA, 0, 0, 0.0f, 0, {"tp = 0.13s", "ip = 1.500e-6A", "Ap = 2.000e-6C"}},
        {TECH_TPA, 0, 0, 0.01f, 0, {"Ep = 0.125V", "ip = 1.500e-6A", "Ap = 2.000e-7VA"}},
        {TECH_PSA, 0, 2, 0, 0, {"Ep = 0.125V", "ip = 1.500e-6s/V", "Ap = 2.000e-7s"}},
        {TECH_ACV, 0, 2, 0, 0, {"Ep = 0.125V", "Delta Phase=1.500e-6 Degree  "}},
        {TECH_ACV, 0, 3, 0, 0, {"Ep = 0.125V", "Delta Cap=1.500e-6F  "}},
        {TECH_ACV, 0, 5, 0, 0, {"Ep = 0.125V"}},
        {TECH_ACV, 0, 0, 0, 0, {"Ep = 0.125V", "ip = 1.500e-6A", "Ap = 2.000e-7VA"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.tech << " shape " << c.shape << " kind " << c.kind);
        d_.m_nTechnique = c.tech;
        d_.m_nPeakShape = c.shape;
        d_.m_nDisplayMode = c.kind;
        d_.m_fIncrE = c.incrE;
        g_appSettings.g_bReportHalfPeak = c.half;
        EXPECT_EQ(Texts(), c.lines);
    }
}

TEST_F(ResultPieces, LongPeakListStopsTheTextButNotTheMarkers)
{
    Present(TECH_DPV, 100);
    d_.m_nPeakShape = 0;
    view_.m_bShowBaseline = 1;
    view_.m_fXMin = 0, view_.m_fXMax = 1, view_.m_fYMin = 0, view_.m_fYMax = 2e-6f;
    peaks_ = 30;
    const auto records = Paint();
    int texts = 0;
    for (const GfxRecord* r : records) texts += r->kind == GfxRecord::Kind::Text;
    EXPECT_EQ(InvertedLines(records), 60) << "two marker lines for every peak";
    // Each peak takes 3.5 lines; a peak starts only with 3.5 lines of room left.
    const float h = float(view_.m_nLineHeight);
    ASSERT_GT(h, 0);
    int peaks = 0;
    for (float line = 0; 3.5f * h <= 9500 - h * line && peaks < 30; line += 3.5f) ++peaks;
    EXPECT_LT(peaks, 30);
    EXPECT_EQ(texts, 3 * peaks);
    // Baseline switch off: the texts without the marker lines.
    view_.m_bShowBaseline = 0;
    EXPECT_EQ(InvertedLines(Paint()), 0);
}

// A frozen X range that cuts through a peak's marker lines: the line that crosses the frame
// is drawn up to the frame's edge, the one wholly outside is not, and nothing leaves the
// frame. Marker points: P1 (0.05 V, 0.6 uA), P2 (0.07, 0.8), P3 (0.09, 1.0), P4 (0.11, 1.2).
TEST_F(ResultPieces, PeakMarkerLinesAreClippedToAFrozenRange)
{
    Present(TECH_DPV, 100);
    d_.m_nPeakShape = 0;
    view_.m_bShowBaseline = 1;
    view_.m_fXMin = 0.1f, view_.m_fXMax = 1, view_.m_fYMin = 0, view_.m_fYMax = 2e-6f;
    std::vector<const GfxRecord*> lines;
    for (const GfxRecord* r : Paint())
        if (r->kind == GfxRecord::Kind::Polyline && r->state.rop2 == platform::R2_NOT) lines.push_back(r);
    ASSERT_EQ(lines.size(), 1u) << "P4 to P3 crosses the frame, P2 to P1 lies left of it";
    const auto& pts = lines[0]->logical;
    ASSERT_EQ(pts.size(), 2u);
    const int edge = view_.XValueToPixel(0.1f);
    EXPECT_EQ(pts[0], (platform::Point{view_.XValueToPixel(0.11f), view_.YValueToPixel(1.2e-6f)}));
    EXPECT_EQ(pts[1].x, edge);
    // Half way from P4 to P3 in X, so half way in Y: 1.1 uA.
    EXPECT_NEAR(pts[1].y, view_.YValueToPixel(1.1e-6f), 1);
    // Wholly inside: both lines as they are.
    view_.m_fXMin = 0;
    EXPECT_EQ(InvertedLines(Paint()), 2);
}

TEST_F(ResultPieces, CvFitConstantsInColumns)
{
    Present(TECH_CV, 100);
    doc_.m_bCvFitCurve = 1;
    doc_.m_dCvFitError = 0.01;
    doc_.m_crText = platform::RGB(0, 0, 0);
    doc_.m_crFixedText = platform::RGB(255, 0, 0);
    CLbDoc::CvFitState& fit = doc_.m_cvFit;
    fit.m_fittedSteps = {
        {0, 1.5e-5f, 0.25f, 0.5f, 0, 0, 1}, {3, 0.5f, 2000.0f, 0.5f, 0, 0, 0}, {0, 1, 1e-8f, 0.5f, 1, 0, 0}};
    fit.m_fCapacitance = 1.2f;
    struct Seen {
        std::string text;
        int x, y;
        platform::COLORREF colour;
    };
    const auto seen = [&] {
        std::vector<Seen> out;
        for (const GfxRecord* r : Paint())
            if (r->kind == GfxRecord::Kind::Text)
                out.push_back({r->text.text, r->logical[0].x, r->logical[0].y, r->text.color});
        return out;
    };
    const platform::COLORREF black = 0, red = platform::RGB(255, 0, 0);
    const std::vector<std::pair<std::string, platform::COLORREF>> want = {
        {"Ko1 = 1.5e-005    ", black}, {"Eo1 = 0.25    ", black},   {"Alpha1 fix= 0.5    ", red},
        {"Kf2 = 0.5    ", black},      {"Kb2 = 2e3    ", black},    {"Ko3 fix= 1    ", red},
        {"DecideK    ", red},          {"Alpha3 = 0.5    ", black}, {"C = 1.2uF  ", black},
    };
    const auto lines = seen();
    ASSERT_EQ(lines.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(lines[i].text, want[i].first) << i;
        EXPECT_EQ(lines[i].colour, want[i].second) << i;
        EXPECT_EQ(lines[i].x, 8000) << i;
    }
    EXPECT_EQ(view_.m_fTextLine, 0.0f) << "the constants do not move the text line";

    // 13 electron transfers and the capacitance: 40 lines, wrapping to x + 1000 once a line
    // would lie more than 9000 units below the top.
    fit.m_fittedSteps.assign(13, {0, 1e-3f, 0.1f, 0.5f, 0, 0, 0});
    const auto many = seen();
    ASSERT_EQ(many.size(), 40u);
    const int h = view_.m_nLineHeight;
    ASSERT_GT(h, 0);
    const int perColumn = 9000 / h + 1; // rows r = 0 .. 9000 / h
    for (size_t i = 0; i < many.size(); ++i) {
        const int column = int(i) / perColumn, row = int(i) % perColumn;
        EXPECT_EQ(many[i].x, 8000 + 1000 * column) << i;
        EXPECT_EQ(many[i].y, 9500 - h * row) << i;
    }
    EXPECT_GT(many.back().x, 8000);
    // Without the capacitance in the fit: no capacitance line.
    fit.m_bNoCapacitance = 1;
    EXPECT_EQ(seen().size(), 39u);
}

TEST_F(ResultPieces, LinearSweepPolarizationResistance)
{
    // i = 2e-2 (E - 0.2): zero current at 0.2 V, R = 1 / 2e-2 = 50 ohm.
    for (int i = 0; i < 41; ++i) {
        const float e = 0.01f * float(i);
        doc_.m_pXRaw[size_t(i)] = e;
        doc_.m_pYRaw[size_t(i)] = 2e-2f * (e - 0.2f);
    }
    Present(TECH_LSV, 41);
    p_.m_nChannelShown = 1;
    view_.m_fXMin = 0, view_.m_fXMax = 0.4f, view_.m_fYMin = -1e-2f, view_.m_fYMax = 1e-2f;
    peaks_ = 0;
    const auto records = Paint();
    Lines texts;
    for (const GfxRecord* r : records)
        if (r->kind == GfxRecord::Kind::Text) texts.push_back(r->text.text);
    EXPECT_EQ(texts, (Lines{"E (V, i=0) = 0.200 ", "Polar. R = 50 ohm", "Cor = 1.00000"}));
    EXPECT_EQ(InvertedLines(records), 1) << "the fitted line, whatever the Baseline switch";
    // A falling line: R from the slope's size.
    for (int i = 0; i < 41; ++i) doc_.m_pYDisp[size_t(i)] = -doc_.m_pYDisp[size_t(i)];
    p_.m_bCurrentDensity = 1;
    EXPECT_EQ(Texts(), (Lines{"E (V, i=0) = 0.200 ", "R = 50 ohm cm^2", "Cor = 1.00000"}));
    // No sign change among the displayed points: no zero-current line, even when the value
    // behind the last point would make one.
    for (int i = 0; i < 41; ++i) doc_.m_pYDisp[size_t(i)] = 1e-3f + 1e-5f * float(i);
    doc_.m_pYDisp[41] = -1.0f;
    const Lines lines = Texts();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("R = ", 0), 0u) << lines[0];
}

TEST(SolarCellFigures, CrossingsEndsAndMaximumPower)
{
    // i = -1.2e-3 + 2.4e-3 E from -0.125 V to 0.625 V in steps of 1/32 V (exact in binary).
    std::vector<float> x, y, p;
    for (int k = 0; k < 25; ++k) {
        x.push_back(-0.125f + 0.03125f * float(k));
        y.push_back(-1.2e-3f + 2.4e-3f * x.back());
        p.push_back(x.back() * y.back());
    }
    auto f = CLbView::SolarCellFigures(x.data(), y.data(), nullptr, 0, 25, 2);
    ASSERT_TRUE(f.iscFound && f.vocFound);
    EXPECT_EQ(f.isc, std::fabs(y[3])) << "X changes sign between points 3 and 4 (0 V)";
    EXPECT_EQ(f.voc, x[19]) << "Y reaches 0 at point 20";
    // P = |E i| is largest at E = 0.25 V (point 12): 0.25 x 0.6e-3.
    EXPECT_EQ(f.pmaxE, 0.25f);
    EXPECT_NEAR(f.pmax, 1.5e-4f, 1e-9f);
    EXPECT_NEAR(f.pmaxCurrent, 0.6e-3f, 1e-9f);

    // The power plot: the current is power over potential; the point at 0 V is skipped,
    // even when it carries power.
    p[4] = 1.0f;
    f = CLbView::SolarCellFigures(x.data(), p.data(), y.data(), 0, 25, 3);
    ASSERT_TRUE(f.iscFound);
    EXPECT_EQ(f.isc, std::fabs(y[3])) << "from the current";
    EXPECT_TRUE(std::isfinite(f.pmaxCurrent));
    EXPECT_NE(f.pmaxE, 0.0f);

    // No crossing of 0 V: a sweep from 0.002 V in steps of 0.002 V takes its first point.
    std::vector<float> x2, y2;
    for (int k = 0; k < 10; ++k) {
        x2.push_back(0.002f * float(k + 1));
        y2.push_back(-1e-3f + 0.01f * x2.back());
    }
    f = CLbView::SolarCellFigures(x2.data(), y2.data(), nullptr, 0, 10, 2);
    EXPECT_TRUE(f.iscFound);
    EXPECT_EQ(f.isc, std::fabs(y2[0]));
    EXPECT_FALSE(f.vocFound);
    // Starting at 0.006 V (three steps): no short-circuit current.
    f = CLbView::SolarCellFigures(x2.data() + 2, y2.data() + 2, nullptr, 0, 8, 2);
    EXPECT_FALSE(f.iscFound);
}

TEST_F(ResultPieces, SolarLinesWithCurrentDensity)
{
    for (int k = 0; k < 25; ++k) {
        const float e = -0.125f + 0.03125f * float(k);
        doc_.m_pXRaw[size_t(k)] = e;
        doc_.m_pYRaw[size_t(k)] = -1.2e-3f + 2.4e-3f * e;
    }
    Present(TECH_LSV, 25);
    p_.m_nChannelShown = 2;
    const float isc = std::fabs(doc_.m_pYDisp[3]), voc = doc_.m_pXDisp[19];
    const float pmax = 0.25f * std::fabs(doc_.m_pYDisp[12]), imax = std::fabs(doc_.m_pYDisp[12]);
    const Lines plain = {
        "Isc (A) = " + E(isc),        "Voc (V) = " + E(voc, "%.3f"),
        "Pwr Max i (A) = " + E(imax), "Pwr Max E (V) = 0.250",
        "Pwr Max (W) = " + E(pmax),   "FF = PM/Voc/Isc = " + platform::Format("%.4f", double(pmax) / voc / isc)};
    EXPECT_EQ(Texts(), plain);
    EXPECT_TRUE(calls_.empty()) << "no peak search after the solar lines";
    d_.m_bCurrentDensity = 1;
    Lines density = plain;
    density[0] = "Jsc (A) = " + E(isc);
    density.push_back(platform::Format("Efficiency = %.4f%%", double(pmax) * 1000.0));
    EXPECT_EQ(Texts(), density);
    // With the auxiliary current control the solar plot writes nothing and the peaks follow.
    doc_.m_bAuxCurrentControl = 1;
    peaks_ = 0;
    EXPECT_TRUE(Texts().empty());
    EXPECT_EQ(calls_.size(), 1u);
}

} // namespace
} // namespace qrx

namespace qrx {
namespace {

// The program's own search: no stand-in table. A DPV with Gaussian peaks of 3 uA at -0.4 V
// and 1.5 uA at -0.12 V (s = 25 and 20 mV) on a sloping line, 1 mV per point.
TEST_F(ResultPieces, TheEnginesSearchListsTheDisplayedPeaks)
{
    view_.m_peakSearch.scan = nullptr;
    view_.m_peakSearch.timeBased = nullptr;
    const int n = 600;
    p_.m_fSampleInterval = 0.001f;
    p_.m_fInitPN = 0.0f;
    const auto g = [](double x, double x0, double s) { return std::exp(-(x - x0) * (x - x0) / (2 * s * s)); };
    for (int i = 0; i < n; ++i) {
        const double x = -0.6 + 0.001 * i;
        doc_.m_pXRaw[size_t(i)] = float(x);
        doc_.m_pYRaw[size_t(i)] =
            float(2e-7 + 4e-7 * (x + 0.6) + 3e-6 * g(x, -0.4, 0.025) + 1.5e-6 * g(x, -0.12, 0.02));
    }
    Present(TECH_DPV, n);
    const Lines texts = Texts();
    ASSERT_EQ(texts.size(), 6u);
    EXPECT_EQ(texts[0], "Ep = -0.400V");
    EXPECT_EQ(texts[3], "Ep = -0.120V");
    // Heights within 0.5 %, areas h s sqrt(2 pi) (sqrt(2 pi) = 2.5066283) within 1 %.
    const double heights[] = {3e-6, 1.5e-6}, areas[] = {3e-6 * 0.025 * 2.5066283, 1.5e-6 * 0.02 * 2.5066283};
    for (int k = 0; k < 2; ++k) {
        const std::string& ip = texts[size_t(3 * k + 1)];
        const std::string& ap = texts[size_t(3 * k + 2)];
        ASSERT_EQ(ip.rfind("ip = ", 0), 0u) << ip;
        ASSERT_EQ(ap.rfind("Ap = ", 0), 0u) << ap;
        EXPECT_NEAR(std::stod(ip.substr(5)) / heights[k], 1.0, 0.005) << ip;
        EXPECT_NEAR(std::stod(ap.substr(5)) / areas[k], 1.0, 0.01) << ap;
        EXPECT_EQ(ap.substr(ap.size() - 2), "VA");
    }
}

// The results of a long CV take the memory of one piece's derivative, not a second copy of the
// data: the search reads the displayed arrays where they are.
TEST_F(ResultPieces, TheSearchOfALongCvHoldsNoCopyOfTheData)
{
    view_.m_peakSearch.scan = nullptr;
    view_.m_peakSearch.timeBased = nullptr;
    const int n = 4 << 20; // two segments of 2 Mi points: 32 MB of X and Y
    ASSERT_TRUE(doc_.AllocateDataArrays(size_t(n)));
    p_.m_fInitE = p_.m_fLowE = -0.5f, p_.m_fHighE = 0.5f;
    p_.m_fInitPN = 1.0f;
    p_.m_fSampleInterval = 1.0f / float(n / 2);
    p_.m_fScanRate = 0.1f;
    p_.m_fSegments = 2;
    p_.m_nFirstSegment = 1, p_.m_nLastSegment = 2;
    for (int i = 0; i < n; ++i) {
        const float t = float(i) / float(n / 2);
        const float e = t < 1 ? -0.5f + t : 1.5f - t;
        doc_.m_pXRaw[size_t(i)] = e;
        doc_.m_pYRaw[size_t(i)] = 1e-6f * std::exp(-(e * e) / 0.005f) * (t < 1 ? 1.0f : -1.0f) + 1e-7f * e;
    }
    Present(TECH_CV, n);
    d_.m_nFirstSegment = 1, d_.m_nLastSegment = 2;
    if (!test::StartPeakResident()) GTEST_SKIP() << "the system keeps no peak of resident memory";
    const size_t before = test::ResidentBytes();
    const Lines texts = Texts();
    const size_t peak = test::PeakResidentBytes();
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[0], "Segment 1:");
    // One segment's derivative is 8 MB; a sanitizer's shadow of what the search reads adds an
    // eighth of the data.
    const size_t data = size_t(n) * 2 * sizeof(float);
    EXPECT_LT(peak - std::min(peak, before), data / 2);
}

// A CV whose segments are not a whole number of points long (499.95 here): the plot's results
// and the Data List show the same peaks, digit for digit, with a peak near a segment's end.
TEST_F(ResultPieces, ListedPeakPotentialsAreTheShownOnes)
{
    view_.m_peakSearch.scan = nullptr;
    view_.m_peakSearch.timeBased = nullptr;
    platform::ScriptedHost host;
    host.Install();
    const double si = 0.5 / 499.95;
    const int n = 1500;
    const auto g = [](double x, double x0, double s) { return std::exp(-(x - x0) * (x - x0) / (2 * s * s)); };
    const auto isResult = [](const std::string& t) {
        return (t.rfind("Segment ", 0) == 0 && t.back() == ':') || t.rfind("Ep = ", 0) == 0;
    };
    for (int c = 0; c < 8; ++c) {
        const double centre = 0.46 + 0.005 * c;
        SCOPED_TRACE(centre);
        p_ = ParamSet();
        p_.m_fInitE = 0, p_.m_fHighE = 0.5f, p_.m_fLowE = 0, p_.m_fInitPN = 1;
        p_.m_fSampleInterval = float(si), p_.m_fScanRate = 0.1f, p_.m_fSegments = 3;
        p_.m_nFirstSegment = 1, p_.m_nLastSegment = 3;
        for (int i = 0; i < n; ++i) {
            const double t = i / 499.95;
            const int seg = int(t);
            const double e = (seg % 2 == 0) ? 0.5 * (t - seg) : 0.5 * (1 - (t - seg));
            doc_.m_pXRaw[size_t(i)] = float(e);
            const double sign = seg % 2 == 0 ? -1 : 1;
            doc_.m_pYRaw[size_t(i)] = float(sign * (1e-6 * g(e, 0.25, 0.02) + 2e-6 * g(e, centre, 0.01)));
        }
        Present(TECH_CV, n);
        d_.m_nFirstSegment = 1, d_.m_nLastSegment = 3;
        Lines shown;
        for (const std::string& t : Texts())
            if (isResult(t)) shown.push_back(t);
        ASSERT_GE(shown.size(), 4u);

        std::string listing;
        host.QueueDialog(platform::DialogScript(kDataListDialogId)
                             .Do([&](platform::Dialog& d) { listing = d.GetItemText(kIdDataListText); })
                             .Ok());
        doc_.WriteDataListing(0);
        Lines listed;
        for (size_t at = 0; at < listing.size();) {
            size_t end = listing.find_first_of("\r\n", at);
            if (end == std::string::npos) end = listing.size();
            const std::string line = listing.substr(at, end - at);
            if (!line.empty() && isResult(line)) listed.push_back(line);
            at = end + 1;
        }
        EXPECT_EQ(listed, shown);
    }
}

} // namespace
} // namespace qrx
