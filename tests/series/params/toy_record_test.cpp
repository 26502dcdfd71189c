// The frame every series record shares, shown on the toy record: the edit protocol with the
// real dialogs of the technique catalogue, the closing steps, the warnings and the checks.
#include <gtest/gtest.h>

#include "platform/scripted/scripted_host.h"
#include "platform/ui/dialog.h"
#include "series/params/toy_record.h"
#include "support/recording_message_box_host.h"
#include "techniques/dialogs/dialog_catalogue.h"
#include "techniques/technique_id.h"
#include "toy_snapshot.h"

namespace qrx {
namespace {

using platform::Dialog;
using platform::DialogScript;
using platform::ScriptedHost;
using testing_support::RecordingHost;
using testing_support::ShownBox;

// Control ids of the cyclic voltammetry dialog: segments, high E, sensitivity list.
constexpr int kSegmentsEdit = 128;
constexpr int kHighEEdit = 149;
constexpr int kSensList = 321;

// GoogleTest builds a new fixture for each test, so the queued scripts and the list of opened
// dialogs do not carry over. The host goes in before the test body, so a dialog opened by
// EditParameters plays its queued script instead of waiting for a user.
class ToyRecord : public ::testing::Test {
protected:
    void SetUp() override { host_.Install(); }
    // Sets only the technique and the four potentials; the rest stays at the record's defaults.
    // Tests lean on that: the list position 5 expected in the first dialog is not set here.
    CParamToy Cv()
    {
        CParamToy r;
        r.m_iTechnique = TECH_CV;
        r.m_fInitE = 0.0f;
        r.m_fHighE = 0.5f;
        r.m_fLowE = -0.5f;
        r.m_fFinalE = 0.0f;
        return r;
    }
    ScriptedHost host_;
};

TEST_F(ToyRecord, OkCopiesBackDerivesAndChecks)
{
    CParamToy r = Cv();
    r.m_fSegments = 2.7f; // shown as 2, back as 2.0
    // Script steps run in the order they are chained, so the Do step sees what the record put into
    // the dialog before the script changes the text and the selection.
    host_.QueueDialog(DialogScript(820)
                          .Do([](Dialog& d) {
                              EXPECT_EQ(d.GetItemText(kSegmentsEdit), "2");
                              EXPECT_EQ(d.GetItemText(kHighEEdit), "0.5");
                              EXPECT_EQ(d.Item(kSensList).GetCurSel(), 5);
                          })
                          .SetText(kHighEEdit, "0.8004")
                          .Select(kSensList, 3)
                          .Ok());
    // 1 means the edit was accepted and the closing steps ran; Cancel gives 0.
    EXPECT_EQ(r.EditParameters(), 1);
    EXPECT_EQ(r.m_fSegments, 2.0f);
    EXPECT_EQ(r.m_fCycles, 2.0f); // derived after OK
    EXPECT_EQ(r.m_fHighE, 0.8f);  // checked: rounded to 1 mV
    EXPECT_EQ(r.m_iSensIndex, 3);
    EXPECT_EQ(r.m_fSensitivity, 1e-4f); // index -> value after OK
}

TEST_F(ToyRecord, TwoChannelFlagOpensTheSecondClass)
{
    CParamToy r = Cv();
    r.m_bTwoChannel = 1;
    // Cancel is enough here, because only the template that was opened matters.
    host_.QueueDialog(DialogScript(821).Cancel());
    EXPECT_EQ(r.EditParameters(), 0);
    ASSERT_EQ(host_.Dialogs().size(), 1u);
    EXPECT_EQ(host_.Dialogs()[0].templateId, 821);
}

// The automatic sensitivity flag is cleared in the record itself before the dialog opens, so
// Cancel does not bring it back, while the typed 0.9 is dropped.
TEST_F(ToyRecord, CancelKeepsOnlyThePreDialogAdjustment)
{
    CParamToy r = Cv();
    r.m_fScanRate = 1.0f; // 1000 points per second: no automatic sensitivity
    r.m_bAutoSens = 1;
    r.m_iSensIndex = 2;
    r.m_fSensitivity = 5e-7f; // not in step with the index; Cancel must not touch it
    // The copy is taken before the edit and differs from it in one field only, so a change to
    // another field of the record shows up as a difference.
    CParamToy expected = r;
    expected.m_bAutoSens = 0;
    host_.QueueDialog(DialogScript(820)
                          .Do([](Dialog& d) { EXPECT_EQ(d.GetItemText(kHighEEdit), "0.5"); })
                          .SetText(kHighEEdit, "0.9")
                          .Cancel());
    EXPECT_EQ(r.EditParameters(), 0);
    // The snapshots hold raw bits, so even a float that was merely rounded again would fail.
    EXPECT_EQ(test::Snapshot(r), test::Snapshot(expected));
}

// No dialog is queued, since an id without a case goes straight to the closing steps and still
// returns 1. The policy decides only whether a box appears. Potentials are rounded to 1 mV, and
// High E and Low E, never set here, come out as the larger and smaller of the two rounded ends,
// 0.123 and -0.124.
TEST_F(ToyRecord, IdWithoutCaseSetsTheValueAndChecksByItsPolicy)
{
    for (NoCaseNotice notice : {NoCaseNotice::Silent, NoCaseNotice::InvalidTechnique}) {
        // Declared inside the loop so that each policy starts with an empty list of boxes.
        RecordingHost boxes;
        CParamToy r;
        r.m_noCaseNotice = notice;
        r.m_iTechnique = TECH_NPV;
        r.m_iSensIndex = 3;
        r.m_fInitE = 0.12345f;
        r.m_fFinalE = -0.1236f;
        EXPECT_EQ(r.EditParameters(), 1);
        EXPECT_EQ(r.m_fSensitivity, 1e-4f);
        EXPECT_EQ(r.m_fInitE, 0.123f);
        EXPECT_EQ(r.m_fHighE, 0.123f);
        EXPECT_EQ(r.m_fLowE, -0.124f);
        if (notice == NoCaseNotice::Silent) {
            EXPECT_TRUE(boxes.Boxes().empty());
        } else {
            ASSERT_EQ(boxes.Boxes().size(), 1u);
            // rfind with position 0 can match only at the start, so this checks the prefix and
            // leaves the rest of the text free.
            EXPECT_EQ(boxes.Boxes()[0].text.rfind("Invalid technique ID = 7.\n\n", 0), 0u);
        }
    }
}

TEST_F(ToyRecord, IndexOutsideTheTableKeepsTheValue)
{
    for (int index : {16, -1, 1000}) {
        CParamToy r;
        r.m_iTechnique = TECH_NPV; // no case: straight to the closing steps
        r.m_iSensIndex = index;
        r.m_fSensitivity = 3e-6f;
        r.m_iSensIndex2 = 25; // one past the 1-2-5 list
        r.m_fSensitivity2 = 7e-6f;
        EXPECT_EQ(r.EditParameters(), 1);
        EXPECT_EQ(r.m_fSensitivity, 3e-6f);
        EXPECT_EQ(r.m_fSensitivity2, 7e-6f);
    }
    // The counterpart inside the tables: here both indexes have an entry, 24 being the last of the
    // 1-2-5 list, so both values are set from them.
    CParamToy r;
    r.m_iTechnique = TECH_NPV;
    r.m_iSensIndex = 13; // a charge range
    r.m_iSensIndex2 = 24;
    EXPECT_EQ(r.EditParameters(), 1);
    EXPECT_EQ(r.m_fSensitivity, 1e-7f);
    EXPECT_EQ(r.m_fSensitivity2, 1e-9f);
}

TEST_F(ToyRecord, WarningsBeepAndUnknownIndexesShowAnEmptyBox)
{
    RecordingHost boxes;
    CParamToy r;
    // Index 21 has a text, 20 and 23 have none. All three still beep and show a box with the same
    // caption and icon.
    r.ShowAdjustMessage(21);
    r.ShowAdjustMessage(20);
    r.ShowAdjustMessage(23);
    ASSERT_EQ(boxes.Boxes().size(), 3u);
    EXPECT_EQ(boxes.Boxes()[0].text,
              "Minimum sample interval 0.001 V with automatic sensitivity. Automatically changed to 0.001 V.");
    for (const ShownBox& b : boxes.Boxes()) {
        EXPECT_TRUE(b.beeped);
        EXPECT_EQ(b.caption, "Warning");
        EXPECT_EQ(b.icon, platform::MbIcon::Warning);
    }
    EXPECT_EQ(boxes.Boxes()[1].text, "");
    EXPECT_EQ(boxes.Boxes()[2].text, "");
}

TEST_F(ToyRecord, StepPointsBoundedByTheDataLengthWithoutABeep)
{
    struct Case {
        // The largest number of points allowed. The interval is doubled until the run time divided
        // by it fits: 600 / 0.002 = 300000 is over 262144, 600 / 0.004 = 150000 is not.
        int dataLength;
        int fast;
        float interval;
        float expected;
        bool warned;
    };
    // Six steps of 100 s, one cycle: 600 s of data.
    const Case cases[] = {
        {262144, 0, 0.002f, 0.004f, true}, // 300000 points do not fit; 150000 do
        {262144 << 2, 0, 0.002f, 0.002f, false},
        {262144, 1, 0.0005f, 0.004f, true},                   // 0.0005, 0.001, 0.002 too many, 0.004 fits
        {262144 << 3, 1, 0.0001f, float(0.002 / 6.0), false}, // raised to the fast port's shortest
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dataLength);
        RecordingHost boxes;
        CParamToy r;
        // Only the cycle count and the interval are set, so the 600 s rest on the record's default
        // steps.
        r.m_iTechnique = CParamToy::kStepsTechnique;
        r.m_fCycles = 1.0f;
        r.m_fSampleInterval = c.interval;
        ParamCheckEnvironment env;
        env.dataLength = c.dataLength;
        env.fastComPort = c.fast;
        r.CheckParameters(env);
        EXPECT_FLOAT_EQ(r.m_fSampleInterval, c.expected);
        // One box however many doublings were needed: 0.0005 to 0.004 takes three. Raising the
        // interval to the fast port's shortest gives no box, as 600 s then make about 1.8 million
        // points, under 262144 x 8 = 2097152.
        ASSERT_EQ(boxes.Boxes().size(), c.warned ? 1u : 0u);
        if (c.warned) {
            EXPECT_FALSE(boxes.Boxes()[0].beeped);
            EXPECT_EQ(boxes.Boxes()[0].caption, "Warning");
            EXPECT_EQ(boxes.Boxes()[0].text, "Too many data points. Automatically increase the sample interval.");
        }
    }
}

// A member the class does not have: the runner names it and opens nothing.
TEST_F(ToyRecord, UnknownMemberOpensNothing)
{
    TechniqueTable table;
    TechniqueCase c;
    c.id = TECH_TAFEL;
    c.className = "CTafelWk";
    // The record's side of the binding exists, so only the dialog's side can fail.
    c.bindings = {{"m_bNoSuchMember", "m_bAutoSens", BindKind::Same, 0, {}}};
    table.cases.push_back(c);
    CParamToy r;
    std::vector<std::string> notes;
    // The outcome is the same as for a user's Cancel; only the note tells the two apart.
    EXPECT_EQ(RunTechniqueTable(table, TECH_TAFEL, r.Fields(), CurrentRecordDialogRunner(), notes),
              EditOutcome::Cancelled);
    EXPECT_TRUE(host_.Dialogs().empty());
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("m_bNoSuchMember"), std::string::npos);
    c.className = "CNoSuchDialog";
    // The table holds a copy of the case, so the changed class name has to be put in again. The
    // bad binding is still there, yet the one note expected names the class.
    table.cases = {c};
    notes.clear();
    EXPECT_EQ(RunTechniqueTable(table, TECH_TAFEL, r.Fields(), CurrentRecordDialogRunner(), notes),
              EditOutcome::Cancelled);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("CNoSuchDialog"), std::string::npos);
}

TEST_F(ToyRecord, SeriesDialogOpensByItsCatalogue)
{
    CParamToy r;
    r.m_iTechnique = TECH_TAFEL;
    r.m_fScanRate = 0.001f;
    r.m_fSegments = 1.0f;
    r.m_fInitE = -0.2f;
    // OK without typing: the values must survive the way into the dialog and back unchanged.
    host_.QueueDialog(DialogScript(252).Ok());
    EXPECT_EQ(r.EditParameters(), 1);
    ASSERT_EQ(host_.Dialogs().size(), 1u);
    EXPECT_EQ(r.m_fInitE, -0.2f);
    EXPECT_EQ(r.m_fSegments, 1.0f);
    EXPECT_EQ(r.m_fCycles, 1.0f);
}

// Every technique dialog but the probe's opens by name; its members reach it by the names of
// its fields struct's table.
TEST_F(ToyRecord, EveryTechniqueDialogOpensByName)
{
    for (const TechniqueDialogEntry& e : TechniqueDialogCatalogue()) {
        const std::string name = e.className;
        // The search is case-sensitive, so "Secm" does not match "Sisecm", which needs its own
        // test.
        if (name.find("Secm") != std::string::npos || name.find("Pac") != std::string::npos ||
            name.find("Pxc") != std::string::npos || name.find("Spc") != std::string::npos ||
            name.find("Sisecm") != std::string::npos || name.find("Zccc") != std::string::npos || name == "CImpSnsLxA")
            continue;
        SCOPED_TRACE(name);
        host_.QueueDialog(DialogScript(e.templateId).Cancel());
        // One member that most of these dialogs share is enough to show that names reach the
        // dialog. Where it is missing the runner would leave a note, so those dialogs get an empty
        // bag.
        MemberBag bag{{"m_fQuietTime", {2.0}}};
        if (name == "CSmpl" || name == "CLvdt" || name == "CCpcsSmC" || name == "CCpcrSmC" || name == "CDdpaWkC" ||
            name == "CDpaWkC" || name == "CDpaSmC" || name == "CIpadWkC" || name == "COcptWkD" || name == "CTpaWkC" ||
            name == "CTpaSm02B" || name == "CActb")
            bag.clear(); // no quiet time in these
        std::vector<std::string> notes;
        EXPECT_EQ(CurrentRecordDialogRunner()(name, bag, notes), platform::IDCANCEL);
        // The streamed part is evaluated only on failure, when notes has an entry, so front() is
        // not called on an empty vector.
        EXPECT_TRUE(notes.empty()) << notes.front();
        ASSERT_FALSE(host_.Dialogs().empty());
        EXPECT_EQ(host_.Dialogs().back().templateId, e.templateId);
    }
}

TEST_F(ToyRecord, AmperometricScalesShownOneDown)
{
    CParamToy r;
    r.m_iTechnique = TECH_IT;
    r.m_iScalesDuringRun = 2;
    r.m_fRunTime = 3600.0f;
    host_.QueueDialog(DialogScript(644).Ok());
    EXPECT_EQ(r.EditParameters(), 1);
    // The shift on the way in must be undone on the way out; a shift in one direction only would
    // turn 2 into 1 or 3.
    EXPECT_EQ(r.m_iScalesDuringRun, 2);
    EXPECT_EQ(r.m_fRunTime, 3600.0f); // on the 1 ms grid: stays
}

} // namespace
} // namespace qrx
