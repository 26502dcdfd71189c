// The galvanostatic impedance run: its table set, bands, frames, ranging window, gain,
// corrections, estimate and status line as data; whole runs against the emulated impedance
// cell driven by the galvanostat (stored points against the cell's closed form, the corrections
// of the two highest bands, the bounded range walk and its waits on the run's clock).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "link/calibration_values.h"
#include "link/emulator_ports.h"
#include "link/serial_link.h"
#include "platform/clock/clock.h"
#include "platform/ui/message_box.h"
#include "run/ac/ac_impedance_galvanostatic.h"
#include "run/ac/ac_measure_point.h"
#include "run/ac/ac_run_fixture.h"
#include "run/run_dispatch.h"
#include "run/run_engine.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

using test::Eventually;

// ---- data ---------------------------------------------------------------------------------------

TEST(GalvanostaticData, TableSet)
{
    EXPECT_EQ(GalvanostaticAmplitudeCode(), 62843);
    // 0.0001 V per count: the quarter-period entry is 32768 - 15710.919 = 17057.08, the
    // three-quarter one 32768 + 15710.919 = 48478.92; the start sits on the zero code.
    EXPECT_EQ(GalvanostaticSineEntry(0, 4000, 0.0001f), 32768);
    EXPECT_EQ(GalvanostaticSineEntry(1000, 4000, 0.0001f), 17057);
    EXPECT_EQ(GalvanostaticSineEntry(3000, 4000, 0.0001f), 48478);
    EXPECT_EQ(GalvanostaticSineEntry(100, 400, 0.0001f), 17057);
}

TEST(GalvanostaticData, BandsGridAndStoredFrequencies)
{
    EXPECT_TRUE(GalvanostaticEntersBand(3, 10000.0f, 0.1f, 10));
    EXPECT_FALSE(GalvanostaticEntersBand(3, 1000.0f, 0.1f, 10)); // High must exceed 1000.0001
    EXPECT_FALSE(GalvanostaticEntersBand(5, 10000.0f, 0.1f, 0)); // no points: skipped
    EXPECT_FALSE(GalvanostaticEntersBand(2, 100000.0f, 0.1f, 10));
    EXPECT_TRUE(GalvanostaticEntersBand(4, 1000.0f, 0.1f, 10));

    EXPECT_EQ(GalvanostaticStartIndex(3, 10, 10000.0f), 9); // 10000 itself is no grid point
    EXPECT_EQ(GalvanostaticStartIndex(4, 10, 10000.0f), 9);
    EXPECT_EQ(GalvanostaticStartIndex(4, 10, 1000.0f), 9);
    EXPECT_EQ(GalvanostaticStartIndex(3, 1, 10000.0f), 0);
    EXPECT_EQ(GalvanostaticStartIndex(5, 10, 50.0f), 7); // 50.1 nearest 50
    EXPECT_NEAR(GalvanostaticGridFrequency(3, 9, 10), 7943.282f, 0.01f);
    EXPECT_EQ(GalvanostaticGridFrequency(4, 0, 10), 100.0f);

    // 31 ticks of 10 ns at 400 and at 4000 entries a period.
    EXPECT_NEAR(GalvanostaticStoredFrequency(3, 7943.282f, 65536 - 31, 0), 100000000.0 / 31 / 400, 0.01);
    EXPECT_NEAR(GalvanostaticStoredFrequency(4, 794.3282f, 65536 - 31, 0), 806.4516, 0.001);
    EXPECT_NEAR(GalvanostaticStoredFrequency(5, 19.95262f, 65536 - 1252, 0), 19.968, 0.0005);
    // Band 7: 13144 ticks of 120 ns, and 31473 ticks of 10 ns.
    EXPECT_NEAR(GalvanostaticStoredFrequency(7, 0.1584893f, 65536 - 13144, 1), 0.1585007, 1e-7);
    EXPECT_NEAR(GalvanostaticStoredFrequency(7, 0.7943282f, 65536 - 31473, 0), 0.7943317, 1e-7);
    // Bands 8 on keep the nominal frequency.
    EXPECT_EQ(GalvanostaticStoredFrequency(8, 0.05f, 100, 3), 0.05f);
}

TEST(GalvanostaticData, FramesAndSumModes)
{
    GalvanostaticFrame f = GalvanostaticFrameOf(3, 8064.516f, 4.0f, 0);
    EXPECT_EQ(f.cycleCount, 2560);
    EXPECT_EQ(f.tableCount, 32768);
    EXPECT_EQ(f.convCount, 25);
    EXPECT_EQ(f.convCountHigh, 4);
    EXPECT_EQ(f.sumMode, -1);
    f = GalvanostaticFrameOf(4, 806.45f, 1.0f, 0);
    EXPECT_EQ(f.cycleCount, 256);
    EXPECT_EQ(f.tableCount, 0);
    EXPECT_EQ(f.convCount, 250);
    EXPECT_EQ(GalvanostaticFrameOf(4, 125.9f, 1.0f, 3).cycleCount, 125);
    EXPECT_EQ(GalvanostaticFrameOf(7, 0.5f, 2.0f, 0).cycleCount, 2);
    EXPECT_EQ(GalvanostaticFrameOf(9, 0.005f, 0.0f, 0).cycleCount, 1); // never zero periods

    const int band5[] = {3, 2, 1, 1};
    const int band7[] = {2, 1, 0, 0};
    const int band9[] = {1, 0, 0, 0};
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(GalvanostaticFrameOf(5, 50.0f, 1.0f, c).sumMode, band5[c]) << c;
        EXPECT_EQ(GalvanostaticFrameOf(7, 0.5f, 1.0f, c).sumMode, band7[c]) << c;
        EXPECT_EQ(GalvanostaticFrameOf(9, 0.005f, 1.0f, c).sumMode, band9[c]) << c;
    }
    EXPECT_EQ(GalvanostaticFrameOf(6, 5.0f, 1.0f, 9).sumMode, 1);
    EXPECT_EQ(GalvanostaticFrameOf(6, 5.0f, 1.0f, 10).sumMode, 0);

    // Waits after a range change and the sum-mode steps.
    EXPECT_EQ(GalvanostaticBandOf(3).rangeWaitMs, 1000u);
    EXPECT_EQ(GalvanostaticBandOf(7).rangeWaitMs, 10000u);
    EXPECT_EQ(GalvanostaticBandOf(11).rangeWaitMs, 100000000u);
    EXPECT_EQ(GalvanostaticBandOf(5).sumModeStep, 2);
    EXPECT_EQ(GalvanostaticBandOf(8).sumModeStep, 1);
    EXPECT_EQ(GalvanostaticBandOf(9).sumModeStep, 0);
}

TEST(GalvanostaticData, WindowAndGain)
{
    const GalvanostaticWindow w3 = GalvanostaticWindowOf(3, 0.01f);
    EXPECT_FLOAT_EQ(w3.low, 0.002f);
    EXPECT_FLOAT_EQ(w3.high, 0.04f);
    const GalvanostaticWindow w5 = GalvanostaticWindowOf(5, 0.01f);
    EXPECT_FLOAT_EQ(w5.low, 0.001f);
    EXPECT_FLOAT_EQ(w5.high, 0.02f);
    const float a = 0.01f;
    EXPECT_EQ(GalvanostaticRangeStep(3, a, 4.0f * a, 5), 0); // exactly 4 a: accepted
    EXPECT_EQ(GalvanostaticRangeStep(3, a, a / 5.0f, 5), 0); // exactly a / 5: accepted
    EXPECT_EQ(GalvanostaticRangeStep(3, a, 0.0019f, 5), -1); // below: a larger current
    EXPECT_EQ(GalvanostaticRangeStep(3, a, 0.0019f, 0), 0);  // at the largest range: accepted
    EXPECT_EQ(GalvanostaticRangeStep(5, a, 0.021f, 5), 1);   // above: a smaller current
    EXPECT_EQ(GalvanostaticRangeStep(5, a, 0.021f, 9), 0);   // at the smallest: accepted

    struct Case {
        float a;
        bool set;
        int s1, s2, gain;
    };
    const Case cases[] = {{0.001f, true, 1, 1, 100},
                          {0.01f, true, 0, 1, 10},
                          {0.1f, true, 0, 0, 1},
                          {0.05001f, false, 0, 1, 10},
                          {0.005001f, false, 0, 1, 10}};
    for (const Case& c : cases) {
        const GalvanostaticGain g = GalvanostaticGainOf(c.a);
        EXPECT_EQ(g.set, c.set) << c.a;
        EXPECT_EQ(g.stages[0], 0) << c.a;
        EXPECT_EQ(g.stages[1], c.s1) << c.a;
        EXPECT_EQ(g.stages[2], c.s2) << c.a;
        EXPECT_EQ(g.gain, c.gain) << c.a;
    }
}

// Band 3's rows cover lower < f <= upper: the stored 8064.5 Hz lies in 6900 .. 8300 (5.6 at
// index 0 .. 5; -6.2 and / 1.04 at 6 .. 9) like exactly 8300 Hz; only above 8300 Hz do 6.3,
// -7.6 and / 1.051 apply.
TEST(GalvanostaticData, Corrections)
{
    struct Case {
        int band;
        float f;
        int index;
        float phase, divisor;
    };
    const Case cases[] = {
        {3, 8064.516f, 7, -6.2f, 1.04f}, {3, 8064.516f, 5, 5.6f, 1.0f}, {3, 8300.0f, 5, 5.6f, 1.0f},
        {3, 8300.01f, 7, -7.6f, 1.051f}, {3, 9000.0f, 5, 6.3f, 1.0f},   {3, 8300.0f, 6, -6.2f, 1.04f},
        {3, 1100.0f, 9, 1.4f, 1.0f},     {3, 999.0f, 3, 0.0f, 1.0f},    {4, 100.0f, 0, 0.2f, 1.0f},
        {4, 100.0f, 5, 0.2f, 1.0f},      {4, 100.0f, 6, 0.0f, 1.0f},    {4, 806.45f, 2, 0.6f, 1.0f},
        {5, 50.0f, 2, 0.0f, 1.0f},
    };
    for (const Case& c : cases) {
        const GalvanostaticCorrection r = GalvanostaticCorrectionOf(c.band, c.f, c.index);
        EXPECT_EQ(r.phase, c.phase) << c.band << " " << c.f << " " << c.index;
        EXPECT_EQ(r.divisor, c.divisor) << c.band << " " << c.f << " " << c.index;
    }
}

TEST(GalvanostaticData, EstimateAndStatusLine)
{
    int p[11] = {0, 0, 10, 10, 0, 0, 0, 0, 0, 0, 0};
    float t[11] = {1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_NEAR(GalvanostaticRunTimeEstimate(10000.0f, 1000.0f, p, t, false), 10 * 8.583333 * 2, 1e-3);
    EXPECT_NEAR(GalvanostaticRunTimeEstimate(10000.0f, 100.0f, p, t, true), 10 * 3 * 2 + 10 * 3.9166667, 1e-3);
    // Band 7 alone, one point a decade: 0.1 Hz gives t / f + 0.3 = 10.3 s.
    int p7[11] = {0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};
    EXPECT_NEAR(GalvanostaticRunTimeEstimate(1.0f, 0.1f, p7, t, false), 10.3, 1e-3);

    EXPECT_EQ(GalvanostaticStatusLine(3, 8064.516f, 1000.0f, -45.0f, 0.01234f, 1e-7f),
              "Freq=8064.5Hz  Z=1.000e+003  Phase=-45.0  E=0.0123  Sens=1e-007       ");
    EXPECT_EQ(GalvanostaticStatusLine(6, 5.0f, 1000.0f, -45.0f, 0.0f, 1e-5f),
              "Freq=5.00Hz  Z=1.000e+003  Phase=-45.0  E=0.0000  Sens=1e-005       ");
    EXPECT_EQ(GalvanostaticStatusLine(11, 0.00005f, 1000.0f, -45.0f, 0.0f, 1e-5f),
              "Freq=0.0000500Hz  Z=1.000e+003  Phase=-45.0  E=0.0000  Sens=1e-005       ");
}

TEST(GalvanostaticData, DispatchedForImpedanceModeTwo)
{
    CRunEngine e;
    e.m_nTechnique = TECH_IMP;
    e.m_nImpMode = 2;
    EXPECT_EQ(ChooseRunLoop(e, TwoChannelFlags{}).loop, RunLoop::ImpedanceGalvanostatic);
    RegisterBuiltInRunLoops();
    EXPECT_NE(FindRunLoop(RunLoop::ImpedanceGalvanostatic), nullptr);
}

// ---- against the emulator ------------------------------------------------------------------------

class GalvanostaticTest : public test::AcRunTest {
protected:
    void Start(const std::string& cell, double rest = 0.0)
    {
        StartRun(CellOptions(cell, rest));
        device_->onWrite = [this] { clock_.Advance(5); };
        E().m_nImpMode = 2;
        E().m_fAmplitude = 0.01f;
        for (int& p : E().m_nImpPointsPerDecade) p = 0;
        for (float& t : E().m_fBandAverage) t = 1.0f;
    }
    void Run(float high, float low)
    {
        E().m_fImpFrequency[0] = low;
        E().m_fImpFrequency[1] = high;
        RunImpedanceGalvanostatic(E(), nullptr);
    }
    std::complex<double> Model(double hz)
    {
        return OnInstrument(1, [hz](emulator::Instrument& i) { return i.State().ac.cell.ImpedanceAt(hz, 0.0, 0.0); });
    }
    static double Deg(double rad) { return rad * 180.0 / M_PI; }
    // A run with the emulated front end's lag off: the first point's range, phase and |Z|.
    void IdealFrontEnd(const char* cell, float high, float low, int index, double phase, double magnitude)
    {
        Start(cell);
        OnInstrument(1, [](emulator::Instrument& i) {
            i.State().ac.galvanostatFrontEndLag = false;
            return 0;
        });
        E().m_nImpPointsPerDecade[2] = high > 10000.0f ? 1 : 10;
        Run(high, low);
        const auto points = Points();
        ASSERT_GE(points.size(), 1u);
        EXPECT_EQ(E().m_block.I(209), index);
        EXPECT_NEAR(Deg(std::atan2(points[0].im, points[0].re)), phase, 0.5);
        EXPECT_NEAR(std::hypot(points[0].re, points[0].im) / magnitude, 1.0, 0.01);
    }
    void LowBands(const char* cell, double magTol, double phaseTol)
    {
        Start(cell);
        // Enough points a decade for the tail smoothing to follow the cell.
        for (int band = 3; band <= 7; ++band) E().m_nImpPointsPerDecade[band - 1] = 10;
        Run(10000.0f, 0.1f);
        const auto points = Points();
        ASSERT_EQ(points.size(), 50u) << cell;
        SCOPED_TRACE(cell);
        for (const Stored& p : points) ExpectImpedance(p, Model(p.x), magTol, phaseTol);
        EXPECT_TRUE(boxes_.boxes.empty());
    }
};

// From 10 kHz to 0.1 Hz every stored point reads the cell: the corrections of bands 3 and 4
// remove what the emulated galvanostat's front end adds there.

TEST_F(GalvanostaticTest, WholeRunStoresTheResistor) { LowBands("r:1000", 0.01, 1.0); }
TEST_F(GalvanostaticTest, WholeRunStoresTheRc) { LowBands("rc:100,1e-4", 0.02, 2.0); }
TEST_F(GalvanostaticTest, WholeRunStoresTheRandlesCell) { LowBands("randles:100,1000,1e-5", 0.02, 2.0); }

// One point a decade in band 3: the timer-exact 1000 Hz, read as the resistor.
TEST_F(GalvanostaticTest, SinglePointAtOneKilohertz)
{
    Start("r:1000");
    E().m_nImpPointsPerDecade[2] = 1;
    Run(50000.0f, 1000.0f);
    const auto points = Points();
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].x, 1000.0f);
    EXPECT_NEAR(std::hypot(points[0].re, points[0].im), 1000.0, 10.0);
    EXPECT_NEAR(Deg(std::atan2(points[0].im, points[0].re)), 0.0, 1.0);
    EXPECT_EQ(E().m_block.I(209), 5);
    // High lowered to 10 kHz before the axes were laid out.
    EXPECT_FLOAT_EQ(E().m_block.F(87), 4.0f);
    // The galvanostat on, then off at the end, the cell off, the run's end command last.
    const auto frames = Frames();
    EXPECT_EQ(Count(40), 1u);
    EXPECT_EQ(Count(41), 1u);
    EXPECT_EQ(Count(2), 1u); // the cell switched on after the reference
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back().code, 47);
    EXPECT_FALSE(OnInstrument(1, [](emulator::Instrument& i) { return i.State().cellOn; }));
    EXPECT_TRUE(boxes_.boxes.empty());
}

// With the front end's lag switched off in the emulator, the stored phase moves by the
// corrections themselves, with their sign: 2.8 degrees at 1000 Hz at index 5 (0.01 V of
// response at 1e-5 A/V), 5.6 at 8064.5 Hz; -6.2 there at index 7 with |Z| divided by 1.04.
TEST_F(GalvanostaticTest, IdealFrontEndShowsTheCorrectionAtOneKilohertz)
{
    IdealFrontEnd("r:1000", 50000.0f, 1000.0f, 5, 2.8, 1000.0);
}
TEST_F(GalvanostaticTest, IdealFrontEndShowsTheCorrectionAtTheTopOfBandThree)
{
    IdealFrontEnd("r:1000", 10000.0f, 8000.0f, 5, 5.6, 1000.0);
}
TEST_F(GalvanostaticTest, IdealFrontEndShowsTheCorrectionOfTheSmallRanges)
{
    IdealFrontEnd("r:100000", 10000.0f, 8000.0f, 7, -6.2, 100000.0 / 1.04);
}

// Band 3 from 10 kHz at 10 points a decade starts at the grid's 7943.3 Hz, stored as the 31
// ticks' 8064.5 Hz.
TEST_F(GalvanostaticTest, FirstBandThreePointIsTimerExact)
{
    Start("r:1000");
    E().m_nImpPointsPerDecade[2] = 10;
    Run(10000.0f, 8000.0f);
    const auto points = Points();
    ASSERT_EQ(points.size(), 2u); // 8064.5, then the first below Low ends the run
    EXPECT_NEAR(points[0].x, 8064.516f, 0.01f);
    EXPECT_LT(points[1].x, 8000.0f);
    EXPECT_NEAR(Deg(std::atan2(points[0].im, points[0].re)), 0.0, 1.0);
    // The table set went out once; a second run finds it in place.
    EXPECT_EQ(Count(23), 4u);
    EXPECT_EQ(LastSineTableSet().code, 62843);
    EXPECT_EQ(LastSineTableSet().kind, SineTableKind::Galvanostatic);
    Run(10000.0f, 8000.0f);
    EXPECT_EQ(Count(23), 4u);
    EXPECT_EQ(Count(67), 2u);
}

// A 30 ohm cell in band 9 walks from index 7 to 4 (3e-3 V of response): three changes, each
// waiting one period of 0.001 Hz on the run's clock, each through the front-end switch.
TEST_F(GalvanostaticTest, ThreeRangeChangesInBandNineWaitThreeThousandSeconds)
{
    Start("r:30");
    E().m_nImpPointsPerDecade[8] = 1;
    const uint32_t t0 = platform::GetClock().TickCount();
    Run(0.01f, 0.001f);
    const uint32_t elapsed = platform::GetClock().TickCount() - t0;
    ASSERT_EQ(Points().size(), 1u);
    EXPECT_EQ(E().m_block.I(209), 4);
    EXPECT_GE(elapsed, 3000000u);
    EXPECT_LT(elapsed, 3000000u + 1100000u); // and the one 1000 s measurement
    EXPECT_EQ(Count(0), 5u);                 // the reference's 5, the first point's 7, three changes
    EXPECT_EQ(Count(91), 6u);
}

TEST_F(GalvanostaticTest, DummyCellChangesRangeWithoutTheSwitch)
{
    Start("r:30");
    E().m_bDummyCell = 1;
    E().m_nImpPointsPerDecade[8] = 1;
    Run(0.01f, 0.001f);
    // The internal dummy stands for the cell: at least one change from index 7, none through
    // the front-end switch.
    EXPECT_GT(Count(0), 2u);
    EXPECT_EQ(Count(91), 0u);
}

// Stop during the wait after a range change ends the run at once, with nothing stored.
TEST_F(GalvanostaticTest, StopDuringARangeWaitEndsTheRun)
{
    Start("r:30");
    E().m_nImpPointsPerDecade[8] = 1;
    const uint32_t t0 = platform::GetClock().TickCount();
    platform::SetEventPump([t0] {
        if (platform::GetClock().TickCount() - t0 > 1500000u) g_bStopRequest = 1;
    });
    Run(0.01f, 0.001f);
    platform::SetEventPump({});
    const uint32_t elapsed = platform::GetClock().TickCount() - t0;
    EXPECT_EQ(Points().size(), 0u);
    EXPECT_LT(elapsed, 1600000u);
    EXPECT_EQ(Count(41), 1u);
}

// Stop during the reference measurement: nothing stored, the cell never switched on, the end
// steps still run.
TEST_F(GalvanostaticTest, StopDuringTheReferenceLeavesNoPointAndTheCellOff)
{
    Start("r:1000");
    E().m_nImpPointsPerDecade[2] = 1;
    CRunEngine* engine = &E();
    // The reference puts index 5 in force just before its measurement.
    platform::SetEventPump([engine] {
        if (engine->m_block.I(209) == 5) g_bStopRequest = 1;
    });
    Run(10000.0f, 1000.0f);
    platform::SetEventPump({});
    EXPECT_EQ(Points().size(), 0u);
    EXPECT_EQ(Count(2), 0u); // no cell-on command
    EXPECT_EQ(Count(59), 1u);
    EXPECT_EQ(Count(58), 0u);
    EXPECT_EQ(Count(41), 1u);
    EXPECT_EQ(Count(47), 1u);
}

// A reference without response (the drive cut off) would scale every impedance by 1 / 0: the
// run ends with a message instead of storing non-finite values.
TEST_F(GalvanostaticTest, ReferenceWithoutResponseEndsWithAMessage)
{
    Start("r:1000");
    OnInstrument(1, [](emulator::Instrument& i) {
        i.State().ac.switch1Open = true;
        return 0;
    });
    E().m_nImpPointsPerDecade[2] = 1;
    Run(10000.0f, 1000.0f);
    EXPECT_EQ(Points().size(), 0u);
    EXPECT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(Count(58), 0u);
    EXPECT_EQ(Count(41), 1u);
}

// A band without points is skipped whole: no command 38, no DC reading. Command 38 goes out at
// the start, with the galvanostat and at the start of bands 4 to 11.
TEST_F(GalvanostaticTest, BandWithoutPointsIsSkippedWhole)
{
    Start("r:1000");
    E().m_bStabilizingCap = 1;
    E().m_nImpPointsPerDecade[2] = 1; // band 3: no command 38 of its own
    E().m_nImpPointsPerDecade[3] = 0;
    E().m_nImpPointsPerDecade[4] = 1;
    Run(10000.0f, 10.0f);
    EXPECT_EQ(Points().size(), 2u);
    EXPECT_EQ(Count(38), 3u);
    EXPECT_EQ(Count(7), 2u);
}

TEST_F(GalvanostaticTest, FullBufferEndsTheRunNormally)
{
    Start("r:1000");
    E().m_nMaxPoints = 6; // three points fit
    E().m_nImpPointsPerDecade[4] = 10;
    Run(100.0f, 10.0f);
    EXPECT_EQ(E().m_nPointCount, 3);
    for (const Stored& p : Points()) EXPECT_NEAR(std::hypot(p.re, p.im), 1000.0, 20.0) << p.x;
    EXPECT_EQ(Count(41), 1u);
    EXPECT_TRUE(boxes_.boxes.empty());
}

// A rest potential of 1.5 V overflows the converter through the gain of 10: the band's DC
// reading is taken again without the stages and offset out, and the points read the cell.
TEST_F(GalvanostaticTest, OverflowingDcPotentialIsOffsetOut)
{
    Start("r:1000", 1.5);
    E().m_nImpPointsPerDecade[4] = 3;
    Run(100.0f, 10.0f);
    const auto points = Points();
    ASSERT_EQ(points.size(), 3u);
    for (const Stored& p : points) {
        EXPECT_NEAR(std::hypot(p.re, p.im), 1000.0, 10.0) << p.x;
        EXPECT_NEAR(Deg(std::atan2(p.im, p.re)), 0.0, 1.0) << p.x;
    }
    // Read with the stages, then again without them.
    EXPECT_EQ(Count(7), 2u);
}

// The sum mode of band 5's points is 3, 2, then 1, and a range change adds 2 for the
// measurement of the same point again: 3 kOhm walks once, from index 7 to 6, at the first point.
TEST_F(GalvanostaticTest, BandFiveSumModesAndTheirRangeChangeStep)
{
    Start("r:3000");
    E().m_nImpPointsPerDecade[4] = 3;
    Run(100.0f, 10.0f);
    ASSERT_EQ(Points().size(), 3u);
    std::vector<int> modes;
    for (const auto& f : Frames())
        if (f.code == 59 && f.words.size() > 9) modes.push_back(f.words[9]); // after the two divider words
    EXPECT_EQ(modes, (std::vector<int>{1, 3, 5, 2, 1}));                     // the reference's 1 first
    EXPECT_EQ(E().m_block.I(209), 6);
}

// The frames of one measurement command, in order.
std::vector<emulator::ReceivedFrame> Only(const std::vector<emulator::ReceivedFrame>& frames, uint16_t code)
{
    std::vector<emulator::ReceivedFrame> out;
    for (const auto& f : frames)
        if (f.code == code && f.words.size() >= 12) out.push_back(f);
    return out;
}

// High 1000 Hz: band 3 is not entered, band 4 starts at its top grid point 794.3 Hz, stored
// as the 31 ticks' 806.45 Hz, and plays table 1 (address 0) only.
TEST_F(GalvanostaticTest, HighOfOneKilohertzStartsAtTheTopOfBandFour)
{
    Start("r:1000");
    E().m_nImpPointsPerDecade[2] = 10;
    E().m_nImpPointsPerDecade[3] = 10;
    Run(1000.0f, 700.0f);
    const auto points = Points();
    ASSERT_EQ(points.size(), 2u); // 806.45, then the first below 700 Hz
    EXPECT_NEAR(points[0].x, 100000000.0 / 31 / 4000, 0.001);
    EXPECT_LT(points[1].x, 700.0f);
    const auto q = Only(Frames(), 58);
    ASSERT_FALSE(q.empty());
    for (const auto& f : q) EXPECT_EQ(f.words[1], 0) << "only table 1 plays";
}

// The period caps: band 3 with 4 s a point measures 4000 periods at 1000 Hz, cut to 2560;
// band 4 with 1 s measures trunc(f) periods, at most 256.
TEST_F(GalvanostaticTest, PeriodCountsAreCappedByBand)
{
    Start("r:1000");
    E().m_nImpPointsPerDecade[2] = 1;
    E().m_nImpPointsPerDecade[3] = 10;
    E().m_fBandAverage[2] = 4.0f;
    E().m_fBandAverage[3] = 1.0f;
    Run(10000.0f, 150.0f);
    const auto points = Points();
    ASSERT_EQ(points.size(), 10u); // 1000 Hz, then 806.45 .. the first below 150 Hz
    EXPECT_EQ(points[0].x, 1000.0f);
    EXPECT_LT(points[9].x, 150.0f);
    // The cycle counts each band-4 point asks for, consecutive repeats (remeasurements after
    // a range change, equal caps) folded.
    std::vector<int> want, got;
    for (size_t i = 1; i < points.size(); ++i) {
        const int n = std::min(256, static_cast<int>(points[i].x));
        if (want.empty() || want.back() != n) want.push_back(n);
    }
    for (const auto& f : Only(Frames(), 58)) {
        if (f.words[1] == 32768) { // table 3: band 3
            EXPECT_EQ(f.words[2], 2560);
            continue;
        }
        if (got.empty() || got.back() != f.words[2]) got.push_back(f.words[2]);
    }
    EXPECT_EQ(got, want);
    EXPECT_EQ(want.front(), 256);
    EXPECT_LT(want.back(), 150);
}

// Low 20 Hz in band 5 at 10 points a decade: 79.4 Hz down to the grid's 19.95 Hz, stored as
// 1e8 / 1252 / 4000 = 19.968 Hz, which lies below Low and is the last point.
TEST_F(GalvanostaticTest, LowOfTwentyHertzEndsAfterTheFirstPointBelowIt)
{
    Start("r:3000");
    E().m_nImpPointsPerDecade[4] = 10;
    Run(100.0f, 20.0f);
    const auto points = Points();
    ASSERT_EQ(points.size(), 7u);
    EXPECT_NEAR(points[6].x, 100000000.0 / 1252 / 4000, 0.0005);
    for (size_t i = 0; i < 6; ++i) EXPECT_GE(points[i].x, 20.0f) << i;
    for (const Stored& p : points) EXPECT_NEAR(std::hypot(p.re, p.im), 3000.0, 60.0) << p.x;
}

// Band 7: 0.79433 Hz runs on 31473 ticks of 10 ns; 0.15849 Hz needs more than 65535 and runs
// on prescale 1 with 13144 ticks of 120 ns. Both are stored as the timer makes them.
TEST_F(GalvanostaticTest, BandSevenStoresTheTimersFrequencyOnBothPrescales)
{
    Start("r:3000");
    E().m_nImpPointsPerDecade[6] = 10;
    Run(1.0f, 0.15f);
    const auto points = Points();
    ASSERT_EQ(points.size(), 9u); // 0.794 .. 0.1585, then 0.1259 below Low
    EXPECT_NEAR(points[0].x, 1.0 / (31473 * 1e-8 * 4000), 1e-7);
    EXPECT_NEAR(points[7].x, 1.0 / (13144 * 1.2e-7 * 4000), 1e-7);
    EXPECT_NEAR(points[0].x, 0.7943317, 1e-7);
    EXPECT_NEAR(points[7].x, 0.1585007, 1e-7);
    bool fast = false, prescaled = false;
    for (const auto& f : Only(Frames(), 59)) {
        fast = fast || (f.words[6] == 0 && f.words[5] == 65536 - 31473);
        prescaled = prescaled || (f.words[6] == 1 && f.words[5] == 65536 - 13144);
    }
    EXPECT_TRUE(fast);
    EXPECT_TRUE(prescaled);
    for (const Stored& p : points) EXPECT_NEAR(std::hypot(p.re, p.im), 3000.0, 60.0) << p.x;
}

// The status line of a point: the stored frequency with one decimal in bands 3 to 5, |Z|,
// the phase, the band's DC potential as the converter reads it (the potential path reads
// the cell's rest potential of 0.2 V negated, and its negative is the offset that cancels
// it) and the current range.
TEST_F(GalvanostaticTest, StatusLineOfAPoint)
{
    Start("r:1000", 0.2);
    E().m_nImpPointsPerDecade[2] = 1;
    Run(10000.0f, 1000.0f);
    ASSERT_EQ(Points().size(), 1u);
    const std::string line = E().m_szPendingText;
    EXPECT_TRUE(std::regex_match(
        line,
        std::regex(
            R"(Freq=1000\.0Hz  Z=(9\.9\d\de\+002|1\.0\d\de\+003)  Phase=-?0\.\d  E=-0\.2000  Sens=1e-005       )")))
        << "[" << line << "]";
}

// A current range that drives nothing (its relay stuck open) sends the walk back and forth
// between it and the range below: 3 kOhm reads 3e-4 V at index 7, nothing at 6 and 0.03 V,
// above the window, at 5. The point is taken after 12 changes, at index 5, and reads the
// cell.
TEST_F(GalvanostaticTest, RangeWalkStopsAfterTwelveChanges)
{
    Start("r:3000");
    OnInstrument(1, [](emulator::Instrument& i) {
        i.State().ac.deadGalvanostatRange = 6;
        return 0;
    });
    E().m_nImpPointsPerDecade[3] = 1;
    const uint32_t t0 = platform::GetClock().TickCount();
    Run(1000.0f, 100.0f);
    const uint32_t elapsed = platform::GetClock().TickCount() - t0;
    const auto points = Points();
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].x, 100.0f);
    EXPECT_EQ(E().m_block.I(209), 5);
    EXPECT_NEAR(std::hypot(points[0].re, points[0].im), 3000.0, 60.0);
    EXPECT_EQ(Count(58), 13u);
    EXPECT_EQ(Count(0), 14u); // the reference's 5, the first point's 7, twelve changes
    EXPECT_GE(elapsed, 12000u);
    EXPECT_TRUE(boxes_.boxes.empty());
}

// The instrument falls silent after the reference and four measurements: the run ends with a
// message within a bounded wait, keeps the three points it has, and switches off.
TEST_F(GalvanostaticTest, SilentInstrumentEndsTheRunWithItsPointsKept)
{
    Start("r:3000");
    OnInstrument(1, [](emulator::Instrument& i) {
        i.State().ac.answerLimit = i.State().ac.answersStarted + 5;
        return 0;
    });
    E().m_nImpPointsPerDecade[4] = 10;
    const uint32_t t0 = platform::GetClock().TickCount();
    Run(100.0f, 10.0f);
    const uint32_t elapsed = platform::GetClock().TickCount() - t0;
    EXPECT_EQ(E().m_bLinkLost, 1);
    const auto points = Points();
    ASSERT_EQ(points.size(), 3u);
    for (const Stored& p : points) EXPECT_NEAR(std::hypot(p.re, p.im), 3000.0, 60.0) << p.x;
    EXPECT_LT(elapsed, 120000u);
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].text, "The instrument stopped sending data.");
    EXPECT_FALSE(OnInstrument(1, [](emulator::Instrument& i) { return i.State().cellOn; }));
}

} // namespace
} // namespace qrx
