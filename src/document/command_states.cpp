// The document's update rules: one table of disabling steps plus the rules that check,
// enable again or change state.
#include "document/command_states.h"

#include <algorithm>
#include <initializer_list>

#include "commands/command_ids.h"
#include "document/app_settings.h"
#include "document/idle_update.h"
#include "document/lb_doc.h"
#include "document/new_data_set.h"
#include "document/ui_mode_flags.h"
#include "link/protocol_constants.h"
#include "platform/ui/message_box.h"
#include "techniques/technique_id.h"

namespace qrx {

int32_t g_nStartupRunCount = 0;
int32_t g_nPortSearchDepth = 0;

namespace {

using platform::CmdUI;

// A set of technique ids as a bit mask; ids outside 0..63 are in no set.
using TechSet = uint64_t;
constexpr TechSet Techs(std::initializer_list<int> ids)
{
    TechSet set = 0;
    for (int id : ids) set |= TechSet(1) << id;
    return set;
}
bool InSet(int technique, TechSet set) { return technique >= 0 && technique < 64 && (set >> technique & 1) != 0; }

constexpr int kSpectrumFlag = 15; // processing history entry: Fourier spectrum

// What one step of a rule tests.
enum class Cond : uint8_t {
    Always,
    Running,       // m_bRunning
    GlobalRunning, // g_bRunning
    CircuitEditor, // g_bCircuitEditorMode
    AllChannels,
    NoData,           // all three point counts below 1
    NoPoints,         // m_nPointCount below 1
    FewerThan3Points, // m_nPointCount below 3
    DisplayedBelow16, // the displayed m_nPointCount below 16
    Spectrum,
    SpecialPlot, // plot mode 1, 2 or 3
    NotPresentPlot,
    Unsegmented,
    Polarographic,
    PlotModeIs3,
    PlotModeNot1,
    PlotModeNot2,
    RetrieveOff,       // "Save retrieve data during run" is off
    SlowAutoSensSweep, // CV or LSV at 0.01 V/s or slower with automatic sensitivity
    TechIn,
    TechNotIn,
    CvFitFor,            // technique in the set while a CV fit runs
    NoCvMechanismEditor, // a CV technique while the CV mechanism editor is not installed
    NoCvFitExecutor,     // CV or LSV while the CV fit is not installed
    ModelHh90,
};

struct Step {
    Cond cond;
    TechSet techs = 0;
    bool stop = false;   // a true step ends the rule
    bool enable = false; // a true step enables instead of disabling
};

Step S(Cond c) { return {c}; }
Step Stop(Cond c) { return {c, 0, true}; }
Step In(std::initializer_list<int> ids) { return {Cond::TechIn, Techs(ids)}; }
Step StopIn(std::initializer_list<int> ids) { return {Cond::TechIn, Techs(ids), true}; }
Step NotIn(std::initializer_list<int> ids) { return {Cond::TechNotIn, Techs(ids)}; }
Step EnableWhen(Cond c) { return {c, 0, false, true}; }

using Special = void (*)(CLbDoc&, CmdUI&);

struct Rule {
    std::vector<int> ids;
    std::vector<Step> steps;
    Special special = nullptr; // replaces the steps
};

bool Holds(const CLbDoc& doc, const Step& step)
{
    const ParamSet& p = doc.m_presentParams;
    const int tech = p.m_nTechnique;
    switch (step.cond) {
    case Cond::Always: return true;
    case Cond::Running: return doc.m_bRunning != 0;
    case Cond::GlobalRunning: return g_bRunning != 0;
    case Cond::CircuitEditor: return g_bCircuitEditorMode != 0;
    case Cond::AllChannels: return g_bAllChannels != 0;
    case Cond::NoData: return doc.HasNoData() != 0;
    case Cond::NoPoints: return p.m_nPointCount < 1;
    case Cond::FewerThan3Points: return p.m_nPointCount < 3;
    case Cond::DisplayedBelow16: return doc.m_displayedParams.m_nPointCount < 16;
    case Cond::Spectrum: return p.m_bProcessed[kSpectrumFlag] != 0;
    case Cond::SpecialPlot: return doc.m_nPlotMode >= 1 && doc.m_nPlotMode <= 3;
    case Cond::NotPresentPlot: return doc.m_bPresentDataPlot == 0;
    case Cond::Unsegmented: return p.m_bUnsegmented != 0;
    case Cond::Polarographic: return p.m_bPolarographic != 0;
    case Cond::PlotModeIs3: return doc.m_nPlotMode == 3;
    case Cond::PlotModeNot1: return doc.m_nPlotMode != 1;
    case Cond::PlotModeNot2: return doc.m_nPlotMode != 2;
    case Cond::RetrieveOff: return g_appSettings.g_bSaveRetrieveData == 0;
    case Cond::SlowAutoSensSweep:
        return (tech == TECH_CV || tech == TECH_LSV) && double(p.m_fScanRate) <= 0.01 && p.m_bAutoSensitivity != 0;
    case Cond::TechIn: return InSet(tech, step.techs);
    case Cond::TechNotIn: return !InSet(tech, step.techs);
    case Cond::CvFitFor: return InSet(tech, step.techs) && g_nCvFitDepth > 0;
    case Cond::NoCvMechanismEditor: return tech == TECH_CV && !doc.m_paintOps.editCvMechanism;
    case Cond::NoCvFitExecutor: return (tech == TECH_CV || tech == TECH_LSV) && !doc.m_paintOps.runCvFit;
    case Cond::ModelHh90: return doc.m_nModel == kModelNumberHh90;
    }
    return false;
}

void RunSteps(const CLbDoc& doc, const std::vector<Step>& steps, CmdUI& ui)
{
    for (const Step& step : steps) {
        if (!Holds(doc, step)) continue;
        ui.Enable(step.enable);
        if (step.stop) return;
    }
}

// The shared guards of the data-processing rows: all-channels (stop), running, spectrum,
// special plot.
std::vector<Step> Proc(std::initializer_list<Step> more, bool spectrum = true)
{
    std::vector<Step> steps{Stop(Cond::AllChannels), S(Cond::Running)};
    if (spectrum) steps.push_back(S(Cond::Spectrum));
    steps.push_back(S(Cond::SpecialPlot));
    steps.insert(steps.end(), more);
    return steps;
}

const std::vector<Step> kNewOverlaySteps = {StopIn({TECH_SPC}), S(Cond::Running), S(Cond::PlotModeIs3)};
const std::vector<Step> kNewParallelSteps = {StopIn({TECH_SECM, TECH_SPC}), S(Cond::Running), S(Cond::PlotModeIs3)};

void ZeroRule(CLbDoc& doc, CmdUI& ui) { ui.Enable(doc.IsZeroCommandAvailable() != 0); }

void OverlayListRule(CLbDoc& doc, CmdUI& ui)
{
    if (g_bAllChannels) {
        ui.Enable(false);
        return;
    }
    RunSteps(doc, kNewOverlaySteps, ui);
    doc.UpdatePlotListCommand(0, ui);
}

void ParallelListRule(CLbDoc& doc, CmdUI& ui)
{
    if (g_bAllChannels) {
        ui.Enable(false);
        return;
    }
    RunSteps(doc, kNewParallelSteps, ui);
    doc.UpdatePlotListCommand(1, ui);
}

void BarsRule(CLbDoc&, CmdUI& ui)
{
    ui.Enable(false);
    ui.SetCheck(1);
}

void ChannelRule(CLbDoc&, CmdUI& ui)
{
    const int channel = ui.Id() - ID_CHANNEL1 + 1;
    ui.SetCheck(g_bAllChannels == 0 && g_nCurrentChannel == channel ? 1 : 0);
}

void AllChannelsRule(CLbDoc&, CmdUI& ui) { ui.SetCheck(g_bAllChannels ? 1 : 0); }
void ProbeStatusRule(CLbDoc& doc, CmdUI& ui) { ui.SetCheck(doc.m_bProbeStatusShown ? 1 : 0); }

const std::vector<Rule>& RuleTable()
{
    static const std::vector<Rule> table = {
        // File
        {{ID_FILE_SAVE_AS}, {S(Cond::NoData)}},
        {{ID_FILE_PRINT}, {S(Cond::NoData)}},
        {{ID_FILE_CLOSE, ID_FILE_PRINT_PREVIEW, ID_WINDOW_NEW, ID_APP_EXIT}, {S(Cond::Running)}},
        {{ID_LIST_DATA_FILE, ID_CONVERT_TO_TEXT, ID_TEXT_FILE_FORMAT, ID_DELETE, ID_PRINT_MULTIPLE_FILES},
         {S(Cond::Running)}},
        {{ID_RETRIEVE}, {S(Cond::RetrieveOff)}},
        {{ID_UPDATE_INSTRUMENT_PROGRAM}, {S(Cond::Running)}},
        {{ID_IMPORT_TEXT_FILE}, {S(Cond::Running)}},
        // Setup
        {{ID_TECHNIQUE, ID_PARAMETERS}, {S(Cond::Running)}},
        {{ID_SYSTEM}, {S(Cond::GlobalRunning), S(Cond::Running), S(Cond::CircuitEditor)}},
        {{ID_HARDWARE_TEST}, {S(Cond::Running)}},
        // Control (Run Experiment has no rule)
        {{ID_PAUSE_RESUME}, {}, [](CLbDoc& d, CmdUI& ui) { d.OnUpdatePauseResume(ui); }},
        {{ID_STOP_RUN}, {EnableWhen(Cond::Always)}},
        {{ID_REVERSE_SCAN}, {}, [](CLbDoc& d, CmdUI& ui) { d.OnUpdateReverseScan(ui); }},
        {{ID_ZERO_CURRENT, ID_ZERO_TIME}, {}, ZeroRule},
        {{ID_REPETITIVE_RUNS, ID_RUN_STATUS, ID_MACRO_COMMAND, ID_OPEN_CIRCUIT_POTENTIAL, ID_CELL, ID_STEP_FUNCTIONS},
         {S(Cond::Running)}},
        {{ID_MULTIPLEXER}, {S(Cond::Running)}},
        {{ID_IR_COMPENSATION}, {}, [](CLbDoc& d, CmdUI& ui) { d.OnUpdateIrCompensation(ui); }},
        {{ID_FILTER_SETTING},
         {S(Cond::Running), In({TECH_TAFEL, TECH_BE, TECH_IMP, TECH_IMPT, TECH_IMPE, TECH_QCM}),
          S(Cond::SlowAutoSensSweep)}},
        {{ID_PRECONDITIONING}, {S(Cond::Running)}},
        {{ID_ROTATING_DISK_ELECTRODE, ID_OTHER_CONTROLS}, {EnableWhen(Cond::Always)}},
        {{ID_STRIPPING_MODE},
         {S(Cond::Running), S(Cond::Polarographic),
          NotIn(
              {TECH_CV, TECH_LSV, TECH_SCV, TECH_DPV, TECH_NPV, TECH_SWV, TECH_ACV, TECH_SHACV, TECH_PSA, TECH_DNPV})}},
        // Graphics
        {{ID_PRESENT_DATA_PLOT}, {}, [](CLbDoc& d, CmdUI& ui) { d.IdleUpdate(ui); }},
        {{ID_OVERLAY_PLOTS}, kNewOverlaySteps},
        {{ID_ADD_DATA_TO_OVERLAY}, {StopIn({TECH_SECM, TECH_SPC}), S(Cond::Running), S(Cond::PlotModeNot1)}},
        {{ID_REPLOT_OVERLAY, ID_MANAGE_OVERLAY}, {}, OverlayListRule},
        {{ID_PARALLEL_PLOTS}, kNewParallelSteps},
        {{ID_ADD_DATA_TO_PARALLEL}, {S(Cond::Running), S(Cond::PlotModeNot2)}},
        {{ID_REPLOT_PARALLEL, ID_MANAGE_PARALLEL}, {}, ParallelListRule},
        {{ID_ZOOM_IN}, {}, [](CLbDoc& d, CmdUI& ui) { d.OnUpdateZoomIn(ui); }},
        {{ID_MANUAL_RESULTS}, {}, [](CLbDoc& d, CmdUI& ui) { d.OnUpdateManualResults(ui); }},
        {{ID_PEAK_DEFINITION},
         {S(Cond::AllChannels), S(Cond::Running), S(Cond::Spectrum), S(Cond::SpecialPlot),
          In({TECH_TAFEL, TECH_CA,   TECH_CC,    TECH_BE,   TECH_IMP,   TECH_CP,    TECH_IMPT, TECH_CPCR,
              TECH_SECM,  TECH_PAC,  TECH_PSC,   TECH_IMPE, TECH_QCM,   TECH_ISTEP, TECH_SPC,  TECH_SONIC,
              TECH_ECN,   TECH_LVDT, TECH_FTACV, TECH_ZCCC, TECH_ICHRG, TECH_ACTB})}},
        {{ID_XY_PLOT, ID_PEAK_PARAMETER_PLOT}, {S(Cond::Running)}},
        {{ID_SEMILOG_PLOT},
         Proc({S(Cond::NoPoints), NotIn({TECH_CV, TECH_LSV, TECH_SCV, TECH_DPV, TECH_NPV, TECH_SWV, TECH_ACV,
                                         TECH_SHACV, TECH_HMV, TECH_DNPV})})},
        {{ID_SPECIAL_PLOTS},
         {Stop(Cond::AllChannels), S(Cond::Running), S(Cond::Spectrum), S(Cond::NoPoints), NotIn({TECH_LSV})}},
        {{ID_GRAPH_OPTIONS, ID_COLOR_AND_LEGEND, ID_FONT}, {S(Cond::Running)}},
        // DataProc
        {{ID_SMOOTH}, Proc({In({TECH_BE, TECH_SECM, TECH_SPC})})},
        {{ID_DERIVATIVES}, Proc({S(Cond::NoPoints), In({TECH_TAFEL, TECH_BE, TECH_IMP, TECH_SECM, TECH_SPC})})},
        {{ID_INTEGRATION, ID_SEMIINTEG_SEMIDERIV},
         Proc({S(Cond::NoPoints), In({TECH_TAFEL, TECH_BE, TECH_IMP, TECH_IMPT, TECH_SECM, TECH_IMPE, TECH_SPC,
                                      TECH_LVDT, TECH_FTACV, TECH_ZCCC})})},
        {{ID_INTERPOLATION},
         Proc({S(Cond::NoPoints), In({TECH_BE, TECH_IMP, TECH_IMPT, TECH_SECM, TECH_SSF, TECH_IMPE, TECH_STEP,
                                      TECH_SSTEP, TECH_SPC, TECH_LVDT, TECH_FTACV, TECH_ZCCC})})},
        {{ID_BASELINE_FITTING},
         Proc({S(Cond::NotPresentPlot), S(Cond::NoPoints),
               In({TECH_TAFEL, TECH_CA,   TECH_IT,    TECH_BE,   TECH_IMP,   TECH_CP,   TECH_IMPT, TECH_DPA,
                   TECH_TPA,   TECH_DDPA, TECH_CPCR,  TECH_SECM, TECH_PAC,   TECH_PSC,  TECH_IMPE, TECH_ISTEP,
                   TECH_IPAD,  TECH_SPC,  TECH_SONIC, TECH_LVDT, TECH_FTACV, TECH_ZCCC, TECH_ICHRG}),
               EnableWhen(Cond::ModelHh90)})},
        {{ID_LINEAR_BASELINE_CORRECTION},
         Proc({S(Cond::NotPresentPlot), S(Cond::NoPoints),
               In({TECH_TAFEL, TECH_BE, TECH_IMP, TECH_CP, TECH_IMPT, TECH_CPCR, TECH_SECM, TECH_PAC, TECH_PSC,
                   TECH_IMPE, TECH_ISTEP, TECH_SPC, TECH_SONIC, TECH_ICHRG})})},
        {{ID_DATA_POINT_REMOVING}, Proc({S(Cond::NoPoints), In({TECH_CA, TECH_CC, TECH_SECM, TECH_SSF, TECH_SPC})})},
        {{ID_DATA_POINT_MODIFYING},
         {Stop(Cond::AllChannels), S(Cond::Running), S(Cond::Spectrum), S(Cond::Unsegmented), S(Cond::SpecialPlot),
          S(Cond::NoPoints), In({TECH_SSF, TECH_SPC})}},
        {{ID_BACKGROUND_SUBTRACTION}, Proc({S(Cond::NoPoints), In({TECH_SECM, TECH_PAC, TECH_PSC, TECH_SPC})}, false)},
        {{ID_SIGNAL_AVERAGING}, Proc({S(Cond::NoPoints), In({TECH_SECM, TECH_PAC, TECH_PSC, TECH_SPC})})},
        {{ID_MATH_OPERATION}, Proc({S(Cond::NoPoints)}, false)},
        {{ID_FOURIER_SPECTRUM},
         Proc({S(Cond::DisplayedBelow16),
               In({TECH_IMP, TECH_IMPT, TECH_SECM, TECH_SSF, TECH_IMPE, TECH_STEP, TECH_SSTEP, TECH_SPC})})},
        // Analysis
        {{ID_CALIBRATION_CURVE, ID_STANDARD_ADDITION, ID_DATA_FILE_REPORT, ID_TIME_DEPENDENCE}, {S(Cond::Running)}},
        {{ID_SPECIAL_ANALYSIS},
         {S(Cond::AllChannels), S(Cond::Running), NotIn({TECH_TAFEL}), S(Cond::FewerThan3Points)}},
        // Sim
        {{ID_MECHANISM},
         {S(Cond::Running),
          S(Cond::AllChannels),
          NotIn({TECH_CV, TECH_IMP}),
          {Cond::CvFitFor, Techs({TECH_CV, TECH_IMP})},
          S(Cond::NoCvMechanismEditor)}},
        {{ID_CV_SIMULATE},
         {S(Cond::AllChannels),
          S(Cond::Running),
          NotIn({TECH_CV, TECH_LSV, TECH_PAC, TECH_PSC}),
          {Cond::CvFitFor, Techs({TECH_CV, TECH_LSV})}}},
        {{ID_CV_FITTING},
         {S(Cond::Running),
          NotIn({TECH_CV, TECH_LSV, TECH_PAC, TECH_PSC}),
          {Cond::CvFitFor, Techs({TECH_CV, TECH_LSV})},
          S(Cond::NoCvFitExecutor)}},
        // View
        {{ID_DATA_INFORMATION}, {Stop(Cond::AllChannels), S(Cond::Running), S(Cond::NoData)}},
        {{ID_DATA_LISTING}, {S(Cond::AllChannels), S(Cond::NoData)}},
        {{ID_EQUATIONS, ID_CLOCK}, {S(Cond::Running)}},
        {{ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR}, {}, BarsRule},
        // Channel
        {{ID_CHANNEL1, ID_CHANNEL2, ID_CHANNEL3, ID_CHANNEL4, ID_CHANNEL5, ID_CHANNEL6, ID_CHANNEL7, ID_CHANNEL8},
         {},
         ChannelRule},
        {{ID_CHANNEL_ALL}, {}, AllChannelsRule},
        // SECM
        {{ID_SECM_PROBE_STATUS}, {}, ProbeStatusRule},
        {{ID_SECM_PROBE}, {S(Cond::Running)}},
    };
    return table;
}

} // namespace

void RegisterDocumentCommandStates(platform::CommandTarget& target, CLbDoc& doc)
{
    for (const Rule& rule : RuleTable()) {
        for (int id : rule.ids) {
            const Rule* r = &rule;
            CLbDoc* d = &doc;
            target.OnUpdate(id, [r, d](CmdUI& ui) {
                if (r->special) r->special(*d, ui);
                else RunSteps(*d, r->steps, ui);
            });
        }
    }
}

std::vector<int> DocumentRuleCommandIds()
{
    std::vector<int> ids;
    for (const Rule& rule : RuleTable()) ids.insert(ids.end(), rule.ids.begin(), rule.ids.end());
    return ids;
}

bool IsRefusedInCircuitEditor(int id)
{
    static constexpr int kRefused[] = {
        // File
        ID_FILE_NEW, ID_FILE_SAVE, ID_FILE_SAVE_AS, ID_LIST_DATA_FILE, ID_CONVERT_TO_TEXT, ID_TEXT_FILE_FORMAT,
        ID_DELETE, ID_PRINT_MULTIPLE_FILES,
        // Setup
        ID_TECHNIQUE, ID_PARAMETERS, ID_SYSTEM, ID_HARDWARE_TEST,
        // Control
        ID_RUN_STATUS, ID_OPEN_CIRCUIT_POTENTIAL, ID_CELL, ID_STEP_FUNCTIONS, ID_PRECONDITIONING,
        ID_ROTATING_DISK_ELECTRODE, ID_OTHER_CONTROLS, ID_FILTER_SETTING, ID_IR_COMPENSATION, ID_STRIPPING_MODE,
        // Graphics
        ID_PRESENT_DATA_PLOT, ID_ZOOM_IN, ID_XY_PLOT, ID_PEAK_PARAMETER_PLOT, ID_GRAPH_OPTIONS, ID_COLOR_AND_LEGEND,
        ID_FONT, ID_PEAK_DEFINITION, ID_MANUAL_RESULTS, ID_SEMILOG_PLOT, ID_SPECIAL_PLOTS,
        // DataProc
        ID_SMOOTH, ID_DERIVATIVES, ID_INTEGRATION, ID_INTERPOLATION, ID_SEMIINTEG_SEMIDERIV, ID_FOURIER_SPECTRUM,
        ID_BASELINE_FITTING, ID_LINEAR_BASELINE_CORRECTION, ID_DATA_POINT_REMOVING, ID_DATA_POINT_MODIFYING,
        ID_BACKGROUND_SUBTRACTION, ID_SIGNAL_AVERAGING, ID_MATH_OPERATION,
        // Analysis
        ID_CALIBRATION_CURVE, ID_STANDARD_ADDITION, ID_DATA_FILE_REPORT, ID_TIME_DEPENDENCE, ID_SPECIAL_ANALYSIS,
        // Sim: the editor is on already
        ID_MECHANISM,
        // View
        ID_DATA_INFORMATION, ID_DATA_LISTING, ID_EQUATIONS, ID_CLOCK};
    return std::find(std::begin(kRefused), std::end(kRefused), id) != std::end(kRefused);
}

// ---- Shared availability tests --------------------------------------------------------------

int CLbDoc::IsRunBusy() const { return (m_bRunning || g_bRunning) ? 1 : 0; }

int CLbDoc::HasNoData() const
{
    const ParamSet& p = m_presentParams;
    return (p.m_nPointCount < 1 && p.m_nPointCount2 < 1 && p.m_nPointCount3 < 1) ? 1 : 0;
}

int CLbDoc::CanReverseScan() const
{
    const ParamSet& p = m_presentParams;
    if (p.m_nTechnique != TECH_CV) return 0;
    if (m_bCvSimRequested == 0 && double(p.m_fScanRate) > 0.500001) return 0;
    return p.m_bSequential == 1 ? 0 : 1;
}

int CLbDoc::IsZeroCommandAvailable() const
{
    const ParamSet& p = m_presentParams;
    return (p.m_nTechnique == TECH_IT && !(double(p.m_fSampleInterval) < 0.0019999)) ? 1 : 0;
}

// ---- Rules with more than disabling steps ---------------------------------------------------

void CLbDoc::OnUpdatePauseResume(CmdUI& ui)
{
    const bool busy = IsRunBusy() != 0;
    ui.Enable(busy);
    if (!busy) {
        ui.SetCheck(0);
        return;
    }
    const ParamSet& p = m_presentParams;
    const int tech = p.m_nTechnique;
    static const TechSet kNoPause =
        Techs({TECH_CA,   TECH_CC,   TECH_BE,   TECH_IMP,   TECH_CP,   TECH_PSA,   TECH_IMPT, TECH_DPA,
               TECH_TPA,  TECH_DDPA, TECH_CPCR, TECH_SECM,  TECH_PAC,  TECH_IMPE,  TECH_QCM,  TECH_ISTEP,
               TECH_IPAD, TECH_ECN,  TECH_LVDT, TECH_FTACV, TECH_ZCCC, TECH_ICHRG, TECH_ACTB});
    if (tech == TECH_CV || tech == TECH_LSV) {
        if (m_bCvSimRequested == 0 && double(p.m_fScanRate) > 0.500001) {
            ui.Enable(false);
            return;
        }
    } else if (InSet(tech, kNoPause)) {
        ui.Enable(false);
        return;
    } else if (tech == TECH_IT && double(p.m_fSweepSampleInterval) < 0.00999999) {
        ui.Enable(false);
        return;
    }
    ui.Enable(true);
    ui.SetCheck(g_bPaused ? 1 : 0);
}

void CLbDoc::OnUpdateReverseScan(CmdUI& ui)
{
    // A circuit editor left by any way but its own Exit is entered again here.
    if (m_presentParams.m_nTechnique == TECH_IMP && m_bCircuitEditorOn && g_nCvFitDepth == 0 && m_stateHooks.mechanism)
        m_stateHooks.mechanism();
    ui.Enable(CanReverseScan() != 0);
}

void CLbDoc::OnUpdateIrCompensation(CmdUI& ui)
{
    ParamSet& p = m_presentParams;
    if (m_bRunning || p.m_nSensIndex > 23) {
        ui.Enable(false);
        return;
    }
    static const TechSet kNoIrComp = Techs(
        {TECH_BE, TECH_IMP, TECH_CP, TECH_PSA, TECH_CPCR, TECH_OCPT, TECH_QCM, TECH_ISTEP, TECH_SONIC, TECH_ICHRG});
    if ((p.m_nTechnique == TECH_TAFEL && p.m_bAutoSensitivity) || InSet(p.m_nTechnique, kNoIrComp)) {
        ui.Enable(false);
        m_bIrTested = 0;
        m_nIrNextRun = 0;
        m_nIrRange = 0;
        p.m_fIrCompR = 0.0f;
        p.m_fIrCompDiffR = 0.0f;
    }
}

void CLbDoc::OnUpdateZoomIn(CmdUI& ui)
{
    if (g_bAllChannels) {
        ui.Enable(false);
        return;
    }
    const ParamSet& q = m_displayedParams;
    const int tech = m_presentParams.m_nTechnique;
    const bool hasPoints = q.m_nPointCount > 2 || q.m_nPointCount2 >= 1 || q.m_nPointCount3 >= 1;
    if (m_bRunning || m_nPlotMode == 2 || m_nPlotMode == 3 || !m_bPresentDataPlot ||
        ((tech == TECH_SECM || tech == TECH_SPC) && m_nPlotKind > 0) || !hasPoints) {
        m_bZoomMode = 0;
        ui.Enable(false);
    }
    ui.SetCheck(m_bZoomMode ? 1 : 0);
}

void CLbDoc::OnUpdateManualResults(CmdUI& ui)
{
    if (g_bAllChannels) {
        ui.Enable(false);
        return;
    }
    const ParamSet& p = m_presentParams;
    const int tech = p.m_nTechnique;
    static const TechSet kNever =
        Techs({TECH_BE, TECH_IMPT, TECH_SECM, TECH_PAC, TECH_PSC, TECH_OCPT, TECH_IMPE, TECH_QCM, TECH_SPC, TECH_SONIC,
               TECH_ECN, TECH_LVDT, TECH_FTACV, TECH_ZCCC, TECH_ACTB});
    static const TechSet kDisplayMode2 = Techs({TECH_CP, TECH_PSA, TECH_CPCR, TECH_ISTEP, TECH_ICHRG});
    if (m_bRunning || p.m_bProcessed[kSpectrumFlag] || p.m_bUnsegmented || !m_bPresentDataPlot ||
        (m_nPlotMode >= 1 && m_nPlotMode <= 3) || InSet(tech, kNever) || (tech == TECH_IMP && p.m_nDisplayMode != 0) ||
        (InSet(tech, kDisplayMode2) && p.m_nDisplayMode != 2)) {
        m_bManualResultsMode = 0;
        ui.Enable(false);
    }
    ui.SetCheck(m_bManualResultsMode ? 1 : 0);
    if (p.m_nPointCount <= 1) ui.Enable(false);
}

void CLbDoc::UpdatePlotListCommand(int kind, CmdUI& ui)
{
    if (g_bAllChannels) {
        ui.Enable(false);
        return;
    }
    if (HasNoData()) {
        ui.Enable(false);
        return;
    }
    const std::vector<std::string>* list = m_stateHooks.plotFileList ? m_stateHooks.plotFileList(kind) : nullptr;
    if (list) ui.Enable(!list->empty());
}

// ---- View > Toolbar, View > Status Bar, closing ---------------------------------------------

void CLbDoc::OnViewToolbar()
{
    if (!m_bRunning && !g_bCircuitEditorMode) m_bToolbarShown = !m_bToolbarShown;
}

void CLbDoc::OnViewStatusBar()
{
    if (!m_bRunning && !g_bCircuitEditorMode) m_bStatusBarShown = !m_bStatusBarShown;
}

int CLbDoc::CanCloseDocument()
{
    if (!DataNeedQuestion(*this)) return 1;
    if (m_pFrameLink) m_pFrameLink->ShowForQuestion();
    platform::Beep();
    const platform::MbResult answer = platform::MessageBox(
        kCloseUnsavedText, kCloseUnsavedCaption, platform::MbButtons::YesNoCancel, platform::MbIcon::Error, 1);
    return answer == platform::MbResult::Yes ? 1 : 0;
}

int CLbDoc::EndEditorForClose()
{
    if (!m_bCircuitEditorOn) return 0;
    // The fit works on this document's data and circuit: it stops first, and the next close
    // leaves the editor.
    if (g_bImpFitRunning) {
        g_bImpFitStopRequest = 1;
        return 1;
    }
    if (m_stateHooks.circuitExit) m_stateHooks.circuitExit();
    if (m_bCircuitEditorOn) {
        // No editor code to ask, or it did not leave (the technique changed under it): the
        // modes go all the same, so that no other window stays locked in them.
        m_bCircuitEditorOn = 0;
        g_bCircuitEditorMode = 0;
        if (m_sendToMainFrame) m_sendToMainFrame(ID_LEAVE_SIMULATION_MODE);
        else g_bSimToolbarShown = 0;
    }
    return 1;
}

void CLbDoc::OnCloseDocument()
{
    // The CV fit of this document runs on its data and its window: the close stops the fit,
    // as closing its window does; a close after the fit then closes it.
    if (m_bCvFitRunning) {
        m_cvFit.m_bStopRequest = 1;
        return;
    }
    // The circuit editor's mode and toolbar are the whole program's: they end with it here,
    // as the window's close box ends them, and the window stays for a second close.
    if (EndEditorForClose()) return;
    if (!CanCloseDocument()) return;
    // The start-up replay must not outlive the document.
    EndStartupReplay();
    if (m_stateHooks.closeDocument) m_stateHooks.closeDocument();
}

} // namespace qrx
