// The live plot on the recording device context: pane places, axis directions, the
// preparation, the full redraw of every layout, the values drawn, the rescales and the
// service of redraw requests from the waits.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "platform/clock/fake_clock.h"
#include "platform/gfx/device_context.h"
#include "platform/gfx/recording_backend.h"
#include "run/run_engine.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

using platform::GfxRecord;

constexpr float kInf = std::numeric_limits<float>::infinity();
// The colour of the run's points, apart from the grid's dots.
constexpr uint32_t kPointColour = 0x123456;

class LivePlot : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedSettings_ = g_appSettings;
        savedLength_ = g_nDataLength;
        savedW_ = g_nPlotWidth;
        savedH_ = g_nPlotHeight;
        g_nDataLength = 4096;
        g_nPlotWidth = 1234;
        g_nPlotHeight = 777;
        e_ = std::make_unique<CRunEngine>();
        e_->m_nClientWidth = 1234;
        e_->m_nClientHeight = 777;
        e_->m_crCurve1 = kPointColour;
    }
    void TearDown() override
    {
        e_.reset();
        g_appSettings = savedSettings_;
        g_nDataLength = savedLength_;
        g_nPlotWidth = savedW_;
        g_nPlotHeight = savedH_;
        g_bRedrawRequest = 0;
        g_bPlotToggleRequest = 0;
    }

    CRunEngine& E() { return *e_; }
    int M() const { return e_->m_nMaxPoints; }
    void SetPoint(int i, float x, float y1, float y2 = 0.0f)
    {
        E().XBuffer()[i] = x;
        E().YBuffer()[i] = y1;
        E().YBuffer()[M() / 2 + i] = y2;
    }
    void Prepare()
    {
        E().PrepareLivePlot(&dc_);
        rec_.Clear();
    }
    std::vector<const GfxRecord*> Pixels() const
    {
        std::vector<const GfxRecord*> out;
        for (const GfxRecord& r : rec_.Records())
            if (r.kind == GfxRecord::Kind::Pixel && r.color == kPointColour) out.push_back(&r);
        return out;
    }
    // The values of the drawn points, read back through the renderer's present Y range.
    std::vector<float> DrawnValues() const
    {
        const CGraphRenderer& r = e_->m_plot;
        std::vector<float> out;
        for (const GfxRecord* p : Pixels()) {
            const int ly = p->logical.at(0).y;
            const double f = (r.m_bYReversed ? r.m_nFrameTop - ly : ly - r.m_nFrameBottom) /
                             double(r.m_nFrameTop - r.m_nFrameBottom);
            out.push_back(static_cast<float>(r.m_fYMin + f * (r.m_fYMax - r.m_fYMin)));
        }
        return out;
    }
    float Resolution() const { return (e_->m_plot.m_fYMax - e_->m_plot.m_fYMin) / 7500.0f * 1.5f; }
    // X axes drawn: the texts that begin with the X title.
    int XAxesDrawn() const
    {
        const std::string& title = e_->m_plot.m_strXTitle;
        int n = 0;
        for (const std::string& t : rec_.Texts())
            if (!title.empty() && t.rfind(title, 0) == 0) ++n;
        return n;
    }

    platform::RecordingBackend rec_;
    platform::DeviceContext dc_{rec_};
    std::unique_ptr<CRunEngine> e_;
    CAppSettings savedSettings_;
    int32_t savedLength_ = 0, savedW_ = 0, savedH_ = 0;
};

// ---- panes ------------------------------------------------------------------------------------

TEST_F(LivePlot, HalfPanesTruncateEveryProduct)
{
    // W = 1234, H = 777: margins trunc(61.7) = 61 and trunc(38.85) = 38; extents
    // trunc(617 x 0.9) = 555 and trunc(699.3) = 699; the right origin trunc(617 + 61) = 678.
    ParamBlock& b = E().m_block;
    for (int k = 0; k < 8; ++k) b.F(86 + k) = static_cast<float>(k + 1);
    E().SelectLeftPane(&dc_);
    EXPECT_EQ(dc_.GetViewportOrg().x, 61);
    EXPECT_EQ(dc_.GetViewportOrg().y, 777 - 38);
    EXPECT_EQ(dc_.GetViewportExt().cx, 555);
    EXPECT_EQ(dc_.GetViewportExt().cy, -699);
    EXPECT_EQ(E().m_plot.m_nDeviceWidth, 555);
    EXPECT_EQ(E().m_plot.m_nDeviceHeight, 699);
    EXPECT_EQ(E().m_plot.m_fXMin, 1.0f);
    EXPECT_EQ(E().m_plot.m_fYMax, 4.0f);
    E().SelectRightPane(&dc_);
    EXPECT_EQ(dc_.GetViewportOrg().x, 678);
    EXPECT_EQ(dc_.GetViewportOrg().y, 777 - 38);
    EXPECT_EQ(E().m_plot.m_fXMin, 5.0f);
    EXPECT_EQ(E().m_plot.m_fYMax, 8.0f);
}

TEST_F(LivePlot, StackedRows)
{
    for (int k = 0; k < 6; ++k) {
        E().m_fPaneYMin[k] = -float(k + 1);
        E().m_fPaneYMax[k] = float(k + 1);
    }
    E().m_plot.m_fXMin = 3.0f;
    using Select = void (CRunEngine::*)(platform::DeviceContext*);
    // H = 777: trunc(0.02 H) = 15, trunc(0.48 H) = 372, trunc(0.32 H) = 248;
    // rows of two: H - 15 = 762, H - trunc(388 + 15.54) = 374; of three: H - trunc(259 +
    // 15.54) = 503; row 3: H - trunc(518 + 15.54) = 244. Columns: full 0 / 1234, left
    // trunc(30.85) = 30 / 555, right trunc(617 + 30.85) = 647 / 555.
    const struct {
        int rows;
        Select select;
        int ox, oy, ex, ey, pane;
    } cases[] = {
        {2, &CRunEngine::SelectPaneRow1, 0, 762, 1234, 372, 0},
        {2, &CRunEngine::SelectPaneRow2, 0, 374, 1234, 372, 1},
        {2, &CRunEngine::SelectPaneRow3, 0, 244, 1234, 248, 2},
        {3, &CRunEngine::SelectPaneRow1, 0, 762, 1234, 248, 0},
        {3, &CRunEngine::SelectPaneRow2, 0, 503, 1234, 248, 1},
        {3, &CRunEngine::SelectPaneRow3, 0, 244, 1234, 248, 2},
        {2, &CRunEngine::SelectLeftPaneRow1, 30, 762, 555, 372, 0},
        {3, &CRunEngine::SelectLeftPaneRow2, 30, 503, 555, 248, 1},
        {2, &CRunEngine::SelectLeftPaneRow3, 30, 244, 555, 248, 2},
        {2, &CRunEngine::SelectRightPaneRow1, 647, 762, 555, 372, 3},
        {2, &CRunEngine::SelectRightPaneRow2, 647, 374, 555, 372, 4},
        {3, &CRunEngine::SelectRightPaneRow3, 647, 244, 555, 248, 5},
        {1, &CRunEngine::SelectPaneRow3, 0, 244, 1234, 248, 2}, // row 3 whatever n is
        {1, &CRunEngine::SelectPaneRow2, 0, 0, 1234, 0, 1},     // the empty pane
        {1, &CRunEngine::SelectRightPaneRow2, 647, 0, 555, 0, 4},
    };
    for (const auto& c : cases) {
        E().m_block.I(179) = c.rows;
        (E().*c.select)(&dc_);
        EXPECT_EQ(dc_.GetViewportOrg().x, c.ox) << c.rows << " " << c.pane;
        EXPECT_EQ(dc_.GetViewportOrg().y, c.oy) << c.rows << " " << c.pane;
        EXPECT_EQ(E().m_plot.m_nDeviceWidth, c.ex) << c.rows << " " << c.pane;
        EXPECT_EQ(E().m_plot.m_nDeviceHeight, c.ey) << c.rows << " " << c.pane;
        if (c.ey > 0) {
            EXPECT_EQ(dc_.GetViewportExt().cy, -c.ey);
        }
        EXPECT_EQ(E().m_plot.m_fYMin, -float(c.pane + 1));
        EXPECT_EQ(E().m_plot.m_fYMax, float(c.pane + 1));
        EXPECT_EQ(E().m_plot.m_fXMin, 3.0f); // the X range stays
    }
}

TEST_F(LivePlot, RowOneOfOneRowChangesNothing)
{
    E().m_block.I(179) = 1;
    E().SelectWholeArea(&dc_);
    E().m_plot.m_fYMin = -7.0f;
    E().m_plot.m_fYMax = 7.0f;
    for (auto select :
         {&CRunEngine::SelectPaneRow1, &CRunEngine::SelectLeftPaneRow1, &CRunEngine::SelectRightPaneRow1}) {
        (E().*select)(&dc_);
        EXPECT_EQ(dc_.GetViewportOrg().x, 0);
        EXPECT_EQ(dc_.GetViewportOrg().y, 777);
        EXPECT_EQ(dc_.GetViewportExt().cx, 1234);
        EXPECT_EQ(E().m_plot.m_nDeviceHeight, 777);
        EXPECT_EQ(E().m_plot.m_fYMin, -7.0f);
        EXPECT_EQ(E().m_plot.m_fYMax, 7.0f);
    }
}

TEST_F(LivePlot, AxisDirections)
{
    const struct {
        int tech;
        int potLeft, invertX, currentUp, invertY;
        float incrE;
        int x, y;
    } cases[] = {
        {TECH_CV, 1, 0, 1, 0, 0.0f, 1, 0},    {TECH_CV, 0, 0, 0, 0, 0.0f, 0, 1},   {TECH_CV, 1, 1, 0, 1, 0.0f, 0, 0},
        {TECH_CA, 1, 0, 1, 0, 0.0f, 0, 0},    {TECH_CA, 0, 1, 0, 0, 0.0f, 1, 1},   {TECH_TAFEL, 1, 0, 0, 0, 0.0f, 1, 0},
        {TECH_TAFEL, 1, 0, 1, 1, 0.0f, 1, 1}, {TECH_TPA, 1, 0, 1, 0, 0.01f, 1, 0}, {TECH_TPA, 1, 0, 1, 0, 0.0f, 0, 0},
    };
    for (const auto& c : cases) {
        E().m_nTechnique = c.tech;
        E().m_bPotAxisLeft = c.potLeft;
        E().m_bInvertX = c.invertX;
        E().m_bCurrentAxisUp = c.currentUp;
        E().m_bInvertY = c.invertY;
        E().m_fIncrE = c.incrE;
        EXPECT_EQ(E().GetXAxisReversal(), c.x) << c.tech;
        EXPECT_EQ(E().GetYAxisReversal(), c.y) << c.tech;
        E().SelectLeftPane(&dc_);
        EXPECT_EQ(E().m_plot.m_bXReversed, c.x != 0) << c.tech;
        EXPECT_EQ(E().m_plot.m_bYReversed, c.y != 0) << c.tech;
    }
}

TEST_F(LivePlot, TriplePulseDrawsAgainstPotentialExactlyWhenItScans)
{
    E().m_nTechnique = TECH_TPA;
    E().m_block.I(179) = 3;
    E().m_fIncrE = 0.0f;
    Prepare();
    EXPECT_EQ(E().m_block.I(179), 3);
    EXPECT_EQ(E().m_plot.m_nPlotKind, 0);
    EXPECT_EQ(E().m_plot.m_strXTitle, "Time");
    E().m_fIncrE = 0.001f;
    Prepare();
    EXPECT_EQ(E().m_block.I(179), 1);
    EXPECT_EQ(E().m_plot.m_nPlotKind, 1);
    EXPECT_EQ(E().m_plot.m_strXTitle, "Potential");
}

TEST_F(LivePlot, Preparation)
{
    E().m_nTechnique = TECH_BE;
    E().m_fLowE = -0.5f;
    E().m_fHighE = 0.7f;
    E().m_fSens = 1e-5f;
    E().m_fSens2 = 1e-3f;
    E().m_nMarkerStyleOpt = 0;
    E().m_crCurve1 = 0x123456;
    Prepare();
    const CGraphRenderer& r = E().m_plot;
    EXPECT_EQ(r.m_nPlotKind, 20);
    EXPECT_EQ(r.m_nCurveStyle, kStylePixel);
    EXPECT_EQ(r.m_crCurve, 0x123456u);
    EXPECT_EQ(r.m_fXMin, -0.5f);
    EXPECT_EQ(r.m_fXMax, 0.7f);
    EXPECT_EQ(r.m_fYMin, -1e-5f);
    EXPECT_EQ(r.m_fYMax, 1e-5f);
    EXPECT_EQ(E().m_block.F(463), 1e-5f);
    EXPECT_EQ(E().m_block.F(464), 1e-3f);
    EXPECT_EQ(r.m_nDeviceWidth, 1234);
    EXPECT_EQ(E().m_bLivePlotReady, 1);

    // The auxiliary signal's kind wins; a marker style keeps its width.
    E().m_nTechnique = TECH_CV;
    E().m_block.I(175) = 1;
    E().m_nMarkerStyleOpt = kStyleDiamond;
    E().m_nCurveWidthOpt = 3;
    Prepare();
    EXPECT_EQ(E().m_plot.m_nPlotKind, 21);
    EXPECT_EQ(E().m_plot.m_nCurveStyle, kStyleDiamond);
    EXPECT_EQ(E().m_plot.m_nCurveWidth, 3);

    // Squeezed rows double the label and title fonts.
    g_appSettings.g_fontGraph[0].lfHeight = -12;
    g_appSettings.g_fontGraph[0].lfWidth = 5;
    E().m_nTechnique = TECH_IT;
    E().m_block.I(175) = 0;
    E().m_block.I(179) = 2;
    Prepare();
    EXPECT_EQ(E().m_plot.m_lfLabel.height, -24);
    EXPECT_EQ(E().m_plot.m_lfLabel.width, 0);
    E().m_block.I(179) = 1;
    Prepare();
    EXPECT_EQ(E().m_plot.m_lfLabel.height, -12);
}

TEST_F(LivePlot, MarkerSwitches)
{
    E().m_crCurve1 = 0x0000ff;
    E().m_crCurve2 = 0x00ff00;
    E().UseCurve1Markers(&dc_);
    EXPECT_EQ(E().m_plot.m_nCurveStyle, kStyleCircle);
    EXPECT_EQ(E().m_plot.m_nCurveWidth, 5);
    EXPECT_EQ(E().m_plot.m_crCurve, 0x0000ffu);
    E().UseCurve2Markers(&dc_);
    EXPECT_EQ(E().m_plot.m_nCurveStyle, kStyleFilledCircle);
    EXPECT_EQ(E().m_plot.m_crCurve, 0x00ff00u);
}

// ---- full redraw ------------------------------------------------------------------------------

TEST_F(LivePlot, RedrawWithoutPointsDrawsTheAxesOfEveryPane)
{
    // Panes per layout, counted from the layout table of the live plot.
    const struct {
        const char* name;
        int tech, aux, two, rows, cpPane, bode, scanKind, noise;
        int panes;
    } cases[] = {
        {"CV", TECH_CV, 0, 0, 1, 0, 0, 0, 0, 1},
        {"CV aux", TECH_CV, 1, 0, 1, 0, 0, 0, 0, 2},
        {"CA two channels", TECH_CA, 0, 1, 1, 0, 0, 0, 0, 2},
        {"i-t aux one row", TECH_IT, 1, 0, 1, 0, 0, 0, 0, 2},
        {"i-t three rows", TECH_IT, 0, 0, 3, 0, 0, 0, 0, 3},
        {"DPA two rows", TECH_DPA, 0, 0, 2, 0, 0, 0, 0, 2},
        {"i-t two channels one row", TECH_IT, 0, 1, 1, 0, 0, 0, 0, 2},
        {"i-t two channels two rows", TECH_IT, 0, 1, 2, 0, 0, 0, 0, 4},
        {"DDPA one row", TECH_DDPA, 0, 0, 1, 0, 0, 0, 0, 2},
        {"DDPA three rows", TECH_DDPA, 0, 0, 3, 0, 0, 0, 0, 6},
        {"IPAD two channels one row", TECH_IPAD, 0, 1, 1, 0, 0, 0, 0, 0},
        {"IPAD three rows", TECH_IPAD, 0, 0, 3, 0, 0, 0, 0, 3},
        {"BE", TECH_BE, 0, 0, 1, 0, 0, 0, 0, 1},
        {"IMP Bode", TECH_IMP, 0, 0, 1, 0, 1, 0, 0, 2},
        {"IMP Nyquist", TECH_IMP, 0, 0, 1, 0, 0, 0, 0, 1},
        {"CP", TECH_CP, 0, 0, 1, 0, 0, 0, 0, 1},
        {"CP aux and current pane", TECH_CP, 1, 0, 1, 1, 0, 0, 0, 4},
        {"CP current pane", TECH_CP, 0, 0, 1, 1, 0, 0, 0, 2},
        {"IMPT", TECH_IMPT, 0, 0, 1, 0, 0, 0, 0, 2},
        {"IMPE", TECH_IMPE, 0, 0, 1, 0, 0, 0, 0, 2},
        {"PAC", TECH_PAC, 0, 0, 1, 0, 0, 0, 0, 1},
        {"PAC two channels", TECH_PAC, 0, 1, 1, 0, 0, 0, 0, 2},
        {"PSC kind 3", TECH_PSC, 0, 0, 1, 0, 0, 3, 0, 2},
        {"PSC kind 4", TECH_PSC, 0, 0, 1, 0, 0, 4, 0, 2},
        {"PSC kind 5", TECH_PSC, 0, 0, 1, 0, 0, 5, 0, 0},
        {"ECN both", TECH_ECN, 0, 0, 1, 0, 0, 0, 2, 2},
        {"ECN current", TECH_ECN, 0, 0, 1, 0, 0, 0, 0, 1},
        {"DPV two channels", TECH_DPV, 0, 1, 1, 0, 0, 0, 0, 2},
    };
    for (const auto& c : cases) {
        e_ = std::make_unique<CRunEngine>();
        E().m_crCurve1 = kPointColour;
        E().m_nTechnique = c.tech;
        E().m_block.I(175) = c.aux;
        E().m_bTwoChannel = c.two;
        E().m_block.I(179) = c.rows;
        E().m_bCpCurrentPane = c.cpPane;
        E().m_bBodePlot = c.bode;
        E().m_nProbeScanKind = c.scanKind;
        E().m_nNoiseMode = c.noise;
        E().m_fLowE = 0.0f;
        E().m_fHighE = 1.0f;
        for (int k = 0; k < 6; ++k) {
            E().m_fPaneYMin[k] = -1e-6f;
            E().m_fPaneYMax[k] = 1e-6f;
        }
        for (int w : {86, 90}) {
            E().m_block.F(w) = 0.0f;
            E().m_block.F(w + 1) = 1.0f;
            E().m_block.F(w + 2) = -1e-6f;
            E().m_block.F(w + 3) = 1e-6f;
        }
        Prepare();
        E().RedrawLivePlot(&dc_);
        // The first record fills the whole client area.
        ASSERT_FALSE(rec_.Records().empty()) << c.name;
        EXPECT_EQ(XAxesDrawn(), c.panes) << c.name;
        EXPECT_TRUE(Pixels().empty()) << c.name;
    }
}

TEST_F(LivePlot, PanesAlternatePerPointOnlyWhereTheLayoutSaysSo)
{
    auto sides = [&] {
        std::string s;
        for (const GfxRecord* p : Pixels()) s += p->device.at(0).x < 617 ? 'L' : 'R';
        return s;
    };
    for (int w : {86, 90}) {
        E().m_block.F(w) = 0.0f;
        E().m_block.F(w + 1) = 10.0f;
        E().m_block.F(w + 2) = -1.0f;
        E().m_block.F(w + 3) = 1.0f;
    }
    for (int i = 0; i < 3; ++i) SetPoint(i, 1.0f + i, 0.1f * i, -0.1f * i);
    E().m_nPointCount = 3;
    E().m_nTechnique = TECH_CV;
    E().m_block.I(175) = 1; // current and auxiliary signal: re-selected per point
    Prepare();
    E().RedrawLivePlot(&dc_);
    EXPECT_EQ(sides(), "LRLRLR");
    E().m_block.I(175) = 0;
    E().m_bTwoChannel = 1; // two channels: one pane after the other
    Prepare();
    E().RedrawLivePlot(&dc_);
    EXPECT_EQ(sides(), "LLLRRR");
}

TEST_F(LivePlot, RowsDrawEveryPointInEveryRow)
{
    E().m_nTechnique = TECH_DPA;
    E().m_block.I(179) = 3;
    E().m_fHighE = 10.0f;
    for (int k = 0; k < 3; ++k) {
        E().m_fPaneYMin[k] = -1.0f;
        E().m_fPaneYMax[k] = 1.0f;
    }
    Prepare();
    for (int i = 0; i < 4; ++i) SetPoint(i, 1.0f + i, 0.5f, 0.25f);
    E().m_nPointCount = 4;
    E().RedrawLivePlot(&dc_);
    EXPECT_EQ(XAxesDrawn(), 3);
    std::vector<float> v = DrawnValues();
    ASSERT_EQ(v.size(), 12u);
    for (float y : v) EXPECT_NEAR(y, 0.25f, Resolution()); // Y1 - Y2 in every row
}

TEST_F(LivePlot, RedrawValues)
{
    E().m_nTechnique = TECH_CV;
    E().m_fLowE = 0.0f;
    E().m_fHighE = 10.0f;
    E().m_fSens = 1.0f;
    Prepare();
    // Range -1 .. 1 (span 2): 1 + 2.5 spans comes back at -1 + 0.5 span; the edges stay.
    SetPoint(0, 1.0f, 1.0f + 2.5f * 2.0f);
    SetPoint(1, 2.0f, 1.0f);
    SetPoint(2, 3.0f, -1.0f);
    SetPoint(3, 4.0f, std::nanf(""));
    SetPoint(4, 5.0f, 1e38f);
    E().m_nPointCount = 5;
    E().RedrawLivePlot(&dc_);
    ASSERT_EQ(E().m_plot.m_fYMin, -1.0f);
    ASSERT_EQ(E().m_plot.m_fYMax, 1.0f);
    std::vector<float> v = DrawnValues();
    ASSERT_EQ(v.size(), 4u); // the NaN is not drawn
    EXPECT_NEAR(v[0], 0.0f, Resolution());
    EXPECT_NEAR(v[1], 1.0f, Resolution());
    EXPECT_NEAR(v[2], -1.0f, Resolution());
    EXPECT_GE(v[3], -1.0f);
    EXPECT_EQ(g_bRedrawRequest, 0);

    // A range without span draws nothing and ends.
    rec_.Clear();
    E().m_plot.m_fYMin = E().m_plot.m_fYMax = 0.0f;
    E().PlotWrapped(&dc_, 1.0f, 5.0f);
    EXPECT_TRUE(Pixels().empty());
}

TEST_F(LivePlot, TafelZeroIsDrawnAtMinusTwelve)
{
    E().m_nTechnique = TECH_TAFEL;
    E().m_fHighE = 1.0f;
    Prepare();
    E().m_plot.m_fYMin = -14.0f;
    E().m_plot.m_fYMax = -2.0f;
    SetPoint(0, 0.5f, 0.0f);
    SetPoint(1, 0.6f, -1e-3f);
    E().m_nPointCount = 2;
    E().RedrawLivePlot(&dc_);
    std::vector<float> v = DrawnValues();
    ASSERT_EQ(v.size(), 2u);
    EXPECT_NEAR(v[0], -12.0f, Resolution());
    EXPECT_NEAR(v[1], -3.0f, Resolution());
}

TEST_F(LivePlot, BulkElectrolysisRelativeCurrents)
{
    E().m_nTechnique = TECH_BE;
    E().m_fHighE = 10.0f;
    Prepare();
    E().m_plot.m_fYMin = 0.0f;
    E().m_plot.m_fYMax = 1.1f;
    SetPoint(0, 1.0f, 0.0f, 4e-3f);
    SetPoint(1, 2.0f, 0.0f, 2e-3f);
    SetPoint(2, 3.0f, 0.0f, 1e-3f);
    E().m_nPointCount = 3;
    E().RedrawLivePlot(&dc_);
    std::vector<float> v = DrawnValues();
    ASSERT_EQ(v.size(), 3u);
    EXPECT_NEAR(v[0], 1.0f, Resolution());
    EXPECT_NEAR(v[1], 0.5f, Resolution());
    EXPECT_NEAR(v[2], 0.25f, Resolution());
    // A first current of 0 gives no relative current: nothing is drawn, and the redraw ends.
    rec_.Clear();
    SetPoint(0, 1.0f, 0.0f, 0.0f);
    E().RedrawLivePlot(&dc_);
    EXPECT_TRUE(Pixels().empty());
    float q = 0;
    EXPECT_FALSE(E().RelativeCurrent(1, &q));
}

TEST_F(LivePlot, ChronopotentiometryCurrentPaneDrawsTheSegmentsFromTheSecondHalves)
{
    E().m_nTechnique = TECH_CP;
    E().m_bCpCurrentPane = 1;
    for (int w : {86, 90}) {
        E().m_block.F(w) = 0.0f;
        E().m_block.F(w + 1) = 10.0f;
        E().m_block.F(w + 2) = -1.0f;
        E().m_block.F(w + 3) = 1.0f;
    }
    for (int i = 0; i < 5; ++i) SetPoint(i, 1.0f + i, 0.1f, 0.2f);
    E().XBuffer()[M() / 2] = 2.0f;
    E().XBuffer()[M() / 2 + 1] = 8.0f;
    E().m_nPointCount = 5;
    E().m_nSegmentCount = 2;
    Prepare();
    E().RedrawLivePlot(&dc_);
    int left = 0, right = 0;
    for (const GfxRecord* p : Pixels()) (p->device.at(0).x < 617 ? left : right)++;
    EXPECT_EQ(left, 5);
    EXPECT_EQ(right, 2);
    EXPECT_EQ(E().m_plot.m_strYTitle.rfind("Current", 0), 0u);
}

TEST_F(LivePlot, PartialRedrawDrawsTheRange)
{
    E().m_nTechnique = TECH_SSF;
    E().m_fHighE = 10.0f;
    E().m_fSens = 1.0f;
    Prepare();
    for (int i = 0; i < 6; ++i) SetPoint(i, 1.0f + i, 0.1f, 0.2f);
    E().m_nPointCount = 6;
    E().RedrawPointRange(&dc_, 2, 5);
    EXPECT_EQ(Pixels().size(), 3u);
    rec_.Clear();
    E().RedrawPointRange(&dc_, -4, 100000); // beyond the buffers: only what exists
    EXPECT_EQ(Pixels().size(), static_cast<size_t>(M()));
}

// ---- rescaling ----------------------------------------------------------------------------------

TEST_F(LivePlot, LinearRescale)
{
    E().m_nTechnique = TECH_CV;
    E().m_fHighE = 1.0f;
    E().m_fSens = 1e-5f;
    Prepare();
    for (int i = 0; i < 4; ++i) SetPoint(i, 0.1f * i, 1e-6f * i);
    E().m_nPointCount = 4;
    float& s = E().m_block.F(463);
    // Below the edge, at the edge: nothing.
    for (float y : {-0.9e-5f, 1e-5f, 0.0f}) {
        E().ScaleLivePlot(&dc_, y);
        EXPECT_EQ(s, 1e-5f) << y;
        EXPECT_TRUE(rec_.Records().empty()) << y;
    }
    // Above y max though below 1.001 times the scale: to 2e-5, all points drawn again.
    E().ScaleLivePlot(&dc_, 1.0009e-5f);
    EXPECT_FLOAT_EQ(s, 2e-5f);
    EXPECT_FLOAT_EQ(E().m_block.F(88), -2e-5f);
    EXPECT_FLOAT_EQ(E().m_block.F(89), 2e-5f);
    EXPECT_EQ(Pixels().size(), 4u);
    // The freeze keeps the range.
    rec_.Clear();
    g_appSettings.g_bYFreezeDuringRun = 1;
    E().ScaleLivePlot(&dc_, 1e-3f);
    E().ScaleLivePlot2(&dc_, 1e-3f);
    EXPECT_FLOAT_EQ(s, 2e-5f);
    EXPECT_TRUE(rec_.Records().empty());
    // ... but not the range rescale of the sweep-step functions.
    E().ScaleLivePlotRange(&dc_, 3e-5f, 1, 3, 1);
    EXPECT_FLOAT_EQ(s, 5e-5f);
    EXPECT_EQ(Pixels().size(), 2u);
    EXPECT_EQ(E().m_nPlotChannel, 0);
}

TEST_F(LivePlot, DifferentialPulseRescaleDrawsTheDifference)
{
    E().m_nTechnique = TECH_DPA;
    E().m_fHighE = 10.0f;
    E().m_fSens = 1.0f;
    Prepare();
    SetPoint(0, 5.0f, 3.0f, 1.0f);
    E().m_nPointCount = 1;
    E().ScaleLivePlot(&dc_, 3.0f); // 3 -> scale 5
    ASSERT_FLOAT_EQ(E().m_block.F(463), 5.0f);
    std::vector<float> v = DrawnValues();
    ASSERT_EQ(v.size(), 1u);
    EXPECT_NEAR(v[0], 2.0f, Resolution());
}

TEST_F(LivePlot, BulkElectrolysisNeverGetsANegativeRange)
{
    E().m_nTechnique = TECH_BE;
    E().m_fHighE = 10.0f;
    E().m_fSens = 1e-5f;
    Prepare();
    E().ScaleLivePlot(&dc_, -3e-5f);
    EXPECT_FLOAT_EQ(E().m_block.F(463), 5e-5f);
    EXPECT_GE(E().m_block.F(88), 0.0f);
    EXPECT_GE(E().m_plot.m_fYMin, 0.0f);
}

TEST_F(LivePlot, ProbeCurrentRangeGrowsDownwardsWithinTheScale)
{
    E().m_nTechnique = TECH_PAC;
    E().m_fHighE = 100.0f;
    E().m_fSens = 1e-6f;
    E().m_bNegateCurrent1 = 1;
    Prepare();
    float& s = E().m_block.F(463);
    E().ScaleLivePlot(&dc_, -0.9e-6f); // inside: nothing
    EXPECT_TRUE(rec_.Records().empty());
    E().ScaleLivePlot(&dc_, -1.0005e-6f); // below, within the scale: the bottom moves
    EXPECT_FLOAT_EQ(s, 1e-6f);
    EXPECT_LE(E().m_block.F(88), -1.0005e-6f);
    EXPECT_FLOAT_EQ(E().m_block.F(89), 1e-6f);
    EXPECT_TRUE(E().m_plot.m_bNegativeCurrent);
    EXPECT_EQ(E().m_plot.m_strYTitle.rfind("-Current", 0), 0u);
    const float bottom = E().m_block.F(88);
    E().ScaleLivePlot(&dc_, 5e-6f); // above: a new scale on top only
    EXPECT_FLOAT_EQ(s, 1e-5f);
    EXPECT_FLOAT_EQ(E().m_block.F(89), 1e-5f);
    EXPECT_GE(E().m_block.F(88), bottom - 1e-6f);
}

TEST_F(LivePlot, SecondChannelRescaleOfTheCurrentPane)
{
    E().m_nTechnique = TECH_CP;
    E().m_bCpCurrentPane = 1;
    E().m_fHighE = 10.0f;
    E().m_fSens2 = 1e-3f;
    Prepare();
    for (int i = 0; i < 6; ++i) SetPoint(i, 1.0f + i, 0.0f, 1e-4f);
    E().m_nPointCount = 6;
    E().m_nSegmentCount = 2;
    E().ScaleLivePlot2(&dc_, 3e-3f);
    EXPECT_FLOAT_EQ(E().m_block.F(464), 5e-3f);
    EXPECT_FLOAT_EQ(E().m_block.F(93), 5e-3f);
    EXPECT_EQ(E().m_plot.m_nPlotKind, 22);
    EXPECT_EQ(Pixels().size(), 2u);
}

TEST_F(LivePlot, LogAndPhaseRescales)
{
    E().m_nTechnique = TECH_TAFEL;
    E().m_fHighE = 1.0f;
    Prepare();
    E().m_plot.m_fYMin = -1.0f;
    E().m_plot.m_fYMax = 2.0f;
    SetPoint(0, 0.5f, 1e2f);
    E().m_nPointCount = 1;
    E().ScaleLogPlot(&dc_, 1.5f); // inside: nothing
    EXPECT_TRUE(rec_.Records().empty());
    E().ScaleLogPlot(&dc_, 2.05f);
    EXPECT_GE(E().m_block.F(89), 2.1f - 1e-6f);
    EXPECT_LE(E().m_block.F(88), -1.0f);
    std::vector<float> v = DrawnValues();
    ASSERT_EQ(v.size(), 1u);
    EXPECT_NEAR(v[0], 2.0f, Resolution());

    rec_.Clear();
    E().m_nTechnique = TECH_IMPT;
    E().m_plot.m_fYMin = 0.0f;
    E().m_plot.m_fYMax = 45.0f;
    SetPoint(0, 0.5f, 0.0f, -3.0f); // Z' = 0: phase 90
    E().ScalePhasePlot(&dc_, 88.0f);
    EXPECT_GE(E().m_block.F(93), 90.0f);
    EXPECT_EQ(E().m_plot.m_nPlotKind, 1);
    EXPECT_EQ(E().m_plot.m_nCurveStyle, kStyleFilledCircle);
}

TEST_F(LivePlot, NyquistRescale)
{
    E().m_nTechnique = TECH_IMP;
    E().m_bBodePlot = 0;
    Prepare();
    E().m_plot.m_fXMin = E().m_plot.m_fYMin = -1.0f;
    E().m_plot.m_fXMax = E().m_plot.m_fYMax = 1.0f;
    ParamBlock& b = E().m_block;
    b.F(94) = 3.2f; // Z' from 3.2 to 41
    b.F(95) = 41.0f;
    b.F(96) = -18.0f; // -Z'' from -1.5 to 18
    b.F(97) = 1.5f;
    // Inside the range: nothing; touching an edge already rescales.
    E().ScaleNyquistPlot(&dc_, 0.5f, 0.9f);
    EXPECT_TRUE(rec_.Records().empty());
    E().ScaleNyquistPlot(&dc_, 0.5f, 1.0f);
    EXPECT_FALSE(rec_.Records().empty());
    E().ScaleNyquistPlot(&dc_, 41.0f, 18.0f);
    // -2 .. 50 before the axes round it to their ticks.
    EXPECT_LE(b.F(86), -2.0f);
    EXPECT_GE(b.F(87), 50.0f);
    EXPECT_LE(b.F(88), -2.0f);
    EXPECT_GE(b.F(89), 50.0f);
    EXPECT_GT(b.F(86), -10.1f);
}

TEST_F(LivePlot, EveryRescaleEndsAtOnceForValuesWithoutARange)
{
    const int techniques[] = {TECH_CV, TECH_BE, TECH_PAC, TECH_PSC, TECH_TAFEL, TECH_IMP};
    const float values[] = {0.0f, std::nanf(""), kInf, -kInf, 1e38f, -1e38f, 3e38f};
    for (int t : techniques) {
        for (int psKind : {0, 1}) {
            if (psKind == 1 && t != TECH_PSC) continue;
            for (bool zeroSpan : {false, true}) {
                e_ = std::make_unique<CRunEngine>();
                for (float y : values) {
                    E().m_nTechnique = t;
                    E().m_nProbeScanKind = psKind;
                    E().m_fHighE = 1.0f;
                    E().m_fSens = zeroSpan ? 0.0f : 1e-6f;
                    E().m_fSens2 = E().m_fSens;
                    Prepare();
                    SetPoint(0, 0.5f, 1e-7f, 1e-7f);
                    E().m_nPointCount = 1;
                    E().ScaleLivePlot(&dc_, y);
                    E().ScaleLivePlot2(&dc_, y);
                    E().ScaleLivePlotRange(&dc_, y, 0, 1, 1);
                    E().ScaleLogPlot(&dc_, y);
                    E().ScalePhasePlot(&dc_, y);
                    E().ScaleNyquistPlot(&dc_, y, y);
                    E().PlotWrapped(&dc_, 0.5f, y);
                    // Whatever was chosen is a usable range.
                    EXPECT_TRUE(std::isfinite(E().m_block.F(463))) << t << " " << y;
                    EXPECT_TRUE(std::isfinite(E().m_plot.m_fYMin) && std::isfinite(E().m_plot.m_fYMax))
                        << t << " " << y;
                }
            }
        }
    }
}

// ---- requests and showing ------------------------------------------------------------------------

TEST_F(LivePlot, WaitsServeTheRedrawRequestOnceThePlotExists)
{
    platform::FakeClock clock(1000);
    platform::ScopedClock scoped(clock);
    int shows = 0;
    E().m_showDrawing = [&] { ++shows; };
    E().m_nTechnique = 12; // no remaining-time text
    g_bRedrawRequest = 1;
    E().UpdateRunDisplay(&dc_);
    EXPECT_EQ(g_bRedrawRequest, 1); // no live plot yet
    Prepare();
    g_nPlotWidth = 800;
    g_nPlotHeight = 600;
    E().UpdateRunDisplay(&dc_);
    EXPECT_EQ(g_bRedrawRequest, 0);
    EXPECT_EQ(E().m_nClientWidth, 800);
    EXPECT_FALSE(rec_.Records().empty());
    EXPECT_EQ(shows, 1); // the redraw shows at once; the throttled show waits
    // Points arriving show at most every interval.
    E().ShowLivePlot();
    EXPECT_EQ(shows, 1);
    clock.Advance(CRunEngine::kShowIntervalMs);
    E().ShowLivePlot();
    E().ShowLivePlot();
    EXPECT_EQ(shows, 2);
    E().ShowLivePlot(true);
    EXPECT_EQ(shows, 3);
}

} // namespace
} // namespace qrx
