// Control > iR Compensation against the emulated instrument: the test measures Ru and RC of the
// emulator's Ru + R || C cell, ramps the compensation level and checks it, switches the
// stabilizing capacitor in once before it gives a level up, recaptures slow decays and limits
// a compensation the word cannot carry; a lost link ends it with the cell off. Without the
// instrument: the dialog's boxes, the manual cap and the stage rule.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cell/cell_fixture.h"
#include "cell/ir_comp_dialog.h"
#include "commands/command_ids.h"
#include "link/instr_command_code.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

using namespace ir_ids;
using platform::DialogScript;

// word(x) = trunc(x * 65535 / 10 + 0.1), written out again here.
int Word(double x) { return static_cast<int>(std::trunc(x * 65535.0 / 10.0 + 0.1)); }

class IrCompTest : public test::CellTest {
protected:
    void SetUp() override
    {
        CellTest::SetUp();
        ParamSet& p = doc_->m_presentParams;
        // CV at 0.1 V/s with index 3: converter stage 4, a 10 kOhm sensing resistor.
        p.m_nTechnique = TECH_CV;
        p.m_fScanRate = 0.1f;
        p.m_nSensIndex = 3;
        p.m_fSampleInterval = 0.001f;
    }
    void StartCell(double ru, double c, double onset = 1e9, double onsetCap = 1e9, double timeScale = 1.0)
    {
        emulator::EmulatorOptions options;
        options.timeScale = timeScale; // the slow checks need not take their real time
        options.model = "Wk00";
        options.cell.ru = ru;
        options.cell.c = c;
        options.cell.r = 1e9;
        options.irOnset = onset;
        options.irOnsetCap = onsetCap;
        StartEmulatorOn(1, options);
        ASSERT_EQ(CSerialLink().OpenPort(), 1);
    }
    // Opens the dialog, runs the test and takes OK; the result texts are kept.
    void RunTest()
    {
        host_.QueueDialog(DialogScript(kTemplateId)
                              .Click(kTest)
                              .Do([this](platform::Dialog& d) {
                                  for (int id : {kResistance, kRcConstant, kCompLevelReached, kUncompR})
                                      texts_.push_back(d.GetItemText(id));
                                  nextRunBox_ = d.Item(kNextRun).GetCheck();
                              })
                              .Ok());
        ASSERT_TRUE(target_.ExecuteCommand(ID_IR_COMPENSATION));
    }
    std::vector<std::vector<uint16_t>> WordsOf(int code)
    {
        std::vector<std::vector<uint16_t>> words;
        for (const auto& f : AllFrames())
            if (f.code == code) words.push_back(f.words);
        return words;
    }
    std::vector<int> CompWords()
    {
        std::vector<int> out;
        for (const auto& w : WordsOf(CMD_SET_IR_COMP)) out.push_back(w.empty() ? -1 : w[0]);
        return out;
    }
    std::vector<std::string> texts_;
    int nextRunBox_ = -1;
};

TEST_F(IrCompTest, MeasuresRuAndRcAndRampsTheLevelToTheWantedOne)
{
    StartCell(100.0, 1e-5); // RC 1000 us
    RunTest();
    EXPECT_TRUE(host_.MessageBoxes().empty());
    EXPECT_NEAR(doc_->m_fIrRu, 100.0, 5.0);
    EXPECT_NEAR(doc_->m_fIrRc, 1000.0, 100.0);
    EXPECT_EQ(doc_->m_bIrTested, 1);
    EXPECT_EQ(doc_->m_nIrNextRun, 1);
    EXPECT_EQ(nextRunBox_, 1);
    EXPECT_EQ(doc_->m_nIrRange, 0);
    EXPECT_NEAR(doc_->m_fIrLevelReached, 100.0, 1e-6);
    EXPECT_NEAR(doc_->m_presentParams.m_fIrCompTestR, 100.0, 5.0);
    ASSERT_EQ(texts_.size(), 4u);
    EXPECT_EQ(texts_[2], "100.0");
    // Levels 5 .. 80 by 5, 82 .. 90 by 2, 91 .. 100 by 1 (c = 1: the word of G / 100), the
    // first and last words switching compensation off.
    std::vector<int> expected = {0};
    for (int g = 5; g <= 80; g += 5) expected.push_back(Word(g / 100.0));
    for (int g = 82; g <= 90; g += 2) expected.push_back(Word(g / 100.0));
    for (int g = 91; g <= 100; ++g) expected.push_back(Word(g / 100.0));
    expected.push_back(0);
    EXPECT_EQ(CompWords(), expected);
    EXPECT_EQ(expected[expected.size() - 2], 6553);
    EXPECT_TRUE(test::Eventually([&] { return !State().cellOn; }));
    const auto s = State();
    EXPECT_EQ(s.irComp, 0);
    EXPECT_EQ(s.setup.irCompHigh, 0);
}

TEST_F(IrCompTest, AWantedLevelOf85EndsAt84Then85)
{
    StartCell(100.0, 1e-5);
    doc_->m_fCompLevel = 85.0f;
    RunTest();
    const auto words = CompWords();
    ASSERT_GE(words.size(), 4u);
    EXPECT_EQ(words[words.size() - 3], Word(0.84));
    EXPECT_EQ(words[words.size() - 2], Word(0.85));
    EXPECT_NEAR(doc_->m_fIrLevelReached, 85.0, 1e-6);
}

TEST_F(IrCompTest, RingingAt60PercentTriesTheCapacitorThenStepsBackTo55)
{
    StartCell(100.0, 1e-5, 60.0, 60.0);
    RunTest();
    const auto words = CompWords();
    ASSERT_GE(words.size(), 3u);
    EXPECT_EQ(words[words.size() - 2], Word(0.60));
    EXPECT_NEAR(doc_->m_fIrLevelReached, 55.0, 1e-6);
    // The check at 60 % twice: before and after the capacitor went in; then it went out.
    std::vector<int> tail;
    const auto frames = AllFrames();
    size_t at = 0;
    for (size_t k = 0; k < frames.size(); ++k)
        if (frames[k].code == CMD_SET_IR_COMP && !frames[k].words.empty() && frames[k].words[0] == Word(0.60)) at = k;
    for (size_t k = at + 1; k < frames.size() && tail.size() < 4; ++k) tail.push_back(frames[k].code);
    EXPECT_EQ(tail, (std::vector<int>{CMD_STEP_CHECK, CMD_STAB_CAP_ON, CMD_STEP_CHECK, CMD_STAB_CAP_OFF}));
    EXPECT_FALSE(State().setup.stabilizingCap);
    // A capacitor that cures the ringing keeps the ramp going.
    Emu(1).Stop();
    texts_.clear();
    StartCell(100.0, 1e-5, 60.0, 1e9);
    RunTest();
    EXPECT_NEAR(doc_->m_fIrLevelReached, 100.0, 1e-6);
    EXPECT_TRUE(State().setup.stabilizingCap);
}

TEST_F(IrCompTest, SlowDecaysAreCapturedAgainOnALongerTimeBase)
{
    StartCell(100.0, 3e-5); // RC 3000 us
    RunTest();
    const auto captures = WordsOf(CMD_STEP_RESPONSE);
    ASSERT_FALSE(captures.empty());
    EXPECT_EQ(captures.back()[2], 65536 - 500);
    EXPECT_EQ(captures.back()[6], 400);
    EXPECT_NEAR(doc_->m_fIrRc, 3000.0, 300.0);

    Emu(1).Stop();
    texts_.clear();
    StartCell(100.0, 1.5e-4, 1e9, 1e9, 100.0); // RC 15000 us
    RunTest();
    ASSERT_EQ(texts_.size(), 4u);
    EXPECT_EQ(texts_[1], ">10000");
}

TEST_F(IrCompTest, ResistancesAboveATenthOfTheConverterTakeRangeOneAndAboveItAreLimited)
{
    StartCell(2000.0, 5e-7); // Ru above 10 kOhm / 10
    RunTest();
    EXPECT_EQ(doc_->m_nIrRange, 1);
    auto ranges = WordsOf(CMD_SET_IR_RANGE);
    ASSERT_GE(ranges.size(), 3u);
    EXPECT_EQ(ranges[ranges.size() - 2][0], 1); // set for the ramp, 0 again at the end
    EXPECT_TRUE(host_.MessageBoxes().empty());
    EXPECT_NEAR(doc_->m_fIrLevelReached, 100.0, 1e-6);

    Emu(1).Stop();
    StartCell(20000.0, 5e-8); // Ru above the 10 kOhm converter: c = 20
    RunTest();
    ASSERT_EQ(host_.MessageBoxes().size(), 1u);
    EXPECT_EQ(host_.MessageBoxes()[0].request.text, kIrMaxCompLimited);
    EXPECT_EQ(host_.MessageBoxes()[0].request.caption, "Information");
    EXPECT_NEAR(doc_->m_fIrLevelReached, 9.999 / 20.0 * 100.0, 0.1);
    EXPECT_EQ(CompWords().end()[-2], Word(9.999));
}

TEST_F(IrCompTest, ACaptureThatStopsEndsWithTheCellOffAndNoCompensation)
{
    StartCell(100.0, 1e-5);
    OnInstrument(1, [](emulator::Instrument& i) {
        i.State().irTest.captureReadingLimit = 50;
        return 0;
    });
    RunTest();
    ASSERT_EQ(host_.MessageBoxes().size(), 1u);
    EXPECT_EQ(host_.MessageBoxes()[0].request.text, kIrLinkFailed);
    EXPECT_EQ(doc_->m_bIrTested, 0);
    EXPECT_TRUE(test::Eventually([&] { return !State().cellOn; }));
    const auto s = State();
    EXPECT_EQ(s.irComp, 0);
    EXPECT_EQ(s.setup.irCompHigh, 0);
    EXPECT_EQ(AllFrames().back().code, CMD_CELL_OFF);
}

TEST_F(IrCompTest, AHangUpMidCaptureSaysLinkFailed)
{
    StartCell(100.0, 1e-5);
    Emu(1).SetStreamHangupAfter(static_cast<long>(Emu(1).Counts().sent) + 200);
    RunTest();
    ASSERT_GE(host_.MessageBoxes().size(), 1u);
    EXPECT_EQ(host_.MessageBoxes().back().request.text, kIrLinkFailed);
    EXPECT_EQ(doc_->m_bIrTested, 0);
}

TEST_F(IrCompTest, WithoutTheInstrumentTheTestSaysLinkFailedAndSendsNothing)
{
    RunTest();
    ASSERT_EQ(host_.MessageBoxes().size(), 1u);
    EXPECT_EQ(host_.MessageBoxes()[0].request.text, kIrLinkFailed);
    EXPECT_EQ(host_.MessageBoxes()[0].request.caption, "Error");
}

TEST_F(IrCompTest, TheNextRunBoxFollowsModeAndTest)
{
    // Automatic and untested: indeterminate, and a click leaves it so; Manual shows the flag.
    std::vector<int> states;
    auto keep = [&states](platform::Dialog& d) { states.push_back(d.Item(kNextRun).GetCheck()); };
    host_.QueueDialog(DialogScript(kTemplateId)
                          .Do(keep)
                          .Click(kNextRun)
                          .Do(keep)
                          .Click(kManual)
                          .Do(keep)
                          .Click(kNextRun)
                          .Do(keep)
                          .Click(kAlways)
                          .Ok());
    ASSERT_TRUE(target_.ExecuteCommand(ID_IR_COMPENSATION));
    EXPECT_EQ(states, (std::vector<int>{2, 2, 0, 1}));
    EXPECT_EQ(doc_->m_bIrAutomatic, 0);
    EXPECT_EQ(doc_->m_nIrNextRun, 1);
    EXPECT_EQ(doc_->m_bIrAlways, 1);
}

TEST_F(IrCompTest, AManualResistanceAboveTheSensingResistorIsAdjusted)
{
    doc_->m_bIrAutomatic = 0;
    host_.QueueDialog(DialogScript(kTemplateId).SetText(kManualR, "20000").Ok());
    ASSERT_TRUE(target_.ExecuteCommand(ID_IR_COMPENSATION));
    ASSERT_EQ(host_.MessageBoxes().size(), 1u);
    EXPECT_EQ(host_.MessageBoxes()[0].request.text, kIrManualAdjusted);
    EXPECT_EQ(host_.MessageBoxes()[0].request.caption, "Warning!");
    EXPECT_FLOAT_EQ(doc_->m_fManualR, 10000.0f);
    EXPECT_EQ(doc_->m_nIrRange, 1);
    // 500 ohm is within a tenth of it: range 0. A negative resistance is refused.
    host_.QueueDialog(DialogScript(kTemplateId).SetText(kManualR, "500").Ok());
    ASSERT_TRUE(target_.ExecuteCommand(ID_IR_COMPENSATION));
    EXPECT_EQ(doc_->m_nIrRange, 0);
    host_.QueueDialog(DialogScript(kTemplateId).SetText(kManualR, "-5").Ok().Cancel());
    ASSERT_TRUE(target_.ExecuteCommand(ID_IR_COMPENSATION));
    EXPECT_FLOAT_EQ(doc_->m_fManualR, 500.0f);
}

TEST_F(IrCompTest, ASensitivityChangeInAutomaticModeClearsTheTest)
{
    doc_->m_bIrAutomatic = 1;
    doc_->m_nIrStage = 4;
    doc_->m_bIrTested = 1;
    doc_->m_nIrNextRun = 1;
    host_.QueueDialog(DialogScript(kTemplateId).Cancel());
    ASSERT_TRUE(target_.ExecuteCommand(ID_IR_COMPENSATION));
    EXPECT_EQ(doc_->m_bIrTested, 1); // same stage: kept
    doc_->m_presentParams.m_nSensIndex = 5;
    host_.QueueDialog(DialogScript(kTemplateId).Cancel());
    ASSERT_TRUE(target_.ExecuteCommand(ID_IR_COMPENSATION));
    EXPECT_EQ(doc_->m_bIrTested, 0);
    EXPECT_EQ(doc_->m_nIrNextRun, 0);
    EXPECT_EQ(doc_->m_nIrStage, 6);
}

TEST(IrCompFit, FitLogDecayRecoversAnExponentialAndSurvivesZeros)
{
    std::vector<double> t, y;
    for (int j = 0; j < 50; ++j) {
        t.push_back((j + 1) * 1e-6);
        y.push_back(5e-4 * std::exp(-t.back() / 1e-3));
    }
    const LogDecayFit fit = FitLogDecay(t, y);
    EXPECT_NEAR(-1.0 / fit.slope, 1e-3, 1e-9);
    EXPECT_NEAR(std::exp(fit.intercept), 5e-4, 1e-12);
    y[3] = 0.0;
    y[4] = -1.0;
    const LogDecayFit withZeros = FitLogDecay(t, y);
    EXPECT_TRUE(std::isfinite(withZeros.slope) && std::isfinite(withZeros.intercept));
    const LogDecayFit one = FitLogDecay(std::vector<double>{1e-6}, std::vector<double>{0.0});
    EXPECT_TRUE(std::isfinite(one.intercept));
}

} // namespace
} // namespace qrx
