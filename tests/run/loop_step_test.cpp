// Tafel, pulse, staircase and square wave voltammetry against the emulated instrument (a
// resistor, or a resistor with a redox couple at 0.1 V as the cell), and their set-up rules
// without an instrument: point counts, increments, data modes, sum counts, the point budget,
// the refusal of counts the buffers cannot hold, and an instrument that fails mid-run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "document/lb_doc.h"
#include "link/calibration_values.h"
#include "link/emulator_ports.h"
#include "link/instr_command_code.h"
#include "link/serial_link.h"
#include "platform/ui/message_box.h"
#include "run/run_dispatch.h"
#include "run/run_engine.h"
#include "run/run_entry.h"
#include "run/run_messages.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

using test::Eventually;

// Cell resistance behind the expected currents: 0.05 V across it is 5e-6 A, about 160 converter
// steps, so a point that is one step off still stays within a tolerance of kStep.
constexpr double kOhm = 10000.0;
// One converter step at 1e-4 A/V.
constexpr double kStep = 10.0 / 32768.0 * 1e-4;
// Potential of the redox couple handed to the emulator, and so the place where the peak tests
// expect the largest current.
constexpr double kE0 = 0.1;

// Answers a message box with Ok at once, so a run that shows one goes on without a user, and keeps
// the request so that a test can check its text or that no box came up.
class Boxes : public platform::MessageBoxHost {
public:
    platform::MbResult Show(const platform::MessageBoxRequest& r) override
    {
        boxes.push_back(r);
        return platform::MbResult::Ok;
    }
    void Beep() override { ++beeps; }
    std::vector<platform::MessageBoxRequest> boxes;
    int beeps = 0;
};

// A 16.16 increment of 0.1 mV DAC steps back in volts.
double IncrementVolts(const ParamBlock& b, int lo, int hi)
{
    // The low word is masked so that a negative value in it cannot spill into the high word, and
    // the shift is done unsigned; the cast back to a signed type restores the sign. For -0.04 V
    // the two words join to -400 x 65536, which the next line turns into -400 steps of 0.1 mV.
    const auto c =
        static_cast<int32_t>((static_cast<uint32_t>(b.I(hi)) << 16) | (static_cast<uint32_t>(b.I(lo)) & 0xFFFF));
    return static_cast<double>(c) / 65536.0 * 0.0001;
}

// Runs an engine against an emulated instrument on port 1. A test calls Begin for the cell, takes
// an engine with working parameters from Engine, changes what its case needs and then runs it.
// Afterwards it compares the buffers with Ohm's law or the couple's potential, and the frames the
// instrument received with the expected DAC codes. The calibration offset, the data length and the
// port speed are globals that outlive a test, so SetUp saves them and TearDown puts them back.
class LoopStepTest : public test::EmulatorPortsTest {
protected:
    void SetUp() override
    {
        EmulatorPortsTest::SetUp();
        ClearRunControlFlags();
        platform::SetMessageBoxHost(&boxes_);
        savedOffset_ = g_fAdcOffset[0];
        savedLength_ = g_nDataLength;
        savedFast_ = g_bFastComPort;
        g_fAdcOffset[0] = 1e-7f; // a calibration is loaded: no calibration read
        g_bInstrumentInfoRead = 0;
        g_strInstrumentInfo.clear();
        RegisterBuiltInRunLoops();
    }
    void TearDown() override
    {
        // The pumps set by the tests hold references to local variables and engines. Clearing the
        // pump here also covers a test that an ASSERT ended early, before a later run could call
        // into objects that are gone.
        platform::SetEventPump({});
        // The host is a member of this fixture, so the global pointer to it has to go before the
        // fixture does.
        platform::SetMessageBoxHost(nullptr);
        g_fAdcOffset[0] = savedOffset_;
        g_nDataLength = savedLength_;
        g_bFastComPort = savedFast_;
        g_bInstrumentInfoRead = 0;
        g_strInstrumentInfo.clear();
        ClearRunControlFlags();
        EmulatorPortsTest::TearDown();
    }
    // The emulator with a 10 kOhm resistor, with the couple at 0.1 V beside it when `couple`.
    void Begin(bool couple = false, double scale = 200.0)
    {
        emulator::EmulatorOptions o;
        o.timeScale = scale;
        o.cell.resistorOnly = true;
        // With the couple present the resistor is raised to 10 MOhm. At 0.1 V it then adds only
        // 1e-8 A, less than one converter step of about 3e-8 A, so the peak belongs to the couple
        // alone.
        o.cell.ru = couple ? 1e7 : kOhm;
        if (couple) o.cell.chemistry = emulator::NernstCouple(kE0); // A + e = B, A at 1 mM
        // Setting this environment variable gives the emulator a log path, for following the
        // exchange when a test fails.
        if (const char* log = std::getenv("QRX_DEBUG_LOG")) o.logPath = log;
        StartSteppedEmulatorOn(1, o);
        ASSERT_EQ(CSerialLink().OpenPort(), 1);
    }
    // The base case that the tests vary: 0 to 0.5 V in steps of 0.01 V, which is 50 points in one
    // segment. Changes have to be made before Run, and a new engine is taken for each run so that
    // no result carries over.
    std::unique_ptr<CRunEngine> Engine(int technique)
    {
        auto e = std::make_unique<CRunEngine>();
        e->m_nModel = kModelNumberSm00;
        e->m_nTechnique = technique;
        e->m_fInitE = 0.0f;
        e->m_fFinalE = 0.5f;
        e->m_fIncrE = 0.01f;
        e->m_fAmplitude = 0.05f;
        e->m_fPulseWidth = 0.05f;
        e->m_fPulseWidth2 = 0.05f;
        e->m_fSampleWidth = 0.0167f;
        e->m_fPeriod = 0.2f;
        e->m_fFrequency = 15.0f;
        // The segment count is held in two fields, and the tests that ask for two segments set
        // both.
        e->m_fSegments = e->m_fSegmentsParam = 1.0f;
        e->m_fScanRate = 0.1f;
        e->m_nSensIndex = 3; // code 4: 1e-4 A/V
        e->m_fSens = 1e-4f;
        e->m_fQuietTime = 0.0f;
        e->m_nDropCount = 0;
        e->m_bCathodicPositive = 1;
        return e;
    }
    // The frames of `code` the instrument received.
    std::vector<std::vector<uint16_t>> FramesOf(uint16_t code)
    {
        // A run can return while bytes are still on their way to the instrument, so the frames are
        // read only once the traffic has settled. They add up over the runs on one emulator: the
        // second pulse run of a test finds its frame at index 1.
        Eventually([&] { return test::EmulatorSettled(Emu(1), *device_); });
        // The words are copied into a new list, so the caller holds nothing that belongs to the
        // instrument.
        return OnInstrument(1, [code](emulator::Instrument& i) {
            std::vector<std::vector<uint16_t>> out;
            for (const auto& f : i.Frames())
                if (f.code == code) out.push_back(f.words);
            return out;
        });
    }
    // Checks Ohm's law with cathodic current counted positive, which makes the current negative at
    // a positive potential: 0.1 V has to read -1e-5 A. The ASSERT leaves this helper at the first
    // wrong point, giving one message instead of one for each point, and the calling test goes on.
    static void ExpectResistor(const CRunEngine& e, int from, int count, double tolerance)
    {
        for (int k = from; k < from + count; ++k)
            ASSERT_NEAR(e.YBuffer()[k], -e.XBuffer()[k] / kOhm, tolerance) << "point " << k;
    }
    // The potential of the largest current among the first `n` points.
    static double PeakAt(const CRunEngine& e, int n)
    {
        const float* y = e.YBuffer();
        // Magnitudes are compared, so the peak is found whichever sign the current has. Needs n of
        // at least 1; of equal values the first counts.
        const int k = static_cast<int>(
            std::max_element(y, y + n, [](float a, float b) { return std::fabs(a) < std::fabs(b); }) - y);
        return e.XBuffer()[k];
    }

    Boxes boxes_;
    float savedOffset_ = 0.0f;
    int32_t savedLength_ = 0;
    int savedFast_ = 0;
};

// ---- pulse voltammetry ------------------------------------------------------------------------

TEST_F(LoopStepTest, DpvAndNpvOnAResistorStartWhereTheirWaveformsSay)
{
    Begin();
    auto dpv = Engine(TECH_DPV);
    ASSERT_EQ(dpv->Run(nullptr), 1);
    // Turns a box into a failure that carries its text, so an unexpected message names its own
    // reason.
    for (const auto& b : boxes_.boxes) ADD_FAILURE() << b.text;
    ASSERT_EQ(dpv->m_nPointCount, 50);
    // The difference of the pulse and the base: the amplitude over R, cathodic positive.
    for (int k = 0; k < 50; ++k) {
        // The first point lies one increment past Init E: 0.01 V for k = 0 and 0.5 V for k = 49.
        ASSERT_NEAR(dpv->XBuffer()[k], 0.01 * (k + 1), 1e-5);
        ASSERT_NEAR(dpv->YBuffer()[k], -0.05 / kOhm, kStep) << k;
    }
    auto frames = FramesOf(CMD_RUN_PULSE);
    ASSERT_EQ(frames.size(), 1u);
    // Code 32768 is 0 V and a code step is 0.1 mV, so 0.01 V is 100 codes higher.
    EXPECT_EQ(frames[0][0], 32768 + 100); // E1 at Init E + s
    // This word is what tells the two techniques apart in their shared command: 0 here, 1 for the
    // NPV run below.
    EXPECT_EQ(frames[0][20], 0);

    auto npv = Engine(TECH_NPV);
    ASSERT_EQ(npv->Run(nullptr), 1);
    ASSERT_EQ(npv->m_nPointCount, 50);
    EXPECT_NEAR(npv->XBuffer()[0], 0.01, 1e-6);
    ExpectResistor(*npv, 0, 50, kStep);
    frames = FramesOf(CMD_RUN_PULSE);
    // The DPV frame from before is still in the list, so the NPV run's frame is the second.
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1][0], 32768); // E1 at Init E
    EXPECT_EQ(frames[1][20], 1);

    // A negative amplitude pulses the other way; the loop turns the difference round, so the
    // run reports what the positive pulse does on a resistor.
    auto negative = Engine(TECH_DPV);
    negative->m_fAmplitude = -0.05f;
    ASSERT_EQ(negative->Run(nullptr), 1);
    ASSERT_EQ(negative->m_nPointCount, 50);
    for (int k = 0; k < 50; ++k) ASSERT_NEAR(negative->YBuffer()[k], -0.05 / kOhm, kStep) << k;
}

TEST_F(LoopStepTest, DpvPeaksWithinHalfThePulseOfTheCouple)
{
    Begin(true);
    for (float amplitude : {0.05f, -0.05f}) {
        SCOPED_TRACE(amplitude);
        auto e = Engine(TECH_DPV);
        e->m_fAmplitude = amplitude;
        e->m_fIncrE = 0.004f;
        ASSERT_EQ(e->Run(nullptr), 1);
        ASSERT_EQ(e->m_nPointCount, 125);
        // A pulse moves the peak by up to half its height, to one side or the other depending on
        // its sign. The allowance is therefore 0.025 V plus one increment of 0.004 V.
        EXPECT_NEAR(PeakAt(*e, 125), kE0, 0.025 + 0.004);
    }
}

TEST_F(LoopStepTest, PointCountRoundsWithinAThousandthAndTheLastXIsClamped)
{
    Begin();
    struct Case {
        float finalE;
        int points;
        double lastX;
    };
    // In increments of 0.01 V, 0.09999 V is 9.999 steps, near enough to 10, and the tenth point is
    // held at Final E instead of 0.1 V. 0.0995 V is 9.95 steps, which drops to 9 and ends at 0.09
    // V. The last case counts the same way downwards.
    const Case cases[] = {{0.09999f, 10, 0.09999}, {0.0995f, 9, 0.09}, {-0.1f, 10, -0.1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.finalE);
        auto e = Engine(TECH_NPV);
        e->m_fFinalE = c.finalE;
        ASSERT_EQ(e->Run(nullptr), 1);
        ASSERT_EQ(e->m_nPointCount, c.points);
        EXPECT_NEAR(e->XBuffer()[c.points - 1], c.lastX, 1e-6);
    }
}

TEST_F(LoopStepTest, TwoChannelNpvPacksChannelTwoBehindChannelOne)
{
    Begin();
    auto e = Engine(TECH_NPV);
    e->m_bSecondChannel = 1;
    e->m_fSens2 = 1e-4f;
    e->m_nSensIndex2 = 3;
    ASSERT_EQ(e->Run(nullptr), 1);
    EXPECT_TRUE(boxes_.boxes.empty());
    // The point count is that of one channel. Both buffers hold twice as many values, with channel
    // two starting at index n, so index 50 repeats the potential of index 0.
    const int n = e->m_nPointCount;
    ASSERT_EQ(n, 50);
    EXPECT_EQ(FramesOf(CMD_RUN_PULSE).at(0)[19], 24); // 4-byte sums of both channels
    ExpectResistor(*e, 0, n, kStep);
    for (int k = 0; k < n; ++k) {
        ASSERT_FLOAT_EQ(e->XBuffer()[n + k], e->XBuffer()[k]);
        // Channel two is only required to hold finite numbers; the resistor check above covers
        // channel one.
        ASSERT_TRUE(std::isfinite(e->YBuffer()[n + k]));
    }
}

TEST_F(LoopStepTest, DnpvDifferenceOfItsTwoPulsesAndTheStopAtTheEnd)
{
    Begin();
    auto e = Engine(TECH_DNPV);
    e->m_fFinalE = 0.2f;
    ASSERT_EQ(e->Run(nullptr), 1);
    EXPECT_TRUE(boxes_.boxes.empty());
    ASSERT_EQ(e->m_nPointCount, 20);
    for (int k = 0; k < 20; ++k) {
        ASSERT_NEAR(e->XBuffer()[k], 0.01 * (k + 1), 1e-6);
        // The two pulses lie one amplitude apart at every step, so on a resistor their difference
        // is 0.05 V / 10 kOhm = 5e-6 A whatever the base potential is.
        ASSERT_NEAR(e->YBuffer()[k], -0.05 / kOhm, kStep) << k;
    }
    const auto frames = FramesOf(CMD_RUN_DNPV);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0][0], 32768);
    EXPECT_EQ(frames[0][2], 32768 + 500); // the second pulse: Init E + amplitude
    EXPECT_EQ(e->m_block.I(172), 1);      // the instrument was stopped
}

// ---- staircase voltammetry --------------------------------------------------------------------

TEST_F(LoopStepTest, ScvTwoSegmentsRunUpAndBackOneStepShortOfEachEnd)
{
    Begin();
    auto e = Engine(TECH_SCV);
    e->m_fSegments = e->m_fSegmentsParam = 2.0f;
    e->m_fPeriod = 0.1f;
    e->m_fSampleWidth = 0.05f;
    ASSERT_EQ(e->Run(nullptr), 1);
    EXPECT_TRUE(boxes_.boxes.empty());
    ASSERT_EQ(e->m_nPointCount, 100);
    for (int k = 0; k < 50; ++k) {
        // The way up runs from 0 to 0.49 V and the way back from 0.5 to 0.01 V. The turning
        // potential is thus stored once, as the first point of the second segment.
        ASSERT_NEAR(e->XBuffer()[k], 0.01 * k, 1e-5);
        ASSERT_NEAR(e->XBuffer()[50 + k], 0.5 - 0.01 * k, 1e-5);
    }
    ExpectResistor(*e, 0, 100, kStep);
}

TEST_F(LoopStepTest, ScvAbortLevelSeesTheLastPointOfASegment)
{
    Begin();
    auto e = Engine(TECH_SCV);
    e->m_fSegments = e->m_fSegmentsParam = 2.0f;
    e->m_fPeriod = 0.1f;
    e->m_fSampleWidth = 0.05f;
    e->m_nAbortMode = 2;
    g_bMacroRunning = 1; // no box
    // The level lies between the last two points of the first segment: 0.48 V gives 4.8e-5 A, 0.49
    // V gives 4.9e-5 A, and the level is 4.85e-5 A. Only a check that includes the segment's last
    // point can stop the run at 50 points instead of 100.
    e->m_block.F(62) = static_cast<float>(0.485 / kOhm);
    CRunEngine* engine = e.get();
    // The level is written again whenever the pump runs, so it holds during the sweep whatever the
    // run's own set-up puts in that slot.
    platform::SetEventPump([engine] { engine->m_block.F(62) = static_cast<float>(0.485 / kOhm); });
    // A run ended by its abort level still returns 1 and keeps its points.
    ASSERT_EQ(e->Run(nullptr), 1);
    g_bMacroRunning = 0;
    ASSERT_EQ(e->m_nPointCount, 50);
    EXPECT_NEAR(e->XBuffer()[49], 0.49, 1e-5);
}

TEST_F(LoopStepTest, TwoChannelScvPacksChannelTwoBehindChannelOne)
{
    Begin();
    auto e = Engine(TECH_SCV);
    e->m_bSecondChannel = 1;
    e->m_fSens2 = 1e-4f;
    e->m_nSensIndex2 = 3;
    e->m_fPeriod = 0.1f;
    e->m_fSampleWidth = 0.05f;
    ASSERT_EQ(e->Run(nullptr), 1);
    const int n = e->m_nPointCount;
    ASSERT_EQ(n, 50);
    EXPECT_EQ(FramesOf(CMD_RUN_SCV).at(0)[19], 24);
    ExpectResistor(*e, 0, n, kStep);
    for (int k = 0; k < n; ++k) ASSERT_FLOAT_EQ(e->XBuffer()[n + k], e->XBuffer()[k]);
}

// ---- square wave voltammetry ------------------------------------------------------------------

TEST_F(LoopStepTest, SwvOnAResistorKeepsDifferenceForwardAndReverse)
{
    Begin();
    auto e = Engine(TECH_SWV);
    e->m_fFinalE = -0.5f;
    e->m_fIncrE = 0.004f;
    e->m_fAmplitude = 0.025f;
    ASSERT_EQ(e->Run(nullptr), 1);
    EXPECT_TRUE(boxes_.boxes.empty());
    // The buffers hold three stretches of n values: the difference, then the forward and the
    // reverse currents, each with the same potentials repeated in X.
    const int n = e->m_nPointCount;
    ASSERT_EQ(n, 125);
    const float* x = e->XBuffer();
    const float* y = e->YBuffer();
    for (int k = 0; k < n; ++k) {
        const double ek = -0.004 * (k + 1);
        ASSERT_NEAR(x[k], ek, 1e-5);
        ASSERT_FLOAT_EQ(x[n + k], x[k]);
        ASSERT_FLOAT_EQ(x[2 * n + k], x[k]);
        // Falling: forward at E - a, reverse at E + a.
        ASSERT_NEAR(y[n + k], -(ek - 0.025) / kOhm, kStep) << k;
        ASSERT_NEAR(y[2 * n + k], -(ek + 0.025) / kOhm, kStep) << k;
        // On the resistor both sides come to 0.05 V / 10 kOhm = 5e-6 A, because the forward and
        // reverse levels are two amplitudes apart.
        ASSERT_NEAR(y[k], y[n + k] - y[2 * n + k], 1e-12) << k;
    }
    EXPECT_NEAR(x[n - 1], -0.5, 1e-5);
    const auto frames = FramesOf(CMD_RUN_SWV);
    ASSERT_EQ(frames.size(), 1u);
    // The wave starts on the reverse level of the first step: 0 - 0.004 + 0.025 = 0.021 V, or 210
    // codes above zero.
    EXPECT_EQ(frames[0][0], 32768 + 210); // E1 = 0.021 V
}

TEST_F(LoopStepTest, SwvPeaksAtTheCoupleWithinOneStepAndStopsShortOfAnUnmetFinalE)
{
    Begin(true);
    auto e = Engine(TECH_SWV);
    e->m_fInitE = -0.2f;
    e->m_fFinalE = 0.401f;
    e->m_fIncrE = 0.01f;
    // The span of 0.601 V is 60.1 increments, so 60 points are taken, from -0.19 to 0.4 V.
    ASSERT_EQ(e->Run(nullptr), 1);
    ASSERT_EQ(e->m_nPointCount, 60);
    EXPECT_NEAR(PeakAt(*e, 60), kE0, 0.01);
    EXPECT_NEAR(e->XBuffer()[59], 0.4, 1e-5); // not clamped: 0.401 is not met
}

TEST_F(LoopStepTest, TwoChannelSwvKeepsTheMeanOrTheDifferenceOfChannelTwo)
{
    Begin();
    // With the scan flag at 0 the fourth stretch holds the mean of channel two's forward and
    // reverse currents, with 1 their difference. The layout is six stretches of n values:
    // difference, forward and reverse of channel one, then the combined value, forward and reverse
    // of channel two.
    for (int scan = 0; scan < 2; ++scan) {
        SCOPED_TRACE(scan);
        auto e = Engine(TECH_SWV);
        e->m_bSecondChannel = 1;
        e->m_bE2Scan = scan;
        e->m_fSens2 = 1e-4f;
        e->m_nSensIndex2 = 3;
        e->m_fFinalE = 0.1f;
        ASSERT_EQ(e->Run(nullptr), 1);
        const int n = e->m_nPointCount;
        ASSERT_EQ(n, 10);
        const float* y = e->YBuffer();
        for (int k = 0; k < n; ++k) {
            ASSERT_FLOAT_EQ(e->XBuffer()[5 * n + k], e->XBuffer()[k]);
            ASSERT_NEAR(y[k], y[n + k] - y[2 * n + k], 1e-12);
            const float f2 = y[4 * n + k], r2 = y[5 * n + k];
            ASSERT_FLOAT_EQ(y[3 * n + k], scan ? f2 - r2 : (f2 + r2) / 2.0f);
        }
    }
}

// ---- Tafel ---------------------------------------------------------------------------------------

TEST_F(LoopStepTest, TafelPlotsLogCurrentFromAZeroCurrentAtMinusTwelve)
{
    // A calibration offset too small to show: the resistor's 0 V reads as no current at all.
    g_fAdcOffset[0] = std::numeric_limits<float>::denorm_min();
    Begin();
    auto e = Engine(TECH_TAFEL);
    e->m_fFinalE = 0.1f;
    e->m_fScanRate = 0.01f;
    CRunEngine* engine = e.get();
    float firstMin = 0.0f, firstMax = 0.0f;
    int sets = 0;
    // Takes the plot's range the first time one is set with a point present. The `sets` latch
    // keeps that first reading, since later points with real currents can move the range.
    platform::SetEventPump([&] {
        if (engine->m_nPointCount >= 1 && sets == 0 && engine->m_bLogRangeSet) {
            sets = 1;
            firstMin = engine->m_plot.m_fYMin;
            firstMax = engine->m_plot.m_fYMax;
        }
    });
    ASSERT_EQ(e->Run(nullptr), 1);
    EXPECT_TRUE(boxes_.boxes.empty());
    // Tafel takes one point per millivolt, so 0.1 V is 100 points; the increment set by Engine
    // plays no part.
    ASSERT_EQ(e->m_nPointCount, 100);
    EXPECT_EQ(e->YBuffer()[0], 0.0f); // 0 V on a resistor
    // A current of 0 has no logarithm and is plotted at -12, and the first range is that value
    // with 0.1 on either side.
    EXPECT_FLOAT_EQ(firstMin, -12.1f);
    EXPECT_FLOAT_EQ(firstMax, -11.9f);
    ExpectResistor(*e, 0, 100, kStep);
    EXPECT_NE(e->m_szStatus.find("Log i/A = "), std::string::npos) << e->m_szStatus;
    // One segment without a hold: the potential is not moved after the sweep.
    for (const auto& words : FramesOf(CMD_SET_E1)) EXPECT_NE(words.at(0), 32768 + 1000);
    EXPECT_FLOAT_EQ(e->m_fInitPN, 1.0f);
}

TEST_F(LoopStepTest, TafelWithATwoMillivoltIntervalStillStepsByOneMillivolt)
{
    Begin();
    auto e = Engine(TECH_TAFEL);
    e->m_fInitE = 0.05f;
    e->m_fFinalE = 0.15f;
    e->m_fScanRate = 0.01f;
    e->m_fSampleInterval = e->m_fSampleIntervalParam = 0.002f;
    ASSERT_EQ(e->Run(nullptr), 1);
    // Points 2 mV apart would give 50 over this 0.1 V span; 100 shows that the interval asked for
    // did not change the step.
    ASSERT_EQ(e->m_nPointCount, 100);
    for (int k = 0; k < 100; ++k) {
        ASSERT_NEAR(e->XBuffer()[k], 0.05 + 0.001 * k, 1e-5);
        ASSERT_LE(e->XBuffer()[k], 0.15f);
    }
    ExpectResistor(*e, 0, 100, kStep);
}

TEST_F(LoopStepTest, TafelHoldsAtFinalEShowingTheCurrentThenSweepsBack)
{
    Begin();
    auto e = Engine(TECH_TAFEL);
    e->m_fFinalE = 0.05f;
    e->m_fScanRate = 0.01f;
    e->m_fHoldTime = 0.05f;
    e->m_fSegments = e->m_fSegmentsParam = 2.0f;
    CRunEngine* engine = e.get();
    std::string hold;
    // The status line is overwritten as the run goes on, so the first hold text is caught while it
    // is shown. Testing for an empty string keeps later hold texts from replacing it.
    platform::SetEventPump([&] {
        if (hold.empty() && engine->m_szStatus.rfind("Hold Time = ", 0) == 0) hold = engine->m_szStatus;
    });
    ASSERT_EQ(e->Run(nullptr), 1);
    EXPECT_TRUE(boxes_.boxes.empty());
    ASSERT_EQ(e->m_nPointCount, 100);
    for (int k = 0; k < 50; ++k) {
        ASSERT_NEAR(e->XBuffer()[k], 0.001 * k, 1e-5);
        ASSERT_NEAR(e->XBuffer()[50 + k], 0.05 - 0.001 * k, 1e-5);
    }
    ExpectResistor(*e, 0, 100, kStep);
    EXPECT_NE(hold.find("i = -5.00"), std::string::npos) << hold; // -0.05 V / 10 kOhm
    bool finalSet = false;
    // 500 codes above zero is 0.05 V: with a hold time the instrument is set to Final E before the
    // way back.
    for (const auto& words : FramesOf(CMD_SET_E1)) finalSet |= words.at(0) == 32768 + 500;
    EXPECT_TRUE(finalSet);
    EXPECT_FALSE(FramesOf(CMD_READ_ADC_SUM).empty());
    // Each segment is started by a sweep command of its own.
    EXPECT_EQ(FramesOf(CMD_RUN_SWEEP).size(), 2u);
    // The flag still gives the direction of the first segment, although the run ended on a
    // downward one.
    EXPECT_FLOAT_EQ(e->m_fInitPN, 1.0f);
}

// ---- counts beyond the layouts -------------------------------------------------------------------

TEST_F(LoopStepTest, CountsTheBuffersCannotHoldAreRefusedWithNothingSent)
{
    // Sets the C of the case names to 1200 points, small enough for ordinary potential ranges to
    // exceed it.
    g_nDataLength = 1200;
    Begin();
    struct Case {
        const char* name;
        int technique;
        bool second;
        float finalE;
        uint16_t code;
    };
    // Each case asks for a little more than its share of C. At 0.01 V, 13 V is 1300 points against
    // 1200, 6.5 V is 650 against 600, 4.1 V is 410 against 400 and 2.1 V is 210 against 200. Tafel
    // reaches 1300 with 1.3 V at one point per millivolt.
    const Case cases[] = {
        {"DPV beyond C", TECH_DPV, false, 13.0f, CMD_RUN_PULSE},
        {"two-channel DPV beyond C/2", TECH_DPV, true, 6.5f, CMD_RUN_PULSE},
        {"DNPV beyond C", TECH_DNPV, false, 13.0f, CMD_RUN_DNPV},
        {"SWV beyond C/3", TECH_SWV, false, 4.1f, CMD_RUN_SWV},
        {"two-channel SWV beyond C/6", TECH_SWV, true, 2.1f, CMD_RUN_SWV},
        {"Tafel beyond C", TECH_TAFEL, false, 1.3f, CMD_RUN_SWEEP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share this fixture's list, so it is emptied to let each one count its own box.
        boxes_.boxes.clear();
        auto e = Engine(c.technique);
        e->m_bSecondChannel = c.second ? 1 : 0;
        e->m_fFinalE = c.finalE;
        e->m_fIncrE = 0.01f;
        e->m_fScanRate = 0.5f;
        e->Run(nullptr);
        ASSERT_EQ(boxes_.boxes.size(), 1u);
        EXPECT_EQ(boxes_.boxes[0].text, "Not enough memory for data.");
        EXPECT_EQ(e->m_nPointCount, 0);
        EXPECT_TRUE(FramesOf(c.code).empty());
    }
}

// ---- a failing instrument -------------------------------------------------------------------------

TEST_F(LoopStepTest, SilenceHangUpAndGarbageEndEachFamilyWithItsPoints)
{
    // Breaks the data stream of four loops in three ways after at least 12 points have come in.
    // Every loop has to return in time with the points so far.
    const char* kFaults[] = {"silent", "hang-up", "garbage"};
    const int kTechniques[] = {TECH_DPV, TECH_SCV, TECH_SWV, TECH_TAFEL};
    for (int fault = 0; fault < 3; ++fault) {
        for (int technique : kTechniques) {
            SCOPED_TRACE(std::string(kFaults[fault]) + " technique " + std::to_string(technique));
            for (auto& [port, emu] : emus_) emu->Stop();
            emus_.clear();
            // A fresh port: a new instrument may get the old one's terminal, whose byte counts
            // would tell the test clock that answers are still on their way.
            auto device = std::make_unique<test::RecordingDevice>(platform::CreateSerialDevice());
            // `device_` only observes the port, which g_hComPort owns from the next line on. The
            // pointer has to be taken first, because the move leaves `device` empty.
            device_ = device.get();
            g_hComPort = std::move(device);
            Begin(false, 100.0);
            auto e = Engine(technique);
            e->m_link.m_nModel = kModelNumberSm00;
            // The loops are called directly below and not through Run, so the test itself fills in
            // the limits, the direction and the block values.
            e->m_fFinalE = e->m_fHighE = 0.4f;
            e->m_fLowE = 0.0f;
            e->m_fInitPN = 1.0f;
            e->m_fPeriod = 0.1f;
            e->m_fSampleWidth = 0.05f;
            e->m_fScanRate = 0.01f;
            e->m_block.F(473) = 1e-4f;
            e->m_block.F(466) = 0.0006f;
            e->m_block.F(468) = 0.0019999f;
            g_bMacroRunning = 1; // the message goes to the message line
            CRunEngine* engine = e.get();
            bool armed = false;
            // The pump runs inside the loop under test and works in stages: it waits for 12
            // points, sets the fault once, and for garbage calls again with -1 from 25 points on.
            // The `armed` flag keeps the fault from being set anew, and moved further back, on
            // each call.
            platform::SetEventPump([&] {
                if (armed && fault == 2 && engine->m_nPointCount >= 25) Emu(1).SetStreamGarbageAfter(-1);
                if (armed || engine->m_nPointCount < 12) return;
                armed = true;
                // Eight bytes past what has been sent so far puts the break inside the data still
                // to come.
                const long sent = static_cast<long>(Emu(1).Counts().sent) + 8;
                // Silence: the instrument stops its run without a word.
                if (fault == 0) OnInstrument(1, [](emulator::Instrument& i) { i.StopActivity(); });
                else if (fault == 1) Emu(1).SetStreamHangupAfter(sent);
                else Emu(1).SetStreamGarbageAfter(sent);
            });
            const uint32_t t0 = clock_.Now();
            switch (technique) {
            case TECH_DPV: e->RunPulse(nullptr); break;
            case TECH_SCV: e->RunScv(nullptr); break;
            case TECH_SWV: e->RunSwv(nullptr); break;
            default: e->RunTafel(nullptr); break;
            }
            platform::SetEventPump({});
            g_bMacroRunning = 0;
            // A loop that ended before its twelfth point would never have met the fault, and the
            // checks after this one would then prove nothing.
            EXPECT_TRUE(armed);
            EXPECT_LT(clock_.Now() - t0, 200000u);
            EXPECT_GE(e->m_nPointCount, 12);
            // Garbage may decode to wrong currents, but none may be infinite or not a number.
            for (int k = 0; k < e->m_nPointCount; ++k) ASSERT_TRUE(std::isfinite(e->YBuffer()[k]));
            // Garbage is left out because bytes keep arriving. Silence and a hang-up both mark the
            // link as lost, and only the status text tells them apart.
            if (fault < 2) {
                EXPECT_EQ(e->m_bLinkLost, 1);
                EXPECT_EQ(e->m_szStatus, fault == 0 ? "The instrument stopped sending data." : "Link failed.");
            }
        }
    }
}

// ---- set-up rules without an instrument -----------------------------------------------------------

class StepPlanTest : public ::testing::Test {
protected:
    // The Plan methods are called on this engine with no port open, and the tests read the words
    // they leave in m_block.
    CRunEngine e;
    void SetUp() override
    {
        e.m_fInitE = 0.0f;
        e.m_fFinalE = 0.5f;
        e.m_fIncrE = 0.01f;
        e.m_fAmplitude = 0.05f;
        e.m_fSegments = 1.0f;
        e.m_fPeriod = 0.1f;
        e.m_fSampleWidth = 0.05f;
        e.m_fFrequency = 15.0f;
        e.m_block.F(468) = 0.0019999f; // the standard link
    }
};

TEST_F(StepPlanTest, A255PeriodWindowGivesThreeByteSumsOf255InAllThreePulseLoops)
{
    // A conversion period that is a power of two makes the division exact in float, so a window of
    // 255 periods cannot come out as 254 and the boundary is tested where it lies.
    e.m_block.F(73) = 1.0f / 65536.0f;
    for (int periods : {255, 256}) {
        SCOPED_TRACE(periods);
        e.m_fSampleWidth = static_cast<float>(periods) / 65536.0f;
        // 255 periods is the last count to get mode 3, and 256 moves to mode 4. Two-channel runs
        // use the same mode plus 20.
        const int width = periods == 255 ? 3 : 4;
        e.m_nTechnique = TECH_DPV;
        e.PlanPulse(false);
        EXPECT_EQ(e.m_block.I(295), width);
        EXPECT_EQ(e.m_block.I(288), periods);
        EXPECT_EQ(e.m_block.F(465), static_cast<float>(periods));
        e.PlanPulse(true);
        EXPECT_EQ(e.m_block.I(295), 20 + width);
        EXPECT_EQ(e.m_block.I(288), periods);
        e.m_nTechnique = TECH_DNPV;
        // A marker value: PlanDnpv has to put its count in m_fDnpvSumCount and not in the slot
        // PlanPulse uses.
        e.m_block.F(465) = 7.0f;
        e.PlanDnpv();
        EXPECT_EQ(e.m_block.I(295), width);
        EXPECT_EQ(e.m_fDnpvSumCount, static_cast<float>(periods));
        EXPECT_EQ(e.m_block.F(465), 7.0f); // left alone
    }
}

TEST_F(StepPlanTest, DpvIncrementsByDirectionAndNpvsOwnStep)
{
    e.m_nTechnique = TECH_DPV;
    e.PlanPulse(false);
    EXPECT_NEAR(IncrementVolts(e.m_block, 197, 198), 0.05, 1e-7);
    // The pulse goes up by 0.05 V and comes back by 0.04 V, so each period gains the increment of
    // 0.01 V. Downwards both signs turn round, and the start code lies 100 below zero instead of
    // above.
    EXPECT_NEAR(IncrementVolts(e.m_block, 203, 204), -0.04, 1e-7);
    e.m_fFinalE = -0.5f;
    e.PlanPulse(false);
    EXPECT_NEAR(IncrementVolts(e.m_block, 197, 198), -0.05, 1e-7);
    EXPECT_NEAR(IncrementVolts(e.m_block, 203, 204), 0.04, 1e-7);
    EXPECT_EQ(e.m_block.I(185), 32768 - 100);
    e.m_nTechnique = TECH_NPV;
    e.PlanPulse(false);
    // NPV uses this pair for its own step of one increment and starts at Init E itself, not one
    // step past it.
    EXPECT_NEAR(IncrementVolts(e.m_block, 197, 198), -0.01, 1e-7);
    EXPECT_EQ(e.m_block.I(185), 32768);
}

TEST_F(StepPlanTest, DnpvBeyondTheDacsReachShiftsItsCodesOntoTheBias)
{
    e.m_nTechnique = TECH_DNPV;
    const float d = e.m_block.F(103); // 3.2767 V
    e.m_fInitE = 3.0f;
    e.m_fFinalE = 3.5f;
    e.m_fHighE = 3.5f;
    e.m_fLowE = 3.0f;
    e.PlanDnpv();
    // The shift is what the range has beyond the DAC's reach: 3.5 - 3.2767 = 0.2233 V. All codes
    // move down by it, so 3.0 V is sent as 2.7767 V and the second pulse of 3.05 V as 2.8267 V.
    const float h = 3.5f - d;
    EXPECT_FLOAT_EQ(e.m_block.F(459), h);
    EXPECT_FLOAT_EQ(e.m_block.F(458), 3.0f - h);
    // Here slots 197 and 198 are two separate codes, not the low and high words of one increment
    // as PlanPulse uses them.
    EXPECT_EQ(e.m_block.I(197), e.PotentialToCode(3.0f - h));
    EXPECT_EQ(e.m_block.I(198), e.PotentialToCode(3.0f - h));
    EXPECT_EQ(e.m_block.I(199), e.PotentialToCode(3.05f - h));
    e.m_fInitE = -3.0f;
    e.m_fFinalE = -3.5f;
    e.m_fHighE = -3.0f;
    e.m_fLowE = -3.5f;
    e.PlanDnpv();
    // The mirror case: the shift is -0.2233 V, and the second pulse now goes downwards, to -3.05
    // V, sent as -2.8267 V.
    EXPECT_FLOAT_EQ(e.m_block.F(459), -3.5f + d);
    EXPECT_EQ(e.m_block.I(199), e.PotentialToCode(-3.05f + (3.5f - d)));
}

TEST_F(StepPlanTest, ScvStaircaseBudgetAndDataMode)
{
    // 50.5 increments: the count drops to 50 and Final E is moved back to the last whole step, 0.5
    // V.
    e.m_fFinalE = 0.505f;
    ASSERT_TRUE(e.PlanScv(false));
    EXPECT_EQ(e.m_block.I(292), 50);
    EXPECT_FLOAT_EQ(e.m_fFinalE, 0.5f);
    EXPECT_EQ(e.m_block.I(293), 1);
    EXPECT_NEAR(IncrementVolts(e.m_block, 197, 198), -0.01, 1e-7);
    EXPECT_NEAR(IncrementVolts(e.m_block, 203, 204), 0.01, 1e-7);

    // 1000 segments of 20000 steps: every 306th step.
    TearDown(); // puts back what SetUp saved before it saves again
    SetUp();
    e.m_nMaxPoints = 256000;
    e.m_fIncrE = 0.0001f;
    e.m_fFinalE = 2.0f;
    e.m_fSegments = 1000.0f;
    ASSERT_TRUE(e.PlanScv(false));
    // The whole run is 20,000,000 steps for at most 65,535 points. Keeping every 305th step would
    // still give about 65,574, so 306 is the smallest spacing that fits.
    EXPECT_EQ(e.m_block.I(293), 306);
    // The interval between stored points widens to 0.0306 V, while the staircase itself keeps its
    // 0.1 mV step, as the next check shows.
    EXPECT_NEAR(e.m_fSampleInterval, 306 * 0.0001, 1e-7);
    EXPECT_NEAR(IncrementVolts(e.m_block, 203, 204), 0.0001, 1e-8); // the entered increment
    EXPECT_LE(static_cast<int64_t>(e.m_block.I(292)) * 1000, 65535);

    // A 0.1 s step on the standard link: 1 ms idle is too short for sums.
    struct Case {
        float width;
        int mode, dual;
    };
    // A width of 0.099 s leaves 1 ms of the step and gets mode 1; 0.05 s leaves 50 ms and gets
    // mode 4. The two-channel modes are again 20 higher.
    for (const Case& c : {Case{0.099f, 1, 21}, Case{0.05f, 4, 24}}) {
        SCOPED_TRACE(c.width);
        TearDown(); // puts back what SetUp saved before it saves again
        SetUp();
        e.m_fSampleWidth = c.width;
        e.m_nMaxPoints = 256000;
        ASSERT_TRUE(e.PlanScv(false));
        EXPECT_EQ(e.m_block.I(295), c.mode);
        ASSERT_TRUE(e.PlanScv(true));
        EXPECT_EQ(e.m_block.I(295), c.dual);
    }
}

TEST_F(StepPlanTest, SwvWaveformAndModesOnTheStandardLink)
{
    // The modes depend on the port speed and this fixture does not save that global, so it is
    // restored at the end. Only EXPECT is used in between, so a failed check cannot skip the
    // restore.
    const int savedFast = g_bFastComPort;
    g_bFastComPort = 0;
    e.m_fFinalE = -0.5f;
    e.m_fIncrE = 0.004f;
    e.m_fAmplitude = 0.025f;
    e.PlanSwv(false);
    EXPECT_EQ(e.m_block.I(292), 125);
    EXPECT_NEAR(IncrementVolts(e.m_block, 197, 198), -0.05, 1e-7);
    // The way back is two amplitudes less the increment, 0.05 - 0.004 = 0.046 V, which leaves the
    // wave 0.004 V lower after each period.
    EXPECT_NEAR(IncrementVolts(e.m_block, 203, 204), 0.046, 1e-7);
    EXPECT_EQ(e.m_block.I(185), 32768 + 210);
    // The interval carries the sign of the scan.
    EXPECT_FLOAT_EQ(e.m_fSampleInterval, -0.004f);

    e.m_fFinalE = 0.101f;
    e.m_fIncrE = 0.01f;
    e.PlanSwv(false);
    EXPECT_EQ(e.m_block.I(292), 10);

    struct Case {
        float hz;
        int mode, dual;
    };
    // A higher frequency leaves less time to sample and send: a quarter period is 16.7 ms at 15
    // Hz, 1 ms at 250 Hz and 12.5 us at 20 kHz, and the mode falls from 4 through 1 to 0.
    for (const Case& c : {Case{15.0f, 4, 24}, Case{250.0f, 1, 21}, Case{20000.0f, 0, 20}}) {
        SCOPED_TRACE(c.hz);
        e.m_fFrequency = c.hz;
        e.PlanSwv(false);
        EXPECT_EQ(e.m_block.I(295), c.mode);
        e.PlanSwv(true);
        EXPECT_EQ(e.m_block.I(295), c.dual);
    }
    // 15 Hz: a quarter period of 1/60 s in conversions of 2 us.
    e.m_fFrequency = 15.0f;
    e.PlanSwv(false);
    // The count is split over a low and a high word and is put together again here. 1/60 s at 2 us
    // is 8333 conversions, which fits in the low word alone.
    EXPECT_EQ(e.m_block.I(288) + 65536 * e.m_block.I(289), static_cast<int>(1.0 / 60.0 / 2e-6));
    g_bFastComPort = savedFast;
}

} // namespace
} // namespace qrx
