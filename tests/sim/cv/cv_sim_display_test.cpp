// The live display of a CV simulation on the recording device context: the 2-5-10 growth of
// the current axis and its threshold, the readouts, the legend, the wrap of points beyond the
// axis, the profile pane in the surface mode, the single-pane layout and the redraw after a
// resize.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/gfx/recording_backend.h"
#include "platform/ui/message_box.h"
#include "sim/cv/cv_sim_live_display.h"
#include "sim/cv/cv_simulator.h"
#include "sim/cv/mechanism_editor.h"
#include "support/recording_message_box_host.h"

namespace qrx {
namespace {

using platform::GfxRecord;

class CvSimDisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim_.m_bShowProfiles = 1;
        sim_.m_nTechnique = 0;
        sim_.m_fLowE = -0.5f;
        sim_.m_fHighE = 0.5f;
        sim_.m_fStep = 0.001f;
        sim_.m_nSpecies = 2;
        sim_.m_szSpecies[1] = 'A';
        sim_.m_szSpecies[2] = 'B';
        settings_.curve[0] = platform::RGB(1, 0, 0);
        settings_.curve[1] = platform::RGB(2, 0, 0);
        settings_.curve[2] = platform::RGB(3, 0, 0);
    }
    CvSimLiveDisplay Make(platform::Size size = {800, 600})
    {
        return CvSimLiveDisplay(dc_, settings_, [this, size] { return size_.cx ? size_ : size; });
    }
    std::vector<const GfxRecord*> Texts(const std::string& prefix) const
    {
        std::vector<const GfxRecord*> out;
        for (const GfxRecord& r : backend_.Records())
            if (r.kind == GfxRecord::Kind::Text && r.text.text.rfind(prefix, 0) == 0) out.push_back(&r);
        return out;
    }

    platform::RecordingBackend backend_;
    platform::DeviceContext dc_{backend_};
    CCvSimulator sim_;
    CvSimDisplaySettings settings_;
    platform::Size size_{0, 0};
};

TEST_F(CvSimDisplayTest, FullScaleGrowsIn2510StepsFromTheFirstCurrent)
{
    struct Case {
        double current, scale;
    };
    // m = mantissa in [1, 10): above 4.99 -> 10, below 1.99 -> 2, else 5.
    const Case cases[] = {{3.2e-6, 5e-6}, {1.5e-9, 2e-9}, {7e-4, 1e-3}, {-2.5e-8, 5e-8}, {4.995e-3, 1e-2}};
    for (const Case& c : cases) {
        CvSimLiveDisplay d = Make();
        d.Begin(sim_);
        EXPECT_FLOAT_EQ(d.m_fFullScale, 1e-15f);
        d.AutoScaleCurrent(sim_, c.current, 0);
        EXPECT_NEAR(d.m_fFullScale, c.scale, c.scale * 1e-6) << c.current;
        EXPECT_EQ(d.m_nRescales, 1);
    }
}

TEST_F(CvSimDisplayTest, RescalesFromExactly1point00001TimesTheFullScale)
{
    CvSimLiveDisplay d = Make();
    d.Begin(sim_);
    d.AutoScaleCurrent(sim_, 3.2e-6, 0);
    const float fs = d.m_fFullScale;
    const double edge = 1.00001 * double(fs);
    d.AutoScaleCurrent(sim_, std::nextafter(edge, 0.0), 0);
    EXPECT_EQ(d.m_nRescales, 1);
    EXPECT_EQ(d.m_fFullScale, fs);
    d.AutoScaleCurrent(sim_, -edge, 0);
    EXPECT_EQ(d.m_nRescales, 2);
    EXPECT_NEAR(d.m_fFullScale, 1e-5, 1e-11);
}

TEST_F(CvSimDisplayTest, ReadoutsCarryThreeDigitExponents)
{
    EXPECT_EQ(CvSimLiveDisplay::ReadoutText(0, 0, -0.25, 3.2e-6), "Seg = 1  E = -0.250V  i = +3.200e-006A ");
    EXPECT_EQ(CvSimLiveDisplay::ReadoutText(1, 2, 0.1, -1e-10), "Seg = 3, E = +0.100V  i = -1.000e-010A ");
}

TEST_F(CvSimDisplayTest, LegendLettersSitAtTheirColumns)
{
    CvSimLiveDisplay d = Make();
    d.Begin(sim_);
    const auto title = Texts("Species:");
    ASSERT_EQ(title.size(), 1u);
    EXPECT_EQ(title[0]->logical[0].x, 4000);
    EXPECT_EQ(title[0]->logical[0].y, d.m_nTextLine);
    // c: the average character width where the legend is drawn (the right half).
    const double c = d.m_nLegendCharWidth;
    ASSERT_GT(c, 0);
    double previousEnd = title[0]->text.originX + title[0]->text.width;
    for (int s = 1; s <= 2; ++s) {
        const auto letter = Texts(std::string(1, sim_.m_szSpecies[s]));
        ASSERT_FALSE(letter.empty()) << s;
        EXPECT_EQ(letter.back()->logical[0].x, int(8 * c + 4000 + 1.5 * c * s)) << s;
        EXPECT_EQ(letter.back()->text.color, settings_.curve[s]) << s;
        // Each letter stands clear of the caption and of the letter before.
        EXPECT_GE(letter.back()->text.originX, previousEnd) << s;
        previousEnd = letter.back()->text.originX + letter.back()->text.width;
    }
}

TEST_F(CvSimDisplayTest, PointsBeyondTheAxisWrapIntoIt)
{
    CvSimLiveDisplay d = Make();
    d.Begin(sim_);
    d.m_renderer.m_fYMin = -1.0f;
    d.m_renderer.m_fYMax = 1.0f;
    struct Case {
        float y, wrapped;
    };
    // span 2: above the top by up to one span lowers by one span, by more by two, and so on.
    const Case cases[] = {{0.5f, 0.5f}, {1.5f, -0.5f}, {3.5f, -0.5f}, {-1.2f, 0.8f}, {-4.5f, -0.5f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(d.Wrap(c.y), c.wrapped) << c.y;
}

TEST_F(CvSimDisplayTest, SurfaceProfilesAreFlatLinesAcrossThePane)
{
    testing_support::RecordingHost quiet;
    CSimMechanismEditor ed;
    ed.m_mech.m_strText = "A+e=B";
    ASSERT_EQ(ed.ParseMechanism(), 1);
    ed.m_mech.m_fRate[1] = 10.0f;
    ed.m_mech.m_fConc[1] = 1e-10f;
    CvSimInput in;
    in.SetMechanism(ed.m_mech);
    in.surface = 1;
    in.dimensionless = 0;
    in.initE = in.highE = 0.3f;
    in.lowE = -0.3f;
    in.segments = in.segmentsReq = 1.0f;
    in.showProfiles = 1;
    CCvSimulator sim;
    sim.SetInput(in);
    CvSimLiveDisplay d = Make();
    ASSERT_EQ(sim.Run(&d), 1);
    ASSERT_GT(d.m_nProfileDraws, 10);
    // The profile pane lies right of the middle (device x above 400); its polylines are the
    // profiles: each a horizontal line of two points.
    int lines = 0;
    for (const GfxRecord& r : backend_.Records()) {
        if (r.kind != GfxRecord::Kind::Polyline || r.device.size() != 2) continue;
        if (r.state.pen.color != settings_.curve[1] && r.state.pen.color != settings_.curve[2]) continue;
        EXPECT_GT(r.device[0].x, 400);
        EXPECT_EQ(r.device[0].y, r.device[1].y);
        EXPECT_LT(r.device[0].x, r.device[1].x);
        ++lines;
    }
    EXPECT_GT(lines, 20);
    // Readouts of the surface mode.
    const auto readouts = Texts("Seg = 1, E = ");
    EXPECT_EQ(int(readouts.size()), sim.m_nPoints);
}

TEST_F(CvSimDisplayTest, WithoutProfilesOnePaneAndNoLegend)
{
    sim_.m_bShowProfiles = 0;
    CvSimLiveDisplay d = Make({640, 480});
    d.Begin(sim_);
    d.Step(sim_, 0, 0, 0.499, 2e-6, true);
    EXPECT_TRUE(Texts("Species:").empty());
    EXPECT_EQ(d.m_nProfileDraws, 0);
    const auto readout = Texts("Seg = 1  E = +0.499V  i = +2.000e-006A ");
    ASSERT_EQ(readout.size(), 1u);
    EXPECT_EQ(readout[0]->logical[0].x, 100);
    // The whole area is the pane: the last mapping's viewport is the plot size.
    EXPECT_EQ(dc_.GetViewportExt().cx, 640);
    EXPECT_EQ(dc_.GetViewportExt().cy, -480);
}

TEST_F(CvSimDisplayTest, RedrawAfterAResizeUsesTheNewSize)
{
    CvSimLiveDisplay d = Make({800, 600});
    d.Begin(sim_);
    size_ = {1000, 500};
    backend_.Clear();
    d.Redraw(sim_);
    EXPECT_EQ(d.m_nWidth, 1000);
    EXPECT_EQ(d.m_nHeight, 500);
    EXPECT_EQ(d.m_nFullRedraws, 1);
    // The last mapping is the current pane of the new size.
    EXPECT_EQ(dc_.GetViewportOrg().x, 50);
    EXPECT_EQ(dc_.GetViewportOrg().y, 500 - 25);
    EXPECT_EQ(dc_.GetViewportExt().cx, 450);
    EXPECT_EQ(dc_.GetViewportExt().cy, -450);
    EXPECT_EQ(Texts("Species:").size(), 1u);
}

} // namespace
} // namespace qrx
