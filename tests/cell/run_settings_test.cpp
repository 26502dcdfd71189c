// Preconditioning, Rotating Disk Electrode, Stripping Mode and Other: what OK stores, the
// rotator word sent at once, the range of the preconditioning times, the stripping rules for
// PSA and for the present data.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "cell/cell_fixture.h"
#include "cell/run_setting_dialogs.h"
#include "commands/command_ids.h"
#include "document/app_settings.h"
#include "link/instr_command_code.h"
#include "techniques/technique_chooser.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

using platform::DialogScript;

class RunSettingsTest : public test::CellTest {
protected:
    void Command(int id, DialogScript script)
    {
        host_.QueueDialog(std::move(script));
        ASSERT_TRUE(target_.ExecuteCommand(id));
    }
};

TEST_F(RunSettingsTest, RotatingDiskSendsTheRotatorWordAtOnce)
{
    using namespace rde_ids;
    Start();
    // 2500 rpm: 2500 x 32767 / 10000 / 1.02564 + 32768 = 40754.96, truncated.
    const uint16_t word = uint16_t(std::trunc(2500.0 * 32767.0 / 10000.0 / 1.02564 + 32768.0));
    ASSERT_EQ(word, 40754);
    Command(ID_ROTATING_DISK_ELECTRODE, DialogScript(kTemplateId).SetText(kSpeed, "2500").Check(kBetweenRuns, 1).Ok());
    // Between runs off: the stop word, though the speed is kept.
    Command(ID_ROTATING_DISK_ELECTRODE, DialogScript(kTemplateId).Check(kBetweenRuns, 0).Check(kDuringRun, 1).Ok());
    // Cancel sends nothing.
    Command(ID_ROTATING_DISK_ELECTRODE, DialogScript(kTemplateId).Check(kBetweenRuns, 1).Cancel());
    const auto f = FramesAfter(2);
    ASSERT_EQ(Codes(f), (std::vector<int>{CMD_SET_RDE, CMD_SET_RDE}));
    EXPECT_EQ(f[0].words, std::vector<uint16_t>{word});
    EXPECT_EQ(f[1].words, std::vector<uint16_t>{32768});
    EXPECT_FLOAT_EQ(doc_->m_presentParams.m_fRdeRate, 2500.0f);
    EXPECT_EQ(g_appSettings.g_bRotateDuringRun, 1);
    EXPECT_EQ(g_appSettings.g_bRotateBetweenRuns, 0);
}

TEST_F(RunSettingsTest, PreconditioningRefusesTimesAbove6400AndClearsElectrodeTwoWhenDisabled)
{
    using namespace precond_ids;
    ParamSet& p = doc_->m_presentParams;
    p.m_bPrecondition2 = 1;
    bool stillOpen = false, electrode2Enabled = true;
    Command(ID_PRECONDITIONING,
            DialogScript(kTemplateId)
                .Do([&](platform::Dialog& d) { electrode2Enabled = d.Item(kElectrode2).IsEnabled(); })
                .SetText(kTime[1], "6400.5")
                .Ok()
                .Do([&](platform::Dialog& d) { stillOpen = d.IsOpen(); })
                .SetText(kTime[1], "6400")
                .SetText(kPotential[2], "-0.25")
                .Check(kStir, 1)
                .Ok());
    EXPECT_FALSE(electrode2Enabled);
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(host_.MessageBoxes().size(), 1u); // the range message
    EXPECT_FLOAT_EQ(p.m_fPrecondT[1], 6400.0f);
    EXPECT_FLOAT_EQ(p.m_fPrecondE[2], -0.25f);
    EXPECT_EQ(doc_->m_bPrecondStir, 1);
    EXPECT_EQ(p.m_bPrecondition2, 0); // preconditioning off: electrode 2 cleared
}

TEST_F(RunSettingsTest, StrippingWithPsaIsForcedAndEveryOkRenamesTheTechnique)
{
    using namespace strip_ids;
    ParamSet& p = doc_->m_presentParams;
    p.m_nTechnique = TECH_PSA;
    p.m_bStripping = 1;
    p.m_nPointCount = 100;
    doc_->m_strTechName = "stale";
    Command(ID_STRIPPING_MODE, DialogScript(kTemplateId)
                                   .Check(kStrippingEnabled, 0)
                                   .Click(kDepositionChoice)
                                   .Check(kPurgeDuringDeposition, 0)
                                   .Ok());
    EXPECT_EQ(p.m_bStripping, 1);
    EXPECT_EQ(p.m_bDepositionE, 1);
    EXPECT_EQ(doc_->m_bPurgeDuringDeposition, 0);
    EXPECT_EQ(p.m_nPointCount, 100); // no change of mode: the data stay
    EXPECT_NE(doc_->m_strTechName, "stale");
    EXPECT_FALSE(doc_->m_strTechAbbrev.empty());
}

TEST_F(RunSettingsTest, TogglingStrippingDropsSavedDataButAsksBeforeDroppingUnsavedData)
{
    using namespace strip_ids;
    ParamSet& p = doc_->m_presentParams;
    p.m_nTechnique = TECH_DPV;
    struct Case {
        int saved;
        platform::MbResult answer;
        int strippingAfter;
        int pointsAfter;
        size_t questions;
    };
    for (const Case c : {Case{1, platform::MbResult::Ok, 1, 0, 0}, Case{0, platform::MbResult::Cancel, 0, 100, 1},
                         Case{0, platform::MbResult::Ok, 1, 0, 1}}) {
        SCOPED_TRACE(c.saved * 10 + int(c.answer));
        host_.ClearRecords();
        p.m_bStripping = 0;
        p.m_nPointCount = 100;
        doc_->m_bDataSaved = c.saved;
        doc_->m_strTitleText = "my data";
        if (c.questions) host_.AnswerMessageBox(c.answer);
        Command(ID_STRIPPING_MODE, DialogScript(kTemplateId).Check(kStrippingEnabled, 1).Ok());
        EXPECT_EQ(host_.MessageBoxes().size(), c.questions);
        if (c.questions) {
            EXPECT_EQ(host_.LastMessageText(), "Present data will be overridden!");
        }
        EXPECT_EQ(p.m_bStripping, c.strippingAfter);
        EXPECT_EQ(p.m_nPointCount, c.pointsAfter);
        EXPECT_EQ(doc_->m_strTitleText, c.pointsAfter ? "my data" : "Empty");
    }
}

// Dropping the present data redraws the window at once, after the data are gone: a view
// drawn before (or not at all) would go on showing the curve of data that no longer exist.
TEST_F(RunSettingsTest, DroppedDataAreRedrawnAwayAtOnce)
{
    constexpr int kChooserDialogId = 263; // Setup > Technique
    ParamSet& p = doc_->m_presentParams;
    const struct {
        const char* name;
        std::function<void()> act;
    } rows[] = {
        {"Stripping Mode switched on",
         [&] { Command(ID_STRIPPING_MODE, DialogScript(strip_ids::kTemplateId).Check(strip_ids::kStrippingEnabled, 1).Ok()); }},
        {"another technique chosen",
         [&] {
             host_.QueueDialog(DialogScript(kChooserDialogId).Select(kIdChooserList, 0).Ok()); // CV
             host_.QueueDialog(DialogScript().Cancel());                                        // its parameters
             doc_->OnTechnique();
         }},
        {"a new experiment, as the macro's technique command makes", [&] { doc_->ResetData(); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        host_.ClearRecords();
        p.m_nTechnique = TECH_DPV;
        p.m_bStripping = 0;
        p.m_nPointCount = doc_->m_displayedParams.m_nPointCount = 100;
        doc_->m_bDataSaved = 1;
        int redraws = 0, shownPoints = -1;
        doc_->m_hooks.updateAllViews = [&] {
            ++redraws;
            shownPoints = doc_->m_displayedParams.m_nPointCount;
        };
        row.act();
        doc_->m_hooks.updateAllViews = nullptr;
        EXPECT_EQ(p.m_nPointCount, 0);
        EXPECT_GE(redraws, 1);
        EXPECT_EQ(shownPoints, 0);
    }
}

TEST_F(RunSettingsTest, OtherStoresTheFanAndProtectionChoicesAndCancelChangesNothing)
{
    using namespace other_ids;
    g_appSettings.g_bFanDuringRun = 1;
    g_appSettings.g_nStaticDischarge = 0;
    Command(ID_OTHER_CONTROLS, DialogScript(kTemplateId).Check(kFanDuringRun, 0).Click(kWeProtection + 1).Cancel());
    EXPECT_EQ(g_appSettings.g_bFanDuringRun, 1);
    EXPECT_EQ(g_appSettings.g_nStaticDischarge, 0);
    Command(ID_OTHER_CONTROLS, DialogScript(kTemplateId).Check(kFanDuringRun, 0).Click(kWeProtection + 1).Ok());
    EXPECT_EQ(g_appSettings.g_bFanDuringRun, 0);
    EXPECT_EQ(g_appSettings.g_nStaticDischarge, 1);
}

} // namespace
} // namespace qrx
