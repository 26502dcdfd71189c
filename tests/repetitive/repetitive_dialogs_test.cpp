// The Repetitive Runs dialog and its hand-held twin as templates and exchanges, Browse with
// its base name and folder, and the count-down that other repeats (the hardware self test)
// show as well.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cell/repetitive_dialogs.h"
#include "link/repetitive_prompt.h"
#include "platform/scripted/scripted_host.h"

namespace qrx {
namespace {

using platform::DialogScript;
namespace ids = mrun_ids;
namespace pids = mrun_prompt_ids;

// Every test queues its scripts and answers before it opens a dialog, because DoModal takes them
// from the scripted host while it runs.
class RepetitiveDialogs : public ::testing::Test {
protected:
    void SetUp() override { host_.Install(); }
    // The prompt hook lives outside the fixture and the self-test case below installs one, so it
    // is emptied here to keep later tests from inheriting it.
    void TearDown() override { SetRepetitivePrompt({}); }
    platform::ScriptedHost host_;
};

// Returns the first control with this id, or null when there is none. The pointer leads into `t`,
// so it must not be kept longer than the template; with a temporary, use it within the same
// statement.
const platform::ControlTemplate* Find(const platform::DialogTemplate& t, int id)
{
    for (const auto& c : t.controls)
        if (c.id == id) return &c;
    return nullptr;
}

TEST_F(RepetitiveDialogs, TemplatesOfBothFormsAndTheirLists)
{
    const platform::DialogTemplate full = MrunTemplate(false), hh = MrunTemplate(true);
    EXPECT_EQ(full.id, 172);
    EXPECT_EQ(hh.id, 818);
    EXPECT_EQ(full.caption, "Repetitive Runs");
    EXPECT_EQ(hh.caption, "Repetitive Runs");
    EXPECT_TRUE(Find(full, 203));
    EXPECT_FALSE(Find(hh, 203)); // no trigger in the hand-held form
    for (const auto* t : {&full, &hh}) {
        for (int id : {302, 298, 297, 201, 202, 289, 1162, 1161, 299, 1230, 1309, 1, 2, 57670})
            EXPECT_TRUE(Find(*t, id)) << t->id << " " << id;
        // The order counts as well as the words: the dialog stores list positions, so a peak shape
        // of 3 is "Sigmoidal" and a data type of 2 is "derivative".
        EXPECT_EQ(Find(*t, 1161)->items, (std::vector<std::string>{"Default", "Gaussian", "Diffusive", "Sigmoidal"}));
        EXPECT_EQ(Find(*t, 1162)->items, (std::vector<std::string>{"Original", "Semi-derivative", "derivative"}));
    }
    EXPECT_EQ(MrunCountdownTemplate().caption, "Repetitive Run Prompt");
    EXPECT_EQ(MrunManualTemplate().caption, "Run Prompt");
    EXPECT_EQ(MrunTriggerTemplate().caption, "Run External Trigger Waiting");
    EXPECT_EQ(Find(MrunCountdownTemplate(), 1)->caption, "&Next Run");
    EXPECT_EQ(Find(MrunManualTemplate(), 1)->caption, "&Ready");
    EXPECT_EQ(Find(MrunTriggerTemplate(), 1)->caption, "&Resume");
}

TEST_F(RepetitiveDialogs, ValuesGoInAndOutAndARunCountOutsideItsRangeDoesNotStart)
{
    CMrun dlg;
    // The four values differ from one another, so two fields swapped on their way into the
    // controls would show up in `seen`.
    dlg.m_nPrompt = 1;
    dlg.m_nPeakShape = 3;
    dlg.m_nDataType = 2;
    dlg.m_nRuns = 4;
    std::vector<int> seen;
    // The first step reads the controls before anything is typed. Then 0 and 1000000, just outside
    // the range at either end, are each refused, and the last step adds 1 because the dialog is
    // still open.
    host_.QueueDialog(DialogScript(ids::kTemplateId)
                          .Do([&](platform::Dialog& d) {
                              seen = {d.Item(ids::kPromptNone + 1).GetCheck(), d.Item(ids::kPeakShape).GetCurSel(),
                                      d.Item(ids::kDataType).GetCurSel(), std::stoi(d.GetItemText(ids::kRuns))};
                          })
                          .SetText(ids::kRuns, "0")
                          .Click(ids::kStartRuns)
                          .SetText(ids::kRuns, "1000000")
                          .Click(ids::kStartRuns)
                          .Do([&](platform::Dialog& d) { seen.push_back(d.IsOpen()); })
                          .Cancel());
    EXPECT_EQ(dlg.DoModal(), platform::IDCANCEL);
    EXPECT_EQ(seen, (std::vector<int>{1, 3, 2, 4, 1}));
    EXPECT_EQ(dlg.m_bStartRuns, 0);

    CMrunHh hh;
    // 999999 is the largest count accepted, one below the value refused above. The start button
    // closes with IDOK, so m_bStartRuns is what tells a start from a plain OK.
    host_.QueueDialog(DialogScript(ids::kHandHeldTemplateId).SetText(ids::kRuns, "999999").Click(ids::kStartRuns));
    EXPECT_EQ(hh.DoModal(), platform::IDOK);
    EXPECT_EQ(hh.m_bStartRuns, 1);
    EXPECT_EQ(hh.m_nRuns, 999999);
}

TEST_F(RepetitiveDialogs, BrowseTakesTheBaseNameAndItsFolder)
{
    CMrun dlg;
    dlg.m_strFolder = "/start";
    // The folder has a dot of its own: a cut at the first dot of the whole path would leave
    // "/data/v1" instead of "/data/v1.2/cv".
    host_.AnswerSaveFile("/data/v1.2/cv.bin");
    std::string shown;
    host_.QueueDialog(DialogScript(ids::kTemplateId)
                          .Click(ids::kBrowse)
                          .Do([&](platform::Dialog& d) { shown = d.GetItemText(ids::kBaseName); })
                          .Ok());
    ASSERT_EQ(dlg.DoModal(), platform::IDOK);
    EXPECT_EQ(shown, "/data/v1.2/cv");
    EXPECT_EQ(dlg.m_strBaseName, "/data/v1.2/cv");
    EXPECT_EQ(dlg.m_strFolder, "/data/v1.2");
    ASSERT_EQ(host_.FileDialogs().size(), 1u);
    const auto& r = host_.FileDialogs()[0].request;
    EXPECT_TRUE(r.save);
    EXPECT_EQ(r.initialFolder, "/start");
    // The chosen name is only a base that gets a run number and ".bin" later, so no extension is
    // asked for here.
    EXPECT_TRUE(r.defaultExtension.empty());
    ASSERT_EQ(r.filters.size(), 1u);
    EXPECT_EQ(r.filters[0].patterns, "*.bin");
}

TEST_F(RepetitiveDialogs, TheSelfTestsCountdownIsTheRepetitiveRunPrompt)
{
    InstallRepetitiveRunPrompt();
    RepetitivePromptValues v;
    v.baseFileName = "selftest";
    v.nextRun = 2;
    // No time passes before the script reads the fields, so the interval and the remaining time
    // both show 30.
    v.intervalSeconds = v.remainingSeconds = 30;
    v.totalRuns = 5;
    std::vector<std::string> shown;
    host_.QueueDialog(
        DialogScript(pids::kCountdownTemplate)
            .Do([&](platform::Dialog& d) {
                // The ids stand in the order of the expected texts below.
                for (int id : {pids::kBaseName, pids::kNextRun, pids::kTimeShown, pids::kRemaining, pids::kTotalRuns})
                    shown.push_back(d.GetItemText(id));
            })
            .Cancel());
    // Cancel is the prompt's "end" answer and comes back as false.
    EXPECT_FALSE(ShowRepetitivePrompt(v));
    EXPECT_EQ(shown, (std::vector<std::string>{"selftest", "2", "30", "30", "5"}));
}

} // namespace
} // namespace qrx
