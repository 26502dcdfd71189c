// The single-frequency impedance sweeps: the band grid, the nominal frequencies of whole sweeps
// in both directions, the run-time estimates and status lines as data; the sweeps end to end
// against the emulated instrument's impedance cell (every stored point against the cell's
// closed form), their wire traffic, Stop, a silent instrument, and a run through the document.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "link/calibration_values.h"
#include "link/emulator_ports.h"
#include "link/serial_link.h"
#include "platform/clock/clock.h"
#include "platform/gfx/recording_backend.h"
#include "platform/paths/paths.h"
#include "platform/ui/message_box.h"
#include "document/retrieve_format.h"
#include "run/ac/ac_front_end.h"
#include "run/ac/ac_impedance_sweep.h"
#include "run/ac/ac_measure_point.h"
#include "run/ac/ac_run_fixture.h"
#include "run/run_dispatch.h"
#include "run/run_engine.h"
#include "run/run_entry.h"
#include "run/run_executor.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

using test::Eventually;

// ---- data ---------------------------------------------------------------------------------------

std::vector<float> Frequencies(const std::vector<SweepPoint>& plan)
{
    std::vector<float> f;
    for (const SweepPoint& p : plan) f.push_back(p.hz);
    return f;
}

void ExpectFrequencies(const std::vector<float>& got, const std::vector<double>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t k = 0; k < want.size(); ++k) EXPECT_NEAR(got[k], want[k], want[k] * 1e-4) << k;
}

TEST(SweepData, StartIndexes)
{
    struct Case {
        int band, p;
        float high;
        bool extraAlways;
        int expected;
    };
    const Case cases[] = {
        {2, 10, 100000.0f, false, 10}, // High 100000: 100000 itself (100000 < 101000)
        {4, 10, 1000.0f, false, 10},   // 11 grid points, 1000 Hz
        {3, 10, 100000.0f, false, 9},  // High far above: the top is band 2's
        {5, 10, 30.0f, false, 5},      // 31.62 is nearest 30
        {4, 10, 100.5f, false, 0},     // 100 is nearest 100.5
        {5, 10, 100.5f, false, 10},    // 100.5 < 101 admits 100
        {1, 10, 1000000.0f, true, 10}, // the rising sweep's band 1: always the extra point
        {1, 10, 1000000.0f, false, 10},
        {1, 10, 1020000.0f, false, 9}, // High at 1.02 MHz: no extra point in the falling one
        {7, 0, 1.0f, false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SweepStartIndex(c.band, c.p, c.high, c.extraAlways), c.expected) << c.band << " " << c.high;
    // A tie keeps the lower index: two grid points 1 and 10 (p = 1), target 5.5.
    EXPECT_EQ(SweepStartIndex(6, 1, 5.5f), 0);
    EXPECT_FALSE(SweepEntersBand(1, 100000.0f, 1.0f, 10));
    EXPECT_TRUE(SweepEntersBand(1, 100001.0f, 1.0f, 10));
    EXPECT_FALSE(SweepEntersBand(5, 100.0f, 99.9f, 10));
    EXPECT_FALSE(SweepEntersBand(3, 100000.0f, 1.0f, 0));
}

TEST(SweepData, DescendingPlans)
{
    int ppd[kSweepBands] = {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10};
    // High exactly 100000: band 1 is not entered, band 2 starts at 100000.
    auto plan = SweepNominalPlan(100000.0f, 0.1f, ppd, false);
    ASSERT_FALSE(plan.empty());
    EXPECT_EQ(plan.front().band, 2);
    EXPECT_FLOAT_EQ(plan.front().hz, 100000.0f);
    EXPECT_EQ(plan.size(), 61u);
    EXPECT_NEAR(plan.back().hz, 0.1f, 1e-6f);
    // High 1000: band 4 from j = 10 (1000 Hz) down to 100 Hz.
    plan = SweepNominalPlan(1000.0f, 200.0f, ppd, false);
    ASSERT_EQ(plan.size(), 11u);
    EXPECT_EQ(plan.front().j, 10);
    EXPECT_FLOAT_EQ(plan.front().hz, 1000.0f);
    EXPECT_FLOAT_EQ(plan.back().hz, 100.0f);
    // High 100.5: 100 Hz in band 4, then again in band 5.
    plan = SweepNominalPlan(100.5f, 50.0f, ppd, false);
    ASSERT_GE(plan.size(), 2u);
    EXPECT_EQ(plan[0].band, 4);
    EXPECT_EQ(plan[1].band, 5);
    EXPECT_FLOAT_EQ(plan[0].hz, 100.0f);
    EXPECT_FLOAT_EQ(plan[1].hz, 100.0f);
    // A band with 0 points per decade is passed over.
    ppd[2] = 0;
    plan = SweepNominalPlan(100000.0f, 100.0f, ppd, false);
    EXPECT_TRUE(std::none_of(plan.begin(), plan.end(), [](const SweepPoint& p) { return p.band == 3; }));
}

TEST(SweepData, AscendingPlans)
{
    // Low 0.00001, High 1, bands 7 to 10 at 10 and band 11 at 99.
    int ppd[kSweepBands] = {0, 0, 0, 0, 0, 0, 10, 10, 10, 10, 99};
    auto plan = SweepNominalPlan(1.0f, 0.00001f, ppd, true);
    ASSERT_EQ(plan.size(), 99u + 10u + 10u + 10u + 11u);
    EXPECT_EQ(plan.front().band, 11);
    EXPECT_NEAR(plan.front().hz, 0.00001, 1e-10);
    EXPECT_EQ(plan[98].j, 98);
    EXPECT_NEAR(plan[98].hz, 0.00001 * std::pow(10.0, 98.0 / 99.0), 1e-9);
    EXPECT_EQ(plan[99].band, 10);
    EXPECT_NEAR(plan[99].hz, 0.0001, 1e-9);
    EXPECT_EQ(plan.back().band, 7);
    EXPECT_EQ(plan.back().j, 10);
    EXPECT_NEAR(plan.back().hz, 1.0, 1e-6);
    for (size_t k = 1; k < plan.size(); ++k) EXPECT_GT(plan[k].hz, plan[k - 1].hz) << k;

    // Low 0.01, High 100000, band 11 at 99 and bands 2 to 8 at 10.
    const int ppd2[kSweepBands] = {0, 10, 10, 10, 10, 10, 10, 10, 0, 0, 99};
    plan = SweepNominalPlan(100000.0f, 0.01f, ppd2, true);
    ASSERT_EQ(plan.size(), 71u);
    EXPECT_EQ(plan.front().band, 8);
    EXPECT_NEAR(plan.front().hz, 0.01, 1e-8);
    EXPECT_EQ(plan[9].band, 8);
    EXPECT_NEAR(plan[9].hz, 0.0794328, 1e-6);
    EXPECT_EQ(plan[10].band, 7);
    EXPECT_NEAR(plan[10].hz, 0.1, 1e-7);
    EXPECT_EQ(plan.back().band, 2);
    EXPECT_EQ(plan.back().j, 10);
    EXPECT_FLOAT_EQ(plan.back().hz, 100000.0f);

    // Low 10, High 30, band 5 at 10.
    const int ppd3[kSweepBands] = {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 99};
    ExpectFrequencies(Frequencies(SweepNominalPlan(30.0f, 10.0f, ppd3, true)),
                      {10.0, 12.589254, 15.848932, 19.952623, 25.118864, 31.622777});
    // High 100.5: 100 Hz as band 5's last point and as band 4's only one.
    plan = SweepNominalPlan(100.5f, 50.0f, ppd3, true);
    ASSERT_GE(plan.size(), 2u);
    EXPECT_EQ(plan[plan.size() - 2].band, 5);
    EXPECT_EQ(plan.back().band, 4);
    EXPECT_FLOAT_EQ(plan[plan.size() - 2].hz, 100.0f);
    EXPECT_FLOAT_EQ(plan.back().hz, 100.0f);
    // The first band entered starts at its first grid point at or above Low.
    plan = SweepNominalPlan(30.0f, 13.0f, ppd3, true);
    ASSERT_FALSE(plan.empty());
    EXPECT_NEAR(plan.front().hz, 15.848932, 1e-4);
}

TEST(SweepData, Dispatch)
{
    struct Case {
        int lowestBand, mode;
        RunLoop expected;
    };
    const Case cases[] = {
        {99, 1, RunLoop::ImpedanceAscending}, {98, 1, RunLoop::Impedance},   {100, 1, RunLoop::Impedance},
        {0, 1, RunLoop::Impedance},           {99, 0, RunLoop::ImpedanceFt},
    };
    for (const Case& c : cases) {
        CRunEngine e;
        e.m_nTechnique = TECH_IMP;
        e.m_nImpMode = c.mode;
        e.m_nImpPointsPerDecade[10] = c.lowestBand;
        EXPECT_EQ(ChooseRunLoop(e, TwoChannelFlags{}).loop, c.expected) << c.lowestBand;
    }
    // Both sweeps are loops of this program.
    RegisterBuiltInRunLoops();
    EXPECT_NE(FindRunLoop(RunLoop::Impedance), nullptr);
    EXPECT_NE(FindRunLoop(RunLoop::ImpedanceAscending), nullptr);
}

// The estimate's terms written out again: sum over the grid of a / f + 0.3 of a band below 1 Hz.
double SlowBandTerm(double base, int p, double a, double low, double high)
{
    double t = 0;
    for (int j = 0; j < p; ++j) {
        const double f = base * std::pow(10.0, static_cast<double>(j) / p);
        if (f > 0.9999 * low && f < 1.0001 * high) t += a / f + 0.3;
    }
    return t;
}

TEST(SweepData, RunTimeEstimates)
{
    // High 500 kHz, Low 0.1 Hz, 10 points per decade; band 1 averaging 4, bands 2 to 6 1, two
    // cycles below 1 Hz.
    SweepEstimateInput in;
    in.high = 500000.0f;
    in.low = 0.1f;
    for (int b = 0; b < kSweepBands; ++b) {
        in.pointsPerDecade[b] = 10;
        in.average[b] = b < 6 ? 1.0f : 2.0f;
    }
    in.average[0] = 4.0f;
    const double band7 = SlowBandTerm(0.1, 10, 2.0, 0.1, 500000.0);
    EXPECT_NEAR(band7, 2.0 * 10.0 * 0.9 / (1.0 - std::pow(10.0, -0.1)) + 3.0, 1e-6);
    struct Case {
        bool fast, ascending;
        double band1, rest;
    };
    const Case cases[] = {
        {false, false, 412.0, 10 * 7.3333335 + 10 * 7.4166665 + 56.0 / 12 * 10 + 17.0 / 12 * 10 + 16.0 / 12 * 10},
        {false, true, 10 * 7.75, 10 * 7.3333335 + 10 * 7.4166665 + 56.0 / 12 * 10 + 17.0 / 12 * 10 + 16.0 / 12 * 10},
        {true, false, 77.0, 10 * 1.9166666 + 10 * 2.0833333 + 22.0 / 12 * 10 + 17.0 / 12 * 10 + 14.0 / 12 * 10},
        {true, true, 10 * 1.9166666,
         10 * 1.9166666 + 10 * 2.0833333 + 22.0 / 12 * 10 + 17.0 / 12 * 10 + 14.0 / 12 * 10},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(SweepRunTimeEstimate(in, c.fast, c.ascending), c.band1 + c.rest + band7, 0.01)
            << c.fast << c.ascending;

    // 1 Hz down to 0.01 Hz: bands 7 and 8 only, band 8 with its 100 s more; the same for both
    // ports and directions. Averaging above 1 Hz changes bands 4 to 6 by (a - 1) x 13 / 12.
    SweepEstimateInput low;
    low.high = 1.0f;
    low.low = 0.01f;
    for (int b = 0; b < kSweepBands; ++b) {
        low.pointsPerDecade[b] = 10;
        low.average[b] = 1.0f;
    }
    const double expected = SlowBandTerm(0.1, 10, 1, 0.01, 1) + SlowBandTerm(0.01, 10, 1, 0.01, 1) + 100.0;
    for (bool fast : {false, true})
        for (bool up : {false, true}) EXPECT_NEAR(SweepRunTimeEstimate(low, fast, up), expected, 0.01);
    SweepEstimateInput mid;
    mid.high = 50.0f;
    mid.low = 5.0f;
    mid.pointsPerDecade[4] = mid.pointsPerDecade[5] = 12;
    mid.average[4] = mid.average[5] = 3.0f;
    EXPECT_NEAR(SweepRunTimeEstimate(mid, false, false), (2 * 13.0 + 17) + (2 * 13.0 + 16), 1e-3);
    EXPECT_NEAR(SweepRunTimeEstimate(mid, true, false), (2 * 13.8 + 17) + (2 * 13.0 + 14), 1e-3);
}

TEST(SweepData, StatusLines)
{
    struct Case {
        int band;
        bool manual;
        float hz;
        const char* expected;
    };
    const Case cases[] = {
        {1, false, 123456.7f, "Freq=123456.7Hz  Z=1.235e+003  Phase=45.3  AutoSens=1e-004    "},
        {1, true, 123456.7f, "Freq=123456.7Hz  Z=1.235e+003  Phase=45.3  ManuSens=1e-004     "},
        {3, false, 5000.0f, "Freq=5000.0Hz  Z=1.235e+003  Phase=45.3  AutoSens=1e-004     "},
        {6, false, 2.5f, "Freq=2.50Hz  Z=1.235e+003  Phase=45.3  AutoSens=1e-004     "},
        {7, false, 0.5f, "Freq=0.500Hz  Z=1.235e+003  Phase=45.3  AutoSens=1e-004    "},
        {8, false, 0.05f, "Freq=0.0500Hz  Z=1.235e+003  Phase=45.3  AutoSens=1e-004    "},
        {9, false, 0.005f, "Freq=0.00500Hz  Z=1.235e+003  Phase=45.3  AutoSens=1e-004     "},
        {11, true, 0.00005f, "Freq=0.0000500Hz  Z=1.235e+003  Phase=45.3  ManuSens=1e-004     "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SweepStatusLine(c.band, c.manual, c.hz, 1234.56f, 45.26f, 1e-4f), c.expected) << c.band;
}

// ---- against the emulator ------------------------------------------------------------------------

class SweepTest : public test::AcRunTest {
protected:
    void Start(const std::string& cell)
    {
        StartRun(CellOptions(cell));
        QuickStart();
        E().m_nTechnique = TECH_IMP;
        E().m_nImpMode = 1;
        E().m_fAmplitude = 0.005f;
    }
    void Sweep(float high, float low, std::vector<int> ppd, bool ascending)
    {
        E().m_fImpFrequency[0] = low;
        E().m_fImpFrequency[1] = high;
        for (int b = 0; b < kSweepBands; ++b) E().m_nImpPointsPerDecade[b] = ppd[static_cast<size_t>(b)];
        if (ascending) E().RunImpedanceAscending(nullptr);
        else E().RunImpedance(nullptr);
    }
    std::complex<double> Model(double hz)
    {
        return OnInstrument(1, [hz](emulator::Instrument& i) { return i.State().ac.cell.Impedance(hz); });
    }
    void ExpectModel(const std::vector<Stored>& points, double magTol, double phaseTolDeg)
    {
        for (const Stored& p : points) ExpectImpedance(p, Model(p.x), magTol, phaseTolDeg);
    }
};

const std::vector<int> kTen(kSweepBands, 10);

// The Randles cell from 100 kHz to 0.1 Hz at 10 points per decade, both ways.
class SweepCellTest : public SweepTest, public testing::WithParamInterface<bool> {};

TEST_P(SweepCellTest, RandlesWithinTheModelAndCellOffAfterwards)
{
    const bool up = GetParam();
    Start("randles:100,1000,1e-6");
    std::vector<int> ppd = kTen;
    ppd[10] = up ? 99 : 10;
    Sweep(100000.0f, 0.1f, ppd, up);
    const auto points = Points();
    ASSERT_EQ(points.size(), 61u);
    ExpectModel(points, 0.02, 2.0);
    for (size_t k = 1; k < points.size(); ++k) {
        if (up) EXPECT_GE(points[k].x, points[k - 1].x * 0.99f) << k;
        else EXPECT_LE(points[k].x, points[k - 1].x * 1.01f) << k;
    }
    EXPECT_NEAR(points.front().x, up ? 0.1f : 100000.0f, up ? 0.002f : 100.0f);
    const auto st = State();
    EXPECT_FALSE(st.cellOn);
    EXPECT_EQ(st.adcRanges[0], 1);
    EXPECT_EQ(st.adcRanges[1], 1);
    EXPECT_EQ(st.ac.generator[5], 0); // amplitude word: the generator is off
    EXPECT_TRUE(boxes_.boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Directions, SweepCellTest, testing::Values(false, true));

TEST_F(SweepTest, ResistorWithinOnePercent)
{
    Start("r:1000");
    Sweep(100000.0f, 0.1f, kTen, false);
    const auto points = Points();
    ASSERT_EQ(points.size(), 61u);
    ExpectModel(points, 0.01, 1.0);
}

TEST_F(SweepTest, DescendingEndsAtTheFirstPointBelowLow)
{
    Start("r:1000");
    Sweep(100.0f, 20.0f, kTen, false);
    const auto points = Points();
    ASSERT_EQ(points.size(), 8u);
    EXPECT_NEAR(points.back().x, 19.95f, 0.1f);
    EXPECT_LT(points.back().x, 20.0f);
    EXPECT_GE(points[points.size() - 2].x, 20.0f);
    // Band 4 has no test against Low: down to 100 Hz, and band 5 is not entered.
    const size_t before = Frames().size();
    Sweep(1000.0f, 200.0f, kTen, false);
    const auto band4 = Points();
    ASSERT_EQ(band4.size(), 11u);
    EXPECT_NEAR(band4.back().x, 100.0f, 5.0f);
    const auto frames = Frames();
    EXPECT_TRUE(std::none_of(frames.begin() + static_cast<std::ptrdiff_t>(before), frames.end(),
                             [](const auto& f) { return f.code == 53 || f.code == 54; }));
}

// The live plot of a sweep: the Bode panes over log Low .. log High, a status line per point,
// the remaining time.
TEST_F(SweepTest, LivePlotPanesAndStatusLines)
{
    Start("r:1000");
    platform::RecordingBackend backend;
    platform::DeviceContext dc(backend);
    E().m_nClientWidth = 1000;
    E().m_nClientHeight = 700;
    E().m_block.I(180) = 200;
    E().m_block.I(182) = 9700;
    E().m_fImpFrequency[0] = 500.0f;
    E().m_fImpFrequency[1] = 1000.0f;
    for (int b = 0; b < kSweepBands; ++b) E().m_nImpPointsPerDecade[b] = 10;
    E().RunImpedance(&dc);
    ASSERT_EQ(E().m_nPointCount, 11); // band 4 has no test against Low: down to 100 Hz
    const ParamBlock& b = E().m_block;
    EXPECT_LE(b.F(86), std::log10(500.0f) + 1e-4f);
    EXPECT_GE(b.F(87), 3.0f - 1e-4f);
    EXPECT_LE(b.F(92), -5.0f);
    EXPECT_GE(b.F(93), 45.0f);
    int lines = 0;
    bool remaining = false;
    std::string last;
    for (const std::string& t : backend.Texts()) {
        if (t.rfind("Freq=", 0) == 0) {
            ++lines;
            last = t;
            EXPECT_NE(t.find("Hz  Z="), std::string::npos) << t;
            EXPECT_NE(t.find("AutoSens="), std::string::npos) << t;
        }
        if (t.find("remaining") != std::string::npos) remaining = true;
    }
    EXPECT_GE(lines, 1);
    EXPECT_TRUE(remaining);
    // The last point's line goes out at the end (blanks may follow to wipe a longer one).
    const std::string expected = SweepStatusLine(4, false, E().XBuffer()[10], E().m_fZmag, E().m_fZphase, b.F(473));
    EXPECT_EQ(last.substr(0, expected.size()), expected);
}

TEST_F(SweepTest, SkippedBandsSendNothingAndNoUploadAboveOneHundredHertz)
{
    Start("r:1000");
    std::vector<int> ppd(kSweepBands, 0);
    ppd[2] = 5; // band 3 only; bands 2 and 4 would be entered but have no points
    Sweep(100000.0f, 150.0f, ppd, false);
    const auto points = Points();
    ASSERT_EQ(points.size(), 5u);
    EXPECT_NEAR(points.front().x, 6309.6f, 10.0f);
    for (const auto& f : Frames()) {
        EXPECT_NE(f.code, 67);
        EXPECT_NE(f.code, 23);
        if (f.code == 9) {
            EXPECT_FALSE(f.words.size() == 2 && f.words[0] == 0 && f.words[1] == 0);
        }
        if (f.code == 118) {
            EXPECT_NE(f.words.at(0), 1); // band 4's signal filter
        }
    }
}

TEST_F(SweepTest, FirstAutomaticPointSearchesLaterOnesPredict)
{
    Start("rc:1000,1e-6");
    Sweep(50000.0f, 5000.0f, kTen, false);
    ASSERT_GE(E().m_nPointCount, 4);
    // Command 99 with data mode 0 is a range check: only before the first full record.
    const auto frames = Frames();
    bool recorded = false;
    int checks = 0;
    for (const auto& f : frames) {
        if (f.code != 99) continue;
        if (f.words.at(12) == 1) recorded = true;
        else {
            ++checks;
            EXPECT_FALSE(recorded) << "a range check after the first point";
        }
    }
    EXPECT_GE(checks, 1);
}

TEST_P(SweepCellTest, RangingStartsAtIndexThreeDownAndFourUp)
{
    const bool up = GetParam();
    Start("r:1000");
    std::vector<int> ppd = kTen;
    ppd[10] = up ? 99 : 10;
    const size_t before = Frames().size();
    Sweep(30.0f, 10.0f, ppd, up);
    // The first measurement's search starts from the index set at High.
    const auto frames = Frames();
    int firstConfig = -1;
    for (size_t k = before; k < frames.size(); ++k)
        if (frames[k].code == 120) {
            firstConfig = frames[k].words.at(0);
            break;
        }
    EXPECT_EQ(firstConfig, GainSplitFor(up ? 4 : 3, 30.0f).Word());
    EXPECT_GE(E().m_nPointCount, 5);
}

TEST_F(SweepTest, AscendingAboveOneHundredKilohertzAndTheRangesAfterwards)
{
    Start("r:1000");
    std::vector<int> ppd = kTen;
    ppd[10] = 99;
    Sweep(200000.0f, 50000.0f, ppd, true);
    const auto points = Points();
    ASSERT_GE(points.size(), 5u);
    ExpectModel(points, 0.02, 2.0);
    const auto frames = Frames();
    // Bands 2 and 1 on the 2.5 V ranges, then 10 V on both channels and the generator off.
    EXPECT_TRUE(std::any_of(frames.begin(), frames.end(), [](const auto& f) {
        return f.code == 9 && f.words.size() == 2 && f.words[0] == 0 && f.words[1] == 0;
    }));
    const auto st = State();
    EXPECT_EQ(st.adcRanges[0], 1);
    EXPECT_EQ(st.adcRanges[1], 1);
    EXPECT_EQ(st.ac.generator[5], 0);
    EXPECT_FALSE(st.cellOn);
}

TEST_F(SweepTest, StopInBandSixKeepsThePointsLowestFirst)
{
    Start("r:1000");
    std::vector<int> ppd = kTen;
    ppd[10] = 99;
    platform::SetEventPump([this] {
        if (e_ && E().m_nPointCount >= 3) g_bStopRequest = 1;
    });
    Sweep(100.0f, 1.0f, ppd, true);
    platform::SetEventPump({});
    const auto points = Points();
    ASSERT_GE(points.size(), 3u);
    EXPECT_LT(points.size(), 10u);
    for (size_t k = 1; k < points.size(); ++k) EXPECT_GT(points[k].x, points[k - 1].x);
    EXPECT_LT(points.back().x, 10.0f);
    EXPECT_EQ(E().m_block.I(172), 1);
    EXPECT_FALSE(State().cellOn);
}

TEST_F(SweepTest, SilentInstrumentMidBandEndsAtTheDeadlineWithTheCellOff)
{
    Start("r:1000");
    ASSERT_EQ(E().UploadSineTables(nullptr, SineTableKind::SingleFrequency, kSingleFrequencyTables, 2,
                                   PeakOfRms(E().m_fAmplitude)),
              0);
    OnInstrument(1, [](emulator::Instrument& i) {
        i.State().ac.answerLimit = i.State().ac.answersStarted + 4;
        return 0;
    });
    const uint32_t t0 = clock_.Now();
    Sweep(100.0f, 10.0f, kTen, false);
    const uint32_t spent = clock_.Now() - t0;
    EXPECT_EQ(E().m_bLinkLost, 1);
    EXPECT_GE(E().m_nPointCount, 1);
    EXPECT_LT(E().m_nPointCount, 11);
    EXPECT_GE(spent, 5000u);
    EXPECT_LT(spent, 60000u);
    ASSERT_FALSE(boxes_.boxes.empty());
    EXPECT_FALSE(State().cellOn);
    // The points so far are kept, Z'' behind Z'.
    ExpectModel(Points(), 0.01, 1.0);
}

// A document's sweep run from `high` to `low` Hz, 5 mV, ten points a decade of one cycle each,
// no quiet time.
void SetDocumentSweep(ParamSet& p, float high, float low)
{
    p.m_nTechnique = TECH_IMP;
    p.m_nImpedanceMode = 1;
    p.m_fAmplitude = 0.005f;
    p.m_fHighFreq = high;
    p.m_fLowFreq = low;
    p.m_fQuietTime = 0.0f;
    for (int b = 0; b < kSweepBands; ++b) {
        p.m_nImpPointsPerDecade[b] = 10;
        p.m_fCycles[b] = 1.0f;
    }
}

// A run through the document: Run Experiment, the executor, the run entry, the sweep.
TEST_F(SweepTest, ThroughTheDocumentWithTheRetrieveFile)
{
    StartDocumentRun("randles:100,1000,1e-6");
    g_appSettings.g_bSaveRetrieveData = 1;
    {
        CLbDoc doc;
        ASSERT_TRUE(PrepareDocument(doc));
        SetDocumentSweep(doc.m_presentParams, 10000.0f, 1.0f);
        InstallRunExecutor(doc);
        EXPECT_EQ(RunExperiment(doc), 1);
        const int n = doc.m_presentParams.m_nPointCount;
        EXPECT_EQ(n, 41);
        std::vector<Stored> points;
        for (int i = 0; i < n; ++i) points.push_back({doc.m_pXRaw[i], doc.m_pYRaw[i], doc.m_pYRaw[n + i]});
        ASSERT_FALSE(points.empty());
        EXPECT_NEAR(points.front().x, 10000.0f, 20.0f);
        EXPECT_NEAR(points.back().x, 1.0f, 0.05f);
        for (int i = 0; i < n; ++i) EXPECT_EQ(doc.m_pXRaw[n + i], doc.m_pXRaw[i]);
        ExpectModel(points, 0.02, 2.0);
        // The records, then the run's parameter block (its entries counted in the header).
        {
            std::ifstream in(platform::RetrievePath(), std::ios::binary);
            in.seekg(4 * kRetrieveParamBlockWord);
            int32_t entries = 0;
            in.read(reinterpret_cast<char*>(&entries), 4);
            EXPECT_GT(entries, 0);
            EXPECT_EQ(std::filesystem::file_size(platform::RetrievePath()),
                      676u + 12u * static_cast<unsigned>(n) + 8u * static_cast<unsigned>(entries));
        }
        EXPECT_TRUE(boxes_.boxes.empty());
        // The emulator's identity text becomes the data's serial number.
        EXPECT_EQ(doc.m_presentParams.m_strSerialNumber.rfind("EMU", 0), 0u) << doc.m_presentParams.m_strSerialNumber;
    }
}

// Low Frequency above High Frequency, as a macro's "fl" and "fh" lines leave them (the
// parameter check would exchange them): the sweep holds no frequency, and the run says why it
// measured nothing; the data on display stay.
TEST_F(SweepTest, AnEmptyFrequencyRangeSaysWhyNothingWasMeasured)
{
    StartDocumentRun("randles:100,1000,1e-6");
    CLbDoc doc;
    ASSERT_TRUE(PrepareDocument(doc));
    SetDocumentSweep(doc.m_presentParams, 10.0f, 1000.0f);
    InstallRunExecutor(doc);
    RunExperiment(doc);
    EXPECT_EQ(doc.m_presentParams.m_nPointCount, 0);
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].text, "The run measured no point.\nThe data on display stay as they were.\n\nLow "
                                    "Frequency (1000 Hz) is not below High Frequency (10 Hz): the frequency range "
                                    "holds no frequency to measure.");
}

} // namespace
} // namespace qrx
