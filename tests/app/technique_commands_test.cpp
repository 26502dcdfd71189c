// Setup > Technique and Setup > Parameters through the application's command routing, with
// the chooser's options in the profile and the scripted host answering the dialogs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "app/app_fixture.h"
#include "app/lb_app.h"
#include "app/main_frame.h"
#include "commands/command_ids.h"
#include "app/emulator_on_com1.h"
#include "emulator/emulator.h"
#include "platform/scripted/scripted_host.h"
#include "techniques/param_sm_d.h"
#include "techniques/technique_chooser.h"

namespace qrx {
namespace {

using platform::Dialog;
using platform::DialogScript;
using platform::MbResult;

// Executes the two Setup commands on a running application and checks the document's parameter
// set, the technique globals and the host's records of dialogs and message boxes. A test calls
// Start itself, after preparing any profile or emulator that start-up has to find, and queues
// dialog scripts and message answers in the order the command will ask for them. The parameter set
// is usually filled by hand first, with values chosen so that a reset, a limit or a lost field
// shows. The chooser's options are globals shared by all tests of the process, so the fixture
// clears them before and after each test.
constexpr int kChooserDialog = 263;
constexpr int kCvDialog = 821; // the document is two-channel: the second CV class
constexpr int kLsvDialog = 720;

class TechniqueCommands : public test::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // Has to precede Start: a leftover g_bShowOnStartup would open the chooser during
        // InitInstance, where most tests have no script for it.
        ResetChooserOptions();
        host_.Install();
    }
    void TearDown() override
    {
        app_.reset();
        ResetChooserOptions();
        ShellTest::TearDown();
    }
    // With all options at zero the chooser opens only on command, confirming the same technique
    // ends there, and OK in a parameter dialog brings no run prompt.
    static void ResetChooserOptions()
    {
        g_bAlwaysShowParams = g_nDefaultTechnique = g_bRunNow = 0;
        g_bShowOnNewDocument = g_bShowOnStartup = g_bViewAsTree = 0;
        g_categoryState.clear();
    }
    // EXPECT is used because the ASSERT macros return without a value and so cannot stand in a
    // function that returns a reference.
    CLbApp& Start()
    {
        app_ = std::make_unique<CLbApp>();
        EXPECT_TRUE(app_->InitInstance({}));
        return *app_;
    }
    platform::MainFrame& Frame() { return app_->MainFrame()->Frame(); }
    // Looks up the active document at each call, so it follows a change of document; it must not
    // be called before Start.
    CLbDoc& Doc() { return *app_->GetActiveLbDoc(); }
    // Counts over all dialogs recorded since the last ClearRecords, so a test with several
    // commands sees the running total.
    int DialogsShown(int templateId) const
    {
        int n = 0;
        for (const auto& d : host_.Dialogs()) n += d.templateId == templateId ? 1 : 0;
        return n;
    }

    // Declared before app_ and so destroyed after it: the application never outlives the host that
    // answers it.
    platform::ScriptedHost host_;
    std::unique_ptr<CLbApp> app_;
};

TEST_F(TechniqueCommands, BothCommandsAreEnabledWhileIdleAndGreyWhileRunning)
{
    Start();
    EXPECT_TRUE(Frame().CommandState(ID_TECHNIQUE).Enabled());
    EXPECT_TRUE(Frame().CommandState(ID_PARAMETERS).Enabled());
    // Only the flag is raised, no run takes place; it is lowered again at the end so that the
    // application does not close with a document that seems to be running.
    Doc().m_bRunning = 1;
    EXPECT_FALSE(Frame().CommandState(ID_TECHNIQUE).Enabled());
    EXPECT_FALSE(Frame().CommandState(ID_PARAMETERS).Enabled());
    Doc().m_bRunning = 0;
}

TEST_F(TechniqueCommands, PickingCvSwitchesTheTechniqueResetsAndOpensItsParameters)
{
    Start();
    ParamSet& p = Doc().m_presentParams;
    // Written straight into the set, past the chooser. The 7 segments are a marker that only the
    // reset to the new technique's defaults can turn into 2.
    p.m_nTechnique = TECH_LSV;
    p.m_fSegments = 7;
    p.m_fHighE = 0.3f;
    // The check runs before the selection: row 1, the present LSV, must be preselected, and only
    // then is row 0 picked.
    host_.QueueDialog(DialogScript(kChooserDialog)
                          .Do([](Dialog& d) { EXPECT_EQ(d.Item(kIdChooserList).GetCurSel(), 1); })
                          .Select(kIdChooserList, 0)
                          .Ok());
    // Cancelled on purpose: the technique and its defaults must hold all the same, since the
    // switch takes effect with the chooser's OK and not with that of the parameter dialog.
    host_.QueueDialog(DialogScript(kCvDialog).Cancel());
    ASSERT_TRUE(Frame().ExecuteCommand(ID_TECHNIQUE));
    EXPECT_EQ(p.m_nTechnique, TECH_CV);
    EXPECT_EQ(g_nCurrentTechnique, TECH_CV);
    EXPECT_EQ(Doc().m_strTechAbbrev, "CV");
    EXPECT_EQ(Doc().m_strTechName, "Cyclic Voltammetry");
    EXPECT_FLOAT_EQ(p.m_fSegments, 2.0f); // the defaults of a new CV
    EXPECT_EQ(DialogsShown(kCvDialog), 1);
    EXPECT_EQ(Frame().PaneText(1), "CV       3-Electrode");
}

TEST_F(TechniqueCommands, TheSameChoiceEndsUnlessParametersAreAlwaysConfirmed)
{
    Start();
    ParamSet& p = Doc().m_presentParams;
    p.m_fHighE = 0.3f;
    // Serves as a trace of how far the command went: it stays 1 when the unchanged choice ends the
    // command and becomes 0 when the command goes on to the parameters.
    p.m_bStripping = 1;
    // No row is selected in the script, so OK confirms the technique already set.
    host_.QueueDialog(DialogScript(kChooserDialog).Ok());
    Frame().ExecuteCommand(ID_TECHNIQUE);
    EXPECT_EQ(DialogsShown(kCvDialog), 0);
    EXPECT_EQ(p.m_bStripping, 1);

    g_bAlwaysShowParams = 1;
    Doc().m_bTitlePending = 1;
    Doc().m_strTitleText = "run1.bin";
    host_.QueueDialog(DialogScript(kChooserDialog).Ok());
    host_.QueueDialog(DialogScript(kCvDialog).Cancel());
    Frame().ExecuteCommand(ID_TECHNIQUE);
    EXPECT_EQ(DialogsShown(kCvDialog), 1);
    EXPECT_EQ(p.m_bStripping, 0);
    EXPECT_FLOAT_EQ(p.m_fHighE, 0.3f);       // no reset
    EXPECT_EQ(Doc().GetTitle(), "run1.bin"); // data loaded from a file name the document
    EXPECT_EQ(Doc().m_bTitlePending, 0);
}

TEST_F(TechniqueCommands, TheOverrideWarningComesFirstAndItsCancelChangesNothing)
{
    Start();
    g_appSettings.g_bOverrideWarning = 1;
    // The warning is tested with unsaved data and its option on.
    Doc().m_bDataSaved = 0;
    // A copy of the whole set, so that the comparison at the end covers every field that its
    // operator== looks at.
    const ParamSet before = Doc().m_presentParams;
    host_.AnswerMessageBox(MbResult::Cancel);
    Frame().ExecuteCommand(ID_TECHNIQUE);
    EXPECT_EQ(host_.LastMessageText(), "Present data will be lost if a different technique is selected!");
    EXPECT_EQ(DialogsShown(kChooserDialog), 0);
    EXPECT_TRUE(Doc().m_presentParams == before);
}

TEST_F(TechniqueCommands, ParametersOpenWithThePresentValuesAndOkCopiesBackChecked)
{
    Start();
    ParamSet& p = Doc().m_presentParams;
    p.m_fHighE = 0.7f;
    p.m_fLowE = -0.4f;
    p.m_fInitE = 0.0f;
    p.m_fFinalE = 0.0f;
    p.m_fScanRate = 0.1f;
    p.m_fSampleInterval = 0.001f;
    p.m_nSensIndex = 5;
    host_.QueueDialog(DialogScript(kCvDialog)
                          .Do([](Dialog& d) {
                              // Control 149 holds m_fHighE, 150 m_fLowE and 321 the sensitivity
                              // list; 128, typed below, is the number of segments.
                              EXPECT_EQ(d.GetItemText(149), "0.7");
                              EXPECT_EQ(d.GetItemText(150), "-0.4");
                              EXPECT_EQ(d.Item(321).GetCurSel(), 5);
                          })
                          .SetText(149, "0.9")
                          .SetText(128, "6")
                          .Select(321, 2)
                          .Ok());
    Frame().ExecuteCommand(ID_PARAMETERS);
    EXPECT_FLOAT_EQ(p.m_fHighE, 0.9f);
    EXPECT_FLOAT_EQ(p.m_fSegments, 6.0f);
    // One typed number goes to both segment fields.
    EXPECT_FLOAT_EQ(p.m_fSegments2, 6.0f);
    EXPECT_EQ(p.m_nSensIndex, 2);
    // The sensitivity value was never typed: it follows from the list index, here 2 for 1e-3.
    EXPECT_FLOAT_EQ(p.m_fSensitivity, 1e-3f);

    // Cancel leaves the present set as it was.
    const ParamSet before = p;
    // The typed 0.1 differs from the 0.9 now in the set, so a copy made in spite of Cancel would
    // show.
    host_.QueueDialog(DialogScript(kCvDialog).SetText(149, "0.1").Cancel());
    Frame().ExecuteCommand(ID_PARAMETERS);
    EXPECT_TRUE(p == before);
}

TEST_F(TechniqueCommands, CancelKeepsThePreDialogAutoSensitivityRule)
{
    Start();
    ParamSet& p = Doc().m_presentParams;
    p.m_fScanRate = 1.0f;
    p.m_fSampleInterval = 0.001f;
    // Switched on although the scan rate of 1 does not allow it. The box is already clear when the
    // dialog opens and the flag stays 0 after Cancel, so the rule acts on the document's own set
    // before the dialog is shown.
    p.m_bAutoSensitivity = 1;
    host_.QueueDialog(DialogScript(kCvDialog).Do([](Dialog& d) { EXPECT_EQ(d.Item(523).GetCheck(), 0); }).Cancel());
    Frame().ExecuteCommand(ID_PARAMETERS);
    EXPECT_EQ(p.m_bAutoSensitivity, 0);
}

TEST_F(TechniqueCommands, TheRecordCopyIsLosslessAndReversesThePointsPerDecadeBands)
{
    Start();
    CLbDoc& doc = Doc();
    ParamSet& p = doc.m_presentParams;
    // Each band gets a number of its own, 100 to 110, so that a band copied to the wrong place is
    // seen.
    for (int b = 0; b < 11; ++b) {
        p.m_nImpPointsPerDecade[b] = 100 + b;
        p.m_fCycles[b] = 0.5f * float(b);
        doc.m_nImpBandSens[b] = b % 4;
    }
    for (int i = 0; i < 6; ++i) {
        p.m_fStepE[i] = 0.1f * float(i);
        p.m_fSegInitE[i] = -0.1f * float(i);
        p.m_fSegScanRate[i] = 1.0f + float(i);
    }
    p.m_fE2Diff = 0.05f;
    // Different values for the two segment fields tell their targets apart: 3 must arrive in the
    // record's m_fSegments and 4 in its m_fCycles.
    p.m_fSegments = 3;
    p.m_fSegments2 = 4;
    p.m_bFinalE = 1;
    p.m_bElectrodeOn[1] = 1;
    p.m_bElectrodeScan[0] = 1;
    p.m_nSwitchBy = 1;
    doc.m_bOpenCircuit2 = 1;
    doc.m_fXTilt = 0.25f;

    CParamSmD record;
    doc.LoadParamRecord(record);
    // The order is reversed in only one part: document bands 0 and 5 land in slots 10 and 5,
    // running backwards, while bands 6 and 10 land in slots 0 and 4, running forwards.
    EXPECT_EQ(record.m_nPointsPerDecade[10], 100); // document band 0: 100 k-1 M Hz
    EXPECT_EQ(record.m_nPointsPerDecade[5], 105);
    EXPECT_EQ(record.m_nPointsPerDecade[0], 106);
    EXPECT_EQ(record.m_nPointsPerDecade[4], 110);
    EXPECT_FLOAT_EQ(record.m_fDiffE, 0.05f);
    EXPECT_FLOAT_EQ(record.m_fSegments, 3);
    EXPECT_FLOAT_EQ(record.m_fCycles, 4);
    // Comes from m_fSegInitE[2], set above to -0.1 * 2.
    EXPECT_FLOAT_EQ(record.m_fStepE2[2], -0.2f);
    EXPECT_EQ(record.m_bEnableFinalE, 1);
    EXPECT_EQ(record.m_bE2On, 1);
    EXPECT_EQ(record.m_bE2Scan, 1);
    EXPECT_EQ(record.m_nSwitchPriority, 1);
    EXPECT_EQ(record.m_bTwoChannel, 1);
    EXPECT_EQ(record.m_nModel, doc.m_nModel);

    const float tilt = doc.m_fXTilt;
    // The set and the two document members are cleared first, so whatever is found after
    // StoreParamRecord came out of the record.
    p = ParamSet();
    doc.m_fXTilt = 0;
    doc.m_bOpenCircuit2 = 0;
    doc.StoreParamRecord(record);
    EXPECT_TRUE(p.m_nImpPointsPerDecade[0] == 100 && p.m_nImpPointsPerDecade[10] == 110);
    EXPECT_FLOAT_EQ(doc.m_fXTilt, tilt);
    EXPECT_EQ(doc.m_bOpenCircuit2, 1);
    // Every mapped field comes back; the fields no record holds stay cleared.
    CParamSmD again;
    // Loading a second record from the restored document and comparing it with the first also
    // covers the fields not checked by name. The cast to ParamSmFields limits the byte comparison
    // to the plain fields and leaves out the rest of the CParamSmD object.
    doc.LoadParamRecord(again);
    EXPECT_EQ(std::memcmp(static_cast<const ParamSmFields*>(&again), static_cast<const ParamSmFields*>(&record),
                          sizeof(ParamSmFields)),
              0);
}

TEST_F(TechniqueCommands, TheRunPromptFollowsOkOnly)
{
    Start();
    g_bRunNow = 1;
    int runs = 0;
    Doc().m_runExperiment = [&runs] { ++runs; };
    host_.QueueDialog(DialogScript(kCvDialog).Cancel());
    Frame().ExecuteCommand(ID_PARAMETERS);
    EXPECT_TRUE(host_.MessageBoxes().empty());

    host_.QueueDialog(DialogScript(kCvDialog).Ok());
    host_.AnswerMessageBox(MbResult::Yes);
    Frame().ExecuteCommand(ID_PARAMETERS);
    ASSERT_FALSE(host_.MessageBoxes().empty());
    EXPECT_EQ(host_.LastMessageText(), kRunNowPrompt);
    EXPECT_EQ(runs, 1);
}

// Without a stand-in: Yes asks the document for a run, and while it is requested the run
// controls are on and Run Experiment stays on (a second one skips a waiting stage).
TEST_F(TechniqueCommands, YesToTheRunPromptRequestsARun)
{
    Start();
    g_bRunNow = 1;
    host_.QueueDialog(DialogScript(kCvDialog).Ok());
    host_.AnswerMessageBox(MbResult::Yes);
    Frame().ExecuteCommand(ID_PARAMETERS);
    EXPECT_EQ(Doc().m_bRunning, 1);
    // The run is requested but has not begun, a state in which Run Experiment must remain
    // available.
    EXPECT_EQ(Doc().m_bRunStarted, 0);
    EXPECT_EQ(g_bRunning, 1);
    EXPECT_TRUE(Frame().CommandState(ID_STOP_RUN).Enabled());
    EXPECT_TRUE(Frame().CommandState(ID_PAUSE_RESUME).Enabled());
    EXPECT_TRUE(Frame().CommandState(ID_RUN_EXPERIMENT).Enabled());
    // The request is withdrawn by hand in both places, because ResetChooserOptions does not touch
    // g_bRunning and the global would stay set for the next test.
    Doc().m_bRunning = 0;
    g_bRunning = 0;
}

// Setup > Parameters opens the dialog of every pulse, step and galvanostatic technique, one- or
// two-channel as the document is, and OK closes it and keeps the values typed.
TEST_F(TechniqueCommands, ParametersOpensTheDialogOfEachTechnique)
{
    // The dialog depends on technique and channel together: TECH_DPV opens 640 for one channel and
    // 659 for two.
    struct Case {
        TechniqueId technique;
        int twoChannel;
        int templateId;
    };
    const Case cases[] = {
        {TECH_DPV, 0, 640},  {TECH_DPV, 1, 659},  {TECH_NPV, 0, 648},   {TECH_NPV, 1, 657},  {TECH_SWV, 0, 652},
        {TECH_SWV, 1, 653},  {TECH_DNPV, 1, 638}, {TECH_CA, 0, 632},    {TECH_CA, 1, 634},   {TECH_CC, 1, 633},
        {TECH_BE, 1, 725},   {TECH_SSF, 1, 343},  {TECH_STEP, 1, 651},  {TECH_CP, 1, 713},   {TECH_PSA, 1, 517},
        {TECH_CPCR, 1, 712}, {TECH_OCPT, 1, 832}, {TECH_ISTEP, 1, 714}, {TECH_SMPL, 1, 728}, {TECH_LVDT, 1, 780},
    };
    Start();
    for (const Case& c : cases) {
        Doc().m_presentParams.m_nTechnique = c.technique;
        Doc().m_bHasSecondChannel = c.twoChannel;
        // Clears the records of the previous case, so that exactly one dialog is expected and
        // index 0 is the one just shown.
        host_.ClearRecords();
        host_.QueueDialog(DialogScript(c.templateId)
                              .Do([](Dialog& d) {
                                  // Every field that has a range gets one of its own limits,
                                  // integers the lower and other numbers the upper, so that the
                                  // range checks accept OK in any of these dialogs without a list
                                  // of their controls.
                                  for (const platform::Binding& b : d.GetBindings().List())
                                      if (b.HasRange())
                                          d.SetItemText(b.controlId, b.kind == platform::BindKind::Int
                                                                         ? std::to_string(int(*b.min))
                                                                         : std::to_string(*b.max));
                              })
                              .Ok());
        Frame().ExecuteCommand(ID_PARAMETERS);
        ASSERT_EQ(host_.Dialogs().size(), 1u) << c.technique;
        EXPECT_EQ(host_.Dialogs()[0].templateId, c.templateId) << c.technique;
        // The last message is printed on failure because a refused OK usually explains itself in a
        // message box.
        EXPECT_EQ(host_.Dialogs()[0].result, platform::IDOK) << c.technique << " " << host_.LastMessageText();
    }
    // What was typed reached the document: the last quiet time typed, its maximum.
    EXPECT_FLOAT_EQ(Doc().m_presentParams.m_fQuietTime, 100000.0f);
}

TEST_F(TechniqueCommands, ChronopotentiometryCurrentsAreHeldWithoutABooster)
{
    Start();
    ParamSet& p = Doc().m_presentParams;
    p.m_nTechnique = 43; // becomes chronopotentiometry; its dialog is left unanswered (Cancel)
    p.m_fCurrent = 0.3f;
    p.m_fCurrent2 = -1.0f;
    Frame().ExecuteCommand(ID_PARAMETERS);
    EXPECT_EQ(p.m_nTechnique, TECH_CP);
    // Both currents are held to a magnitude of 0.25 with their sign kept: 0.3 becomes 0.25 and
    // -1.0 becomes -0.25. As the dialog was cancelled, the limit must act on the document's set
    // itself.
    EXPECT_FLOAT_EQ(p.m_fCurrent, 0.25f);
    EXPECT_FLOAT_EQ(p.m_fCurrent2, -0.25f);
}

TEST_F(TechniqueCommands, ABoosterThatAnswersKeepsTheCurrents)
{
    emulator::EmulatorOptions options;
    options.model = "Sm00";
    emulator::Emulator emu(options);
    // Connected before Start, so that the instrument is already there when the application comes
    // up.
    ASSERT_TRUE(test::StartEmulatorOnCom1(emu, Path("qrx.ini"), clock_));
    emu.WithInstrument([](emulator::Instrument& i) { return i.State().hardwareOption = 3; }); // the booster
    Start();
    Doc().m_nModel = kModelNumberSm00;
    ParamSet& p = Doc().m_presentParams;
    p.m_nTechnique = 43;
    p.m_fCurrent = 0.3f;
    Frame().ExecuteCommand(ID_PARAMETERS);
    EXPECT_EQ(p.m_nTechnique, TECH_CP);
    // Above the 0.25 that applies without a booster, and still unchanged.
    EXPECT_FLOAT_EQ(p.m_fCurrent, 0.3f);
    // The same 3 that was put into the emulated instrument, which shows that the state was read
    // from it.
    EXPECT_EQ(Doc().m_nAccessoryState, 3);
    // The application is closed while the emulator still answers; the reset in TearDown then finds
    // an empty pointer and does nothing.
    app_.reset();
    emu.Stop();
}

// Ids without a dialog of their own, or outside the catalogue, reach Setup > Parameters from
// damaged files and macros: the invalid-id message, then the run prompt as after OK. 43 is
// taken as chronopotentiometry and opens its dialog.
TEST_F(TechniqueCommands, ParametersOfTechniquesWithoutADialog)
{
    Start();
    g_bRunNow = 1;
    int runs = 0;
    Doc().m_runExperiment = [&runs] { ++runs; };
    ParamSet& p = Doc().m_presentParams;
    // 65537 is 0x10001, whose low 16 bits are 1: an id cut to 16 bits would pass for another one,
    // so the message and the set must both show it whole.
    for (TechniqueId id : {30, 31, 35, 36, -1, 45, 65537}) {
        SCOPED_TRACE(id);
        p.m_nTechnique = id;
        p.m_nSensIndex = -1; // no sensitivity chosen: the value stays
        p.m_fSensitivity = 2e-6f;
        host_.ClearRecords();
        // The answers are taken in order: Ok goes to the invalid-id message, No to the run prompt.
        host_.AnswerMessageBox(MbResult::Ok);
        host_.AnswerMessageBox(MbResult::No);
        Frame().ExecuteCommand(ID_PARAMETERS);
        EXPECT_TRUE(host_.Dialogs().empty());
        ASSERT_EQ(host_.MessageBoxes().size(), 2u);
        // rfind with position 0 succeeds only at the start, so this tests the prefix and leaves
        // the text after the blank line open.
        EXPECT_EQ(
            host_.MessageBoxes()[0].request.text.rfind("Invalid technique ID = " + std::to_string(id) + ".\n\n", 0),
            0u);
        EXPECT_EQ(host_.MessageBoxes()[1].request.text, kRunNowPrompt);
        EXPECT_EQ(p.m_nTechnique, id);
        EXPECT_FLOAT_EQ(p.m_fSensitivity, 2e-6f);
    }
    EXPECT_EQ(runs, 0);

    p.m_nTechnique = 43;
    host_.ClearRecords();
    // 713 is the two-channel chronopotentiometry dialog, as in the table of the test above.
    host_.QueueDialog(DialogScript(713)
                          .Do([](Dialog& d) {
                              // Values every field accepts; currents within the limit.
                              for (const platform::Binding& b : d.GetBindings().List())
                                  if (b.HasRange())
                                      d.SetItemText(b.controlId, b.kind == platform::BindKind::Int
                                                                     ? std::to_string(int(*b.min))
                                                                     : std::to_string(std::clamp(0.1, *b.min, *b.max)));
                          })
                          .Ok());
    host_.AnswerMessageBox(MbResult::Yes);
    Frame().ExecuteCommand(ID_PARAMETERS);
    // The id in the set itself is rewritten from 43, not merely the choice of dialog.
    EXPECT_EQ(p.m_nTechnique, TECH_CP);
    EXPECT_EQ(DialogsShown(713), 1);
    EXPECT_EQ(host_.LastMessageText(), kRunNowPrompt);
    // The first and only run: the seven invalid ids were all answered with No.
    EXPECT_EQ(runs, 1);
}

// The 3-D impedance plot is wanted only for the impedance technique with plot kind 4;
// a new technique resets the plot kind, so only a confirmed impedance choice keeps it.
TEST_F(TechniqueCommands, TheImpedancePlotIsWantedOnlyForImpedanceInItsMode)
{
    Start();
    // Row of the impedance technique in the chooser list, confirmed by the TECH_IMP found after
    // selecting it.
    constexpr int kImpRow = 22;
    // Needed for the first two parts: without it, confirming the technique already set would end
    // the command early.
    g_bAlwaysShowParams = 1;
    CLbDoc& doc = Doc();
    ParamSet& p = doc.m_presentParams;
    p.m_nTechnique = TECH_IMP;
    doc.m_nPlotKind = 4;
    host_.QueueDialog(DialogScript(kChooserDialog).Ok());
    Frame().ExecuteCommand(ID_TECHNIQUE);
    EXPECT_EQ(doc.m_bVtkZplotActive, 1);

    // The flag is still 1 from the first part, so this shows that it is taken back as well as set.
    doc.m_nPlotKind = 3;
    host_.QueueDialog(DialogScript(kChooserDialog).Ok());
    Frame().ExecuteCommand(ID_TECHNIQUE);
    EXPECT_EQ(doc.m_bVtkZplotActive, 0);

    // Switching to impedance from another technique resets the plot kind.
    p.m_nTechnique = TECH_CV;
    // Plot kind 4 is set under CV; the switch resets it to 0, and so the flag stays off although
    // impedance was chosen.
    doc.m_nPlotKind = 4;
    host_.QueueDialog(DialogScript(kChooserDialog).Select(kIdChooserList, kImpRow).Ok());
    Frame().ExecuteCommand(ID_TECHNIQUE);
    EXPECT_EQ(p.m_nTechnique, TECH_IMP);
    EXPECT_EQ(doc.m_nPlotKind, 0);
    EXPECT_EQ(doc.m_bVtkZplotActive, 0);
}

TEST_F(TechniqueCommands, ChooserOptionsComeFromTheProfileAndGoBackAtExit)
{
    {
        // The scope ends the life of this profile object before the application opens the same
        // file.
        platform::Profile ini(Path("qrx.ini"));
        ini.WriteProfileInt("CMWk60", "ShowOnNewDocument", 1);
        ini.WriteProfileInt("CMWk60", "ShowOnStartup", 1);
        // Stored as 0 so that the box ticked later in a cancelled chooser can be told from a
        // stored choice.
        ini.WriteProfileInt("CMWk60", "RunNow", 0);
    }
    // Makes the application read the file rather than values kept in memory.
    platform::Profile::ClearCache();
    // At start-up the chooser opens on the first document.
    host_.QueueDialog(DialogScript(kChooserDialog).Select(kIdChooserList, 1).Ok());
    // Both scripts are queued before Start, because the chooser and the LSV parameter dialog open
    // within it.
    host_.QueueDialog(DialogScript(kLsvDialog).Cancel());
    Start();
    EXPECT_EQ(DialogsShown(kChooserDialog), 1);
    EXPECT_EQ(Doc().m_presentParams.m_nTechnique, TECH_LSV);

    // File New opens it on the new document as well.
    host_.QueueDialog(DialogScript(kChooserDialog).Check(kIdRunNow, 1).Cancel());
    Frame().ExecuteCommand(ID_FILE_NEW);
    // The total of both openings, one at start-up and one for the new document.
    EXPECT_EQ(DialogsShown(kChooserDialog), 2);
    EXPECT_EQ(app_->Documents().size(), 2u);

    // Changed directly in the global and absent from the profile written above, so finding it
    // later proves the write at exit.
    g_bViewAsTree = 1;
    ASSERT_TRUE(Frame().RequestClose());
    app_->ExitInstance();
    app_.reset();
    // Cleared again, so that the checks below see what reached the file.
    platform::Profile::ClearCache();
    platform::Profile ini(Path("qrx.ini"));
    // The default of -1 tells a missing key from a stored 0.
    EXPECT_EQ(ini.GetProfileInt("CMWk60", "ViewAsTree", -1), 1);
    EXPECT_EQ(ini.GetProfileInt("CMWk60", "ShowOnNewDocument", -1), 1);
    // The box was ticked, but the chooser was cancelled, so the option keeps its 0.
    EXPECT_EQ(ini.GetProfileInt("CMWk60", "RunNow", -1), 0);
}

} // namespace
} // namespace qrx
