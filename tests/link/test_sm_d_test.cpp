// The hardware test object: its frames and payload table, the setters' words, the E1, timer
// and sine-wave conversions, the hardware-option query and the model options, against the
// emulated instrument where bytes go over the wire.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "link/calibration_values.h"
#include "link/emulator_ports.h"
#include "link/instr_command_code.h"
#include "link/test_sm_d.h"

namespace qrx {
namespace {

using Bytes = std::vector<uint8_t>;
using test::Eventually;

class TestObjectWire : public test::EmulatorPortsTest {
protected:
    void SetUp() override
    {
        EmulatorPortsTest::SetUp();
        ResetCalibrationValues();
        StartEmulatorOn(1);
        ASSERT_EQ(CSerialLink().OpenPort(), 1);
    }
    void TearDown() override
    {
        ResetCalibrationValues();
        EmulatorPortsTest::TearDown();
    }
    static void Prepare(CTestSmD& t) { t.m_nModel = kModelNumberSm00; }
    // What the instrument received after `from` bytes, once `count` more have arrived.
    Bytes After(size_t from, size_t count)
    {
        const Bytes all = Received(1, from + count);
        return Bytes(all.begin() + static_cast<long>(std::min(from, all.size())), all.end());
    }
    size_t Count() { return static_cast<size_t>(Emu(1).BytesReceived()); }
    emulator::InstrumentState State()
    {
        return OnInstrument(1, [](emulator::Instrument& i) { return i.State(); });
    }
};

TEST_F(TestObjectWire, FramesFollowTheObjectsOwnPayloadTable)
{
    CTestSmD t;
    Prepare(t);
    const Bytes hs = Handshake();
    struct Case {
        const char* what;
        int code;
        std::function<void(CTestSmD&)> set;
        Bytes frame;
    } cases[] = {
        {"E2 with its mode word",
         CMD_SET_E2,
         [](CTestSmD& o) {
             o.m_nE2Word = 40000;
             o.m_nE2Mode = 1;
         },
         {0x05, 0x00, 0x02, 0x00, 0x40, 0x9C, 0x01, 0x00}},
        {"a code without a payload entry", 44, nullptr, {0x2C, 0x00}},
        {"a code above 126", 130, nullptr, {0x82, 0x00}},
        {"count word 0 only", CMD_QUERY_HARDWARE_OPTION, nullptr, {0x3F, 0x00, 0x00, 0x00}},
        {"calibration read: address and length",
         CMD_READ_CALIBRATION,
         [](CTestSmD& o) {
             o.m_nMemoryAddress = 136;
             o.m_nMemoryLength = 4;
         },
         {0x70, 0x00, 0x02, 0x00, 0x88, 0x00, 0x04, 0x00}},
        {"CC test: E1, reload, prescale, repeat count low and high",
         CMD_CC_TEST,
         [](CTestSmD& o) {
             o.m_nE1Word = 42768;
             o.m_nCcReload = 3036;
             o.m_nCcPrescale = 2;
             o.m_nCcCount = 0x12345;
         },
         {0x67, 0x00, 0x05, 0x00, 0x10, 0xA7, 0xDC, 0x0B, 0x02, 0x00, 0x45, 0x23, 0x01, 0x00}},
        {"DAC adjust: index, action, value",
         CMD_DAC_ADJUST,
         [](CTestSmD& o) {
             o.m_nMemoryAddress = 2;
             o.m_nDacAction = 3;
             o.m_nDacValue = 63;
         },
         {0x71, 0x00, 0x03, 0x00, 0x02, 0x00, 0x03, 0x00, 0x3F, 0x00}},
    };
    for (const Case& c : cases) {
        if (c.set) c.set(t);
        const size_t from = Count();
        ASSERT_EQ(t.SendCommand(c.code), 1) << c.what;
        EXPECT_EQ(t.m_bLinkOk, 1);
        Bytes expected = hs;
        expected.insert(expected.end(), c.frame.begin(), c.frame.end());
        EXPECT_EQ(After(from, expected.size()), expected) << c.what;
    }
}

TEST_F(TestObjectWire, AFailedLinkCheckSendsNothing)
{
    CTestSmD t;
    t.m_nModel = kModelNumberWk60; // the emulator is an Sm00: no acknowledge
    EXPECT_EQ(t.SendCommand(CMD_SET_E2), 0);
    EXPECT_EQ(t.m_bLinkOk, 0);
    // Only the link check's two bytes went out; no frame arrived.
    EXPECT_TRUE(Eventually([&] { return Count() >= 2; }));
    EXPECT_EQ(Count(), 2u);
    EXPECT_TRUE(OnInstrument(1, [](emulator::Instrument& i) { return i.Frames().empty(); }));
}

TEST_F(TestObjectWire, SettersSendTheirWords)
{
    CTestSmD t;
    Prepare(t);
    t.SetERange(1);
    t.SetE1(1.0f);
    t.SetEBias(9.0f);
    t.SetE2(-1.0f);
    t.SetIrComp(5.0f);
    t.SetAdcRanges(0, 1);
    t.SetGainStages(0, 1, 1);
    t.SetSwitch3(1);
    ASSERT_TRUE(CaughtUp(1));
    const emulator::InstrumentState st = State();
    EXPECT_EQ(st.eRange, 1);
    EXPECT_EQ(st.e1Code, 42768); // 1 V in steps of 0.1 mV
    // trunc(V * 32767 / 10 / (1.02564 in single precision) + 32768)
    const double k = static_cast<double>(1.02564f);
    EXPECT_EQ(st.eBiasCode, static_cast<int>(std::trunc(9.0 * 32767 / 10 / k + 32768)));
    EXPECT_EQ(st.e2Code, static_cast<int>(std::trunc(-1.0 * 32767 / 10 / k + 32768)));
    EXPECT_EQ(st.e2Mode, 0);
    EXPECT_EQ(st.irComp, 32767); // trunc(5 * 65535 / 10)
    EXPECT_EQ(st.adcRanges, (std::array<uint16_t, 2>{0, 1}));
    EXPECT_EQ(st.gainStages, (std::array<uint16_t, 3>{0, 1, 1}));
    EXPECT_EQ(st.switches[2], 1);
    EXPECT_EQ(t.m_fAdc1FullScale, 2.5f);
    EXPECT_EQ(t.m_fAdc2FullScale, 10.0f);
}

TEST_F(TestObjectWire, HardwareOptionAnswers)
{
    struct Case {
        uint8_t answer;
        int result;
    } cases[] = {{3, kHardwareOptionBooster}, {4, kHardwareOptionLiquidInterface}, {0, 2}};
    for (const Case& c : cases) {
        OnInstrument(1, [&](emulator::Instrument& i) { return i.State().hardwareOption = c.answer; });
        CTestSmD t;
        Prepare(t);
        EXPECT_EQ(t.QueryHardwareOption(), c.result) << int(c.answer);
    }
    EXPECT_EQ(kHardwareOptionBooster, 3 + 2);
    // No answer within 200 ms: the instrument falls silent before the frame's last byte.
    Emu(1).SetSilentAfter(static_cast<long>(Count()) + 5);
    CTestSmD t;
    Prepare(t);
    EXPECT_EQ(t.QueryHardwareOption(), 1);
}

TEST_F(TestObjectWire, ARawReaderKeepsTheBytesAndASilentInstrumentGivesMinusOne)
{
    CTestSmD t;
    Prepare(t);
    t.m_nMemoryAddress = 0;
    t.m_nMemoryLength = 3;
    OnInstrument(1, [](emulator::Instrument& i) {
        i.State().calibration[0] = 0x01;
        i.State().calibration[1] = 0x02;
        i.State().calibration[2] = 0x03;
        return 0;
    });
    ASSERT_EQ(t.SendCommand(CMD_READ_CALIBRATION), 1);
    EXPECT_EQ(t.ReadRawUInt24(), 0x030201);
    EXPECT_EQ(t.m_nAnswer[0], 1);
    EXPECT_EQ(t.m_nAnswer[2], 3);
    const uint32_t t0 = clock_.Now();
    EXPECT_EQ(t.ReadRawUInt16(), -1); // nothing more comes
    EXPECT_LE(clock_.Now() - t0, kBlockingReadDeadlineMs + 10);
}

// ---------------------------------------------------------------------------------------------
// Conversions (no wire)

TEST(TestObjectConversion, E1WordsOfTheCoarseRanges)
{
    struct Case {
        int range;
        float volts;
        int word;
    } cases[] = {
        {1, 5.0f, 65535}, // limited to 3.2767 V
        {1, -5.0f, 0},    // -3.2767 V, a hair beyond 32767 steps in single precision
        {1, 1.0f, 42768}, {0, -6.5535f, 0}, {0, 6.5535f, 65535},
        {0, 0.0f, 32768}, {7, 1.0f, 42768}, // any other code: 0.1 mV steps, no limit
    };
    for (const Case& c : cases) {
        CTestSmD t;
        t.m_nERangeCode = c.range;
        EXPECT_EQ(t.PotentialToE1Code(c.volts), c.word) << c.range << " " << c.volts;
    }
}

TEST(TestObjectConversion, FineRangesUseTheirFactorAndNeverAZeroStep)
{
    ResetCalibrationValues();
    g_fAdcOffset[0] = 0.001f; // a calibration is loaded: nothing is read
    CTestSmD t;
    t.m_nERangeCode = 2;
    // Range 2: full scale 0.65535 V in 32768 steps of 20 uV.
    EXPECT_EQ(t.PotentialToE1Code(0.65f), static_cast<int>(std::trunc(0.65f / (0.65535 / 32768) + 32768 + 0.00001)));
    EXPECT_EQ(t.PotentialToE1Code(1.0f), 65536 - 1); // limited to the full scale, at most 65535
    g_fERangeDacScale[1] = 1.1f;
    t.m_nERangeCode = 3;
    EXPECT_EQ(t.PotentialToE1Code(0.05f), static_cast<int>(std::trunc(0.05f / (0.11 / 32768) + 32768 + 0.00001)));
    // An erased pair would give a zero factor: the nominal range is used.
    g_fERangeDacScale[1] = 0.0f;
    EXPECT_EQ(t.PotentialToE1Code(0.05f), 32768 + 16384);
    ResetCalibrationValues();
}

TEST(TestObjectConversion, CcTimerWordsOfTheThreeBands)
{
    struct Case {
        float seconds;
        int prescale;
        int reload;
        int64_t count; // -1: keeps the previous value
    } cases[] = {
        {0.005f, 1, 65536 - 41666, -1},
        {0.0005f, 0, 15536, -1},
        {0.01f, 2, 65536 - 62500, 16},
        {100.0f, 3, 65536 - 833333333 / 12716, 12716}, // n / 12 = 833333333.3; count 12715 + 1
    };
    for (const Case& c : cases) {
        CTestSmD t;
        t.m_nCcCount = 7;
        t.SetCcTimerWords(c.seconds);
        EXPECT_EQ(t.m_nCcPrescale, c.prescale) << c.seconds;
        EXPECT_EQ(t.m_nCcReload, c.reload) << c.seconds;
        EXPECT_EQ(t.m_nCcCount, c.count < 0 ? 7 : c.count) << c.seconds;
    }
    // No time, a time below zero or no finite number: no ticks, the whole reload.
    for (float seconds :
         {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        CTestSmD t;
        t.SetCcTimerWords(seconds);
        EXPECT_EQ(t.m_nCcPrescale, 0) << seconds;
        EXPECT_EQ(t.m_nCcReload, 65536) << seconds;
    }
    // A time far beyond any test is held at 1e15 ticks: ticks / 12 in about 1.27e9 runs of at
    // most 65536 (counted in single precision), and the words give that interval back.
    for (float seconds : {1e9f, 1e20f}) {
        CTestSmD t;
        t.SetCcTimerWords(seconds);
        EXPECT_EQ(t.m_nCcPrescale, 3) << seconds;
        EXPECT_NEAR(double(t.m_nCcCount) / (1e15 / 12 / 65536), 1.0, 1e-6) << seconds;
        const double ticks = 12.0 * double(65536 - t.m_nCcReload) * double(t.m_nCcCount);
        EXPECT_NEAR(ticks / 1e15, 1.0, 1e-4) << seconds;
    }
}

TEST(TestObjectConversion, SineWaveWords)
{
    CTestSmD t;
    // 1 kHz at 0.5: clock 5e7, word trunc(1000 / (5e7 / 2^28) + 0.001) = 5368.
    t.SetSineWaveWords(0.5f, 1000.0f);
    EXPECT_EQ(t.m_nSineWord, (std::array<int, 7>{0, 0, 1, 5368, 0, 2047, 1}));
    // 0.5 Hz at 0.05: the small-amplitude range (x10), the low-frequency clock 5e4.
    t.SetSineWaveWords(0.05f, 0.5f);
    const int64_t word = static_cast<int64_t>(0.5 / (5e4 / 268435456.0) + 0.001); // 2684
    EXPECT_EQ(t.m_nSineWord, (std::array<int, 7>{252, 1, 250, int(word & 0x3FFF), int(word >> 14), 2047, 0}));
    // 10 MHz: the word needs more than 14 bits.
    t.SetSineWaveWords(1.0f, 1e7f);
    const int64_t big = static_cast<int64_t>(1e7 / (5e7 / 268435456.0) + 0.001);
    EXPECT_EQ(t.m_nSineWord[3], int(big & 0x3FFF));
    EXPECT_EQ(t.m_nSineWord[4], int(big >> 14));
}

TEST(TestObjectConversion, ModelOptions)
{
    CTestSmD t;
    t.m_nModel = kModelNumberBp20;
    t.SetModelOptions();
    EXPECT_EQ(t.m_bSecondChannel, 1);
    EXPECT_EQ(t.m_bGalvanostatTest, 1);
    t.m_nModel = kModelNumberSm00;
    t.SetModelOptions();
    EXPECT_EQ(t.m_bSecondChannel, 1);
    EXPECT_EQ(t.m_bGalvanostatTest, 0);
}

TEST(TestObjectConversion, StartValues)
{
    g_nComPort = 4;
    CTestSmD t;
    EXPECT_EQ(t.m_nComPortSel, 3);
    g_nComPort = 1;
    EXPECT_EQ(t.m_nModel, kModelNumberWk60);
    EXPECT_EQ(t.m_nE1Word, 32768);
    EXPECT_EQ(t.m_nSens1Word, 1);
    EXPECT_EQ(t.m_nSens2Word, 1);
    EXPECT_EQ(t.m_nAdcRangeWord, (std::array<int, 2>{1, 1}));
    EXPECT_EQ(t.m_nMemoryAddress, 1);
    EXPECT_EQ(t.m_nSineWord[2], 1);
    EXPECT_EQ(t.m_nSens1Sel, 3);
    EXPECT_EQ(t.m_nSens2Sel, 2);
    EXPECT_EQ(t.m_nERangeSel, 1);
    EXPECT_EQ(t.m_fCcPotential, 1.0f);
    EXPECT_EQ(t.m_fCcTime, 0.001f);
    EXPECT_EQ(t.m_fSineFrequency, 1000.0f);
    EXPECT_EQ(t.m_fRef, 5.0f);
    EXPECT_EQ(t.m_nTimes, 10);
    for (uint8_t b : t.m_adcBlock) EXPECT_EQ(b, 255);
}

} // namespace
} // namespace qrx
