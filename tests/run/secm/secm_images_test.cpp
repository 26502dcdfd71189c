// The scan images on the recording device context: the colour range that grows to hold each
// value (and always grows, whatever the bulk current or tip radius), the status texts, the
// cells the full redraw draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "document/lb_doc.h"
#include "platform/gfx/recording_backend.h"
#include "run/run_engine.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

class SecmImagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_bRedrawRequest = 0;
        e.m_nTechnique = TECH_SECM;
        e.m_fIncrDistance = 10.0f;
        e.m_plot.m_fXMin = 0;
        e.m_plot.m_fXMax = 100;
        e.m_plot.m_fYMin = 0;
        e.m_plot.m_fYMax = 50;
        e.m_plot.m_fScanX = 100;
        e.m_plot.m_fScanY = 50;
        e.m_plot.m_fScanStep = 10;
        e.m_block.I(302) = 10;
        e.m_block.I(303) = 5;
    }
    void TearDown() override { g_bRedrawRequest = 0; }
    void Range(float lo, float hi)
    {
        e.m_plot.m_fValueMin = lo;
        e.m_plot.m_fValueMax = hi;
    }
    size_t Drawn() const { return rec.Records().size(); }

    CRunEngine e;
    platform::RecordingBackend rec;
    platform::DeviceContext dc{rec};
};

TEST_F(SecmImagesTest, RangesGrowByTheirModesRules)
{
    struct Case {
        const char* name;
        int mode;
        float lo, hi, i0, radius, v;
        float wantLo, wantHi;
    } cases[] = {
        // |i0| = 2e-9: one step of 0.2 |i0| up, 0.1 |i0| down.
        {"current above", 0, 1.8e-9f, 2.2e-9f, 2e-9f, 5, 2.5e-9f, 1.8e-9f, 2.6e-9f},
        {"current below", 0, 1.8e-9f, 2.2e-9f, 2e-9f, 5, 1.0e-9f, 1.6e-9f, 2.2e-9f},
        {"potential", 1, 0.29f, 0.30f, 0, 5, 0.305f, 0.29f, 0.315f},
        {"height by radii", 2, -5, 5, 0, 5, 12, -5, 15},
        {"impedance", 3, 100, 200, 0, 5, 250, 100, 220},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_bRedrawRequest = 0;
        e.m_nProbeScanKind = c.mode;
        e.m_fStepValue1 = std::fabs(c.i0);
        e.m_fTipRadius = c.radius;
        Range(c.lo, c.hi);
        const size_t before = Drawn();
        e.DrawImageCell(&dc, 1, 1, c.v);
        EXPECT_NEAR(e.m_block.F(98), c.wantLo, std::fabs(c.wantLo) * 1e-5 + 1e-12);
        EXPECT_NEAR(e.m_block.F(99), c.wantHi, std::fabs(c.wantHi) * 1e-5 + 1e-12);
        EXPECT_EQ(g_bRedrawRequest, 1);
        EXPECT_EQ(Drawn(), before); // the cell waits for the redraw
    }
}

TEST_F(SecmImagesTest, RangesAlwaysGrowToHoldTheValue)
{
    // No bulk current (step 0), a maximum at or below 0 (x 1.1 would not move it), a tip radius
    // of 0 (the growth would never end): each range still grows and then holds the value.
    struct Case {
        const char* name;
        int mode;
        float lo, hi, radius, v;
    } cases[] = {
        {"no bulk current", 0, 0, 0, 5, 1e-9f}, {"no bulk current, below", 0, 0, 0, 5, -3e-9f},
        {"maximum at 0", 3, -10, 0, 5, 4},      {"negative maximum", 4, -10, -2, 5, 3},
        {"minimum at 0", 4, 0, 10, 5, -1},      {"tip radius 0", 2, -5, 5, 0, 1e6f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e.m_nProbeScanKind = c.mode;
        e.m_fStepValue1 = 0;
        e.m_fTipRadius = c.radius;
        Range(c.lo, c.hi);
        e.DrawImageCell(&dc, 0, 0, c.v);
        EXPECT_LE(e.m_block.F(98), c.v);
        EXPECT_GE(e.m_block.F(99), c.v);
        EXPECT_TRUE(e.m_block.F(98) < c.lo || e.m_block.F(99) > c.hi);
    }
}

TEST_F(SecmImagesTest, NegativeBulkCurrentDrawsPositiveCellsAndShowsTheRealCurrent)
{
    e.m_nProbeScanKind = 0;
    e.m_fI0 = -2e-9f;
    e.m_block.F(69) = -1.0f;
    e.m_bI0Negative = 1;
    e.m_fStepValue1 = 2e-9f;
    Range(1.8e-9f, 2.4e-9f);
    const size_t before = Drawn();
    e.DrawImageCell(&dc, 2, 3, 2.2e-9f); // the measured -2.2e-9 A times word 69
    EXPECT_GT(Drawn(), before);
    EXPECT_EQ(g_bRedrawRequest, 0);
    EXPECT_EQ(e.m_szStatus, "X=20.0000um  Y=30.0000um  i=-2.200e-009A        ");
    // The scale's labels show the real (negative) currents.
    e.m_plot.m_bNegativeCurrent = true;
    e.m_block.F(98) = 1.8e-9f;
    e.m_block.F(99) = 2.4e-9f;
    rec.Clear();
    e.RedrawSecmImage(&dc);
    bool negativeLabel = false;
    for (const std::string& t : rec.Texts()) negativeLabel |= t.rfind("-1.8", 0) == 0 || t.rfind("-2.4", 0) == 0;
    EXPECT_TRUE(negativeLabel);
}

TEST_F(SecmImagesTest, RedrawDrawsEveryMeasuredCellButThoseOfZero)
{
    e.m_nProbeScanKind = 1;
    e.m_block.F(98) = 0.0f;
    e.m_block.F(99) = 1.0f;
    float* image = e.ImageBuffer(1);
    // Two whole lines of 10 and the present line up to X index 3; one cell of exactly 0.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 10; ++c) image[r * 512 + c] = 0.5f;
    image[1 * 512 + 4] = 0.0f;
    e.m_nCompleteLines = 2;
    e.m_nImageX = 3;
    e.RedrawSecmImage(&dc);
    const std::string last = e.m_szStatus;
    // The last cell drawn is the present one; the status lines name each cell as drawn.
    EXPECT_EQ(last, "X=30.0000um  Y=20.0000um  E=0.5000V        ");
    size_t fills = 0;
    for (const auto& r : rec.Records())
        if (r.kind == platform::GfxRecord::Kind::Polygon || r.kind == platform::GfxRecord::Kind::FillRect) ++fills;
    // The same redraw without the cells draws 10 + 9 + 4 = 23 fills fewer.
    platform::RecordingBackend bare;
    platform::DeviceContext bareDc{bare};
    std::fill(image, image + 512 * 512, 0.0f);
    e.RedrawSecmImage(&bareDc);
    size_t bareFills = 0;
    for (const auto& r : bare.Records())
        if (r.kind == platform::GfxRecord::Kind::Polygon || r.kind == platform::GfxRecord::Kind::FillRect) ++bareFills;
    EXPECT_EQ(fills - bareFills, 23u);
    EXPECT_EQ(g_bRedrawRequest, 0);
}

TEST_F(SecmImagesTest, TwoChannelsGrowEachRangeByItsOwnStep)
{
    e.m_nProbeScanKind = 0;
    e.m_fStepValue1 = 2e-9f;
    e.m_fStepValue2 = 1e-9f;
    e.m_block.F(69) = e.m_block.F(70) = 1.0f;
    e.m_block.F(113) = 1.8e-9f, e.m_block.F(114) = 2.2e-9f;
    e.m_block.F(115) = 0.9e-9f, e.m_block.F(116) = 1.1e-9f;
    e.DrawImageCellTwoChannels(&dc, 0, 0, 2.0e-9f, 0.5e-9f); // channel 2 below
    EXPECT_NEAR(e.m_block.F(115), 0.7e-9, 1e-15);            // 0.2 x |i02|
    EXPECT_EQ(g_bRedrawRequest, 1);
    g_bRedrawRequest = 0;
    e.DrawImageCellTwoChannels(&dc, 0, 0, 1.0e-9f, 1.0e-9f); // channel 1 below
    EXPECT_NEAR(e.m_block.F(113), 1.6e-9, 1e-15);            // 0.1 x |i0|
    g_bRedrawRequest = 0;
    const size_t before = Drawn();
    e.DrawImageCellTwoChannels(&dc, 1, 0, 2.0e-9f, 1.0e-9f);
    EXPECT_GT(Drawn(), before);
    EXPECT_EQ(e.m_szStatus, "X=10.0000um  Y=0.0000um  i1=2.000e-009A  i2=1.000e-009A      ");
}

TEST_F(SecmImagesTest, CellsOfEveryScanDirectionLieInsideTheFrame)
{
    // A 100 x 50 um image by 10 um in each of the four directions, its range [0, D] or
    // [D, 0] as the runs set it. Column c and row r (from 0, as the runs count them) lie inside
    // the frame; column 0 at the frame's edge where the scan starts: the left edge going +X,
    // the right going -X; row 0 at the top going +Y (Y runs downwards), at the bottom going -Y.
    struct Case {
        float xd, yd;
    } cases[] = {{100, 50}, {-100, 50}, {100, -50}, {-100, -50}};
    e.m_nProbeScanKind = 1;
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.xd) + " " + std::to_string(k.yd));
        CGraphRenderer& p = e.m_plot;
        p.m_fScanX = k.xd;
        p.m_fScanY = k.yd;
        p.m_fXMin = std::min(0.0f, k.xd), p.m_fXMax = std::max(0.0f, k.xd);
        p.m_fYMin = std::min(0.0f, k.yd), p.m_fYMax = std::max(0.0f, k.yd);
        Range(0.0f, 1.0f);
        p.DrawImageScale(&dc);
        const int L = p.m_nFrameLeft, R = p.m_nFrameRight, B = p.m_nFrameBottom, T = p.m_nFrameTop;
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 10; ++c) {
                e.DrawImageCell(&dc, c, r, 0.5f);
                const platform::Rect w = p.m_rcWork;
                // The cell's anchor edges and its centre lie in the frame (the extents round
                // up a little so that neighbours overlap).
                const int cx = (w.left + w.right) / 2, cy = (w.top + w.bottom) / 2;
                EXPECT_TRUE(w.left >= L && w.left <= R && cx >= L && cx <= R) << c << "," << r << " x " << w.left;
                EXPECT_TRUE(w.top >= B && w.top <= T && cy >= B && cy <= T) << c << "," << r << " y " << w.top;
                if (c == 0) { EXPECT_EQ(w.left, k.xd > 0 ? L : R); }
                if (r == 0) { EXPECT_EQ(w.top, k.yd > 0 ? T : B); }
            }
    }
}

TEST_F(SecmImagesTest, AnImpedanceImageOnTheOrdinaryPlotIsTitledInOhm)
{
    // The image as the document shows it (a curve against the distance): the value axis says
    // what the SECM mode measured.
    struct Case {
        int mode;
        const char* title;
        const char* unit;
    } cases[] = {{0, "Current", "A"}, {3, "Impedance", "Ohm"}, {4, "Height", "um"}};
    for (const Case& c : cases) {
        CGraphRenderer r;
        r.m_nTechnique = TECH_SECM;
        r.m_nImageKind = c.mode;
        r.SetAxisTitles();
        EXPECT_EQ(r.m_strXTitle, "Distance") << c.mode;
        EXPECT_EQ(r.m_strYTitle, c.title) << c.mode;
        EXPECT_EQ(r.m_strYUnit, c.unit) << c.mode;
    }
}

TEST_F(SecmImagesTest, ARedrawDrawsEveryPairUnderScalesThatHoldThem)
{
    // Two channels, mode 0, |i0| = 2e-9 (steps of 0.4e-9 up): a stored 2.9e-9 A lies two
    // steps above 2.2e-9. The redraw widens the range to 3.0e-9 before it draws the scales, so
    // both pairs are drawn and no further redraw is asked for.
    e.m_nProbeScanKind = 0;
    e.m_fStepValue1 = 2e-9f;
    e.m_fStepValue2 = 1e-9f;
    e.m_block.F(69) = e.m_block.F(70) = 1.0f;
    e.m_block.F(113) = 1.8e-9f, e.m_block.F(114) = 2.2e-9f;
    e.m_block.F(115) = 0.9e-9f, e.m_block.F(116) = 1.1e-9f;
    for (int pane : {86, 90}) { // both panes span the 100 x 50 um image
        e.m_block.F(pane) = 0, e.m_block.F(pane + 1) = 100;
        e.m_block.F(pane + 2) = 0, e.m_block.F(pane + 3) = 50;
    }
    float* image1 = e.ImageBuffer(1);
    float* image2 = e.ImageBuffer(2);
    image1[0] = 2.0e-9f, image2[0] = 1.0e-9f;
    image1[1] = 2.9e-9f, image2[1] = 1.0e-9f;
    e.m_nCompleteLines = 0;
    e.m_nImageX = 1;
    g_bRedrawRequest = 1;
    e.RedrawSecmImageTwoChannels(&dc);
    EXPECT_EQ(g_bRedrawRequest, 0);
    EXPECT_NEAR(e.m_block.F(114), 3.0e-9, 1e-15);
    EXPECT_NEAR(e.m_block.F(113), 1.8e-9, 1e-15);
    EXPECT_NEAR(e.m_block.F(116), 1.1e-9, 1e-15);
    auto fills = [](const platform::RecordingBackend& r) {
        size_t n = 0;
        for (const auto& g : r.Records())
            n += g.kind == platform::GfxRecord::Kind::Polygon || g.kind == platform::GfxRecord::Kind::FillRect;
        return n;
    };
    image1[0] = image1[1] = image2[0] = image2[1] = 0.0f;
    platform::RecordingBackend bare;
    platform::DeviceContext bareDc{bare};
    e.RedrawSecmImageTwoChannels(&bareDc);
    EXPECT_EQ(fills(rec) - fills(bare), 4u); // two pairs, a cell in each pane
}

} // namespace
} // namespace qrx
