// The calibration memory and the converter check against the emulated instrument: the DAC
// factor, the ADC calibration block with its acceptance bands, the converter check with its
// boxes, the calibration write behind the handshake and its faults.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>

#include "link/calibration_values.h"
#include "link/emulator_ports.h"
#include "link/instr_command_code.h"
#include "link/test_sm_d.h"

namespace qrx {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr double kN = 50000.0;
constexpr const char* kQuestion = "No ADC calibration data is stored. \nDo you want to calibrate now?";
constexpr const char* kNotSaved = "The calibration was not saved completely. Run the ADC calibration again.";

// Boxes answered from a queue (OK when it is empty), all recorded.
class AnsweringBoxes : public platform::MessageBoxHost {
public:
    platform::MbResult Show(const platform::MessageBoxRequest& r) override
    {
        boxes.push_back(r);
        if (answers.empty()) return platform::MbResult::Ok;
        const platform::MbResult a = answers.front();
        answers.pop_front();
        return a;
    }
    void Beep() override { ++beeps; }
    std::vector<platform::MessageBoxRequest> boxes;
    std::deque<platform::MbResult> answers;
    int beeps = 0;
};

// A 32-bit little-endian entry.
void Put(Bytes& mem, size_t entry, uint32_t value)
{
    for (size_t b = 0; b < 4; ++b) mem[entry * 4 + b] = static_cast<uint8_t>(value >> (8 * b));
}

// The sum of N conversions of a reading of `volts` at full scale `fs` (an independent form of
// the instrument's offset-binary code).
uint32_t SumOf(double volts, double fs)
{
    return static_cast<uint32_t>(std::llround((32768.0 + volts / fs * 32768.0) * kN));
}

class Calibration : public test::EmulatorPortsTest {
protected:
    void SetUp() override
    {
        EmulatorPortsTest::SetUp();
        platform::SetMessageBoxHost(&host_);
        ResetCalibrationValues();
        // An erased memory: each test stores what it reads.
        emulator::EmulatorOptions o;
        o.calErased = true;
        StartEmulatorOn(1, o);
        ASSERT_EQ(CSerialLink().OpenPort(), 1);
    }
    void TearDown() override
    {
        ResetCalibrationValues();
        EmulatorPortsTest::TearDown();
    }
    static void Prepare(CTestSmD& t) { t.m_nModel = kModelNumberSm00; }
    template <typename F>
    auto State(F&& f)
    {
        return OnInstrument(1, [&](emulator::Instrument& i) { return f(i.State()); });
    }
    void SetMemory(size_t address, const Bytes& bytes)
    {
        State([&](emulator::InstrumentState& s) {
            std::copy(bytes.begin(), bytes.end(), s.calibration.begin() + static_cast<long>(address));
            return 0;
        });
    }
    Bytes Memory(size_t address, size_t length)
    {
        return State([&](emulator::InstrumentState& s) {
            return Bytes(s.calibration.begin() + static_cast<long>(address),
                         s.calibration.begin() + static_cast<long>(address + length));
        });
    }
    size_t FramesOf(uint16_t code)
    {
        return OnInstrument(1, [&](emulator::Instrument& i) {
            size_t n = 0;
            for (const auto& f : i.Frames()) n += f.code == code ? 1 : 0;
            return n;
        });
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> t;
        for (const auto& b : host_.boxes) t.push_back(b.text);
        return t;
    }
    AnsweringBoxes host_;
};

// ---------------------------------------------------------------------------------------------
// DAC reference factor

TEST_F(Calibration, DacFactorIsTakenWithinTwoPercentOnly)
{
    struct Case {
        double stored; // the factor the memory holds (value / 2^31)
        float expected;
    } cases[] = {{1.0, 1.0f}, {0.97, 1.0f}, {1.03, 1.0f}, {1.01, 1.01f}, {0.985, 0.985f}};
    for (const Case& c : cases) {
        const uint32_t word = static_cast<uint32_t>(std::llround(c.stored * 2147483648.0));
        SetMemory(136, {uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16), uint8_t(word >> 24)});
        g_fDacScale = 1.0f;
        CTestSmD t;
        Prepare(t);
        t.ReadDacScaleFactor();
        EXPECT_NEAR(g_fDacScale, c.expected, 1e-6) << c.stored;
        EXPECT_NEAR(t.m_fRef, c.expected * 5.0f, 1e-5) << c.stored;
    }
    // 1.0 is the word 2^31: bytes 00 00 00 80.
    SetMemory(136, {0x00, 0x00, 0x00, 0x80});
    g_fDacScale = 1.0f;
    CTestSmD t;
    Prepare(t);
    t.ReadDacScaleFactor();
    EXPECT_EQ(g_fDacScale, 1.0f);
    EXPECT_EQ(FramesOf(CMD_READ_CALIBRATION), std::size(cases) + 1);
}

TEST_F(Calibration, AFactorInForceIsNotReadAgainAndAnErasedOneStaysOne)
{
    g_fDacScale = 1.01f;
    CTestSmD t;
    Prepare(t);
    t.ReadDacScaleFactor();
    EXPECT_EQ(Emu(1).BytesReceived(), 0u);
    EXPECT_EQ(g_fDacScale, 1.01f);
    g_fDacScale = 1.0f;
    t.ReadDacScaleFactor(); // erased memory: nothing stored
    EXPECT_EQ(g_fDacScale, 1.0f);
    EXPECT_EQ(FramesOf(CMD_READ_CALIBRATION), 1u);
}

// ---------------------------------------------------------------------------------------------
// ADC calibration block

TEST_F(Calibration, AnErasedFirstEntryAsksTheQuestionEvenWithLaterEntriesWritten)
{
    Bytes later(8, 0x11);
    SetMemory(16, later);
    host_.answers = {platform::MbResult::Cancel};
    CTestSmD t;
    Prepare(t);
    t.ReadAdcCalibration();
    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_EQ(host_.boxes[0].text, kQuestion);
    EXPECT_EQ(host_.boxes[0].caption, "Error");
    EXPECT_EQ(host_.boxes[0].buttons, platform::MbButtons::OkCancel);
    EXPECT_EQ(g_fAdcOffset[0], 0.0f); // Cancel: nothing loaded, the next run asks again
    EXPECT_EQ(State([](emulator::InstrumentState& s) { return s.calWrites; }), 0);
}

TEST_F(Calibration, ANewInstrumentHoldsTheCalibrationItsConverterCheckMeasures)
{
    StartEmulatorOn(1); // as it leaves the factory
    ASSERT_EQ(CSerialLink().OpenPort(), 1);
    CTestSmD t;
    Prepare(t);
    t.ReadAdcCalibration();
    EXPECT_TRUE(host_.boxes.empty());
    EXPECT_NE(g_fAdcOffset[0], 0.0f); // loaded: a run does not read the block again
    float offset[4], scale[4], fine[4];
    for (int k = 0; k < 4; ++k) {
        offset[k] = g_fAdcOffset[k];
        scale[k] = g_fAdcScale[k];
        fine[k] = g_fERangeDacScale[k];
        EXPECT_NEAR(offset[k], 0.0, 1e-6) << k;
        EXPECT_NEAR(scale[k], 1.0, 1e-6) << k;
        EXPECT_NEAR(fine[k], 1.0, 1e-6) << k;
    }
    EXPECT_NEAR(g_fCcCapFactor, 1.0, 1e-4);
    // The converter check on the same instrument finds the same values: the scales within
    // the bias DAC's step at 2.4 V, the fine ranges within the rounding of their nominal spans.
    t.CalibrateAdc();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"ADC offset check and save successful"}));
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(g_fAdcOffset[k], offset[k], 1e-5) << k;
        EXPECT_NEAR(g_fAdcScale[k], scale[k], 1e-4) << k;
        EXPECT_NEAR(g_fERangeDacScale[k], fine[k], 5e-4) << k;
    }
    EXPECT_NEAR(g_fCcCapFactor, 1.0, 1e-3);
}

TEST_F(Calibration, ABlockWithOnlyEntryZeroKeepsThatOffsetAndNeutralValuesElsewhere)
{
    Bytes block(72, 0xFF);
    Put(block, 0, SumOf(0.05, 10.0));
    SetMemory(0, block);
    CTestSmD t;
    Prepare(t);
    t.ReadAdcCalibration();
    EXPECT_TRUE(host_.boxes.empty());
    EXPECT_NEAR(g_fAdcOffset[0], 0.05f, 1e-5);
    for (int k = 1; k < 4; ++k) EXPECT_EQ(g_fAdcOffset[k], 0.0f) << k;
    for (int k = 0; k < 4; ++k) EXPECT_EQ(g_fAdcScale[k], 1.0f) << k;
    EXPECT_EQ(g_fCcCapFactor, 1.0f);
    // Two equal erased entries would be a zero step: the factors stay 1.0.
    for (int j = 0; j < 4; ++j) EXPECT_EQ(g_fERangeDacScale[j], 1.0f) << j;
}

TEST_F(Calibration, AFullBlockConvertsEveryEntry)
{
    Bytes block(72, 0);
    const double off[4] = {0.01, -0.002, 0.03, 0.004};
    const double gain[4] = {1.01, 0.99, 1.02, 0.98};
    const double fs[4] = {10, 2.5, 10, 2.5};
    const double d[4] = {9, 2.4, 9, 2.4};
    for (size_t k = 0; k < 4; ++k) {
        Put(block, k, SumOf(off[k], fs[k]));
        Put(block, k + 4, SumOf(d[k] * gain[k] + off[k], fs[k]));
    }
    // The capacitor pair: +2.6 V and -2.6 V through ADC 1 (10 V) with its offset and gain:
    // factor (2.6 - -2.6) / 5 = 1.04.
    Put(block, 8, static_cast<uint32_t>(std::trunc(32768 + (2.6 * gain[0] + off[0]) / 10 * 32768)));
    Put(block, 9, static_cast<uint32_t>(std::trunc(32768 + (-2.6 * gain[0] + off[0]) / 10 * 32768)));
    // Fine ranges: steps of span x factor read on ADC 1 (10 V).
    const double span[4] = {1.3, 1.984, 9.92, 1.984};
    const double fine[4] = {1.1, 0.9, 1.0, 1.2};
    for (size_t j = 0; j < 4; ++j) {
        const double half = span[j] * fine[j] / 2 * gain[0];
        Put(block, 10 + 2 * j, SumOf(half + off[0], 10));
        Put(block, 11 + 2 * j, SumOf(-half + off[0], 10));
    }
    SetMemory(0, block);
    CTestSmD t;
    Prepare(t);
    t.ReadAdcCalibration();
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_NEAR(g_fAdcOffset[k], off[k], 2e-5) << k;
        EXPECT_NEAR(g_fAdcScale[k], gain[k], 1e-4) << k;
        EXPECT_NEAR(g_fERangeDacScale[k], fine[k], 1e-4) << k;
    }
    EXPECT_NEAR(g_fCcCapFactor, 1.04, 1e-3);
}

TEST_F(Calibration, AnOffsetBeyondItsLimitLoadsAsZeroAndIsReadAgainLater)
{
    Bytes block(72, 0);
    Put(block, 0, SumOf(0.15, 10.0));
    for (size_t k = 1; k < 4; ++k) Put(block, k, SumOf(0.0, k % 2 ? 2.5 : 10.0));
    SetMemory(0, block);
    CTestSmD t;
    Prepare(t);
    t.ReadAdcCalibration();
    EXPECT_EQ(g_fAdcOffset[0], 0.0f);
    const size_t reads = FramesOf(CMD_READ_CALIBRATION);
    // The next user of a fine range finds no calibration loaded and reads it again.
    CTestSmD next;
    Prepare(next);
    next.m_nERangeCode = 2;
    next.PotentialToE1Code(0.1f);
    EXPECT_GT(FramesOf(CMD_READ_CALIBRATION), reads);
}

// ---------------------------------------------------------------------------------------------
// The converter check and the calibration write

class ConverterCheck : public Calibration {
protected:
    void Inject(std::array<double, 4> offset, std::array<double, 4> gain, double cc = 1.0,
                std::array<double, 4> fine = {1, 1, 1, 1})
    {
        State([&](emulator::InstrumentState& s) {
            s.adcOffsetVolts = offset;
            s.adcGain = gain;
            s.ccCapGain = cc;
            s.fineRangeGain = fine;
            return 0;
        });
    }
    // A calibration already in force and stored in the instrument.
    Bytes StoredBlock()
    {
        Bytes b(72, 0x42);
        SetMemory(0, b);
        g_fAdcOffset[0] = 0.02f;
        g_fAdcScale[0] = 1.01f;
        return b;
    }
};

TEST_F(ConverterCheck, AHealthyInstrumentGetsTheBlockItMeasured)
{
    const std::array<double, 4> offset{0.01, -0.005, 0.02, 0.003};
    const std::array<double, 4> gain{1.01, 0.99, 1.02, 0.985};
    Inject(offset, gain, 1.03, {1.05, 0.97, 1.0, 1.1});
    CTestSmD t;
    Prepare(t);
    t.CalibrateAdc();
    EXPECT_EQ(t.m_bConvertersPassed, 1);
    ASSERT_EQ(Texts(), (std::vector<std::string>{"ADC offset check and save successful"}));
    EXPECT_EQ(host_.boxes[0].caption, "Information");
    // The memory holds the 72 bytes the check measured, and the globals their values.
    EXPECT_EQ(Memory(0, 72), Bytes(t.m_adcBlock.begin(), t.m_adcBlock.end()));
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(g_fAdcOffset[k], offset[size_t(k)], 1e-4) << k;
        // The 9 V and 2.4 V bias words are up to one count short of the voltage.
        EXPECT_NEAR(g_fAdcScale[k], gain[size_t(k)], 1e-3) << k;
    }
    EXPECT_NEAR(g_fCcCapFactor, 1.03, 1e-3);
    EXPECT_NEAR(g_fERangeDacScale[0], 1.05, 1e-3);
    EXPECT_NEAR(g_fERangeDacScale[1], 0.97, 1e-3);
    EXPECT_NEAR(g_fERangeDacScale[3], 1.1, 1e-3);
    // Entries 8 and 9: one 16-bit conversion each, then two zero bytes.
    EXPECT_EQ(t.m_adcBlock[34], 0);
    EXPECT_EQ(t.m_adcBlock[35], 0);
    EXPECT_EQ(State([](emulator::InstrumentState& s) { return s.ccTests; }), 2);
    // The sine generator went off first: amplitude code 0.
    const auto sine = State([](emulator::InstrumentState& s) { return s.lastWords[CMD_SET_SINE_WAVE]; });
    EXPECT_EQ(sine, (std::vector<uint16_t>{0, 0, 1, 5368, 0, 0, 0}));
    // A calibrated reading now corrects the same errors: 1 V of E bias reads as about 1 V.
    t.SetERange(1);
    t.SetEBias(1.0f);
    ASSERT_EQ(t.MeasureChannel10(), 1);
    EXPECT_NEAR(t.m_fChannel10, 1.0f, 1e-3);
}

TEST_F(ConverterCheck, OneFailingScaleWritesNothingAndKeepsTheCalibrationInForce)
{
    const Bytes stored = StoredBlock();
    Inject({0, 0, 0, 0}, {1.07, 1, 1, 1});
    CTestSmD t;
    Prepare(t);
    t.CalibrateAdc();
    EXPECT_EQ(t.m_bConvertersPassed, 0);
    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_EQ(host_.boxes[0].caption, "ADC1 10V scale test error.");
    EXPECT_EQ(host_.boxes[0].text, "ADC scale 1 = 1.0700");
    EXPECT_EQ(State([](emulator::InstrumentState& s) { return s.calWrites; }), 0);
    EXPECT_EQ(Memory(0, 72), stored);
    EXPECT_EQ(g_fAdcOffset[0], 0.02f);
    EXPECT_EQ(g_fAdcScale[0], 1.01f);
}

TEST_F(ConverterCheck, EveryCheckHasItsTextAndCaption)
{
    // Offsets beyond 0.12 V, a dead capacitor and a fine range far off: each reported.
    Inject({0.2, 0, 0, -0.13}, {1, 1, 1, 1}, 0.5, {1, 1, 1.8, 1});
    CTestSmD t;
    Prepare(t);
    t.TestConverters();
    EXPECT_EQ(t.m_bConvertersPassed, 0);
    std::vector<std::string> captions;
    for (const auto& b : host_.boxes) captions.push_back(b.caption);
    EXPECT_EQ(captions, (std::vector<std::string>{"ADC offset 1 test error.", "ADC offset 4 test error.",
                                                  "CC Cap test error.", "DAC 0.0065535V scale error."}));
    EXPECT_EQ(host_.boxes[0].text, "ADC offset1 = 0.2000V ");
    EXPECT_EQ(host_.boxes[1].text, "ADC offset 4 = -0.1300V ");
    EXPECT_EQ(host_.boxes[2].text, " cccap=0.5000 ");
    // The E1 steps span 32500 of 32768 counts: 1.8 reads as 1.7997.
    EXPECT_EQ(host_.boxes[3].text, "DAC 0.0065535 scale = 1.7997 ");
    EXPECT_EQ(g_fAdcOffset[0], 0.0f); // nothing committed
}

TEST_F(ConverterCheck, AFineRangeOutsideItsBandAloneStillPasses)
{
    Inject({0, 0, 0, 0}, {1, 1, 1, 1}, 1.0, {0.4, 1, 1, 1});
    CTestSmD t;
    Prepare(t);
    t.TestConverters();
    EXPECT_EQ(t.m_bConvertersPassed, 1);
    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_EQ(host_.boxes[0].caption, "DAC 0.65535V scale error.");
    EXPECT_EQ(g_fERangeDacScale[0], 1.0f);
}

TEST_F(ConverterCheck, SilenceMidCheckGivesOneBoxAndWritesNothing)
{
    const Bytes stored = StoredBlock();
    CTestSmD t;
    Prepare(t);
    // The instrument falls silent during the readings of the check.
    Emu(1).SetSilentAfter(120);
    t.CalibrateAdc();
    EXPECT_EQ(t.m_bConvertersPassed, 0);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Link failed."}));
    EXPECT_EQ(State([](emulator::InstrumentState& s) { return s.calWrites; }), 0);
    EXPECT_EQ(Memory(0, 72), stored);
    EXPECT_EQ(g_fAdcOffset[0], 0.02f);
}

TEST_F(ConverterCheck, AFailedLinkCheckAtTheStartSaysSoOnce)
{
    CTestSmD t;
    t.m_nModel = kModelNumberWk60; // not the emulator's model
    t.CalibrateAdc();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Link failed."}));
    EXPECT_EQ(host_.boxes[0].caption, "Error");
    EXPECT_EQ(t.m_bLinkOk, 0);
}

TEST_F(ConverterCheck, AHandshakeFaultShowsItsStepAndTheNotSavedText)
{
    for (int step = 1; step <= 6; ++step) {
        host_.boxes.clear();
        State([&](emulator::InstrumentState& s) { return s.calWriteFaultStep = step; });
        CTestSmD t;
        Prepare(t);
        t.CalibrateAdc();
        ASSERT_EQ(host_.boxes.size(), 2u) << step;
        EXPECT_EQ(host_.boxes[0].text, "Error " + std::to_string(step) + ".");
        EXPECT_EQ(host_.boxes[0].caption, "Information");
        EXPECT_EQ(host_.boxes[1].text, kNotSaved);
        EXPECT_EQ(host_.boxes[1].caption, "Error");
    }
}

TEST_F(ConverterCheck, AMemoryThatKeepsPartOfTheBlockIsFoundByTheReadBack)
{
    State([](emulator::InstrumentState& s) { return s.calWriteKeepBytes = 20; });
    CTestSmD t;
    Prepare(t);
    t.CalibrateAdc();
    EXPECT_EQ(Texts(), (std::vector<std::string>{kNotSaved}));
}

TEST_F(ConverterCheck, AnErasedInstrumentAskedToCalibrateGetsItsBlock)
{
    CTestSmD t;
    Prepare(t);
    t.ReadAdcCalibration(); // the question is answered OK
    ASSERT_GE(host_.boxes.size(), 2u);
    EXPECT_EQ(host_.boxes[0].text, kQuestion);
    EXPECT_EQ(host_.boxes.back().text, "ADC offset check and save successful");
    EXPECT_EQ(Memory(0, 72), Bytes(t.m_adcBlock.begin(), t.m_adcBlock.end()));
}

} // namespace
} // namespace qrx
