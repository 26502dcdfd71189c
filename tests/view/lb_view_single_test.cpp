// The single plot through the recording device context: two-channel sweeps, colour changes
// between the curves of a data set, pen lifts per chronoamperometry step, the cycles of a
// chronopotentiogram, the CV fit curve and its labels, the sampling spectrum line, the
// Tafel lines and the drawn impedance plot's data. Expected values are worked out from the
// data each case builds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "platform/gfx/recording_view_surface.h"
#include "platform/text/number_trim.h"
#include "plot3d/plot3d.h"
#include "view/plot/lb_view.h"
#include "view/renderer/graph_renderer.h"

namespace qrx {
namespace {

using platform::GfxRecord;
using platform::Point;

class SinglePlot : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_appSettings = CAppSettings();
        g_appSettings.g_bPotentialAxisLeft = 0; // X grows to the right
        g_appSettings.g_bCurrentAxisUp = 1;
        for (int j = 0; j < 10; ++j) {
            g_appSettings.g_clrCurve[j] = platform::RGB(20 * j + 10, 200 - 15 * j, 5 * j);
            g_appSettings.g_nCurveLegend[j] = 0; // lines
        }
        g_bAllChannels = 0;
        g_bCvTimeDisplay = 0;
        ASSERT_TRUE(doc_.AllocateDataArrays(16384));
        view_.Attach(&surface_);
    }
    void TearDown() override { g_appSettings = CAppSettings(); }

    // A displayed data set of `curves` curves of `c` points, technique `tech`, plot kind
    // `kind`; x(i) and y(i) give the points.
    template <class FX, class FY>
    void SetData(int tech, int kind, int c, int curves, FX x, FY y)
    {
        ParamSet& p = doc_.m_presentParams;
        ParamSet& d = doc_.m_displayedParams;
        p.m_nTechnique = d.m_nTechnique = tech;
        d.m_nDisplayMode = kind;
        p.m_nPointCount = d.m_nPointCount = c;
        d.m_nFirstIndex = 0;
        d.m_nLastIndex = c * curves;
        for (int i = 0; i < c * curves; ++i) {
            doc_.m_pXDisp[size_t(i)] = x(i);
            doc_.m_pYDisp[size_t(i)] = y(i);
        }
    }
    // Paints until a technique change has been taken over, then once more on a clean record.
    void Paint()
    {
        surface_.Paint();
        surface_.Recorder().Clear();
        surface_.Paint();
    }
    std::vector<const GfxRecord*> LinesIn(platform::COLORREF color)
    {
        std::vector<const GfxRecord*> out;
        for (const GfxRecord& r : surface_.Recorder().Records())
            if (r.kind == GfxRecord::Kind::Polyline && r.state.pen.color == color) out.push_back(&r);
        return out;
    }
    // Polylines of a colour: segments that do not start where the one before ended. With
    // `legend` the colour's last segment, the legend's sample line, is left out.
    int Chains(platform::COLORREF color, bool legend = false)
    {
        int chains = 0;
        Point end{-1 << 30, -1 << 30};
        auto lines = LinesIn(color);
        if (legend && !lines.empty()) lines.pop_back();
        for (const GfxRecord* r : lines) {
            if (r->device.front() != end) ++chains;
            end = r->device.back();
        }
        return chains;
    }
    bool HasText(const std::string& text)
    {
        const auto texts = surface_.Recorder().Texts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    platform::COLORREF Slot(int j) const { return g_appSettings.g_clrCurve[j]; }

    CLbDoc doc_;
    platform::RecordingViewSurface surface_{{800, 600}};
    CLbView view_{doc_};
};

TEST_F(SinglePlot, TwoChannelSweepDrawsTheSecondInSlotOnesColourOverTheUnionRange)
{
    const int c = 100;
    SetData(
        0, 0, c, 2, [](int i) { return -0.2f + 0.005f * float(i % 100); },
        [](int i) { return (i < 100 ? 1e-6f : 3e-6f) * std::sin(0.1f * float(i % 100)); });
    doc_.m_displayedParams.m_nChannelShown = 2;
    doc_.m_displayedParams.m_nLastIndex = c;
    Paint();
    EXPECT_LE(view_.m_fYMin, -2.9e-6f);
    EXPECT_GE(view_.m_fYMax, 2.9e-6f);
    EXPECT_EQ(Chains(Slot(0), true), 1);
    EXPECT_EQ(Chains(Slot(1), true), 1);
    EXPECT_EQ(view_.m_lastPaint.curvePoints, 2 * c);
    EXPECT_FALSE(HasText("Current 1")) << "no legend rule names these slots";
}

TEST_F(SinglePlot, FourCurvesChangeColourAtEachCurveBoundary)
{
    const int c = 40;
    // Curve j lies in x = j .. j + 1, so its colour's points must stay in that quarter.
    SetData(
        8, 6, c, 4, [](int i) { return float(i / 40) + 0.02f * float(i % 40); },
        [](int i) { return 1e-6f * float(i % 7); });
    Paint();
    EXPECT_EQ(view_.m_lastPaint.slotsUsed, 4);
    int previousRight = -1;
    for (int j = 0; j < 4; ++j) {
        auto lines = LinesIn(Slot(j));
        ASSERT_GT(lines.size(), 1u) << j;
        lines.pop_back(); // the legend's sample line
        int left = 1 << 30, right = -1;
        for (const GfxRecord* r : lines)
            for (const Point& pt : r->device) left = std::min(left, pt.x), right = std::max(right, pt.x);
        EXPECT_GT(left, previousRight) << "curve " << j << " starts after curve " << j - 1;
        previousRight = right;
    }
    EXPECT_TRUE(HasText("Sum"));
    EXPECT_TRUE(HasText("Forward"));
    EXPECT_TRUE(HasText("Reverse"));
}

TEST_F(SinglePlot, ChronoamperometryLiftsThePenAtEachDisplayedStepOnly)
{
    // 120 points of 40 per step: steps at 0, 40 and 80.
    struct Case {
        float steps;
        int chains;
    };
    for (const Case k : {Case{3.0f, 3}, Case{2.0f, 2}, Case{1.0f, 1}}) {
        SetData(
            4, 0, 120, 1, [](int i) { return 0.001f * float(i); }, [](int i) { return 1e-6f / float(1 + i % 40); });
        doc_.m_displayedParams.m_nPointsPerSegment = 40;
        doc_.m_displayedParams.m_fSegments = k.steps;
        Paint();
        EXPECT_EQ(Chains(Slot(0)), k.chains) << k.steps << " steps";
    }
}

TEST_F(SinglePlot, ChronopotentiogramCyclesAlternateSlotsUnlessShownInOneColour)
{
    // Three cycles of 50 points; the time starts again at 50 and 100.
    const auto t = [](int i) { return 0.01f * float(i % 50 + 1); };
    const auto e = [](int i) { return 0.1f * float(i % 50) / 50.0f - (i / 50 == 1 ? 0.2f : 0.0f); };
    SetData(15, 4, 150, 1, t, e);
    Paint();
    EXPECT_EQ(Chains(Slot(0)), 2);
    EXPECT_EQ(Chains(Slot(1)), 1);

    SetData(15, 6, 150, 1, t, e);
    doc_.m_bDispCpOption = 1;
    Paint();
    EXPECT_EQ(view_.m_lastPaint.slotsUsed, 1);
    EXPECT_TRUE(LinesIn(Slot(1)).empty());
}

TEST_F(SinglePlot, CvFitCurveIsDrawnInTheFitPenWithItsLabels)
{
    const int c = 200;
    const auto x = [](int i) {
        const float t = float(i % 200) / 200.0f;
        return t < 0.5f ? -0.2f + 1.4f * t : 0.5f - 1.4f * (t - 0.5f);
    };
    SetData(0, 0, c, 2, x, [&](int i) { return (i < 200 ? 1e-6f : 0.9e-6f) * std::sin(x(i) * 8.0f); });
    doc_.m_displayedParams.m_nLastIndex = c;
    doc_.m_bCvFitCurve = 1;
    doc_.m_dCvFitError = 1.5e-5;
    doc_.m_cvFit.m_fWindowXMax = 0.5f;
    doc_.m_cvFit.m_fWindowXMin = -0.2f;
    doc_.m_cvFit.m_fFitLimit[0] = 0.1f;
    doc_.m_cvFit.m_fFitLimit[1] = 0.35f;
    int markers = 0;
    doc_.m_cvFit.drawFitRangeMarkers = [&](platform::DeviceContext&) { ++markers; };
    Paint();
    EXPECT_FALSE(LinesIn(platform::RGB(0, 63, 63)).empty()) << "the fitted points in the fit pen";
    EXPECT_TRUE(HasText("FitError=1.5e-5"));
    EXPECT_TRUE(HasText("0.1V"));
    EXPECT_TRUE(HasText("0.35V"));
    EXPECT_EQ(markers, 2) << "once per paint";
    EXPECT_EQ(g_nPointDrawMode, 0);

    // After the graph's header and result fonts change, the fit's texts stay Arial 10 pt
    // (13 pixels at 96 dpi), as the fit drew them.
    for (int f : {2, 4}) {
        g_appSettings.g_fontGraph[f].lfHeight = -40;
        const char16_t face[] = u"Liberation Serif";
        std::copy(std::begin(face), std::end(face), g_appSettings.g_fontGraph[f].lfFaceName);
    }
    Paint();
    for (const std::string text : {"FitError=1.5e-5", "0.1V", "0.35V"}) {
        const GfxRecord* found = nullptr;
        for (const GfxRecord& r : surface_.Recorder().Records())
            if (r.kind == GfxRecord::Kind::Text && r.text.text == text) found = &r;
        ASSERT_NE(found, nullptr) << text;
        EXPECT_EQ(found->text.font.desc.faceName, "Arial") << text;
        EXPECT_EQ(std::abs(found->text.font.height), (10 * 96 + 36) / 72) << text;
    }

    // An error out of range shows no fit.
    doc_.m_dCvFitError = 1e41;
    Paint();
    EXPECT_TRUE(LinesIn(platform::RGB(0, 63, 63)).empty());
    EXPECT_FALSE(HasText("FitError=1.5e-5"));
}

TEST(CvFitText, ExponentAndTrailingZerosAreTrimmed)
{
    struct Case {
        const char* in;
        const char* exp;
    };
    for (const Case k : {Case{"1.5e-005", "1.5e-5"}, Case{"2e+000", "2"}, Case{"-3.25e+012", "-3.25e12"},
                         Case{"FitError=1.5e-005", "FitError=1.5e-5"}, Case{"12.5", "12.5"}}) {
        std::string s = k.in;
        platform::TrimExponent(s);
        EXPECT_EQ(s, k.exp) << k.in;
    }
}

TEST_F(SinglePlot, SamplingSpectrumWritesFrequencyTotalAndPhaseOfTheExcitationBin)
{
    // f = 1 / 0.001 s = 1000 Hz, F = 100 Hz, N = 4096: bin 1000 / 4096 Hz, index
    // round(100 / (1000 / 4096)) = round(409.6) = 410; rows of b = 2048 points.
    ParamSet& p = doc_.m_presentParams;
    SetData(
        38, 0, 2048, 1, [](int i) { return float(i); }, [](int i) { return 1e-7f * float(i % 3); });
    doc_.m_displayedParams.m_bProcessed[15] = 1;
    p.m_fSampleInterval = 0.001f;
    p.m_fFrequency = 100.0f;
    doc_.m_nSmplPoints = 4096;
    doc_.m_pXRaw[410] = 100.0f;
    doc_.m_pYRaw[410] = 1.2345e-6f;
    doc_.m_pYRaw[410 + 2048] = 1.0f;
    doc_.m_pYRaw[410 + 4096] = -1.0f; // -atan2(-1, 1) = 45 degrees
    Paint();
    EXPECT_TRUE(HasText("Freq=100.0  Total=1.2345e-006  Phase=45.0 "));
}

TEST_F(SinglePlot, TafelLinesAreDrawnInvertedFromTheAnalysisFields)
{
    SetData(
        3, 0, 100, 1, [](int i) { return -0.5f + 0.01f * float(i); },
        [](int i) { return -8.0f + std::fabs(-0.5f + 0.01f * float(i)) * 6.0f; });
    for (int i = 0; i < 100; ++i) doc_.m_pXRaw[size_t(i)] = -0.5f + 0.01f * float(i);
    doc_.m_bTafelAnalysis = 1;
    doc_.m_nTafelIndex[0] = 50;                             // E0 = 0 V
    doc_.m_nTafelIndex[1] = 60, doc_.m_nTafelIndex[2] = 80; // anodic 0.1 .. 0.3 V
    doc_.m_fTafelSlope[1] = 6.0f, doc_.m_fTafelIntercept[1] = -7.5f;
    Paint();
    int inverted = 0;
    for (const GfxRecord& r : surface_.Recorder().Records())
        if (r.kind == GfxRecord::Kind::Polyline && r.state.rop2 == platform::R2_NOT) ++inverted;
    EXPECT_EQ(inverted, 1) << "the anodic line only; no cathodic range is set";
    EXPECT_EQ(view_.m_ptClick[2], (Point{0, 0})) << "the stored points are reset";
}

TEST_F(SinglePlot, ImpedancePlotTakesAtMostItsCapacityAndTheTextsFollow)
{
    const int c = 3000;
    ParamSet& p = doc_.m_presentParams;
    ParamSet& d = doc_.m_displayedParams;
    p.m_nTechnique = d.m_nTechnique = 14;
    d.m_nDisplayMode = 14;
    d.m_nPointCount = p.m_nPointCount = c;
    d.m_nLastIndex = c;
    for (int i = 0; i < 4 * c; ++i) doc_.m_pYRaw[size_t(i)] = 1.0f + float(i % c);
    for (int i = 0; i < c; ++i) doc_.m_pXRaw[size_t(i)] = 1e5f / float(i + 1);
    int draws = 0;
    view_.m_plot3D.plot = std::make_shared<CPlot3D>();
    view_.m_plot3D.draw = [&](platform::DeviceContext&) {
        ++draws;
        return true;
    };
    doc_.m_displayedParams.m_strHeader = "EIS";
    g_appSettings.g_bShowHeader = 1;
    Paint();
    EXPECT_EQ(draws, 1);
    const CPlot3D& plot = *view_.m_plot3D.plot;
    EXPECT_EQ(plot.m_nPoints, 2600);
    EXPECT_EQ(plot.m_nLast, 2600);
    EXPECT_EQ(plot.m_nCurves, 2);
    EXPECT_FLOAT_EQ(plot.m_data[1][0][2599], 1e5f / 2600.0f);
    EXPECT_FLOAT_EQ(plot.m_data[1][2][2599], 2600.0f); // Y[3c + 2599]
    EXPECT_TRUE(HasText("EIS"));

    // Without distinct frequencies there is nothing to draw, and a failed draw ends the paint.
    std::fill(doc_.m_pXRaw.begin(), doc_.m_pXRaw.begin() + c, 1.0f);
    Paint();
    EXPECT_EQ(draws, 2 - 1);
    EXPECT_FALSE(view_.m_lastPaint.drewPlot);
}

} // namespace
} // namespace qrx
