// Mouse scripts of the analysis modes: manual results, the Nyquist semicircle, the baseline
// line and point moving. The fixture's plot maps X = (x - 2000) / 10000 and
// Y = (y - 2000) x 1e-9 unless a test lays out other ranges; expected values are worked out
// by hand from those mappings and the data each test builds.
#include "plot_mouse_fixture.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "view/mouse/mouse_peak_fit.h"

namespace qrx::testing_mouse {
namespace {

using platform::GfxRecord;

class MouseModesTest : public PlotMouseTest {
protected:
    void Drag(int x0, int y0, int x1, int y1)
    {
        Send(MouseMessage::MouseMove, x0, y0);
        Send(MouseMessage::LButtonDown, x0, y0);
        Send(MouseMessage::MouseMove, (x0 + x1) / 2, (y0 + y1) / 2, platform::MK_LBUTTON);
        Send(MouseMessage::MouseMove, x1, y1, platform::MK_LBUTTON);
        Send(MouseMessage::LButtonUp, x1, y1);
    }
    void Click(int x, int y) { Drag(x, y, x, y); }
    // The texts of the result column (the readout under the pointer stays at the left).
    std::vector<std::string> Texts()
    {
        std::vector<std::string> out;
        for (const GfxRecord& r : surface_.Recorder().Records())
            if (r.kind == GfxRecord::Kind::Text && !r.device.empty() && r.device[0].x >= 400)
                out.push_back(r.text.text);
        return out;
    }
    bool HasText(const std::string& t)
    {
        for (const std::string& s : Texts())
            if (s == t) return true;
        return false;
    }
    bool HasTextStarting(const std::string& t)
    {
        for (const std::string& s : Texts())
            if (s.rfind(t, 0) == 0) return true;
        return false;
    }
    // Polylines drawn between two logical points (either way round).
    int LinesBetween(Point a, Point b)
    {
        int n = 0;
        for (const GfxRecord& r : surface_.Recorder().Records()) {
            if (r.kind != GfxRecord::Kind::Polyline || r.logical.size() != 2) continue;
            if ((r.logical[0] == a && r.logical[1] == b) || (r.logical[0] == b && r.logical[1] == a)) ++n;
        }
        return n;
    }
    void Points(int n, float dx, const std::function<float(float)>& f)
    {
        std::vector<float> x, y;
        for (int i = 0; i < n; ++i) x.push_back(dx * float(i)), y.push_back(f(dx * float(i)));
        SetPoints(x, y);
    }
};

// --- Manual results ----------------------------------------------------------------------------

TEST_F(MouseModesTest, ChronoamperometryWithPositiveCurrentsFitsTheSecondStep)
{
    SetTechnique(TECH_CA, 0);
    ParamSet& d = doc_.m_displayedParams;
    d.m_fInitPN = 1.0f; // positive first step
    d.m_fSegments = 2.0f;
    d.m_nPointsPerSegment = 5;
    // Step 1: y = 5e-6 - 1e-5 x; step 2: y = 1e-6 + 2e-5 (x - 0.25); both above 0.
    SetPoints({0.0f, 0.05f, 0.1f, 0.15f, 0.2f, 0.25f, 0.3f, 0.35f, 0.4f, 0.45f},
              {5e-6f, 4.5e-6f, 4e-6f, 3.5e-6f, 3e-6f, 1e-6f, 2e-6f, 3e-6f, 4e-6f, 5e-6f});
    doc_.m_bManualResultsMode = 1;
    Drag(2000, 5000, 6500, 5000); // X 0..0.45 at Y 3e-6
    EXPECT_NEAR(view_.m_fSlope, 2e-5, 1e-9);
    EXPECT_NEAR(view_.m_fIntercept, 1e-6 - 2e-5 * 0.25, 1e-10);
    EXPECT_NEAR(view_.m_fCorrelation, 1.0, 1e-5);
    EXPECT_EQ(view_.m_nClickCount, 2);
    EXPECT_TRUE(HasTextStarting("Slp = "));
    EXPECT_TRUE(HasText("Cor = 1.00000"));
    EXPECT_EQ(view_.m_fTextLine, 3.5f);

    // A new press erases both mark lines of that result before the new mark starts.
    const Point m0 = view_.m_ptClick[0], m1 = view_.m_ptClick[1];
    const Point f0 = view_.m_ptClick[2], f1 = view_.m_ptClick[3];
    surface_.Recorder().Clear();
    Send(MouseMessage::LButtonDown, 3000, 6000);
    EXPECT_EQ(LinesBetween(m0, m1), 1);
    EXPECT_EQ(LinesBetween(f0, f1), 1);
    EXPECT_EQ(view_.m_nClickCount, 0);
    EXPECT_EQ(view_.m_ptClick[0], (Point{3000, 6000}));
    Send(MouseMessage::LButtonUp, 3000, 6000);
}

TEST_F(MouseModesTest, ChronoamperometryMarksAcrossZeroOrWithoutAReverseStepAreRefused)
{
    SetTechnique(TECH_CA, 0);
    Layout(0.0f, 0.75f, -3.75e-6f, 3.75e-6f); // Y = (y - 2000) x 1e-9 - 3.75e-6
    ParamSet& d = doc_.m_displayedParams;
    d.m_fInitPN = 1.0f;
    d.m_fSegments = 1.0f;
    d.m_nPointsPerSegment = 10;
    Points(10, 0.05f, [](float x) { return 1e-6f + x * 1e-6f; });
    doc_.m_bManualResultsMode = 1;
    Drag(2000, 3000, 6500, 8000);
    EXPECT_EQ(host_.LastMessageText(), "Selection has to be either above or below 0 on the Y axis.");
    EXPECT_FALSE(HasTextStarting("Slp = "));
    // Both ends above 0 with a positive first step ask for the second step, which one step
    // of data does not have.
    Drag(2000, 7000, 6500, 8000);
    EXPECT_EQ(host_.LastMessageText(), "Reverse step does not exist.");
    EXPECT_FALSE(HasTextStarting("Slp = "));
}

TEST_F(MouseModesTest, TafelTakesTwoMarksAndItsLineStopsAtTheYMaximum)
{
    SetTechnique(TECH_TAFEL, 0);
    Points(16, 0.05f, [](float x) { return 2e-5f * x; });
    doc_.m_bManualResultsMode = 1;
    Drag(3000, 4000, 5000, 6000); // fitted range X 0.1..0.3
    EXPECT_EQ(view_.m_nClickCount, 1);
    EXPECT_FALSE(HasTextStarting("Slp = "));
    surface_.Recorder().Clear();
    Drag(8000, 3000, 9000, 3000); // "Int" is read at X 0.7
    // No rubber line and no mark line for the second mark.
    EXPECT_EQ(LinesBetween({8000, 3000}, {9000, 3000}), 0);
    EXPECT_NEAR(view_.m_fSlope, 2e-5, 1e-9);
    EXPECT_NEAR(view_.m_fIntercept, 2e-5 * 0.7, 1e-9);
    // From X 0.1 to 0.7 the line leaves the plot at Y max 7.5e-6, where X = 0.375 (the fit's
    // single-precision sums may move an end by a unit).
    EXPECT_NEAR(view_.m_ptClick[2].x, 3000, 1);
    EXPECT_NEAR(view_.m_ptClick[2].y, 4000, 1);
    EXPECT_NEAR(view_.m_ptClick[3].x, 5750, 1);
    EXPECT_NEAR(view_.m_ptClick[3].y, 9500, 1);
    EXPECT_EQ(LinesBetween(view_.m_ptClick[2], view_.m_ptClick[3]), 1);
    EXPECT_TRUE(HasTextStarting("Int = "));
}

TEST_F(MouseModesTest, ZeroWidthMarkIsDropped)
{
    SetTechnique(TECH_CA, 0);
    Points(10, 0.05f, [](float x) { return 1e-6f + x * 1e-6f; });
    doc_.m_bManualResultsMode = 1;
    Drag(4000, 3000, 4000, 6000);
    EXPECT_EQ(view_.m_nClickCount, 0);
    EXPECT_EQ(view_.m_bManualResultValid, 0);
    EXPECT_TRUE(Texts().empty());
}

TEST_F(MouseModesTest, CvDiffusivePeakAreaIsACharge)
{
    SetTechnique(TECH_CV, 0);
    ParamSet& d = doc_.m_displayedParams;
    d.m_nPeakShape = 1; // diffusive
    d.m_fScanRate = 0.1f;
    Points(16, 0.05f, [](float x) { return x < 0.4f ? 1e-6f : 2e-6f; });
    int fits = 0;
    float height = 1e-6f;
    view_.m_mouseFit = [&](CMousePeakFit& f) {
        ++fits;
        EXPECT_EQ(f.m_nTechnique, TECH_CV);
        EXPECT_EQ(f.m_nPeakShape, 1);
        EXPECT_NEAR(f.m_fMarkX[0], 0.1, 1e-6);
        EXPECT_NEAR(f.m_fMarkX[1], 0.5, 1e-6);
        f.m_nPeak = 6; // X 0.3
        f.m_nHalf1 = 4;
        f.m_fHeight = height;
        f.m_fArea = 2e-7f;
        return 1;
    };
    doc_.m_bManualResultsMode = 1;
    Drag(3000, 3000, 7000, 3000);
    EXPECT_EQ(fits, 1);
    EXPECT_TRUE(HasText("Ep = 0.300V"));
    // 2e-7 V A over 0.1 V/s.
    const std::string area = view_.FormatExp(2e-6f, 3);
    EXPECT_TRUE(HasText("Ah = " + area + "C")) << area;
    // The peak line from the base to the top at X 0.3.
    EXPECT_EQ(view_.m_ptClick[2], (Point{5000, 2000}));
    EXPECT_EQ(view_.m_ptClick[3], (Point{5000, 3000}));

    // A peak of height 0: no text and no line.
    height = 0.0f;
    surface_.Recorder().Clear();
    Drag(3000, 3000, 7000, 3000);
    EXPECT_EQ(fits, 2);
    EXPECT_TRUE(Texts().empty());
}

TEST_F(MouseModesTest, ResultTextsNeedRoomForThreeAndAHalfLines)
{
    SetTechnique(TECH_CA, 0);
    doc_.m_displayedParams.m_fSegments = 2.0f;
    doc_.m_displayedParams.m_nPointsPerSegment = 10;
    Points(10, 0.05f, [](float x) { return 1e-6f + x * 1e-5f; });
    doc_.m_bManualResultsMode = 1;
    view_.m_fTextLine = 9500.0f / float(std::max(view_.m_nLineHeight, 1)); // the column is full
    Drag(2000, 4000, 6500, 4000);
    EXPECT_FALSE(HasTextStarting("Slp = "));
    EXPECT_GE(host_.Beeps(), 1);
}

// --- Semicircle --------------------------------------------------------------------------------

class SemicircleTest : public MouseModesTest {
protected:
    void SetUp() override
    {
        MouseModesTest::SetUp();
        SetTechnique(TECH_IMP, 0);
        Layout(0.0f, 7.5f, 0.0f, 7.5f); // X = (x - 2000) / 1000, Y = (y - 2000) / 1000
        doc_.m_bManualResultsMode = 1;
    }
    void ClickValues(float x, float y) { Click(2000 + int(std::lround(x * 1000)), 2000 + int(std::lround(y * 1000))); }
};

TEST_F(SemicircleTest, ThreeClicksGiveTheCircleAndItsTexts)
{
    ClickValues(1, 0);
    ClickValues(2, 1);
    EXPECT_EQ(view_.m_nSemicircleClicks, 2);
    EXPECT_TRUE(Texts().empty());
    ClickValues(3, 0);
    EXPECT_EQ(view_.m_nSemicircleClicks, 0);
    const std::vector<std::string> expected = {"Xorg=2.000  Yorg=0.000 ", "Diameter = 2.000  ", "Xleft = 1.000  ",
                                               "Xright = 3.000  ", "Ymax = 1.000  "};
    EXPECT_EQ(Texts(), expected);
    EXPECT_EQ(view_.m_fTextLine, 6.0f);
    // The arc stays above Y = 0: no drawn point lies below the frame's bottom.
    int arcPieces = 0;
    for (const GfxRecord& r : surface_.Recorder().Records()) {
        if (r.kind != GfxRecord::Kind::Polyline || r.state.rop2 != platform::R2_NOT) continue;
        for (const Point& p : r.logical) EXPECT_GE(p.y, 1900);
        ++arcPieces;
    }
    EXPECT_GT(arcPieces, 100);
}

TEST_F(SemicircleTest, CircleAboveTheAxisHasNoCrossings)
{
    ClickValues(1, 2);
    ClickValues(2, 3);
    ClickValues(3, 2);
    EXPECT_TRUE(HasText("Xleft = 0.000  "));
    EXPECT_TRUE(HasText("Xright = 0.000  "));
    EXPECT_TRUE(HasText("Ymax = 3.000  "));
}

TEST_F(SemicircleTest, CentreBelowTheAxisGivesCloserCrossings)
{
    // Centre (3, -1), radius sqrt(5): the crossings are 3 -+ 2.
    ClickValues(1, 0);
    ClickValues(3, 1.236f);
    ClickValues(5, 0);
    EXPECT_NEAR(view_.m_fCircleX1, 1.0, 0.01);
    EXPECT_NEAR(view_.m_fCircleX2, 5.0, 0.01);
    EXPECT_LT(view_.m_fCircleX2 - view_.m_fCircleX1, 2 * view_.m_fCircleR);
}

TEST_F(SemicircleTest, CollinearClicksOrASharedXReportNothingAndStartAgain)
{
    ClickValues(1, 1);
    ClickValues(2, 2);
    ClickValues(3, 3);
    EXPECT_TRUE(Texts().empty());
    EXPECT_EQ(view_.m_nSemicircleClicks, 0);
    ClickValues(1, 1);
    ClickValues(1, 2);
    ClickValues(3, 3);
    EXPECT_TRUE(Texts().empty());
    // The next three clicks make a circle again.
    ClickValues(1, 0);
    ClickValues(2, 1);
    ClickValues(3, 0);
    EXPECT_TRUE(HasText("Diameter = 2.000  "));
}

// --- Baseline line -----------------------------------------------------------------------------

class BaselineTest : public MouseModesTest {
protected:
    void SetUp() override
    {
        MouseModesTest::SetUp();
        Points(5, 0.1f, [](float) { return 5e-6f; });
        for (int i = 0; i < 5; ++i) doc_.m_pYRaw[size_t(i)] = 5e-6f;
        doc_.m_bBaselineMode = 1;
        doc_.m_bBaselineOverride = 0; // the command's override box cleared
        doc_.SetTitle("cv1.bin");
    }
    void ExpectY(const std::vector<double>& y)
    {
        for (size_t i = 0; i < y.size(); ++i) EXPECT_NEAR(doc_.m_pYDisp[i], y[i], 2e-12) << "point " << i;
    }
};

TEST_F(BaselineTest, LevelLineLowersEveryPoint)
{
    Drag(3000, 4000, 6000, 4000); // Y = 2e-6
    ExpectY({3e-6, 3e-6, 3e-6, 3e-6, 3e-6});
    EXPECT_EQ(doc_.m_bBaselineMode, 0);
    // Without the override the raw current and the title stay.
    EXPECT_EQ(doc_.m_pYRaw[2], 5e-6f);
    EXPECT_EQ(doc_.GetTitle(), "cv1.bin");
    EXPECT_EQ(doc_.m_bBaselineCorrected, 0);
}

TEST_F(BaselineTest, SlopedLineRemovesItsRiseFromTheFirstEnd)
{
    doc_.m_bBaselineOverride = 1;
    Drag(3000, 3000, 5000, 5000); // (0.1 V, 1e-6 A) to (0.3 V, 3e-6 A)
    ExpectY({5e-6, 5e-6, 4e-6, 3e-6, 3e-6});
    EXPECT_NEAR(doc_.m_pYRaw[4], 3e-6, 2e-12);
    EXPECT_EQ(doc_.GetTitle(), "Baseline Corr Unsaved");
    EXPECT_EQ(doc_.m_bBaselineCorrected, 1);
    EXPECT_EQ(doc_.m_presentParams.m_bProcessed[10], 1);
}

TEST_F(BaselineTest, LineFromRightToLeftCorrectsLeftOfItsSecondEnd)
{
    Drag(5000, 5000, 3000, 3000); // from (0.3, 3e-6) to (0.1, 1e-6): slope 1e-5
    // Right of the first end unchanged; between the ends the rise from 0.3; left of 0.1 the
    // rise at 0.1 (-2e-6).
    ExpectY({7e-6, 7e-6, 6e-6, 5e-6, 5e-6});
}

TEST_F(BaselineTest, VerticalLineOnlyEndsTheMode)
{
    Drag(4000, 3000, 4000, 6000);
    ExpectY({5e-6, 5e-6, 5e-6, 5e-6, 5e-6});
    EXPECT_EQ(doc_.m_bBaselineMode, 0);
}

// --- Point moving ------------------------------------------------------------------------------

TEST_F(MouseModesTest, PointDraggedPastTheTopTakesTheYMaximum)
{
    doc_.m_bPointModifyMode = 1;
    doc_.m_bModifyOverride = 1;
    Send(MouseMessage::MouseMove, 4500, 4000);
    Send(MouseMessage::LButtonDown, 4500, 4000); // point 1 at (0.25, 2e-6)
    Send(MouseMessage::MouseMove, 4500, 9000, platform::MK_LBUTTON);
    Send(MouseMessage::MouseMove, 4500, 12000, platform::MK_LBUTTON);
    Send(MouseMessage::LButtonUp, 4500, 12000);
    EXPECT_NEAR(doc_.m_pYDisp[1], 7.5e-6, 1e-12);
    EXPECT_NEAR(doc_.m_pYRaw[1], 7.5e-6, 1e-12);
    EXPECT_EQ(doc_.m_bDataModified, 1);
    EXPECT_EQ(doc_.m_pYDisp[0], 1e-6f);    // the others stay
    EXPECT_EQ(doc_.m_bPointModifyMode, 1); // the mode stays for the next point
    // The moved cross followed the drag, clamped into the frame.
    EXPECT_EQ(view_.m_ptClick[3], (Point{4500, 9500}));

    // Without the override only the display changes.
    doc_.m_bModifyOverride = 0;
    const float raw = doc_.m_pYRaw[2];
    Send(MouseMessage::LButtonDown, 7000, 5000); // point 2 at (0.5, 3e-6)
    Send(MouseMessage::LButtonUp, 7000, 6000);
    EXPECT_NEAR(doc_.m_pYDisp[2], 4e-6, 1e-12);
    EXPECT_EQ(doc_.m_pYRaw[2], raw);
}

TEST(ImpedancePointInverse, RawValueOfTheDisplayedKind)
{
    struct Case {
        int kind, curve;
        float value;
        bool ok;
        float raw;
    };
    const Case cases[] = {
        {5, 0, 2.0f, true, 100.0f},  // log |Z'|
        {5, 1, 2.0f, true, -100.0f}, // log |Z"| of a negative imaginary part
        {0, 1, 3.0f, true, -3.0f},   // Nyquist: -Z"
        {0, 0, 3.0f, true, 3.0f},    {9, 0, 4.0f, true, 4.0f},
        {2, 0, 2.0f, false, 0.0f},   // log |Z|: no single part behind it
        {3, 0, 45.0f, false, 0.0f},  // phase
        {7, 0, 1.0f, false, 0.0f},   // admittance
        {50, 0, 1.0f, true, 10.0f},  // Data Point Modifying: log Z'
        {51, 1, 1.0f, true, -10.0f}, // and log -Z"
    };
    for (const Case& c : cases) {
        float raw = 0.0f;
        EXPECT_EQ(CLbView::ImpedanceRawFromDisplayed(c.kind, c.curve, c.value, raw), c.ok) << c.kind;
        if (c.ok) {
            EXPECT_NEAR(raw, c.raw, 1e-4) << c.kind;
        }
    }
}

TEST_F(MouseModesTest, ImpedancePointWithoutAnInverseLeavesTheRawDataAlone)
{
    SetTechnique(TECH_IMP, 2); // log Z against log freq
    doc_.m_bPointModifyMode = 1;
    doc_.m_bModifyOverride = 1;
    doc_.m_pYRaw[1] = 123.0f;
    Send(MouseMessage::LButtonDown, 4500, 4000);
    Send(MouseMessage::LButtonUp, 4500, 5000);
    EXPECT_NEAR(doc_.m_pYDisp[1], 3e-6, 1e-12);
    EXPECT_EQ(doc_.m_pYRaw[1], 123.0f);
}

// --- The fit object's own line fit and baselines -----------------------------------------------

TEST(MousePeakFit, LineFitNeedsThreePoints)
{
    platform::ScriptedHost host;
    host.Install();
    CMousePeakFit fit(10);
    fit.m_nTechnique = TECH_TAFEL;
    fit.m_nFirst = 0;
    fit.m_nLast = 10;
    for (int i = 0; i < 10; ++i) fit.m_x[size_t(i)] = float(i), fit.m_y[size_t(i)] = 3.0f * float(i) + 1.0f;
    fit.m_fMarkX[0] = 2.2f, fit.m_fMarkX[1] = 2.9f; // points 2 and 3 only
    EXPECT_EQ(fit.FitMarkedRegion(), 0);
    EXPECT_EQ(host.LastMessageText(), "At least 3 points for curve fitting.");
    fit.m_fMarkX[1] = 6.1f;
    fit.m_fMarkX[3] = 8.4f;
    ASSERT_EQ(fit.FitMarkedRegion(), 1);
    EXPECT_NEAR(fit.m_fSlope, 3.0, 1e-5);
    EXPECT_NEAR(fit.m_fIntercept, 1.0, 1e-5);
    EXPECT_EQ(fit.m_nStart, 2);
    EXPECT_EQ(fit.m_nEnd, 6);
    EXPECT_EQ(fit.m_nNearest, 8);
}

} // namespace
} // namespace qrx::testing_mouse
