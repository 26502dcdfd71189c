// Graphics > Peak Definition and Manual Results: the two dialogs against the tests' own
// transcription of their controls, the edit rules of the half-width limits and the
// threshold list, which dialog a technique gets, what the document stores and when it
// redraws.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "document/app_settings.h"
#include "document/doc_messages.h"
#include "document/lb_doc.h"
#include "platform/scripted/scripted_host.h"
#include "processing/analysis/peak_definition.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

using platform::ControlKind;
using platform::DialogScript;
using platform::ScriptedHost;

// The threshold list: 1, 5, 2 steps of each decade from 1e-3 A
// down to 1e-12 A, written "m.e-0dd".
std::vector<std::string> ThresholdTexts()
{
    // The first decade contributes only its 1 step, so the list has 1 + 9 * 3 = 28 entries. The
    // entry m.e-0dd stands at 1 + 3 * (d - 4) plus 0, 1 or 2 for m = 5, 2 or 1.
    std::vector<std::string> out = {"1.e-003"};
    for (int d = 4; d <= 12; ++d)
        for (int m : {5, 2, 1}) {
            char text[16];
            // The exponent is written by hand with three digits, so the text does not depend on
            // how a C library prints exponents. The position of each character matters to the
            // parsing further down.
            std::snprintf(text, sizeof text, "%d.e-%03d", m, d);
            out.push_back(text);
        }
    return out;
}

// One expected control of a dialog. Captions are compared only for buttons and check boxes, and
// the range only for edits, so the empty captions and zero ranges elsewhere are never tested.
struct ControlRow {
    int id;
    ControlKind kind;
    const char* caption;
    double min = 0, max = 0; // edits: the range of the value
};

TEST(PeakDefinitionDialogs, ControlsRangesAndLists)
{
    const std::vector<ControlRow> scan = {
        {201, ControlKind::RadioButton, "&Gaussian"},         {202, ControlKind::RadioButton, "&Diffusive"},
        {203, ControlKind::RadioButton, "&Sigmoidal"},        {290, ControlKind::CheckBox, "Peak or wave &potential"},
        {293, ControlKind::CheckBox, "&Half peak potential"}, {291, ControlKind::CheckBox, "Peak or wave &current"},
        {292, ControlKind::CheckBox, "Peak &area"},           {288, ControlKind::Edit, "", 0.01, 2},
    };
    const std::vector<ControlRow> time = {
        {290, ControlKind::CheckBox, "Retention Time"},
        {291, ControlKind::CheckBox, "Peak &current"},
        {292, ControlKind::CheckBox, "Peak &area"},
        {293, ControlKind::CheckBox, "&Half peak width"},
        {288, ControlKind::Edit, "", 0.001, 1000},
        {289, ControlKind::Edit, "", 0.001, 1000},
        {377, ControlKind::DropList, ""},
        {441, ControlKind::DropList, ""},
    };
    CPeakGE ge;
    CPeakIt it;
    // Both dialogs go through the same checks by their common base class. The pairs hold plain
    // pointers to the locals above, which outlive the loop.
    const std::pair<platform::Dialog*, const std::vector<ControlRow>*> dialogs[] = {{&ge, &scan}, {&it, &time}};
    for (const auto& [dlg, rows] : dialogs) {
        EXPECT_EQ(dlg->Template().caption, "Peak Definition");
        for (const ControlRow& row : *rows) {
            const platform::ControlTemplate* c = dlg->Template().Find(row.id);
            // A missing control ends the test here, because the following lines dereference the
            // pointer.
            ASSERT_NE(c, nullptr) << dlg->TemplateId() << ":" << row.id;
            EXPECT_EQ(c->kind, row.kind) << row.id;
            if (row.kind != ControlKind::Edit && row.kind != ControlKind::DropList) {
                EXPECT_EQ(c->caption, row.caption) << row.id;
            }
            if (row.kind == ControlKind::Edit) {
                // Without this flag an edit that has no binding would pass, since the loop over
                // the bindings would find nothing to check.
                bool bound = false;
                for (const platform::Binding& b : dlg->GetBindings().List()) {
                    if (b.controlId != row.id) continue;
                    bound = true;
                    // The limits are dereferenced on the next lines, so a binding without a range
                    // must stop the test first.
                    ASSERT_TRUE(b.HasRange());
                    // Compared as floats with a small tolerance, because limits such as 0.01 and
                    // 0.001 have no exact binary form.
                    EXPECT_FLOAT_EQ(float(*b.min), float(row.min)) << row.id;
                    EXPECT_FLOAT_EQ(float(*b.max), float(row.max)) << row.id;
                }
                EXPECT_TRUE(bound) << row.id;
            }
        }
    }
    EXPECT_EQ(ge.TemplateId(), 221);
    EXPECT_EQ(it.TemplateId(), 222);

    // The lists as the dialog fills them when it opens: polarity, then the thresholds.
    ScriptedHost host;
    host.Install();
    std::vector<std::string> polarity, thresholds;
    // The script is queued before the dialog opens and runs while it is open. The texts are copied
    // into locals, so they can be compared after the dialog has closed.
    host.QueueDialog(DialogScript(222)
                         .Do([&](platform::Dialog& d) {
                             for (int k = 0; k < d.Item(441).GetCount(); ++k)
                                 polarity.push_back(d.Item(441).GetItemText(k));
                             for (int k = 0; k < d.Item(377).GetCount(); ++k)
                                 thresholds.push_back(d.Item(377).GetItemText(k));
                         })
                         .Cancel());
    PeakDefinition def;
    // The technique decides which dialog opens; TECH_IT leads to 222, the template the script
    // expects.
    def.technique = TECH_IT;
    // Cancel makes the call return 0, while an accepted dialog returns 1.
    EXPECT_EQ(EditPeakDefinition(def), 0);
    EXPECT_EQ(polarity, (std::vector<std::string>{"Reduction", "Oxidation"}));
    EXPECT_EQ(thresholds, ThresholdTexts());
    ASSERT_EQ(PeakThresholdTexts().size(), 28u);
    const std::vector<std::string> texts = ThresholdTexts();
    for (int k = 0; k < 28; ++k) {
        const std::string& t = texts[size_t(k)];
        // For "5.e-004" the first character gives 5 and the text from position 4 on, "004", gives
        // the exponent, so the value is 5 * 10^-4.
        const double value = (t[0] - '0') * std::pow(10.0, -std::stoi(t.substr(4)));
        // The comparison is exact: the value must be the double product rounded to float, with no
        // tolerance.
        EXPECT_EQ(PeakThresholdValue(k), float(value)) << t;
    }
}

TEST(EditPeakDefinition, HalfWidthLimitsThresholdAndPolarity)
{
    // The texts typed for the two limits and the values expected in the record after OK. In the
    // second case 10.5 is below 10 * 1.1 = 11 and is raised to 11; in the third, 3 is well above
    // 0.22 and stays.
    struct Case {
        const char *minText, *maxText;
        float min, max;
    };
    const Case cases[] = {
        {"10", "5", 5, 10},     // swapped
        {"10", "10.5", 10, 11}, // the maximum keeps a tenth above the minimum
        {"0.2", "3", 0.2f, 3},
    };
    for (const Case& c : cases) {
        // A fresh host for each case keeps scripts and records of one case out of the next.
        ScriptedHost host;
        host.Install();
        // Threshold entry 9 is "1.e-006", from 1 + 3 * (6 - 4) + 2. Polarity entry 1 is
        // "Oxidation", and control 293 is the half peak width option.
        host.QueueDialog(DialogScript(222)
                             .SetText(288, c.minText)
                             .SetText(289, c.maxText)
                             .Select(377, 9)
                             .Select(441, 1)
                             .Check(293, 1)
                             .Ok());
        PeakDefinition def;
        def.technique = TECH_DPA;
        ASSERT_EQ(EditPeakDefinition(def), 1) << c.minText;
        EXPECT_FLOAT_EQ(def.minWidth, c.min) << c.minText;
        EXPECT_FLOAT_EQ(def.maxWidth, c.max) << c.minText;
        EXPECT_EQ(def.thresholdIndex, 9);
        // The record holds the threshold twice, as list position and as value, and an OK must set
        // both consistently.
        EXPECT_EQ(def.threshold, 1e-6f);
        EXPECT_EQ(def.polarity, 1);
        EXPECT_EQ(def.reportHalfPeak, 1);
    }
    // Out of range: the standard message, the dialog stays open; Cancel leaves the record.
    ScriptedHost host;
    host.Install();
    // The first OK is refused because 2000 exceeds the maximum of 1000, so the script needs a
    // second step to close the dialog.
    host.QueueDialog(DialogScript(222).SetText(288, "2000").Ok().Cancel());
    PeakDefinition def;
    def.technique = TECH_IT;
    // A copy taken before the call, since the dialog edits the record through its argument.
    const PeakDefinition before = def;
    EXPECT_EQ(EditPeakDefinition(def), 0);
    EXPECT_EQ(host.LastMessageText(), "Enter a number between 0.001 and 1000.");
    EXPECT_EQ(def.minWidth, before.minWidth);
    EXPECT_EQ(def.threshold, before.threshold);
}

TEST(EditPeakDefinition, TheDialogFollowsTheKindOfData)
{
    struct Case {
        int technique;
        float incrE;
        int dialog;
    };
    // TECH_TPA is the one technique here that depends on incrE: a potential step of 0.005 gives
    // the scan dialog 221, a step of 0 the time dialog 222. TECH_CV and TECH_DPV get 221 even with
    // a step of 0.
    const Case cases[] = {
        {TECH_TPA, 0.005f, 221}, {TECH_TPA, 0.0f, 222},  {TECH_IT, 0.0f, 222}, {TECH_DPA, 0.0f, 222},
        {TECH_DDPA, 0.0f, 222},  {TECH_IPAD, 0.0f, 222}, {TECH_CV, 0.0f, 221}, {TECH_DPV, 0.0f, 221},
    };
    for (const Case& c : cases) {
        ScriptedHost host;
        host.Install();
        // The script names no template, so it answers whichever dialog opens and the choice is
        // judged afterwards from the host's record.
        host.QueueDialog(DialogScript().Cancel());
        PeakDefinition def;
        def.technique = c.technique;
        def.incrE = c.incrE;
        EditPeakDefinition(def);
        // Exactly one dialog must have opened before its record is indexed.
        ASSERT_EQ(host.Dialogs().size(), 1u);
        EXPECT_EQ(host.Dialogs()[0].templateId, c.dialog) << c.technique << " " << c.incrE;
    }
    // The shape buttons: the record's shape is checked on opening, a click changes it.
    ScriptedHost host;
    host.Install();
    // The start value -1 is no button position, so a script step that never ran cannot be mistaken
    // for a result.
    int checked = -1;
    host.QueueDialog(DialogScript(221)
                         .Do([&](platform::Dialog& d) { checked = d.GetRadioIndex(201); })
                         .Check(201)
                         .SetText(288, "0.3")
                         .Ok());
    PeakDefinition def;
    def.technique = TECH_DPV;
    def.method = 2;
    ASSERT_EQ(EditPeakDefinition(def), 1);
    // The position counts from control 201, so method 2 is control 203, "&Sigmoidal". The click on
    // 201 then gives method 0.
    EXPECT_EQ(checked, 2);
    EXPECT_EQ(def.method, 0);
    EXPECT_FLOAT_EQ(def.minWidth, 0.3f);
}

// Runs the document commands on a scripted host and counts the view updates they request. The
// application settings are global, so they are reset both before and after each test.
class PeakCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_appSettings = CAppSettings();
        host_.Install();
        SetAppInitialized(true);
        // The arrays must exist before Present writes into them. Their 4096 points leave ample
        // room for the 400 used at most.
        ASSERT_TRUE(doc_.AllocateDataArrays(4096));
        // The hook stands in for the views: it draws nothing and only counts how often the
        // document asks for an update.
        doc_.m_hooks.updateAllViews = [this] { ++redraws_; };
    }
    void TearDown() override
    {
        SetAppInitialized(false);
        g_appSettings = CAppSettings();
    }
    // Gives the document n points of a technique. The raw data and present parameters come first,
    // then the commit to the data, then the display. With n = 0 the loop writes nothing and the
    // document has no data.
    void Present(int tech, int n)
    {
        ParamSet& p = doc_.m_presentParams;
        p.m_nTechnique = tech;
        p.m_nPointCount = n;
        for (int k = 0; k < n; ++k) doc_.m_pXRaw[size_t(k)] = 0.001f * float(k), doc_.m_pYRaw[size_t(k)] = 1e-6f;
        doc_.CommitSetupToData();
        doc_.PrepareDisplayData();
        // Cleared last, so that updates caused by loading do not count towards the command under
        // test.
        redraws_ = 0;
    }

    // Members are destroyed in reverse order, so the host still exists while the document is taken
    // down.
    ScriptedHost host_;
    CLbDoc doc_;
    int redraws_ = 0;
};

TEST_F(PeakCommands, PeakDefinitionStoresTheOptionsAndRedrawsForSearchChangesOnly)
{
    Present(TECH_IT, 200);
    // These references stay bound to the document's two parameter sets, so they show the new
    // values after each command and after the second Present.
    ParamSet& p = doc_.m_presentParams;
    ParamSet& d = doc_.m_displayedParams;
    // A threshold that came without its list position (a fresh document's 1e-9 A with
    // position 0): the list opens on the entry that names it, "1.e-009", so an OK that
    // changes a report option only keeps it, stores the option and redraws nothing.
    ASSERT_EQ(p.m_fPeakThreshold, 1e-9f);
    // Position 0 names 1e-3 A and so contradicts the value 1e-9 A. The value has to win, or a
    // plain OK would raise the threshold a million times.
    p.m_nPeakThresholdIndex = 0;
    int shownThreshold = -1;
    host_.QueueDialog(DialogScript(222)
                          .Do([&](platform::Dialog& dlg) { shownThreshold = dlg.Item(377).GetCurSel(); })
                          .Check(292, 0)
                          .Ok());
    doc_.OnPeakDefinition();
    // Entry "1.e-009" stands at 1 + 3 * (9 - 4) + 2 = 18.
    EXPECT_EQ(shownThreshold, 18);
    EXPECT_EQ(p.m_fPeakThreshold, 1e-9f);
    EXPECT_EQ(p.m_nPeakThresholdIndex, 18);
    // The report options live in the application settings, not in the document's parameter sets.
    EXPECT_EQ(g_appSettings.g_bReportPeakArea, 0);
    EXPECT_EQ(redraws_, 0);
    // The polarity: both sets, and a redraw so that the next search uses it.
    host_.QueueDialog(DialogScript(222).Select(441, 1).Ok());
    doc_.OnPeakDefinition();
    EXPECT_EQ(p.m_nPeakPolarity, 1);
    // The displayed set must follow the present one, because a redraw searches the displayed data.
    EXPECT_EQ(d.m_nPeakPolarity, 1);
    EXPECT_EQ(redraws_, 1);
    // The threshold, in the manual results mode: stored, not redrawn.
    doc_.m_bManualResultsMode = 1;
    host_.QueueDialog(DialogScript(222).Select(377, 0).Ok());
    doc_.OnPeakDefinition();
    EXPECT_EQ(p.m_nPeakThresholdIndex, 0);
    EXPECT_EQ(p.m_fPeakThreshold, 1e-3f);
    EXPECT_EQ(d.m_fPeakThreshold, 1e-3f);
    // The count is still 1 from the polarity change, so this command added none.
    EXPECT_EQ(redraws_, 1);
    // Cancel changes nothing; a running experiment opens nothing.
    host_.QueueDialog(DialogScript(222).Select(441, 0).Cancel());
    doc_.OnPeakDefinition();
    EXPECT_EQ(p.m_nPeakPolarity, 1);
    doc_.m_bRunning = 1;
    // The number of dialogs before the call, because the host keeps its record of the earlier
    // ones.
    const size_t shown = host_.Dialogs().size();
    doc_.OnPeakDefinition();
    EXPECT_EQ(host_.Dialogs().size(), shown);
    doc_.m_bRunning = 0;

    // A potential scan: the shape goes to both sets.
    doc_.m_bManualResultsMode = 0;
    // Loading the new data sets the redraw count back to 0, so the 1 expected below belongs to the
    // shape change alone.
    Present(TECH_DPV, 200);
    host_.QueueDialog(DialogScript(221).Check(202).Ok());
    doc_.OnPeakDefinition();
    EXPECT_EQ(p.m_nPeakShape, 1);
    EXPECT_EQ(d.m_nPeakShape, 1);
    EXPECT_EQ(redraws_, 1);
}

TEST_F(PeakCommands, ManualResultsTogglesWithoutARedrawOnTheWayBack)
{
    Present(TECH_DPV, 200);
    // Both modes are switched on beforehand, so the zeros checked below must come from the
    // command.
    doc_.m_bZoomMode = 1;
    doc_.m_bBaselineMode = 1;
    doc_.OnManualResults();
    EXPECT_EQ(doc_.m_bManualResultsMode, 1);
    EXPECT_EQ(doc_.m_bResultsShown, 1);
    EXPECT_EQ(doc_.m_bZoomMode, 0);
    EXPECT_EQ(doc_.m_bBaselineMode, 0);
    EXPECT_EQ(redraws_, 1); // the results block was shown before
    doc_.OnManualResults();
    EXPECT_EQ(doc_.m_bManualResultsMode, 0);
    EXPECT_EQ(doc_.m_bResultsShown, 0);
    // Still the one redraw of the first call; switching off added none.
    EXPECT_EQ(redraws_, 1);
    // Switched on again over an unchanged display whose results were already hidden.
    doc_.m_bResultsShown = 1;
    doc_.OnManualResults();
    EXPECT_EQ(doc_.m_bManualResultsMode, 1);
    EXPECT_EQ(redraws_, 1);
}

TEST_F(PeakCommands, ManualResultsShowsOneSegmentOfACvWhileTheSettingStays)
{
    ParamSet& p = doc_.m_presentParams;
    // These settings must be in place before Present, which commits them to the data. Init equals
    // Low, so each sweep of 1 V in 10 mV steps has 100 points and four segments give the 400
    // points loaded.
    p.m_fInitE = p.m_fLowE = -0.5f, p.m_fHighE = 0.5f;
    p.m_fInitPN = 1.0f;
    p.m_fSampleInterval = 0.01f;
    p.m_fSegments = 4;
    p.m_nFirstSegment = 1, p.m_nLastSegment = 3;
    Present(TECH_CV, 400);
    const ParamSet& d = doc_.m_displayedParams;
    // Kept as a number, because d is a reference and its indices change with the command.
    const int shownBefore = d.m_nLastIndex - d.m_nFirstIndex;
    doc_.OnManualResults();
    EXPECT_EQ(doc_.m_bManualResultsMode, 1);
    // The user's range 1 to 3 stays in the present set; only the displayed set is narrowed to
    // segment 1, which shortens the index span.
    EXPECT_EQ(p.m_nLastSegment, 3);
    EXPECT_EQ(d.m_nLastSegment, 1);
    EXPECT_LT(d.m_nLastIndex - d.m_nFirstIndex, shownBefore);
    EXPECT_EQ(redraws_, 1);
}

TEST_F(PeakCommands, ManualResultsWithoutDataSaysSo)
{
    // With no points the command must stop at the message, before it changes the mode or asks for
    // a redraw.
    Present(TECH_DPV, 0);
    doc_.OnManualResults();
    EXPECT_EQ(host_.LastMessageText(), "No data available.");
    EXPECT_EQ(doc_.m_bManualResultsMode, 0);
    EXPECT_EQ(redraws_, 0);
}

} // namespace
} // namespace qrx
