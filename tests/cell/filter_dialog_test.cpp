// Control > Filter Setting on the scripted host: the effective texts, the choices the converter
// cannot carry, an automatic code of 0, Cancel, and the dialogs of the other series built on
// the same rows.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cell/filter_dialogs.h"
#include "commands/command_ids.h"
#include "document/lb_doc.h"
#include "platform/scripted/scripted_host.h"
#include "platform/ui/command.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

using namespace filter_ids;
using platform::DialogScript;

class FilterDialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        host_.Install();
        doc_ = std::make_unique<CLbDoc>();
        RegisterDocumentCellCommands(target_, *doc_);
        ParamSet& p = doc_->m_presentParams;
        p.m_nTechnique = TECH_CV;
        p.m_fScanRate = 0.1f;
        p.m_nSensIndex = 6;
        p.m_nSensIndex2 = 6;
        p.m_fSampleInterval = 0.001f;
    }
    // Opens Filter Setting; `script` runs in it, the texts of the five edits are kept.
    void Open(DialogScript script)
    {
        host_.QueueDialog(std::move(script));
        ASSERT_TRUE(target_.ExecuteCommand(ID_FILTER_SETTING));
    }
    static std::function<void(platform::Dialog&)> Keep(std::vector<std::string>& texts)
    {
        return [&texts](platform::Dialog& d) {
            texts.clear();
            for (int id : {kPotentialEdit, kIeEdit, kSignalEdit, kIe2Edit, kSignal2Edit})
                texts.push_back(d.GetItemText(id));
        };
    }

    platform::ScriptedHost host_;
    platform::CommandTarget target_;
    std::unique_ptr<CLbDoc> doc_;
};

TEST_F(FilterDialogTest, AllAutomaticShowsTheFiltersTheRunWouldUse)
{
    std::vector<std::string> texts;
    Open(DialogScript(kTemplateId).Do(Keep(texts)).Ok());
    ASSERT_EQ(texts.size(), 5u);
    // CV at 0.1 V/s, index 6 (stage 7): potential U(1000) = 5, i/E 5, signal U(200) = 5.
    EXPECT_EQ(texts[0], "150 Hz");
    EXPECT_EQ(texts[1], "32 Hz");
    EXPECT_EQ(texts[2], "150 Hz");
    ASSERT_EQ(host_.Dialogs().size(), 1u);
    EXPECT_EQ(host_.Dialogs()[0].caption, "Filter Selection");
}

TEST_F(FilterDialogTest, ChoicesTheConverterCannotCarryAreStoredAsTheIndexUsed)
{
    struct Case {
        int index;  // channel-1 sensitivity index
        int choice; // picked in the i/E box
        int stored; // what OK stores
        const char* shown;
    };
    // Stage 3 (index 2): 0.032 Hz is 8 + 5 - 3 = 10 above it: index 3 + 1 = "320 Hz".
    // Stage 7 (index 6): 32 kHz is 2 + 5 - 7 = 0: no filter.
    for (const Case c : {Case{2, 8, 4, "320 Hz"}, Case{6, 2, 1, "None"}, Case{6, 4, 4, "320 Hz"}}) {
        SCOPED_TRACE(c.choice);
        doc_->m_presentParams.m_nSensIndex = c.index;
        std::vector<std::string> texts;
        Open(DialogScript(kTemplateId).Select(kIeCombo, c.choice).Do(Keep(texts)).Ok());
        EXPECT_EQ(texts[1], c.shown);
        EXPECT_EQ(doc_->m_presentParams.m_nFilter[1], c.stored);
    }
    // Opened again, the box shows what was stored.
    int shownChoice = -1;
    Open(DialogScript(kTemplateId)
             .Do([&](platform::Dialog& d) { shownChoice = d.Item(kIeCombo).GetCurSel(); })
             .Cancel());
    EXPECT_EQ(shownChoice, 4);
}

TEST_F(FilterDialogTest, FixedPotentialAndSignalChoicesShowThemselvesAndCancelKeepsTheOldOnes)
{
    ParamSet& p = doc_->m_presentParams;
    p.m_nFilter[0] = 3;
    std::vector<std::string> texts;
    Open(DialogScript(kTemplateId)
             .Do(Keep(texts))
             .Select(kSignalCombo, 8)
             .Select(kSignal2Combo, 1)
             .Select(kIe2Combo, 6)
             .Cancel());
    EXPECT_EQ(texts[0], "15K Hz");
    for (int k = 0; k < 5; ++k) EXPECT_EQ(p.m_nFilter[k], k == 0 ? 3 : 0) << k;
    Open(DialogScript(kTemplateId).Select(kSignalCombo, 8).Select(kSignal2Combo, 1).Do(Keep(texts)).Ok());
    EXPECT_EQ(texts[2], "0.15 Hz");
    EXPECT_EQ(texts[4], "None");
    EXPECT_EQ(p.m_nFilter[2], 8);
    EXPECT_EQ(p.m_nFilter[4], 1);
}

TEST_F(FilterDialogTest, AnAutomaticCodeOfZeroShowsAutomatic)
{
    // A scan above 10^4 V/s: U(2e6) = 8 - 7 = 1, U(1e8) = 0 for the potential filter.
    doc_->m_presentParams.m_fScanRate = 10000.0f;
    std::vector<std::string> texts;
    Open(DialogScript(kTemplateId).Do(Keep(texts)).Ok());
    EXPECT_EQ(texts[0], "Automatic");
}

TEST_F(FilterDialogTest, RefusedWhileARunGoesOn)
{
    doc_->m_bRunning = 1;
    ASSERT_TRUE(target_.ExecuteCommand(ID_FILTER_SETTING));
    EXPECT_TRUE(host_.Dialogs().empty());
}

TEST_F(FilterDialogTest, TheOtherSeriesDialogsRunOnTheSameRows)
{
    for (const FilterDialogSpec& spec : OtherSeriesFilterSpecs()) {
        SCOPED_TRACE(spec.templateId);
        CFilterRows dlg(spec);
        dlg.m_nTechnique = TECH_CV;
        dlg.m_fScanRate = 0.1f;
        dlg.m_nSensIndex1 = 6;
        std::vector<std::string> shown;
        host_.QueueDialog(DialogScript(spec.templateId)
                              .Do([&](platform::Dialog& d) {
                                  for (const FilterRowSpec& row : spec.rows) shown.push_back(d.GetItemText(row.editId));
                              })
                              .Ok());
        EXPECT_EQ(dlg.DoModal(), platform::IDOK);
        ASSERT_EQ(shown.size(), spec.rows.size());
        for (const std::string& text : shown) EXPECT_FALSE(text.empty());
        EXPECT_TRUE(host_.Dialogs().back().failedSteps.empty());
    }
    // 433: automatic for a slow sweep takes the 16 Hz button; unchecking frees the choice.
    CFilterMu mu;
    mu.m_nTechnique = TECH_CV;
    mu.m_fScanRate = 0.05f;
    int low = -1, high = -1;
    host_.QueueDialog(DialogScript(433)
                          .Do([&](platform::Dialog& d) { low = d.Item(kMuLow).GetCheck(); })
                          .Click(kMuHigh)
                          .Click(kMuAutomatic)
                          .Click(kMuHigh)
                          .Do([&](platform::Dialog& d) { high = d.Item(kMuHigh).GetCheck(); })
                          .Ok());
    mu.DoModal();
    EXPECT_EQ(low, 1);
    EXPECT_EQ(high, 1);
    EXPECT_EQ(mu.m_bAutomatic, 0);
    EXPECT_EQ(mu.m_nCutoff, 0);
}

} // namespace
} // namespace qrx
