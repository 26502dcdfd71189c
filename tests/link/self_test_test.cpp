// The analog self test against the emulated instrument's self-test circuit: a healthy
// instrument, injected errors, the accessory refusal, the diagnostic boxes, the retry pairs of
// the most sensitive word, a link lost part way, the repetition and the second channel's test.
#include <gtest/gtest.h>

#include <functional>

#include "link/calibration_values.h"
#include "link/emulator_ports.h"
#include "link/instr_command_code.h"
#include "link/repetitive_prompt.h"
#include "link/test_sm_d.h"
#include "platform/scripted/scripted_host.h"

namespace qrx {
namespace {

// Message boxes recorded (answered with OK, or the queued answers), with a hook that runs
// before each is answered.
class Boxes : public platform::MessageBoxHost {
public:
    platform::MbResult Show(const platform::MessageBoxRequest& r) override
    {
        boxes.push_back(r);
        if (onBox) onBox(r);
        if (answers.empty()) return platform::MbResult::Ok;
        const platform::MbResult a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
    void Beep() override { ++beeps; }
    std::vector<std::string> Captions() const
    {
        std::vector<std::string> c;
        for (const auto& b : boxes) c.push_back(b.caption);
        return c;
    }
    std::vector<platform::MessageBoxRequest> boxes;
    std::vector<platform::MbResult> answers;
    std::function<void(const platform::MessageBoxRequest&)> onBox;
    int beeps = 0;
};

class SelfTest : public test::EmulatorPortsTest {
protected:
    void SetUp() override
    {
        EmulatorPortsTest::SetUp();
        ui_.Install();
        platform::SetMessageBoxHost(&boxes_);
        ResetCalibrationValues();
        StartEmulatorOn(1);
        ASSERT_EQ(CSerialLink().OpenPort(), 1);
        // A stored calibration of the healthy converters, so no question comes.
        CTestSmD cal;
        cal.m_nModel = kModelNumberSm00;
        cal.CalibrateAdc();
        ASSERT_EQ(cal.m_bConvertersPassed, 1);
        ResetCalibrationValues();
        boxes_.boxes.clear();
        boxes_.beeps = 0;
    }
    void TearDown() override
    {
        SetRepetitivePrompt({});
        platform::SetMessageBoxHost(nullptr);
        ResetCalibrationValues();
        EmulatorPortsTest::TearDown();
    }
    static void Prepare(CTestSmD& t)
    {
        t.m_nModel = kModelNumberSm00;
        t.m_bSecondChannel = 1;
        t.m_bGalvanostatTest = 1;
    }
    template <typename F>
    void Set(F&& f)
    {
        OnInstrument(1, [&](emulator::Instrument& i) {
            f(i.State());
            return 0;
        });
    }
    emulator::InstrumentState State()
    {
        return OnInstrument(1, [](emulator::Instrument& i) { return i.State(); });
    }
    std::vector<emulator::ReceivedFrame> Frames()
    {
        return OnInstrument(1, [](emulator::Instrument& i) { return i.Frames(); });
    }
    // Runs the self test with the results dialog scripted to hand back its text ("" when no
    // dialog came).
    std::string Run(CTestSmD& t)
    {
        std::string text;
        ui_.QueueDialog(platform::DialogScript(kSelfTestReportDialogId)
                            .Do([&](platform::Dialog& d) { text = d.GetItemText(kSelfTestReportEditId); })
                            .Ok());
        t.RunSelfTest();
        return text;
    }
    size_t ReportsShown() const
    {
        size_t n = 0;
        for (const auto& d : ui_.Dialogs()) n += d.templateId == kSelfTestReportDialogId ? 1 : 0;
        return n;
    }
    platform::ScriptedHost ui_;
    Boxes boxes_;
};

TEST_F(SelfTest, AHealthyInstrumentPassesAndIsLeftAtRest)
{
    Set([](emulator::InstrumentState& s) {
        s.selfTest.romVersion = 0x0203;
        s.selfTest.romDate = {1, 8, 0, 3, 0, 5};
    });
    CTestSmD t;
    Prepare(t);
    const std::string text = Run(t);
    EXPECT_EQ(text, "Digital circuitry test results:\r\n"
                    "    ROM version: 5.15\r\n"
                    "    ROM revision date: 5-Mar-2018\r\n"
                    "\r\n"
                    "Potential offset test OK.\r\n\r\n"
                    "Channel 1 offset test OK.\r\n\r\n"
                    "Channel 2 offset test OK.\r\n\r\n"
                    "Sensitivity test OK.\r\n\r\n"
                    "Gain stages test OK.\r\n\r\n"
                    "Galvanostat test OK.\r\n\r\n"
                    "Analog circuitry test OK.\r\n");
    EXPECT_TRUE(boxes_.boxes.empty()); // "Diagnose" off: no boxes
    EXPECT_EQ(boxes_.beeps, 1);
    for (float r : t.m_selfTest.fSensRatio) EXPECT_NEAR(r, 1.0f, 0.002f);
    for (float g : t.m_selfTest.fGainRatio) EXPECT_NEAR(g, 1.0f, 0.002f);
    EXPECT_NEAR(t.m_selfTest.fGalvanostat, 2.0f, 0.01f);
    const emulator::InstrumentState s = State();
    EXPECT_FALSE(s.cellOn);
    EXPECT_FALSE(s.galvanostat);
    EXPECT_EQ(s.sensitivity, 1);
    EXPECT_EQ(s.gainStages, (std::array<uint16_t, 3>{0, 0, 0}));
    EXPECT_EQ(s.adcChannel, 0);
    EXPECT_EQ(s.e1Code, 32768);
}

TEST_F(SelfTest, InjectedErrorsFailExactlyTheirLines)
{
    Set([](emulator::InstrumentState& s) {
        s.selfTest.stageGain[1] = 1.05;      // gain stage 2, 5 %
        s.selfTest.i1OffsetVolts[4] = 0.02;  // channel 1 at word 4
        s.selfTest.i2OffsetVolts[2] = -0.03; // channel 2 at word 2
        s.selfTest.eOffsetVolts = 0.015;
        s.selfTest.feedbackGain[4] = 0.97; // 10 kOhm resistor 3 % low (limit 2 %)
    });
    CTestSmD t;
    Prepare(t);
    const std::string text = Run(t);
    EXPECT_EQ(text.substr(text.find("\r\n\r\n") + 4), "E offset (V) = 0.0150\r\n\r\n"
                                                      "i1 offset (1e-4A/V) = 0.0200\r\n\r\n"
                                                      "i2 offset (1e-2A/V) = -0.0300\r\n\r\n"
                                                      "Sensitivity (1e-4A/V) error = -3.00%\r\n\r\n"
                                                      "2nd gain stage error = 5.00%\r\n\r\n"
                                                      "Galvanostat test OK.\r\n\r\n"
                                                      "Analog circuitry test error! See details above.\r\n");
    EXPECT_EQ(boxes_.beeps, 2);
}

TEST_F(SelfTest, AnAttachedBoosterStopsBeforeAnySumIsRequested)
{
    Set([](emulator::InstrumentState& s) { s.hardwareOption = 3; });
    const size_t mark = Frames().size();
    CTestSmD t;
    Prepare(t);
    EXPECT_EQ(Run(t), "");
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].text, "Turn off and disconnect Current Booster before hardware test.");
    const auto frames = Frames();
    ASSERT_GT(frames.size(), mark);
    EXPECT_EQ(frames.back().code, CMD_QUERY_HARDWARE_OPTION);
    for (size_t k = mark; k < frames.size(); ++k) EXPECT_NE(frames[k].code, CMD_READ_ADC_SUM) << k;
    EXPECT_EQ(ReportsShown(), 0u);
}

TEST_F(SelfTest, DiagnoseShowsOneBoxPerReadingInOrder)
{
    CTestSmD t;
    Prepare(t);
    t.m_bDiagnose = 1;
    Run(t);
    std::vector<std::string> expected;
    for (int k = 0; k < 6; ++k) expected.push_back("i Offset");
    for (int k = 0; k < 6; ++k) expected.push_back("i2 Offset");
    expected.push_back("E Offset");
    for (const char* c : {"Sens Rf=1M", "Sens Rf=100K", "Sens Rf=10K", "Sens Rf=1K", "Sens Rf=100", "Sens Rf=10",
                          "Gain 0", "Gain 1", "Gain 2", "Galvanostat"})
        expected.emplace_back(c);
    EXPECT_EQ(boxes_.Captions(), expected);
    ASSERT_GE(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].text.rfind("i Offset (1e-1A/V) = 0.0000V,  adcoff1=", 0), 0u) << boxes_.boxes[0].text;
}

TEST_F(SelfTest, AFirstPairOutsideTheLinearSpanAtTheMostSensitiveWordTakesTheRetryPair)
{
    // An offset of -1.4 V at word 6 puts the first pair at -9.5 and -1.5 V.
    Set([](emulator::InstrumentState& s) { s.selfTest.i1OffsetVolts[6] = -1.4; });
    const size_t mark = Frames().size();
    CTestSmD t;
    Prepare(t);
    t.m_bDiagnose = 1;
    Run(t);
    // E1 words at the 0.1 V range: V / (0.1 / 32768) + 32768, truncated.
    std::vector<uint16_t> e1Words;
    bool inRange3 = false;
    const auto frames = Frames();
    for (size_t k = mark; k < frames.size(); ++k) {
        const auto& f = frames[k];
        if (f.code == CMD_SET_E_RANGE) inRange3 = !f.words.empty() && f.words[0] == 3;
        if (inRange3 && f.code == CMD_SET_E1) e1Words.push_back(f.words[0]);
    }
    EXPECT_EQ(e1Words, (std::vector<uint16_t>{30113, 32735, 31457, 34078}));
    std::string sens1M;
    for (const auto& b : boxes_.boxes)
        if (b.caption == "Sens Rf=1M") sens1M = b.text;
    EXPECT_EQ(sens1M, "8V: A1=-5.4009  A2=2.5978  s=1.000   ");
}

TEST_F(SelfTest, ALinkLostPartWayGivesOneBoxAndNoResults)
{
    CTestSmD t;
    Prepare(t);
    t.m_bDiagnose = 1;
    boxes_.onBox = [this](const platform::MessageBoxRequest& r) {
        if (r.caption == "i Offset")
            Emu(1).WithInstrument([](emulator::Instrument& i) {
                i.RefuseLinkChecks(1000000);
                return 0;
            });
    };
    EXPECT_EQ(Run(t), "");
    ASSERT_EQ(boxes_.boxes.size(), 2u);
    EXPECT_EQ(boxes_.boxes[0].caption, "i Offset");
    EXPECT_EQ(boxes_.boxes[1].text, "Link failed.");
    EXPECT_EQ(ReportsShown(), 0u);
}

TEST_F(SelfTest, AnUnansweredInformationRequestEndsAtItsDeadlineWithOneBox)
{
    Set([](emulator::InstrumentState& s) { s.selfTest.infoSilent = true; });
    const size_t mark = Frames().size();
    CTestSmD t;
    Prepare(t);
    EXPECT_EQ(Run(t), "");
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].text, "Link failed.");
    const auto frames = Frames();
    ASSERT_GT(frames.size(), mark);
    EXPECT_EQ(frames.back().code, CMD_READ_INSTRUMENT_INFO);
    EXPECT_EQ(ReportsShown(), 0u);
}

TEST_F(SelfTest, RepetitionShowsNothingWhilePassingAndCountsTheFirstFailure)
{
    CTestSmD t;
    Prepare(t);
    t.m_nTimes = 3;
    t.m_fDelay = 1.0f;
    t.ResetControls();
    t.UpdateData(false);
    std::vector<int> prompts;
    SetRepetitivePrompt([&](const RepetitivePromptValues& v) {
        prompts.push_back(v.nextRun);
        EXPECT_EQ(v.totalRuns, 3);
        EXPECT_EQ(v.remainingSeconds, 1);
        if (v.nextRun == 3) Set([](emulator::InstrumentState& s) { s.selfTest.stageGain[0] = 1.1; });
        return true;
    });
    std::string report;
    ui_.QueueDialog(platform::DialogScript(kSelfTestReportDialogId)
                        .Do([&](platform::Dialog& d) { report = d.GetItemText(kSelfTestReportEditId); })
                        .Ok());
    t.OnRepetitiveTest();
    EXPECT_EQ(prompts, (std::vector<int>{2, 3}));
    EXPECT_EQ(ReportsShown(), 1u);
    EXPECT_NE(report.find("Sensitivity test OK.\r\n\r\n1st gain stage error = "), std::string::npos) << report;
    ASSERT_FALSE(boxes_.boxes.empty());
    EXPECT_EQ(boxes_.boxes.back().text, "Hardware test 2 times successful, the number 3 test failed.");
    EXPECT_EQ(boxes_.boxes.back().caption, "Inform");
}

TEST_F(SelfTest, RepetitionEndsAtThePromptOrAfterAllPassed)
{
    struct Case {
        bool endAtFirstPrompt;
        const char* text;
    } cases[] = {{true, "Hardware test 1 times successful."}, {false, "Hardware test 3 times successful."}};
    for (const Case& c : cases) {
        boxes_.boxes.clear();
        CTestSmD t;
        Prepare(t);
        t.m_nTimes = 3;
        t.m_fDelay = 2.0f;
        t.ResetControls();
        t.UpdateData(false);
        SetRepetitivePrompt([&](const RepetitivePromptValues&) { return !c.endAtFirstPrompt; });
        t.OnRepetitiveTest();
        EXPECT_EQ(ReportsShown(), 0u);
        ASSERT_EQ(boxes_.boxes.size(), 1u);
        EXPECT_EQ(boxes_.boxes[0].text, c.text);
    }
}

TEST_F(SelfTest, ChannelTwoPassesInsideItsWindowsAndFailsBeyond)
{
    struct Case {
        double gain; // channel 2's 1 kOhm resistor (word 2) error
        bool passes;
    } cases[] = {{1.0, true}, {1.0095, true}, {0.9905, true}, {1.0105, false}, {0.9895, false}};
    for (const Case& c : cases) {
        boxes_.boxes.clear();
        Set([&](emulator::InstrumentState& s) { s.selfTest.feedback2Gain[2] = c.gain; });
        CTestSmD t;
        Prepare(t);
        t.OnTestChannel2();
        ASSERT_GE(boxes_.boxes.size(), 2u) << c.gain;
        EXPECT_EQ(boxes_.boxes[0].caption, "Info");
        if (c.passes) {
            ASSERT_EQ(boxes_.boxes.size(), 2u) << c.gain << " " << boxes_.boxes[1].text;
            EXPECT_EQ(boxes_.boxes[1].text, "Channel 2 sens and gain test successful.");
        } else {
            // The 1 kOhm step and the three gain steps (taken at word 2) fail.
            std::vector<std::string> expected = {"Info", "Sens Rf=1K", "Gain 0", "Gain 1", "Gain 2"};
            EXPECT_EQ(boxes_.Captions(), expected) << c.gain;
        }
        EXPECT_FALSE(State().cellOn);
    }
}

TEST_F(SelfTest, ChannelTwoCancelSendsNothing)
{
    boxes_.answers = {platform::MbResult::Cancel};
    const uint64_t before = Emu(1).BytesReceived();
    CTestSmD t;
    Prepare(t);
    t.OnTestChannel2();
    EXPECT_EQ(Emu(1).BytesReceived(), before);
    EXPECT_EQ(boxes_.boxes.size(), 1u);
}

} // namespace
} // namespace qrx
