// The document's cell and run-setting commands: Control > Cell, Step Functions,
// Preconditioning, Rotating Disk Electrode, Stripping Mode, Other and View > Clock. Each builds
// its dialog on the stack, copies the settings in, runs it and, unless it was cancelled,
// copies them back and does the command's own extra steps. None acts while an experiment runs
// or the circuit editor is on.
#include "cell/cell_dialogs.h"
#include "cell/countdown_prompts.h"
#include "cell/run_setting_dialogs.h"
#include "cell/step_dialog.h"
#include "commands/command_ids.h"
#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "document/new_data_set.h"
#include "document/ui_mode_flags.h"
#include "link/instr_command.h"
#include "platform/ui/message_box.h"
#include "techniques/technique_catalogue.h"

namespace qrx {

namespace {

bool CellCommandsRefused(const CLbDoc& doc) { return doc.m_bRunning || g_bCircuitEditorMode; }


} // namespace

void CLbDoc::OnCell()
{
    if (CellCommandsRefused(*this)) return;
    CAppSettings& a = g_appSettings;
    CCell dlg;
    dlg.m_bPurgeBetweenRuns = a.g_bPurgeBetweenRuns;
    dlg.m_bCapacitorAuto = m_bStabCapAuto;
    dlg.m_bStirBetweenRuns = a.g_bStirBetweenRuns;
    dlg.m_nCellOnTime = m_nCellOnTime;
    dlg.m_nDropCount = m_nCollectDrops;
    dlg.m_nSmdeDrops = m_nDropCount;
    dlg.m_nPurgeTime = m_nPurgeTime;
    dlg.m_nStirTime = m_nStirTime;
    dlg.m_fDropInterval = m_fDropInterval;
    dlg.m_fCellOnPotential = m_fCellOnPotential;
    dlg.m_bFourElectrode = a.g_bFourElectrode;
    dlg.m_bCellOnBetweenRuns = a.g_bCellOnBetweenRuns;
    dlg.m_bReturnToInitE = a.g_bReturnToInitE;
    dlg.m_bStirPurgeTogether = a.g_bStirPurgeTogether;
    dlg.m_bDummyCell = m_bDummyCell;
    dlg.m_bStirActiveHigh = a.g_bStirLineActiveHigh;
    dlg.m_bCapacitorOn = m_bStabCapOn;
    dlg.m_nModel = m_nModel;
    dlg.m_nTechnique = m_presentParams.m_nTechnique;
    if (dlg.DoModal() == platform::IDCANCEL) return;

    a.g_bPurgeBetweenRuns = dlg.m_bPurgeBetweenRuns;
    m_bStabCapAuto = dlg.m_bCapacitorAuto;
    a.g_bStirBetweenRuns = dlg.m_bStirBetweenRuns;
    m_nCellOnTime = dlg.m_nCellOnTime;
    m_nCollectDrops = dlg.m_nDropCount;
    m_nDropCount = dlg.m_nSmdeDrops;
    m_nPurgeTime = dlg.m_nPurgeTime;
    m_nStirTime = dlg.m_nStirTime;
    m_fDropInterval = dlg.m_fDropInterval;
    m_fCellOnPotential = dlg.m_fCellOnPotential;
    a.g_bFourElectrode = dlg.m_bFourElectrode;
    a.g_bCellOnBetweenRuns = dlg.m_bCellOnBetweenRuns;
    a.g_bReturnToInitE = dlg.m_bReturnToInitE;
    a.g_bStirPurgeTogether = dlg.m_bStirPurgeTogether;
    m_bDummyCell = dlg.m_bDummyCell;
    a.g_bStirLineActiveHigh = dlg.m_bStirActiveHigh;
    m_bStabCapOn = dlg.m_bCapacitorOn;

    // Stirring and purging together: one of them between runs brings the other.
    if (a.g_bStirPurgeTogether && (a.g_bStirBetweenRuns || a.g_bPurgeBetweenRuns))
        a.g_bStirBetweenRuns = a.g_bPurgeBetweenRuns = 1;
    // The stirrer and the gas take their between-run state at once; a lost link is not told.
    CInstrCommand cmd;
    cmd.m_nModel = m_nModel;
    cmd.m_nStirLineLevel = a.g_bStirLineActiveHigh;
    if (a.g_bStirBetweenRuns) cmd.StirOn();
    else cmd.StirOff();
    if (a.g_bPurgeBetweenRuns) cmd.PurgeOn();
    else cmd.PurgeOff();
    SaveConfiguration(0);
}

void CLbDoc::OnStepFunctions()
{
    if (CellCommandsRefused(*this)) return;
    CStep dlg;
    StepFunctionValues& s = m_stepFunctions;
    dlg.m_nModel = m_nModel;
    dlg.m_fStartE = s.startE;
    dlg.m_fDuration = s.duration;
    dlg.m_fLevel1 = s.level1;
    dlg.m_fTime1 = s.time1;
    dlg.m_fLevel2 = s.level2;
    dlg.m_fTime2 = s.time2;
    dlg.m_nSegments = s.segments;
    dlg.m_bGalvanostatic = m_bStepGalvanostatic;
    dlg.m_bGalvanostatPresent = m_bHasGalvanostat;
    dlg.m_fWindowLimit = 13.1f;
    if (dlg.DoModal() == platform::IDCANCEL) return;
    s.startE = dlg.m_fStartE;
    s.duration = dlg.m_fDuration;
    s.level1 = dlg.m_fLevel1;
    s.time1 = dlg.m_fTime1;
    s.level2 = dlg.m_fLevel2;
    s.time2 = dlg.m_fTime2;
    s.segments = dlg.m_nSegments;
    m_bStepGalvanostatic = dlg.m_bGalvanostatic;
}

void CLbDoc::OnPreconditioning()
{
    if (CellCommandsRefused(*this)) return;
    ParamSet& p = m_presentParams;
    CPreCond dlg;
    dlg.m_bEnabled = p.m_bPrecondition;
    for (int k = 0; k < 3; ++k) {
        dlg.m_fPotential[k] = p.m_fPrecondE[k];
        dlg.m_fTime[k] = p.m_fPrecondT[k];
    }
    dlg.m_bElectrode2 = p.m_bPrecondition2;
    dlg.m_bStir = m_bPrecondStir;
    dlg.m_bPurge = m_bPrecondPurge;
    dlg.m_bElectrode2Available = 0;
    if (dlg.DoModal() == platform::IDCANCEL) return;
    p.m_bPrecondition = dlg.m_bEnabled;
    for (int k = 0; k < 3; ++k) {
        p.m_fPrecondE[k] = dlg.m_fPotential[k];
        p.m_fPrecondT[k] = dlg.m_fTime[k];
    }
    p.m_bPrecondition2 = dlg.m_bElectrode2;
    m_bPrecondStir = dlg.m_bStir;
    m_bPrecondPurge = dlg.m_bPurge;
    if (!p.m_bPrecondition) p.m_bPrecondition2 = 0;
}

void CLbDoc::OnRotatingDiskElectrode()
{
    if (CellCommandsRefused(*this)) return;
    CAppSettings& a = g_appSettings;
    CRde dlg;
    dlg.m_bDuringDeposition = a.g_bRotateDuringDeposition;
    dlg.m_bDuringQuiet = a.g_bRotateDuringQuiet;
    dlg.m_bDuringRun = a.g_bRotateDuringRun;
    dlg.m_bBetweenRuns = a.g_bRotateBetweenRuns;
    dlg.m_fSpeed = m_presentParams.m_fRdeRate;
    if (dlg.DoModal() == platform::IDCANCEL) return;
    a.g_bRotateDuringDeposition = dlg.m_bDuringDeposition;
    a.g_bRotateDuringQuiet = dlg.m_bDuringQuiet;
    a.g_bRotateDuringRun = dlg.m_bDuringRun;
    a.g_bRotateBetweenRuns = dlg.m_bBetweenRuns;
    m_presentParams.m_fRdeRate = dlg.m_fSpeed;
    // The rotator takes its between-run state at once; a lost link is not told.
    CInstrCommand cmd;
    cmd.m_nModel = m_nModel;
    cmd.m_fRotationRate = m_presentParams.m_fRdeRate;
    if (a.g_bRotateBetweenRuns) cmd.RotatorOn();
    else cmd.RotatorOff();
}

void CLbDoc::OnStrippingMode()
{
    if (CellCommandsRefused(*this)) return;
    ParamSet& p = m_presentParams;
    CStrip dlg;
    dlg.m_bPurgeDuringDeposition = m_bPurgeDuringDeposition;
    dlg.m_bStirDuringDeposition = m_bStirDuringDeposition;
    dlg.m_bStripping = p.m_bStripping;
    dlg.m_fDepositionE = p.m_fDepositionE;
    dlg.m_fDepositionTime = p.m_fDepositionTime;
    dlg.m_nDepositionChoice = p.m_bDepositionE;
    dlg.m_nQuietChoice = p.m_bQuietE;
    dlg.m_fQuietE = p.m_fQuietE;
    if (dlg.DoModal() == platform::IDCANCEL) return;
    const int strippingBefore = p.m_bStripping;
    m_bPurgeDuringDeposition = dlg.m_bPurgeDuringDeposition;
    m_bStirDuringDeposition = dlg.m_bStirDuringDeposition;
    p.m_bStripping = dlg.m_bStripping;
    p.m_fDepositionE = dlg.m_fDepositionE;
    p.m_fDepositionTime = dlg.m_fDepositionTime;
    p.m_bDepositionE = dlg.m_nDepositionChoice;
    p.m_bQuietE = dlg.m_nQuietChoice;
    p.m_fQuietE = dlg.m_fQuietE;

    // Stripping potentiometric analysis is always a stripping technique from the deposition
    // potential.
    if (p.m_nTechnique == TECH_PSA) p.m_bStripping = p.m_bDepositionE = 1;
    // Switching the mode makes the present data another technique's: they are dropped. Data
    // not saved yet are dropped only when the user agrees; otherwise the mode stays as it was.
    if (p.m_bStripping != strippingBefore) {
        if (!MayDropPresentData(*this, kDataOverriddenText)) {
            p.m_bStripping = strippingBefore;
        } else {
            // Gone from the window too: no plot, results, title or file name of them stays,
            // and Save has nothing to write over their file.
            EmptyDataSet(*this);
        }
    }
    CTechName name;
    name.m_bPolarographic = p.m_bPolarographic;
    name.m_bStripping = p.m_bStripping;
    name.m_nId = p.m_nTechnique;
    name.Describe();
    m_strTechName = p.m_strTechName = name.m_strName;
    m_strTechAbbrev = p.m_strTechAbbrev = name.m_strAbbrev;
}

void CLbDoc::OnOtherControls()
{
    if (CellCommandsRefused(*this)) return;
    CAppSettings& a = g_appSettings;
    COther dlg;
    dlg.m_bFanDuringRun = a.g_bFanDuringRun;
    dlg.m_bFanBetweenRuns = a.g_bFanBetweenRuns;
    dlg.m_nWeProtection = a.g_nStaticDischarge;
    if (dlg.DoModal() == platform::IDCANCEL) return;
    a.g_bFanDuringRun = dlg.m_bFanDuringRun;
    a.g_bFanBetweenRuns = dlg.m_bFanBetweenRuns;
    a.g_nStaticDischarge = dlg.m_nWeProtection;
}

void CLbDoc::OnClock()
{
    if (CellCommandsRefused(*this)) return;
    CClock dlg;
    dlg.DoModal();
}

void RegisterDocumentCellCommands(platform::CommandTarget& target, CLbDoc& doc)
{
    CLbDoc* d = &doc;
    target.OnCommand(ID_CELL, [d] { d->OnCell(); });
    target.OnCommand(ID_STEP_FUNCTIONS, [d] { d->OnStepFunctions(); });
    target.OnCommand(ID_PRECONDITIONING, [d] { d->OnPreconditioning(); });
    target.OnCommand(ID_ROTATING_DISK_ELECTRODE, [d] { d->OnRotatingDiskElectrode(); });
    target.OnCommand(ID_STRIPPING_MODE, [d] { d->OnStrippingMode(); });
    target.OnCommand(ID_OTHER_CONTROLS, [d] { d->OnOtherControls(); });
    target.OnCommand(ID_CLOCK, [d] { d->OnClock(); });
    target.OnCommand(ID_FILTER_SETTING, [d] { d->OnFilterSetting(); });
    target.OnCommand(ID_IR_COMPENSATION, [d] { d->OnIrCompensation(); });
    target.OnCommand(ID_MULTIPLEXER, [d] { d->OnMultiplexer(); });
}

} // namespace qrx
