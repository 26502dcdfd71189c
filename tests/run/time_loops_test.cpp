// The time-based loops (chronoamperometry, chronocoulometry, i-t, AC amperometry, open
// circuit potential) against the emulated instrument with a fake clock: their sampling plans,
// the data they store, Zero Current and Zero Time while the instrument runs on, compaction
// of long runs, and the ends by stop, silence, hang-up and garbage.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "link/calibration_values.h"
#include "link/emulator_ports.h"
#include "link/instr_command_code.h"
#include "platform/clock/clock.h"
#include "platform/gfx/device_context.h"
#include "platform/gfx/recording_backend.h"
#include "run/dc/time_loop_common.h"
#include "run/document_run_fixture.h"
#include "run/run_dispatch.h"
#include "run/run_engine.h"
#include "run/run_entry.h"
#include "run/run_executor.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

using test::Eventually;

class TimeLoopsTest : public test::EmulatorPortsTest {
protected:
    void SetUp() override
    {
        EmulatorPortsTest::SetUp();
        ClearRunControlFlags();
    }
    void TearDown() override
    {
        platform::SetEventPump({});
        ClearRunControlFlags();
        EmulatorPortsTest::TearDown();
    }
    // The instrument on COM1: on its own thread, twenty times faster than life unless told
    // otherwise, or `stepped` with the program's fake clock, its values falling due on the
    // program's time however the machine is loaded.
    void Begin(emulator::EmulatorOptions options = {}, bool stepped = false)
    {
        if (stepped) {
            StartSteppedEmulatorOn(1, options);
        } else {
            if (options.timeScale == 1.0) options.timeScale = 20.0;
            StartEmulatorOn(1, options);
        }
        ASSERT_EQ(CSerialLink().OpenPort(), 1);
        e_.m_link.m_nModel = kModelNumberSm00;
        e_.m_nDropCount = 0;
        e_.m_fQuietTime = 0.0f;
        e_.m_bCathodicPositive = 1;
        e_.m_block.F(466) = 0.0006f;
        e_.m_block.F(468) = 0.0019999f;
        e_.m_block.F(473) = 1e-3f;
        e_.SetRanges(1, 1);
        e_.SetERange(1);
    }
    int Count(uint16_t code)
    {
        return OnInstrument(1, [code](emulator::Instrument& i) {
            int n = 0;
            for (const auto& f : i.Frames()) n += f.code == code;
            return n;
        });
    }
    std::vector<uint16_t> LastWords(uint16_t code)
    {
        return OnInstrument(1, [code](emulator::Instrument& i) { return i.State().lastWords[code]; });
    }
    // Sets `flag` once the loop has stored `points` points (the instrument's time runs on its
    // own, the program's clock barely moves meanwhile).
    void RaiseAtPoint(int points, int32_t* flag)
    {
        RaiseWhen([this, points] { return e_.m_nPointCount >= points; }, flag);
    }
    void RaiseWhen(std::function<bool()> due, int32_t* flag)
    {
        auto done = std::make_shared<bool>(false);
        platform::SetEventPump([due, flag, done] {
            if (!*done && due()) {
                *flag = 1;
                *done = true;
            }
        });
    }
    // Sets `flag` once the fake clock has passed `ms` from now.
    void RaiseAt(uint32_t ms, int32_t* flag)
    {
        const uint32_t due = clock_.Now() + ms;
        auto done = std::make_shared<bool>(false);
        platform::SetEventPump([this, due, flag, done] {
            if (!*done && clock_.Now() >= due) {
                *flag = 1;
                *done = true;
            }
        });
    }
    void HoldAt(float volts, int sensCode)
    {
        e_.SetSensitivityIndex(sensCode);
        e_.SetPotentials(volts, 0.0f);
        e_.CellOn();
    }

    CRunEngine e_;
};

// ---- sampling plans ------------------------------------------------------------------------

TEST_F(TimeLoopsTest, StepSamplingFollowsTheIntervalRulesAndTheBudget)
{
    struct Case {
        const char* name;
        float si, pw, steps;
        float wantSi;
        int wantPerStep;
        float wantPw;
    };
    const Case cases[] = {
        {"one step of 100 samples", 0.0025f, 0.25f, 1, 0.0025f, 100, 0.25f},
        {"two steps: at least 100 samples a step", 0.005f, 0.25f, 2, 0.0025f, 100, 0.25f},
        {"a whole number of microseconds stays", 3.3e-5f, 0.01f, 3, 3.3e-5f, 303, 0.009999f},
        {"a part above a whole unit rounds up", 3.3004e-5f, 0.01f, 3, 3.4e-5f, 294, 0.009996f},
        {"the pulse width to whole samples", 0.15f, 1.0f, 5, 0.15f, 6, 0.9f},
    };
    for (const Case& c : cases) {
        CRunEngine e;
        e.m_block.F(466) = 0.0006f;
        e.m_block.F(468) = 0.0019999f;
        e.m_fSampleIntervalParam = c.si;
        e.m_fPulseWidth = c.pw;
        e.m_fSegments = c.steps;
        e.PlanStepSampling(CRunEngine::StepLoopKind::Ca);
        EXPECT_NEAR(e.m_fSampleInterval, c.wantSi, c.wantSi * 1e-4) << c.name;
        EXPECT_EQ(e.m_block.I(293), c.wantPerStep) << c.name;
        EXPECT_NEAR(e.m_fPulseWidth, c.wantPw, 1e-5) << c.name;
        EXPECT_EQ(e.m_block.I(292), c.wantPerStep * static_cast<int>(c.steps)) << c.name;
    }
}

TEST_F(TimeLoopsTest, StepCountIsCutToTheBuffersEvenInTheFastModes)
{
    CRunEngine e;
    e.m_block.F(468) = 0.0019999f;
    e.m_nMaxPoints = 1000; // smaller than the fixed point limit of the fast modes
    e.m_fSampleIntervalParam = 0.0001f;
    e.m_fPulseWidth = 0.01f;
    e.m_fSegments = 50;
    for (auto kind : {CRunEngine::StepLoopKind::Ca, CRunEngine::StepLoopKind::Cc, CRunEngine::StepLoopKind::Dual}) {
        e.m_fSegments = 50;
        e.PlanStepSampling(kind);
        const int budget = kind == CRunEngine::StepLoopKind::Dual ? 500 : 1000;
        EXPECT_LE(e.m_block.I(292), budget);
        EXPECT_EQ(e.m_block.I(292), static_cast<int>(e.m_fSegments + 0.001f) * e.m_block.I(293));
    }
}

TEST_F(TimeLoopsTest, SumCountOf255TakesThreeBytesAnd256Four)
{
    // Conversion and byte times that single precision holds exactly.
    const float b73 = 1.0f / 1024.0f, b466 = 1.0f / 4096.0f;
    for (int n : {255, 256}) {
        CRunEngine e;
        e.m_block.F(73) = b73;
        e.m_block.F(466) = b466;
        e.m_block.F(468) = 0.0019999f;
        const float si = 3.0f * b466 + static_cast<float>(n) * b73;
        e.m_fSampleIntervalParam = si;
        e.m_fPulseWidth = 10.0f * si;
        e.m_fSegments = 3;
        e.PlanStepSampling(CRunEngine::StepLoopKind::Ca);
        ASSERT_FLOAT_EQ(e.m_fSampleInterval, si);
        if (n == 255) {
            EXPECT_EQ(e.m_block.I(295), 3);
            EXPECT_EQ(e.m_block.I(288), 255);
        } else {
            EXPECT_EQ(e.m_block.I(295), 4);
            EXPECT_EQ(e.m_block.I(288), static_cast<int>((si - 4.0f * b466) / b73));
        }
    }
}

TEST_F(TimeLoopsTest, TimeSamplingQuantisesCountsAndIntegratesOverMainsPeriods)
{
    struct Case {
        const char* name;
        float si, runTime;
        bool quantise;
        float wantSi;
        int wantPoints, wantMode, wantN;
    };
    const Case cases[] = {
        {"rounded up to the band's step", 0.00123f, 1.0f, true, 0.0013f, 769, 1, -1},
        {"a whole step stays", 0.0012f, 1.0f, true, 0.0012f, 833, 1, -1},
        {"moved into the next band", 0.0000099f, 0.01f, true, 0.00001f, 1000, 1, -1},
        {"from 0.01 s as entered", 0.0125f, 1.0f, true, 0.0125f, 80, 4, 0},
        {"AC amperometry keeps the entered interval", 0.00123f, 1.0f, false, 0.00123f, 813, 1, -1},
        {"10 s at 0.1 s: four mains periods", 0.1f, 10.0f, true, 0.1f, 100, 4, 40000},
        {"10 s at 0.3 s", 0.3f, 10.0f, true, 0.3f, 33, 5, 0},
        {"less than a mains period: the whole window", 0.015f, 1.0f, true, 0.015f, 66, 4, 6300},
    };
    for (const Case& c : cases) {
        CRunEngine e;
        e.m_block.F(466) = 0.0006f;
        e.m_block.F(468) = 0.0019999f;
        e.m_nLineFrequency = 50;
        e.m_fSampleIntervalParam = c.si;
        e.m_fRunTimeParam = c.runTime;
        e.PlanTimeSampling(false, c.quantise);
        EXPECT_NEAR(e.m_fSampleInterval, c.wantSi, c.wantSi * 1e-4) << c.name;
        EXPECT_EQ(e.m_block.I(292), c.wantPoints) << c.name;
        EXPECT_EQ(e.m_block.I(295), c.wantMode) << c.name;
        if (c.wantN > 0) {
            EXPECT_NEAR(e.m_block.F(465), c.wantN, 1.0) << c.name;
        }
    }
    // 0.3 s: (0.3 - 0.0024) s is 14 periods of 0.02 s = 0.28 s, 140000 conversions: 5 bytes.
    CRunEngine e;
    e.m_block.F(466) = 0.0006f;
    e.m_nLineFrequency = 50;
    e.m_fSampleIntervalParam = 0.3f;
    e.m_fRunTimeParam = 10.0f;
    e.PlanTimeSampling(false);
    EXPECT_NEAR(e.m_block.F(465), 0.28f / 2e-6f, 1.0);
}

TEST_F(TimeLoopsTest, FastIntervalsDoubleUntilThePointsFitTheLimit)
{
    CRunEngine e;
    e.m_block.F(468) = 0.0019999f;
    e.m_fSampleIntervalParam = 0.00001f;
    e.m_fRunTimeParam = 1000.0f;
    e.PlanTimeSampling(false);
    EXPECT_LE(e.m_block.I(292), e.m_nPointLimit);
    EXPECT_GT(2 * e.m_block.I(292), e.m_nPointLimit);
    e.PlanTimeSampling(true);
    EXPECT_LE(e.m_block.I(292), e.m_nPointLimit / 2);
}

// ---- chronoamperometry and chronocoulometry --------------------------------------------------

TEST_F(TimeLoopsTest, ChronoamperometryOnAnRcCellFollowsTheModel)
{
    emulator::EmulatorOptions o;
    o.cell.ru = 1000.0;
    o.cell.r = 1e12;
    o.cell.c = 1e-5; // tau = 10 ms
    Begin(o);
    e_.m_nTechnique = TECH_CA;
    HoldAt(0.0f, 3);                    // 1 mA/V; the capacitor at 0 V
    e_.m_fSampleIntervalParam = 0.002f; // one step: at least 100 samples, 1 ms
    e_.m_fPulseWidth = 0.1f;
    e_.m_fSegments = 1;
    e_.m_fHighE = 0.5f;
    e_.m_fLowE = 0.0f;
    e_.m_fInitPN = 1;
    e_.m_block.I(197) = e_.PotentialToCode(0.5f);
    e_.m_block.I(198) = e_.PotentialToCode(0.0f);
    e_.m_fQuietTime = 1.0f; // the capacitor settles at the initial potential
    e_.RunCa(nullptr);
    ASSERT_EQ(e_.m_nPointCount, 100);
    EXPECT_EQ(e_.m_nSegmentPoints, 100);
    const float* X = e_.XBuffer();
    const float* Y = e_.YBuffer();
    int compared = 0;
    for (int i = 0; i < e_.m_nPointCount; ++i) {
        EXPECT_NEAR(X[i], 0.001f * static_cast<float>(i + 1), 1e-6f);
        // A reading averages its conversions, here the whole 1 ms sample: the mean of
        // I0 exp(-t / tau) over [t - 1 ms, t] is I0 tau / w (exp(-(t - w) / tau) - exp(-t / tau)).
        const double t = X[i], w = 0.001, tau = 0.01;
        const double model = 0.5 / 1000.0 * tau / w * (std::exp(-(t - w) / tau) - std::exp(-t / tau));
        if (model < 0.1 * 5e-4) continue;
        // The reading is the current's negative (the cathodic-positive convention).
        EXPECT_NEAR(-Y[i], model, 0.01 * model) << "point " << i;
        ++compared;
    }
    EXPECT_GE(compared, 10);
}

TEST_F(TimeLoopsTest, ChronocoulometryThroughTheIntegratorRange13)
{
    emulator::EmulatorOptions o;
    o.cell.ru = 1000.0;
    o.cell.r = 1e12;
    o.cell.c = 1e-7; // 0.5 V puts 5e-8 C on it
    Begin(o);
    OnInstrument(1, [](emulator::Instrument& i) {
        i.State().timeRun.integratorZeroVolts = 0.3;
        return 0;
    });
    const float savedFactor = g_fCcCapFactor;
    g_fCcCapFactor = 1.0f;
    e_.m_nTechnique = TECH_CC;
    HoldAt(0.0f, 3);
    e_.m_nSensIndex = 13;
    e_.m_fSampleIntervalParam = 0.005f;
    e_.m_fPulseWidth = 0.1f;
    e_.m_fSegments = 1;
    e_.m_block.I(197) = e_.PotentialToCode(0.5f);
    e_.m_block.I(198) = e_.PotentialToCode(0.0f);
    e_.RunCc(nullptr);
    g_fCcCapFactor = savedFactor;
    EXPECT_FLOAT_EQ(e_.m_block.F(473), 1e-7f);
    EXPECT_EQ(e_.m_block.I(213), 0);
    EXPECT_EQ(e_.m_block.I(214), 0);
    EXPECT_EQ(e_.m_block.I(215), 1);
    ASSERT_GE(LastWords(CMD_SET_CELL_CONFIG).size(), 1u);
    EXPECT_EQ(LastWords(CMD_SET_CELL_CONFIG)[0], 10 + 64);
    EXPECT_EQ(Count(CMD_RUN_CC), 1);
    EXPECT_EQ(Count(CMD_RUN_CA), 0);
    ASSERT_EQ(e_.m_nPointCount, 20);
    // The baseline (0.3 V) is taken off: the charge is the cell's, -C x E (cathodic positive).
    EXPECT_NEAR(e_.YBuffer()[19], -5e-8f, 0.02f * 5e-8f);
}

TEST_F(TimeLoopsTest, MarkedIntegratorPointsContinueTheChargeThenRestartFromTheReading)
{
    // C/V over the factor 1, readings that fall by 1 V a point; point 5 marks a reset.
    timeloop::MarkedCharge m;
    float Q = 0.0f, z = 0.0f;
    const float v[] = {-1, -2, -3, -4, -5, -0.2f, -0.8f, -1.5f};
    std::vector<float> q;
    for (int i = 0; i < 8; ++i) {
        m.Update(i, i == 5, v[i], 1.0f, Q, z);
        q.push_back(Q);
    }
    EXPECT_FLOAT_EQ(q[4], 5.0f);
    // Lowered by 0.06 (the readings were negative), then on by the last increment (1).
    EXPECT_FLOAT_EQ(q[5], 5.0f - 0.06f + 1.0f);
    EXPECT_FLOAT_EQ(q[6], q[5] + (q[5] - q[4]));
    // offset = (Q4 - Q3) / 2 + (Q4 - 0.06) = 5.44
    EXPECT_FLOAT_EQ(q[7], 1.5f + 5.44f);

    // A mark at point 1: the charge before the first point counts as 0.
    timeloop::MarkedCharge early;
    Q = 0.0f;
    early.Update(0, false, -2.0f, 1.0f, Q, z);
    early.Update(1, true, -2.5f, 1.0f, Q, z);
    early.Update(2, false, -2.5f, 1.0f, Q, z);
    early.Update(3, false, -1.0f, 1.0f, Q, z);
    EXPECT_FLOAT_EQ(Q, 1.0f + (2.0f - 0.0f) / 2.0f + (2.0f - 0.06f));
}

TEST_F(TimeLoopsTest, TwoChannelChronoamperometryKeepsTheAuxiliarySignalInVolts)
{
    Begin();
    OnInstrument(1, [](emulator::Instrument& i) {
        i.State().timeRun.auxiliaryVolts = 0.75;
        return 0;
    });
    e_.m_nTechnique = TECH_CA;
    HoldAt(0.0f, 3);
    e_.m_block.I(175) = 1;
    e_.m_block.F(474) = 1e-6f;
    e_.m_fSampleIntervalParam = 0.01f;
    e_.m_fPulseWidth = 0.1f;
    e_.m_fSegments = 1;
    e_.m_block.I(197) = e_.m_block.I(198) = e_.PotentialToCode(0.0f);
    e_.RunCaDual(nullptr);
    EXPECT_EQ(e_.m_block.I(323), 2);
    EXPECT_FLOAT_EQ(e_.m_block.F(464), 1e-5f);
    const int n = e_.m_nPointCount;
    ASSERT_EQ(n, 100); // one step: at least 100 samples
    for (int k = 0; k < n; ++k) {
        EXPECT_FLOAT_EQ(e_.XBuffer()[n + k], e_.XBuffer()[k]);
        // The input reads -0.75 V; the stored signal is its negative, not times A/V.
        EXPECT_NEAR(e_.YBuffer()[n + k], 0.75f, 1e-3f);
    }
}

TEST_F(TimeLoopsTest, StopInAFastChronoamperometryIsServedByTheReader)
{
    emulator::EmulatorOptions fast;
    fast.timeScale = 0.05;
    Begin(fast);
    e_.m_nTechnique = TECH_CA;
    HoldAt(0.0f, 3);
    e_.m_nMaxPoints = 10000;
    e_.m_fSampleIntervalParam = 5e-6f; // mode 0
    e_.m_fPulseWidth = 0.01f;
    e_.m_fSegments = 3;
    RaiseAtPoint(1000, &g_bStopRequest);
    e_.RunCa(nullptr);
    EXPECT_EQ(e_.m_block.I(295), 0);
    EXPECT_EQ(e_.m_block.I(172), 1);
    EXPECT_LT(e_.m_nPointCount, e_.m_block.I(292));
    EXPECT_TRUE(
        Eventually([&] { return OnInstrument(1, [](emulator::Instrument& i) { return i.State().aborts; }) >= 1; }));
}

// ---- amperometric i-t ------------------------------------------------------------------------

TEST_F(TimeLoopsTest, ITStoresOnePointAnIntervalFromTheFirstInterval)
{
    emulator::EmulatorOptions o;
    o.cell.ru = 100.0;
    o.cell.r = 9900.0;
    o.cell.c = 1e-9;
    o.timeScale = 100.0;
    Begin(o);
    e_.m_nTechnique = TECH_IT;
    HoldAt(0.5f, 3); // 50 uA through 10 kOhm: 0.05 V at 1 mA/V
    e_.m_fSampleIntervalParam = 0.1f;
    e_.m_fRunTimeParam = 10.0f;
    e_.RunAmperometry(nullptr);
    ASSERT_EQ(e_.m_nPointCount, 100);
    EXPECT_NEAR(e_.XBuffer()[0], 0.1f, 1e-6f);
    EXPECT_NEAR(e_.XBuffer()[99], 10.0f, 1e-4f);
    EXPECT_NEAR(e_.YBuffer()[50], -5e-5f, 1e-6f);
    // The charge of the run: 10 s of 50 uA.
    EXPECT_NEAR(e_.m_block.F(71), -5e-4f, 1e-5f);
    EXPECT_EQ(e_.m_block.I(172), 0);
}

TEST_F(TimeLoopsTest, ALongITKeepsEachPointAtItsOwnTimeAndEndsAtTheRunTime)
{
    // 64,000 samples 1 ms apart: added up in single precision the times would lag 24 samples
    // behind by the end.
    emulator::EmulatorOptions o;
    o.timeScale = 1000.0;
    Begin(o);
    e_.m_nTechnique = TECH_IT;
    HoldAt(0.2f, 3);
    e_.m_fSampleIntervalParam = 0.001f;
    e_.m_fRunTimeParam = 64.0f;
    ASSERT_GE(e_.m_nMaxPoints, 64000) << "the buffers of data length " << g_nDataLength;
    e_.RunAmperometry(nullptr);
    ASSERT_EQ(e_.m_nPointCount, 64000);
    for (int k = 0; k < 64000; k += 997) EXPECT_FLOAT_EQ(e_.XBuffer()[k], float(double(k + 1) * 0.001)) << k;
    EXPECT_FLOAT_EQ(e_.XBuffer()[63999], 64.0f);
}

TEST_F(TimeLoopsTest, FullBuffersKeepTheOddPointsAndDoubleTheInterval)
{
    emulator::EmulatorOptions o;
    o.timeScale = 100.0;
    Begin(o);
    e_.m_nTechnique = TECH_IT;
    HoldAt(0.2f, 3);
    e_.m_nMaxPoints = 16;
    e_.m_fSampleIntervalParam = 0.1f;
    e_.m_fRunTimeParam = 3.0f;
    e_.RunAmperometry(nullptr);
    // 16 points, halved to 8 at the compaction, then one point per two samples: 7 more.
    ASSERT_EQ(e_.m_nPointCount, 15);
    EXPECT_NEAR(e_.m_fSampleInterval, 0.2f, 1e-6f);
    for (int p = 0; p < 15; ++p) EXPECT_NEAR(e_.XBuffer()[p], 0.2f * static_cast<float>(p + 1), 1e-4f) << p;
}

TEST_F(TimeLoopsTest, ZeroCurrentLowersTheBiasAndZeroesTheInstrumentsCurrent)
{
    emulator::EmulatorOptions o;
    o.cell.ru = 100.0;
    o.cell.r = 9900.0;
    o.cell.c = 1e-9;
    o.timeScale = 100.0;
    Begin(o);
    e_.m_nTechnique = TECH_IT;
    HoldAt(0.5f, 3);       // 50 uA at 1 mA/V: 0.05 V
    e_.m_block.I(214) = 1; // gain stage 2: 0.5 V at the converter
    e_.SetGainStages(0, 1, 0);
    e_.m_block.F(473) = 1e-4f; // the A/V with the stage
    e_.m_fSampleIntervalParam = 0.1f;
    e_.m_fRunTimeParam = 10.0f;
    RaiseAtPoint(40, &g_bZeroCurrentRequest);
    e_.RunAmperometry(nullptr);
    EXPECT_EQ(g_bZeroCurrentRequest, 0);
    EXPECT_EQ(OnInstrument(1, [](emulator::Instrument& i) { return i.State().zeroCurrents; }), 1);
    // The bias went to -0.05 V and the instrument took the word.
    CRunEngine ref;
    const int32_t code = ref.IBiasToCode(-0.05f);
    EXPECT_NEAR(e_.m_block.I(189), code, 2);
    EXPECT_TRUE(Eventually([&] {
        return OnInstrument(1, [](emulator::Instrument& i) { return int(i.State().iBiasCode); }) == e_.m_block.I(189);
    }));
    // The samples that came while the instrument answered are dropped; how many depends on
    // how quickly both sides are scheduled (the instrument's time runs on its own), so the
    // count is not pinned: the points before the request and some after it are kept.
    const int n = e_.m_nPointCount;
    ASSERT_GT(n, 41);
    const float before = e_.YBuffer()[10];
    const float after = e_.YBuffer()[n - 1];
    EXPECT_NEAR(before, -5e-5f, 1e-6f);
    EXPECT_LT(std::fabs(after), 0.02f * std::fabs(before));
    // The time ran on, the samples dropped while the answer came included: every point
    // stands on the 0.1 s grid, the dropped ones leave one gap after the request, and the
    // run ends at its run time.
    int gaps = 0;
    for (int k = 1; k < n; ++k) {
        const float steps = (e_.XBuffer()[k] - e_.XBuffer()[k - 1]) / 0.1f;
        ASSERT_NEAR(steps, std::round(steps), 1e-2f) << k;
        ASSERT_GE(std::round(steps), 1.0f) << k;
        if (std::round(steps) > 1.0f) {
            ++gaps;
            EXPECT_GE(k, 40) << "a gap before the request";
        }
    }
    EXPECT_LE(gaps, 1);
    EXPECT_GE(e_.XBuffer()[n - 1], 0.1f * static_cast<float>(n) - 1e-3f);
    EXPECT_NEAR(e_.XBuffer()[n - 1], 10.0f, 0.051f);
}

TEST_F(TimeLoopsTest, ZeroCurrentAnswerIsFoundOnlyAtValueBoundaries)
{
    Begin();
    // A 4-byte value in flight holds FE FE; the answer follows it.
    OnInstrument(1, [](emulator::Instrument& i) {
        i.Send(std::vector<uint8_t>{0x00, 0xFE, 0xFE, 0x01});
        return 0;
    });
    ASSERT_TRUE(Eventually([&] { return Emu(1).Counts().sent >= 4; }));
    int dropped = -1;
    const float bias = e_.ZeroCurrent(nullptr, 4, 0.5f, 0.0f, &dropped);
    EXPECT_EQ(dropped, 1);
    EXPECT_NEAR(bias, -0.5f, 1e-6f);
    EXPECT_TRUE(Eventually([&] {
        return OnInstrument(1, [](emulator::Instrument& i) { return int(i.State().iBiasCode); }) ==
               e_.IBiasToCode(-0.5f);
    }));
    // Nothing of the answer is left on the line.
    EXPECT_EQ(e_.m_link.ReadByteTimed(50), kTimedReadFailed);

    // Clamped at -9.99 V.
    EXPECT_NEAR(e_.ZeroCurrent(nullptr, 4, 9.0f, -5.0f), -9.99f, 1e-5f);
}

TEST_F(TimeLoopsTest, ZeroCurrentWithoutAnAnswerKeepsTheBiasAndSaysSo)
{
    Begin();
    Emu(1).SetSilentAfter(static_cast<long>(Emu(1).BytesReceived()));
    const uint32_t t0 = clock_.Now();
    g_bZeroCurrentRequest = 1;
    const float bias = e_.ZeroCurrent(nullptr, 2, 0.5f, 0.25f);
    EXPECT_FLOAT_EQ(bias, 0.25f);
    EXPECT_EQ(g_bZeroCurrentRequest, 0);
    EXPECT_LE(clock_.Now() - t0, CRunEngine::kZeroCurrentAnswerMs + 50);
    EXPECT_NE(e_.m_szStatus.find("no answer"), std::string::npos);
}

TEST_F(TimeLoopsTest, ZeroTimeRestartsTheDataWithoutStoppingTheInstrument)
{
    emulator::EmulatorOptions o;
    o.timeScale = 100.0;
    Begin(o);
    e_.m_nTechnique = TECH_IT;
    HoldAt(0.2f, 3);
    e_.m_fSampleIntervalParam = 0.1f;
    e_.m_fRunTimeParam = 6.0f;
    e_.m_nMaxPoints = 16; // compacted before the restart
    // Zero Time once the buffers were compacted, Stop after 12 points of the new pass.
    auto restarted = std::make_shared<bool>(false);
    platform::SetEventPump([this, restarted] {
        if (!*restarted && e_.m_fSampleInterval > 0.15f && e_.m_nPointCount >= 10) {
            g_bZeroTimeRequest = 1;
            *restarted = true;
        } else if (*restarted && !g_bZeroTimeRequest && e_.m_nPointCount >= 12) {
            g_bStopRequest = 1;
        }
    });
    e_.RunAmperometry(nullptr);
    EXPECT_TRUE(*restarted);
    EXPECT_EQ(g_bZeroTimeRequest, 0);
    // One run of the instrument, stopped once, by the Stop.
    EXPECT_EQ(Count(CMD_RUN_IT), 1);
    ASSERT_EQ(e_.m_nPointCount, 12);
    // The new pass stores one sample per point at the programmed interval from one interval.
    EXPECT_NEAR(e_.m_fSampleInterval, 0.1f, 1e-6f);
    for (int k = 0; k < 12; ++k) EXPECT_NEAR(e_.XBuffer()[k], 0.1f * static_cast<float>(k + 1), 1e-5f);
    // The charge counts from the restart: 12 samples of the current.
    const float current = e_.YBuffer()[5];
    EXPECT_NEAR(e_.m_block.F(71), current * 1.2f, std::fabs(current) * 0.15f);
}

TEST_F(TimeLoopsTest, TwoChannelITLaysChannelOneThenTheSignal)
{
    emulator::EmulatorOptions o;
    o.timeScale = 100.0;
    Begin(o);
    OnInstrument(1, [](emulator::Instrument& i) {
        i.State().timeRun.auxiliaryVolts = -1.25;
        return 0;
    });
    e_.m_nTechnique = TECH_IT;
    HoldAt(0.0f, 3);
    e_.m_block.I(175) = 1;
    e_.m_fSampleIntervalParam = 0.1f;
    e_.m_fRunTimeParam = 2.0f;
    e_.RunAmperometryDual(nullptr);
    EXPECT_EQ(e_.m_block.I(323), 2);
    EXPECT_EQ(e_.m_block.I(295), 24);
    const int n = e_.m_nPointCount;
    ASSERT_EQ(n, 20);
    for (int k = 0; k < n; ++k) {
        EXPECT_FLOAT_EQ(e_.XBuffer()[n + k], e_.XBuffer()[k]);
        EXPECT_NEAR(e_.YBuffer()[n + k], -1.25f, 1e-3f);
    }
}

// ---- faults -------------------------------------------------------------------------------------

TEST_F(TimeLoopsTest, SilenceHangUpAndGarbageEndTheLoopsWithTheirPoints)
{
    const char* kFaults[] = {"silent", "hang-up", "garbage"};
    for (int fault = 0; fault < 3; ++fault) {
        for (int loop = 0; loop < 3; ++loop) {
            SCOPED_TRACE(std::string(kFaults[fault]) + " loop " + std::to_string(loop));
            for (auto& [port, emu] : emus_) emu->Stop();
            emus_.clear();
            if (g_hComPort) g_hComPort->Close();
            emulator::EmulatorOptions o;
            o.timeScale = 100.0;
            o.hasRestPotential = true;
            o.restPotential = 0.1;
            // In step with the program's clock: the fault is armed at a point of the stream
            // however late the machine runs either side, and the silence passes on that clock.
            Begin(o, true);
            CRunEngine e;
            e.m_link.m_nModel = kModelNumberSm00;
            e.m_nDropCount = 0;
            e.m_fQuietTime = 0.0f;
            e.m_block.F(466) = 0.0006f;
            e.m_block.F(468) = 0.0019999f;
            e.m_block.F(473) = 1e-3f;
            e.m_fSampleIntervalParam = 0.1f;
            e.m_fRunTimeParam = 5.0f;
            e.m_fPulseWidth = 2.0f;
            e.m_fSegments = 3;
            // The fault strikes in the middle of the data.
            auto armed = std::make_shared<bool>(false);
            platform::SetEventPump([this, &e, fault, armed] {
                // The garbage ends before the run does, so that the commands after it are
                // understood again.
                if (*armed && fault == 2 && e.m_nPointCount >= 30) Emu(1).SetStreamGarbageAfter(-1);
                if (*armed || e.m_nPointCount < 12) return;
                *armed = true;
                const long sent = static_cast<long>(Emu(1).Counts().sent) + 40;
                if (fault == 0) Emu(1).SetStreamSilentAfter(sent);
                else if (fault == 1) Emu(1).SetStreamHangupAfter(sent);
                else Emu(1).SetStreamGarbageAfter(sent);
            });
            const uint32_t t0 = clock_.Now();
            if (loop == 0) e.RunAmperometry(nullptr);
            else if (loop == 1) e.RunOcpt(nullptr);
            else e.RunCa(nullptr);
            platform::SetEventPump({});
            EXPECT_TRUE(*armed);
            EXPECT_LT(clock_.Now() - t0, 200000u);
            EXPECT_GE(e.m_nPointCount, 12);
            for (int k = 0; k < e.m_nPointCount; ++k) ASSERT_TRUE(std::isfinite(e.YBuffer()[k]));
            EXPECT_EQ(e.m_bLinkLost, fault < 2 ? 1 : 0);
        }
    }
}

// ---- AC amperometry and the open circuit potential ---------------------------------------------

TEST_F(TimeLoopsTest, AcAmperometryStopsTheSineWaveEvenAfterAStopInTheQuietTime)
{
    Begin();
    e_.m_nTechnique = TECH_ACTB;
    e_.m_fAmplitude = 0.025f;
    e_.m_fFrequency = 33.0f;
    e_.m_fSampleIntervalParam = 0.00123f;
    e_.m_fRunTimeParam = 10.0f;
    e_.m_fQuietTime = 5.0f;
    RaiseAt(500, &g_bStopRequest);
    e_.RunActb(nullptr);
    EXPECT_EQ(e_.m_nPointCount, 0);
    EXPECT_NEAR(e_.m_fSampleInterval, 0.00123f, 1e-8f);
    EXPECT_EQ(Count(128), 1);
    EXPECT_EQ(Count(CMD_RUN_IT), 0);
    ASSERT_TRUE(Eventually([&] { return Count(CMD_SET_SINE_WAVE) == 1; }));
    EXPECT_EQ(LastWords(CMD_SET_SINE_WAVE).at(5), 0); // the amplitude code
    // The generator's own frequency, not the one entered.
    CRunEngine ref;
    ref.m_fAmplitude = 0.025f;
    ref.m_fFrequency = 33.0f;
    EXPECT_FLOAT_EQ(e_.m_fFrequency, ref.SetSineGenerator());
    EXPECT_NE(e_.m_fFrequency, 33.0f);
}

TEST_F(TimeLoopsTest, OpenCircuitPotentialRecordsTheRestPotentialWithTheCellOff)
{
    emulator::EmulatorOptions o;
    o.hasRestPotential = true;
    o.restPotential = 0.75; // 0.25 V above the upper end of the axis
    Begin(o, true);
    // Both ends read the potential on the 10 V range.
    ASSERT_EQ(OnInstrument(1, [](emulator::Instrument& i) { return i.State().adcRanges[0]; }), 1);
    ASSERT_FLOAT_EQ(e_.m_block.F(106), 10.0f);
    e_.m_nTechnique = TECH_OCPT;
    e_.m_fHighE = 0.5f;
    e_.m_fLowE = -0.5f;
    e_.m_bPrecondition = 1; // enabled, but every time 0
    e_.m_fSampleIntervalParam = 0.1f;
    e_.m_fRunTimeParam = 10.0f;
    platform::RecordingBackend rec;
    platform::DeviceContext dc(rec);
    e_.PrepareLivePlot(&dc);
    e_.m_plot.m_fYMin = e_.m_fLowE;
    e_.m_plot.m_fYMax = e_.m_fHighE;
    e_.RunOcpt(&dc);
    ASSERT_EQ(e_.m_nPointCount, 100);
    EXPECT_NEAR(e_.XBuffer()[99], 10.0f, 1e-4f);
    for (int k = 0; k < 100; ++k) EXPECT_NEAR(e_.YBuffer()[k], 0.75f, 1e-3f);
    EXPECT_NEAR(e_.m_plot.m_fYMax, 0.8f, 1e-5f);
    EXPECT_EQ(Count(CMD_CELL_ON), 0);
    EXPECT_EQ(Count(48), 1);
    EXPECT_TRUE(Eventually([&] { return Count(47) == 1; }));
}

TEST_F(TimeLoopsTest, OpenCircuitPotentialAfterCompactionKeepsExactTimes)
{
    emulator::EmulatorOptions o;
    o.hasRestPotential = true;
    o.restPotential = -0.1;
    Begin(o, true);
    e_.m_nTechnique = TECH_OCPT;
    e_.m_fHighE = 0.5f;
    e_.m_fLowE = -0.5f;
    e_.m_nMaxPoints = 16;
    e_.m_fSampleIntervalParam = 0.1f;
    e_.m_fRunTimeParam = 3.0f;
    e_.RunOcpt(nullptr);
    ASSERT_EQ(e_.m_nPointCount, 15);
    EXPECT_NEAR(e_.m_fSampleInterval, 0.2f, 1e-6f);
    for (int p = 0; p < 15; ++p) {
        EXPECT_FLOAT_EQ(e_.XBuffer()[p], static_cast<float>(p + 1) * e_.m_fSampleInterval);
        EXPECT_NEAR(e_.YBuffer()[p], -0.1f, 1e-3f);
    }
}

TEST_F(TimeLoopsTest, OpenCircuitPotentialEndsWhenTheLinkFailedBeforeTheStart)
{
    Begin();
    e_.m_nTechnique = TECH_OCPT;
    e_.m_fSampleIntervalParam = 0.1f;
    e_.m_fRunTimeParam = 10.0f;
    e_.m_fQuietTime = 1.0f;
    // The instrument stops answering before the quiet time's commands.
    Emu(1).SetSilentAfter(static_cast<long>(Emu(1).BytesReceived()));
    const uint32_t t0 = clock_.Now();
    e_.RunOcpt(nullptr);
    EXPECT_LT(clock_.Now() - t0, 60000u);
    EXPECT_EQ(e_.m_nPointCount, 0);
    EXPECT_EQ(Count(CMD_RUN_IT), 0);
}

} // namespace
} // namespace qrx

namespace qrx {
namespace {

// Runs started by Run Experiment on the document, end to end against the emulator.
class TimeRunsTest : public test::DocumentRunTest<> {
protected:
    void SetUp() override
    {
        DocumentRunTest::SetUp();
        if (HasFatalFailure()) return;
        emulator::EmulatorOptions o;
        o.timeScale = 100.0;
        o.cell.ru = 100.0;
        o.cell.r = 9900.0;
        o.cell.c = 1e-9;
        StartInstrument(o);
    }
};

TEST_F(TimeRunsTest, AmperometricITRunsIntoTheDocument)
{
    ParamSet& p = doc_->m_presentParams;
    p.m_nTechnique = TECH_IT;
    p.m_fInitE = 0.5f;
    p.m_fSampleInterval = 0.1f;
    p.m_fRunTime = 5.0f;
    p.m_fQuietTime = 0.0f;
    p.m_nSensIndex = 3; // 1e-4 A/V
    p.m_fSensitivity = 1e-4f;
    ASSERT_EQ(RunOnce(), 1) << (boxes_.boxes.empty() ? "" : boxes_.boxes.back().text);
    EXPECT_EQ(doc_->m_bRunFailed, 0);
    const ParamSet& d = doc_->m_presentParams;
    ASSERT_EQ(d.m_nPointCount, 50);
    EXPECT_NEAR(d.m_fSampleInterval, 0.1f, 1e-6f);
    EXPECT_NEAR(doc_->m_pXRaw[0], 0.1f, 1e-6f);
    EXPECT_NEAR(doc_->m_pXRaw[49], 5.0f, 1e-4f);
    // 0.5 V over 10 kOhm.
    EXPECT_NEAR(std::fabs(doc_->m_pYRaw[25]), 5e-5f, 1e-6f);
}

TEST_F(TimeRunsTest, ChronoamperometryRunsIntoTheDocument)
{
    ParamSet& p = doc_->m_presentParams;
    p.m_nTechnique = TECH_CA;
    p.m_fInitE = 0.0f;
    p.m_fHighE = 0.5f;
    p.m_fLowE = 0.0f;
    p.m_fSegments = 3;
    p.m_fPulseWidth = 0.5f;
    p.m_fSampleInterval = 0.01f;
    p.m_fQuietTime = 0.0f;
    p.m_nSensIndex = 3;
    p.m_fSensitivity = 1e-4f;
    ASSERT_EQ(RunOnce(), 1) << (boxes_.boxes.empty() ? "" : boxes_.boxes.back().text);
    const ParamSet& d = doc_->m_presentParams;
    ASSERT_EQ(d.m_nPointCount, 150);
    EXPECT_EQ(d.m_nPointsPerSegment, 50);
    EXPECT_NEAR(doc_->m_pXRaw[149], 1.5f, 1e-4f);
    // The steps: High E, Low E, High E on the resistive cell.
    EXPECT_NEAR(std::fabs(doc_->m_pYRaw[25]), 5e-5f, 1e-6f);
    EXPECT_NEAR(doc_->m_pYRaw[75], 0.0f, 1e-6f);
    EXPECT_NEAR(std::fabs(doc_->m_pYRaw[125]), 5e-5f, 1e-6f);
}

} // namespace
} // namespace qrx
