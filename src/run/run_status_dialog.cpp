// The Run Status dialog and its command (see run_status_dialog.h).
#include "run/run_status_dialog.h"

#include "document/app_settings.h"
#include "document/ui_mode_flags.h"
#include "link/instr_command.h"
#include "platform/ui/command.h"
#include "run/run_executor.h"
#include "techniques/technique_id.h"

namespace qrx {

using namespace run_status_ids;
using platform::ControlKind;
using platform::MakeControl;

// Builds the dialog layout in memory, one add call per control. The order of the calls matters: a
// control with the group style starts a group, and the radio buttons after it without that style
// belong to it. A button's place in its group is the number stored for the choice, so reordering
// or inserting buttons changes the meaning of saved settings.
platform::DialogTemplate RunStatusTemplate()
{
    using K = ControlKind;
    platform::DialogTemplate t;
    t.id = kTemplateId;
    t.caption = "Run Status";
    t.width = 330;
    t.height = 250;
    auto& c = t.controls;
    const unsigned tab = platform::kStyleTabStop;
    const unsigned group = platform::kStyleGroup | platform::kStyleTabStop;
    // The style defaults to 0, which keeps the second and later radio buttons inside the group
    // that the first one opened.
    auto add = [&](int id, K kind, const char* caption, int x, int y, int w, int h, unsigned style = 0) {
        c.push_back(MakeControl(id, kind, caption, {x, y, w, h}, style));
    };
    add(kCheckConnection, K::CheckBox, "Chec&k Connection Before Run", 8, 8, 150, 10, group);
    add(kOcpAsInitE, K::CheckBox, "Use Open Circuit E as Init E", 8, 20, 150, 10, tab);
    add(kIrCompNextRun, K::CheckBox, "&iR Comp for Next Run", 8, 32, 150, 10, tab);
    add(kSmoothAfterRun, K::CheckBox, "S&mooth After Run", 8, 44, 150, 10, tab);
    add(kPurgeBetweenRuns, K::CheckBox, "&Purge Between Runs", 8, 56, 150, 10, tab);
    add(kStirBetweenRuns, K::CheckBox, "&Stir Between Runs", 8, 68, 150, 10, tab);
    add(kExternalTrigger, K::CheckBox, "External Trigger Run", 8, 80, 150, 10, tab);
    // Frames and plain labels take the id -1, because nothing binds to them or looks them up.
    add(-1, K::GroupBox, "Trigger Before or After Quiet Time", 8, 92, 150, 24);
    // Before is 0 and After is 1. On 0, CRunEngine::WaitForTrigger waits ahead of the quiet time;
    // on 1 it only sets a mode word and leaves the waiting to WaitForFirstData.
    add(kTriggerBefore, K::RadioButton, "Before", 14, 102, 60, 10, group);
    add(kTriggerAfter, K::RadioButton, "After", 80, 102, 60, 10);
    add(-1, K::GroupBox, "Abort Experiment at Level", 8, 120, 150, 84);
    // The six buttons give 0 to 5, the same numbers that CRunEngine::CheckAbortLevel switches on
    // and uses as an index into its message texts. For example, Charge is the fifth button, so it
    // stores 4 and selects the test on the charge.
    add(kAbortNo, K::RadioButton, "No", 14, 130, 80, 10, group);
    add(kAbortOverflow, K::RadioButton, "Current Overflow", 14, 142, 80, 10);
    add(kAbortCurrentAbove, K::RadioButton, "Current (A) >", 14, 154, 80, 10);
    add(kAbortCurrentBelow, K::RadioButton, "Current (A) <", 14, 166, 80, 10);
    add(kAbortCharge, K::RadioButton, "Charge (C) >", 14, 178, 80, 10);
    // This choice acts only in the techniques listed in AbortsOnSignalRate; in the others the
    // check leaves the run going.
    add(kAbortChange, K::RadioButton, "10s Change <", 14, 190, 80, 10);
    // The group style here also closes the radio group above, so the level fields are not part of
    // it.
    add(kLevelCurrentAbove, K::Edit, "", 96, 153, 56, 12, group);
    add(kLevelCurrentBelow, K::Edit, "", 96, 165, 56, 12, tab);
    add(kLevelCharge, K::Edit, "", 96, 177, 56, 12, tab);
    add(kLevelChange, K::Edit, "", 96, 189, 56, 12, tab);
    add(-1, K::Static, "SMDE &Drops Before Run ....", 8, 212, 100, 10);
    add(kDrops, K::Edit, "", 110, 210, 40, 12, group);
    add(kE2OffDuringQuiet, K::CheckBox, "E2 Off During Quiet Time", 8, 228, 150, 10, tab);
    add(-1, K::GroupBox, "Abort Quiet Time", 168, 8, 150, 48);
    // Both limits share the one level field below: 1 ends the quiet time when the current's
    // magnitude is above it, 2 when it is below.
    add(kQuietAbortNo, K::RadioButton, "No", 174, 18, 80, 10, group);
    add(kQuietAbortAbove, K::RadioButton, "Current (A) >", 174, 30, 80, 10);
    add(kQuietAbortBelow, K::RadioButton, "Current (A) <", 174, 42, 80, 10);
    add(kQuietLevel, K::Edit, "", 256, 35, 56, 12, group);
    add(-1, K::GroupBox, "Current Display during Quiet Time", 168, 60, 150, 24);
    // With No chosen, CRunEngine::QuietTime still switches to the numerical display if a
    // quiet-time abort is set, since that abort needs a measured current.
    add(kDisplayNo, K::RadioButton, "No", 174, 70, 40, 10, group);
    add(kDisplayNumerical, K::RadioButton, "Numerical", 216, 70, 48, 10);
    add(kDisplayGraphical, K::RadioButton, "Graphical", 266, 70, 48, 10);
    add(-1, K::GroupBox, "Current Bias", 168, 88, 150, 60);
    // After Quiet Time is the third button and so stores 2, the value QuietTime tests before it
    // measures and sets the bias.
    add(kBiasNo, K::RadioButton, "No", 174, 98, 80, 10, group);
    add(kBiasBeforeRun, K::RadioButton, "Before Run", 174, 110, 80, 10);
    add(kBiasAfterQuiet, K::RadioButton, "After Quiet Time", 174, 122, 80, 10);
    add(kBiasManual, K::RadioButton, "Manual (A):", 174, 134, 60, 10);
    add(kBiasCurrent, K::Edit, "", 240, 133, 70, 12, group);
    add(kE2On, K::CheckBox, "E2 On", 168, 154, 40, 10, group);
    add(-1, K::Static, "E2 (V):", 214, 155, 30, 10);
    add(kE2Value, K::Edit, "", 246, 153, 64, 12, tab);
    add(kRun, K::PushButton, "&Run", 168, 228, 44, 14, group);
    add(platform::IDOK, K::PushButton, "OK", 216, 228, 32, 14, platform::kStyleDefault | group);
    add(platform::IDCANCEL, K::PushButton, "Cancel", 252, 228, 32, 14, tab);
    add(platform::ID_HELP, K::PushButton, "Help", 288, 228, 30, 14, tab);
    // No run step applies a current bias before the run or a manual bias current yet: the two
    // choices are shown greyed, their values still kept.
    for (auto& ctl : c)
        if (ctl.id == kBiasBeforeRun || ctl.id == kBiasManual || ctl.id == kBiasCurrent) ctl.enabled = false;
    return t;
}

CRunStaSmC::CRunStaSmC() : platform::Dialog(RunStatusTemplate())
{
    // A radio group is bound through its first button alone. The smoothing and iR compensation
    // boxes are left out on purpose: they have a locked third state, which OnInitDialog and their
    // click handlers manage by hand.
    Bind()
        .Check(kCheckConnection, &m_bCheckConnection)
        .Check(kOcpAsInitE, &m_bOcpAsInitE)
        .Check(kPurgeBetweenRuns, &m_bPurgeBetweenRuns)
        .Check(kStirBetweenRuns, &m_bStirBetweenRuns)
        .Check(kExternalTrigger, &m_bExternalTrigger)
        .Radio(kTriggerBefore, &m_nTriggerTiming)
        .Radio(kAbortNo, &m_nAbortMode)
        .Float(kLevelCurrentAbove, &m_fCurrentAbove, 0.0f, 10.0f)
        .Float(kLevelCurrentBelow, &m_fCurrentBelow, 0.0f, 10.0f)
        .Float(kLevelCharge, &m_fCharge, 0.0f, 100000.0f)
        .Float(kLevelChange, &m_fChange, 0.0f, 1.0f)
        .Int(kDrops, &m_nDropCount, 0, 20)
        .Check(kE2OffDuringQuiet, &m_bE2OffDuringQuiet)
        .Radio(kQuietAbortNo, &m_nQuietAbortMode)
        .Float(kQuietLevel, &m_fQuietLevel, 0.0f, 0.25f)
        .Radio(kDisplayNo, &m_nLiveMode)
        .Radio(kBiasNo, &m_nIBiasMode)
        .Float(kBiasCurrent, &m_fIBiasManual, -1.0f, 1.0f)
        .Check(kE2On, &m_bHoldE2)
        .Float(kE2Value, &m_fE2Hold, -10.0f, 10.0f);
    OnCommand(kRun, [this] { OnRun(); });
    OnCommand(kIrCompNextRun, [this] { OnIrCompNextRun(); });
    OnCommand(kSmoothAfterRun, [this] { OnSmoothAfterRun(); });
}

bool CRunStaSmC::SmoothLocked() const { return m_nTechnique == TECH_BE; }
// Only automatic compensation without a valid test result locks the box; with automatic
// compensation off it can be ticked freely.
bool CRunStaSmC::IrCompLocked() const { return m_bIrCompAuto && !m_bIrTestValid; }

bool CRunStaSmC::OnInitDialog()
{
    // The base class runs first, so that the check states set below are applied to an initialised
    // dialog.
    const bool focus = Dialog::OnInitDialog();
    if (SmoothLocked()) {
        // The flag is cleared as well as the box locked, so accepting the dialog for this
        // technique also stores smoothing as off in the application settings.
        m_bSmoothAfterRun = 0;
        CheckItem(kSmoothAfterRun, 2);
    } else {
        CheckItem(kSmoothAfterRun, m_bSmoothAfterRun ? 1 : 0);
    }
    // Unlike smoothing, a locked box here leaves m_bIrCompNextRun as it was, so OK writes the
    // earlier choice back unchanged.
    CheckItem(kIrCompNextRun, IrCompLocked() ? 2 : (m_bIrCompNextRun ? 1 : 0));
    return focus;
}

void CRunStaSmC::OnSmoothAfterRun()
{
    if (SmoothLocked()) {
        m_bSmoothAfterRun = 0;
        CheckItem(kSmoothAfterRun, 2);
        return;
    }
    // The member, not the box, holds the truth: it is flipped first and the box is then drawn from
    // it.
    m_bSmoothAfterRun = m_bSmoothAfterRun ? 0 : 1;
    CheckItem(kSmoothAfterRun, m_bSmoothAfterRun);
}

void CRunStaSmC::OnIrCompNextRun()
{
    if (IrCompLocked()) {
        // Sets the locked state again after a click, without touching the stored choice.
        CheckItem(kIrCompNextRun, 2);
        return;
    }
    m_bIrCompNextRun = m_bIrCompNextRun ? 0 : 1;
    CheckItem(kIrCompNextRun, m_bIrCompNextRun);
}

void CRunStaSmC::OnRun()
{
    // Set before OnOK, because a successful OnOK ends the dialog and OnRunStatus then reads the
    // flag. If it stayed set after a refused value, a later plain OK would start a run.
    m_bRunAfterClose = true;
    OnOK();
    if (IsOpen()) m_bRunAfterClose = false; // the exchange refused a value: the dialog stays
}

void OnRunStatus(CLbDoc& doc)
{
    // The settings must not change under a run: the engine reads the trigger timing straight from
    // g_appSettings while it works.
    if (doc.m_bRunning || g_bCircuitEditorMode) return;
    CAppSettings& a = g_appSettings;
    CRunStaSmC dlg;
    // The stored iR test stops counting when the present set runs on another converter stage;
    // this holds whether or not the dialog is then accepted.
    DropIrTestOnOtherStage(doc);

    // The dialog edits copies, some from the application settings and some from the document. A
    // new field needs a line here and its counterpart after DoModal.
    dlg.m_bCheckConnection = a.g_bCheckConnection;
    dlg.m_bOcpAsInitE = doc.m_bInitEAtOcp;
    dlg.m_bIrCompNextRun = doc.m_nIrNextRun;
    dlg.m_bSmoothAfterRun = a.g_bSmoothAfterRun;
    dlg.m_bPurgeBetweenRuns = a.g_bPurgeBetweenRuns;
    dlg.m_bStirBetweenRuns = a.g_bStirBetweenRuns;
    dlg.m_bExternalTrigger = a.g_bExternalTrigger;
    dlg.m_nTriggerTiming = a.g_nTriggerTiming;
    dlg.m_nAbortMode = doc.m_nAbortMode;
    dlg.m_fCurrentAbove = doc.m_fAbortCurrentAbove;
    dlg.m_fCurrentBelow = doc.m_fAbortCurrentBelow;
    dlg.m_fCharge = doc.m_fAbortCharge;
    dlg.m_fChange = doc.m_fAbortChange;
    dlg.m_nDropCount = doc.m_nDropCount;
    dlg.m_nQuietAbortMode = doc.m_nQuietAbortMode;
    dlg.m_fQuietLevel = doc.m_fQuietAbortLevel;
    dlg.m_nLiveMode = a.g_nQuietCurrentDisplay;
    dlg.m_nIBiasMode = doc.m_nIBiasMode;
    dlg.m_fIBiasManual = doc.m_fIBiasManual;
    dlg.m_bHoldE2 = doc.m_bHoldE2;
    dlg.m_fE2Hold = doc.m_fE2Hold;
    // These last three are inputs only: they decide which boxes are locked and are not copied
    // back.
    dlg.m_nTechnique = doc.m_presentParams.m_nTechnique;
    dlg.m_bIrCompAuto = doc.m_bIrAutomatic;
    dlg.m_bIrTestValid = doc.m_bIrTested;

    if (dlg.DoModal() != platform::IDOK) return;

    a.g_bCheckConnection = dlg.m_bCheckConnection;
    doc.m_bInitEAtOcp = dlg.m_bOcpAsInitE;
    doc.m_nIrNextRun = dlg.m_bIrCompNextRun;
    a.g_bSmoothAfterRun = dlg.m_bSmoothAfterRun;
    a.g_bPurgeBetweenRuns = dlg.m_bPurgeBetweenRuns;
    a.g_bStirBetweenRuns = dlg.m_bStirBetweenRuns;
    a.g_bExternalTrigger = dlg.m_bExternalTrigger;
    a.g_nTriggerTiming = dlg.m_nTriggerTiming;
    doc.m_nAbortMode = dlg.m_nAbortMode;
    doc.m_fAbortCurrentAbove = dlg.m_fCurrentAbove;
    doc.m_fAbortCurrentBelow = dlg.m_fCurrentBelow;
    doc.m_fAbortCharge = dlg.m_fCharge;
    doc.m_fAbortChange = dlg.m_fChange;
    doc.m_nDropCount = dlg.m_nDropCount;
    doc.m_nQuietAbortMode = dlg.m_nQuietAbortMode;
    doc.m_fQuietAbortLevel = dlg.m_fQuietLevel;
    a.g_nQuietCurrentDisplay = dlg.m_nLiveMode;
    doc.m_nIBiasMode = dlg.m_nIBiasMode;
    doc.m_fIBiasManual = dlg.m_fIBiasManual;
    doc.m_bHoldE2 = dlg.m_bHoldE2;
    doc.m_fE2Hold = dlg.m_fE2Hold;

    // The settings are stored by now, so the run starts with the new values. This path skips the
    // purge and stir commands below.
    if (dlg.m_bRunAfterClose) {
        OnRunExperiment(doc);
        return;
    }
    CInstrCommand cmd;
    cmd.m_nModel = doc.m_nModel;
    cmd.m_nStirLineLevel = a.g_bStirLineActiveHigh;
    // Off is commanded explicitly too, so clearing a box takes effect on OK and not only at the
    // next run.
    if (a.g_bPurgeBetweenRuns) cmd.PurgeOn();
    else cmd.PurgeOff();
    // The Lx00 series has no stirrer switched between runs: it is switched off.
    if (a.g_bStirBetweenRuns && doc.m_nModel != kModelNumberLx00) cmd.StirOn();
    else cmd.StirOff();
}

} // namespace qrx
