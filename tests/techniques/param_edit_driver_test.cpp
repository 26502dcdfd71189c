/*
 * Drives the parameter editor end to end: a test fills a CParamSmD record, queues a scripted
 * dialog on a ScriptedHost, calls EditParameters and checks what came back in the record. The
 * script has to be queued before the call, because its steps play while EditParameters is running
 * the dialog. The checks fall into three stages: rules applied to the record before the dialog
 * opens, values shown in its controls, and values copied back and checked after OK. The host also
 * records dialogs and message boxes, which tests clear when they need to look at one call alone.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>

#include "platform/scripted/scripted_host.h"
#include "techniques/dialog_transcript.h"
#include "techniques/param_edit_driver.h"
#include "techniques/param_sm_d.h"

namespace qrx {
namespace {

using test::TypeMinimums;

using platform::Dialog;
using platform::DialogScript;
using platform::ScriptedHost;

// Shared setup for the tests: the scripted host stands in for the real user interface and the
// technique editor is registered for EditParameters to use. The registration is global, so
// TearDown resets it to null and no test leaves its editor behind for the next one.
class EditDriver : public ::testing::Test {
protected:
    void SetUp() override
    {
        host_.Install();
        InstallTechniqueParamEditor();
    }
    void TearDown() override { SetParamEditor(nullptr); }
    // Builds a CV record whose numbers are valid as they stand, so a test needs to change just the
    // fields it is about. At 0.1 scan rate and 0.001 sample interval it takes 0.1 / 0.001 = 100
    // points per second. The argument picks the one- or two-channel dialog.
    static CParamSmD CvRecord(int twoChannel)
    {
        CParamSmD r;
        r.m_nTechnique = TECH_CV;
        r.m_bTwoChannel = twoChannel;
        r.m_fInitE = 0.0f;
        r.m_fHighE = 0.5f;
        r.m_fLowE = -0.5f;
        r.m_fFinalE = 0.0f;
        r.m_fScanRate = 0.1f;
        r.m_fSampleInterval = 0.001f;
        r.m_nSensIndex = 5;
        return r;
    }
    ScriptedHost host_;
};

TEST_F(EditDriver, CvOpensWithTheRecordAndOkCopiesBackAndChecks)
{
    CParamSmD r = CvRecord(0);
    // A fractional segment count shows how the control gets its text: 2.9 appears as "2", so the
    // value is cut, not rounded to 3.
    r.m_fSegments = 2.9f;
    // The polarity is a float in the record but a list position in the dialog: 1.0 opens control
    // 436 on position 1.
    r.m_fInitPolarity = 1.0f;
    host_.QueueDialog(DialogScript(820)
                          .Do([](Dialog& d) {
                              EXPECT_EQ(d.GetItemText(128), "2");
                              EXPECT_EQ(d.GetItemText(149), "0.5");
                              EXPECT_EQ(d.Item(436).GetCurSel(), 1);
                              EXPECT_EQ(d.Item(321).GetCurSel(), 5);
                          })
                          .SetText(149, "0.8")
                          .SetText(128, "4")
                          .Select(321, 3)
                          .Ok());
    EXPECT_EQ(r.EditParameters(), 1);
    EXPECT_FLOAT_EQ(r.m_fHighE, 0.8f);
    EXPECT_FLOAT_EQ(r.m_fSegments, 4.0f);
    // Only the segments were typed, yet the cycles become 4 as well: after OK the two fields agree
    // for CV.
    EXPECT_FLOAT_EQ(r.m_fCycles, 4.0f);
    EXPECT_EQ(r.m_nSensIndex, 3);
    // The sensitivity is derived from the list position chosen: position 3 gives 1e-4, replacing
    // whatever value the record held before.
    EXPECT_FLOAT_EQ(r.m_fSensitivity, 1e-4f);
}

// Two kinds of change are told apart here. The auto sensitivity rule writes to the record before
// the dialog opens, so its effect is already visible in control 523 and outlasts Cancel. The typed
// 0.9 is dropped, and the segments stay 2.9 because cutting them to a whole number is done for
// display and not in the record.
TEST_F(EditDriver, CancelReturnsZeroAndKeepsOnlyThePreDialogAdjustment)
{
    CParamSmD r = CvRecord(0);
    r.m_fScanRate = 1.0f; // 1000 points per second: too fast for auto sensitivity
    r.m_bAutoSens = 1;
    r.m_fSegments = 2.9f;
    host_.QueueDialog(
        DialogScript(820).Do([](Dialog& d) { EXPECT_EQ(d.Item(523).GetCheck(), 0); }).SetText(149, "0.9").Cancel());
    EXPECT_EQ(r.EditParameters(), 0);
    EXPECT_EQ(r.m_bAutoSens, 0);
    EXPECT_FLOAT_EQ(r.m_fHighE, 0.5f);
    EXPECT_FLOAT_EQ(r.m_fSegments, 2.9f);

    // The counterpart at 0.01 / 0.001 = 10 points per second: the flag survives, which shows that
    // the rule depends on the rate and does not clear it for every record.
    CParamSmD slow = CvRecord(0);
    slow.m_fScanRate = 0.01f;
    slow.m_bAutoSens = 1;
    host_.QueueDialog(DialogScript(820).Cancel());
    slow.EditParameters();
    EXPECT_EQ(slow.m_bAutoSens, 1);
}

// Only OK takes the dialog's values: a dialog that ends any other way (one that could not be
// made ends with -1) leaves the record as the rules before it left it.
TEST_F(EditDriver, OnlyOkCopiesBack)
{
    // None of these equals IDOK, which is 1. The value 3 is a nonzero result, so a test for "not
    // zero" in place of "equals OK" would fail here.
    for (int result : {-1, 0, 3}) {
        SCOPED_TRACE(result);
        CParamSmD r = CvRecord(0);
        r.m_nSensIndex = 2;
        // This value is set independently of index 2, so converting the index to a sensitivity
        // would overwrite it and be noticed.
        r.m_fSensitivity = 5e-7f;
        // The text is typed before the dialog ends, so there is a real edit to discard in each
        // pass.
        host_.QueueDialog(DialogScript(820).SetText(149, "0.9").Do([result](Dialog& d) { d.EndDialog(result); }));
        EXPECT_EQ(r.EditParameters(), 0);
        EXPECT_FLOAT_EQ(r.m_fHighE, 0.5f);
        // Compared exactly, unlike the computed sensitivities elsewhere, because an untouched
        // float must keep its very value.
        EXPECT_EQ(r.m_fSensitivity, 5e-7f); // no index -> value, no check
    }
}

TEST_F(EditDriver, TwoChannelDialogsCarryElectrodeTwoAndTheSwapRule)
{
    // The same technique with the two-channel flag set opens template 821 instead of 820, which
    // adds the controls for the second electrode.
    CParamSmD r = CvRecord(1);
    r.m_fStepE[1] = 0.2f;
    r.m_bE2On = 1;
    r.m_nSensIndex2 = 6;
    host_.QueueDialog(DialogScript(821)
                          .Do([](Dialog& d) {
                              EXPECT_EQ(d.GetItemText(522), "0.2");
                              EXPECT_EQ(d.GetRadioIndex(201), 1);
                              EXPECT_EQ(d.Item(510).GetCurSel(), 6);
                          })
                          .SetText(137, "30")
                          .SetText(138, "0.064")
                          .Check(1063, 1)
                          .Click(204)
                          .Ok());
    EXPECT_EQ(r.EditParameters(), 1);
    // Electrode two was on when the dialog opened and is off after OK, while the differential scan
    // flag is set and the swap flag stays clear. The three flags are checked together as the
    // outcome of one set of edits.
    EXPECT_EQ(r.m_bSwapElectrodes, 0);
    EXPECT_EQ(r.m_bE2DiffScan, 1);
    EXPECT_EQ(r.m_bE2On, 0);

    // The second LSV class clears auto sensitivity above 5 points per second.
    CParamSmD lsv;
    lsv.m_nTechnique = TECH_LSV;
    lsv.m_bTwoChannel = 1;
    // 0.006 / 0.001 = 6 points per second, just above the limit of 5. The one-channel CV record
    // keeps auto sensitivity at 10, so the limit is not shared between the classes.
    lsv.m_fScanRate = 0.006f;
    lsv.m_fSampleInterval = 0.001f;
    lsv.m_bAutoSens = 1;
    // Cancel rules out the copy back, so the cleared flag can come only from the rule that runs
    // before the dialog.
    host_.QueueDialog(DialogScript(720).Cancel());
    EXPECT_EQ(lsv.EditParameters(), 0);
    EXPECT_EQ(lsv.m_bAutoSens, 0);
}

TEST_F(EditDriver, TechniquesWithoutADialog)
{
    // An id with no dialog: the message, then the check as after OK.
    CParamSmD r;
    r.m_nTechnique = TECH_SSTEP;
    // Index 4 and the value 0.5 disagree on purpose. The value ends as 1e-5, which shows that the
    // index was converted although no dialog was opened.
    r.m_nSensIndex = 4;
    r.m_fSensitivity = 0.5f;
    EXPECT_EQ(r.EditParameters(), 1);
    ASSERT_FALSE(host_.MessageBoxes().empty());
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // and more text may follow the blank line.
    EXPECT_EQ(host_.MessageBoxes().front().request.text.rfind("Invalid technique ID = 31.\n\n", 0), 0u);
    EXPECT_FLOAT_EQ(r.m_fSensitivity, 1e-5f);

    CParamSmD bad;
    bad.m_nTechnique = 12345;
    // Drops the message of the first record, so that front() below belongs to this call.
    host_.ClearRecords();
    EXPECT_EQ(bad.EditParameters(), 1);
    ASSERT_FALSE(host_.MessageBoxes().empty());
    EXPECT_EQ(host_.MessageBoxes().front().request.text.rfind("Invalid technique ID = 12345.", 0), 0u);

    // A probe technique on a model without probe dialogs: no message.
    CParamSmD probe;
    probe.m_nTechnique = TECH_SECM;
    constexpr int kModelInNoTable = 99999;
    probe.m_nModel = kModelInNoTable;
    host_.ClearRecords();
    EXPECT_EQ(probe.EditParameters(), 1);
    // Other messages are allowed, and so is an empty list; just the invalid technique text must
    // not appear.
    for (const auto& box : host_.MessageBoxes())
        EXPECT_EQ(box.request.text.find("Invalid technique"), std::string::npos);
    EXPECT_TRUE(host_.Dialogs().empty());
}

// Converting a NaN or an out-of-range float to int is undefined in C++, so WholeNumber has to
// handle these before the cast. It cuts toward zero (-2.9 gives -2, not -3), turns NaN into 0 and
// holds values that are too large at the limits of int.
TEST_F(EditDriver, WholeNumbersOfBadFloatsStayDefined)
{
    EXPECT_EQ(WholeNumber(2.9f), 2);
    EXPECT_EQ(WholeNumber(-2.9f), -2);
    EXPECT_EQ(WholeNumber(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(WholeNumber(1e30f), std::numeric_limits<int>::max());
    EXPECT_EQ(WholeNumber(-1e30f), std::numeric_limits<int>::min());

    // A record with a zero sample interval and a huge segment count opens and cancels.
    CParamSmD r;
    r.m_nTechnique = TECH_SCV;
    // Infinity does not fit an int, and a zero interval cannot serve as a divisor for points per
    // second. Opening the dialog has to cope with both before the user can correct them.
    r.m_fSegments = std::numeric_limits<float>::infinity();
    r.m_fSampleInterval = 0.0f;
    host_.QueueDialog(DialogScript(649).Cancel());
    EXPECT_EQ(r.EditParameters(), 0);
}

// Setup > Parameters opens the dialog of each technique, and OK writes the typed value into
// the record field that the control is bound to.
TEST_F(EditDriver, EachTechniqueOpensItsDialogAndOkWritesTheFieldBack)
{
    // One row of the table: the record to open, the dialog it must lead to, one control to type
    // into and the field that must receive the value. The field is read through a function, so
    // array elements and the integer point count fit the same float comparison.
    struct Case {
        TechniqueId technique;
        int twoChannel;
        int templateId;
        int control;
        const char* typed;
        std::function<float(const CParamSmD&)> field;
        float expected;
    };
    // A control number has a meaning only within its template. Control 1094 is the sample interval
    // in template 343 but m_fStepE2[0] in template 651, so a binding cannot be carried over from
    // one technique to another by number. The channel flag does not pick a different template for
    // every technique either: TECH_DNPV uses 638 for both settings.
    const Case cases[] = {
        {TECH_DPV, 0, 640, 154, "-0.05", [](const CParamSmD& r) { return r.m_fAmplitude; }, -0.05f},
        {TECH_DPV, 1, 659, 522, "0.3", [](const CParamSmD& r) { return r.m_fStepE[1]; }, 0.3f},
        {TECH_NPV, 0, 648, 156, "0.5", [](const CParamSmD& r) { return r.m_fPulsePeriod; }, 0.5f},
        {TECH_NPV, 1, 657, 139, "3", [](const CParamSmD& r) { return r.m_fQuietTime; }, 3.0f},
        {TECH_SWV, 0, 652, 157, "25", [](const CParamSmD& r) { return r.m_fFrequency; }, 25.0f},
        {TECH_SWV, 1, 653, 153, "0.002", [](const CParamSmD& r) { return r.m_fIncrE; }, 0.002f},
        {TECH_DNPV, 0, 638, 154, "0.05", [](const CParamSmD& r) { return r.m_fAmplitude; }, 0.05f},
        {TECH_DNPV, 1, 638, 139, "4", [](const CParamSmD& r) { return r.m_fQuietTime; }, 4.0f},
        {TECH_CA, 0, 632, 128, "7", [](const CParamSmD& r) { return r.m_fCycles; }, 7.0f},
        {TECH_CA, 1, 634, 522, "-0.4", [](const CParamSmD& r) { return r.m_fStepE[1]; }, -0.4f},
        {TECH_CC, 0, 633, 152, "0.3", [](const CParamSmD& r) { return r.m_fPulseWidth; }, 0.3f},
        {TECH_BE, 0, 725, 504, "12", [](const CParamSmD& r) { return r.m_fHoldTime; }, 12.0f},
        {TECH_BE, 0, 725, 1681, "600", [](const CParamSmD& r) { return r.m_fRunTime; }, 600.0f},
        {TECH_SSF, 0, 343, 1070, "0.1", [](const CParamSmD& r) { return r.m_fStepE2[0]; }, 0.1f},
        {TECH_SSF, 0, 343, 1091, "0.2", [](const CParamSmD& r) { return r.m_fStepTime2[5]; }, 0.2f},
        {TECH_SSF, 0, 343, 353, "0.3", [](const CParamSmD& r) { return r.m_fSweepRate[2]; }, 0.3f},
        {TECH_SSF, 0, 343, 1092, "0.4", [](const CParamSmD& r) { return r.m_fStepE[5]; }, 0.4f},
        {TECH_SSF, 0, 343, 1095, "0.02", [](const CParamSmD& r) { return r.m_fRunTime; }, 0.02f},
        {TECH_SSF, 0, 343, 1094, "0.002", [](const CParamSmD& r) { return r.m_fSampleInterval; }, 0.002f},
        {TECH_STEP, 0, 651, 1092, "0.6", [](const CParamSmD& r) { return r.m_fStepE[5]; }, 0.6f},
        {TECH_STEP, 0, 651, 1094, "0.7", [](const CParamSmD& r) { return r.m_fStepE2[0]; }, 0.7f},
        {TECH_STEP, 0, 651, 1106, "3", [](const CParamSmD& r) { return r.m_fStepTime2[5]; }, 3.0f},
        {TECH_STEP, 0, 651, 128, "4", [](const CParamSmD& r) { return r.m_fCycles; }, 4.0f},
        {TECH_CP, 0, 713, 1551, "5", [](const CParamSmD& r) { return r.m_fStepTime[3]; }, 5.0f},
        {TECH_CP, 0, 713, 128, "6", [](const CParamSmD& r) { return r.m_fCycles; }, 6.0f},
        {TECH_CPCR, 0, 712, 137, "0.01", [](const CParamSmD& r) { return r.m_fScanRate; }, 0.01f},
        {TECH_PSA, 0, 517, 458, "0.001", [](const CParamSmD& r) { return r.m_fCurrent; }, 0.001f},
        {TECH_OCPT, 0, 832, 158, "100", [](const CParamSmD& r) { return r.m_fRunTime; }, 100.0f},
        {TECH_ISTEP, 0, 714, 1105, "-0.001", [](const CParamSmD& r) { return r.m_fStepE2[5]; }, -0.001f},
        {TECH_ISTEP, 0, 714, 1072, "2", [](const CParamSmD& r) { return r.m_fStepTime[0]; }, 2.0f},
        {TECH_SMPL, 0, 728, 138, "0.0005", [](const CParamSmD& r) { return r.m_fTimeInterval; }, 0.0005f},
        {TECH_SMPL, 0, 728, 1530, "1024", [](const CParamSmD& r) { return float(r.m_nSmplPoints); }, 1024.0f},
        {TECH_LVDT, 0, 780, 156, "0.5", [](const CParamSmD& r) { return r.m_fPulsePeriod; }, 0.5f},
        // The Z probe control's run reads the sample interval: both intervals take control 138.
        {TECH_ZCCC, 0, 796, 138, "0.25", [](const CParamSmD& r) { return r.m_fTimeInterval; }, 0.25f},
        {TECH_ZCCC, 0, 796, 138, "0.25", [](const CParamSmD& r) { return r.m_fSampleInterval; }, 0.25f},
    };
    for (const Case& c : cases) {
        CParamSmD r;
        r.m_nTechnique = c.technique;
        r.m_bTwoChannel = c.twoChannel;
        // Without this the dialogs of earlier rows would add up and the count of one below would
        // fail from the second row on.
        host_.ClearRecords();
        // TypeMinimums goes first so that nothing it enters can replace the value under test,
        // which is the last one typed before OK.
        host_.QueueDialog(DialogScript(c.templateId).Do(TypeMinimums).SetText(c.control, c.typed).Ok());
        EXPECT_EQ(r.EditParameters(), 1) << c.technique;
        ASSERT_EQ(host_.Dialogs().size(), 1u) << c.technique;
        EXPECT_EQ(host_.Dialogs()[0].templateId, c.templateId) << c.technique;
        // A refused OK leaves the dialog open, so the recorded result proves that the values were
        // accepted. The last message is printed because it names the range that was broken.
        EXPECT_EQ(host_.Dialogs()[0].result, platform::IDOK) << c.technique << " " << host_.LastMessageText();
        EXPECT_FLOAT_EQ(c.field(r), c.expected) << c.technique << " control " << c.control;
    }
}

// Controls 203, 204 and 205 are one radio group that stands for two record flags: neither set
// opens on 203, recording is 204 and current control is 205. When both flags are set, as in the
// first record, current control wins. The choice writes both flags, so picking 204 leaves
// recording at 1 and clears current control.
TEST_F(EditDriver, ChronopotentiometryAuxiliaryRadioAndPriority)
{
    CParamSmD r;
    r.m_nTechnique = TECH_CP;
    r.m_bAuxRecording = 1;
    r.m_bAuxCurrentControl = 1;
    r.m_nSwitchPriority = 1;
    r.m_fSegments = 2.9f;
    r.m_fInitPolarity = 1.0f;
    host_.QueueDialog(DialogScript(713)
                          .Do([](Dialog& d) {
                              EXPECT_EQ(d.Item(205).GetCheck(), 1); // "Current Control"
                              EXPECT_EQ(d.GetRadioIndex(201), 1);
                              EXPECT_EQ(d.GetItemText(128), "2");
                              EXPECT_EQ(d.Item(377).GetCurSel(), 1);
                          })
                          .Do(TypeMinimums)
                          .Click(204) // "Ext Voltage"
                          .Click(201)
                          .Ok());
    EXPECT_EQ(r.EditParameters(), 1);
    EXPECT_EQ(r.m_bAuxRecording, 1);
    EXPECT_EQ(r.m_bAuxCurrentControl, 0);
    // The priority opened at position 1 of the group starting at 201; clicking 201 itself brings
    // it to 0.
    EXPECT_EQ(r.m_nSwitchPriority, 0);

    // Starts with neither flag set and picks 205: current control is set while recording stays 0,
    // so a user's choice does not bring back the state with both flags on.
    CParamSmD none;
    none.m_nTechnique = TECH_CP;
    host_.QueueDialog(
        DialogScript(713).Do([](Dialog& d) { EXPECT_EQ(d.GetRadioIndex(203), 0); }).Do(TypeMinimums).Click(205).Ok());
    EXPECT_EQ(none.EditParameters(), 1);
    EXPECT_EQ(none.m_bAuxRecording, 0);
    EXPECT_EQ(none.m_bAuxCurrentControl, 1);
}

// Fields that the record's check may adjust after OK, seen as the dialog opens.
TEST_F(EditDriver, DialogsOpenWithTheBoundFields)
{
    // This dialog is cancelled, so the two pulse widths are seen purely as loaded. Their different
    // values would expose controls 157 and 540 being bound the wrong way round.
    CParamSmD dnpv;
    dnpv.m_nTechnique = TECH_DNPV;
    dnpv.m_fPulseWidth = 0.07f;
    dnpv.m_fPulseWidth2 = 0.08f;
    dnpv.m_bOpenCircuit = 1;
    host_.QueueDialog(DialogScript(638)
                          .Do([](Dialog& d) {
                              EXPECT_EQ(d.GetItemText(157), "0.07");
                              EXPECT_EQ(d.GetItemText(540), "0.08");
                              EXPECT_EQ(d.Item(450).GetCheck(), 1);
                          })
                          .Cancel());
    EXPECT_EQ(dnpv.EditParameters(), 0);

    CParamSmD ca;
    ca.m_nTechnique = TECH_CA;
    ca.m_bTwoChannel = 1;
    ca.m_fSegments = 2.9f;
    // Scanning electrode two rules out a fixed potential for it, so control 522, which holds
    // m_fStepE[1] in this dialog, must open disabled.
    ca.m_bE2Scan = 1;
    ca.m_nSensIndex2 = 7;
    host_.QueueDialog(DialogScript(634)
                          .Do([](Dialog& d) {
                              EXPECT_EQ(d.GetItemText(128), "2");
                              EXPECT_EQ(d.Item(538).GetCheck(), 1);
                              EXPECT_FALSE(d.Item(522).IsEnabled());
                              EXPECT_EQ(d.Item(510).GetCurSel(), 7);
                          })
                          .Do(TypeMinimums)
                          .Ok());
    EXPECT_EQ(ca.EditParameters(), 1);
    // The dialog opened on 2 but the record ends at 1 after TypeMinimums, and the cycles follow
    // the segments as they do for CV.
    EXPECT_FLOAT_EQ(ca.m_fSegments, 1.0f);
    EXPECT_FLOAT_EQ(ca.m_fCycles, 1.0f);
    EXPECT_EQ(ca.m_bE2Scan, 1);
}

// The sign is removed in the record itself before the dialog opens, not just in the displayed
// text. That is why -0.002 has become 0.002 even though Cancel copies nothing back.
TEST_F(EditDriver, StrippingCurrentOpensAsItsMagnitudeAndStaysSoAfterCancel)
{
    CParamSmD r;
    r.m_nTechnique = TECH_PSA;
    r.m_fCurrent = -0.002f;
    host_.QueueDialog(DialogScript(517).Do([](Dialog& d) { EXPECT_EQ(d.GetItemText(458), "0.002"); }).Cancel());
    EXPECT_EQ(r.EditParameters(), 0);
    EXPECT_FLOAT_EQ(r.m_fCurrent, 0.002f);
}

TEST_F(EditDriver, ChronocoulometryChargeSensitivitiesAndStepTimes)
{
    CParamSmD cc;
    cc.m_nTechnique = TECH_CC;
    // Position 15 exists in the charge list and reads 1e-9 C/V. Index 16 below lies past the end,
    // so the list opens with no selection (-1) instead of picking a neighbouring entry.
    cc.m_nSensIndex = 15;
    host_.QueueDialog(
        DialogScript(633)
            .Do([](Dialog& d) { EXPECT_EQ(d.Item(321).GetItemText(d.Item(321).GetCurSel()), "1.e-9 C/V"); })
            .Do(TypeMinimums)
            .Ok());
    EXPECT_EQ(cc.EditParameters(), 1);
    EXPECT_EQ(cc.m_nSensIndex, 15);
    EXPECT_FLOAT_EQ(cc.m_fSensitivity, 1e-9f);

    CParamSmD beyond;
    beyond.m_nTechnique = TECH_CC;
    beyond.m_nSensIndex = 16;
    host_.QueueDialog(DialogScript(633).Do([](Dialog& d) { EXPECT_EQ(d.Item(321).GetCurSel(), -1); }).Cancel());
    EXPECT_EQ(beyond.EditParameters(), 0);

    // Multi-potential steps: the first step time may not be 0, the second may.
    CParamSmD step;
    step.m_nTechnique = TECH_STEP;
    host_.ClearRecords();
    // The script presses OK twice. The first is refused because control 1072 holds 0, and the
    // dialog stays open for the correction to 0.5; the second passes although control 1075 is 0.
    host_.QueueDialog(
        DialogScript(651).Do(TypeMinimums).SetText(1072, "0").Ok().SetText(1072, "0.5").SetText(1075, "0").Ok());
    EXPECT_EQ(step.EditParameters(), 1);
    ASSERT_FALSE(host_.MessageBoxes().empty());
    EXPECT_EQ(host_.MessageBoxes()[0].request.text, "Enter a number between 0.001 and 10000.");
    EXPECT_FLOAT_EQ(step.m_fStepTime[0], 0.5f);
    EXPECT_FLOAT_EQ(step.m_fStepTime[1], 0.0f);
}

// The sampling scheme's list position k is 10^-k A/V: position 0 is 1 A/V, and the position
// itself stays in the record for the run.
TEST_F(EditDriver, SamplingSchemeSensitivityFollowsItsOwnList)
{
    // The positions do not mean the same as in the other current lists: 1e-5 is position 5 here,
    // but index 4 in the test for techniques without a dialog. Sharing one conversion between them
    // would put the sensitivity off by a factor of ten.
    for (auto [position, amps] : {std::pair{0, 1.0f}, {5, 1e-5f}, {12, 1e-12f}}) {
        CParamSmD r;
        r.m_nTechnique = TECH_SMPL;
        host_.QueueDialog(DialogScript(728).Do(TypeMinimums).Select(321, position).Ok());
        EXPECT_EQ(r.EditParameters(), 1);
        EXPECT_EQ(r.m_nSensIndex, position);
        EXPECT_FLOAT_EQ(r.m_fSensitivity, amps) << position;
    }
}

// The four gain lists of the sampling scheme open on the record's gains and write them back
// by position (controls 1378, 1524, 1525, 1526 are gains 0..3).
TEST_F(EditDriver, SamplingSchemeGainsGoBothWays)
{
    CParamSmD r;
    r.m_nTechnique = TECH_SMPL;
    // Neighbouring gains differ, so a list bound to the next gain along would open on the wrong
    // position.
    r.m_nSmplGain = {1, 0, 1, 0};
    host_.QueueDialog(DialogScript(728)
                          .Do([](Dialog& d) {
                              EXPECT_EQ(d.Item(1378).GetCurSel(), 1);
                              EXPECT_EQ(d.Item(1524).GetCurSel(), 0);
                              EXPECT_EQ(d.Item(1525).GetCurSel(), 1);
                              EXPECT_EQ(d.Item(1526).GetCurSel(), 0);
                          })
                          .Do(TypeMinimums)
                          .Select(1378, 0)
                          .Select(1526, 1)
                          .Ok());
    EXPECT_EQ(r.EditParameters(), 1);
    // The first and last gains carry the new selections, while the middle two return as they were
    // opened: {1, 0, 1, 0} becomes {0, 0, 1, 1}.
    EXPECT_EQ(r.m_nSmplGain, (std::array<int, 4>{0, 0, 1, 1}));
}

} // namespace
} // namespace qrx
