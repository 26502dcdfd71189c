// Impedance against time and against potential: the bands, the interval and the status lines as
// data; whole runs against the emulated impedance cell on a clock that moves as the run reads
// it (the points' times, the staircase, the band each frequency takes, the sensitivity chosen,
// every stored point against the cell's closed form, a full buffer, a silent instrument) and a
// run through the document.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <string>
#include <vector>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "link/calibration_values.h"
#include "link/emulator_ports.h"
#include "link/serial_link.h"
#include "platform/ui/message_box.h"
#include "run/ac/ac_impedance_sweep.h"
#include "run/ac/ac_impedance_time.h"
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

TEST(ImpedanceTimeData, BandsAndSubBands)
{
    struct Case {
        float f;
        int band;
    };
    // 100.01 in single precision is 100.0100021, above the band limit 100.01.
    const Case bands[] = {{1000000.0f, 1}, {100000.02f, 1}, {100000.0f, 2}, {98700.0f, 2}, {10000.0f, 3},
                          {5000.0f, 3},    {1000.0f, 4},    {120.0f, 4},    {100.01f, 4},  {100.0f, 5},
                          {10.01f, 5},     {10.0f, 6},      {0.1f, 6},      {0.0001f, 6}};
    for (const Case& c : bands) EXPECT_EQ(ImpedanceTimeBandOf(c.f), c.band) << c.f;

    struct Sub {
        float f;
        int highest, filter, from;
    };
    const Sub subs[] = {
        {10.0f, 9, 4, 3},   {1.0f, 10, 5, 2},    {0.1f, 11, 6, 2},    {0.01f, 12, 7, 1},
        {0.001f, 12, 8, 1}, {0.0001f, 12, 8, 1}, {0.00001f, 12, 8, 1}}; // the last: below every sub-band, the lowest one
    for (const Sub& s : subs) {
        const ImpedanceTimeSubBand b = ImpedanceTimeSubBandOf(s.f);
        EXPECT_EQ(b.highest, s.highest) << s.f;
        EXPECT_EQ(b.filter, s.filter) << s.f;
        EXPECT_EQ(b.compensateFrom, s.from) << s.f;
        EXPECT_EQ(ImpedanceTimeHighestIndex(6, s.f), s.highest) << s.f;
    }
    EXPECT_EQ(ImpedanceTimeHighestIndex(1, 200000.0f), 5);
    EXPECT_EQ(ImpedanceTimeHighestIndex(4, 500.0f), 7);
    EXPECT_EQ(ImpedanceTimeHighestIndex(5, 50.0f), 8);
    // Band 3's prediction caps: 7 below 5000 Hz, 6 from 5000 Hz up.
    EXPECT_EQ(ImpedanceTimePredictionCap(3, 4999.0f), 7);
    EXPECT_EQ(ImpedanceTimePredictionCap(3, 5000.0f), 6);
    EXPECT_EQ(ImpedanceTimePredictionCap(3, 9000.0f), 6);
    EXPECT_EQ(ImpedanceTimePredictionCap(2, 50000.0f), 6);

    // DC offset compensation by bias mode: bands 1-4 only On, band 5 below 100 Hz and On.
    EXPECT_TRUE(ImpedanceTimeCompensates(2, 50000.0f, 4));
    EXPECT_FALSE(ImpedanceTimeCompensates(2, 50000.0f, 3));
    EXPECT_TRUE(ImpedanceTimeCompensates(5, 50.0f, 3));
    EXPECT_FALSE(ImpedanceTimeCompensates(5, 50.0f, 2));
    EXPECT_TRUE(ImpedanceTimeCompensates(6, 0.5f, 2));
    EXPECT_FALSE(ImpedanceTimeCompensates(6, 5.0f, 2));
    EXPECT_TRUE(ImpedanceTimeCompensates(6, 0.005f, 1));
}

TEST(ImpedanceTimeData, IntervalAndTimeAxis)
{
    struct Case {
        float si, run;
        float interval, axisEnd;
    };
    const Case cases[] = {
        {10.0f, 100.0f, 10.0f, 100.0f},  {1.0f, 200000.0f, 2.0f, 100.0f}, // 131071 < 200000: 200000 / 131072 rounded up
        {1.0f, 150000.0f, 2.0f, 100.0f},                             // 150000 due points would not fit 131072 slots
        {1.0f, 30.0f, 1.0f, 30.0f},      {0.2f, 30.0f, 1.0f, 30.0f}, // at least one second
        {1.0f, 131071.0f, 1.0f, 50.0f},
    };
    for (const Case& c : cases) {
        const float d = ImpedanceTimeInterval(c.si, c.run, 262144);
        EXPECT_EQ(d, c.interval) << c.si << " " << c.run;
        EXPECT_EQ(ImpedanceTimeAxisEnd(c.run, d), c.axisEnd) << c.si << " " << c.run;
        // Every due point fits the buffers' half.
        EXPECT_LE(std::floor(c.run / d), 131072.0f) << c.run;
    }
}

TEST(ImpedanceTimeData, SearchLimits)
{
    struct Case {
        int band, index;
        float overflow, tooLarge, tooSmall;
    };
    const Case cases[] = {
        {1, 0, 0.249f, 0.12f, 0.01f},  {1, 3, 2.49f, 1.2f, 0.1f},   {2, 0, 0.1245f, 0.15f, 0.01f},
        {2, 1, 1.25f, 1.5f, 0.1f},     {3, 1, 2.4f, 4.0f, 0.25f},   {3, 5, 4.75f, 8.0f, 0.5f},
        {4, 0, 0.0249f, 0.4f, 0.025f}, {4, 1, 0.249f, 4.0f, 0.25f}, {4, 7, 4.0f, 8.0f, 0.5f},
    };
    for (const Case& c : cases) {
        const ImpedanceTimeSearchLimits l = ImpedanceTimeSearchLimitsOf(c.band, c.index);
        EXPECT_EQ(l.overflow, c.overflow) << c.band << "/" << c.index;
        EXPECT_EQ(l.tooLarge, c.tooLarge) << c.band << "/" << c.index;
        EXPECT_EQ(l.tooSmall, c.tooSmall) << c.band << "/" << c.index;
    }
    EXPECT_TRUE(ImpedanceTimeAcceptsOverflowAt(1, 0));
    EXPECT_FALSE(ImpedanceTimeAcceptsOverflowAt(2, 1));
    EXPECT_TRUE(ImpedanceTimeAcceptsOverflowAt(3, 1));
    EXPECT_TRUE(ImpedanceTimeAcceptsOverflowAt(4, 1));
    EXPECT_FALSE(ImpedanceTimeAcceptsOverflowAt(4, 2));
}

TEST(ImpedanceTimeData, StatusLines)
{
    struct Case {
        int technique, band;
        bool manual;
        float x;
        const char* text;
    };
    const Case cases[] = {
        {TECH_IMPT, 1, false, 10.0f, "Time = 10s  Z=1.000e+003  Phase=-45.0  AutoSens=1e-004    "},
        {TECH_IMPT, 3, false, 10.0f, "Time = 10s  Z=1.000e+003  Phase=-45.0  AutoSens=1e-004    "},
        {TECH_IMPT, 2, false, 10.0f, "Time = 10s  Z=1.000e+003  Phase=-45.0  AutoSens=1e-004     "},
        {TECH_IMPT, 6, false, 10.0f, "Time = 10s  Z=1.000e+003  Phase=-45.0  AutoSens=1e-004     "},
        {TECH_IMPT, 4, false, 10.0f, "Time = 10s  Z=1.000e+003  Phase=-45.0  AutoSens=1.0e-004     "},
        {TECH_IMPT, 5, true, 10.0f, "Time = 10s  Z=1.000e+003  Phase=-45.0  ManuSens=1e-004   "},
        {TECH_IMPT, 4, true, 10.0f, "Time = 10s  Z=1.000e+003  Phase=-45.0  ManuSens=1.0e-004   "},
        {TECH_IMPE, 2, false, -0.25f, "E = -0.250V  Z=1.000e+003  Phase=-45.0  AutoSens=1e-004   "},
        {TECH_IMPE, 4, false, -0.25f, "E = -0.250V  Z=1.000e+003  Phase=-45.0  AutoSens=1.0e-004   "},
        {TECH_IMPE, 6, true, 0.5f, "E = 0.500V  Z=1.000e+003  Phase=-45.0  ManuSens=1e-004   "},
        {TECH_IMPE, 4, true, 0.5f, "E = 0.500V  Z=1.000e+003  Phase=-45.0  ManuSens=1.0e-004   "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ImpedanceTimeStatusLine(c.technique, c.band, c.manual, c.x, 1000.0f, -45.0f, 1e-4f), c.text);
}

// ---- against the emulator ------------------------------------------------------------------------

class ImpTimeTest : public test::AcRunTest {
protected:
    void Start(const std::string& cell, double rctPerVolt = 0.0, int answerLimit = -1)
    {
        emulator::EmulatorOptions o = CellOptions(cell);
        o.ac.cell.rctDecadesPerVolt = rctPerVolt;
        StartRun(o);
        OnInstrument(1, [answerLimit](emulator::Instrument& i) {
            i.State().ac.answerLimit = answerLimit;
            return 0;
        });
        // Every write to the instrument lets 5 ms of the run's time pass.
        device_->onWrite = [this] { clock_.Advance(5); };
        QuickStart();
        E().m_nImpMode = 0;
        E().m_fAmplitude = 0.01f;
    }

    void RunTime(float hz, float interval, float runTime, int manual = 0)
    {
        E().m_nTechnique = TECH_IMPT;
        E().m_fFrequency = hz;
        E().m_fSampleInterval = interval;
        E().m_fRunTimeParam = runTime;
        E().m_fInitE = 0.0f;
        E().m_nBandSens[1] = manual;
        E().RunImpedanceTimeOrPotential(nullptr);
    }
    void RunPotential(float hz, float init, float fin, float incr, int manual = 0)
    {
        E().m_nTechnique = TECH_IMPE;
        E().m_fFrequency = hz;
        E().m_fInitE = init;
        E().m_fFinalE = fin;
        E().m_fIncrE = incr;
        E().m_fHighE = std::max(init, fin);
        E().m_fLowE = std::min(init, fin);
        E().m_nBandSens[1] = manual;
        E().RunImpedanceTimeOrPotential(nullptr);
    }
    // The cell's closed form at `hz` held at `volts` (no drift in time).
    std::complex<double> Model(double hz, double volts = 0.0)
    {
        return OnInstrument(
            1, [hz, volts](emulator::Instrument& i) { return i.State().ac.cell.ImpedanceAt(hz, volts, 0.0); });
    }
};

TEST_F(ImpTimeTest, TenSecondsOverOneHundredStoresTenPointsOnTheirWholeSeconds)
{
    Start("r:1000");
    RunTime(1000.0f, 10.0f, 100.0f);
    const auto points = Points();
    ASSERT_EQ(points.size(), 10u);
    for (size_t k = 0; k < points.size(); ++k) {
        EXPECT_EQ(points[k].x, 10.0f * static_cast<float>(k + 1)) << k;
        ExpectImpedance(points[k], {1000.0, 0.0}, 0.02, 2.0);
    }
    // The time axis 0 .. 100 (block words 86, 87) and the duration the remaining time counts.
    EXPECT_EQ(E().m_block.F(86), 0.0f);
    EXPECT_EQ(E().m_block.F(87), 100.0f);
    EXPECT_EQ(E().m_fRunTime, 100.0f);
    const auto st = State();
    EXPECT_FALSE(st.cellOn);
    EXPECT_TRUE(boxes_.boxes.empty());
}

// The Randles cell at one frequency of each way of measuring: every point within 2 % and 2 deg.
TEST_F(ImpTimeTest, RandlesPointsWithinTheModelInEveryBand)
{
    Start("randles:100,1000,1e-6");
    for (float hz : {10000.0f, 1000.0f, 10.0f, 0.1f}) {
        RunTime(hz, 1.0f, 3.0f);
        const auto points = Points();
        ASSERT_EQ(points.size(), 3u) << hz;
        for (const Stored& p : points) ExpectImpedance(p, Model(E().m_fFrequency), 0.02, 2.0);
    }
}

// Impedance - time keeps its intervals whatever the readings give: readings without an
// impedance (an open cell) take their due intervals as stored points would, so that once the
// cell gives impedances (1 kohm from 7 s of the run on) the points are stored on the intervals
// still due (8, 10, ..., 20 s), not measured back to back to make up for the ones not stored.
TEST_F(ImpTimeTest, ReadingsWithoutAnImpedanceKeepTheIntervalsOfThePointsAfterThem)
{
    Start("r:1e30");
    // The run's time counts from its start tick: none before the run sets it.
    constexpr uint32_t kNotStarted = 0xFFFFFFFFu;
    E().m_dwStartTick = kNotStarted;
    bool switched = false;
    platform::SetEventPump([this, &switched] {
        const uint32_t start = E().m_dwStartTick;
        if (switched || start == kNotStarted || clock_.Now() - start < 7000) return;
        switched = true;
        OnInstrument(1, [](emulator::Instrument& i) {
            emulator::AcCellOptions o;
            o.spec = "r:1000";
            std::string error;
            EXPECT_TRUE(i.State().ac.cell.Configure(o, emulator::CellParams{}, error)) << error;
            return 0;
        });
    });
    RunTime(1000.0f, 2.0f, 20.0f, 6);
    platform::SetEventPump({});
    ASSERT_TRUE(switched);
    const auto points = Points();
    ASSERT_EQ(points.size(), 7u);
    for (size_t k = 0; k < points.size(); ++k) {
        EXPECT_EQ(points[k].x, 8.0f + 2.0f * static_cast<float>(k)) << k;
        ExpectImpedance(points[k], {1000.0, 0.0}, 0.03, 2.0);
    }
}

// Near 98.9 kHz the clock divider samples below twice the frequency: the excitation shows at
// its mirror, and Z'' keeps the cell's sign.
TEST_F(ImpTimeTest, MirroredBandTwoFrequencyKeepsTheSignOfZImaginary)
{
    Start("rc:100,1e-7");
    RunTime(98910.0f, 1.0f, 2.0f);
    const auto points = Points();
    ASSERT_EQ(points.size(), 2u);
    const float r = 50000000.0f / static_cast<float>(E().m_block.I(83));
    EXPECT_GE(E().m_fFrequency, r / 2.0f); // the case this test is about
    for (const Stored& p : points) {
        EXPECT_LT(p.im, 0.0f);
        ExpectImpedance(p, Model(E().m_fFrequency), 0.03, 3.0);
    }
}

TEST_F(ImpTimeTest, StaircaseFromHalfAVoltDownFollowsTheDriftingRct)
{
    // Rct tenfold per volt: from 316 ohm at -0.5 V to 3162 ohm at 0.5 V.
    Start("randles:100,1000,1e-6", 1.0);
    RunPotential(10.0f, 0.5f, -0.5f, 0.1f);
    const auto points = Points();
    ASSERT_EQ(points.size(), 11u);
    for (size_t k = 0; k < points.size(); ++k) {
        EXPECT_NEAR(points[k].x, 0.5f - 0.1f * static_cast<float>(k), 1e-5f) << k;
        ExpectImpedance(points[k], Model(E().m_fFrequency, points[k].x), 0.02, 2.0);
    }
    EXPECT_GT(std::hypot(points.front().re, points.front().im), 2.0f * std::hypot(points.back().re, points.back().im));
    // One upload of the one table, remembered as this run's kind.
    EXPECT_EQ(State().ac.uploads.size(), 1u);
    EXPECT_EQ(LastSineTableSet().kind, SineTableKind::ImpedanceTime);
}

TEST_F(ImpTimeTest, StaircasesThatCannotMoveStoreOnePoint)
{
    Start("r:1000");
    RunPotential(1000.0f, 0.2f, 0.2f, 0.1f);
    EXPECT_EQ(E().m_nPointCount, 1);
    RunPotential(1000.0f, 0.2f, -0.2f, 0.0f);
    EXPECT_EQ(E().m_nPointCount, 1);
}

TEST_F(ImpTimeTest, FullBufferEndsTheStaircaseNormally)
{
    Start("r:1000");
    E().m_nMaxPoints = 20; // ten points fit
    RunPotential(1000.0f, 0.5f, -0.5f, 0.01f);
    EXPECT_EQ(E().m_nPointCount, 10);
    const auto points = Points();
    for (const Stored& p : points) ExpectImpedance(p, {1000.0, 0.0}, 0.02, 2.0);
    EXPECT_FALSE(State().cellOn);
}

// Which band each frequency takes: the sums of a played table (command 53) after the upload
// step (command 67 asks which set the instrument holds) at 100 Hz and below, the generator's
// records (99 above 1 kHz, 100 in band 4) without it above.
TEST_F(ImpTimeTest, FrequenciesTakeTheirBands)
{
    struct Case {
        float hz;
        uint16_t command;
        bool upload;
    };
    const Case cases[] = {
        {100.0f, 53, true}, {100.01f, 100, false}, {10.01f, 53, true}, {10.0f, 53, true}, {20000.0f, 99, false}};
    Start("r:1000");
    for (const Case& c : cases) {
        const size_t measured = Count(c.command), asked = Count(67);
        RunTime(c.hz, 1.0f, 1.0f);
        EXPECT_EQ(E().m_nPointCount, 1) << c.hz;
        EXPECT_GT(Count(c.command), measured) << c.hz;
        EXPECT_EQ(Count(67) > asked, c.upload) << c.hz;
    }
}

TEST_F(ImpTimeTest, OneHundredTwentyHertzMovesToTheGeneratorKeepingBinTwentyFive)
{
    Start("r:1000");
    RunTime(120.0f, 1.0f, 1.0f);
    EXPECT_EQ(E().m_iFftBin, 25);
    // 25 x 5000 / 1024 = 122.0703125 Hz; the generator's step of 50 MHz / 2^28 gives 655 steps.
    EXPECT_NEAR(E().m_fFrequency, 655.0 * 50e6 / 268435456.0, 1e-3);
}

// 1 kohm at 0.01 V rms: index 4 predicted in bands 1 to 5, 5 in band 6; a manual setting of 6
// is index 5 throughout.
TEST_F(ImpTimeTest, SensitivityIndexByBandAutomaticAndManual)
{
    struct Case {
        float hz;
        int automatic;
    };
    const Case cases[] = {{200000.0f, 4}, {50000.0f, 4}, {5000.0f, 4}, {500.0f, 4}, {50.0f, 4}, {5.0f, 5}};
    Start("r:1000");
    for (const Case& c : cases) {
        RunTime(c.hz, 1.0f, 2.0f);
        EXPECT_EQ(E().m_nPointCount, 2) << c.hz;
        EXPECT_EQ(E().m_iSensIndex, c.automatic) << c.hz;
        RunTime(c.hz, 1.0f, 2.0f, 6);
        EXPECT_EQ(E().m_nPointCount, 2) << c.hz;
        EXPECT_EQ(E().m_iSensIndex, 5) << c.hz;
        for (const Stored& p : Points()) ExpectImpedance(p, {1000.0, 0.0}, 0.03, 2.0);
    }
}

// The one table of these runs is not the sweep's pair: a sweep at the same amplitude afterwards
// uploads its own tables.
TEST_F(ImpTimeTest, SweepAfterAStaircaseUploadsItsOwnTables)
{
    Start("r:1000");
    RunPotential(10.0f, 0.1f, 0.0f, 0.1f);
    const size_t after = State().ac.uploads.size();
    EXPECT_EQ(after, 1u);
    E().m_nTechnique = TECH_IMP;
    E().m_fImpFrequency[0] = 5.0f;
    E().m_fImpFrequency[1] = 10.0f;
    for (int b = 0; b < kSweepBands; ++b) E().m_nImpPointsPerDecade[b] = b == 5 ? 2 : 0;
    E().RunImpedance(nullptr);
    EXPECT_EQ(State().ac.uploads.size(), after + 2);
    EXPECT_GT(E().m_nPointCount, 0);
}

TEST_F(ImpTimeTest, SilentInstrumentEndsTheRunWithThePointsSoFar)
{
    Start("r:1000", 0.0, 4); // answers four measurements, then nothing
    RunTime(1000.0f, 1.0f, 100.0f);
    EXPECT_GE(E().m_nPointCount, 1);
    EXPECT_LT(E().m_nPointCount, 4);
    EXPECT_FALSE(State().cellOn);
}

// Run Experiment through the document: the executor, the run entry and the run.
TEST_F(ImpTimeTest, StaircaseThroughTheDocument)
{
    StartDocumentRun("r:1000");
    device_->onWrite = [this] { clock_.Advance(50); };
    g_appSettings.g_bSaveRetrieveData = 0;
    {
        CLbDoc doc;
        ASSERT_TRUE(PrepareDocument(doc));
        ParamSet& p = doc.m_presentParams;
        p.m_nTechnique = TECH_IMPE;
        p.m_fAmplitude = 0.01f;
        p.m_fFrequency = 1000.0f;
        p.m_fInitE = -0.2f;
        p.m_fFinalE = 0.2f;
        p.m_fIncrE = 0.1f;
        p.m_fQuietTime = 0.0f;
        InstallRunExecutor(doc);
        EXPECT_EQ(RunExperiment(doc), 1);
        const int n = doc.m_presentParams.m_nPointCount;
        ASSERT_EQ(n, 5);
        for (int i = 0; i < n; ++i) {
            EXPECT_NEAR(doc.m_pXRaw[i], -0.2f + 0.1f * static_cast<float>(i), 1e-5f) << i;
            EXPECT_NEAR(std::hypot(doc.m_pYRaw[i], doc.m_pYRaw[n + i]), 1000.0f, 20.0f) << i;
        }
        for (const auto& b : boxes_.boxes) ADD_FAILURE() << b.text;
    }
}

} // namespace
} // namespace qrx
