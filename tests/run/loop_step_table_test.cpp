// Sweep-step functions, multi-potential steps, multi-current steps and the current ramp against
// the emulated instrument with a 10 kOhm resistor as the cell: the sampling choices and the
// sequence table the start commands carry, the points of live, recorded and transferred
// sequences in order with their end indexes, stops, limits, and the ends by silence, hang-up
// and garbage. Runs are started by Run Experiment and checked in the document where the
// behaviour is the run's; the table's words are checked on the engine.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "link/calibration_values.h"
#include "link/emulator_ports.h"
#include "link/instr_command_code.h"
#include "platform/gfx/device_context.h"
#include "platform/gfx/recording_backend.h"
#include "platform/paths/paths.h"
#include "platform/ui/message_box.h"
#include "run/document_run_fixture.h"
#include "run/engine_run_fixture.h"
#include "run/run_dispatch.h"
#include "run/run_engine.h"
#include "run/run_entry.h"
#include "run/run_executor.h"
#include "run/run_rules.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

using test::Eventually;

constexpr double kOhm = 10000.0;
// One converter step at 1e-4 A/V.
constexpr double kStep = 10.0 / 32768.0 * 1e-4;
// Positions in the 152-word start commands: block word n (392..457) and the sweep group.
constexpr size_t BlockAt(int n) { return 48 + static_cast<size_t>(n - 392); }
constexpr size_t kGroup = 115;
constexpr size_t kG292 = kGroup + 15, kG317 = kGroup + 28;

// The E1 code of a potential on the 0.1 mV step, written out from the DAC's rule.
int32_t Code(double e) { return static_cast<int32_t>(e / 0.0001 + 32768.0 + 0.1); }

class Boxes : public platform::MessageBoxHost {
public:
    platform::MbResult Show(const platform::MessageBoxRequest& r) override
    {
        texts.push_back(r.text);
        return platform::MbResult::Ok;
    }
    void Beep() override {}
    std::vector<std::string> texts;
};

// The sampling routines alone, on the standard link's rate limits.
class Sampling : public ::testing::Test {
protected:
    void SetUp() override
    {
        e.m_block.F(466) = 0.0006f;
        e.m_block.F(467) = 0.5001f;
        e.m_block.F(468) = 0.0019999f;
        e.m_block.F(73) = 2e-6f;
        e.m_block.F(102) = 0.0001f;
        e.m_fSampleInterval = 0.002f;
    }
    CRunEngine e;
};

TEST_F(Sampling, SweepsAboveTheLinkRateAreRecordedWithTheirRateCode)
{
    struct Case {
        float rate;
        int mode, count;
    };
    // Thresholds are strict: a value at a bound takes the lower line. Mode 4's count is the
    // conversions of one millivolt over ten: (0.001 / r) / 2e-6 / 10.
    const Case cases[] = {
        {0.5001f, 2, 6}, {0.5002f, 1, 7},   {0.78125f, 1, 7}, {0.7813f, 1, 6}, {3.2f, 1, 4},
        {50.1f, 1, 1},   {0.2001f, 4, 249}, {0.1f, 4, 500},   {0.2f, 4, 250},
    };
    for (const Case& c : cases) {
        e.SelectSweepSampling(c.rate);
        EXPECT_EQ(e.m_block.I(295), c.mode) << c.rate;
        EXPECT_EQ(e.m_block.I(288), c.count) << c.rate;
        EXPECT_EQ(e.m_block.I(293), 2) << c.rate;  // millivolts per point
        EXPECT_EQ(e.m_block.I(296), 10) << c.rate; // DAC steps per millivolt on the 0.1 mV step
    }
}

TEST_F(Sampling, StepsAtTheLinkLimitAreRecordedAboveItSummed)
{
    struct Case {
        float interval;
        int mode, count;
    };
    // Mode 3: (t - 3 x 0.0006) / 2e-6 conversions; above 255 mode 4 with (t - 4 x 0.0006) / 2e-6.
    const Case cases[] = {
        {0.0019999f, 1, 512}, {0.002f, 3, 100}, {0.0023f, 3, 250}, {0.01f, 4, 3800}, {0.001f, 1, 256},
    };
    for (const Case& c : cases) {
        e.m_fRunTimeParam = c.interval;
        e.SelectStepSampling();
        EXPECT_EQ(e.m_block.I(295), c.mode) << c.interval;
        EXPECT_NEAR(e.m_block.I(288), c.count, 1) << c.interval;
    }
    // The auxiliary signal takes the two-value mode.
    e.m_block.I(175) = 1;
    e.m_fRunTimeParam = 0.01f;
    e.SelectStepSampling();
    EXPECT_EQ(e.m_block.I(295), 14);
    EXPECT_NEAR(e.m_block.I(288), (0.01 - 6 * 0.0006) / 2 / 2e-6, 1.5);
}

TEST(IstepRule, TheAuxiliarySignalIsClearedForMultiCurrentSteps)
{
    CRunEngine e;
    for (int t : {TECH_ISTEP, TECH_SSF}) {
        e.m_nTechnique = t;
        e.m_block.I(175) = 1;
        ApplyTwoChannelRule(e);
        EXPECT_EQ(e.m_block.I(175), t == TECH_ISTEP ? 0 : 1) << t;
    }
}

// ---- the loops on the engine ----------------------------------------------------------------------

class StepTableTest : public test::EngineOnResistorTest<Boxes> {
protected:
    // `stepped`: the instrument keeps the program's fake time, for a run that is stopped as
    // soon as it starts and must not race a stream of values on a slow machine.
    void Begin(double scale = 2000.0, bool stepped = false)
    {
        BeginOnResistor(kOhm, scale, stepped);
        CRunEngine& e = *eng_;
        e.m_block.F(466) = 0.0006f;
        e.m_block.F(467) = 0.5001f;
        e.m_block.F(468) = 0.0019999f;
        e.m_nMaxPoints = 131072;
        e.m_fSegments = 1;
        // Every sweep empty and every step empty unless a case fills it.
        for (int j = 0; j < 6; ++j) e.m_block.F(48 + j) = 0.1f;
    }
    std::vector<uint16_t> Words(uint16_t code)
    {
        Eventually([&] { return test::EmulatorSettled(Emu(1), *device_); });
        return OnInstrument(1, [code](emulator::Instrument& i) { return i.State().lastWords[code]; });
    }
    int Aborts()
    {
        Eventually([&] { return test::EmulatorSettled(Emu(1), *device_); });
        return OnInstrument(1, [](emulator::Instrument& i) { return i.State().aborts; });
    }
    void StopOnceStarted(uint16_t code)
    {
        platform::SetEventPump([this, code] {
            if (Count(code) > 0) g_bStopRequest = 1;
        });
    }
};

TEST_F(StepTableTest, SsfEmptySequencesAndThePotentialShiftInTheTable)
{
    Begin();
    CRunEngine& E = e();
    E.m_fSampleIntervalParam = 0.001f;
    E.m_fRunTimeParam = 0.001f;
    // Sweep 1 of 5 mV: empty. Step 1 of 0.002 s at 0.001 s: empty. Sweep 2 of 0.05 V: run.
    // Step 2 at 5 V for 0.01 s: run, and it shifts every code by 5 - 3.2767 V.
    E.m_block.F(24) = 0.100f;
    E.m_block.F(36) = 0.105f;
    E.m_block.F(0) = 0.2f;
    E.m_block.F(12) = 0.002f;
    E.m_block.F(25) = 0.0f;
    E.m_block.F(37) = 0.05f;
    E.m_block.F(1) = 5.0f;
    E.m_block.F(13) = 0.01f;
    E.RunSsf(nullptr);
    const std::vector<uint16_t> w = Words(CMD_RUN_SSF);
    ASSERT_EQ(w.size(), 152u);
    const double shift = 5.0 - 0.0001 * 32767;
    EXPECT_NEAR(E.m_block.F(459), shift, 1e-4);
    EXPECT_NEAR(E.m_block.F(458), -shift, 1e-4);
    const int flags[4] = {0, 0, 1, 1};
    const int samples[4] = {0, 0, 50, 10}; // sweeps travel as millivolts
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(w[BlockAt(440 + s)], flags[s]) << s;
        EXPECT_EQ(w[BlockAt(416 + s)], samples[s]) << s;
        if (!flags[s]) {
            EXPECT_EQ(w[BlockAt(392 + s)], 0) << s;
        }
    }
    EXPECT_NEAR(w[BlockAt(430)], Code(0.0 - shift), 1);
    EXPECT_NEAR(w[BlockAt(431)], Code(5.0 - shift), 1);
    EXPECT_NEAR(w[BlockAt(428)], Code(0.1 - shift), 1);
    // The live sweep and the recorded step: 50 + 10 points, ends 0, 0, 50, 60, then 60.
    ASSERT_EQ(E.m_nPointCount, 60);
    const int ends[12] = {0, 0, 50, 60, 60, 60, 60, 60, 60, 60, 60, 60};
    for (int s = 0; s < 12; ++s) EXPECT_EQ(E.m_block.I(416 + s), ends[s]) << s;
    // The step's shifted code still means 5 V: the current of 5 V over the resistor.
    EXPECT_NEAR(E.YBuffer()[55], -5.0 / kOhm, 0.01 * 5.0 / kOhm);
}

TEST_F(StepTableTest, SsfWithTheAuxiliarySignalReadsPairsAndPutsTheSignalBehindTheCurrent)
{
    Begin(2000.0);
    OnInstrument(1, [](emulator::Instrument& i) {
        i.State().timeRun.auxiliaryVolts = 0.5;
        return 0;
    });
    CRunEngine& E = e();
    E.m_block.I(175) = 1;
    E.m_fSampleIntervalParam = 0.002f;
    E.m_fRunTimeParam = 0.01f;
    E.m_block.F(24) = 0.0f; // a live sweep of 50 points, every one of K = 2 pairs
    E.m_block.F(36) = 0.1f;
    E.m_block.F(48) = 0.1f;
    E.m_block.F(0) = 0.05f; // a live step of 20 points
    E.m_block.F(12) = 0.2f;
    E.RunSsfDual(nullptr);
    const std::vector<uint16_t> w = Words(CMD_RUN_SSF);
    ASSERT_EQ(w.size(), 152u);
    EXPECT_EQ(w[BlockAt(392)], 14);
    EXPECT_EQ(w[BlockAt(393)], 14);
    ASSERT_EQ(E.m_nPointCount, 70);
    EXPECT_EQ(E.m_block.I(324), 1);
    EXPECT_EQ(E.m_block.I(416), 50);
    EXPECT_EQ(E.m_block.I(417), 70);
    for (int k = 0; k < 70; k += 9) {
        EXPECT_NEAR(E.YBuffer()[70 + k], 0.5, 0.002) << k;
        const double e = k < 50 ? 0.002 * (k + 1) : 0.05;
        EXPECT_NEAR(E.YBuffer()[k], -e / kOhm, 0.0006 / kOhm + 2 * kStep) << k;
    }
}

TEST_F(StepTableTest, StopsBeforeTheFirstValueLeaveNoPhantomPoint)
{
    const uint16_t codes[3] = {CMD_RUN_SSF, CMD_RUN_STEP, CMD_RUN_ISTEP};
    for (uint16_t code : codes) {
        SCOPED_TRACE(code);
        Begin(5.0, true);
        CRunEngine& E = e();
        E.m_fSampleIntervalParam = 0.01f;
        E.m_fRunTimeParam = 0.01f;
        E.m_block.F(12) = 1.0f;
        E.m_block.F(0) = code == CMD_RUN_ISTEP ? 1e-6f : 0.1f;
        E.m_fHighE = 1.0f;
        E.m_fLowE = -1.0f;
        StopOnceStarted(code);
        if (code == CMD_RUN_SSF) E.RunSsf(nullptr);
        else if (code == CMD_RUN_STEP) E.RunStep(nullptr);
        else E.RunIstep(nullptr);
        platform::SetEventPump({});
        EXPECT_EQ(Count(code), 1);
        EXPECT_EQ(E.m_nPointCount, 0);
    }
}

TEST_F(StepTableTest, SsfStoppedInSequenceThreeStillTransfersTheRecordedFirst)
{
    Begin(10.0);
    CRunEngine& E = e();
    E.m_fSampleIntervalParam = 0.002f;
    E.m_fRunTimeParam = 0.01f;
    E.m_block.F(24) = 0.0f; // sequence 1: recorded at 1 V/s, 50 points
    E.m_block.F(36) = 0.1f;
    E.m_block.F(48) = 1.0f;
    E.m_block.F(25) = 0.0f; // sequence 3: live at 0.1 V/s, 250 points
    E.m_block.F(37) = 0.5f;
    E.m_block.F(49) = 0.1f;
    auto done = std::make_shared<bool>(false);
    platform::SetEventPump([&E, done] {
        if (!*done && E.m_nPointCount >= 70) {
            g_bStopRequest = 1;
            *done = true;
        }
    });
    E.RunSsf(nullptr);
    platform::SetEventPump({});
    ASSERT_TRUE(*done);
    EXPECT_EQ(E.m_bLinkLost, 0);
    const int live = E.m_block.I(418) - 50;
    EXPECT_GE(live, 20);
    EXPECT_LT(live, 250);
    EXPECT_EQ(E.m_block.I(416), 50);
    EXPECT_EQ(E.m_block.I(417), 50);
    for (int s = 3; s < 12; ++s) EXPECT_EQ(E.m_block.I(416 + s), 50 + live) << s;
    EXPECT_EQ(E.m_nPointCount, 50 + live);
    for (int k = 0; k < 50; ++k) {
        EXPECT_NEAR(E.XBuffer()[k], 0.002 * k, 1e-5) << k;
        EXPECT_NEAR(E.YBuffer()[k], -0.002 * k / kOhm, 3 * kStep) << k;
    }
    for (int k = 0; k < live; ++k) {
        const double x = 0.002 * (k + 1);
        EXPECT_NEAR(E.XBuffer()[50 + k], x, 1e-5) << k;
        EXPECT_NEAR(E.YBuffer()[50 + k], -x / kOhm, 0.0006 / kOhm + 2 * kStep) << k;
    }
}

TEST_F(StepTableTest, SsfAbortLevelEndsTheWholeRunAndStillTransfers)
{
    Begin(1.0, true);
    CRunEngine& E = e();
    E.m_nAbortMode = 2; // a current of 1e-5 A or more aborts
    E.m_block.F(62) = 1e-5f;
    E.m_fSampleIntervalParam = 0.002f;
    E.m_fRunTimeParam = 0.01f;
    E.m_block.F(36) = 0.05f; // sequence 1: recorded, 25 points
    E.m_block.F(48) = 1.0f;
    E.m_block.F(0) = -0.2f; // sequence 2: live, 2e-5 A from its first point
    E.m_block.F(12) = 0.5f;
    E.m_block.F(37) = 0.1f; // sequence 3: live, never read
    E.RunSsf(nullptr);
    EXPECT_EQ(E.m_bLinkLost, 0);
    ASSERT_EQ(E.m_nPointCount, 26);
    EXPECT_EQ(E.m_block.I(416), 25);
    for (int s = 1; s < 12; ++s) EXPECT_EQ(E.m_block.I(416 + s), 26) << s;
    EXPECT_NEAR(E.YBuffer()[25], 0.2 / kOhm, 3 * kStep);
    EXPECT_NEAR(E.YBuffer()[20], -0.04 / kOhm, 3 * kStep);
    EXPECT_EQ(Aborts(), 2);
    ASSERT_EQ(boxes_.texts.size(), 1u);
}

TEST_F(StepTableTest, StepSamplesEmptyStepsAndTheOnePointPerStepMode)
{
    for (bool onePerStep : {false, true}) {
        SCOPED_TRACE(onePerStep);
        Begin(2000.0);
        g_appSettings.g_nTextPointInterval = onePerStep ? CRunEngine::kOnePointPerStepInterval : 1;
        CRunEngine& E = e();
        E.m_fSampleIntervalParam = 0.01f;
        const float times[3] = {1.0f, 0.0f, 2.0f}, potentials[3] = {0.1f, 0.2f, -0.1f};
        for (int i = 0; i < 3; ++i) {
            E.m_block.F(i) = potentials[i];
            E.m_block.F(12 + i) = times[i];
        }
        E.RunStep(nullptr);
        const std::vector<uint16_t> w = Words(CMD_RUN_STEP);
        ASSERT_EQ(w.size(), 152u);
        EXPECT_EQ(w[kG292], 300);
        EXPECT_EQ(w[kG317], 1);
        EXPECT_EQ(w[BlockAt(416)], 100);
        EXPECT_EQ(w[BlockAt(417)], 0);
        EXPECT_EQ(w[BlockAt(418)], 200);
        EXPECT_EQ(w[BlockAt(441)], 0);
        if (onePerStep) {
            ASSERT_EQ(E.m_nPointCount, 2);
            EXPECT_NEAR(E.XBuffer()[0], 1.0, 1e-5);
            EXPECT_NEAR(E.XBuffer()[1], 3.0, 1e-5);
            EXPECT_NEAR(E.YBuffer()[1], 0.1 / kOhm, 3 * kStep);
        } else {
            ASSERT_EQ(E.m_nPointCount, 300);
            EXPECT_NEAR(E.XBuffer()[299], 3.0, 1e-4);
            EXPECT_NEAR(E.YBuffer()[50], -0.1 / kOhm, 3 * kStep);
            EXPECT_NEAR(E.YBuffer()[150], 0.1 / kOhm, 3 * kStep);
            // The charge: 1 s at -1e-5 A and 2 s at +1e-5 A.
            EXPECT_NEAR(E.m_block.F(71), 1e-5, 1e-7);
        }
    }
}

TEST_F(StepTableTest, StepIntervalsGrowToTheBudgetAndShortStepsAreEmpty)
{
    struct Case {
        float interval;
        int32_t maxPoints;
        float wantInterval;
        bool shortFirst;
    };
    // Five steps of 100 s: 0.0019 s lies below the link limit, so the fixed limit (262,120) is
    // the budget and the interval doubles; 0.0019999 s keeps the larger buffer. A 0.015 s first
    // step at 0.01 s doubled to 0.02 s by the budget is empty.
    const Case cases[] = {
        {0.0019f, 300000, 0.0038f, false},
        {0.0019999f, 300000, 0.0019999f, false},
        {0.01f, 30000, 0.02f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interval);
        Begin(1.0, true);
        CRunEngine& E = e();
        E.m_nMaxPoints = c.maxPoints;
        E.m_fSampleIntervalParam = c.interval;
        E.m_block.F(12) = c.shortFirst ? 0.015f : 0.0f;
        for (int i = 1; i <= 5; ++i) E.m_block.F(12 + i) = 100.0f;
        StopOnceStarted(CMD_RUN_STEP);
        E.RunStep(nullptr);
        platform::SetEventPump({});
        EXPECT_NEAR(E.m_fSampleInterval, c.wantInterval, 1e-7);
        EXPECT_EQ(E.m_block.I(440), 0);
        EXPECT_EQ(E.m_block.I(441), 1);
        if (c.shortFirst) {
            EXPECT_EQ(E.m_block.F(12), 0.0f);
        }
    }
}

TEST_F(StepTableTest, AllStepsEmptyOrTooWideAreRefusedBeforeAnythingIsSent)
{
    struct Case {
        const char* name;
        bool current;
        float time, potential;
        const char* text;
    };
    const Case cases[] = {
        {"all empty", false, 0.0005f, 0.1f, "All steps are empty"},
        {"all empty, currents", true, 0.0005f, 1e-6f, "All steps are empty"},
        {"13.2 V apart", false, 1.0f, 13.2f, "The difference between all potentials"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Begin(2000.0);
        CRunEngine& E = e();
        E.m_fSampleIntervalParam = 0.001f;
        E.m_block.F(0) = c.potential;
        E.m_block.F(12) = c.time;
        if (c.current) E.RunIstep(nullptr);
        else E.RunStep(nullptr);
        ASSERT_EQ(boxes_.texts.size(), 1u);
        EXPECT_EQ(boxes_.texts[0].rfind(c.text, 0), 0u) << boxes_.texts[0];
        EXPECT_EQ(Count(CMD_RUN_STEP) + Count(CMD_RUN_ISTEP) + Count(CMD_GALVANOSTAT_ON), 0);
    }
}

TEST_F(StepTableTest, IstepSharesTheLargestCurrentsSensitivity)
{
    struct Case {
        std::vector<float> currents;
        std::vector<double> setPoints; // V on the E1 DAC
        int code;
    };
    const Case cases[] = {
        {{1e-3f, -5e-4f, 2e-6f}, {1.0, -0.5, 0.002}, 3},
        {{0.0f, 0.0f}, {0.0, 0.0}, 9}, // every current 0: set-points of 0 A
    };
    for (const Case& c : cases) {
        Begin(2000.0);
        CRunEngine& E = e();
        E.m_fSampleIntervalParam = 0.01f;
        E.m_fHighE = 10.0f;
        E.m_fLowE = -10.0f;
        for (size_t i = 0; i < c.currents.size(); ++i) {
            E.m_block.F(static_cast<int>(i)) = c.currents[i];
            E.m_block.F(12 + static_cast<int>(i)) = 0.05f;
        }
        E.RunIstep(nullptr);
        const std::vector<uint16_t> w = Words(CMD_RUN_ISTEP);
        ASSERT_EQ(w.size(), 152u);
        for (size_t i = 0; i < c.currents.size(); ++i) {
            EXPECT_EQ(w[BlockAt(392 + static_cast<int>(i))], c.code) << i;
            EXPECT_NEAR(w[BlockAt(428 + static_cast<int>(i))], Code(c.setPoints[i]), 1) << i;
        }
        EXPECT_EQ(Words(CMD_GALVANOSTAT_ON).at(0), c.code);
        EXPECT_EQ(w[kG317], 0);
        EXPECT_EQ(E.m_nPointCount, static_cast<int>(5 * c.currents.size()));
    }
}

TEST_F(StepTableTest, IstepIntervalsForTwelveLongStepsAndAHundredCycles)
{
    struct Case {
        float interval, want;
    };
    const Case cases[] = {{0.01f, 0.08f}, {0.001f, 0.064f}};
    for (const Case& c : cases) {
        Begin(1.0, true);
        CRunEngine& E = e();
        E.m_nMaxPoints = 262144;
        E.m_fSampleIntervalParam = c.interval;
        E.m_fSegments = 100;
        for (int i = 0; i < 12; ++i) {
            E.m_block.F(i) = 1e-6f;
            E.m_block.F(12 + i) = 10.0f;
        }
        StopOnceStarted(CMD_RUN_ISTEP);
        E.RunIstep(nullptr);
        platform::SetEventPump({});
        EXPECT_NEAR(E.m_fSampleInterval, c.want, 1e-6) << c.interval;
    }
}

TEST_F(StepTableTest, IstepPastALimitShowsItsTextAndStops)
{
    Begin(2000.0);
    CRunEngine& E = e();
    platform::RecordingBackend rec;
    platform::DeviceContext dc(rec);
    E.m_fSampleIntervalParam = 0.01f;
    E.m_fHighE = 0.05f;
    E.m_fLowE = -0.05f;
    E.m_block.F(0) = 1e-6f; // 0.01 V over the resistor
    E.m_block.F(12) = 0.5f;
    E.m_block.F(1) = -1e-5f; // 0.1 V: past the limit
    E.m_block.F(13) = 0.5f;
    E.PrepareLivePlot(&dc);
    E.RunIstep(&dc);
    EXPECT_EQ(E.m_nPointCount, 50);
    EXPECT_NEAR(std::fabs(E.YBuffer()[10]), 0.01, 0.001);
    bool shown = false;
    for (const std::string& t : rec.Texts())
        shown = shown || t.rfind("Potential exceeds limit! Experiment Stopped.", 0) == 0;
    EXPECT_TRUE(shown);
    EXPECT_GE(Aborts(), 2);
    EXPECT_EQ(Count(CMD_GALVANOSTAT_OFF), 1);
}

TEST_F(StepTableTest, CpcrRampsItsSetPointAndStoresAllButTheLastSample)
{
    struct Case {
        float from, to, rate, interval;
        int samples;
        float wantInterval;
    };
    // 1e-6 to 1e-5 A at 1e-7 A/s: 90 s, 900 samples of 0.1 s. A 0.5 s ramp at 0.1 s halves the
    // interval until ten samples fit.
    const Case cases[] = {
        {1e-6f, 1e-5f, 1e-7f, 0.1f, 900, 0.1f},
        {2e-6f, 1e-6f, 2e-6f, 0.1f, 10, 0.05f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.samples);
        Begin(2000.0);
        CRunEngine& E = e();
        E.m_nTechnique = TECH_CPCR;
        E.m_fCurrent1 = c.from;
        E.m_fCurrent2 = c.to;
        E.m_fScanRate = c.rate;
        E.m_fSampleIntervalParam = c.interval;
        E.m_fHighE = 1.0f;
        E.m_fLowE = -1.0f;
        E.RunCpcr(nullptr);
        const std::vector<uint16_t> w = Words(CMD_RUN_CPCR);
        ASSERT_EQ(w.size(), 37u);
        EXPECT_EQ(w[15], c.samples);
        EXPECT_FLOAT_EQ(E.m_fInitPN, c.from <= c.to ? 1.0f : 0.0f);
        EXPECT_NEAR(E.m_fSampleInterval, c.wantInterval, 1e-6);
        ASSERT_EQ(E.m_nPointCount, c.samples - 1);
        // The potential follows the ramp over the resistor: I(t) R at the sample's time.
        for (int k = 0; k < E.m_nPointCount; k += 7) {
            const double t = (k + 1) * c.wantInterval;
            EXPECT_NEAR(E.XBuffer()[k], t, 1e-4) << k;
            const double amps = c.from + (c.to - c.from) * t / (c.samples * c.wantInterval);
            EXPECT_NEAR(std::fabs(E.YBuffer()[k]), amps * kOhm, 0.002) << k;
        }
        EXPECT_GE(Aborts(), 2);
    }
}

// Silence, a hang-up and garbage in the middle of the data (and of the post-run transfer)
// end each loop within the readers' deadline with the points so far.
TEST_F(StepTableTest, FaultsEndEveryLoopInTimeWithThePointsKept)
{
    const char* kFaults[] = {"silent", "hang-up", "garbage"};
    const char* kLoops[] = {"ssf live", "ssf transfer", "step", "istep", "cpcr"};
    for (int loop = 0; loop < 5; ++loop) {
        for (int fault = 0; fault < 3; ++fault) {
            SCOPED_TRACE(std::string(kLoops[loop]) + " " + kFaults[fault]);
            // The transfer's values leave in one piece 300 ms after the sweep: on the real clock,
            // so that its fault is set before it.
            // In step with the program's clock, so the fault lands inside the data however late
            // the machine runs either side.
            Begin(loop == 1 ? 1.0 : 100.0, true);
            CRunEngine& E = e();
            // 400 values of 0.1 s each, 0.4 s on the emulator's clock.
            E.m_fSampleIntervalParam = 0.1f;
            E.m_fRunTimeParam = 0.1f;
            E.m_fHighE = 5.0f;
            E.m_fLowE = -5.0f;
            const bool transfer = loop == 1;
            if (loop == 0) {
                E.m_block.F(0) = 0.1f;
                E.m_block.F(12) = 40.0f;
            } else if (transfer) {
                // A recorded sweep of 400 points, all of them sent after the run.
                E.m_fSampleIntervalParam = 0.001f;
                E.m_block.F(36) = 0.4f;
                E.m_block.F(48) = 1.0f;
            } else if (loop <= 3) {
                E.m_block.F(0) = loop == 2 ? 0.1f : 1e-6f;
                E.m_block.F(12) = 40.0f;
            } else {
                E.m_fCurrent1 = 1e-6f;
                E.m_fCurrent2 = 2e-6f;
                E.m_fScanRate = 1e-6f / 40.0f;
            }
            const int armAt = 12;
            auto armed = std::make_shared<bool>(false);
            const uint64_t written = device_->WrittenTo(PathOf(1));
            platform::SetEventPump([this, &E, fault, armed, transfer, written] {
                if (*armed && fault == 2 && E.m_nPointCount >= armAt + 30) Emu(1).SetStreamGarbageAfter(-1);
                if (*armed) return;
                // The transfer comes in one piece: its fault is set before it, 40 values in, once
                // the instrument has the start command (the only frame of 300 bytes and more).
                if (transfer) {
                    if (device_->WrittenTo(PathOf(1)) < written + 308) return;
                    Eventually([&] { return Count(CMD_RUN_SSF) > 0; });
                } else if (E.m_nPointCount < armAt) {
                    return;
                }
                *armed = true;
                const long sent = static_cast<long>(Emu(1).Counts().sent) + (transfer ? 81 : 23);
                if (fault == 0) Emu(1).SetStreamSilentAfter(sent);
                else if (fault == 1) Emu(1).SetStreamHangupAfter(sent);
                else Emu(1).SetStreamGarbageAfter(sent);
            });
            const uint32_t t0 = clock_.Now();
            if (loop <= 1) E.RunSsf(nullptr);
            else if (loop == 2) E.RunStep(nullptr);
            else if (loop == 3) E.RunIstep(nullptr);
            else E.RunCpcr(nullptr);
            platform::SetEventPump({});
            EXPECT_TRUE(*armed);
            EXPECT_LT(clock_.Now() - t0, 200000u);
            // A hang-up right behind the transfer's bytes takes with it what was not read yet.
            EXPECT_GE(E.m_nPointCount, transfer ? (fault == 1 ? 0 : 40) : armAt);
            if (fault < 2) {
                EXPECT_LT(E.m_nPointCount, 400);
            }
            for (int k = 0; k < E.m_nPointCount; ++k) ASSERT_TRUE(std::isfinite(E.YBuffer()[k])) << k;
            if (fault < 2) {
                EXPECT_EQ(E.m_bLinkLost, 1);
            }
        }
    }
}

// ---- runs started by Run Experiment ------------------------------------------------------------------

class StepTableRunsTest : public test::DocumentRunTest<Boxes> {
protected:
    void SetUp() override
    {
        DocumentRunTest::SetUp();
        if (!HasFatalFailure()) StartOnResistor(kOhm);
    }
    // One segment at 0.1 V/s in every sweep.
    ParamSet& Params(int technique)
    {
        ParamSet& p = DocumentRunTest::Params(technique);
        p.m_fSegments = 1;
        for (int j = 0; j < 6; ++j) p.m_fSegScanRate[j] = 0.1f;
        return p;
    }
};

TEST_F(StepTableRunsTest, SsfDeliversALiveSweepALiveStepAndARecordedSweepInOrder)
{
    ParamSet& p = Params(TECH_SSF);
    p.m_fSampleInterval = 0.002f; // Sweep S.I.
    p.m_fRunTime = 0.01f;         // Step S.I.
    p.m_fSegInitE[0] = 0.0f;      // sequence 1: live, 50 points
    p.m_fSegFinalE[0] = 0.1f;
    p.m_fSegScanRate[0] = 0.1f;
    p.m_fStepE[0] = 0.05f; // sequence 2: live, 20 points
    p.m_fStepT[0] = 0.2f;
    p.m_fSegInitE[1] = 0.1f; // sequence 3: recorded (above the fast link's 3 V/s), 100 points
    p.m_fSegFinalE[1] = -0.1f;
    p.m_fSegScanRate[1] = 5.0f;
    ASSERT_EQ(RunOnce(), 1) << (boxes_.texts.empty() ? "" : boxes_.texts.back());
    const ParamSet& d = doc_->m_presentParams;
    ASSERT_EQ(d.m_nPointCount, 170);
    const int ends[12] = {50, 70, 170, 170, 170, 170, 170, 170, 170, 170, 170, 170};
    for (int s = 0; s < 12; ++s) EXPECT_EQ(d.m_nPartEnd[s], ends[s]) << s;
    const ZeroedFloatArray& X = doc_->m_pXRaw;
    const ZeroedFloatArray& Y = doc_->m_pYRaw;
    for (int g = 0; g < 50; g += 7) {
        EXPECT_NEAR(X[g], 0.002 * (g + 1), 1e-5) << g;
        EXPECT_NEAR(Y[g], -X[g] / kOhm, 0.0006 / kOhm + 2 * kStep) << g;
    }
    for (int g = 0; g < 20; g += 3) {
        EXPECT_NEAR(X[50 + g], 0.01 * (g + 1), 1e-5) << g;
        EXPECT_NEAR(Y[50 + g], -0.05 / kOhm, 2 * kStep) << g;
    }
    for (int g = 0; g < 100; g += 9) {
        EXPECT_NEAR(X[70 + g], 0.1 - 0.002 * g, 1e-5) << g;
        EXPECT_NEAR(Y[70 + g], -X[70 + g] / kOhm, 3 * kStep) << g;
    }
    // The retrieve file: the twelve sample counts (0 for the recorded sequence), then the live
    // points only.
    const std::vector<float> logged = test::RetrievedValues();
    ASSERT_EQ(logged.size(), 12u + 2u * 70u);
    int32_t first = 0, third = -1;
    std::memcpy(&first, &logged[0], 4);
    std::memcpy(&third, &logged[2], 4);
    EXPECT_EQ(first, 50);
    EXPECT_EQ(third, 0);
}

TEST_F(StepTableRunsTest, TwoSequencesOfAHundredEndAtAHundredAndTwoHundred)
{
    ParamSet& p = Params(TECH_SSF);
    p.m_fSampleInterval = 0.001f;
    p.m_fRunTime = 0.0002f; // recorded on the fast link
    p.m_fSegInitE[0] = 0.0f;
    p.m_fSegFinalE[0] = 0.1f;
    p.m_fSegScanRate[0] = 0.05f;
    p.m_fStepE[0] = 0.02f;
    p.m_fStepT[0] = 0.02f;
    ASSERT_EQ(RunOnce(), 1) << (boxes_.texts.empty() ? "" : boxes_.texts.back());
    const ParamSet& d = doc_->m_presentParams;
    ASSERT_EQ(d.m_nPointCount, 200);
    EXPECT_EQ(d.m_nPartEnd[0], 100);
    for (int s = 1; s < 12; ++s) EXPECT_EQ(d.m_nPartEnd[s], 200) << s;
    // The recorded step's first point lies at 0 s.
    EXPECT_NEAR(doc_->m_pXRaw[100], 0.0f, 1e-6);
    EXPECT_NEAR(doc_->m_pYRaw[150], -0.02 / kOhm, 2 * kStep);
}

TEST_F(StepTableRunsTest, StepIstepAndCpcrRunIntoTheDocument)
{
    {
        ParamSet& p = Params(TECH_STEP);
        p.m_fSampleInterval = 0.01f;
        const float e[3] = {0.1f, 0.0f, -0.1f}, t[3] = {1.0f, 0.0f, 2.0f};
        for (int k = 0; k < 3; ++k) {
            p.m_fStepE[k] = e[k];
            p.m_fStepT[k] = t[k];
        }
        ASSERT_EQ(RunOnce(), 1) << (boxes_.texts.empty() ? "" : boxes_.texts.back());
        const ParamSet& d = doc_->m_presentParams;
        ASSERT_EQ(d.m_nPointCount, 300);
        EXPECT_NEAR(doc_->m_pXRaw[299], 3.0f, 1e-4);
        EXPECT_NEAR(doc_->m_pYRaw[20], -0.1 / kOhm, 2 * kStep);
        EXPECT_NEAR(doc_->m_pYRaw[200], 0.1 / kOhm, 2 * kStep);
    }
    {
        ParamSet& p = Params(TECH_ISTEP);
        p.m_fSampleInterval = 0.01f;
        p.m_fHighE = 1.0f;
        p.m_fLowE = -1.0f;
        const float i[2] = {1e-5f, -5e-6f}, t[2] = {0.5f, 0.5f};
        for (int k = 0; k < 6; ++k) p.m_fStepE[k] = p.m_fStepT[k] = 0.0f;
        for (int k = 0; k < 2; ++k) {
            p.m_fStepE[k] = i[k];
            p.m_fStepT[k] = t[k];
        }
        p.m_fSegments = 2;
        ASSERT_EQ(RunOnce(), 1) << (boxes_.texts.empty() ? "" : boxes_.texts.back());
        const ParamSet& d = doc_->m_presentParams;
        ASSERT_EQ(d.m_nPointCount, 200);
        // The potential of each step over the resistor, opposite signs for opposite currents.
        EXPECT_NEAR(std::fabs(doc_->m_pYRaw[20]), 0.1, 0.002);
        EXPECT_NEAR(std::fabs(doc_->m_pYRaw[70]), 0.05, 0.002);
        EXPECT_LT(doc_->m_pYRaw[20] * doc_->m_pYRaw[70], 0.0f);
        EXPECT_NEAR(doc_->m_pYRaw[120], doc_->m_pYRaw[20], 0.002);
    }
    {
        ParamSet& p = Params(TECH_CPCR);
        p.m_fCurrent = 1e-6f;
        p.m_fCurrent2 = 1e-5f;
        p.m_fScanRate = 1e-6f;
        p.m_fSampleInterval = 0.1f;
        p.m_fHighE = 1.0f;
        p.m_fLowE = -1.0f;
        ASSERT_EQ(RunOnce(), 1) << (boxes_.texts.empty() ? "" : boxes_.texts.back());
        const ParamSet& d = doc_->m_presentParams;
        ASSERT_EQ(d.m_nPointCount, 89);
        EXPECT_NEAR(std::fabs(doc_->m_pYRaw[88]), (1e-6 + 9e-6 * 8.9 / 9.0) * kOhm, 0.002);
        // The retrieve file holds the samples the data keep: the one that ended the ramp is in
        // neither.
        const std::vector<float> logged = test::RetrievedValues();
        ASSERT_EQ(logged.size(), 178u);
        EXPECT_NEAR(logged[176], 8.9f, 1e-4);
    }
}

} // namespace
} // namespace qrx
