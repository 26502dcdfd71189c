// The Hardware Test dialog (template 814) driven headless by the scripted host against the
// emulated instrument: its initialisation, the accepted ranges of its fields, the button
// handlers and their words, the DAC adjustment encodings, and the positioner dialogs opened
// through their seam.
#include <gtest/gtest.h>

#include <cmath>

#include "link/calibration_values.h"
#include "link/emulator_ports.h"
#include "link/instr_command_code.h"
#include "link/template_layout.h"
#include "link/test_sm_d.h"
#include "platform/scripted/scripted_host.h"

namespace qrx {
namespace {

using platform::DialogScript;

// Control ids of the dialog, as its template gives them.
constexpr int kE1 = 531, kEBias = 1395, kIrComp = 1396, kModel = 476, kSens1 = 321, kERange = 1523;
constexpr int kCcTime = 1367, kSineAmp = 154, kFs = 1676, kOffset = 1670, kRef = 1683, kTimes = 353;
constexpr int kSetDacs = 459, kReadOffset = 1674, kAdjustOffset = 1565, kReadFs = 1675, kAdjustFs = 1677;
constexpr int kDacRde = 207, kDacEBias = 206, kClosedLoop = 1374, kMotor85 = 1334, kMotor56 = 1335;
constexpr int kSelfTest = 463, kRepetitive = 1763, kTestCh2 = 1548, kSetSens1 = 464, kCcTest = 1365;

class FakePositioners final : public PositionerDialogs {
public:
    void ShowClosedLoop(int model) override { shown.push_back({"closed loop", model}); }
    void ShowStepper85(int model) override { shown.push_back({"8.5V", model}); }
    void ShowStepper56(int model) override { shown.push_back({"5.6V", model}); }
    std::vector<std::pair<std::string, int>> shown;
};

class HardwareTestDialog : public test::EmulatorPortsTest {
protected:
    void SetUp() override
    {
        EmulatorPortsTest::SetUp();
        ResetCalibrationValues();
        StartEmulatorOn(1);
        ASSERT_EQ(CSerialLink().OpenPort(), 1);
        host_.Install();
    }
    void TearDown() override
    {
        SetPositionerDialogs(nullptr);
        ResetCalibrationValues();
        EmulatorPortsTest::TearDown();
    }
    // Runs the dialog with `script` (the dialog closes with Cancel after it).
    void Run(CTestSmD& t, DialogScript script)
    {
        t.m_nModel = kModelNumberSm00;
        script.Cancel();
        host_.QueueDialog(std::move(script));
        t.DoModal();
    }
    emulator::InstrumentState State()
    {
        test::Eventually([&] { return test::EmulatorSettled(Emu(1), *device_); });
        return OnInstrument(1, [](emulator::Instrument& i) { return i.State(); });
    }
    size_t Frames()
    {
        test::Eventually([&] { return test::EmulatorSettled(Emu(1), *device_); });
        return OnInstrument(1, [](emulator::Instrument& i) { return i.Frames().size(); });
    }
    platform::ScriptedHost host_;
};

TEST(HardwareTestDialogTemplate, ControlsStayApartInsideTheDialog)
{
    test::ExpectControlsApartInside(HardwareTestDialogTemplate());
}

TEST_F(HardwareTestDialog, InitialisationFillsTheListReadsTheFactorAndGreysTheSelfTest)
{
    OnInstrument(1, [](emulator::Instrument& i) {
        const uint32_t w = static_cast<uint32_t>(std::llround(1.01 * 2147483648.0));
        for (int b = 0; b < 4; ++b) i.State().calibration[size_t(136 + b)] = uint8_t(w >> (8 * b));
        return 0;
    });
    g_fDacScale = 1.015f; // the dialog reads afresh
    CTestSmD t;
    std::vector<std::string> items;
    std::string ref, model;
    bool selfTestOn = false;
    Run(t, DialogScript(kHardwareTestDialogId).Do([&](platform::Dialog& d) {
        for (int k = 0; k < d.Item(kSens1).GetCount(); ++k) items.push_back(d.Item(kSens1).GetItemText(k));
        ref = d.GetItemText(kRef);
        model = d.GetItemText(kModel);
        selfTestOn = d.Item(kSelfTest).IsEnabled() && d.Item(kRepetitive).IsEnabled() && d.Item(kTestCh2).IsEnabled();
    }));
    ASSERT_EQ(items.size(), 10u);
    EXPECT_EQ(items.front(), "1.e-000");
    EXPECT_EQ(items.back(), "1.e-009");
    EXPECT_NEAR(g_fDacScale, 1.01f, 1e-6);
    EXPECT_EQ(ref, "5.05");
    EXPECT_EQ(model, std::to_string(kModelNumberSm00));
    EXPECT_TRUE(selfTestOn);
    EXPECT_EQ(t.m_bSecondChannel, 1);
}

TEST_F(HardwareTestDialog, ValuesOutsideTheirRangesStopTheButtonBeforeAnythingIsSent)
{
    struct Case {
        int id;
        const char* text;
    } cases[] = {
        {kE1, "6.6"},  {kEBias, "-10.5"},  {kIrComp, "-0.1"}, {kCcTime, "0.0005"}, {kSineAmp, "1.5"},
        {kFs, "9.98"}, {kOffset, "0.005"}, {kRef, "5.02"},    {kTimes, "0"},
    };
    for (const Case& c : cases) {
        CTestSmD t;
        host_.ClearRecords();
        Run(t, DialogScript(kHardwareTestDialogId).SetText(c.id, c.text).Click(kSetDacs));
        const size_t frames = Frames();
        EXPECT_EQ(host_.MessageBoxes().size(), 1u) << c.id; // the exchange's range message
        EXPECT_EQ(Frames(), frames) << c.id;
    }
    EXPECT_EQ(OnInstrument(1,
                           [](emulator::Instrument& i) {
                               for (const auto& f : i.Frames())
                                   if (f.code == CMD_SET_E_BIAS) return 1;
                               return 0;
                           }),
              0);
}

TEST_F(HardwareTestDialog, SetDacsSendsEveryDacWord)
{
    CTestSmD t;
    Run(t, DialogScript(kHardwareTestDialogId)
               .Select(kERange, 0)
               .SetText(kE1, "-6.5535")
               .SetText(kEBias, "2")
               .SetText(kIrComp, "10")
               .Click(kSetDacs));
    const auto st = State();
    EXPECT_EQ(st.eRange, 0);
    EXPECT_EQ(st.e1Code, 0);
    const double k = static_cast<double>(1.02564f);
    EXPECT_EQ(st.eBiasCode, static_cast<int>(std::trunc(2.0 * 32767 / 10 / k + 32768)));
    EXPECT_EQ(st.irComp, 65535);
}

TEST_F(HardwareTestDialog, DacAdjustmentEncodings)
{
    struct Case {
        int button;
        int field;
        const char* text;
        int action;
        int value;
    } cases[] = {
        // offset byte = reading / -0.00003813, -128..127, negatives plus 256
        {kAdjustOffset, kOffset, "-0.001", 1, 26},
        {kAdjustOffset, kOffset, "0.001", 1, 256 - 26},
        {kAdjustOffset, kOffset, "0.00488", 1, 256 - 127}, // -127.98: cut to -127
        // full-scale value = (10 - reading) / 0.00015259, -32..31, negatives plus 64
        {kAdjustFs, kFs, "9.995", 3, 31}, // 32.8: limited to 31
        {kAdjustFs, kFs, "10.003", 3, 64 - 19},
        {kReadOffset, kOffset, "0", 0, 32768},
    };
    for (const Case& c : cases) {
        CTestSmD t;
        Run(t, DialogScript(kHardwareTestDialogId).Check(kDacEBias).SetText(c.field, c.text).Click(c.button));
        const auto words = State().lastWords[CMD_DAC_ADJUST];
        EXPECT_EQ(words, (std::vector<uint16_t>{2, uint16_t(c.action), uint16_t(c.value)})) << c.text;
    }
    // Read FS: the factor from Ref, and the full-scale word.
    CTestSmD t;
    Run(t, DialogScript(kHardwareTestDialogId).SetText(kRef, "5.005").Click(kReadFs));
    EXPECT_NEAR(g_fDacScale, 1.001f, 1e-6);
    const double word = std::trunc(32767.0 / (static_cast<double>(g_fDacScale) * 1.02564) + 32768.0);
    EXPECT_EQ(State().lastWords[CMD_DAC_ADJUST], (std::vector<uint16_t>{0, 2, uint16_t(word)}));
}

TEST_F(HardwareTestDialog, AdjustingTheLastDacStoresTheAdjustmentsAndTheFactor)
{
    CTestSmD t;
    t.m_nDacOffsetByte = {255, 1, 2, 3};
    t.m_nDacFullScaleValue = {10, 11, 12, 0};
    Run(t, DialogScript(kHardwareTestDialogId).Check(kDacRde).SetText(kFs, "10").SetText(kRef, "5").Click(kAdjustFs));
    EXPECT_TRUE(host_.MessageBoxes().empty());
    const auto st = State();
    const std::vector<uint8_t> stored(st.calibration.begin() + 128, st.calibration.begin() + 140);
    // Offset byte then full-scale value per DAC (an i bias offset of 255 goes as 254), then
    // the factor 1.0 as 2^31.
    EXPECT_EQ(stored, (std::vector<uint8_t>{254, 10, 1, 11, 2, 12, 3, 0, 0x00, 0x00, 0x00, 0x80}));
}

TEST_F(HardwareTestDialog, PositionerButtonsOpenTheirDialogsWithTheModel)
{
    FakePositioners positioners;
    SetPositionerDialogs(&positioners);
    CTestSmD t;
    Run(t, DialogScript(kHardwareTestDialogId).Click(kClosedLoop).Click(kMotor85).Click(kMotor56));
    using Shown = std::vector<std::pair<std::string, int>>;
    EXPECT_EQ(positioners.shown,
              (Shown{{"closed loop", kModelNumberSm00}, {"8.5V", kModelNumberSm00}, {"5.6V", kModelNumberSm00}}));
}

TEST_F(HardwareTestDialog, ChangingTheModelForgetsTheCalibration)
{
    g_fAdcOffset[0] = 0.01f;
    CTestSmD t;
    Run(t, DialogScript(kHardwareTestDialogId).SetText(kModel, std::to_string(kModelNumberBp20)));
    EXPECT_EQ(g_fAdcOffset[0], 0.0f);
    EXPECT_EQ(t.m_bGalvanostatTest, 1);
}

TEST_F(HardwareTestDialog, SensitivityAndCcTestGoOut)
{
    CTestSmD t;
    Run(t, DialogScript(kHardwareTestDialogId).Select(kSens1, 6).Click(kSetSens1).Click(kCcTest));
    const auto st = State();
    EXPECT_EQ(st.sensitivity, 6);
    EXPECT_EQ(st.ccTests, 1);
    EXPECT_EQ(st.e1Code, 32768); // E1 back to 0 V after the test
    EXPECT_EQ(t.m_bBusy, 0);
}

} // namespace
} // namespace qrx
