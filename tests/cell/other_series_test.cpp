// The cell dialogs of the other series: their own Cell On sequences through their own sender
// (switches and potential words), their capacitor rules, and the link check of their models.
#include <gtest/gtest.h>

#include "cell/cell_dialogs.h"
#include "cell/cell_fixture.h"
#include "cell/countdown_prompts.h"
#include "cell/run_setting_dialogs.h"
#include "link/instr_command_code.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

using namespace cell_ids;
using platform::DialogScript;
using Words = std::vector<uint16_t>;

class OtherSeriesTest : public test::CellTest {
protected:
    // The values Control > Cell would hand in.
    static void Fill(CCell& dlg)
    {
        dlg.m_nCellOnTime = 5;
        dlg.m_nStirTime = 1;
        dlg.m_nPurgeTime = 1;
        dlg.m_nDropCount = 1;
        dlg.m_fDropInterval = 1.0f;
        dlg.m_fCrystalFrequency = 5000000.0f;
    }
    // Runs `dlg` with its script, the Cell On prompt ending at once.
    void Run(CCell& dlg, DialogScript script)
    {
        host_.QueueDialog(std::move(script));
        host_.QueueDialog(DialogScript(prompt_ids::kCleanTemplate).Cancel());
        dlg.DoModal();
    }
};

TEST_F(OtherSeriesTest, SmCellOnSetsTheSwitchesAndTheE1Word)
{
    Start("Dt00");
    CCellSm dlg;
    Fill(dlg);
    Run(dlg, DialogScript(300).SetText(kCellOnPotential, "1").Check(kE1On, 1).Click(kCellOn).Cancel());
    const auto f = FramesAfter(5);
    ASSERT_EQ(Codes(f),
              (std::vector<int>{CMD_SET_SWITCH_4, CMD_SET_SWITCH_3, CMD_SET_E1, CMD_SET_SWITCH_1, CMD_CELL_OFF}));
    // 1 / 3.2768 x 32768 + 32768 + 0.01 = 42768.01
    EXPECT_EQ(f[2].words, Words{42768});
    EXPECT_EQ(f[0].words, Words{1});
    EXPECT_TRUE(f[4].words.empty());
}

TEST_F(OtherSeriesTest, SmBCellOnWithOnlyE2LimitsTheWordAndClosesSwitchFour)
{
    Start("Dt00");
    CCellSmB dlg;
    Fill(dlg);
    Run(dlg, DialogScript(578).Check(kE1On, 0).Check(kE2On, 1).SetText(kE2Potential, "-10").Click(kCellOn).Cancel());
    const auto f = FramesAfter(9);
    ASSERT_EQ(Codes(f),
              (std::vector<int>{CMD_SET_SWITCH_3, CMD_SET_SENSITIVITY, CMD_SET_RANGES, CMD_SET_SWITCH_2,
                                CMD_SET_E_RANGE, CMD_SET_E_BIAS, CMD_SET_SWITCH_4, CMD_CELL_OFF, CMD_SET_E_RANGE}));
    // 32768 + 10 / 0.00030517581 + 0.1 = 65536.1: limited to 65535.
    EXPECT_EQ(f[5].words, Words{65535});
    EXPECT_EQ(f[8].words, Words{0});
}

TEST_F(OtherSeriesTest, CellOnWithoutAnEnabledPotentialSendsNothing)
{
    Start("Dt00");
    CCellSm dlg;
    Fill(dlg);
    host_.QueueDialog(DialogScript(300).Check(kE1On, 0).Check(kE2On, 0).Click(kCellOn).Cancel());
    dlg.DoModal();
    EXPECT_EQ(host_.LastMessageText(), "No potential is enabled.");
    EXPECT_EQ(host_.Dialogs().size(), 1u);
    EXPECT_TRUE(AllFrames().empty());
}

TEST_F(OtherSeriesTest, CapacitorRulesOfTheVariants)
{
    // Qz knows only BE and HMV and applies its rule on opening: CP shows Off.
    CCellQz qz;
    Fill(qz);
    qz.m_nTechnique = TECH_CP;
    qz.m_bCapacitorAuto = 1;
    qz.m_bCapacitorOn = 1;
    int on = -1;
    host_.QueueDialog(
        DialogScript(432).Do([&](platform::Dialog& d) { on = d.Item(kCapacitorOn).GetCheck(); }).Cancel());
    qz.DoModal();
    EXPECT_EQ(on, 0);
    // SmB knows the charge technique as well.
    CCellSmB smb;
    Fill(smb);
    smb.m_nTechnique = TECH_ICHRG;
    smb.m_bCapacitorAuto = 1;
    host_.QueueDialog(DialogScript(578)
                          .Click(kCapacitorOff)
                          .Do([&](platform::Dialog& d) { on = d.Item(kCapacitorOn).GetCheck(); })
                          .Cancel());
    smb.DoModal();
    EXPECT_EQ(on, 1);
}

TEST_F(OtherSeriesTest, DtStirPassesTheLinkCheckOfItsModel)
{
    Start("Dt00");
    CCellDt dlg;
    Fill(dlg);
    dlg.m_bStirActiveHigh = 1;
    host_.QueueDialog(DialogScript(140).Click(kStir).Cancel());
    host_.QueueDialog(DialogScript(prompt_ids::kStirTemplate).Cancel());
    dlg.DoModal();
    EXPECT_TRUE(host_.MessageBoxes().empty());
    EXPECT_EQ(Codes(FramesAfter(2)), (std::vector<int>{CMD_STIR_ON, CMD_STIR_OFF}));
    // The hand-held form's run settings: narrower quiet potential.
    CStripHh strip;
    bool open = false;
    host_.QueueDialog(
        DialogScript(505).SetText(strip_ids::kQuietE, "2.5").Ok().Do([&](platform::Dialog& d) { open = d.IsOpen(); }));
    strip.DoModal();
    EXPECT_TRUE(open);
    EXPECT_FALSE(strip.HasControl(strip_ids::kPurgeDuringDeposition));
}

} // namespace
} // namespace qrx
