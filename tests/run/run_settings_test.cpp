// The engine's conversions and timing helpers against values worked out by hand, and its
// setting operations checked in the emulated instrument's decoded state.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "document/lb_doc.h"
#include "link/calibration_values.h"
#include "link/emulator_ports.h"
#include "link/instr_command.h"
#include "link/instr_command_code.h"
#include "link/timer_formula.h"
#include "link/timer_words.h"
#include "run/run_engine.h"

namespace qrx {
namespace {

using test::Eventually;

// ---- conversions ---------------------------------------------------------------------------

TEST(RunConversions, CodesOfPotentialsBiasesAndIncrements)
{
    ResetCalibrationValues();
    CRunEngine e; // k = 1.02564, step 0.0001 V
    EXPECT_EQ(e.PotentialToCode(-0.5f), 27768);
    EXPECT_EQ(e.PotentialToCode(0.0f), 32768);
    EXPECT_EQ(e.PotentialToCode(1.0f), 42768);
    e.EBiasToCode(0.0f);
    EXPECT_EQ(e.m_block.I(187), 32768);
    EXPECT_EQ(e.m_block.I(188), 0);
    // 1 V on the bias scale: 32767 / 10.2564 = 3194.784 counts above mid-scale.
    e.EBiasToCode(1.0f);
    EXPECT_EQ(e.m_block.I(187), 32768 + 3194);
    EXPECT_NEAR(e.m_block.I(188) / 65536.0, 0.784, 0.002);
    EXPECT_EQ(e.E2ToCode(1.0f), 32768 + 3194);
    EXPECT_EQ(e.E2ToCode(-1.0f), 32768 - 3195);
    EXPECT_EQ(e.IBiasToCode(0.0f), 32768);
    EXPECT_EQ(e.IrCompToCode(10.0f), 65535);
    EXPECT_EQ(e.IrCompToCode(0.0f), 0);
    e.EncodeIncrement(-0.0001f); // -1 step: the count -65536
    EXPECT_EQ(e.m_block.I(204), 65535);
    EXPECT_EQ(e.m_block.I(203), 0);
    e.EncodeIncrement(0.00015f); // 1.5 steps
    EXPECT_EQ(e.m_block.I(204), 1);
    EXPECT_NEAR(e.m_block.I(203), 32768, 2);
    e.EncodeIncrement2(0.0002f);
    EXPECT_EQ(e.m_block.I(197), 2);
    EXPECT_EQ(e.m_block.I(198), 0);
    e.m_fRdeRate = 0;
    EXPECT_EQ(e.RotatorCode(), 32768);
    e.m_fRdeRate = 10000; // full scale: 32767 / 1.02564 counts above mid-scale
    EXPECT_EQ(e.RotatorCode(), 32768 + 31947);
}

TEST(RunConversions, SensitivityCodesInAmpsPerVolt)
{
    CRunEngine e;
    const struct {
        int code;
        float av;
    } cases[] = {{0, 1.0f}, {1, 0.1f}, {3, 1e-3f}, {6, 1e-6f}, {12, 1e-12f}, {13, 0.0f}, {-1, 0.0f}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(e.SensitivityFromIndex(c.code), c.av) << c.code;
    e.m_nGainMode = 3;
    EXPECT_FLOAT_EQ(e.SensitivityFromIndex(0), 2.0f);
    EXPECT_FLOAT_EQ(e.SensitivityFromIndex(1), 0.1f);
}

// ---- timing helpers --------------------------------------------------------------------------

TEST(RunTiming, TimerWords)
{
    const struct {
        float t;
        int reload, code, divider; // divider -1: not written
    } cases[] = {
        {0.0f, 65536, 0, -1},   {0.0005f, 15536, 0, -1}, {655.35e-6f, 1, 0, -1}, {655.36e-6f, 65536 - 5461, 1, -1},
        {0.005f, 23870, 1, -1}, {0.1f, 177, 2, 153},
    };
    for (const auto& c : cases) {
        CRunEngine e;
        e.m_block.I(264) = -1;
        e.SetTimerWords(c.t);
        EXPECT_EQ(e.m_block.I(258), c.reload) << c.t;
        EXPECT_EQ(e.m_block.I(263), c.code) << c.t;
        EXPECT_EQ(e.m_block.I(264), c.divider) << c.t;
    }
    // 100 s overflows the divider of code 2: the clock is divided by 12 as well.
    CRunEngine e;
    e.SetTimerWords(100.0f);
    EXPECT_EQ(e.m_block.I(263), 3);
    EXPECT_EQ(e.m_block.I(264), 12716); // 8.33e8 / 65536 = 12715.6
    EXPECT_NEAR(e.m_block.I(258), 2, 1);
}

TEST(RunTiming, TimerWordsOfLongIntervals)
{
    // Past 42.9 s the tick count no longer fits 32 bits, past 515 s not even a twelfth of it:
    // the words still follow the formula and count the interval asked for.
    for (float t : {43.0f, 500.0f, 600.0f, 3600.0f, 100000.0f, 1e7f}) {
        SCOPED_TRACE(t);
        const test::TimerFormula want = test::TimerFormulaOf(t, 0.001f);
        CRunEngine e;
        e.SetTimerWords(t);
        EXPECT_EQ(e.m_block.I(263), want.prescale);
        EXPECT_EQ(e.m_block.I(264), want.divider);
        EXPECT_EQ(e.m_block.I(258), want.reload);
        EXPECT_NEAR(want.Seconds(), double(t), double(t) * 2e-5);
    }
    // Nothing, a negative or a missing time is no time; beyond the timer's reach the words
    // of the longest interval it holds.
    for (float t : {-5.0f, std::nanf("")}) {
        CRunEngine e;
        e.SetTimerWords(t);
        EXPECT_EQ(e.m_block.I(263), 0) << t;
        EXPECT_EQ(e.m_block.I(258), 65536) << t;
    }
    for (float t : {1e8f, 1e30f, std::numeric_limits<float>::infinity()}) {
        CRunEngine e;
        e.SetTimerWords(t);
        EXPECT_EQ(e.m_block.I(263), 3) << t;
        EXPECT_EQ(e.m_block.I(264), 0x7FFFFFFF) << t;
        EXPECT_EQ(e.m_block.I(258), 0) << t; // the whole 65536 counts
    }
    EXPECT_NEAR(LongestTimerInterval(), 12.0 * 65536.0 * 2147483647.0 * 1e-8, 1.0);
}

TEST(RunTiming, SampleCounts)
{
    const struct {
        float periods;
        int n, k;
    } cases[] = {{0.9f, 1, 0}, {1.0f, 1, 0}, {3.0f, 2, 1}, {4.0f, 4, 2}, {1000.0f, 512, 9}, {40000.0f, 32768, 15}};
    for (const auto& c : cases) {
        CRunEngine e;
        e.ChooseSampleCount(c.periods * e.m_block.F(73));
        EXPECT_EQ(e.m_block.I(288), c.n) << c.periods;
        EXPECT_EQ(e.m_block.I(289), c.k) << c.periods;
    }
}

TEST(RunTiming, ClockDivider)
{
    CRunEngine e;
    e.m_block.I(292) = 100;
    // Above 1e8 / 90 Hz no divider is tried.
    e.ChooseClockDivider(2e6f, 90);
    EXPECT_EQ(e.m_block.I(83), 0);
    // 100 points at 1 kHz span d x 0.002 periods: below one period for every divider up to 254,
    // so the largest comes closest to a whole period.
    e.ChooseClockDivider(1000.0f, 90);
    EXPECT_EQ(e.m_block.I(83), 254);
    // 100 points at 45 kHz span d x 0.09 periods: from 150 up only d = 200 gives a whole 18.
    e.ChooseClockDivider(45000.0f, 150);
    EXPECT_EQ(e.m_block.I(83), 200);
}

TEST(RunTiming, SineGenerator)
{
    CRunEngine e;
    e.m_fAmplitude = 0.05f;
    e.m_fFrequency = 1000.0f; // fine range, 50 MHz clock
    const float f = e.SetSineGenerator();
    EXPECT_EQ(e.m_block.I(244), 0);
    EXPECT_EQ(e.m_block.I(243), 2895); // 0.5 x 1.414 x 4095 = 2895.2
    EXPECT_EQ(e.m_block.I(239), 1);
    EXPECT_EQ(e.m_block.I(240), 0);
    const double resolution = 5e7 / 268435456.0;
    EXPECT_EQ(e.m_block.I(241), 5368); // 1000 / 0.18626 = 5368.7
    EXPECT_EQ(e.m_block.I(242), 0);
    EXPECT_NEAR(f, 5368 * resolution, 1e-3);

    e.m_fFrequency = 10000.0f; // exactly 10 kHz: the direct range
    e.SetSineGenerator();
    EXPECT_EQ(e.m_block.I(244), 1);
    EXPECT_EQ(e.m_block.I(243), 289);
    e.m_fFrequency = 100.0f; // exactly 100 Hz: the 5 MHz band
    e.SetSineGenerator();
    EXPECT_EQ(e.m_block.I(239), 10);
    e.m_fFrequency = 0.05f;
    e.SetSineGenerator();
    EXPECT_EQ(e.m_block.I(239), 250);
    EXPECT_EQ(e.m_block.I(240), 1);
    EXPECT_EQ(e.m_block.I(245), 216);
    // 0.05 Hz on the 5 kHz clock: 2684.35 increments; the split at 14 bits.
    EXPECT_EQ(e.m_block.I(241) + 16384 * e.m_block.I(242), 2684);
    e.m_fFrequency = 20000.0f; // 0.05 / 5e7 * 2^28 ... 107374.18 increments
    e.SetSineGenerator();
    EXPECT_EQ(e.m_block.I(241), 107374 % 16384);
    EXPECT_EQ(e.m_block.I(242), 107374 / 16384);
}

TEST(RunTiming, RoundUpToDigit)
{
    const struct {
        float x, y;
    } cases[] = {{2.3f, 3.0f},   {23.0f, 30.0f}, {0.0023f, 0.003f}, {9.5f, 10.0f},     {2.0f, 2.0f},
                 {20.0f, 20.0f}, {0.5f, 0.5f},   {1.0f, 1.0f},      {1.0000001f, 2.0f}};
    for (const auto& c : cases) EXPECT_NEAR(CRunEngine::RoundUpToDigit(c.x), c.y, c.y * 1e-5f) << c.x;
}

// ---- setters against the emulated instrument --------------------------------------------------

class RunSettingsTest : public test::EmulatorPortsTest {
protected:
    void SetUp() override
    {
        EmulatorPortsTest::SetUp();
        ResetCalibrationValues();
        emulator::EmulatorOptions o;
        o.hasRestPotential = true;
        o.restPotential = 0.1234;
        StartEmulatorOn(1, o);
        ASSERT_EQ(CSerialLink().OpenPort(), 1);
        e_.m_nModel = kModelNumberSm00;
        e_.m_link.m_nModel = kModelNumberSm00;
    }
    void TearDown() override
    {
        ResetCalibrationValues();
        EmulatorPortsTest::TearDown();
    }
    void Settle()
    {
        ASSERT_TRUE(Eventually([&] {
            uint8_t buf[256];
            size_t n = 0;
            CSerialLink link;
            do link.ReadAvailable(buf, sizeof buf, n);
            while (n > 0);
            return test::EmulatorSettled(Emu(1), *device_);
        }));
    }
    emulator::InstrumentState State()
    {
        Settle();
        return OnInstrument(1, [](emulator::Instrument& i) { return i.State(); });
    }
    std::vector<uint16_t> Codes()
    {
        Settle();
        std::vector<uint16_t> codes;
        for (const auto& f : OnInstrument(1, [](emulator::Instrument& i) { return i.Frames(); }))
            codes.push_back(f.code);
        return codes;
    }
    template <typename F>
    auto Decoded(F f)
    {
        Settle();
        return OnInstrument(1, f);
    }

    CRunEngine e_;
};

TEST_F(RunSettingsTest, PotentialsArriveAsTheInstrumentDecodesThem)
{
    e_.SetERange(1);
    EXPECT_FLOAT_EQ(e_.m_block.F(102), 0.0001f);
    e_.SetE1(-0.5f);
    e_.SetEBias(0.3f);
    EXPECT_EQ(State().e1Code, 27768);
    EXPECT_NEAR(Decoded([](emulator::Instrument& i) { return i.E1RangeVolts(i.State().e1Code); }), -0.5, 1e-4);
    EXPECT_NEAR(Decoded([](emulator::Instrument& i) { return i.BiasDacVolts(i.State().eBiasCode); }), 0.3, 4e-4);
    EXPECT_NEAR(Decoded([](emulator::Instrument& i) { return i.AppliedVolts(); }), -0.2, 5e-4);
    e_.SetE2(0.2f); // the second electrode's DAC takes -E2
    EXPECT_NEAR(Decoded([](emulator::Instrument& i) { return i.EngineE2Volts(); }), -0.2, 4e-4);
    EXPECT_EQ(State().e2Mode, 0);
    e_.SetE2Offset(0.1f);
    EXPECT_NEAR(Decoded([](emulator::Instrument& i) { return i.EngineE2Volts(); }), 0.1, 4e-4);
    EXPECT_EQ(State().e2Mode, 1);
    // A fine range: step 0.65535 / 32768 V, and the next E1 code follows it.
    e_.SetERange(2);
    EXPECT_FLOAT_EQ(e_.m_block.F(102), 0.65535f / 32768.0f);
    e_.SetE1(0.5f);
    EXPECT_NEAR(Decoded([](emulator::Instrument& i) { return i.E1RangeVolts(i.State().e1Code); }), 0.5, 3e-5);
    // Code 6 goes out but the step stays.
    e_.SetERange(6);
    EXPECT_FLOAT_EQ(e_.m_block.F(102), 0.65535f / 32768.0f);
    EXPECT_EQ(State().eRange, 6);
}

TEST_F(RunSettingsTest, FiltersSensitivityGainAndRanges)
{
    e_.m_nTechnique = 0;
    e_.SetFilters(4, 4, 8);
    EXPECT_EQ(State().filters, (std::array<uint16_t, 3>{3, 4, 7}));
    e_.m_nTechnique = 14;
    e_.SetFilters(4, 4, 8);
    EXPECT_EQ(State().filters, (std::array<uint16_t, 3>{4, 4, 8}));
    e_.SetSensitivityIndex(6);
    EXPECT_EQ(State().sensitivity, 6);
    EXPECT_NEAR(Decoded([](emulator::Instrument& i) { return i.AmpsPerVolt(); }), 1e-6, 1e-12);
    e_.m_block.I(213) = 7;
    e_.SetGainStages(1, 1, 0);
    EXPECT_EQ(State().gainStages, (std::array<uint16_t, 3>{1, 1, 0}));
    EXPECT_EQ(e_.m_block.I(213), 7); // the run's stages stay in the block
    EXPECT_EQ(e_.m_block.I(214), 0);
    e_.SetGainStages2(0, 1, 1);
    EXPECT_EQ(State().gainStages2, (std::array<uint16_t, 3>{0, 1, 1}));
    EXPECT_EQ(e_.m_block.I(226), 1);
    e_.SetRanges(0, 0);
    EXPECT_FLOAT_EQ(e_.m_block.F(108), 2.45f);
    EXPECT_FLOAT_EQ(e_.m_block.F(109), 2.45f);
    EXPECT_EQ(State().adcRanges, (std::array<uint16_t, 2>{0, 0}));
    e_.SetRanges(1, 1);
    EXPECT_FLOAT_EQ(e_.m_block.F(108), 9.8f);
    EXPECT_FLOAT_EQ(e_.m_block.F(106), 10.0f);
    e_.SetCellConfig(3, 1, 0, 1);
    EXPECT_EQ(State().cellConfig, 3 + 16 + 64);
}

TEST_F(RunSettingsTest, CellOnFollowsTheElectrodeConfiguration)
{
    e_.m_bDummyCell = 1;
    e_.CellOn();
    EXPECT_TRUE(Codes().empty());
    e_.m_bDummyCell = 0;
    e_.m_bSwapElectrodes = 1;
    e_.CellOn();
    EXPECT_EQ(Codes(), (std::vector<uint16_t>{CMD_SET_SWITCH_3, CMD_SET_SWITCH_2, CMD_SET_SWITCH_4}));
    EXPECT_FALSE(State().cellOn);
    e_.m_bSwapElectrodes = 0;
    e_.m_bHoldE2 = 1;
    e_.CellOn();
    EXPECT_TRUE(State().cellOn);
    e_.CellOff(); // E2 back to 0 V, then the cell off
    const auto codes = Codes();
    ASSERT_GE(codes.size(), 2u);
    EXPECT_EQ(codes[codes.size() - 2], CMD_SET_E2);
    EXPECT_EQ(codes.back(), CMD_CELL_OFF);
    EXPECT_FALSE(State().cellOn);
    // Cell On Between Runs: nothing to switch off.
    e_.m_bKeepCellOn = 1;
    const size_t before = Codes().size();
    e_.CellOff();
    EXPECT_EQ(Codes().size(), before);
}

TEST_F(RunSettingsTest, PurgeAndStirSendOnlyChanges)
{
    e_.PurgeOn();
    e_.PurgeOn();
    e_.StirOn();
    e_.PurgeOff();
    e_.PurgeOff();
    EXPECT_EQ(Codes(), (std::vector<uint16_t>{CMD_PURGE_ON, CMD_STIR_ON, CMD_PURGE_OFF}));
    g_bRotatorOn = 0;
    e_.RotatorOff(); // not running: nothing
    EXPECT_EQ(Codes().size(), 3u);
}

// Declines the offer to calibrate an instrument that holds no calibration.
class DecliningBoxes : public platform::MessageBoxHost {
public:
    platform::MbResult Show(const platform::MessageBoxRequest&) override
    {
        ++shown;
        return platform::MbResult::Cancel;
    }
    void Beep() override {}
    int shown = 0;
};

TEST_F(RunSettingsTest, OpenCircuitPotentialIsTheRestPotential)
{
    DecliningBoxes declining;
    platform::SetMessageBoxHost(&declining);
    e_.m_nGainMode = 5;
    e_.SetRanges(1, 1); // the converter range the engine's conversion assumes
    const float e = e_.MeasureOpenCircuitPotential();
    EXPECT_NEAR(e, 0.1234f, 1e-4f);
    EXPECT_EQ(e_.m_block.I(171), 1);
    // The option byte is kept apart from the executor's gain mode.
    EXPECT_EQ(e_.m_nGainMode, 5);
    EXPECT_EQ(e_.m_nHwOptionByte, kNoHardwareOptionByte);
    const auto st = State();
    EXPECT_EQ(st.restMeasurements, 1);
    EXPECT_FALSE(st.restMeasurement); // closed by code 47
    EXPECT_EQ(st.switches[0], 0);
    EXPECT_EQ(st.switches[1], 0);
}

TEST_F(RunSettingsTest, OpenCircuitPotentialWithoutAnswersIsZero)
{
    // The link checks are answered, the option query is not.
    const uint64_t sent = Emu(1).Counts().sent;
    Emu(1).SetStreamSilentAfter(static_cast<long>(sent) + 2); // the echo and the acknowledge
    EXPECT_EQ(e_.QueryHardwareOption(), -1);
    EXPECT_EQ(e_.m_block.I(171), 0);
    // No link at all.
    Emu(1).Stop();
    e_.m_block.I(171) = 1;
    EXPECT_EQ(e_.MeasureOpenCircuitPotential(), 0.0f);
    EXPECT_EQ(e_.m_block.I(171), 0);
}

} // namespace
} // namespace qrx
