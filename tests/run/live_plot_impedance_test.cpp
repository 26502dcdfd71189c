// The live impedance plots on the recording device context: the first Bode point's range, the
// double-click toggle between Bode and Nyquist (ranges, wrap, when it is served), the bulk
// electrolysis toggle, the time axis doubling, values without a place on the plot, and the
// spectrum of a Randles cell from the emulator's model drawn point by point.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <complex>
#include <future>
#include <limits>
#include <vector>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "emulator/ac_cell.h"
#include "link/emulator_ports.h"
#include "platform/gfx/device_context.h"
#include "platform/gfx/recording_backend.h"
#include "run/run_engine.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

using platform::GfxRecord;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr double kPi = 3.14159265358979;

struct Mark {
    float x, y;
};

// The points a drawing left in the recording, read back through a pane's stored range:
// circle outlines (Arc records) for curve 1, filled circles (Ellipse records) for curve 2.
std::vector<Mark> Marks(const platform::RecordingBackend& rec, const CRunEngine& e, GfxRecord::Kind kind, int rangeWord)
{
    const CGraphRenderer& r = e.m_plot;
    const float x0 = e.m_block.F(rangeWord), x1 = e.m_block.F(rangeWord + 1);
    const float y0 = e.m_block.F(rangeWord + 2), y1 = e.m_block.F(rangeWord + 3);
    std::vector<Mark> out;
    for (const GfxRecord& g : rec.Records()) {
        if (g.kind != kind || g.logical.size() < 2) continue;
        const double cx = (g.logical[0].x + g.logical[1].x) / 2.0;
        const double cy = (g.logical[0].y + g.logical[1].y) / 2.0;
        const double fx = (cx - r.m_nFrameLeft) / double(r.m_nFrameRight - r.m_nFrameLeft);
        const double fy =
            (r.m_bYReversed ? r.m_nFrameTop - cy : cy - r.m_nFrameBottom) / double(r.m_nFrameTop - r.m_nFrameBottom);
        out.push_back({static_cast<float>(x0 + fx * (x1 - x0)), static_cast<float>(y0 + fy * (y1 - y0))});
    }
    return out;
}

class ImpedancePlot : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedSettings_ = g_appSettings;
        savedLength_ = g_nDataLength;
        g_nDataLength = 4096;
        savedW_ = g_nPlotWidth;
        savedH_ = g_nPlotHeight;
        g_nPlotWidth = 1000;
        g_nPlotHeight = 700;
        e_ = std::make_unique<CRunEngine>();
        E().m_nClientWidth = 1000;
        E().m_nClientHeight = 700;
        E().m_crCurve1 = 0x0000ff;
        E().m_crCurve2 = 0xff0000;
        g_bPlotToggleRequest = 0;
    }
    void TearDown() override
    {
        e_.reset();
        g_appSettings = savedSettings_;
        g_nDataLength = savedLength_;
        g_nPlotWidth = savedW_;
        g_nPlotHeight = savedH_;
        g_bPlotToggleRequest = 0;
        g_bRedrawRequest = 0;
    }
    CRunEngine& E() { return *e_; }
    int M() const { return e_->m_nMaxPoints; }

    // The plot as an impedance run lays it out: log f from `low` to `high` Hz in both panes,
    // the phase pane from -5 to 45 degrees.
    void LayOut(int technique, float low = 0.1f, float high = 100000.0f)
    {
        E().m_nTechnique = technique;
        E().m_fImpFrequency[0] = low;
        E().m_fImpFrequency[1] = high;
        E().PrepareLivePlot(&dc_);
        ParamBlock& b = E().m_block;
        const bool frequency = technique == TECH_IMP;
        b.F(86) = b.F(90) = frequency ? std::log10(low) : 0.0f;
        b.F(87) = b.F(91) = frequency ? std::log10(high) : 100.0f;
        b.F(88) = 0.0f;
        b.F(89) = 1.0f;
        b.F(92) = -5.0f;
        b.F(93) = 45.0f;
        E().SelectLeftPane(&dc_);
        rec_.Clear();
    }
    // One point as a run stores and draws it.
    void AddPoint(float x, float re, float im)
    {
        const int n = E().m_nPointCount;
        E().XBuffer()[n] = x;
        E().YBuffer()[n] = re;
        E().YBuffer()[M() / 2 + n] = im;
        if (E().m_nTechnique == TECH_IMP) E().PlotImpedancePoint(&dc_, x, re, im);
        else E().PlotImpedanceTimePoint(&dc_, x, re, im);
        E().m_nPointCount = n + 1;
    }
    // Stores a point without drawing it.
    void StorePoint(float x, float re, float im)
    {
        const int n = E().m_nPointCount++;
        E().XBuffer()[n] = x;
        E().YBuffer()[n] = re;
        E().YBuffer()[M() / 2 + n] = im;
    }
    std::vector<Mark> Left() const { return Marks(rec_, *e_, GfxRecord::Kind::Arc, 86); }
    std::vector<Mark> Right() const { return Marks(rec_, *e_, GfxRecord::Kind::Ellipse, 90); }
    // What the axes of the present renderer make of a Y range (they end it on whole ticks).
    std::pair<float, float> AxisOf(float lo, float hi, bool xAxis = false)
    {
        CGraphRenderer& r = E().m_plot;
        const float saved[4] = {r.m_fXMin, r.m_fXMax, r.m_fYMin, r.m_fYMax};
        platform::RecordingBackend scratch;
        platform::DeviceContext dc{scratch};
        std::pair<float, float> out;
        if (xAxis) {
            r.m_fXMin = lo;
            r.m_fXMax = hi;
            r.DrawXAxis(&dc);
            out = {r.m_fXMin, r.m_fXMax};
        } else {
            r.m_fYMin = lo;
            r.m_fYMax = hi;
            r.DrawYAxis(&dc);
            out = {r.m_fYMin, r.m_fYMax};
        }
        r.m_fXMin = saved[0];
        r.m_fXMax = saved[1];
        r.m_fYMin = saved[2];
        r.m_fYMax = saved[3];
        return out;
    }
    int CountKind(GfxRecord::Kind k) const
    {
        int n = 0;
        for (const GfxRecord& g : rec_.Records()) n += g.kind == k ? 1 : 0;
        return n;
    }
    // The resolution of the logical frame for a span.
    static float Res(float span) { return span / 7000.0f * 2.0f; }

    platform::RecordingBackend rec_;
    platform::DeviceContext dc_{rec_};
    std::unique_ptr<CRunEngine> e_;
    CAppSettings savedSettings_;
    int32_t savedLength_ = 0, savedW_ = 0, savedH_ = 0;
};

// ---- the first point ----------------------------------------------------------------------------

TEST_F(ImpedancePlot, FirstPointCentresTheLogRangeOnItsTenth)
{
    struct Case {
        int technique;
        float modulus, lo, hi;
    };
    // log10 250 = 2.39794 -> 23 -> 2.2 .. 2.4; log10 0.5 = -0.30103 -> -3 -> -0.4 .. -0.2.
    const Case cases[] = {{TECH_IMP, 250.0f, 2.2f, 2.4f},
                          {TECH_IMP, 0.5f, -0.4f, -0.2f},
                          {TECH_IMPT, 250.0f, 2.2f, 2.4f},
                          {TECH_IMPE, 0.5f, -0.4f, -0.2f}};
    for (const Case& c : cases) {
        TearDown(); // puts back what SetUp saved before it saves again
        SetUp();
        LayOut(c.technique);
        AddPoint(c.technique == TECH_IMP ? 1000.0f : 10.0f, c.modulus, 0.0f);
        EXPECT_NEAR(E().m_block.F(88), c.lo, 1e-5f) << c.technique << " " << c.modulus;
        EXPECT_NEAR(E().m_block.F(89), c.hi, 1e-5f) << c.technique << " " << c.modulus;
        const std::vector<Mark> left = Left();
        ASSERT_EQ(left.size(), 1u);
        EXPECT_NEAR(left[0].y, std::log10(c.modulus), Res(0.2f));
        EXPECT_EQ(E().m_nImpedancePlotPoints, 1);
    }
}

TEST_F(ImpedancePlot, PhaseSignFollowsTheImaginaryPartOnTheImaginaryAxis)
{
    struct Case {
        float re, im, phase;
    };
    // A capacitive point (Z'' < 0) shows +90 even with Z' = 0; only the origin shows -90.
    const Case cases[] = {{0.0f, -5.0f, 90.0f}, {0.0f, 5.0f, -90.0f}, {1.0f, -1.0f, 45.0f}, {0.0f, 0.0f, -90.0f}};
    for (const Case& c : cases) {
        TearDown(); // puts back what SetUp saved before it saves again
        SetUp();
        LayOut(TECH_IMPE);
        E().m_block.F(92) = -100.0f;
        E().m_block.F(93) = 100.0f;
        AddPoint(0.1f, c.re, c.im);
        const std::vector<Mark> right = Right();
        ASSERT_EQ(right.size(), 1u) << c.re << " " << c.im;
        EXPECT_NEAR(right[0].y, c.phase, Res(200.0f)) << c.re << " " << c.im;
    }
}

// ---- the Bode / Nyquist toggle ------------------------------------------------------------------

TEST_F(ImpedancePlot, BodeToggleTakesItsRangesFromTheExtremes)
{
    struct Case {
        float loadedMin, loadedMax, wantMin, wantMax;
    };
    const Case cases[] = {{-5.0f, 85.0f, -5.0f, 85.0f}, {-5.0f, 45.0f, -5.0f, 85.0f}, {0.0f, 40.0f, -5.0f, 45.0f}};
    for (const Case& c : cases) {
        TearDown(); // puts back what SetUp saved before it saves again
        SetUp();
        LayOut(TECH_IMP, 1.0f, 100000.0f);
        // One stored point at 100 Hz with -phase 80 degrees.
        const double a = 80.0 * kPi / 180.0;
        StorePoint(100.0f, static_cast<float>(100.0 * std::cos(a)), static_cast<float>(-100.0 * std::sin(a)));
        ParamBlock& b = E().m_block;
        b.F(98) = 1.26f;
        b.F(99) = 3.94f;
        b.F(100) = -3.0f;
        b.F(101) = 80.0f;
        b.F(92) = c.loadedMin;
        b.F(93) = c.loadedMax;
        E().m_nImpedancePlotPoints = 1;
        E().m_bBodePlot = 0; // the toggle turns to Bode
        g_bPlotToggleRequest = 1;
        E().ToggleImpedancePlot(&dc_);
        EXPECT_EQ(g_bPlotToggleRequest, 0);
        EXPECT_EQ(E().m_bBodePlot, 1);
        // The ranges chosen, as the axes end them on whole ticks (1.1 .. 4.0 becomes 0.9 ..
        // 4.2 and -5 .. 85 becomes -10 .. 90; -5 .. 45 stays).
        const std::pair<float, float> logRange = AxisOf(1.1f, 4.0f);
        const std::pair<float, float> phaseRange = AxisOf(c.wantMin, c.wantMax);
        EXPECT_EQ(b.F(88), logRange.first);
        EXPECT_EQ(b.F(89), logRange.second);
        EXPECT_NEAR(b.F(86), 0.0f, 1e-6f);
        EXPECT_NEAR(b.F(87), 5.0f, 1e-6f);
        EXPECT_EQ(b.F(92), phaseRange.first) << c.loadedMin << " .. " << c.loadedMax;
        EXPECT_EQ(b.F(93), phaseRange.second) << c.loadedMin << " .. " << c.loadedMax;
        const std::vector<Mark> right = Right();
        ASSERT_EQ(right.size(), 1u);
        // 80 fits -5 .. 85; in -5 .. 45 it comes back one span (50) lower, at 30.
        EXPECT_NEAR(right[0].y, c.wantMax == 45.0f ? 30.0f : 80.0f, Res(100.0f));
        EXPECT_NEAR(right[0].x, 2.0f, Res(5.0f));
        ASSERT_EQ(Left().size(), 1u);
        EXPECT_NEAR(Left()[0].y, 2.0f, Res(3.3f));
    }
}

TEST_F(ImpedancePlot, NyquistToggleRoundsTheLimitsOfBothAxes)
{
    struct Case {
        float zreMin, zreMax, zimMin, zimMax; // block words 94..97
        float lo, hi;
    };
    const Case cases[] = {
        {12.0f, 2345.0f, -5.0f, -1.0f, 0.0f, 3000.0f}, // hi 2345 -> 3000, lo 1 > 0 -> 0
        {1.0f, 3.0f, -1.0f, -0.5f, 0.0f, 4.0f},        // hi 3 -> 4, lo 0.5 -> 0
        {12.0f, 10.0f, -2.0f, 0.0f, 0.0f, 11.0f},      // hi 10 -> 11, lo 0 -> 0
        {-0.5f, 2.0f, -1.0f, -1.0f, -0.6f, 3.0f},      // lo -0.5 -> -0.6
        {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f},          // nothing above zero: 0 .. 1
        {-3.0f, -1.0f, 2.0f, 4.0f, -5.0f, 1.0f},       // nothing above zero: upper end 1
    };
    for (const Case& c : cases) {
        TearDown(); // puts back what SetUp saved before it saves again
        SetUp();
        LayOut(TECH_IMP);
        StorePoint(10.0f, 1.5f, -0.5f);
        ParamBlock& b = E().m_block;
        b.F(94) = c.zreMin;
        b.F(95) = c.zreMax;
        b.F(96) = c.zimMin;
        b.F(97) = c.zimMax;
        E().m_nImpedancePlotPoints = 1;
        g_bPlotToggleRequest = 1;
        // A watchdog: the rounding must end for every extreme.
        auto done = std::async(std::launch::async, [&] { E().ToggleImpedancePlot(&dc_); });
        ASSERT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        EXPECT_EQ(E().m_bBodePlot, 0);
        // As the axes end them on whole ticks (0 .. 11 becomes 0 .. 12).
        const std::pair<float, float> x = AxisOf(c.lo, c.hi, true), y = AxisOf(c.lo, c.hi);
        EXPECT_EQ(b.F(86), x.first) << c.zreMax;
        EXPECT_EQ(b.F(87), x.second) << c.zreMax;
        EXPECT_EQ(b.F(88), y.first) << c.zreMax;
        EXPECT_EQ(b.F(89), y.second) << c.zreMax;
        EXPECT_EQ(E().m_plot.m_nPlotKind, 0);
    }
}

TEST_F(ImpedancePlot, ADoubleClickBeforeTheFirstPointWaitsForTheFirstBodePoint)
{
    LayOut(TECH_IMP);
    E().m_bLivePlotReady = 1;
    g_bPlotToggleRequest = 1;
    E().UpdateRunDisplay(&dc_); // a wait before any point: not served
    EXPECT_EQ(g_bPlotToggleRequest, 1);
    AddPoint(1000.0f, 100.0f, -10.0f);
    EXPECT_EQ(E().m_bBodePlot, 1); // the first point is drawn in the Bode view
    EXPECT_EQ(g_bPlotToggleRequest, 1);
    ASSERT_EQ(Left().size(), 1u);
    E().UpdateRunDisplay(&dc_); // the next wait serves it
    EXPECT_EQ(g_bPlotToggleRequest, 0);
    EXPECT_EQ(E().m_bBodePlot, 0);

    // A click while no wait comes is served before the next point is drawn.
    g_bPlotToggleRequest = 1;
    rec_.Clear();
    AddPoint(100.0f, 120.0f, -30.0f);
    EXPECT_EQ(g_bPlotToggleRequest, 0);
    EXPECT_EQ(E().m_bBodePlot, 1);
    // Both points in both panes: the redraw of the first and the new one.
    EXPECT_EQ(Left().size(), 2u);
    EXPECT_EQ(Right().size(), 2u);
}

// ---- bulk electrolysis --------------------------------------------------------------------------

TEST_F(ImpedancePlot, ElectrolysisToggleNeedsThreePointsAndAFirstCurrent)
{
    E().m_nTechnique = TECH_BE;
    E().m_fSens = 1.0f;
    E().PrepareLivePlot(&dc_);
    E().m_fChargeSum = -2.0f;
    StorePoint(1.0f, -0.5f, 0.2f);
    StorePoint(2.0f, -1.0f, 0.1f);
    E().UseCurve1Markers(&dc_);
    E().m_plot.m_fXMin = 0.0f;
    E().m_plot.m_fXMax = 10.0f;
    g_bPlotToggleRequest = 1;
    rec_.Clear();
    E().ToggleElectrolysisPlot(&dc_);
    EXPECT_EQ(g_bPlotToggleRequest, 1); // two points: not yet
    EXPECT_TRUE(rec_.Records().empty());

    StorePoint(3.0f, -1.5f, 0.05f);
    E().ToggleElectrolysisPlot(&dc_);
    EXPECT_EQ(g_bPlotToggleRequest, 0);
    EXPECT_EQ(E().m_bChargePlot, 1);
    EXPECT_EQ(E().m_plot.m_fYMin, 0.0f);
    EXPECT_EQ(E().m_plot.m_fYMax, AxisOf(0.0f, 2.0f).second); // |charge sum|
    EXPECT_EQ(CountKind(GfxRecord::Kind::Arc), 3);

    // Back to relative currents: up to 1.1, and nothing relative to a zero first current.
    E().YBuffer()[M() / 2] = 0.0f;
    g_bPlotToggleRequest = 1;
    rec_.Clear();
    E().ToggleElectrolysisPlot(&dc_);
    EXPECT_EQ(E().m_bChargePlot, 0);
    EXPECT_EQ(E().m_plot.m_fYMax, AxisOf(E().m_plot.m_fYMin, 1.1f).second);
    EXPECT_EQ(E().m_plot.m_nPlotKind, 20);
    EXPECT_EQ(CountKind(GfxRecord::Kind::Arc), 0);
}

// ---- impedance against time ---------------------------------------------------------------------

TEST_F(ImpedancePlot, TimeAxisDoublesOncePerPoint)
{
    LayOut(TECH_IMPT);
    AddPoint(10.0f, 100.0f, -10.0f);
    AddPoint(50.0f, 100.0f, -20.0f);
    rec_.Clear();
    AddPoint(101.0f, 100.0f, -30.0f); // beyond 100: 0 .. 200, both points again, then this one
    EXPECT_EQ(E().m_block.F(87), 200.0f);
    EXPECT_EQ(E().m_block.F(91), 200.0f);
    EXPECT_EQ(Left().size(), 3u);
    EXPECT_EQ(Right().size(), 3u);
    EXPECT_NEAR(Left().back().x, 101.0f, Res(200.0f));

    rec_.Clear();
    AddPoint(450.0f, 100.0f, -40.0f); // one doubling only: 0 .. 400, and the point is not drawn
    EXPECT_EQ(E().m_block.F(87), 400.0f);
    EXPECT_EQ(E().m_block.F(91), 400.0f);
    EXPECT_EQ(Left().size(), 3u);
    EXPECT_EQ(Right().size(), 3u);

    rec_.Clear();
    AddPoint(460.0f, 100.0f, -40.0f); // the next point doubles again
    EXPECT_EQ(E().m_block.F(87), 800.0f);
    EXPECT_EQ(Left().size(), 5u);

    // Impedance against potential never changes the X range.
    TearDown(); // puts back what SetUp saved before it saves again
    SetUp();
    LayOut(TECH_IMPE);
    AddPoint(150.0f, 100.0f, -10.0f);
    EXPECT_EQ(E().m_block.F(87), 100.0f);
    EXPECT_TRUE(Left().empty());
}

TEST_F(ImpedancePlot, ScanPointHandsTheProbeModeToTheTitles)
{
    E().m_nProbeScanKind = 3;
    LayOut(TECH_PSC);
    E().m_plot.m_nImageKind = 0;
    E().PlotImpedanceScanPoint(&dc_, 20.0f, 100.0f, -100.0f);
    EXPECT_EQ(E().m_plot.m_nImageKind, 3);
    EXPECT_EQ(E().m_plot.m_nPlotKind, 1);
    EXPECT_EQ(Left().size(), 1u);
    EXPECT_EQ(Right().size(), 1u);
    EXPECT_EQ(E().m_block.F(87), 100.0f);
}

// ---- values without a place -----------------------------------------------------------------------

TEST_F(ImpedancePlot, ValuesWithoutAPlaceDrawNothingAndReturnAtOnce)
{
    const float bad[][3] = {{1000.0f, kInf, 1.0f}, {1000.0f, 1.0f, -kInf}, {1000.0f, NAN, 1.0f},
                            {1000.0f, 1.0f, NAN},  {NAN, 1.0f, 1.0f},      {kInf, 1.0f, 1.0f},
                            {0.0f, 1.0f, 1.0f},    {1000.0f, 3e38f, 3e38f}};
    for (int technique : {TECH_IMP, TECH_IMPT, TECH_IMPE, TECH_PSC}) {
        TearDown(); // puts back what SetUp saved before it saves again
        SetUp();
        LayOut(technique);
        AddPoint(technique == TECH_IMP ? 100.0f : 10.0f, 50.0f, -5.0f);
        const float range[4] = {E().m_block.F(86), E().m_block.F(87), E().m_block.F(88), E().m_block.F(89)};
        for (const auto& p : bad) {
            if (technique != TECH_IMP && p[0] == 0.0f) continue; // X 0 is a fine time
            rec_.Clear();
            auto done = std::async(std::launch::async, [&] {
                if (technique == TECH_IMP) E().PlotImpedancePoint(&dc_, p[0], p[1], p[2]);
                else if (technique == TECH_PSC) E().PlotImpedanceScanPoint(&dc_, p[0], p[1], p[2]);
                else E().PlotImpedanceTimePoint(&dc_, p[0], p[1], p[2]);
            });
            ASSERT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready);
            EXPECT_TRUE(rec_.Records().empty()) << technique << " " << p[0] << " " << p[1] << " " << p[2];
            for (int k = 0; k < 4; ++k) EXPECT_EQ(E().m_block.F(86 + k), range[k]);
        }
    }
}

TEST_F(ImpedancePlot, ThePointAtTheOriginIsDrawnAtMinusTwenty)
{
    // |Z| = 0 counts as 1e-20: the log pane widens down to -20 and the point lies on it; its
    // phase is -90, inside the widened phase pane.
    for (int technique : {TECH_IMP, TECH_IMPT}) {
        TearDown(); // puts back what SetUp saved before it saves again
        SetUp();
        LayOut(technique);
        const bool frequency = technique == TECH_IMP;
        AddPoint(frequency ? 1000.0f : 10.0f, 150.0f, -20.0f);
        rec_.Clear();
        AddPoint(frequency ? 100.0f : 20.0f, 0.0f, 0.0f);
        const float lo = E().m_block.F(88), hi = E().m_block.F(89);
        EXPECT_LE(lo, -20.0f);
        EXPECT_GT(lo, -20.2f);
        // Each pane drew the first point again in its new range, then this one.
        const std::vector<Mark> left = Left();
        ASSERT_EQ(left.size(), 2u);
        EXPECT_NEAR(left.back().y, -20.0f, Res(hi - lo));
        const std::vector<Mark> right = Right();
        ASSERT_EQ(right.size(), 2u);
        const float plo = E().m_block.F(92), phi = E().m_block.F(93);
        EXPECT_LE(plo, -90.0f);
        EXPECT_NEAR(right.back().y, -90.0f, Res(phi - plo));
    }
}

// ---- a Randles cell -------------------------------------------------------------------------------

TEST_F(ImpedancePlot, RandlesSpectrumDrawsEveryPointAtItsModelValue)
{
    emulator::AcCell cell;
    emulator::AcCellOptions o;
    o.spec = "randles:10,100,1e-6";
    std::string error;
    ASSERT_TRUE(cell.Configure(o, emulator::CellParams{}, error)) << error;

    LayOut(TECH_IMP, 0.1f, 100000.0f);
    std::vector<float> freq;
    std::vector<std::complex<double>> z;
    for (int k = 0; k <= 60; ++k) {
        const float f = static_cast<float>(std::pow(10.0, 5.0 - k / 10.0));
        freq.push_back(f);
        z.push_back(cell.Impedance(f));
        AddPoint(f, static_cast<float>(z.back().real()), static_cast<float>(z.back().imag()));
    }
    // log |Z| runs from 1.0 (Ru) to 2.04 (Ru + Rct): about 0.9 .. 2.1, as the axes end it.
    EXPECT_LE(E().m_block.F(88), 0.9f + 1e-5f);
    EXPECT_GE(E().m_block.F(88), 0.8f - 1e-5f);
    EXPECT_GE(E().m_block.F(89), 2.1f - 1e-5f);
    EXPECT_LE(E().m_block.F(89), 2.2f + 1e-5f);

    // The whole Bode picture again (a redraw), every point where the model puts it.
    rec_.Clear();
    E().RedrawLivePlot(&dc_);
    const std::vector<Mark> left = Left(), right = Right();
    ASSERT_EQ(left.size(), freq.size());
    ASSERT_EQ(right.size(), freq.size());
    for (size_t i = 0; i < freq.size(); ++i) {
        EXPECT_NEAR(left[i].x, std::log10(freq[i]), Res(6.0f)) << i;
        EXPECT_NEAR(left[i].y, std::log10(std::abs(z[i])), Res(1.2f)) << i;
        EXPECT_NEAR(right[i].y, -std::arg(z[i]) * 180.0 / kPi, Res(E().m_block.F(93) - E().m_block.F(92))) << i;
    }

    // Nyquist: both axes 0 .. 200, every point at (Z', -Z'').
    g_bPlotToggleRequest = 1;
    rec_.Clear();
    E().ToggleImpedancePlot(&dc_);
    EXPECT_EQ(E().m_block.F(86), 0.0f);
    EXPECT_NEAR(E().m_block.F(87), 200.0f, 1e-3f);
    EXPECT_EQ(E().m_block.F(88), 0.0f);
    EXPECT_NEAR(E().m_block.F(89), 200.0f, 1e-3f);
    const std::vector<Mark> nyquist = Left();
    ASSERT_EQ(nyquist.size(), freq.size());
    for (size_t i = 0; i < freq.size(); ++i) {
        EXPECT_NEAR(nyquist[i].x, z[i].real(), Res(200.0f)) << i;
        EXPECT_NEAR(nyquist[i].y, -z[i].imag(), Res(200.0f)) << i;
    }
}

// ---- a double click while a read waits -----------------------------------------------------------

class ImpedanceToggleDuringRead : public test::EmulatorPortsTest {
protected:
    void TearDown() override
    {
        platform::SetEventPump({});
        g_bPlotToggleRequest = 0;
        EmulatorPortsTest::TearDown();
    }
};

TEST_F(ImpedanceToggleDuringRead, IsServedInsideTheWait)
{
    emulator::EmulatorOptions options;
    options.answerDelayMs = 300; // every answer comes late
    StartEmulatorOn(1, options);
    ASSERT_EQ(CSerialLink().OpenPort(), 1);

    const int32_t savedLength = g_nDataLength;
    g_nDataLength = 4096;
    platform::RecordingBackend rec;
    platform::DeviceContext dc{rec};
    {
        CRunEngine e;
        e.m_nTechnique = TECH_IMP;
        e.PrepareLivePlot(&dc);
        e.m_block.F(86) = e.m_block.F(90) = -1.0f;
        e.m_block.F(87) = e.m_block.F(91) = 5.0f;
        e.m_block.F(92) = -5.0f;
        e.m_block.F(93) = 45.0f;
        e.XBuffer()[0] = 1000.0f;
        e.YBuffer()[0] = 100.0f;
        e.YBuffer()[e.m_nMaxPoints / 2] = -10.0f;
        e.PlotImpedancePoint(&dc, 1000.0f, 100.0f, -10.0f);
        e.m_nPointCount = 1;
        ASSERT_EQ(e.m_bBodePlot, 1);
        e.ExpectDataAnyTime();

        OnInstrument(1, [](emulator::Instrument& i) {
            i.Send({0x34, 0x12});
            return 0;
        });
        // The double click comes while the read waits for the late answer.
        bool raised = false;
        platform::SetEventPump([&raised] {
            if (!raised) {
                raised = true;
                g_bPlotToggleRequest = 1;
            }
        });
        EXPECT_EQ(e.ReadUInt16(&dc), 4660.0f);
        EXPECT_TRUE(raised);
        EXPECT_EQ(g_bPlotToggleRequest, 0);
        EXPECT_EQ(e.m_bBodePlot, 0);
    }
    g_nDataLength = savedLength;
}

} // namespace
} // namespace qrx
