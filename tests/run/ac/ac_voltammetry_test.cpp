// AC voltammetry and FT AC voltammetry: the set-up arithmetic and the per-point answers as data,
// whole runs against the emulated AC cell (the table check and upload, the words that go out,
// the demodulated current against the cell's closed form, DC tracking, the bounded re-reads at
// full gain, refusals before anything is sent, a silent, vanished or babbling instrument) and
// runs started by Run Experiment on a document.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <string>
#include <vector>

#include "link/instr_command_code.h"
#include "run/ac/ac_measure_point.h"
#include "run/ac/ac_voltammetry.h"
#include "run/document_run_fixture.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

using test::Eventually;

constexpr double kPi = 3.14159265358979323846;

// ---- data ---------------------------------------------------------------------------------------

TEST(AcvData, TablePointsWindowsAndTiming)
{
    struct Case {
        int technique;
        float hz, period;
        int points, window, word322, perPeriod, cycles, dropFirst, summed;
        float raisedPeriod;
    };
    const Case cases[] = {
        // 10 Hz: the long table; 10.5 Hz the short one.
        {TECH_ACV, 10.0f, 0.5f, 5000, 1250, 517, 1000, 4, 0, 4, 0.5f},
        {TECH_ACV, 10.5f, 0.5f, 500, 125, 517, 100, 4, 0, 4, 0.5f},
        // The second harmonic: twice the entries, windows of an eighth.
        {TECH_SHACV, 10.0f, 0.5f, 10000, 1250, 517, 2000, 4, 0, 4, 0.5f},
        {TECH_SHACV, 50.0f, 0.5f, 1000, 125, 517, 200, 22, 1, 21, 0.5f},
        // 1 s at 25 Hz: 23 periods, the first left out of the sums.
        {TECH_ACV, 25.0f, 1.0f, 500, 125, 517, 100, 23, 1, 22, 1.0f},
        // 0.5 Hz for 1 s: no whole period fits; one, and the period raised to 2 + 0.05 s.
        {TECH_ACV, 0.5f, 1.0f, 5000, 1250, 258, 2500, 1, 0, 1, 2.05f},
        // Below 5.001 Hz a conversion every 2 entries.
        {TECH_ACV, 5.0f, 1.0f, 5000, 1250, 258, 2500, 4, 0, 4, 1.0f},
        {TECH_ACV, 5.002f, 1.0f, 5000, 1250, 517, 1000, 4, 0, 4, 1.0f},
        // At most 65536 conversions a point: 65536 / 100 = 655 periods at 1 kHz over 10 s.
        {TECH_ACV, 1000.0f, 10.0f, 500, 125, 517, 100, 655, 1, 654, 10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.technique) + " at " + std::to_string(c.hz));
        const AcvTiming t = PlanAcvTiming(c.technique, c.hz, c.period);
        EXPECT_FALSE(t.refused);
        EXPECT_EQ(AcvTablePoints(c.technique, c.hz), c.points);
        EXPECT_EQ(t.points, c.points);
        EXPECT_EQ(t.window, c.window);
        EXPECT_EQ(t.word322, c.word322);
        EXPECT_EQ(t.perPeriod, c.perPeriod);
        EXPECT_EQ(t.cycles, c.cycles);
        EXPECT_EQ(t.dropFirst, c.dropFirst);
        EXPECT_EQ(t.summed, c.summed);
        EXPECT_EQ(t.conversions, c.perPeriod * c.summed);
        EXPECT_NEAR(t.period, c.raisedPeriod, 1e-5f);
        EXPECT_NEAR(t.hz, c.hz, c.hz * 0.015f);
    }
    // The instrument paces up to 10 kHz; beyond (or a frequency that is none) the run is refused.
    EXPECT_FALSE(PlanAcvTiming(TECH_ACV, 10000.0f, 1.0f).refused);
    EXPECT_TRUE(PlanAcvTiming(TECH_ACV, 10000.002f, 1.0f).refused);
    EXPECT_TRUE(PlanAcvTiming(TECH_ACV, 20000.0f, 1.0f).refused);
    EXPECT_TRUE(PlanAcvTiming(TECH_ACV, 0.0f, 1.0f).refused);
    EXPECT_TRUE(PlanAcvTiming(TECH_ACV, NAN, 1.0f).refused);
}

TEST(AcvData, TablesAndCheckCodes)
{
    // Entry 0 and P/2 at mid-scale, P/4 the positive peak: 0.01 V over 1e-5 V steps is 1000 counts.
    EXPECT_EQ(AcvTableEntry(0.01f, 0, 5000, 1e-5f), 32768);
    EXPECT_EQ(AcvTableEntry(0.01f, 1250, 5000, 1e-5f), 33768);
    EXPECT_NEAR(AcvTableEntry(0.01f, 2500, 5000, 1e-5f), 32768, 1);
    EXPECT_EQ(AcvTableEntry(0.01f, 3750, 5000, 1e-5f), 31768);
    // A downward scan plays the sine upside down.
    EXPECT_EQ(AcvTableEntry(-0.01f, 1250, 5000, 1e-5f), 31768);
    // Beyond the DAC's span the entries stay at its ends.
    EXPECT_EQ(AcvTableEntry(1.0f, 1250, 5000, 1e-6f), 65535);
    EXPECT_EQ(AcvTableEntry(-1.0f, 1250, 5000, 1e-6f), 0);
    // Check codes: a x 10000 + 0.1 (FT: a x 20000 + 0.1), truncated toward zero.
    EXPECT_EQ(AcvTableCode(0.025f), 250);
    EXPECT_EQ(AcvTableCode(-0.025f), -249);
    EXPECT_EQ(FtacvTableCode(0.06f), 1200);

    struct Dec {
        float perSine;
        int d, w318, w319;
    };
    const Dec decs[] = {{4, 128, 64, 7}, {8, 64, 32, 6}, {16, 32, 16, 5}, {32, 16, 8, 4}, {64, 8, 4, 3},
                        {128, 4, 2, 2},  {256, 2, 1, 1}, {100, 0, 0, 0},  {512, 0, 0, 0}};
    for (const Dec& c : decs) {
        const FtacvDecimation d = FtacvDecimationOf(c.perSine);
        EXPECT_EQ(d.d, c.d) << c.perSine;
        EXPECT_EQ(d.word318, c.w318) << c.perSine;
        EXPECT_EQ(d.word319, c.w319) << c.perSine;
    }
}

TEST(AcvData, TrackingAndAutomaticSensitivityAnswers)
{
    struct Track {
        float fMax, fMin;
        bool autoSens;
        int answer;
    };
    const Track tracks[] = {
        {0.9f, -0.9f, true, 0}, {3.5f, 2.5f, true, 1},   {3.5f, 2.5f, false, 0}, {9.4f, -9.4f, true, 1},
        {9.5f, 0.0f, true, 2},  {0.0f, -9.5f, false, 2}, {1.0f, 0.0f, false, 0}, {12.0f, 11.0f, true, 2},
    };
    for (const Track& c : tracks)
        EXPECT_EQ(AcvTrackingAnswer(c.fMax, c.fMin, c.autoSens), c.answer) << c.fMax << " " << c.fMin;

    struct Sens {
        float fMax, fMin;
        int n;
        bool tenVolt, lowered;
        int changes, step;
    };
    const Sens sens[] = {
        {9.9f, -9.9f, 0, true, false, 0, 0},   // overflowing at the least sensitive index: accepted
        {9.9f, -9.9f, 3, true, false, 0, -1},  // overflowing: lower
        {0.3f, -0.3f, 0, true, false, 0, 0},   // at n = 0 the limits are 9.8 / 40 and 0.6 / 40
        {0.4f, -0.4f, 1, true, false, 0, 0},   // at n = 1 the lower limit is 0.3 V
        {0.3f, -0.3f, 1, true, false, 0, 1},   //
        {4.95f, -4.0f, 1, true, false, 0, -1}, // ... and the upper 4.9 V
        {0.5f, -0.5f, 3, true, false, 0, 1},   // weak: raise
        {0.5f, -0.5f, 3, true, true, 0, 0},    // never again after a lowering in the run
        {0.5f, -0.5f, 3, true, false, 6, 0},   // six changes for one point are enough
        {0.5f, -0.5f, 9, true, false, 0, 0},   // the most sensitive index the search raises to
        {0.5f, -0.5f, 3, false, false, 0, 0},  // the 2.5 V range's lower limit is 0.15 V
        {0.1f, -0.1f, 3, false, false, 0, 1},  //
        {5.0f, -0.5f, 3, true, false, 0, 0},   // within the limits
    };
    for (const Sens& c : sens)
        EXPECT_EQ(AcvAutoSensStep(c.fMax, c.fMin, c.n, 9.8f, c.tenVolt, c.lowered, c.changes), c.step)
            << c.fMax << " n=" << c.n;
}

// ---- against the emulator ----------------------------------------------------------------------

class AcvRunTest : public test::DocumentRunTest<> {
protected:
    void SetUp() override
    {
        DocumentRunTest::SetUp();
        if (HasFatalFailure()) return;
        ForgetSineTableSet();
        g_appSettings.g_bSaveRetrieveData = 0;
        g_appSettings.g_bCheckConnection = 0;
    }
    void TearDown() override
    {
        ForgetSineTableSet();
        DocumentRunTest::TearDown();
    }
    void Start(const std::string& cell, double dcOffset = 0.0, bool overload = false, double timeScale = 1e6,
               bool stepped = false)
    {
        emulator::EmulatorOptions o;
        o.hasRestPotential = true;
        o.timeScale = timeScale;
        o.ac.cell.spec = cell;
        if (stepped) StartSteppedInstrument(o);
        else StartInstrument(o);
        OnInstrument(1, [dcOffset, overload](emulator::Instrument& i) {
            i.State().ac.uploadGapMs = 1e15; // a busy machine must not cut an upload
            i.State().ac.dcOffsetVolts = dcOffset;
            i.State().ac.overload = overload;
            return 0;
        });
    }
    std::unique_ptr<CRunEngine> Engine(int technique, float hz, float amplitude, float init, float fin, float incr,
                                       float period)
    {
        auto e = std::make_unique<CRunEngine>();
        e->m_nTechnique = technique;
        e->m_nModel = kModelNumberSm00;
        e->m_link.m_nModel = kModelNumberSm00;
        e->m_fFrequency = hz;
        e->m_fAmplitude = amplitude;
        e->m_fInitE = init;
        e->m_fFinalE = fin;
        e->m_fHighE = std::max(init, fin);
        e->m_fLowE = std::min(init, fin);
        e->m_fIncrE = incr;
        e->m_fPeriod = period;
        e->m_fQuietTime = 0.0f;
        e->m_nDropCount = 0;
        e->m_bCheckConnection = 0;
        e->m_nSensIndex = 5; // 1e-6 A/V
        return e;
    }
    emulator::InstrumentState State()
    {
        EXPECT_TRUE(Eventually([&] { return test::EmulatorSettled(Emu(1), *device_); }));
        return OnInstrument(1, [](emulator::Instrument& i) { return i.State(); });
    }
    std::vector<emulator::ReceivedFrame> FramesOf(uint16_t code)
    {
        EXPECT_TRUE(Eventually([&] { return test::EmulatorSettled(Emu(1), *device_); }));
        return OnInstrument(1, [code](emulator::Instrument& i) {
            std::vector<emulator::ReceivedFrame> out;
            for (const auto& f : i.Frames())
                if (f.code == code) out.push_back(f);
            return out;
        });
    }
    std::complex<double> Admittance(double hz)
    {
        return 1.0 /
               OnInstrument(1, [hz](emulator::Instrument& i) { return i.State().ac.cell.ImpedanceAt(hz, 0.0, 0.0); });
    }
    std::string LastBox() const { return boxes_.boxes.empty() ? "" : boxes_.boxes.back().text; }
};

// The table goes out once per amplitude, direction and length; the instrument's check code of
// a downward scan (negative) is compared in its 16-bit form.
TEST_F(AcvRunTest, TableGoesOutOncePerAmplitudeDirectionAndLength)
{
    Start("r:1000");
    struct Step {
        float hz, init, fin;
        size_t newUploads;
        int count;
    };
    const Step steps[] = {
        {10.0f, 0.0f, 0.02f, 2, 5100}, // 5000 entries and 100 more, then the four flat words
        {10.0f, 0.0f, 0.02f, 0, 0},    // held
        {10.0f, 0.02f, 0.0f, 2, 5100}, // downward: the sine upside down
        {10.0f, 0.02f, 0.0f, 0, 0},    // held, although its code is negative
        {10.5f, 0.02f, 0.0f, 2, 600},  // same amplitude, a table of 500
    };
    size_t uploads = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.hz) + " from " + std::to_string(s.init));
        auto e = Engine(TECH_ACV, s.hz, 0.025f, s.init, s.fin, 0.01f, 0.5f);
        EXPECT_EQ(e->Run(nullptr), 1);
        EXPECT_EQ(e->m_nPointCount, 2);
        const auto st = State();
        ASSERT_EQ(st.ac.uploads.size(), uploads + s.newUploads);
        if (s.newUploads) {
            EXPECT_EQ(st.ac.uploads[uploads].count, s.count);
            EXPECT_EQ(st.ac.uploads[uploads].address, 0);
            EXPECT_EQ(st.ac.uploads[uploads + 1].count, 4);
            EXPECT_EQ(st.ac.uploads[uploads + 1].address, 32766);
            const int code = s.fin < s.init ? -249 : 250;
            EXPECT_EQ(st.ac.heldCode, static_cast<uint16_t>(code));
        }
        uploads = st.ac.uploads.size();
        const auto starts = FramesOf(CMD_RUN_ACV);
        ASSERT_FALSE(starts.empty());
        EXPECT_EQ(starts.back().words[17], s.hz <= 10.0f ? 5000 : 500);
    }
}

// A series RC cell at 10 Hz: every point's in-phase and out-of-phase current within 2 % of the
// cell's admittance Y = G + jB. Over the four quarters of a period a sine of peak A averages
// +-2A/pi, so the demodulated in-phase current is 2/pi a G and the out-of-phase one 2/pi a B.
TEST_F(AcvRunTest, RcCellInPhaseAndQuadratureWithinTwoPercent)
{
    Start("rc:1000,1e-5");
    const float a = 0.01f;
    auto e = Engine(TECH_ACV, 10.0f, a, 0.0f, 0.1f, 0.02f, 0.5f);
    ASSERT_EQ(e->Run(nullptr), 1);
    const int n = e->m_nPointCount;
    ASSERT_EQ(n, 5);
    const std::complex<double> y = Admittance(10.0);
    const double inPhase = 2.0 / kPi * a * y.real(), quadrature = 2.0 / kPi * a * y.imag();
    const float* X = e->XBuffer();
    const float* Y = e->YBuffer();
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(X[i], 0.02f * static_cast<float>(i + 1), 1e-5f);
        // The document's layout: X three times, total, in-phase and out-of-phase one behind another.
        EXPECT_EQ(X[n + i], X[i]);
        EXPECT_EQ(X[2 * n + i], X[i]);
        EXPECT_NEAR(Y[n + i] / inPhase, 1.0, 0.02);
        EXPECT_NEAR(Y[2 * n + i] / quadrature, 1.0, 0.02);
        EXPECT_NEAR(Y[i], std::hypot(Y[n + i], Y[2 * n + i]), 1e-3 * Y[i]);
    }
    // The words of the run: the long table with a conversion every 5 entries, four windows of a
    // quarter, 4 periods a point (trunc(0.45 x 10)), all summed.
    const auto start = FramesOf(CMD_RUN_ACV).back().words;
    EXPECT_EQ(start[17], 5000); // P
    EXPECT_EQ(start[18], 4000); // conversions a point
    EXPECT_EQ(start[19], 0);    // no automatic sensitivity
    EXPECT_EQ(start[20], 0);    // no period left out
    EXPECT_EQ(start[15], 5);    // points
    for (int k = 0; k < 4; ++k) EXPECT_EQ(start[29 + k], 1250 * (k + 1));
    EXPECT_EQ(start[33], 517);
    EXPECT_EQ(start[35], 1000);
    EXPECT_EQ(e->m_fSegments, 4.0f);
    EXPECT_FALSE(State().cellOn);
    EXPECT_TRUE(boxes_.boxes.empty());
}

// The timing words at 25 Hz over 1 s, the raised period at 0.5 Hz, and the second harmonic's
// eighth windows and tenth Y range.
TEST_F(AcvRunTest, TimingWordsOfLongAndShortPeriods)
{
    Start("r:1000");
    auto e = Engine(TECH_ACV, 25.0f, 0.01f, 0.0f, 0.01f, 0.01f, 1.0f);
    e->m_nGainMode = 1; // the option mode the run was set up with
    ASSERT_EQ(e->Run(nullptr), 1);
    EXPECT_EQ(e->m_nPointCount, 1);
    // The instrument's raw option byte (255: none fitted) was asked for, and left the mode alone.
    EXPECT_EQ(e->m_nGainMode, 1);
    EXPECT_EQ(e->m_fSegments, 23.0f);
    EXPECT_EQ(e->m_block.I(296), 1);
    EXPECT_EQ(e->m_block.F(465), 22.0f);
    EXPECT_EQ(FramesOf(CMD_RUN_ACV).back().words[18], 2200);
    const float firstRange = e->m_block.F(463);

    e = Engine(TECH_ACV, 0.5f, 0.01f, 0.0f, 0.01f, 0.01f, 1.0f);
    e->m_bCheckConnection = 0;
    ASSERT_EQ(e->Run(nullptr), 1);
    EXPECT_EQ(e->m_nPointCount, 1);
    EXPECT_EQ(e->m_fSegments, 1.0f);
    // The run entry raised the period to 1 / f + 0.1 before the loop: one period fits.
    EXPECT_NEAR(e->m_fPeriod, 2.1f, 1e-5f);

    e = Engine(TECH_SHACV, 25.0f, 0.01f, 0.0f, 0.01f, 0.01f, 1.0f);
    ASSERT_EQ(e->Run(nullptr), 1);
    const auto words = FramesOf(CMD_RUN_ACV).back().words;
    EXPECT_EQ(words[17], 1000);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(words[29 + k], 125 * (k + 1));
    EXPECT_FLOAT_EQ(e->m_block.F(463), firstRange / 10.0f);
}

// A DC level of 3 V on the converter's output with an AC swing of +-2 V: with automatic
// sensitivity DC tracking moves the bias down by the level (answer 1); without it the same
// signal needs nothing (answer 0). The bias is seen while the run paces its points (the
// teardown puts it back to 0).
TEST_F(AcvRunTest, DcTrackingLowersTheBiasByTheLevelOnlyWithAutomaticSensitivity)
{
    Start("r:100", 3.0);
    for (int autoSens = 1; autoSens >= 0; --autoSens) {
        SCOPED_TRACE(autoSens);
        auto e = Engine(TECH_ACV, 10.0f, 0.2f, 0.0f, 0.05f, 0.01f, 0.5f);
        e->m_nBiasDcMode = 3;
        e->m_bAutoSens = autoSens;
        e->m_nSensIndex = 2; // 1e-3 A/V: 2 mA peak through 100 ohm is 2 V
        CRunEngine* run = e.get();
        auto seen = std::make_shared<std::vector<float>>();
        platform::SetEventPump([run, seen] {
            if (run->m_nPointCount >= 1 && seen->size() < 1000) seen->push_back(run->m_block.F(462));
        });
        ASSERT_EQ(e->Run(nullptr), 1);
        platform::SetEventPump({});
        EXPECT_EQ(e->m_nPointCount, 5);
        ASSERT_FALSE(seen->empty());
        for (float bias : *seen) {
            if (autoSens) EXPECT_NEAR(bias, -3.0f, 0.05f);
            else EXPECT_EQ(bias, 0.0f);
        }
        EXPECT_EQ(e->m_bBiasDcTrack, 1);
        // The bias is back at zero after the run.
        EXPECT_EQ(State().iBiasCode, 32768);
    }
}

// An instrument whose converter stays overloaded: the tracking adds the two gain stages it may
// (two re-reads), then re-reads at full gain eight times and accepts the point with its overflow
// text; every later point gets its eight re-reads. 3 points: 11 + 9 + 9 measurements.
TEST_F(AcvRunTest, FullGainRereadsEndAfterEight)
{
    Start("r:1000", 0.0, true);
    auto e = Engine(TECH_ACV, 10.0f, 0.01f, 0.0f, 0.03f, 0.01f, 0.5f);
    e->m_nBiasDcMode = 3;
    const int before = State().ac.measurements;
    ASSERT_EQ(e->Run(nullptr), 1);
    EXPECT_EQ(e->m_nPointCount, 3);
    EXPECT_EQ(State().ac.measurements - before, 29);
    EXPECT_EQ(e->m_block.I(215), 1);
    EXPECT_EQ(e->m_block.I(214), 1);
    EXPECT_EQ(e->m_block.I(173), 1); // overflow reported
    EXPECT_EQ(boxes_.beeps, 1);
    for (int i = 0; i < 3 * e->m_nPointCount; ++i) EXPECT_TRUE(std::isfinite(e->YBuffer()[i])) << i;
}

// Automatic sensitivity on a weak signal: 0.1 uA peak through 100 kOhm starts at index 3
// (0.1 mV at the converter) and is raised one decade a measurement until the converter sees
// more than 0.6 V (index 7: 1 V); every point is then within 2 % of the cell.
TEST_F(AcvRunTest, AutomaticSensitivityRaisesAWeakSignalToItsDecade)
{
    Start("r:100000");
    auto e = Engine(TECH_ACV, 10.0f, 0.01f, 0.0f, 0.03f, 0.01f, 0.5f);
    e->m_bAutoSens = 1;
    const int before = State().ac.measurements;
    ASSERT_EQ(e->Run(nullptr), 1);
    ASSERT_EQ(e->m_nPointCount, 3);
    // Four raises for the first point, none after.
    EXPECT_EQ(State().ac.measurements - before, 5 + 1 + 1);
    const double inPhase = 2.0 / kPi * 0.01 / 100000.0;
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(e->YBuffer()[3 + i] / inPhase, 1.0, 0.02) << i;
        EXPECT_NEAR(e->YBuffer()[6 + i], 0.0, 0.02 * inPhase) << i;
    }
    EXPECT_NE(e->m_szStatus.find("AutoSens = 1e-007"), std::string::npos) << e->m_szStatus;
}

// The pacing wait keeps the window alive: a Stop pressed while it waits out a 20 s period ends
// the run at once with the point measured.
TEST_F(AcvRunTest, StopDuringThePacingWaitEndsTheRunAtOnce)
{
    Start("r:1000");
    auto e = Engine(TECH_ACV, 10.0f, 0.01f, 0.0f, 0.03f, 0.01f, 20.0f);
    CRunEngine* run = e.get();
    const uint32_t t0 = clock_.Now();
    platform::SetEventPump([this, run, t0] {
        if (run->m_dwStartTick != 0 && clock_.Now() - t0 > 1000 && run->m_nPointCount == 0) g_bStopRequest = 1;
    });
    e->Run(nullptr);
    platform::SetEventPump({});
    EXPECT_EQ(e->m_nPointCount, 1);
    EXPECT_LT(clock_.Now() - t0, 10000u);
    EXPECT_EQ(e->m_block.I(172), 1);
}

// Pause after the first point and Resume a moment later: the instrument, which may already wait
// for the next point's answers, holds the run, and the run goes on to its end with every point
// as the cell gives it.
TEST_F(AcvRunTest, PauseAndResumeBetweenPoints)
{
    Start("rc:1000,1e-5");
    auto e = Engine(TECH_ACV, 10.0f, 0.01f, 0.0f, 0.04f, 0.01f, 0.5f);
    CRunEngine* run = e.get();
    auto pumps = std::make_shared<int>(0);
    platform::SetEventPump([run, pumps] {
        if (run->m_nPointCount == 1 && *pumps == 0) g_bPaused = 1;
        if (g_bPaused && ++*pumps > 50) g_bPaused = 0;
    });
    ASSERT_EQ(e->Run(nullptr), 1);
    platform::SetEventPump({});
    EXPECT_GT(*pumps, 50);
    EXPECT_TRUE(boxes_.boxes.empty());
    EXPECT_EQ(e->m_bLinkLost, 0);
    ASSERT_EQ(e->m_nPointCount, 4);
    const double inPhase = 2.0 / kPi * 0.01 * Admittance(10.0).real();
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(e->YBuffer()[4 + i] / inPhase, 1.0, 0.02) << i;
    const auto st = State();
    EXPECT_FALSE(st.paused);
}

// Refusals come before the loop sends anything: a frequency beyond 10 kHz, and more points than
// a third of the buffers hold (FT: than the buffers hold).
TEST_F(AcvRunTest, RefusalsBeforeAnythingIsSent)
{
    Start("r:1000");
    auto e = Engine(TECH_ACV, 10001.0f, 0.01f, 0.0f, 0.02f, 0.01f, 0.5f);
    e->Run(nullptr);
    EXPECT_EQ(LastBox(), "Frequency should be above 0 and at most 10000 Hz for A.C. voltammetry.");

    e = Engine(TECH_ACV, 10.0f, 0.01f, 0.0f, 0.2f, 0.01f, 0.5f);
    e->m_nMaxPoints = 59; // 19 points fit, 20 are asked for
    e->Run(nullptr);
    EXPECT_EQ(LastBox(), "Not enough memory for data.");

    e = Engine(TECH_FTACV, 10.0f, 0.01f, 0.0f, 0.2f, 0.01f, 0.5f);
    e->m_fRunTimeParam = 128.0f;
    e->m_fTotalPoints = 1025.0f;
    e->m_fSegments = 1.0f;
    e->m_nMaxPoints = 1024;
    e->Run(nullptr);
    EXPECT_EQ(LastBox(), "Not enough memory for data.");
    EXPECT_EQ(boxes_.boxes.size(), 3u);
    EXPECT_TRUE(FramesOf(67).empty());
    EXPECT_TRUE(FramesOf(CMD_LOAD_SINE_TABLE).empty());
    EXPECT_TRUE(FramesOf(CMD_RUN_ACV).empty());
    EXPECT_TRUE(FramesOf(CMD_RUN_FTACV).empty());
}

// FT AC voltammetry with 128 points a sine: a conversion every D = 4 entries of the 512-entry
// table, each the current of the RC cell at its phase; the table of 612 entries and the two flat
// words; 8192 points on one segment ask for 64 table passes of D.
TEST_F(AcvRunTest, FtacvStoresTheRawCurrentOfEveryConversion)
{
    Start("rc:1000,1e-6");
    const float a = 0.05f, hz = 100.0f;
    auto e = Engine(TECH_FTACV, hz, a, 0.0f, 0.2f, 0.01f, 0.5f);
    e->m_fRunTimeParam = 128.0f;
    e->m_fTotalPoints = 1024.0f;
    e->m_fSegments = 1.0f;
    e->m_nSensIndex = 4; // 1e-5 A/V
    ASSERT_EQ(e->Run(nullptr), 1);
    const int n = e->m_nPointCount;
    ASSERT_EQ(n, 1024);
    auto words = FramesOf(CMD_RUN_FTACV).back().words;
    EXPECT_EQ(words[29], 2);
    EXPECT_EQ(words[30], 2);
    EXPECT_EQ(words[17], 512);
    EXPECT_EQ(words[18], (1024 / 512) * 4);
    const auto st = State();
    ASSERT_EQ(st.ac.uploads.size(), 2u);
    EXPECT_EQ(st.ac.uploads[0].count, 612);
    EXPECT_EQ(st.ac.uploads[1].count, 2);
    EXPECT_EQ(st.ac.uploads[1].address, 65535);
    EXPECT_EQ(st.ac.heldCode, 1000);

    const std::complex<double> y = Admittance(hz);
    const double peak = a * std::abs(y);
    const float step = 0.2f / 1024.0f;
    for (int i = 0; i < n; i += 37) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(e->XBuffer()[i], static_cast<float>(i) * step, 1e-5f);
        // The conversion in the middle of entry 4i: i(t) = a (G sin + B cos); stored with its sign
        // turned, as the converter sees it.
        const double theta = 2.0 * kPi * (4.0 * i + 0.5) / 512.0;
        const double current = a * (y.real() * std::sin(theta) + y.imag() * std::cos(theta));
        EXPECT_NEAR(e->YBuffer()[i], -current, 0.02 * peak);
    }

    e = Engine(TECH_FTACV, 1000.0f, a, 0.0f, 0.2f, 0.01f, 0.5f);
    e->m_fRunTimeParam = 128.0f;
    e->m_fTotalPoints = 8192.0f;
    e->m_fSegments = 1.0f;
    ASSERT_EQ(e->Run(nullptr), 1);
    EXPECT_EQ(e->m_nPointCount, 8192);
    EXPECT_EQ(e->m_block.I(294), 64);
    EXPECT_EQ(FramesOf(CMD_LOAD_SINE_TABLE).size(), 2u); // the table was held
}

// Silence, a hang-up and garbage in the middle of the data end each loop within its deadline
// with the points so far.
TEST_F(AcvRunTest, SilenceHangUpAndGarbageEndEachLoopWithItsPoints)
{
    const char* kFaults[] = {"silent", "hang-up", "garbage"};
    for (int fault = 0; fault < 3; ++fault) {
        for (int loop = 0; loop < 2; ++loop) {
            SCOPED_TRACE(std::string(kFaults[fault]) + (loop ? " FTACV" : " ACV"));
            for (auto& [port, emu] : emus_) emu->Stop();
            emus_.clear();
            if (g_hComPort) g_hComPort->Close();
            ForgetSineTableSet();
            // In step with the program's clock, so the fault lands inside the stream however
            // late the machine runs either side (FT AC voltammetry streams on its own).
            Start("r:1000", 0.0, false, loop == 0 ? 1e6 : 10.0, true);
            std::unique_ptr<CRunEngine> e;
            if (loop == 0) {
                e = Engine(TECH_ACV, 100.0f, 0.01f, 0.0f, 0.5f, 0.01f, 0.2f);
                e->m_nBiasDcMode = 3;
                e->m_bAutoSens = 1;
            } else {
                e = Engine(TECH_FTACV, 1.0f, 0.01f, 0.0f, 0.2f, 0.01f, 0.5f);
                e->m_fRunTimeParam = 128.0f;
                e->m_fTotalPoints = 512.0f;
                e->m_fSegments = 2.0f;
            }
            CRunEngine* run = e.get();
            auto armed = std::make_shared<bool>(false);
            platform::SetEventPump([this, run, fault, armed] {
                if (*armed || run->m_nPointCount < 12) return;
                *armed = true;
                const long sent = static_cast<long>(Emu(1).Counts().sent) + 23;
                if (fault == 0) Emu(1).SetStreamSilentAfter(sent);
                else if (fault == 1) Emu(1).SetStreamHangupAfter(sent);
                else Emu(1).SetStreamGarbageAfter(sent);
            });
            const uint32_t t0 = clock_.Now();
            e->Run(nullptr);
            platform::SetEventPump({});
            EXPECT_TRUE(*armed);
            EXPECT_LT(clock_.Now() - t0, 200000u);
            EXPECT_GE(e->m_nPointCount, 12);
            const int stored = loop == 0 ? 3 * e->m_nPointCount : e->m_nPointCount;
            for (int k = 0; k < stored; ++k) ASSERT_TRUE(std::isfinite(e->YBuffer()[k])) << k;
            if (fault < 2) {
                EXPECT_EQ(e->m_bLinkLost, 1);
            }
            ClearRunControlFlags();
            boxes_.boxes.clear();
        }
    }
}

// Run Experiment on a document: the executor, the run entry and the loops.
TEST_F(AcvRunTest, RunsThroughTheDocument)
{
    Start("rc:1000,1e-5");
    ParamSet& p = doc_->m_presentParams;
    p.m_nTechnique = TECH_ACV;
    p.m_fInitE = 0.1f;
    p.m_fFinalE = -0.1f;
    p.m_fIncrE = 0.02f;
    p.m_fAmplitude = 0.01f;
    p.m_fFrequency = 10.0f;
    p.m_fPulsePeriod = 0.5f;
    p.m_fQuietTime = 0.0f;
    p.m_nSensIndex = 5;
    p.m_bAutoSensitivity = 0;
    ASSERT_EQ(RunOnce(), 1);
    int n = p.m_nPointCount;
    ASSERT_EQ(n, 10);
    const std::complex<double> y = Admittance(10.0);
    for (int i = 0; i < n; ++i) {
        EXPECT_NEAR(doc_->m_pXRaw[i], 0.1f - 0.02f * static_cast<float>(i + 1), 1e-5f) << i;
        EXPECT_EQ(doc_->m_pXRaw[2 * n + i], doc_->m_pXRaw[i]);
        EXPECT_NEAR(doc_->m_pYRaw[n + i] / (2.0 / kPi * 0.01 * y.real()), 1.0, 0.02) << i;
    }
    EXPECT_TRUE(boxes_.boxes.empty());

    p.m_nTechnique = TECH_FTACV;
    p.m_fInitE = 0.0f;
    p.m_fFinalE = 0.2f;
    p.m_fAmplitude = 0.02f;
    p.m_fFrequency = 100.0f;
    p.m_fRunTime = 64.0f;    // points a sine
    p.m_fTolerance = 512.0f; // points
    p.m_fSegments = 2.0f;
    ASSERT_EQ(RunOnce(), 1);
    n = p.m_nPointCount;
    ASSERT_EQ(n, 512);
    // Two segments: up to Final E at the middle point, then back.
    EXPECT_NEAR(doc_->m_pXRaw[256], 0.2f, 1e-5f);
    EXPECT_NEAR(doc_->m_pXRaw[511], 0.2f - 255.0f * 0.2f * 2.0f / 512.0f, 1e-5f);
    EXPECT_TRUE(boxes_.boxes.empty());
}

} // namespace
} // namespace qrx
