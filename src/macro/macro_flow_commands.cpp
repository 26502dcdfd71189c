// The macro commands of flow, files, messages, technique and run: "disp", "note", "header",
// "rdvers", "folder", "save", "tsave", "file", "fileoverride", "mbox", "wbox", "beep",
// "macrotest", "end", "forcequit", "tech", "run", "ch1".."ch8" and "chall".
#include <cstdio>

#include "document/app_settings.h"
#include "document/idle_update.h"
#include "document/lb_doc.h"
#include "link/serial_link.h"
#include "macro/macro_checker.h"
#include "macro/macro_executor.h"
#include "macro/macro_line.h"
#include "macro/macro_unattended.h"
#include "platform/clock/clock.h"
#include "platform/ui/message_box.h"
#include "run/run_entry.h"
#include "run/run_executor.h"
#include "techniques/param_sm_d.h"
#include "techniques/technique_catalogue.h"

namespace qrx {

namespace {

int Disp(CLbDoc&, CMacroRunState& s)
{
    // With a loop open the text names the iteration, as the files of the loop are named.
    if (s.AnyLoopOpen()) MacroTrace("filename=" + s.m_strParameter + s.LoopSuffix() + "\n");
    else MacroTrace(s.m_strParameter + "\n");
    return 1;
}

int Note(CLbDoc& doc, CMacroRunState& s)
{
    doc.m_presentParams.m_strNote = s.m_strParameter;
    return 1;
}

int Header(CLbDoc& doc, CMacroRunState& s)
{
    doc.m_presentParams.m_strHeader = s.m_strParameter;
    doc.m_displayedParams.m_strHeader = s.m_strParameter;
    doc.UpdateAllViews();
    return 1;
}

int ReadVersion(CLbDoc&, CMacroRunState&)
{
    g_bInstrumentInfoRead = 0;
    return 1;
}

int Folder(CLbDoc& doc, CMacroRunState& s)
{
    g_bInstrumentInfoRead = 0;
    doc.m_strMacroFolder = MacroFolderFromParameter(s.m_strParameter);
    return 1;
}

// The path of a "save" or "tsave" line as this system spells it, also kept as the macro's
// data path.
std::string TargetPath(CLbDoc& doc, CMacroRunState& s, const char* extension)
{
    const std::string name = MacroTargetName(doc.m_strMacroFolder, s.m_strParameter, s.LoopSuffix(), extension);
    doc.m_strAutoSavePath = MacroPathToSystemPath(name);
    return doc.m_strAutoSavePath;
}

int Save(CLbDoc& doc, CMacroRunState& s)
{
    const std::string path = TargetPath(doc, s, ".bin");
    if (doc.m_presentParams.m_nPointCount <= 0) return 1; // no data: nothing, silently
    // The silent save; the user's own File > Save asks for a name again afterwards.
    const int32_t mode = doc.m_nSaveMode;
    doc.m_nSaveMode = 2;
    doc.m_bAutoSaving = 1;
    // A file written names the window and the data after it, as File > Save As does.
    doc.SaveDataFile();
    doc.m_bAutoSaving = 0;
    doc.m_nSaveMode = mode;
    return 1; // a file that cannot be written had its message; the macro goes on
}

int TextSave(CLbDoc& doc, CMacroRunState& s)
{
    const std::string path = TargetPath(doc, s, ".txt");
    if (doc.m_presentParams.m_nPointCount <= 0) return 1;
    doc.m_strListingPath = path;
    doc.WriteDataListing(1);
    return 1;
}

int File(CLbDoc& doc, CMacroRunState& s)
{
    doc.m_strAutoSavePath = MacroPathToSystemPath(s.m_strParameter);
    return 1;
}

int NoEffect(CLbDoc&, CMacroRunState&) { return 1; }

int Mbox(CLbDoc&, CMacroRunState& s)
{
    platform::MessageBox(s.m_strParameter, "Inform", platform::MbButtons::Ok, platform::MbIcon::None);
    return 1;
}

int BeepCommand(CLbDoc&, CMacroRunState&)
{
    platform::Beep();
    return 1;
}

int MacroTest(CLbDoc& doc, CMacroRunState&)
{
    doc.m_bMacroTestMode = 1;
    return 1;
}

int End(CLbDoc&, CMacroRunState& s)
{
    s.m_bEndReached = 1;
    return 0;
}

int ForceQuit(CLbDoc&, CMacroRunState& s)
{
    if (!MacroKeywordEquals(s.m_strParameter, "doitnowplz")) return 1;
    // The program closes in order once the macro has stopped.
    g_bMacroQuitRequested = 1;
    g_nMacroExitCode = s.m_bRunFailed ? 1 : 0; // a failed experiment is no success
    s.m_bEndReached = 1;
    return 0;
}

int Tech(CLbDoc& doc, CMacroRunState& s)
{
    CTechName name;
    name.m_strAbbrev = s.m_strParameter;
    if (!name.CodeFromAbbreviation()) {
        // A token that names no technique changes nothing.
        doc.ShowError(30);
        return 0;
    }
    ParamSet& p = doc.m_presentParams;
    p.m_nTechnique = name.m_nId;
    const int channel = g_nCurrentChannel >= 1 && g_nCurrentChannel <= kChannelCount ? g_nCurrentChannel : 1;
    doc.m_channels[channel - 1].m_nTechnique = name.m_nId;
    p.m_bPolarographic = name.m_bPolarographic;
    p.m_bStripping = name.m_bStripping;
    if (!IsSelectableTechnique(name.m_nId)) {
        p.m_nTechnique = 0;
        doc.ShowError(30);
        return 0;
    }
    doc.TakeTechniqueNames(name.m_nId, name.m_bPolarographic, name.m_bStripping);
    doc.ResetData();

    std::string status =
        doc.m_strTechAbbrev + (g_appSettings.g_bFourElectrode ? kFourElectrodeText : kThreeElectrodeText);
    if (g_appSettings.g_bCheckComWhenIdle) {
        platform::GetClock().Sleep(1);
        doc.m_bShowErrors = 0;
        g_bLinkOk = 0;
        doc.OpenComPort();
        doc.m_bShowErrors = 1;
        status += g_bLinkOk ? kComOkText : kNoComText;
    }
    if (doc.m_pFrameLink) doc.m_pFrameLink->SetStatusPaneText(kTechniqueStatusPane, status);
    return 1;
}

// The fields of the present set that "run" takes back from the checked parameter record.
constexpr float ParamSet::*kRunCheckedFloats[] = {
    &ParamSet::m_fSweepSampleInterval,
    &ParamSet::m_fPulseWidth,
    &ParamSet::m_fPulseWidth2,
    &ParamSet::m_fSampleWidth,
    &ParamSet::m_fIncrE,
    &ParamSet::m_fPulsePeriod,
    &ParamSet::m_fFrequency,
    &ParamSet::m_fLowFreq,
    &ParamSet::m_fHighFreq,
    &ParamSet::m_fImpValue,
    &ParamSet::m_fMeasTime,
    &ParamSet::m_fRunTime,
    &ParamSet::m_fCurrent,
    &ParamSet::m_fCurrent2,
};

template <size_t N>
void CopyFirst(float (&to)[N], const float (&from)[N], size_t count)
{
    for (size_t i = 0; i < count && i < N; ++i) to[i] = from[i];
}

// Checks the run's parameters as the technique's dialog would and takes back the checked
// values of the fields a run depends on; the potentials that an open-circuit option will
// replace keep what the macro set.
void CheckRunParameters(CLbDoc& doc)
{
    ParamSet& p = doc.m_presentParams;
    const ParamSet before = p;
    {
        CParamSmD record;
        doc.LoadParamRecord(record);
        record.CheckParameters();
        doc.StoreParamRecord(record);
    }
    const ParamSet checked = p;
    p = before;
    p.m_nImpedanceMode = checked.m_nImpedanceMode;
    p.m_nTechnique = checked.m_nTechnique;
    for (float ParamSet::*f : kRunCheckedFloats) p.*f = checked.*f;
    for (size_t i = 5; i < 10; ++i) p.m_fCycles[i] = checked.m_fCycles[i];
    CopyFirst(p.m_fStepE, checked.m_fStepE, 6);
    CopyFirst(p.m_fStepT, checked.m_fStepT, 6);
    CopyFirst(p.m_fSegInitE, checked.m_fSegInitE, 6);
    CopyFirst(p.m_fSegFinalE, checked.m_fSegFinalE, 6);
    CopyFirst(p.m_fSegScanRate, checked.m_fSegScanRate, 6);
    const bool ocpPotentials = doc.m_bInitEOcpOffset || doc.m_bFinalEOcpOffset || doc.m_bOcpCenter;
    if (!ocpPotentials) {
        p.m_fInitE = checked.m_fInitE;
        p.m_fHighE = checked.m_fHighE;
        p.m_fLowE = checked.m_fLowE;
        p.m_fFinalE = checked.m_fFinalE;
    }
    if (!ocpPotentials && !doc.m_bInitEAtOcp) p.m_fInitPN = checked.m_fInitPN;
}

int Run(CLbDoc& doc, CMacroRunState& s)
{
    // After a failed experiment the series does not go on.
    if (s.m_bRunFailed) return 0;
    CheckRunParameters(doc);
    if (doc.m_bRunFailed || doc.m_bStopRequested) return 0;
    OnRunExperiment(doc);
    // A run that was refused or cancelled never starts: the macro stops rather than save the
    // old data under the new name.
    if (!doc.m_bRunning) return 0;
    if (doc.m_bRunFailed || doc.m_bStopRequested) return 0;
    // The experiment runs before the next line; how it ended is looked at there.
    s.m_nRunLineNumber = s.m_nLineNumber;
    s.m_strRunLine = s.m_strLine;
    s.m_bRunPending = 1;
    return 1;
}

void RegisterChannelCommands()
{
    void (CLbDoc::*const channels[])() = {&CLbDoc::OnChannel1, &CLbDoc::OnChannel2, &CLbDoc::OnChannel3,
                                          &CLbDoc::OnChannel4, &CLbDoc::OnChannel5, &CLbDoc::OnChannel6,
                                          &CLbDoc::OnChannel7, &CLbDoc::OnChannel8};
    for (int n = 1; n <= 8; ++n) {
        const auto handler = channels[n - 1];
        RegisterMacroCommand("ch" + std::to_string(n), [handler](CLbDoc& d, CMacroRunState&) {
            (d.*handler)();
            return 1;
        });
    }
    RegisterMacroCommand("chall", [](CLbDoc& d, CMacroRunState&) {
        d.OnChannelAll();
        return 1;
    });
}

} // namespace

void RegisterFlowMacroCommands()
{
    // The first group: the parameter as parsed.
    RegisterMacroCommand("disp", Disp, true);
    RegisterMacroCommand("note", Note, true);
    RegisterMacroCommand("header", Header, true);
    RegisterMacroCommand("rdvers", ReadVersion, true);
    RegisterMacroCommand("folder", Folder, true);
    RegisterMacroCommand("save", Save, true);
    RegisterMacroCommand("tsave", TextSave, true);
    // The rest: the reduced parameter.
    RegisterMacroCommand("file", File);
    RegisterMacroCommand("fileoverride", NoEffect);
    RegisterMacroCommand("mbox", Mbox);
    RegisterMacroCommand("wbox", NoEffect);
    RegisterMacroCommand("beep", BeepCommand);
    RegisterMacroCommand("macrotest", MacroTest);
    RegisterMacroCommand("end", End);
    RegisterMacroCommand("forcequit", ForceQuit);
    RegisterMacroCommand("tech", Tech);
    RegisterMacroCommand("run", Run);
    RegisterChannelCommands();
}

} // namespace qrx
