// Control > Cell against the emulated instrument: what each button puts on the wire, the
// prompts it shows, the link failure, OK's between-run states and configuration file, Cancel,
// and the capacitor radios under the automatic rule.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "cell/cell_dialogs.h"
#include "cell/cell_fixture.h"
#include "cell/countdown_prompts.h"
#include "commands/command_ids.h"
#include "document/ui_mode_flags.h"
#include "link/instr_command_code.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

using namespace cell_ids;
using platform::DialogScript;
using Words = std::vector<uint16_t>;

// The bias word of a potential as the instrument takes it: E x 32767 / 10 / 1.02564 + 32768,
// truncated (no DAC correction read).
uint16_t BiasWord(double volts) { return uint16_t(std::trunc(volts * 32767.0 / 10.0 / 1.02564 + 32768.0)); }

class CellDialogTest : public test::CellTest {
protected:
    // Control > Cell with its script and the scripts of the prompts it opens.
    void OpenCell(DialogScript script, std::vector<DialogScript> prompts = {})
    {
        host_.QueueDialog(std::move(script));
        for (auto& p : prompts) host_.QueueDialog(std::move(p));
        ASSERT_TRUE(target_.ExecuteCommand(ID_CELL));
    }
    // The drops the instrument has taken once it has read everything sent.
    int Drops()
    {
        EXPECT_TRUE(test::Eventually([&] { return test::EmulatorSettled(Emu(1), *device_); }));
        return State().mercuryDrops;
    }
    // A prompt that runs out after `seconds`.
    DialogScript RunOut(int templateId, uint32_t seconds)
    {
        DialogScript s(templateId);
        return s.Do([this, seconds](platform::Dialog&) { clock_.Advance(seconds * 1000); }).Timer(2);
    }
};

TEST_F(CellDialogTest, StirCarriesTheChosenLineLevelAndStopsWhenThePromptRunsOut)
{
    struct Case {
        int radio;
        uint16_t level;
    };
    for (const Case c : {Case{kStirLow, 0}, Case{kStirHigh, 1}}) {
        SCOPED_TRACE(c.level);
        Start();
        OpenCell(
            DialogScript(kTemplateId).Check(kTogether, 0).Click(c.radio).SetText(kStirTime, "3").Click(kStir).Cancel(),
            {RunOut(prompt_ids::kStirTemplate, 3)});
        const auto f = FramesAfter(2);
        ASSERT_EQ(Codes(f), (std::vector<int>{CMD_STIR_ON, CMD_STIR_OFF}));
        EXPECT_EQ(f[0].words, Words{c.level});
        EXPECT_EQ(f[1].words, Words{c.level});
        EXPECT_EQ(host_.Dialogs().back().result, platform::IDOK); // the prompt ran out
        EXPECT_FALSE(State().stirring);
        Emu(1).Stop();
    }
}

TEST_F(CellDialogTest, PurgeTogetherSwitchesBothOnAndOffAroundItsPrompt)
{
    Start();
    // The user ends the purge early: the off commands follow all the same.
    OpenCell(DialogScript(kTemplateId).Check(kTogether, 1).SetText(kPurgeTime, "60").Click(kPurge).Cancel(),
             {DialogScript(prompt_ids::kPurgeTemplate).Cancel()});
    const auto f = FramesAfter(4);
    EXPECT_EQ(Codes(f), (std::vector<int>{CMD_PURGE_ON, CMD_STIR_ON, CMD_PURGE_OFF, CMD_STIR_OFF}));
    EXPECT_EQ(f[1].words, Words{1});
    EXPECT_FALSE(State().purging);
}

TEST_F(CellDialogTest, CellOnSendsTheBiasThenEndsAtZeroVolts)
{
    Start();
    OpenCell(
        DialogScript(kTemplateId).SetText(kCellOnPotential, "0.5").SetText(kCellOnTime, "2").Click(kCellOn).Cancel(),
        {RunOut(prompt_ids::kCleanTemplate, 2)});
    const auto f = FramesAfter(3);
    ASSERT_EQ(Codes(f), (std::vector<int>{CMD_CELL_ON_TIMED, CMD_CELL_ON_TIMED_END, CMD_SET_E_BIAS}));
    EXPECT_EQ(f[0].words, (Words{BiasWord(0.5), 0}));
    EXPECT_EQ(f[2].words, Words{32768});
}

TEST_F(CellDialogTest, ZeroTimesMakeTheActionButtonsDoNothing)
{
    Start();
    OpenCell(DialogScript(kTemplateId)
                 .SetText(kStirTime, "0")
                 .SetText(kPurgeTime, "0")
                 .SetText(kCellOnTime, "0")
                 .Click(kStir)
                 .Click(kPurge)
                 .Click(kCellOn)
                 .Cancel());
    EXPECT_EQ(host_.Dialogs().size(), 1u);
    EXPECT_TRUE(AllFrames().empty());
}

TEST_F(CellDialogTest, OneDropNeedsNoPromptAndNoLinkWhileFiveDropsFallOnePerInterval)
{
    // No instrument: one drop is tried and nothing is said.
    OpenCell(DialogScript(kTemplateId).SetText(kDropCount, "1").Click(kCollect).Cancel());
    EXPECT_EQ(host_.Dialogs().size(), 1u);
    EXPECT_TRUE(host_.MessageBoxes().empty());
    // Without the link five drops bring "Link Failed.".
    OpenCell(DialogScript(kTemplateId).SetText(kDropCount, "5").Click(kCollect).Cancel());
    ASSERT_EQ(host_.MessageBoxes().size(), 1u);
    EXPECT_EQ(host_.LastMessageText(), "Link Failed.");

    for (int drops : {2, 5}) {
        SCOPED_TRACE(drops);
        Start();
        std::vector<int> seen; // drops released after each timer message
        DialogScript prompt(prompt_ids::kDropTemplate);
        for (int k = 0; k < drops - 1; ++k) {
            // Halfway through the interval nothing falls; at its end one drop.
            prompt.Do([this](platform::Dialog&) { clock_.Advance(1000); }).Timer(2);
            prompt.Do([&](platform::Dialog&) { seen.push_back(Drops()); });
            prompt.Do([this](platform::Dialog&) { clock_.Advance(1000); }).Timer(2);
            prompt.Do([&](platform::Dialog&) { seen.push_back(Drops()); });
        }
        OpenCell(DialogScript(kTemplateId)
                     .SetText(kDropCount, std::to_string(drops))
                     .SetText(kDropInterval, "2")
                     .Click(kCollect)
                     .Cancel(),
                 {prompt});
        EXPECT_EQ(host_.Dialogs().back().result, platform::IDOK);
        EXPECT_EQ(Drops(), drops);
        // The first drop fell when the button was pressed; then one per 2 s interval.
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.front(), 1);
        for (size_t i = 1; i < seen.size(); ++i) EXPECT_EQ(seen[i], int(i + 1) / 2 + 1) << i;
        Emu(1).Stop();
    }
}

TEST_F(CellDialogTest, LinkFailureOfStirIsToldAndNoPromptOrOffCommandFollows)
{
    OpenCell(DialogScript(kTemplateId).Click(kStir).Cancel());
    ASSERT_EQ(host_.MessageBoxes().size(), 1u);
    EXPECT_EQ(host_.MessageBoxes()[0].request.text, "Link Failed.");
    EXPECT_EQ(host_.MessageBoxes()[0].request.caption, "Error");
    EXPECT_EQ(host_.MessageBoxes()[0].request.icon, platform::MbIcon::Warning);
    EXPECT_EQ(host_.Beeps(), 1);
    EXPECT_EQ(host_.Dialogs().size(), 1u);
}

TEST_F(CellDialogTest, OkAppliesTheTogetherRuleSendsTheBetweenRunStatesAndWritesTheConfiguration)
{
    Start();
    const std::string cfg = std::string(std::getenv("QRX_HOME")) + "/cell.cfg";
    doc_->SetConfigPaths(cfg, "");
    g_appSettings.g_bStirPurgeTogether = 0;
    g_appSettings.g_bStirBetweenRuns = 0;
    g_appSettings.g_bPurgeBetweenRuns = 1;

    // Cancel after changes: nothing stored, sent or written.
    OpenCell(
        DialogScript(kTemplateId).Check(kTogether, 1).Check(kStirBetweenRuns, 1).SetText(kStirTime, "77").Cancel());
    EXPECT_EQ(g_appSettings.g_bStirPurgeTogether, 0);
    EXPECT_EQ(doc_->m_nStirTime, 10);
    EXPECT_FALSE(std::filesystem::exists(cfg));

    OpenCell(DialogScript(kTemplateId)
                 .Check(kTogether, 1)
                 .Check(kStirBetweenRuns, 1)
                 .Check(kPurgeBetweenRuns, 0)
                 .SetText(kStirTime, "77")
                 .SetText(kSmdeDrops, "3")
                 .Check(kDummyCell, 1)
                 .Ok());
    const auto f = FramesAfter(2);
    EXPECT_EQ(Codes(f), (std::vector<int>{CMD_STIR_ON, CMD_PURGE_ON}));
    EXPECT_EQ(g_appSettings.g_bStirBetweenRuns, 1);
    EXPECT_EQ(g_appSettings.g_bPurgeBetweenRuns, 1);
    EXPECT_EQ(doc_->m_nStirTime, 77);
    EXPECT_EQ(doc_->m_nDropCount, 3); // the drops before every run, shared with Run Status
    EXPECT_EQ(doc_->m_bDummyCell, 1);
    EXPECT_TRUE(std::filesystem::exists(cfg));

    // Without together: stir between on, purge between off gives StirOn then PurgeOff.
    OpenCell(DialogScript(kTemplateId).Check(kTogether, 0).Check(kPurgeBetweenRuns, 0).Ok());
    const auto g = FramesAfter(4);
    EXPECT_EQ(Codes(g), (std::vector<int>{CMD_STIR_ON, CMD_PURGE_ON, CMD_STIR_ON, CMD_PURGE_OFF}));
}

TEST_F(CellDialogTest, CapacitorRadiosFollowTheAutomaticRuleOfTheTechnique)
{
    struct Case {
        TechniqueId technique;
        int clicked;
        int expectedOn;
    };
    // With the automatic setting on, either radio shows the rule's choice.
    for (const Case c :
         {Case{TECH_CV, kCapacitorOn, 0}, Case{TECH_CP, kCapacitorOff, 1}, Case{TECH_CP, kCapacitorOn, 1}}) {
        SCOPED_TRACE(c.technique);
        doc_->m_presentParams.m_nTechnique = c.technique;
        doc_->m_bStabCapAuto = 1;
        doc_->m_bStabCapOn = 1 - c.expectedOn; // opening shows the stored value, not the rule
        int shownOnOpen = -1, onChecked = -1, offChecked = -1;
        OpenCell(DialogScript(kTemplateId)
                     .Do([&](platform::Dialog& d) { shownOnOpen = d.Item(kCapacitorOn).GetCheck(); })
                     .Click(c.clicked)
                     .Do([&](platform::Dialog& d) {
                         onChecked = d.Item(kCapacitorOn).GetCheck();
                         offChecked = d.Item(kCapacitorOff).GetCheck();
                     })
                     .Ok());
        EXPECT_EQ(shownOnOpen, 1 - c.expectedOn);
        EXPECT_EQ(onChecked, c.expectedOn);
        EXPECT_EQ(offChecked, 1 - c.expectedOn);
        EXPECT_EQ(doc_->m_bStabCapOn, c.expectedOn);
    }
    // Switching the automatic setting on applies the rule; off, a click sets what it says.
    doc_->m_presentParams.m_nTechnique = TECH_CP;
    doc_->m_bStabCapAuto = 0;
    doc_->m_bStabCapOn = 0;
    OpenCell(DialogScript(kTemplateId).Check(kCapacitorAuto, 1).Ok());
    EXPECT_EQ(doc_->m_bStabCapOn, 1);
    OpenCell(DialogScript(kTemplateId).Check(kCapacitorAuto, 0).Click(kCapacitorOff).Ok());
    EXPECT_EQ(doc_->m_bStabCapAuto, 0);
    EXPECT_EQ(doc_->m_bStabCapOn, 0);
}

TEST_F(CellDialogTest, IgnoredWhileRunningOrInTheCircuitEditor)
{
    doc_->m_bRunning = 1;
    ASSERT_TRUE(target_.ExecuteCommand(ID_CELL));
    ASSERT_TRUE(target_.ExecuteCommand(ID_STEP_FUNCTIONS));
    doc_->m_bRunning = 0;
    g_bCircuitEditorMode = 1;
    ASSERT_TRUE(target_.ExecuteCommand(ID_STRIPPING_MODE));
    ASSERT_TRUE(target_.ExecuteCommand(ID_CLOCK));
    g_bCircuitEditorMode = 0;
    EXPECT_TRUE(host_.Dialogs().empty());
}

} // namespace
} // namespace qrx
