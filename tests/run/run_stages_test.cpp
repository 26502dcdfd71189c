// The pre-run stages, the trigger waits and the abort levels against the emulated instrument
// on a pseudo-terminal with a fake clock.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "link/emulator_ports.h"
#include "link/instr_command_code.h"
#include "platform/gfx/device_context.h"
#include "platform/gfx/recording_backend.h"
#include "run/run_engine.h"
#include "run/run_messages.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

using test::Eventually;

class RunStagesTest : public test::EmulatorPortsTest {
protected:
    void SetUp() override
    {
        EmulatorPortsTest::SetUp();
        ClearRunControlFlags();
        // A plain 100 kohm resistor: a stage current is settled whenever it is read, however
        // much real time the emulator saw pass since the potential was set.
        StartEmulatorOn(1, Cell());
        ASSERT_EQ(CSerialLink().OpenPort(), 1);
        engine_.m_link.m_nModel = kModelNumberSm00;
        savedTiming_ = g_appSettings.g_nTriggerTiming;
    }
    static emulator::EmulatorOptions Cell()
    {
        emulator::EmulatorOptions o;
        o.cell.resistorOnly = true;
        o.cell.ru = 1e5;
        return o;
    }
    // The same instrument run in step with the fake clock, for a case that must act at a
    // known point of the dialogue rather than wherever the emulator's thread happens to be.
    void RunInStep()
    {
        if (g_hComPort) g_hComPort->Close();
        StartSteppedEmulatorOn(1, Cell());
        ASSERT_EQ(CSerialLink().OpenPort(), 1);
    }
    void TearDown() override
    {
        platform::SetEventPump({});
        ClearRunControlFlags();
        g_bMacroRunning = 0;
        g_appSettings.g_nTriggerTiming = savedTiming_;
        EmulatorPortsTest::TearDown();
    }
    // Runs `action` from the event pump once fake time reaches `atMs` after now.
    void AtTime(uint32_t atMs, std::function<void()> action)
    {
        const uint32_t due = clock_.Now() + atMs;
        platform::SetEventPump([this, due, action, done = false]() mutable {
            if (!done && clock_.Now() >= due) {
                done = true;
                action();
            }
        });
    }
    std::vector<emulator::ReceivedFrame> Frames()
    {
        return OnInstrument(1, [](emulator::Instrument& i) { return i.Frames(); });
    }
    // The emulator completes a frame once its words are in; the last one may still be on
    // its way when the engine returns.
    int Sensitivity()
    {
        return OnInstrument(1, [](emulator::Instrument& i) { return static_cast<int>(i.State().sensitivity); });
    }
    void ExpectSoon(const std::function<int()>& value, int expected)
    {
        Eventually([&] { return value() == expected; });
        EXPECT_EQ(value(), expected);
    }
    int Count(uint16_t code)
    {
        int n = 0;
        for (const auto& f : Frames()) n += f.code == code;
        return n;
    }

    CRunEngine engine_;
    int32_t savedTiming_ = 1;
};

TEST_F(RunStagesTest, PreconditioningRunsOnlyTheStepsWithATime)
{
    engine_.m_nTechnique = TECH_DPV;
    engine_.m_bPrecondition = 1;
    engine_.m_fPrecondE[1] = -0.3f;
    engine_.m_fPrecondTime[1] = 5.0f;
    engine_.m_block.I(209) = 6;
    // Run Experiment pressed during step 2 ends it; the stage goes on to the initial potentials.
    const uint32_t t0 = clock_.Now();
    AtTime(1000, [] { g_bSkipRequest = 1; });
    EXPECT_EQ(engine_.Precondition(nullptr), 0);
    EXPECT_LT(clock_.Now() - t0, 2500u);
    EXPECT_EQ(g_bSkipRequest, 0);
    EXPECT_EQ(engine_.m_block.I(172), 0);
    // One potential step at -0.3 V (the bias DAC), then the initial potentials.
    int biasSets = 0;
    for (const auto& f : Frames()) biasSets += f.code == CMD_SET_E_BIAS;
    EXPECT_EQ(biasSets, 2);
    // Sensitivity 0.1 A/V during the stage, then the saved code again.
    ExpectSoon([&] { return Sensitivity(); }, 6);
    EXPECT_EQ(engine_.m_block.I(209), 6);
}

TEST_F(RunStagesTest, PreconditioningStatusTextNamesItsStep)
{
    engine_.m_bPrecondition = 1;
    engine_.m_fPrecondE[1] = 0.25f;
    engine_.m_fPrecondTime[1] = 0.05f;
    std::vector<std::string> texts;
    platform::SetEventPump([&] { texts.push_back(engine_.m_szStatus); });
    EXPECT_EQ(engine_.Precondition(nullptr), 0);
    bool sawStep2 = false;
    for (const auto& t : texts) {
        EXPECT_EQ(t.find("Precond 1:"), std::string::npos);
        if (t.rfind("Precond 2: 0.250V  ", 0) == 0) sawStep2 = true;
    }
    EXPECT_TRUE(sawStep2);
}

TEST_F(RunStagesTest, PreconditioningWithSwappedElectrodesRestoresBothChannels)
{
    engine_.m_nTechnique = TECH_CV;
    engine_.m_bSwapElectrodes = 1;
    engine_.m_bPrecondition = 1;
    engine_.m_fPrecondTime[0] = 0.01f;
    engine_.m_block.I(209) = 6;
    engine_.m_block.I(210) = 4;
    EXPECT_EQ(engine_.Precondition(nullptr), 0);
    ExpectSoon([&] { return Sensitivity(); }, 6);
    ExpectSoon([&] { return OnInstrument(1, [](emulator::Instrument& i) { return int(i.State().sensitivity2); }); }, 4);
    EXPECT_EQ(engine_.m_block.I(209), 6);
    EXPECT_EQ(engine_.m_block.I(210), 4);
}

TEST_F(RunStagesTest, StopDuringAStageEndsTheRun)
{
    engine_.m_bPrecondition = 1;
    engine_.m_fPrecondTime[0] = 10.0f;
    AtTime(200, [] { g_bStopRequest = 1; });
    EXPECT_EQ(engine_.Precondition(nullptr), 1);
    EXPECT_EQ(engine_.m_block.I(172), 1);
}

TEST_F(RunStagesTest, StrippingSensitivityOfPotentiometricStripping)
{
    // 5e-6 A and exactly 1e-5 A both fall in the band (1e-6, 1e-5]: code 4.
    for (float current : {5e-6f, 1e-5f}) {
        CRunEngine e;
        e.m_link.m_nModel = kModelNumberSm00;
        e.m_nTechnique = TECH_PSA;
        e.m_bStripping = 1;
        e.m_fDepositionTime = 0.005f;
        e.m_fCurrent1 = current;
        EXPECT_EQ(e.Deposition(nullptr), 0);
        EXPECT_EQ(e.m_block.I(209), 4) << current;
        EXPECT_FLOAT_EQ(e.m_block.F(473), 1e-4f);
        ExpectSoon([&] { return Sensitivity(); }, 4);
    }
}

TEST_F(RunStagesTest, DepositionCurrentAndChargeFollowTheCell)
{
    // The emulator's cell: Ru 100 ohm, R 100 kohm || C 1 uF; at -0.5 V the capacitor is
    // charged within a millisecond and 0.5 / 100100 A flows (anodic sign: reduction).
    engine_.m_nTechnique = TECH_LSV;
    engine_.m_bStripping = 1;
    engine_.m_bUseDepositionE = 1;
    engine_.m_fDepositionE = -0.5f;
    engine_.m_fDepositionTime = 2.0f;
    engine_.m_bCathodicPositive = 1;
    engine_.SetSensitivityIndex(5);
    engine_.m_block.F(473) = 1e-5f;
    engine_.CellOn();
    std::vector<std::string> texts;
    platform::SetEventPump([&] { texts.push_back(engine_.m_szStatus); });
    EXPECT_EQ(engine_.Deposition(nullptr), 0);
    const double model = 0.5 / 100100.0; // cathodic current, positive in this convention
    EXPECT_EQ(engine_.m_szStatus.find_first_not_of(' '), std::string::npos);
    // The live readout: elapsed time, current and charge, the current within 1 % of the cell's.
    const std::regex readout(
        R"(Deposition Time = (\d+\.\d)s  i = ([-+]\d\.\d{3}e[-+]\d{3})A  Q = [-+]\d\.\d{3}e[-+]\d{3}C {13})");
    int shown = 0;
    for (const auto& t : texts) {
        std::smatch m;
        if (!std::regex_match(t, m, readout)) continue;
        ++shown;
        if (std::stod(m[1].str()) >= 0.5) { EXPECT_NEAR(std::stod(m[2].str()), model, 0.01 * model) << t; }
    }
    EXPECT_GT(shown, 10);
    const float q = engine_.m_block.F(71);
    EXPECT_NEAR(q, model * 2.0, 0.01 * model * 2.0);
    EXPECT_FLOAT_EQ(engine_.m_block.F(72), q);
}

TEST_F(RunStagesTest, QuietTimeZeroSetsOnlyTheFilters)
{
    engine_.m_fQuietTime = 0.0f;
    engine_.m_nLiveMode = 2;
    EXPECT_EQ(engine_.QuietTime(nullptr), 0);
    EXPECT_EQ(Count(CMD_SET_E1), 0);
    EXPECT_EQ(Count(CMD_SET_E_BIAS), 0);
    EXPECT_EQ(Count(CMD_READ_ADC_SUM), 0);
    ExpectSoon([&] { return Count(CMD_SET_FILTERS); }, 2);
}

TEST_F(RunStagesTest, QuietAbortAboveTheLevelEndsTheQuietTimeAtTheFirstTick)
{
    // A resistor-like cell at -0.2 V: 2e-6 A through 100 kohm.
    engine_.m_nTechnique = TECH_DPV;
    engine_.m_fQuietTime = 5.0f;
    engine_.m_nQuietAbortMode = 1;
    engine_.m_block.F(67) = 1e-6f;
    engine_.m_block.F(458) = 0.0f;
    engine_.m_block.F(459) = -0.2f;
    engine_.SetSensitivityIndex(6);
    engine_.m_block.F(473) = 1e-6f;
    engine_.CellOn();
    const uint32_t t0 = clock_.Now();
    EXPECT_EQ(engine_.QuietTime(nullptr), 0);
    EXPECT_LT(clock_.Now() - t0, 1000u);
    EXPECT_EQ(Count(CMD_READ_ADC_SUM), 1);
    EXPECT_EQ(engine_.m_block.I(172), 0);
    // The reading that ended it is stored: above the level, within the range (the cell's
    // faradaic part adds to the resistor's 2e-6 A depending on how long the cell has been on).
    EXPECT_GT(std::fabs(engine_.YBuffer()[0]), 1.9e-6);
    EXPECT_LE(std::fabs(engine_.YBuffer()[0]), 1.0001e-5);
}

TEST(RunStageHelpers, OneTwoFiveWidening)
{
    const struct {
        float range, magnitude, expect;
    } cases[] = {
        {1e-6f, 0.5e-6f, 1e-6f}, {1e-6f, 1.5e-6f, 2e-6f}, {1e-6f, 3e-6f, 5e-6f},
        {1e-6f, 7e-6f, 1e-5f},   {2e-6f, 1.1e-5f, 2e-5f}, {5e-6f, 5.004e-6f, 5e-6f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(CRunEngine::WidenOneTwoFive(c.range, c.magnitude), c.expect, c.expect * 1e-5f) << c.magnitude;
    // A current of 0 or not finite leaves the range alone and ends.
    EXPECT_EQ(CRunEngine::WidenOneTwoFive(1e-6f, 0.0f), 1e-6f);
    EXPECT_EQ(CRunEngine::WidenOneTwoFive(1e-6f, NAN), 1e-6f);
    EXPECT_EQ(CRunEngine::WidenOneTwoFive(1e-6f, INFINITY), 1e-6f);
    EXPECT_TRUE(std::isfinite(CRunEngine::WidenOneTwoFive(1e-6f, 3e38f)));
}

TEST_F(RunStagesTest, SignalRateAbortNeedsTheWholeWindow)
{
    engine_.m_nTechnique = TECH_IT;
    engine_.m_nAbortMode = 5;
    engine_.m_block.F(66) = 10.0f;
    engine_.m_block.F(65) = 1e-9f;
    g_bMacroRunning = 1;
    float* x = engine_.XBuffer();
    float* y = engine_.YBuffer();
    // A constant current: the first point that has 101 points before it aborts.
    int abortedAt = -1;
    for (int k = 0; k < 200 && abortedAt < 0; ++k) {
        x[k] = static_cast<float>(k) * 0.1f;
        y[k] = 1e-6f;
        engine_.m_nPointCount = k + 1;
        if (engine_.CheckAbortLevel(nullptr, y[k])) abortedAt = k + 1;
    }
    EXPECT_EQ(abortedAt, 102);
    EXPECT_EQ(engine_.m_block.I(172), 1);
}

TEST_F(RunStagesTest, SignalRateAbortWaitsForTwoPointsApart)
{
    engine_.m_nTechnique = TECH_IT;
    engine_.m_nAbortMode = 5;
    engine_.m_block.F(66) = 0.0f;
    engine_.m_block.F(65) = 1.0f;
    engine_.m_nPointCount = 1;
    engine_.XBuffer()[0] = 0.0f;
    EXPECT_EQ(engine_.CheckAbortLevel(nullptr, 0.0f), 0);
    // Two points at one time: no rate.
    engine_.m_nPointCount = 2;
    engine_.XBuffer()[1] = 0.0f;
    EXPECT_EQ(engine_.CheckAbortLevel(nullptr, 0.0f), 0);
    EXPECT_EQ(engine_.m_block.I(172), 0);
}

TEST_F(RunStagesTest, AbortLevelsShowTheirTextOrStaySilentInAMacro)
{
    engine_.m_nAbortMode = 2;
    engine_.m_block.F(62) = 1e-6f;
    EXPECT_EQ(engine_.CheckAbortLevel(nullptr, 0.5e-6f), 0);
    EXPECT_EQ(engine_.CheckAbortLevel(nullptr, -1e-6f), 1);
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].text, "Current reached the high limit level. Abort experiment.");
    EXPECT_EQ(boxes_.boxes[0].caption, "Information");
    EXPECT_EQ(Received(1, 2), (std::vector<uint8_t>{CTL_ABORT, CTL_ABORT}));

    g_bMacroRunning = 1;
    engine_.m_nAbortMode = 1;
    engine_.m_block.I(173) = 1;
    EXPECT_EQ(engine_.CheckAbortLevel(nullptr, 0.0f), 1);
    EXPECT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_TRUE(
        Eventually([&] { return OnInstrument(1, [](emulator::Instrument& i) { return i.State().aborts; }) == 4; }));
}

TEST_F(RunStagesTest, TriggerWaitIgnoresOtherBytesAndEndsOnTheTrigger)
{
    g_appSettings.g_nTriggerTiming = 0;
    engine_.m_bExternalTrigger = 1;
    OnInstrument(1, [](emulator::Instrument& i) {
        i.State().triggerDelayMs = 300;
        return 0;
    });
    // A stray non-zero byte before the trigger.
    AtTime(50, [this] {
        OnInstrument(1, [](emulator::Instrument& i) {
            i.Send(static_cast<uint8_t>(7));
            return 0;
        });
    });
    const uint32_t t0 = clock_.Now();
    engine_.WaitForTrigger(nullptr);
    EXPECT_GE(clock_.Now() - t0, 290u);
    EXPECT_EQ(OnInstrument(1, [](emulator::Instrument& i) { return i.State().triggersSent; }), 1);
}

TEST_F(RunStagesTest, RunDuringTheTriggerWaitSendsDc1AndLeavesNoByte)
{
    g_appSettings.g_nTriggerTiming = 0;
    engine_.m_bExternalTrigger = 1;
    OnInstrument(1, [](emulator::Instrument& i) {
        i.State().triggerDelayMs = -1;
        return 0;
    });
    AtTime(100, [] { g_bSkipRequest = 1; });
    engine_.WaitForTrigger(nullptr);
    EXPECT_EQ(g_bSkipRequest, 1); // left for the stage that follows
    EXPECT_TRUE(Eventually(
        [&] { return OnInstrument(1, [](emulator::Instrument& i) { return i.State().triggerCancels; }) == 1; }));
    EXPECT_EQ(OnInstrument(1, [](emulator::Instrument& i) { return i.State().triggersSent; }), 0);
    EXPECT_EQ(engine_.m_link.ReadByteNoWait(), -1);
}

TEST_F(RunStagesTest, TriggerAfterTheQuietTimeGoesWithTheStartCommand)
{
    g_appSettings.g_nTriggerTiming = 1;
    engine_.m_bExternalTrigger = 1;
    engine_.WaitForTrigger(nullptr);
    EXPECT_EQ(engine_.m_block.I(299), 2);
    EXPECT_EQ(Count(CMD_WAIT_TRIGGER), 0);
    // The first byte of data ends the wait for it and stays queued.
    AtTime(40, [this] {
        OnInstrument(1, [](emulator::Instrument& i) {
            i.Send(static_cast<uint8_t>(9));
            return 0;
        });
    });
    engine_.WaitForFirstData(nullptr);
    EXPECT_EQ(engine_.m_link.ReadByteNoWait(), 9);
}

// The cell of the quiet-time tests: about 2e-6 A at -0.2 V, read at 1e-6 A/V.
void PutCellAtMinus200mV(CRunEngine& e)
{
    e.m_nTechnique = TECH_DPV;
    e.m_block.F(458) = 0.0f;
    e.m_block.F(459) = -0.2f;
    e.SetSensitivityIndex(6);
    e.m_block.F(473) = 1e-6f;
    e.CellOn();
}

// The smallest of 1, 2, 5 x 10^n from `start` on that holds `magnitude` within 1.001 times.
float OneTwoFiveAbove(float start, float magnitude)
{
    static const double kSeries[] = {1, 2, 5};
    for (int decade = -15; decade < 15; ++decade)
        for (double m : kSeries) {
            const double v = m * std::pow(10.0, decade);
            if (v >= start * 0.999 && magnitude <= 1.001 * v) return static_cast<float>(v);
        }
    return 0.0f;
}

TEST_F(RunStagesTest, QuietTimeShowsTheCurrentAsNumbersOrAsAPlot)
{
    const std::regex timeOnly(R"(Quiet Time = \d+\.\ds {9})");
    const std::regex withCurrent(R"(Quiet Time = \d+\.\ds  i= -?\d\.\d{3}e[-+]\d{3}A {8})");
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        const int readsBefore = Count(CMD_READ_ADC_SUM);
        CRunEngine e;
        e.m_link.m_nModel = kModelNumberSm00;
        e.m_nClientWidth = 800;
        e.m_nClientHeight = 600;
        e.m_fLowE = 0.0f;
        e.m_fHighE = 0.5f;
        e.m_fSens = 1e-7f; // the current outgrows the plot's first range
        platform::RecordingBackend rec;
        platform::DeviceContext dc(rec);
        e.PrepareLivePlot(&dc);
        struct Axes {
            float xMin, xMax, yMin, yMax;
            std::string xTitle, yTitle;
            bool yReversed;
        };
        const CGraphRenderer& r = e.m_plot;
        const Axes before{r.m_fXMin, r.m_fXMax, r.m_fYMin, r.m_fYMax, r.m_strXTitle, r.m_strYTitle, r.m_bYReversed};
        PutCellAtMinus200mV(e);
        e.m_fQuietTime = 0.3f;
        e.m_nLiveMode = mode;
        std::vector<std::string> texts;
        bool quietAxesSeen = false;
        platform::SetEventPump([&] {
            texts.push_back(e.m_szStatus);
            // The axes complete their titles with the unit as they draw them.
            if (e.m_plot.m_strXTitle.rfind("Time", 0) == 0 && e.m_plot.m_fXMax == 0.3f) {
                quietAxesSeen = true;
                EXPECT_EQ(e.m_plot.m_strYTitle.rfind("Current", 0), 0u);
                EXPECT_EQ(e.m_plot.m_fYMax, -e.m_plot.m_fYMin);
            }
        });
        rec.Clear();
        EXPECT_EQ(e.QuietTime(&dc), 0);
        platform::SetEventPump({});
        EXPECT_EQ(e.m_szStatus, std::string(59, ' '));

        int numeric = 0, plain = 0;
        for (const auto& t : texts) {
            numeric += std::regex_match(t, withCurrent);
            plain += std::regex_match(t, timeOnly);
        }
        const int reads = Count(CMD_READ_ADC_SUM) - readsBefore;
        if (mode == 0) {
            EXPECT_GT(plain, 0);
            EXPECT_EQ(numeric, 0);
            EXPECT_EQ(reads, 0);
        } else {
            EXPECT_EQ(plain, 0);
            EXPECT_GT(numeric, 0);
            EXPECT_GT(reads, 0);
        }
        EXPECT_EQ(quietAxesSeen, mode == 2);
        if (mode == 2) {
            // Widened along 1-2-5 until the largest reading fits; the titles of the
            // current-time plot were drawn.
            float largest = 0.0f;
            for (int k = 0; k < reads; ++k) largest = std::max(largest, std::fabs(e.YBuffer()[k]));
            ASSERT_GT(largest, 1e-6f);
            EXPECT_FLOAT_EQ(e.m_block.F(463), OneTwoFiveAbove(1e-7f, largest));
            bool timeTitle = false;
            for (const auto& t : rec.Texts()) timeTitle = timeTitle || t.rfind("Time", 0) == 0;
            EXPECT_TRUE(timeTitle);
        } else {
            EXPECT_FLOAT_EQ(e.m_block.F(463), 1e-7f);
        }
        // The live plot is as it was before the stage.
        EXPECT_EQ(r.m_fXMin, before.xMin);
        EXPECT_EQ(r.m_fXMax, before.xMax);
        EXPECT_EQ(r.m_fYMin, before.yMin);
        EXPECT_EQ(r.m_fYMax, before.yMax);
        EXPECT_EQ(r.m_strXTitle.rfind(before.xTitle, 0), 0u);
        EXPECT_EQ(r.m_strYTitle.rfind(before.yTitle, 0), 0u);
        EXPECT_EQ(r.m_bYReversed, before.yReversed);
    }
}

TEST_F(RunStagesTest, CurrentBiasAfterTheQuietTimeCancelsTheConverterOutput)
{
    PutCellAtMinus200mV(engine_);
    engine_.SetPotentials(0.0f, -0.2f);
    engine_.m_fQuietTime = 0.0f;
    engine_.m_block.I(290) = 10;
    bool lost = false;
    const float before = engine_.MeasureStageCurrent(nullptr, &lost);
    ASSERT_FALSE(lost);
    ASSERT_GT(std::fabs(before), 1.5e-6f);
    engine_.m_nIBiasMode = 2;
    EXPECT_EQ(engine_.QuietTime(nullptr), 0);
    ExpectSoon([&] { return Count(CMD_SET_I_BIAS); }, 1);
    const float after = engine_.MeasureStageCurrent(nullptr, &lost);
    ASSERT_FALSE(lost);
    EXPECT_LT(std::fabs(after), 0.05f * std::fabs(before));
}

TEST_F(RunStagesTest, AnInstrumentFallenSilentEndsTheDepositionWithTheLinkMessage)
{
    engine_.m_nTechnique = TECH_LSV;
    engine_.m_bStripping = 1;
    engine_.m_fDepositionTime = 60.0f;
    RunInStep();
    // The instrument falls silent in the middle of the stage, once it has taken in every
    // byte sent so far: the next reading's link check goes unanswered.
    AtTime(500, [this] {
        // A write reaches the other end of a terminal pair a moment later: step the
        // instrument until it has every byte.
        for (int look = 0; look < 1000000 && Emu(1).Counts().received < device_->WrittenTo(PathOf(1)); ++look)
            Settle();
        Emu(1).SetSilentAfter(static_cast<long>(Emu(1).BytesReceived()));
    });
    const uint32_t t0 = clock_.Now();
    EXPECT_EQ(engine_.Deposition(nullptr), 1);
    EXPECT_LT(clock_.Now() - t0, 20000u);
    EXPECT_EQ(engine_.m_block.I(172), 1);
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].text.rfind("Link failed.", 0), 0u) << boxes_.boxes[0].text;
}

TEST_F(RunStagesTest, EachAbortLevelHasItsText)
{
    const struct {
        int mode;
        float current;
        const char* text;
    } cases[] = {
        {1, 0.0f, "Current overflow. Abort experiment."},
        {2, 2e-6f, "Current reached the high limit level. Abort experiment."},
        {3, 1e-9f, "Current reached the low limit level. Abort experiment."},
        {4, 0.0f, "Charge reached the protection level. Abort experiment."},
        {5, 1e-6f, "signal change rate reached the minimum level. Abort experiment."},
    };
    for (const auto& c : cases) {
        CRunEngine e;
        e.m_link.m_nModel = kModelNumberSm00;
        e.m_nTechnique = TECH_IT;
        e.m_nAbortMode = c.mode;
        e.m_block.I(173) = 1;    // channel 1 overflowed
        e.m_block.F(62) = 1e-6f; // high level
        e.m_block.F(63) = 1e-8f; // low level
        e.m_block.F(71) = -2e-3f;
        e.m_block.F(64) = 1e-3f; // charge
        e.m_block.F(65) = 1e-9f; // change
        e.m_block.F(66) = 0.1f;  // within one interval
        for (int k = 0; k < 3; ++k) {
            e.XBuffer()[k] = 0.1f * static_cast<float>(k);
            e.YBuffer()[k] = 1e-6f;
        }
        e.m_nPointCount = 3;
        const size_t shown = boxes_.boxes.size();
        EXPECT_EQ(e.CheckAbortLevel(nullptr, c.current), 1) << c.mode;
        ASSERT_EQ(boxes_.boxes.size(), shown + 1) << c.mode;
        EXPECT_EQ(boxes_.boxes.back().text, c.text);
        EXPECT_EQ(boxes_.boxes.back().caption, "Information");
    }
    EXPECT_EQ(boxes_.beeps, 5);
}

TEST_F(RunStagesTest, SignalRateAbortComparesWithThePointAWindowBefore)
{
    // 0.1 s apart, a 10 s window: point k is compared with point k - 101. A current that
    // changes only between points 0 and 1 aborts first at point 102 (101 before it unchanged).
    engine_.m_nTechnique = TECH_CA;
    engine_.m_nAbortMode = 5;
    engine_.m_block.F(66) = 10.0f;
    engine_.m_block.F(65) = 1e-9f;
    g_bMacroRunning = 1;
    float* x = engine_.XBuffer();
    float* y = engine_.YBuffer();
    int abortedAt = -1;
    for (int k = 0; k < 200 && abortedAt < 0; ++k) {
        x[k] = static_cast<float>(k) * 0.1f;
        y[k] = k == 0 ? 5e-6f : 1e-6f;
        engine_.m_nPointCount = k + 1;
        if (engine_.CheckAbortLevel(nullptr, y[k])) abortedAt = k;
    }
    EXPECT_EQ(abortedAt, 102);
    // A technique without a signal rate never aborts on it.
    CRunEngine cv;
    cv.m_nTechnique = TECH_CV;
    cv.m_nAbortMode = 5;
    cv.m_block.F(66) = 0.0f;
    cv.m_block.F(65) = 1.0f;
    cv.XBuffer()[1] = 1.0f;
    cv.m_nPointCount = 3;
    EXPECT_EQ(cv.CheckAbortLevel(nullptr, 0.0f), 0);
}

} // namespace
} // namespace qrx
