// The multi-channel series' DAC calibration dialog against the emulated eight-output model:
// the checks and their order, gains and offsets, the record written behind the handshake and
// read back, the corrected outputs, and the tables' own storage.
#include <gtest/gtest.h>

#include "link/calibration_values.h"
#include "link/dac_mu_b.h"
#include "link/emulator_ports.h"
#include "link/instr_command_code.h"

namespace qrx {
namespace {

using Bytes = std::vector<uint8_t>;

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

class DacCalibration : public test::EmulatorPortsTest {
protected:
    void SetUp() override
    {
        EmulatorPortsTest::SetUp();
        platform::SetMessageBoxHost(&boxes_);
        ResetDacCalibration();
        ResetCalibrationValues();
        emulator::EmulatorOptions options;
        options.model = "Mu40";
        StartEmulatorOn(1, options);
        ASSERT_EQ(CSerialLink().OpenPort(), 1);
    }
    void TearDown() override
    {
        platform::SetMessageBoxHost(nullptr);
        ResetDacCalibration();
        ResetCalibrationValues();
        EmulatorPortsTest::TearDown();
    }
    // Readings put into the fields as the user would type them.
    static void Type(CDacMuB& d, float plus, float minus, float zero)
    {
        d.ResetControls();
        d.m_fPlus10.fill(plus);
        d.m_fMinus10.fill(minus);
        d.m_fZero.fill(zero);
        d.UpdateData(false);
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> t;
        for (const auto& b : boxes_.boxes) t.push_back(b.text);
        return t;
    }
    Bytes Memory(size_t address, size_t length)
    {
        return OnInstrument(1, [&](emulator::Instrument& i) {
            const auto& m = i.State().calibration;
            return Bytes(m.begin() + static_cast<long>(address), m.begin() + static_cast<long>(address + length));
        });
    }
    std::array<uint16_t, 8> Outputs()
    {
        return OnInstrument(1, [](emulator::Instrument& i) { return i.State().dacOutputs; });
    }
    Boxes boxes_;
};

TEST(DacWord, FullScaleAndZero)
{
    EXPECT_EQ(CDacMuB::DacWord(10.0f), 65535);
    EXPECT_EQ(CDacMuB::DacWord(0.0f), 32768);
    EXPECT_EQ(CDacMuB::DacWord(-10.0f), 1);
    EXPECT_EQ(CDacMuB::DacWord(9.0f), 62258); // 29490.3 + 32768 + 0.1
}

TEST_F(DacCalibration, GainsAtTheEdgeOfTheirBand)
{
    struct Case {
        float reading;
        float gain;
        const char* error; // nullptr: accepted
    } cases[] = {{9.9001f, 1.01009f, "DAC gain out of range."}, {10.09f, 0.991080f, nullptr}};
    for (const Case& c : cases) {
        ResetDacCalibration();
        boxes_.boxes.clear();
        CDacMuB d;
        Type(d, c.reading, -c.reading, 0.001f);
        d.OnCalibrate();
        EXPECT_NEAR(d.m_fGain[0], c.gain, 5e-6) << c.reading;
        // The Gain column shows the result either way.
        EXPECT_NEAR(std::stof(d.GetItemText(dac_ids::kGainFirst)), c.gain, 5e-6) << c.reading;
        if (c.error) {
            EXPECT_EQ(Texts(), std::vector<std::string>{c.error});
            EXPECT_EQ(g_fDacGain[0], 1.0f);
            EXPECT_EQ(g_fDacOffset[0], 0.0f);
        } else {
            EXPECT_TRUE(boxes_.boxes.empty());
            EXPECT_NEAR(g_fDacGain[7], c.gain, 5e-6);
            EXPECT_NEAR(g_fDacOffset[7], 0.001f, 1e-7);
        }
    }
}

TEST_F(DacCalibration, ReadingChecksComeInColumnOrderAndChangeNothing)
{
    struct Case {
        float plus, minus, zero;
        const char* error;
    } cases[] = {
        {10.0f, -10.0f, 0.05f, "DAC 0V out of range."},
        {10.2f, -10.2f, 0.05f, "DAC +10V out of range."},
        {10.0f, -9.8f, 0.05f, "DAC -10V out of range."},
        {-10.0f, 10.0f, 0.0f, nullptr}, // the wrong sign is taken: magnitudes only
    };
    for (const Case& c : cases) {
        boxes_.boxes.clear();
        ResetDacCalibration();
        CDacMuB d;
        Type(d, c.plus, c.minus, c.zero);
        d.OnCalibrate();
        if (c.error) {
            EXPECT_EQ(Texts(), std::vector<std::string>{c.error}) << c.error;
            EXPECT_EQ(g_fDacGain[0], 1.0f);
        } else {
            EXPECT_TRUE(boxes_.boxes.empty());
            EXPECT_EQ(g_fDacGain[0], 1.0f); // 20 / 20
        }
    }
    // Beyond the field's own range the data exchange refuses first, without a DAC box.
    boxes_.boxes.clear();
    CDacMuB d;
    Type(d, 10.0f, -10.0f, 0.0f);
    d.SetItemText(dac_ids::kZeroFirst, "0.5");
    d.OnCalibrate();
    for (const auto& t : Texts()) EXPECT_EQ(t.find("DAC"), std::string::npos) << t;
}

TEST_F(DacCalibration, CorrectedOutputsNeedACalibrationAndThenApplyIt)
{
    CDacMuB d;
    d.OnPlus9V();
    EXPECT_EQ(Texts(), std::vector<std::string>{"DAC calibration data is not stored. Please calibrate and save."});
    boxes_.boxes.clear();
    Type(d, 10.05f, -10.05f, 0.01f);
    d.OnCalibrate();
    ASSERT_TRUE(boxes_.boxes.empty());
    d.OnPlus9V();
    // gain 20 / 20.1 = 0.995025; 0.995025 x 9 - 0.01 = 8.945224 V -> 29310.8 + 32768.1.
    const float v = (20.0f / 20.1f) * 9.0f - 0.01f;
    const int expected = static_cast<int>(v / 10.0 * 32767.0 + 32768.0 + 0.1);
    EXPECT_EQ(expected, 62078);
    EXPECT_TRUE(test::Eventually([&] { return Outputs()[0] == expected; }));
    for (uint16_t w : Outputs()) EXPECT_EQ(w, expected);
    d.OnCorrectedZeroV();
    EXPECT_TRUE(test::Eventually([&] { return Outputs()[7] == CDacMuB::DacWord(-0.01f); }));
}

TEST_F(DacCalibration, OutputButtonsDriveAllEightOutputs)
{
    CDacMuB d;
    d.OnMinus10V();
    EXPECT_TRUE(test::Eventually([&] { return Outputs()[0] == 1; }));
    for (uint16_t w : Outputs()) EXPECT_EQ(w, 1);
    EXPECT_TRUE(boxes_.boxes.empty());
}

TEST_F(DacCalibration, WriteStoresTheRecordAndReadRestoresTheTables)
{
    CDacMuB d;
    Type(d, 9.95f, -9.95f, -0.01f);
    d.m_fPlus10[1] = 10.05f;
    d.m_fMinus10[1] = 10.0f; // a positive "-10V" reading is taken as a magnitude
    d.m_fZero[1] = 0.015f;
    d.UpdateData(false);
    const uint64_t before = Emu(1).BytesReceived();
    d.OnWrite();
    EXPECT_EQ(Texts(), std::vector<std::string>{"DAC gain and offset coefficients saved successfully."});
    // The frame after the two link checks: code 111, count 2, address 244, length 48.
    const Bytes all = Received(1, before + 8);
    const Bytes frame = {0x6F, 0x00, 0x02, 0x00, 0xF4, 0x00, 0x30, 0x00};
    EXPECT_NE(std::search(all.begin() + static_cast<long>(before), all.end(), frame.begin(), frame.end()), all.end());
    const Bytes record = Memory(244, 48);
    // 9.95 x 3276.8 = 32604.16 -> 32604 (5C 7F); 10.05 -> 32931.84 -> 32932 (A4 80);
    // 10.0 -> 32768 (00 80); -0.01 -> 32735.23 -> 32735 (DF 7F); 0.015 -> 32817.15 -> 32817 (31 80).
    EXPECT_EQ(record[0], 0x5C);
    EXPECT_EQ(record[1], 0x7F);
    EXPECT_EQ(record[2], 0xA4);
    EXPECT_EQ(record[3], 0x80);
    EXPECT_EQ(record[16], 0x5C);
    EXPECT_EQ(record[18], 0x00);
    EXPECT_EQ(record[19], 0x80);
    EXPECT_EQ(record[32], 0xDF);
    EXPECT_EQ(record[33], 0x7F);
    EXPECT_EQ(record[34], 0x31);
    EXPECT_EQ(record[35], 0x80);

    const float gain0 = g_fDacGain[0], gain1 = g_fDacGain[1], offset1 = g_fDacOffset[1];
    ResetDacCalibration();
    boxes_.boxes.clear();
    CDacMuB r;
    r.ResetControls();
    r.OnRead();
    EXPECT_TRUE(boxes_.boxes.empty());
    EXPECT_NEAR(g_fDacGain[0], gain0, 2e-5);
    EXPECT_NEAR(g_fDacGain[1], gain1, 2e-5);
    EXPECT_NEAR(g_fDacOffset[1], offset1, 2e-4);
    EXPECT_NEAR(r.m_fMinus10[0], 9.95f, 2e-4); // shown as a magnitude
    EXPECT_NEAR(r.m_fZero[0], -0.01f, 2e-4);
}

TEST_F(DacCalibration, ReadOfAnErasedRecordStopsAtItsFirstWord)
{
    CDacMuB d;
    d.ResetControls();
    d.OnRead();
    EXPECT_EQ(Texts(), std::vector<std::string>{"DAC calibration data is not stored. Please calibrate and save."});
    EXPECT_EQ(g_fDacGain[0], 1.0f);
}

TEST_F(DacCalibration, ARecordTheChecksRefuseLeavesTheTablesAsTheyWere)
{
    // A stored record whose first output reads 9.8 V: refused as "+10V" out of range.
    OnInstrument(1, [](emulator::Instrument& i) {
        auto& m = i.State().calibration;
        for (size_t k = 0; k < 24; ++k) {
            const uint16_t w = k < 16 ? 32768 : 32768; // 10 V magnitudes, 0 V readings
            m[244 + 2 * k] = static_cast<uint8_t>(w & 0xFF);
            m[245 + 2 * k] = static_cast<uint8_t>(w >> 8);
        }
        const uint16_t low = 32113; // 9.8 V x 3276.8 = 32112.6
        m[244] = static_cast<uint8_t>(low & 0xFF);
        m[245] = static_cast<uint8_t>(low >> 8);
        return 0;
    });
    g_fDacGain[3] = 1.005f;
    CDacMuB d;
    d.ResetControls();
    d.OnRead();
    EXPECT_EQ(Texts(), std::vector<std::string>{"DAC +10V out of range."});
    EXPECT_EQ(g_fDacGain[3], 1.005f);
    EXPECT_NEAR(std::stof(d.GetItemText(dac_ids::kPlus10[0])), 9.8f, 1e-3); // shown as read
}

TEST_F(DacCalibration, ACalibrationLeavesTheFineRangeScalesAlone)
{
    g_fERangeDacScale[0] = 1.02f;
    g_fERangeDacScale[3] = 0.98f;
    CDacMuB d;
    Type(d, 10.05f, -10.05f, 0.0f);
    d.OnCalibrate();
    ASSERT_TRUE(boxes_.boxes.empty());
    EXPECT_NE(g_fDacGain[1], 1.0f);
    EXPECT_EQ(g_fERangeDacScale[0], 1.02f);
    EXPECT_EQ(g_fERangeDacScale[1], 1.0f);
    EXPECT_EQ(g_fERangeDacScale[3], 0.98f);
}

TEST_F(DacCalibration, AWriteWithoutCompletionSaysSoInTwoBoxes)
{
    OnInstrument(1, [](emulator::Instrument& i) { return i.State().calWriteFaultStep = 6; });
    CDacMuB d;
    Type(d, 10.0f, -10.0f, 0.0f);
    d.OnWrite();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Error 6.", CDacMuB::ErrorText(8)}));
    EXPECT_NE(std::string(CDacMuB::ErrorText(8)), "");
}

TEST_F(DacCalibration, WithoutAnInstrumentTheButtonsSayLinkFailed)
{
    OnInstrument(1, [](emulator::Instrument& i) {
        i.RefuseLinkChecks(1000);
        return 0;
    });
    CDacMuB d;
    Type(d, 10.0f, -10.0f, 0.0f);
    d.OnPlus10V();
    d.OnRead();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Link failed.", "Link failed."}));
}

} // namespace
} // namespace qrx
