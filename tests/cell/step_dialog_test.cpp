// Control > Step Functions against the emulated instrument: the window warnings, the step
// block on the wire, the prompt and the stop that follows it, the galvanostatic checks and the
// step counts kept whole.
#include <gtest/gtest.h>

#include "cell/cell_fixture.h"
#include "cell/countdown_prompts.h"
#include "cell/step_dialog.h"
#include "commands/command_ids.h"
#include "link/instr_command.h"
#include "link/instr_command_code.h"

namespace qrx {
namespace {

using namespace step_ids;
using platform::DialogScript;

class StepDialogTest : public test::CellTest {
protected:
    void OpenSteps(DialogScript script, std::vector<DialogScript> prompts = {})
    {
        host_.QueueDialog(std::move(script));
        for (auto& p : prompts) host_.QueueDialog(std::move(p));
        ASSERT_TRUE(target_.ExecuteCommand(ID_STEP_FUNCTIONS));
    }
    static DialogScript Levels(const char* start, const char* e1, const char* e2)
    {
        return DialogScript(kTemplateId).SetText(kStartE, start).SetText(kLevel1, e1).SetText(kLevel2, e2);
    }
};

TEST_F(StepDialogTest, WindowAboveThirteenPointOneVoltsWarnsAndStillRuns)
{
    const std::string window = "Potential window should be less than 13.1 V.";
    struct Case {
        const char* e1;
        const char* e2;
        std::vector<std::string> messages;
        bool ran;
    };
    // 13.105 V: warned, and the instrument can still take it. 13.5 V: warned, and then refused
    // by the command object before anything is sent, since the levels cannot be expressed in
    // the instrument's 16-bit words (at most 13.107 V apart). 13 V: no warning.
    const Case cases[] = {{"-6.5", "6.605", {window}, true},
                          {"-6", "7.5", {window, kStepRangeMessage}, false},
                          {"-6.5", "6.5", {}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.e2);
        Start();
        host_.ClearRecords();
        std::vector<DialogScript> prompts;
        if (c.ran) prompts.push_back(DialogScript(prompt_ids::kStepTemplate).Cancel());
        OpenSteps(Levels("0", c.e1, c.e2).Click(kRun).Cancel(), prompts);
        std::vector<std::string> texts;
        for (const auto& box : host_.MessageBoxes()) texts.push_back(box.request.text);
        EXPECT_EQ(texts, c.messages);
        if (!c.messages.empty()) {
            EXPECT_EQ(host_.MessageBoxes()[0].request.icon, platform::MbIcon::Error);
        }
        if (c.ran) {
            // The run went out and was stopped when the prompt closed.
            EXPECT_TRUE(test::Eventually([&] { return State().stepStarts == 1 && State().aborts == 1; }));
        } else {
            EXPECT_TRUE(AllFrames().empty());
        }
        Emu(1).Stop();
    }
}

TEST_F(StepDialogTest, RunSendsTheBlockCountsThreeStepsThenStopsAndZeroes)
{
    Start();
    DialogScript prompt(prompt_ids::kStepTemplate);
    std::vector<std::string> doneAt;
    for (uint32_t ms : {1501u, 200u, 500u}) { // at 1.501, 1.701 and 2.201 s
        prompt.Do([this, ms](platform::Dialog&) { clock_.Advance(ms); }).Timer(2);
        prompt.Do([&](platform::Dialog& d) { doneAt.push_back(d.GetItemText(prompt_ids::kTotal)); });
    }
    OpenSteps(DialogScript(kTemplateId)
                  .SetText(kDuration, "1")
                  .SetText(kTime1, "0.5")
                  .SetText(kTime2, "0.2")
                  .SetText(kSegments, "3")
                  .SetText(kLevel1, "0.1")
                  .Click(kRun)
                  .Ok(),
              {prompt});
    EXPECT_EQ(doneAt, (std::vector<std::string>{"1", "2"})); // the third closes the prompt
    EXPECT_EQ(host_.Dialogs()[1].result, platform::IDOK);
    const auto f = FramesAfter(6);
    ASSERT_EQ(Codes(f), (std::vector<int>{CMD_SET_E_RANGE, CMD_SET_E_BIAS, CMD_SET_E1, CMD_START_STEP_FUNCTIONS,
                                          CMD_SET_E1, CMD_SET_E_BIAS}));
    EXPECT_EQ(f[3].words.size(), 20u);
    EXPECT_EQ(f[3].words[1], 33768); // 0.1 V in 0.1 mV codes from 32768
    EXPECT_EQ(f[3].words[3], 1);     // the start stage is used
    EXPECT_EQ(f[3].words[5], 3);     // three steps
    EXPECT_EQ(f[4].words, std::vector<uint16_t>{32768});
    EXPECT_EQ(f[5].words, std::vector<uint16_t>{32768});
    EXPECT_EQ(State().aborts, 1);
    // OK keeps the values for the next time.
    EXPECT_EQ(doc_->m_stepFunctions.segments, 3);
    EXPECT_FLOAT_EQ(doc_->m_stepFunctions.time2, 0.2f);
}

TEST_F(StepDialogTest, StepCountsAboveTwoToTheTwentyFourReachTheInstrumentUnchanged)
{
    Start();
    // 2^24 + 1 has no single-precision form: it must not become 2^24.
    OpenSteps(DialogScript(kTemplateId).SetText(kSegments, "16777217").Click(kRun).Ok(),
              {DialogScript(prompt_ids::kStepTemplate).Cancel()});
    EXPECT_EQ(doc_->m_stepFunctions.segments, 16777217);
    const auto f = FramesAfter(4);
    ASSERT_GE(f.size(), 4u);
    EXPECT_EQ(f[3].words[5], 1);   // low word
    EXPECT_EQ(f[3].words[6], 256); // high word
    // The largest count the field takes goes out whole as well.
    OpenSteps(DialogScript(kTemplateId).SetText(kSegments, "2147483647").Click(kRun).Cancel(),
              {DialogScript(prompt_ids::kStepTemplate).Cancel()});
    const auto g = FramesAfter(10);
    EXPECT_EQ(g[9].words[5], 0xFFFF);
    EXPECT_EQ(g[9].words[6], 0x7FFF);
    EXPECT_EQ(doc_->m_stepFunctions.segments, 16777217); // Cancel kept the stored count
}

TEST_F(StepDialogTest, GalvanostaticCurrentsAboveTwoAmperesAreWarnedAndKeepOkOpen)
{
    doc_->m_bHasGalvanostat = 1;
    bool openAfterOk = false;
    OpenSteps(DialogScript(kTemplateId)
                  .SetText(kLevel1, "2.5")
                  .Click(kGalvanostatic)
                  .Ok()
                  .Do([&](platform::Dialog& d) { openAfterOk = d.IsOpen(); })
                  .SetText(kLevel1, "1")
                  .SetText(kLevel2, "-2.5")
                  .Ok()
                  .Cancel());
    ASSERT_EQ(host_.MessageBoxes().size(), 3u);
    EXPECT_EQ(host_.MessageBoxes()[0].request.text, "Current 1 should be less than 2A.");
    EXPECT_EQ(host_.MessageBoxes()[1].request.text, "Current 1 should be less than 2A.");
    EXPECT_EQ(host_.MessageBoxes()[2].request.text, "Current 2 should be less than 2A.");
    EXPECT_TRUE(openAfterOk);
    EXPECT_EQ(doc_->m_bStepGalvanostatic, 0);

    // Without a galvanostat the box cannot be checked.
    doc_->m_bHasGalvanostat = 0;
    int check = -1;
    OpenSteps(DialogScript(kTemplateId)
                  .Click(kGalvanostatic)
                  .Do([&](platform::Dialog& d) { check = d.Item(kGalvanostatic).GetCheck(); })
                  .Ok());
    EXPECT_EQ(check, 0);
    EXPECT_EQ(doc_->m_bStepGalvanostatic, 0);
}

TEST_F(StepDialogTest, LinkFailureIsToldWithoutPromptOrStop)
{
    OpenSteps(DialogScript(kTemplateId).Click(kRun).Cancel());
    ASSERT_EQ(host_.MessageBoxes().size(), 1u);
    EXPECT_EQ(host_.LastMessageText(), "Link Failed.");
    EXPECT_EQ(host_.Dialogs().size(), 1u);
}

} // namespace
} // namespace qrx
