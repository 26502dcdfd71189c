// The document's CV simulation commands (see cv_sim_commands.h).
#include "sim/cv/cv_sim_commands.h"

#include <algorithm>
#include <cstring>

#include "commands/command_ids.h"
#include "document/app_settings.h"
#include "document/new_data_set.h"
#include "document/program_version.h"
#include "document/ui_mode_flags.h"
#include "files/data_file_doc.h"
#include "platform/clock/local_time.h"
#include "platform/ui/message_box.h"
#include "platform/ui/ui_host.h"
#include "sim/cv/approach_curves.h"
#include "sim/cv/cv_fit_commands.h"
#include "sim/cv/cv_sim_live_display.h"
#include "sim/cv/dialogs/cv_sim_dialogs.h"
#include "sim/cv/sim_file.h"
#include "techniques/technique_id.h"
#include "view/renderer/settings_font.h"
#include "platform/text/checked_number.h"

namespace qrx {

namespace {

CvMechanismDialogFactory& DialogFactory()
{
    static CvMechanismDialogFactory factory;
    return factory;
}

template <typename A, typename B, size_t N>
void CopyArray(A (&to)[N], const B (&from)[N])
{
    for (size_t k = 0; k < N; ++k) to[k] = static_cast<A>(from[k]);
}

// The compiled mechanism of a parse: species count, reaction count, letters and texts.
void TakeCompiled(const CSimMechanism& m, CLbDoc& doc)
{
    doc.m_nSimSpeciesCount = m.m_nSpecies;
    doc.m_nSimReactionCount = m.m_nReactions;
    for (size_t k = 0; k < std::size(doc.m_simSpeciesTable); ++k)
        doc.m_simSpeciesTable[k] = static_cast<uint8_t>(m.m_szSpecies[k]);
    for (size_t k = 0; k < std::size(doc.m_simReactionTable); ++k)
        doc.m_simReactionTable[k] = static_cast<uint8_t>(m.m_szReactions[k]);
}

CvSimDisplaySettings DisplaySettings(const CLbDoc& doc)
{
    const CAppSettings& a = g_appSettings;
    CvSimDisplaySettings s;
    s.potentialAxisLeft = a.g_bPotentialAxisLeft;
    s.currentAxisUp = a.g_bCurrentAxisUp;
    s.invertX = doc.m_bInvertX;
    s.invertY = doc.m_bInvertY;
    s.gridX = a.g_bXGrid;
    s.gridY = a.g_bYGrid;
    s.gridStyle = a.g_nGridLine;
    s.axisWidth = a.g_nAxisThickness;
    s.xLabelMode = a.g_nXAxisLabelStyle;
    s.yLabelMode = a.g_nYAxisLabelStyle;
    for (int k = 0; k < 10; ++k) s.curve[k] = a.g_clrCurve[k];
    s.background = a.g_clrBackground;
    s.grid = a.g_clrGrid;
    s.axis = a.g_clrAxis;
    s.label = a.g_clrFont[0];
    s.title = a.g_clrFont[1];
    s.readout = a.g_clrFont[5];
    s.labelFont = ToLogFont(a.g_fontGraph[0]);
    s.titleFont = ToLogFont(a.g_fontGraph[1]);
    s.liveFont = ToLogFont(a.g_fontGraph[5]);
    s.concRange = doc.m_fSimConcRange > 0.0f ? doc.m_fSimConcRange : 1.0f;
    s.distRange = doc.m_fSimDistRange > 0.0f ? doc.m_fSimDistRange : 1.0f;
    return s;
}

} // namespace

// ---------------------------------------------------------------- settings

CvSimSettings LoadCvSimSettings(const CLbDoc& doc)
{
    const ParamSet& p = doc.m_presentParams;
    CvSimSettings s;
    s.showProfiles = doc.m_bSimShowProfile;
    s.equilibriumInit = doc.m_bSimEquilibriumInit;
    s.dimensionless = doc.m_bSimDimensionless;
    s.mechanismIndex = doc.m_nSimMechanismPreset;
    s.system = doc.m_nSimSystem;
    s.speciesCount = doc.m_nSimSpeciesCount;
    s.reactionCount = doc.m_nSimReactionCount;
    s.mechanismText = doc.m_strMechanism;
    CopyArray(s.speciesLetters, doc.m_simSpeciesTable);
    CopyArray(s.reactionTexts, doc.m_simReactionTable);
    CopyArray(s.rate, doc.m_fSimRateConst);
    CopyArray(s.second, doc.m_fSimE0K);
    CopyArray(s.alpha, doc.m_fSimAlpha);
    CopyArray(s.conc, doc.m_fSimConc);
    CopyArray(s.diff, doc.m_fSimDiffCoef);
    CopyArray(s.eqConc, doc.m_fSimEqConc);
    s.concRange = doc.m_fSimConcRange;
    s.distRange = doc.m_fSimDistRange;
    s.timeDelay = doc.m_fSimTimeDelay;
    s.temperature = doc.m_fSimTemperature;
    s.area = doc.m_fElectrodeArea;
    s.resistance = doc.m_fSimResistance;
    s.capacitance = doc.m_fSimCapacitance;
    s.initE = p.m_fInitE;
    s.highE = p.m_fHighE;
    s.lowE = p.m_fLowE;
    s.finalE = p.m_fFinalE;
    s.polarity = p.m_fInitPN;
    s.segments = p.m_fSegments;
    s.segmentsReq = p.m_fSegments2;
    s.scanRate = p.m_fScanRate;
    s.sampleInterval = p.m_fSampleInterval;
    s.sensIndex = p.m_nSensIndex;
    s.sensitivity = p.m_fSensitivity;
    s.runOption = p.m_nRunOption;
    return s;
}

void StoreCvSimSettings(const CvSimSettings& s, CLbDoc& doc)
{
    ParamSet& p = doc.m_presentParams;
    doc.m_bSimShowProfile = s.showProfiles;
    doc.m_bSimEquilibriumInit = s.equilibriumInit;
    doc.m_bSimDimensionless = s.dimensionless;
    doc.m_nSimMechanismPreset = s.mechanismIndex;
    doc.m_nSimSystem = s.system;
    p.m_fInitE = s.initE;
    p.m_fHighE = s.highE;
    p.m_fLowE = s.lowE;
    p.m_fInitPN = s.polarity;
    p.m_fSampleInterval = s.sampleInterval;
    p.m_fSegments = s.segments;
    p.m_fSegments2 = s.segmentsReq;
    p.m_fScanRate = s.scanRate;
    doc.m_fSimTemperature = s.temperature;
    doc.m_fElectrodeArea = s.area;
    doc.m_fSimResistance = s.resistance;
    doc.m_fSimCapacitance = s.capacitance;
    doc.m_fSimConcRange = s.concRange;
    doc.m_fSimDistRange = s.distRange;
    doc.m_fSimTimeDelay = s.timeDelay;
    doc.m_strMechanism = s.mechanismText;
    CopyArray(doc.m_fSimRateConst, s.rate);
    CopyArray(doc.m_fSimE0K, s.second);
    CopyArray(doc.m_fSimAlpha, s.alpha);
    CopyArray(doc.m_fSimConc, s.conc);
    CopyArray(doc.m_fSimDiffCoef, s.diff);
}

void FillMechanismEditor(const CLbDoc& doc, CSimMechanismEditor& editor)
{
    CSimMechanism& m = editor.m_mech;
    m.m_strText = doc.m_strMechanism;
    CopyArray(m.m_fRate, doc.m_fSimRateConst);
    CopyArray(m.m_fSecond, doc.m_fSimE0K);
    CopyArray(m.m_fAlpha, doc.m_fSimAlpha);
    CopyArray(m.m_fConc, doc.m_fSimConc);
    CopyArray(m.m_fDiff, doc.m_fSimDiffCoef);
    CopyArray(m.m_fEqConc, doc.m_fSimEqConc);
    editor.m_fInitE = doc.m_presentParams.m_fInitE;
    editor.m_fTemperature = doc.m_fSimTemperature;
}

CvSimInput MakeCvSimInput(const CLbDoc& doc)
{
    const ParamSet& p = doc.m_presentParams;
    CvSimInput in;
    in.showProfiles = doc.m_bSimShowProfile;
    in.dimensionless = doc.m_bSimDimensionless;
    in.mechanismIndex = doc.m_nSimMechanismPreset;
    in.surface = doc.m_nSimSystem;
    in.technique = p.m_nTechnique;
    in.species = doc.m_nSimSpeciesCount;
    in.reactions = doc.m_nSimReactionCount;
    for (int s = 0; s <= kMaxSpecies; ++s) {
        in.speciesLetters[s] = static_cast<char>(doc.m_simSpeciesTable[s]);
        in.conc[s] = doc.m_bSimEquilibriumInit ? doc.m_fSimEqConc[s] : doc.m_fSimConc[s];
        in.diff[s] = doc.m_fSimDiffCoef[s];
    }
    for (int r = 0; r <= kMaxReactions; ++r) {
        for (int k = 0; k < kReactionTextLen; ++k)
            in.reactionTexts[r][k] = static_cast<char>(doc.m_simReactionTable[r * kReactionTextLen + k]);
        in.rate[r] = doc.m_fSimRateConst[r];
        in.e0OrKb[r] = doc.m_fSimE0K[r];
        in.alpha[r] = doc.m_fSimAlpha[r];
    }
    in.temperatureC = doc.m_fSimTemperature;
    in.area = doc.m_fElectrodeArea;
    in.resistance = doc.m_fSimResistance;
    in.cdl = doc.m_fSimCapacitance;
    in.initE = p.m_fInitE;
    in.finalE = p.m_fFinalE;
    in.highE = p.m_fHighE;
    in.lowE = p.m_fLowE;
    in.segments = p.m_fSegments;
    in.segmentsReq = p.m_fSegments2;
    in.initPolarity = p.m_fInitPN;
    in.scanRate = p.m_fScanRate;
    in.sensitivity = p.m_fSensitivity;
    in.sampleInterval = p.m_fSampleInterval;
    in.delayUs = doc.m_fSimTimeDelay;
    in.dataLength = static_cast<int>(std::min(doc.m_pXRaw.size(), doc.m_pYRaw.size()));
    in.cathodicPositive = g_appSettings.g_bCathodicPositive;
    in.stopRequest = &g_bStopRequest;
    in.pausedRequest = &g_bPaused;
    in.reverseRequest = &g_bReverseRequest;
    in.redrawRequest = &g_bRedrawRequest;
    return in;
}

void SetCvMechanismDialogFactory(CvMechanismDialogFactory factory) { DialogFactory() = std::move(factory); }

int CompileStoredMechanism(CLbDoc& doc)
{
    if (doc.m_strMechanism.empty()) return 0;
    CSimMechanismEditor editor;
    FillMechanismEditor(doc, editor);
    // Quietly: a text that does not parse keeps the tables the file stored.
    editor.m_bQuiet = true;
    if (!editor.ParseMechanism()) return 0;
    TakeCompiled(editor.m_mech, doc);
    return 1;
}

// ---------------------------------------------------------------- the small dialogs

int EditSweepParameters(CvSimSettings& v)
{
    CCvSim d;
    d.m_nSegments = CCvSim::SegmentsToOffer(v.segmentsReq);
    d.m_fHighE = v.highE;
    d.m_fInitE = v.initE;
    d.m_fLowE = v.lowE;
    d.m_fSampleInterval = v.sampleInterval;
    d.m_fScanRate = v.scanRate;
    d.m_nPolarity = v.polarity != 0.0f ? 1 : 0;
    if (d.DoModal() == platform::IDCANCEL) return 0;
    v.segmentsReq = static_cast<float>(d.m_nSegments);
    v.segments = v.segmentsReq;
    v.highE = std::max(d.m_fHighE, d.m_fLowE);
    v.lowE = std::min(d.m_fHighE, d.m_fLowE);
    v.initE = d.m_fInitE;
    v.sampleInterval = d.m_fSampleInterval;
    v.scanRate = d.m_fScanRate;
    v.polarity = d.m_nPolarity == 1 ? 1.0f : 0.0f;
    return 1;
}

int EditConcentrations(CvSimSettings& v)
{
    CSimMechanismEditor editor;
    editor.m_mech.m_strText = v.mechanismText;
    if (!editor.ParseMechanism()) return 0;
    const CSimMechanism& m = editor.m_mech;
    auto fill = [&](CSimConcBase& d) {
        d.m_nSpecies = m.m_nSpecies;
        d.m_nReactions = m.m_nReactions;
        std::memcpy(d.m_szSpecies, m.m_szSpecies, sizeof d.m_szSpecies);
        std::memcpy(d.m_szReactions, m.m_szReactions, sizeof d.m_szReactions);
    };
    if (v.system == 0) {
        CSimC0 d;
        fill(d);
        CopyArray(d.m_fConc, v.conc);
        CopyArray(d.m_fDiff, v.diff);
        if (d.DoModal() == platform::IDCANCEL) return 0;
        CopyArray(v.conc, d.m_fConc);
        CopyArray(v.diff, d.m_fDiff);
        return 1;
    }
    CSimC1 d;
    fill(d);
    CopyArray(d.m_fConc, v.conc);
    if (d.DoModal() == platform::IDCANCEL) return 0;
    CopyArray(v.conc, d.m_fConc);
    return 1;
}

// ---------------------------------------------------------------- Sim > Mechanism

void OnCvMechanism(CLbDoc& doc)
{
    doc.m_bCircuitEditorOn = 0;
    g_bCircuitEditorMode = 0;
    g_bSimToolbarShown = 0;
    // The main frame sets the mechanism-edit request for the sweep techniques; the next paint
    // serves it.
    if (doc.m_sendToMainFrame) doc.m_sendToMainFrame(ID_ENTER_SIMULATION_MODE);
    doc.UpdateAllViews();
}

void EditCvMechanism(CLbDoc& doc, platform::DeviceContext& /*dc*/)
{
    if (doc.m_bRunning || doc.m_presentParams.m_nTechnique == TECH_IMP) return;
    std::unique_ptr<CvMechanismDialog> dialog = DialogFactory() ? DialogFactory()() : nullptr;
    if (!dialog) return;
    CvSimSettings values = LoadCvSimSettings(doc);
    if (dialog->DoModal(values) == platform::IDCANCEL) return;
    StoreCvSimSettings(values, doc);

    // Compile the stored text; only a mechanism that passes every step replaces the compiled
    // one (each failing step shows its own message).
    CSimMechanismEditor editor;
    FillMechanismEditor(doc, editor);
    editor.m_bShowEachOnce = true;
    if (!editor.ParseMechanism()) return;
    editor.BuildReactionTable();
    editor.ComputeEquilibria();
    if (!editor.CheckKinetics()) return;
    if (!editor.ComputeEquilibriumConcentrations()) return;
    TakeCompiled(editor.m_mech, doc);
}

// ---------------------------------------------------------------- Sim > CV Simulate

void OnCvSimulate(CLbDoc& doc)
{
    if (doc.m_bRunning || g_bCircuitEditorMode) return;
    const int tech = doc.m_presentParams.m_nTechnique;
    // The simulated curve takes the present data's place: unsaved ones are asked for first,
    // and Cancel leaves everything as it was.
    if (!MayDropPresentData(doc, kDataOverriddenText)) return;
    if (tech == TECH_PAC || tech == TECH_PSC) {
        SimulateApproachCurve(doc);
        return;
    }
    // A new simulation ends the shown fit result.
    doc.m_dCvFitError = 1e40;
    doc.m_bCvFitCurve = 0;

    CSimMechanismEditor editor;
    FillMechanismEditor(doc, editor);
    editor.m_bShowEachOnce = true;
    if (!editor.ParseMechanism()) return;
    if (!editor.CheckKinetics()) return;

    bool request = false;
    platform::SetCursor(platform::CursorShape::Wait);
    if (editor.ComputeEquilibriumConcentrations()) {
        for (int s = 1; s <= kMaxSpecies; ++s) doc.m_fSimEqConc[s] = editor.m_mech.m_fEqConc[s];
        for (int r = 1; r <= kMaxReactions; ++r) doc.m_fSimE0K[r] = editor.m_mech.m_fSecond[r];
        request = true;
    } else {
        double sum = 0.0;
        for (int s = 1; s <= kMaxSpecies; ++s) {
            doc.m_fSimEqConc[s] = doc.m_fSimConc[s];
            sum += doc.m_fSimConc[s];
        }
        request = sum != 0.0 && !doc.m_bSimEquilibriumInit;
    }
    platform::SetCursor(platform::CursorShape::Arrow);
    if (!request) return;
    doc.m_bCvSimRequested = 1;
    doc.m_bCvSimStarted = 0;
    // Pending paints go first, so that a fresh paint sees the request.
    doc.PumpMessages();
    doc.UpdateAllViews();
}

int RunCvSimulation(CLbDoc& doc, platform::DeviceContext& dc)
{
    auto sim = std::make_unique<CCvSimulator>();
    ClearRunControlFlags();
    doc.m_bScanReversed = 0;
    doc.m_bRunning = 1;
    g_bRunning = 1;
    // The sweep is under way from the first step: Reverse Scan applies.
    g_bScanStarted = 1;

    sim->SetInput(MakeCvSimInput(doc));
    CvSimLiveDisplay display(
        dc, DisplaySettings(doc),
        [] {
            return platform::Size{g_nPlotWidth, g_nPlotHeight};
        },
        doc.m_hooks.showDrawing);
    const int result = sim->Run(&display);

    ClearRunControlFlags();
    doc.m_bCvSimRequested = 0;
    doc.m_bCvSimStarted = 0;
    doc.m_bRunning = 0;
    g_bRunning = 0;
    doc.m_bScanReversed = sim->m_bScanReversed;

    if (!result) {
        // A failed check: the data on display stay; the view draws them again.
        doc.m_nPlotMode = 0;
        doc.UpdateAllViews();
        return 0;
    }

    BeginNewDataSet(doc);
    ParamSet& p = doc.m_presentParams;
    const platform::LocalDateTime now = platform::LocalNow();
    p.SetRunDate(now);
    p.m_nDataModel = doc.m_nModel;
    p.m_nModelSuffix = g_nInstrumentModelExt;
    p.m_nRomVersion = g_nInstrumentProgramVersion;
    p.m_nProgramVersion = g_nProgramVersion;
    p.m_fSampleInterval = sim->m_fStep;
    p.m_fSegments = sim->m_fSegments;
    p.m_nPointCount = sim->m_nPoints;
    p.m_nFirstIndex = 0;
    p.m_nLastIndex = sim->m_nPoints;
    p.m_bSourceExperiment = 0;
    p.m_bSourceDummy = 0;
    p.m_bSourceSimulation = 1;
    p.m_bSourceFit = 0;
    std::fill(std::begin(p.m_bProcessed), std::end(p.m_bProcessed), 0);
    if (p.m_nTechnique == 0 || p.m_nTechnique == 2) {
        p.m_nFirstSegment = 1;
        p.m_nLastSegment = platform::TruncInt(p.m_fSegments);
    } else {
        p.m_nFirstSegment = 0;
        p.m_nLastSegment = 0;
    }
    p.m_nDisplayMode = 0;
    std::fill(std::begin(p.m_nSpectrumOpt), std::end(p.m_nSpectrumOpt), 0);
    p.m_nChannelShown = 0;
    p.m_nPeakShape = doc.m_nSimSystem ? 0 : 1;
    doc.m_bBaselineMode = 0;
    doc.m_bPointModifyMode = 0;
    doc.m_bManualResultsMode = 0;
    doc.m_bCvFitCurve = 0;

    // The simulated points; the new data set's step cleared everything past them.
    const size_t n = std::min(doc.m_pXRaw.size(), doc.m_pYRaw.size());
    const size_t have = std::min({n, sim->m_pE.size(), sim->m_pI.size()});
    std::copy_n(sim->m_pE.begin(), have, doc.m_pXRaw.begin());
    std::copy_n(sim->m_pI.begin(), have, doc.m_pYRaw.begin());
    // The simulated potentials as the saved file gives them back.
    SettleDataSetX(doc);

    doc.CommitSetupToData();
    NameUnsavedDataSet(doc, kSimUnsavedTitle);
    doc.m_bDataSaved = 0;
    doc.m_nPlotMode = 0;
    doc.PrepareDisplayData();
    platform::Beep();
    doc.UpdateAllViews();
    return 1;
}

// ---------------------------------------------------------------- installation

void InstallCvSimulation(CLbDoc& doc)
{
    CLbDoc* d = &doc;
    doc.m_paintOps.runCvSimulation = [d](platform::DeviceContext& dc) { RunCvSimulation(*d, dc); };
    doc.m_paintOps.editCvMechanism = [d](platform::DeviceContext& dc) { EditCvMechanism(*d, dc); };
    doc.m_stateHooks.cvMechanism = [d] { OnCvMechanism(*d); };
    InstallCvFitting(doc);
    InstallMechanismFileBlock(doc);
    // The configuration file keeps only the head of the compiled tables: the whole of them
    // comes from the stored text.
    CompileStoredMechanism(doc);
}

void RegisterDocumentCvSimCommands(platform::CommandTarget& target, CLbDoc& doc)
{
    InstallCvSimulation(doc);
    CLbDoc* d = &doc;
    target.OnCommand(ID_CV_SIMULATE, [d] { OnCvSimulate(*d); });
}

} // namespace qrx
