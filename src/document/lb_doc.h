// The program's one data document: both parameter sets, the data arrays, the channel
// store, the configuration file and the document's reporters. Later work adds the
// construction sequence, the engines, the menus and the views.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/app_settings.h"
#include "document/channel_slot.h"
#include "document/config_file.h"
#include "document/corrosion_values.h"
#include "document/param_set.h"
#include "link/serial_link.h"
#include "platform/memory/zeroed_array.h"
#include "platform/ui/command.h"

// The VTK objects of the interactive impedance plot's source: only plot3d/ sees their classes.
class vtkCubeSource;
class vtkGlyph3D;
class vtkPoints;
class vtkPolyData;

namespace qrx {

namespace platform {
class DeviceContext;
}
class CParamSmD;        // techniques/param_sm_d.h
class DocFrameLink;     // document/idle_update.h
class CDataFileRec;     // files/data_file_rec.h
class StartupReplay;    // document/startup_replay.h
class StartupMacroHost; // document/startup_replay.h
class CImpSim;          // sim/impedance/imp_sim.h
class CMacroRunState;   // macro/macro_executor.h
struct ImpCircuit;      // sim/impedance/imp_element.h

// Process-wide values the document sets and reads.
extern int32_t g_nDataLength;            // points of every data array (initially 256,000)
extern int32_t g_nCurrentChannel;        // the channel last selected, 1..8
extern int32_t g_bAllChannels;           // the all-channel display is on
extern int32_t g_bCvTimeDisplay;         // Graph Options "CV Time Display": sweeps against time
extern std::string g_strCurrentDataFile; // the data file being opened (files/)
extern float g_fAnalysisResult;          // the last analysis result (standard addition: the
                                         // extrapolated concentration)

// Points per data array for the data-length setting: 262,144 shifted left by 0..6; any other
// setting leaves `current` as it is.
int32_t DataLengthForIndex(int32_t index, int32_t current);

extern int32_t g_nInstrumentModelExt; // 4 until the first document sets 5
// The instrument's program (firmware) version from the instrument information of the last run
// that read it (0 before any); runs and circuit results stamp it into the present set.
extern int32_t g_nInstrumentProgramVersion;
extern int32_t g_nLoopsPerMs; // busy-wait loop turns per millisecond (initially 1000)
// Run request flags: set by the Control commands, polled by runs, simulators and macros.
extern int32_t g_bStopRequest;
extern int32_t g_bPaused;
extern int32_t g_bReverseRequest;
extern int32_t g_bZeroCurrentRequest;
extern int32_t g_bZeroTimeRequest;
extern int32_t g_bSkipRequest;
extern int32_t g_bScanStarted; // the CV or LSV loop started its sweep (Reverse Scan may act)
// The plot view's words to a running engine: redraw the live plot at the next poll, and switch
// the impedance or bulk-electrolysis live plot (a double click).
extern int32_t g_bRedrawRequest;
extern int32_t g_bPlotToggleRequest;
// Sets the seven run-control words (the six requests and g_bScanStarted) to 0; the run executor
// does it before it builds an engine and again after the run, whatever the result. The redraw
// and toggle words and g_bRunning are left alone.
void ClearRunControlFlags();

// The once-per-process work of the first document (port, data length, busy-wait calibration)
// is done again by the next document after this (tests, and a program restarted in-process).
void ResetFirstDocumentState();
// Bytes the document's arrays may take together (0: three quarters of the machine's memory).
void SetDataArrayMemoryLimit(size_t bytes);
// Waits `ms` milliseconds on the monotonic clock without pumping events.
void BusyWaitMs(uint32_t ms);
// Loop turns per millisecond measured on the monotonic clock (at least 1).
int32_t CalibrateLoopsPerMs();

// The file-system status of the configuration file in use: where later saves go.
struct CfgFileStatus {
    std::string m_szFullName;
};

class CLbDoc : public DocConfigValues {
public:
    CLbDoc();
    ~CLbDoc();
    CLbDoc(const CLbDoc&) = delete;
    CLbDoc& operator=(const CLbDoc&) = delete;

    // --- parameter sets ---
    void ResetData();
    // The names of technique `id` (with its polarographic and stripping variants), as the
    // technique chooser gives them: the document's and the present set's abbreviation and name.
    void TakeTechniqueNames(int id, int32_t polarographic, int32_t stripping);
    void CommitSetupToData();
    void RestoreSetupFromData();
    void ClampScanRate();
    void ResetPlotModes();

    // --- data arrays: six arrays of `length` points, all 0, with the two per-point state
    // arrays and the channel store's arrays beside them; false when memory is short (the
    // document then holds no arrays and every copy skips them). They are made once, as zero
    // pages that take memory only where values are written, and never reallocated ---
    bool AllocateDataArrays(size_t length);
    // Frees every array that AllocateDataArrays made.
    void ReleaseDataArrays();

    // --- channel selection ---
    void OnChannel1();
    void OnChannel2();
    void OnChannel3();
    void OnChannel4();
    void OnChannel5();
    void OnChannel6();
    void OnChannel7();
    void OnChannel8();
    void OnChannelAll();
    void SelectChannelData(int channelIndex);

    // --- configuration file ---
    // Primary path (the program base's .cfg) and an alternate tried first (may be empty).
    void SetConfigPaths(const std::string& primary, const std::string& alternate);
    // Reads the alternate file, else the primary one; false when neither could be opened
    // or neither held a configuration of this version.
    bool LoadConfiguration();
    // Writes every setting: with the choose-path flag to the alternate path (the primary
    // when there is none), else to the file in use; falls back to the primary path when
    // that write fails. False when nothing could be written.
    bool SaveConfiguration(int bChoosePath);
    // The constructor's configuration step: read the alternate or the primary file when
    // one exists, else create the primary file with the current settings.
    void OpenConfiguration();

    // --- construction and destruction (lb_doc_lifecycle.cpp) ---
    // The construction sequence of a document made by File New or File Open: configuration
    // file, the port (search or open) of the first document, the data length, the arrays,
    // commit and reset, and the retrieve data when the options ask for them and
    // `takeLastRun` is set (a document made to read a file takes none).
    void Construct(bool takeLastRun = true);
    // Runs a macro file named on the command line; 1 when it ran, 0 when it could not be
    // read or checked.
    int RunMacroFile(const std::string& path);
    // Data arrays for `length` points within the memory budget, halving the length until
    // they fit; the length obtained (0 when not even the smallest fits).
    size_t AllocateDataArraysWithFallback(size_t length);

    // --- instrument link (lb_doc_instrument.cpp) ---
    // Opens g_nComPort unless the link flag is set; 1 when it opened the port.
    int OpenComPort();
    // The direct path of the multiplexer, output-line and run-end commands (108, 109, 114,
    // 145): one link check on m_serial, result in m_nLinkResult; 108 and 109 store the
    // instrument's answer byte in m_nAnswerWord.
    void SendInstrumentCommand(int code);
    // Tries COM1..COM12 with the progress window and appends every answering port.
    void ScanComPorts(std::vector<int>& ports);
    // The search: scan, choose, save the configuration, report a changed port, open it.
    void DetectInstrument();
    // The guarded search of the run start, the hardware test and the System dialog.
    void AutoDetectInstrument(int force, int showErrors);
    // File > Update Instrument Program.
    void OnUpdateInstrumentProgram();
    // Setup > Hardware Test: the search (forced, with its errors), then the analog self test
    // with the document's model and test flags (lb_doc_hardware_test.cpp).
    void OnHardwareTest();
    // Control > SECM Probe: nothing in this configuration (no probe control window); the item
    // is left without a route, so it shows greyed. View > SECM Probe Status: toggles
    // m_bProbeStatusShown, which the item shows as its check mark (lb_doc_probe_commands.cpp).
    void OnSecmProbe();
    void OnSecmProbeStatus();

    // --- messages ---
    void ShowError(uint32_t code);
    // Error 32 ("Can not open file for write.") for `path`, refused with the errno `error`:
    // the file and the system's reason follow, under the rules of ShowError.
    void ShowSaveRefusal(const std::string& path, int error);
    void ShowWarning(int32_t code);

    // --- display defaults ---
    void SetDefaultColors();
    void SetDefaultFonts();

    // --- the framework's title and view services; the application fills the hooks ---
    void SetTitle(const std::string& title) { m_strTitle = title; }
    const std::string& GetTitle() const { return m_strTitle; }
    void UpdateAllViews();
    void RunIdlePass();
    // Turns the present data (raw arrays, present set) into what the plot shows: the
    // display arrays, the displayed header, the drawn index range and the plot layout.
    // The raw arrays are never changed. The hook below is told afterwards.
    void PrepareDisplayData();
    // The same forms applied in place to an overlay or parallel file that the loader has
    // put into the displayed set and the display arrays.
    void PrepareOverlayDisplayData();

    // --- display ranges ---
    // Segments (counted from 1) of a sweep into the present index range, with the forms of
    // the CV family that depend on the range.
    void ComputeDisplayRange(int firstSegment, int lastSegment);
    // The same on the displayed set and in place on the display arrays.
    void ComputeOverlayDisplayRange(int firstSegment, int lastSegment);
    // Axis limits of the display arrays over [begin, end) into the present (overlay:
    // displayed) set's m_fFreezeX / m_fFreezeY, unless the axis is frozen.
    void ComputeYRange(int begin, int end);
    void ComputeOverlayYRange(int begin, int end);

    // --- segment smoothing ---
    void SmoothSegments();
    // Steps a..b (from 1) of a step technique into the present index range.
    void ComputeStepRange(int firstStep, int lastStep);

    struct Hooks {
        std::function<void()> updateAllViews;
        std::function<void()> runIdlePass;
        std::function<void()> prepareDisplayData; // told after every preparation
        // Puts what an operation drew into the view's image on screen.
        std::function<void()> showDrawing;
        // Shows the Pause / Resume button's new state at once (a run does not go idle).
        std::function<void()> updatePauseButton;
    };
    Hooks m_hooks;

    // ===== members, by group =====

    // CV simulation settings (the rest live in DocConfigValues)
    int32_t m_bShowErrors = 1; // 0: ShowError is silent
    // This document asked for the impedance circuit editor (Sim > Mechanism with technique
    // IMP). Read per window: whether its paint shows the editor, and the Reverse Scan rule that
    // re-enters it. The program-wide g_bCircuitEditorMode covers the rest.
    int32_t m_bCircuitEditorOn = 0;
    std::string m_strOld = "old";
    int32_t m_nPlotOption[3] = {};

    // the two parameter sets
    ParamSet m_presentParams;
    ParamSet m_displayedParams;

    // the multi-channel store, slot n-1 for channel n
    ChannelSlot m_channels[kChannelCount];

    // document texts
    std::string m_strTechAbbrev;
    std::string m_strTechName;

    // link and run
    CSerialLink m_serial;
    int32_t m_nModel = kModelNumberSm00; // the instrument model of the link checks
    int32_t m_nMuxSwitch = 0;            // 108: 1 for "mrcon", 0 for "mrcoff"
    int32_t m_nMuxChannelWord = 0;       // 109: the multiplexer channel word
    int32_t m_nOutputCode = 0;           // 114: the output-line code word
    int32_t m_nOutputPulse = 0;          // 114: the output pulse word
    int32_t m_nAnswerWord = 0;           // the instrument's answer to 108 and 109
    int32_t m_nLinkResult = 0;
    int32_t m_bRunning = 0;
    bool m_bInSeries = false;
    int32_t m_bRunStarted = 0;
    int32_t m_bCvSimRequested = 0;
    int32_t m_bCvSimStarted = 0;
    int32_t m_nSamplingOption = 0;
    int32_t m_bOcpOption[8] = {};
    int32_t m_bHasGalvanostat = 1;
    int32_t m_bHasSecondChannel = 1;

    // plot
    int32_t m_bPresentDataPlot = 1;
    int32_t m_bZoomMode = 0;
    int32_t m_bZoomed = 0;
    // Cleared when new data wait to be shown: the next paint sets it and asks for a fresh
    // update, which brings the real paint.
    int32_t m_bPlotReady = 1;
    // Set by the view at the start of each paint; cleared when it refuses a portrait page
    // or the user cancels its print dialog. Print Multiple Files stops when it is 0.
    int32_t m_bPrintContinue = 0;
    // The displayed chronopotentiogram draws its cycles in one colour (plot kind 6).
    int32_t m_bDispCpOption = 0;
    int32_t m_bInvertX = 0;
    int32_t m_bInvertY = 0;
    int32_t m_bInvert3 = 0;
    int32_t m_bBaselineMode = 0;
    int32_t m_bPointModifyMode = 0;
    // "Override Present Data" of the Baseline Correction and the Data Point Modifying
    // dialogs: the mouse correction writes the raw data as well. m_nModifyCurve is the curve
    // chosen for point moving (1: the imaginary part of impedance data).
    int32_t m_bBaselineOverride = 1;
    int32_t m_bModifyOverride = 1;
    int32_t m_nModifyCurve = 0;
    // The present data were corrected by a mouse baseline line, or had a point moved, with
    // the raw data overridden (both also raise the matching processing-history flag).
    int32_t m_bBaselineCorrected = 0;
    int32_t m_bDataModified = 0;
    int32_t m_bManualResultsMode = 0;
    int32_t m_bResultsShown = 0;
    int32_t m_bXyPlot = 0;
    int32_t m_bCalibrationPlot = 0;
    int32_t m_bStdAdditionPlot = 0;
    int32_t m_bTimeDepPlot = 0;
    int32_t m_bPeakParamPlot = 0;
    int32_t m_bSemilogPlot = 0;
    int32_t m_bSpecialPlot = 0;
    int32_t m_bCorrosionShown = 0;
    int32_t m_nPlotMode = 0; // 0 present data, 1 overlay, 2 parallel, 3 display form, 4 all channels
    // The all-channel layout: channel n (1..8) has data to show, the number of plots of its
    // grid, and whether the channels share one plot instead. Channel > All Ch shows every
    // channel whose slot holds points.
    int32_t m_bChannelShown[8] = {};
    int32_t m_nChannelPlotCount = 0;
    int32_t m_bChannelsOverlaid = 0;
    int32_t m_bMainTitleSet = 0;
    int32_t m_bTitlePending = 0;
    int32_t m_nCurveInterval[10] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    int32_t m_nPlotKind = 0;
    int32_t m_nPlotKind2 = 0;
    int32_t m_nPeakDisplayOption = 0;
    int32_t m_nViewOption = 0;
    int32_t m_nModifyOption = 0;
    int32_t m_nPeakParamKind = 1; // kind of the peak-parameter plot
    float m_fZeroCurrentE = 0.0f; // LSV polarization resistance: E at zero current

    // smoothing (Data Proc > Smooth)
    int32_t m_nSmoothMethod = 0; // 0 least squares, 1 Fourier transform
    int32_t m_nSmoothPoints = 7;
    float m_fSmoothCutoff = 30.0f;
    int32_t m_bSmoothOverride = 1; // the result replaces the present data as well

    // macro and repetitive runs
    int32_t m_bStopRequested = 0;
    int32_t m_bRunFailed = 0;
    int32_t m_bRunDataKept = 0; // the last run's points reached the present data (a lost link too)
    int32_t m_bMacroTestMode = 0;

    // document
    int32_t m_bDataSaved = 1;
    int32_t m_bImpCorrectionValid = 0;

    // cell control: the stabilizing capacitor's automatic setting and state (Cell Control)
    int32_t m_bStabCapAuto = 1;
    int32_t m_bStabCapOn = 0;

    // iR compensation (Control > iR Compensation; the run executor applies it). The three
    // resistances of the test and the run are present-set fields: m_fIrCompTestR (compensated
    // by the test), m_fIrCompR (applied by the last run), m_fIrCompDiffR (left uncompensated).
    int32_t m_bIrTested = 0;        // a test has results for the converter stage m_nIrStage
    int32_t m_nIrNextRun = 0;       // compensate the next run
    int32_t m_bIrAlways = 0;        // 0 Once (cleared after a run), 1 Always
    int32_t m_bIrAutomatic = 1;     // 1 from the test, 0 the manual resistance
    int32_t m_nIrStage = 0;         // converter stage of the setup when the dialog was last opened
    int32_t m_nIrRange = 0;         // compensation range word (1: x10 instead of x100)
    float m_fTestE = 0.0f;          // test potential, V
    float m_fStepAmplitude = 0.05f; // test step amplitude, V
    float m_fCompLevel = 100.0f;    // wanted compensation level, %
    float m_fOvershoot = 2.0f;      // allowed overshoot, %
    float m_fManualR = 0.0f;        // manual compensation resistance, ohm (0..1e9)
    float m_fIrRu = 0.0f;           // measured resistance, ohm
    float m_fIrRc = 0.0f;           // measured RC constant, us
    float m_fIrLevelReached = 0.0f; // level the test reached, %

    // Print Multiple Files: set while it prints, with the name of the file being printed
    // (without folder and extension); the plot's "Tech: " and "File: " lines then describe
    // the printed file.
    int32_t m_bPrintingFiles = 0;
    std::string m_strPrintFileName;
    // The PDF files written so far in the series: the next file's print dialog offers the
    // first one numbered, and a name already written is numbered rather than overwritten.
    std::vector<std::string> m_printSeriesOutputs;

    // instrument outputs, approach-curve simulation
    int32_t m_nImpBandSens[11] = {};
    int32_t m_nPacSubstrate = 0;
    float m_fPacRg = 5.0f;
    float m_fPacIo = 1e-9f;
    // CV simulation values beside the configuration's: the equilibrium concentrations the
    // last CV Simulate computed (slot s for species s), the profile pane's distance and
    // concentration maxima, and the pause after each simulated step in microseconds.
    float m_fSimEqConc[10] = {};
    float m_fSimConcRange = 1.0f;
    float m_fSimDistRange = 1.0f;
    float m_fSimTimeDelay = 0.0f;

    // data arrays (g_nDataLength points each once allocated, as zero pages: a page takes
    // memory once a value on it is written)
    ZeroedFloatArray m_pXRaw, m_pYRaw, m_pY2Raw;
    ZeroedFloatArray m_pXDisp, m_pYDisp, m_pY2Disp;
    // per-point state arrays, allocated with the data arrays
    ZeroedIntArray m_pPointStateRaw, m_pPointStateDisp;

    // more texts
    std::string m_strTitleText;
    std::string m_strFilePath;
    std::string m_strMacroLine;

    // configuration file
    CfgFileStatus m_cfgStatus;
    std::string m_strCfgPath;
    std::string m_strCfgAltPath;

private:
    void OnChannel(int channel);

    std::string m_strTitle; // the framework's document title

    // ===== command states, idle updater, start-up replay, help topics =====
    // (command_states.cpp, idle_update.cpp, startup_replay.cpp, help_topics.cpp)
public:
    // The availability tests shared by the rules, the run commands and the plot view.
    int IsRunBusy() const;
    int CanReverseScan() const;
    int IsZeroCommandAvailable() const;
    int CanZeroCurrentOrTime() const { return IsZeroCommandAvailable(); }
    int HasNoData() const;
    // Rules with more than disabling steps.
    void OnUpdatePauseResume(platform::CmdUI& ui);
    void OnUpdateReverseScan(platform::CmdUI& ui);
    void OnUpdateIrCompensation(platform::CmdUI& ui);
    void OnUpdateZoomIn(platform::CmdUI& ui);
    void OnUpdateManualResults(platform::CmdUI& ui);
    // kind 0 overlay list, 1 parallel list
    void UpdatePlotListCommand(int kind, platform::CmdUI& ui);
    void OnViewToolbar();
    void OnViewStatusBar();
    void ApplyRdeSettings() {}
    void PumpMessages();
    // The unsaved-data question: 1 when the document may close (no question needed, or Yes).
    // Unsaved data are always asked for; "Present Data Override Warning" asks also without data.
    int CanCloseDocument();
    // File > Close: as the window's close box, an editor of the document ends first and the
    // window stays (EndEditorForClose); otherwise the question, then the framework's close
    // (m_stateHooks.closeDocument).
    void OnCloseDocument();
    // The editor this document shows ends before the document can close (File > Close, the
    // window's close box, Exit): the circuit editor is left with its program-wide mode and
    // toolbar (m_stateHooks.circuitExit); a circuit fit that runs is asked to stop instead
    // and the editor stays until it has. 1 when an editor was on, 0 when there was none.
    int EndEditorForClose();
    // The update rule of Graphics > Present Data Plot, run on every idle pass.
    void IdleUpdate(platform::CmdUI& ui);
    // View > Equations.
    void OnEquations();
    // Ends the start-up replay of the model that has one (Stop Run, close, exit).
    void EndStartupReplay();
    bool IsStartupReplayActive() const;

    // Services of other parts of the program, filled in by whoever owns them.
    struct StateHooks {
        std::function<const std::vector<std::string>*(int kind)> plotFileList; // none: nullptr
        std::function<void()> mechanism;                                       // Sim > Mechanism
        std::function<void()> cvMechanism;     // Sim > Mechanism outside the impedance technique
        std::function<void()> presentDataPlot; // Graphics > Present Data Plot
        std::function<void()> closeDocument;   // the framework's close of the document
        std::function<void()> circuitExit;     // Simulation toolbar > Exit: leaves the circuit editor
        // The "Probe Approach Curve Simulation and Fitting" dialog on the document's tip and
        // substrate settings; its modal result (none installed: the command does nothing).
        std::function<int()> probeApproachSettings;
    };
    StateHooks m_stateHooks;
    DocFrameLink* m_pFrameLink = nullptr;       // the frame's status pane and titles
    StartupMacroHost* m_pStartupHost = nullptr; // the macro interpreter and Run Experiment
    std::shared_ptr<StartupReplay> m_startupReplay;
    // The impedance circuit of the present data: drawn by the circuit editor, simulated and
    // fitted, saved with the data set (made on first use by the circuit's own code).
    std::shared_ptr<CImpSim> m_impSim;
    // The circuit the data file carries: the one that made the last simulated or fitted
    // result, or the one read with the file. Editing the circuit afterwards leaves it alone.
    std::shared_ptr<const ImpCircuit> m_circuitBlock;
    // The simulation blocks of a data file. The data-file code saves and opens them through
    // these hooks, which the simulation libraries install with their commands
    // (InstallMechanismFileBlock, InstallCircuitFileBlock). Without them an opened file keeps
    // its stored species and reaction tables and brings no circuit, and a save writes the
    // record's default circuit block.
    struct SimFileBlocks {
        // Compiles a mechanism text into the whole species and reaction tables; false, with
        // the tables untouched, when the text does not parse (no message is shown).
        std::function<bool(const std::string& text, uint16_t* species, size_t speciesCount, uint16_t* reactions,
                           size_t reactionCount)>
            compileMechanism;
        // The document's circuit block into a record's element and wire records (none: the
        // record is left as it is).
        std::function<void(CDataFileRec& rec)> fillCircuit;
        // A record's circuit as the document's circuit; false when its counts do not fit.
        std::function<bool(const CDataFileRec& rec)> takeCircuit;
    };
    SimFileBlocks m_simFileBlocks;
    int32_t m_bToolbarShown = 1;
    int32_t m_bStatusBarShown = 1;
    int32_t m_bProbeStatusShown = 0;
    int32_t m_nBaselineMethod = 0; // Baseline Fitting & Subtraction's method

    // ===== Setup > System (lb_doc_system.cpp) =====
public:
    // The "System Setup" dialog over the port, speed, detection, line frequency, conventions,
    // language, data length and save options; writes them back, reopens a changed port,
    // redraws after a convention change and saves the configuration. Does nothing while an
    // experiment or simulation runs or the circuit editor is active.
    void OnSystem();

    // ===== technique and parameters: Setup > Technique, Setup > Parameters =====
    // (lb_doc_technique.cpp)
public:
    // Setup > Technique: the chooser, the technique switch, then Setup > Parameters.
    void OnTechnique();
    // The application's way into Setup > Technique (after File New and at start-up).
    void DoTechniqueCommand() { OnTechnique(); }
    // Setup > Parameters: the technique's dialog on the present parameters, the current limit
    // of instruments without a booster, and the run prompt.
    void OnParameters();
    // The copy between the present parameters and a parameter record, field by field.
    void LoadParamRecord(CParamSmD& record) const;
    void StoreParamRecord(const CParamSmD& record);

    // Parameters the present set has no slot for, kept under the record's names.
    int32_t m_bAuxCurrentControl = 0;
    int32_t m_nApproachSpeed = 0;
    // Cell Control "Test with Internal Dummy Cell" (also the sampling scheme's "Internal Dummy
    // Cell", which edits the same setting; choosing that technique switches it on).
    int32_t m_bDummyCell = 0;
    int32_t m_bSimulation = 1;
    int32_t m_nStopMode = 0;
    int32_t m_nSmplPoints = 4096;
    int32_t m_nSmplChannel = 0;
    int32_t m_bOpenCircuit = 0;
    int32_t m_bOpenCircuit2 = 0;
    float m_fXTilt = 0.0f;
    float m_fYTilt = 0.0f;
    // The front-end accessory the hardware option query found; 3: a current booster.
    int32_t m_nAccessoryState = 0;
    // Yes to the run prompt after Setup > Parameters starts the experiment through this.
    std::function<void()> m_runExperiment;

    // ===== the run executor's words (run/run_executor.cpp) =====
    // Per-run increments in V: Init E, Final E, High E, Low E, then E2..E8; added to the
    // present set before every run, and kept.
    float m_fRunIncr[11] = {};
    int32_t m_nHwOptionMode = 0; // hardware-option mode found before the run (0,1,2,3,4,10,22)
    int32_t m_bSeriesRun = 0;    // a series owns the run: no commit, display or beep after it
    int32_t m_bAutoSaving = 0;   // the next save writes m_strAutoSavePath without a dialog
    int32_t m_bScanReversed = 0; // the last run's scan was reversed
    // Open-circuit options: potentials taken from the rest potential before the run.
    int32_t m_bInitEAtOcp = 0, m_bInitEOcpOffset = 0, m_bFinalEOcpOffset = 0;
    int32_t m_bHighEAtOcp = 0, m_bLowEAtOcp = 0, m_bFinalEAtOcp = 0, m_bOcpCenter = 0;
    float m_fInitEOcpOffset = 0.0f, m_fFinalEOcpOffset = 0.0f;
    int32_t m_bInitEFromCell = 0; // macro "eief"
    // Run Status options (Control > Run Status): mercury drops before the run (0..20); the abort
    // mode (0 none, 1 current overflow, 2 current above, 3 current below, 4 charge above, 5
    // 10 s change below) with its levels (block words 62..65); the quiet-time abort mode
    // (0..2) with its level (word 67); the current bias mode (0 none, 1 before the run, 2
    // after the quiet time, 3 manual) with the manual bias current (word 68); E2 held on.
    int32_t m_nDropCount = 1;
    int32_t m_nAbortMode = 0;
    float m_fAbortCurrentAbove = 0.0f, m_fAbortCurrentBelow = 0.0f, m_fAbortCharge = 0.0f, m_fAbortChange = 0.0f;
    int32_t m_nQuietAbortMode = 0;
    float m_fQuietAbortLevel = 0.0f;
    int32_t m_nIBiasMode = 0;
    float m_fIBiasManual = 0.0f;
    int32_t m_bHoldE2 = 0;
    float m_fE2Hold = 0.0f;
    // The prepared data file name of the last run (program folder); written with auto-save.
    std::string m_strRunFilePath;
    // The last impedance run's result, offered to the next impedance run at the same
    // amplitude: its frequency, value, amplitude and nine impedance words.
    int32_t m_bImpStored = 0;
    float m_fImpStoredFrequency = 0.0f, m_fImpStoredValue = 0.0f, m_fImpStoredAmplitude = 0.0f;
    int32_t m_nImpStoredWords[9] = {};
    int32_t m_bCpCurrentPane = 0; // the last CP run showed its current pane

    // ===== operations a paint of the plot view starts (document/paint_requests.cpp) =====
public:
    // A command asks for one of them and updates the views; the next paint marks it started
    // and queues it, and it runs right after that paint with a DC on the view's image, draws
    // its live plot there (m_hooks.showDrawing puts it on screen) and returns when it has
    // ended. Paints meanwhile only raise g_bRedrawRequest. The subsystems install the
    // executors in m_paintOps; without one the operation ends its request at once.
    void RequestExperiment();   // m_bRunning on, not yet started
    void RequestCvSimulation(); // m_bCvSimRequested on, not yet started
    void ExecuteRun(platform::DeviceContext& dc);
    void RunCvSimulation(platform::DeviceContext& dc);
    void RunCvFit(platform::DeviceContext& dc);
    void EditCvMechanism(platform::DeviceContext& dc);
    struct PaintOperations {
        std::function<void(platform::DeviceContext&)> executeRun;
        std::function<void(platform::DeviceContext&)> runCvSimulation;
        std::function<void(platform::DeviceContext&)> runCvFit;
        std::function<void(platform::DeviceContext&)> editCvMechanism;
    };
    PaintOperations m_paintOps;

    // Sim > CV Fitting (sim/cv/lb_doc_cv_fitting.cpp): for the probe approach and scan
    // curves the approach curve fit (sim/cv/approach_curves.h); for CV data the request of
    // the mechanism's fit that the plot view's next paint runs (sim/cv/cv_fit_commands.h);
    // nothing while a run or a CV fit goes on.
    void OnCvFitting();

    // Graphics > Zoom In: toggles the zoom-box mode; leaving it after a zoom shows the full
    // range again. Nothing while a run goes on or the circuit editor is on.
    void OnZoomIn();

    // What the plot view and the CV fit share: the request the paint serves, the plot's
    // scale and window handed to the fit, the fitting window and the fit's own drawing.
    struct CvFitState {
        int32_t m_bRequest = 0;     // a fit waits for the next paint
        int32_t m_bStopRequest = 0; // stop the fit (Esc, Stop Run, its window closed); 1 after one
        int32_t m_bHeaderShown = 0; // the plot has a header line (labels sit lower)
        float m_fScaleX = 0.0f;     // logical units per volt
        float m_fScaleY = 0.0f;     // logical units per ampere
        float m_fWindowXMax = 0.0f; // the plot's potential window at the request
        float m_fWindowXMin = 0.0f;
        float m_fFitLimit[2] = {}; // the fitting window, in the fit's order
        int32_t m_nViewWidth = 0;  // the view's size while points are drawn
        int32_t m_nViewHeight = 0;
        std::function<void(platform::DeviceContext&)> drawElapsedTime;
        std::function<void(platform::DeviceContext&)> drawFitRangeMarkers;
        // The plot as the fit draws into it, taken at the request: the potentials at the
        // left and right frame edges, the current at the bottom edge, logical units per volt
        // from the left edge and per ampere from the bottom edge (negative on a reversed
        // axis), and the view's viewport (origin and extent in pixels).
        float m_fPlotLeftE = 0.0f, m_fPlotRightE = 0.0f, m_fPlotBottomI = 0.0f;
        float m_fPlotXScale = 0.0f, m_fPlotYScale = 0.0f;
        int32_t m_nPlotOrgX = 0, m_nPlotOrgY = 0, m_nPlotExtX = 0, m_nPlotExtY = 0;

        // What the last fit found for each step of its mechanism (index 0 is step 1), with
        // the values it held fixed, and the double-layer capacitance (uF). The fitting engine
        // fills them; the result block of the plot view prints them.
        struct FittedStep {
            int32_t m_nKind = 0;    // below 3: an electron transfer; 3 or more: a chemical step
            float m_fRate = 0.0f;   // ko, or kf of a chemical step
            float m_fSecond = 0.0f; // Eo, or kb of a chemical step; exactly 1e-8f: left undecided
            float m_fAlpha = 0.0f;  // transfer coefficient (electron transfers)
            int32_t m_bFixRate = 0, m_bFixSecond = 0, m_bFixAlpha = 0;
        };
        std::vector<FittedStep> m_fittedSteps;
        float m_fCapacitance = 0.0f;
        int32_t m_bFixCapacitance = 0;
        int32_t m_bNoCapacitance = 0; // the capacitance is left out of the fit (no line)
    };
    CvFitState m_cvFit;
    int32_t m_bCvFitRunning = 0;
    int32_t m_bCvFitCurve = 0; // the display arrays hold a fitted curve after the data
    double m_dCvFitError = 0.0;
    uint32_t m_crText = 0; // text colour of the fit and result lines (black)
    // Text colour of fitted values that were held fixed (red, 0x00BBGGRR).
    uint32_t m_crFixedText = 0x000000FF;

    // Tafel analysis (Analysis > Special Analysis): indices of E0 and of the anodic and the
    // cathodic range (from, to), and per branch (0 cathodic, 1 anodic) the line's slope and
    // intercept (log current).
    int32_t m_bTafelAnalysis = 0;
    int32_t m_nTafelIndex[5] = {};
    float m_fTafelSlope[2] = {};
    float m_fTafelIntercept[2] = {};
    // Corrosion results of the same analysis (0: not found).
    float m_fLinPolR = 0, m_fCorrCurrent = 0;
    float m_fCorrRateMilYear = 0, m_fCorrRateAngsMin = 0, m_fCorrRateGramHour = 0;

    // ===== data files: File > Open, File > Import Text File, File > Save, File > Save As
    //       (files/lb_doc_file_open.cpp, files/lb_doc_file_save.cpp) =====
public:
    // The document's open entry (File > Open, the recent-file list, the command line): a
    // ".txt" or ".csv" path is imported as text, any other is read as a ".bin" data file.
    // True only when data were taken in; false when the file cannot be opened at all, the
    // document is busy (a run, the circuit editor), the file could not be read or held no
    // points, or the user kept the present data. A false open leaves the document, its
    // title and its name as they were.
    bool OnOpenDocument(const std::string& path);
    // Reads g_strCurrentDataFile into the displayed set and arrays, makes it the present
    // data and prepares the display. False, with the document unchanged, when the file has no
    // points, cannot be read or the user keeps the present data.
    bool LoadDataFile();
    // Takes a data set that the text reader put into `rec`: the present data, shown and
    // unsaved; the window title follows at the next idle pass (m_bTitleRefresh).
    void ApplyImportedData(CDataFileRec& rec);
    // File > Import Text File: the warning about unsaved data, the text file dialog and the
    // reader, then ApplyImportedData. Runs also while a run is requested.
    void OnImportTextFile();

    std::string m_strOpenPath; // the path last given to OnOpenDocument
    // The view's plot kind, both words taken from a loaded file's display mode.
    int32_t m_nDisplayMode = 0;
    int32_t m_nDisplayModeAlt = 0;
    int32_t m_bSweepTechnique = 1;        // the displayed technique is a sweep (0..3)
    int32_t m_bCurrentControlledData = 0; // loaded data of a current-controlled technique
    int32_t m_bImpRunCarryOver = 0;       // an impedance run's tables are still uploaded
    // Set by a text import: the next idle pass puts m_strDataFileName into the window title.
    int32_t m_bTitleRefresh = 0;
    // The overlay and parallel plot file lists (they back m_stateHooks.plotFileList).
    std::vector<std::string> m_overlayFiles, m_parallelFiles;
    // The text labels the user placed on the plot: a count 0..50 and five columns.
    struct TextLabels {
        int32_t count = 0;
        float a[50] = {}, b[50] = {}, c[50] = {}, d[50] = {};
        std::string text[50];
    } m_textLabels;
    // The extra points of the present data (techniques 15, 39 and 43) when a second curve
    // occupies their usual place behind the first curve (indexes N..N+E-1): X, Y and the
    // fourth signal, E values each. Empty when the extra points lie in the arrays.
    struct ExtraPoints {
        std::vector<float> x, y, w;
    } m_extraApart;
    // The fourth signal of technique 43 (one value per point, then the extra points).
    std::vector<float> m_pWRaw;

    // Both commands: the save through the Save As dialog, the window title, then the text
    // listing beside the saved file when "Save Text File As Well" is on.
    void OnSave();
    // Writes the present set and raw arrays to a ".bin" file: m_nSaveMode 0 through the
    // Save As dialog, 1 and 2 to m_strAutoSavePath without a dialog. True when a file was
    // written.
    bool SaveDataFile();
    // Writes the data set of `rec` as a text listing at `path` (files/lb_doc_file_save.cpp):
    // the record's parameters, texts and arrays, the text format options and the present
    // model and peak settings. 1 when the whole listing was written; 0 after the listing's
    // own message ("Can not open file for write", the file and the reason, and
    // `writtenBeside`, the data file the save wrote, when given), with any older file at
    // `path` unchanged.
    int WriteTextFile(const CDataFileRec& rec, const std::string& path, const std::string& writtenBeside = {});

    std::string m_strDataFileName; // name of the data on display (window title)
    std::string m_strLastDataPath; // path last opened or saved through the dialog
    std::string m_strAutoSavePath; // destination of an unattended save
    std::string m_strListingPath;  // the text listing written beside a save
    int32_t m_nSaveMode = 0;       // 0 dialog; 1 after a run or multiplexer; 2 macro
    int32_t m_bIdlePassDone = 0;   // cleared by a save so the idle pass refreshes once more
    // The framework's part of a save through the dialog: the path becomes the document's
    // path name and enters the recent-file list.
    std::function<void(const std::string& path)> m_onDataFileSaved;
    // Writes a record as a text file at the path; true when written. None: WriteTextFile.
    std::function<bool(const CDataFileRec& record, const std::string& path)> m_writeTextFile;
    // The writer of text files in use: m_writeTextFile (tests), else WriteTextFile with the
    // data file `writtenBeside`.
    std::function<bool(const CDataFileRec& record, const std::string& path)>
    TextFileWriter(const std::string& writtenBeside = {});

    // ===== data files: the multi-file selection, File > Delete, overlay and parallel
    //       loading (files/lb_doc_file_list.cpp) =====
public:
    // The multi-select open dialog with m_strFileDlgFilter, m_strFileDlgTitle and
    // m_strFileDlgInitialName, starting in the data folder. 1 when files were chosen:
    // `chosen` holds their paths in the dialog's order, m_strSelFilesChosen the list for
    // messages and the data folder their folder. 0 when cancelled, with `chosen` unchanged.
    // The plot selection is not touched: a command that works through files keeps its own
    // choice, so the overlay and parallel drawing never reads another command's files.
    int BrowseDataFiles(std::vector<std::string>& chosen);
    // The same dialog for the overlay and parallel plot commands: the files chosen become
    // the plot selection (SetPlotSelection). 0 when cancelled, with the selection unchanged.
    int BrowsePlotFiles();
    // The files the overlay and parallel drawing loads at every paint, taken from the start.
    void SetPlotSelection(std::vector<std::string> files);
    // Takes the next path of the plot selection into m_strSelFile (whole, whatever characters
    // the name holds). With none left, m_strSelFile is the selection's folder and a separator.
    void PopNextSelectedFile();
    // The data folder becomes the folder of `path` (the first file chosen), when it has one.
    void SetDataFolderFromPath(const std::string& path);
    // File > Delete: asks, then deletes the chosen files in order; a deletion that fails is
    // reported and ends the command, files deleted before it stay deleted.
    void OnDelete();
    // Loads the next file of the plot selection into the displayed set and arrays and
    // prepares its display for an overlay or parallel plot. 1 when loaded, 0 when the file
    // cannot be opened or read: a file that is not there is left out without a word, and
    // one that does not read shows its error once for the selection, not at every paint.
    int LoadOverlayFile();
    // Appends the path last taken (m_strSelFile) to the overlay (kind 0) or parallel (kind 1)
    // file list unless the list holds it already (exact comparison); an append marks the
    // data unsaved. The plot view calls these for every file it has loaded and drawn.
    void AddToPlotList(int kind);
    void AddToOverlayList() { AddToPlotList(0); }
    void AddToParallelList() { AddToPlotList(1); }
    // File > Convert to Text: each chosen ".bin" file as a text listing of the same name
    // with ".txt", beside it (ConvertFileToText per file). A file that has gone or does not
    // read is reported once and left out, and the others are converted. A listing that
    // cannot be written ends the series: the files after it would go to the same folder.
    // The present data, the plot selection, the overlay and parallel lists and the saved
    // state stay as they were.
    void OnConvertToText();
    // The listing of the data file `path` beside it; 0 when the file was read but its listing
    // could not be written, 1 otherwise.
    int ConvertFileToText(const std::string& path,
                          const std::function<bool(const CDataFileRec&, const std::string&)>& writer);
    // File > Text File Format (files/lb_doc_file_text.cpp): the "Text File Format" dialog on
    // the text format options and the present segment count; OK takes every value, then
    // "CP for Battery Test" with an interval above 1 sets the interval to 1 (error 41).
    // Cancel changes nothing. The configuration file is written when the settings are.
    void OnTextFileFormat();
    // File > List Data File (files/lb_doc_file_text.cpp): one ".bin" file chosen in the
    // data folder (which stays as it is), read and shown as a text listing in the "Data
    // List" dialog. A name without the ".bin" extension is error 6; a file that does not
    // open, "Can not open file for read."; one that does not read, the reader's own error.
    void OnListDataFile();
    // The listing of a data set read into `rec` from `path`, in the "Data List" dialog; 1
    // when shown.
    int ListRecordOnScreen(const CDataFileRec& rec, const std::string& path);
    // File > Print Multiple Files (files/lb_doc_file_print.cpp): the chosen ".bin" files,
    // each read into a fresh record and from it into the displayed set and arrays only,
    // printed one job per file through the active view's print command (sent with
    // m_sendToMainFrame). Files that cannot be opened or read are skipped; a print the view
    // reports as ended (m_bPrintContinue 0) ends the series. Afterwards the present data are
    // on display again, or error 37 when they have fewer than two points to draw.
    void OnPrintMultipleFiles();
    // Reads the data file `path` into the displayed set and arrays, named in
    // m_strPrintFileName, and prepares its display; 1 when it is ready to print.
    int LoadPrintFile(const std::string& path);
    // ===== text listing of the data on display (files/text/list_data_fill.cpp) =====
    // The listing of the displayed data set (with the present set's centre potential and
    // image words), the document's header, note and file path and the raw arrays: target 0
    // in the "Data List" dialog, target 1 as a text file at m_strListingPath (set by the
    // caller). 1 when shown or written; 0 after the listing's message, which names the data
    // file `writtenBeside` as written when given.
    int WriteDataListing(int target, const std::string& writtenBeside = {});
    // View > Data Listing: WriteDataListing(0); does nothing while a run is requested or the
    // circuit editor is active.
    void OnDataListing();
    // View > Data Information (files/lb_doc_data_info.cpp): the "Data Information" dialog
    // on the present data, read-only. Refused while a run is requested or the circuit
    // editor is active.
    void OnDataInformation();

    std::string m_strFileDlgFilter;      // the filter of the next BrowseDataFiles
    std::string m_strFileDlgTitle;       // its title
    std::string m_strFileDlgInitialName; // the name the dialog starts with ("*.bin")
    // The plot selection: the files the overlay and parallel drawing loads at every paint.
    // Only the plot commands set it (Overlay, Parallel, Add Data, Replot, Manage, X-Y Plot
    // with an overlay or parallel display), and it stays for Replot. Every other command that
    // chooses files (Convert to Text, Delete, Print Multiple Files, Signal Averaging, Peak
    // Parameter Plot) keeps its own choice (BrowseDataFiles) and leaves this selection, the
    // overlay and parallel lists (m_overlayFiles, m_parallelFiles) and m_bDataSaved alone.
    // Those lists change only by the plot commands (Overlay and Parallel clear them, Manage
    // edits them, Replot drops files that are gone), by the drawing (each file it drew joins
    // the list of its layout) and by a load of a data file (the file's lists).
    int32_t m_nSelFileCount = 0;         // number of files in the plot selection
    std::vector<std::string> m_selFiles; // their paths, as the dialog gave them
    size_t m_nSelNext = 0;               // the next path PopNextSelectedFile takes
    // The paths of the plot selection whose file error has been shown: the drawing shows it
    // once, not at every paint. A new plot selection starts it afresh.
    std::vector<std::string> m_reportedPlotFiles;
    // The last choice for messages: the first path, then the other names after '|'.
    std::string m_strSelFilesChosen;
    std::string m_strSelFolder; // folder of the path last taken
    std::string m_strSelFile;   // the path last taken from the plot selection

    // ===== data files: File > Retrieve (files/lb_doc_retrieve.cpp) =====
public:
    // File > Retrieve, and the start-up restore: the retrieve file of the last run becomes the
    // present data, shown and unsaved. Nothing happens while a run is busy, in the circuit
    // editor or with the present technique SWG. A missing or unreadable file, or one without
    // a whole point, is error 29 and changes nothing; a technique this model does not offer
    // is error 30. The present set, technique and run date change only once points were read.
    void OnRetrieve();
    // Reads the next 4 bytes of m_retrieveFile (least significant first) into `value`: 4, or
    // fewer at the end of the file (then `value` is left as it was).
    int ReadRetrieveValue(void* value);
    // The retrieve file of an instrument with up to eight working electrodes: electrode 1
    // into the raw Y array, electrodes 2..8 into the Y arrays of channels 2..8.
    void RetrieveMultiElectrode();
    // Reads the per-channel retrieve files ModuleStem() + "_1.tmp" .. "_8.tmp" that exist into
    // the channel store, then shows channel 1.
    void RetrieveChannels();
    // Reads the open m_retrieveFile as channel `channel` (0..7) of the channel store.
    void RetrieveChannelFile(int channel);

    // Open only inside one of the calls above.
    std::FILE* m_retrieveFile = nullptr;

    // ===== macros: Control > Macro Command (macro/lb_doc_macro.cpp) =====
public:
    // The macro editor on g_strMacroText and g_strDataFolder; nothing while a run is busy or
    // the circuit editor is on. After OK the text (plus a line feed) and the folder are
    // kept, and a run the editor asked for starts.
    void OnMacroCommand();
    // Runs g_strMacroText to its end or until a line, Stop Run or a termination request
    // stops it (macro/macro_executor.h).
    void RunMacroText();
    // Executes m_strMacroLine as one macro line; 0 when the macro must stop.
    int ExecuteMacroLine();
    // The interpreter's state (made by the macro library on first use).
    std::shared_ptr<CMacroRunState> m_macroState;
    // The folder that "save" and "tsave" put before their names; kept between macros.
    std::string m_strMacroFolder;
    // RunMacroFile's reading and running, installed with the macro commands: the file's text
    // becomes g_strMacroText (plus a line feed) and runs; 1 when the file was read.
    std::function<int(const std::string& path)> m_runMacroFile;

    // ===== Graphics > Graph Options (graphopts/lb_doc_graph_options.cpp) =====
public:
    // The graph options dialog of the present technique on a copy of the plot settings; OK
    // stores them, rewrites the configuration file, rebuilds the display when needed and
    // redraws. Nothing while an experiment runs or the circuit editor is on.
    void OnGraphOptions();

    // ===== Graphics > Peak Definition, Graphics > Manual Results
    //       (processing/analysis/lb_doc_peak_definition.cpp) =====
public:
    // The peak and report options in the dialog of the data's kind; OK stores them in both
    // parameter sets and the program settings and, outside the manual results mode, redraws
    // when a search option changed. Nothing while an experiment runs or the circuit editor
    // is on.
    void OnPeakDefinition();
    // Switches the manual results mode (marks instead of the automatic results block),
    // preparing the display in the form marks need (one segment of a sweep, the Cottrell
    // form of a step, the derivative of a chronopotentiogram); "No data available." when no
    // point shows. Switching on redraws unless the display was already that way.
    void OnManualResults();

    // ===== Analysis > Calibration Curve, Standard Addition, Special Analysis
    //       (processing/analysis/lb_doc_analysis.cpp) =====
public:
    // The calibration dialog with the values of its last use; Plot shows the standards with
    // their line as an X-Y plot and the unknown's concentration. Nothing while an experiment
    // runs or the circuit editor is on.
    void OnCalibrationCurve();
    // The standard addition dialog likewise; Plot shows the additions with the line held to
    // the unknown's point, its x range reaching back to minus the concentration found.
    void OnStandardAddition();
    // The corrosion rate calculation on the displayed data; OK keeps its settings and
    // results, shows the chosen segment and marks the Tafel lines on it.
    void OnSpecialAnalysis();
    int32_t m_bCalibOrigin = 0;      // the calibration plot's ranges include the origin
    int32_t m_bShowCalibResults = 0; // the plot view prints the line of such a plot
    CorrosionValues m_corrosion;     // Special Analysis' settings and results between uses

    // ===== Graphics > Color and Legend, Graphics > Font (graphopts/lb_doc_look.cpp) =====
public:
    // The dialog on a copy of the plot style (or text) settings; OK stores them, rewrites the
    // configuration file, rebuilds the display unless a special display is on, and redraws
    // (error 37 when nothing is on display). Nothing while an experiment runs or the circuit
    // editor is on.
    void OnColorAndLegend();
    void OnFont();
    // The probe image's colour bar, edited by Color and Legend when a probe image is shown
    // as "Interactive 3D Graphics 2" (0..5, the colour bar list).
    int32_t m_nSecmColorBar = 0;

private:
    // The end of both commands after OK: the display rebuilt unless a special display is on,
    // then a redraw of the present-data plot.
    void RedrawWithNewLook();

public:
    // ===== Graphics > Present Data Plot, the overlay and parallel plot commands
    //       (graphopts/lb_doc_plot_lists.cpp) =====
    // They set the plot mode and the selection of files that the plot view loads and draws
    // at its next paint; every one but Replot does nothing while an experiment runs or the
    // circuit editor is on.
    void OnPresentDataPlot();
    void OnOverlayPlots();
    void OnParallelPlots();
    void OnAddDataToOverlay();
    void OnAddDataToParallel();
    void OnReplotOverlay() { ReplotFileList(0); }
    void OnReplotParallel() { ReplotFileList(1); }
    // The overlay (0) or parallel (1) file list; nullptr for any other kind.
    std::vector<std::string>* GetPlotFileList(int kind);
    // Files of the list that no longer exist are dropped (and named in a warning); the rest
    // become the selection, drawn in the layout of the kind.
    void ReplotFileList(int kind);
    // With no present data: the first chosen file becomes them, the rest stay selected;
    // false (with a message) for fewer than two files or a file that does not open.
    bool OpenFirstSelectedFile();
    // Plot mode 0, the display rebuilt; then mode `mode` and a redraw, or error 37 when
    // nothing is on display.
    void ShowPlotInMode(int mode);
    // Manage Overlay (kind 0) and Manage Parallel (kind 1): the list in its dialog, the
    // document's title first; OK stores the edited list (m_bDataSaved cleared only when it
    // changed) and replots a list that is not empty.
    void ManageFileList(int kind);
    void OnManageOverlay() { ManageFileList(0); }
    void OnManageParallel() { ManageFileList(1); }

    // ===== Graphics > X-Y Plot, Peak Parameter Plot, Semilog Plot and Special Plots
    //       (graphopts/lb_doc_xy_plot.cpp, graphopts/lb_doc_derived_plots.cpp) =====
    // Each writes its points into the display arrays (the present data stay), sets its own
    // plot flag and redraws; Present Data Plot returns to the present data.
    void OnXyPlot();
    void OnPeakParameterPlot();
    void OnSemilogPlot();
    void OnSpecialPlots();
    // Reads the data file `path` and finds its peak in [eFrom, eTo] (either order):
    // m_fFoundPeakE and m_fFoundPeakI (0 when the file gives none) and the file's scan rate,
    // rotation rate and technique in m_fFoundScanRate, m_fFoundRotation, m_nFoundTechnique.
    void CollectPeakParameters(const std::string& path, float eFrom, float eTo);

    // The X-Y texts, kept for the next use of X-Y Plot (and by the time-dependence plots):
    // data text, X title, X unit, Y title, Y unit, header, note, in the order of an ".xy" file.
    std::array<std::string, 7> m_strXyTexts;
    int32_t m_bXyLineFit = 0;  // X-Y Plot's "Linear Curve Fitting"
    float m_fPeakEFrom = 0.0f; // Peak Parameter Plot's window (V)
    float m_fPeakETo = 0.0f;
    int32_t m_bPeakTwoEs = 0;        // "Use current at two Es"
    int32_t m_bPeakParamLineFit = 0; // its "Linear Curve Fitting"
    float m_fSemilogEFrom = 0.0f;    // Semilog Plot's window (V)
    float m_fSemilogETo = 0.0f;
    int32_t m_bSemilogLineFit = 0;
    float m_fPolarWindow = 0.0f; // Special Plots' window around m_fZeroCurrentE (V)
    // What CollectPeakParameters found in the file it took last.
    float m_fFoundPeakE = 0.0f;
    float m_fFoundPeakI = 0.0f;
    float m_fFoundScanRate = 0.0f;
    float m_fFoundRotation = 0.0f;
    int32_t m_nFoundTechnique = 0;

    float m_fOverlayDelay = 0.0f;     // ms between the files of a probe-image overlay
    int32_t m_b3dColor = 1;           // 3-D colour switch (seeds the probe dialog's "Color")
    int32_t m_nProbeGridDensity = 2;  // probe-image grid lines: 0 none .. 3 dense
    int32_t m_nSecm3DOrientation = 0; // probe-image surface plot: nonzero swaps Y and the value axis
    int32_t m_bSecm3DWireFrame = 0;   // probe-image surface plot: grid lines instead of filled cells

    // ===== the interactive 3-D impedance plot's VTK source (plot3d/vtk_zplot_source.cpp,
    //       document/lb_doc_vtk_zplot.cpp) =====
public:
    // The interactive plot is wanted: technique 14 with plot kind 4. The plot view builds or
    // tears down its VTK window by this flag.
    int32_t m_bVtkZplotActive = 0;
    int32_t m_bVtkSourceBuilt = 0;    // the objects below exist
    int32_t m_bVtkHideCurve = 0;      // hide the 3-D curve and its drop lines
    int32_t m_iVtkZplotType = 0;      // wanted Z-plot type: 0 Z'/log f/-Z'', 1 log f/phase/log |Z|
    int32_t m_iVtkZplotTypeBuilt = 0; // the type the plot window last built
    // The curve, its shadows on the floor (z = zmin), the back wall (y = ymax) and the side
    // wall (x = xmin), and the drop lines to the floor; the glyph filters over the curve and
    // the three shadows; the box of the data; the point sets of the five poly data; the
    // glyph shape. Null while the source is not built.
    vtkPolyData* m_vtkSource_testing = nullptr;
    vtkPolyData* m_vtkFloorShadow = nullptr;
    vtkPolyData* m_vtkBackShadow = nullptr;
    vtkPolyData* m_vtkSideShadow = nullptr;
    vtkPolyData* m_vtkDropLines = nullptr;
    vtkGlyph3D* m_vtkGlyphs[4] = {};
    vtkCubeSource* m_vtkBoundsCube = nullptr;
    vtkPoints* m_vtkPoints[5] = {};
    vtkCubeSource* m_vtkGlyphCube = nullptr;
    // Counts the builds of the source: a plot window that shows the objects of an older
    // generation takes the new ones (a file loaded while the plot is shown).
    uint32_t m_nVtkSourceGeneration = 0;

    // Builds the source from the present impedance data in the type m_iVtkZplotType. Points
    // whose coordinates are not finite (a zero frequency, a zero magnitude) are left out.
    // Returns false, with a message box and nothing built, when the source exists already,
    // the type is not 0 or 1, or no point is left; on success it counts a generation.
    // m_bVtkSourceBuilt is the caller's.
    bool vtk_makeSource_Zplot();
    // Releases every object that exists and clears its pointer; harmless when nothing exists.
    void vtk_deleteSource_Zplot();
    // The steps after a load, after Graph Options and after Setup > Technique: the plot is
    // wanted when the present technique is 14 and `plotKind` is 4; a wanted plot gets its
    // source (made again when `newData` and built already), an unwanted one loses it; then
    // all views are updated. The source is made only when there are points.
    void ApplyVtkZplotWish(int32_t plotKind, bool newData);
    // Command 32997, on no menu: both handlers only say that they were reached.
    void OnGraphicsTestvtk();
    void OnUpdateGraphicsTestvtk(platform::CmdUI& cmdUi);

    // ===== impedance circuit editor: the simulation toolbar's commands
    //       (sim/impedance/lb_doc_circuit.cpp) =====
public:
    // The document's circuit (m_impSim), made on first use.
    CImpSim& ImpSim();
    // The one way a command sets the editor's pending command: refused with a beep while a
    // circuit fit runs (but for Fitting Stop) and, for the codes that need one, on an
    // incomplete circuit; otherwise the code is stored and the views redrawn.
    void CircuitCommand(int code);
    // 1 in the impedance technique with the circuit editor on.
    int IsCircuitEditorShown() const;
    // Sim > Mechanism in the impedance technique: the circuit editor comes up in the view,
    // the simulation toolbar in the main window.
    void OnCircuitMechanism();
    // Read .imp File (1) and Save .imp File (0): the file dialog, then the title
    // "%s - %s" (the document title up to its first blank, the file's name).
    void OnCircuitFileCommand(int open);
    // Exit: the circuit editor off, the main toolbar back.
    void OnCircuitExit();
    // Param: the simulation's frequency range and density; once confirmed they are the
    // circuit's own settings.
    void OnCircuitParam();
    // Simulate: the circuit's frequency settings from the displayed set unless it has its
    // own, then the editor's Simulate.
    void OnCircuitSimulate();
    // Fitting: the present data into the circuit's measured block and its fit range, then
    // the editor's Fitting (which starts at the second drawing pass).
    void OnCircuitFitting();
    // Fitting Stop: asks the running fit to end with its best values.
    void OnCircuitFittingStop();
    // After every drawing pass of the editor: a new simulation or fit becomes the present
    // data (simulated spectrum, or the fitted one beside the measured) with a fresh run date.
    void TransferImpedanceResults();
    // What the document sends to the main window (60002, 60003; the application connects it).
    std::function<void(int id)> m_sendToMainFrame;

    // ===== Data Proc: the processing commands, data editing and baseline fitting
    //       (processing/commands/) =====
public:
    // Each command returns at once while a run is requested or going on or the circuit
    // editor is on; Cancel in its dialog changes nothing. The result goes to the display
    // arrays and, with the dialog's override box, to the present data as well, which then
    // get the command's "Unsaved" name and its processing-history flag.
    void OnSmooth();
    void OnDerivatives();
    void OnIntegration();
    void OnSemiintegSemideriv();
    void OnInterpolation();
    void OnMathOperation();
    void OnFourierSpectrum();
    // Prepares one curve and hands over to the plot view's baseline-line mouse mode.
    void OnLinearBaselineCorrection();
    void OnDataPointRemoving();
    // The technique's point-modifying dialog, then the plot view's point-moving mode.
    void OnDataPointModifying();
    void OnBackgroundSubtraction();
    void OnSignalAveraging();
    // Proposes peak ranges for the baseline fit from the present data; 1 when it did.
    int SuggestBaselineRanges();
    void OnBaselineFitting();

    // The commands' options, kept for the document's life (the smoothing ones stand above).
    int32_t m_nDerivOrder = 1;
    int32_t m_nDerivPoints = 7;
    int32_t m_bDerivOverride = 1;
    int32_t m_bIntegOverride = 1;
    int32_t m_nSemiMode = 0; // 0 semi-derivative, 1 semi-integral
    int32_t m_bSemiOverride = 1;
    int32_t m_nInterpFactor = 2;
    int32_t m_bInterpOverride = 1;
    int32_t m_nMathOperation = 0; // the engine's operation number, 0 addition
    int32_t m_nMathArray = 1;     // 0 X, 1 Y, 2 Y2
    float m_fMathOperand = 0.0f;
    int32_t m_bMathOverride = 1;
    int32_t m_bFtOverride = 1;
    int32_t m_bFtShown = 0; // the display holds a Fourier spectrum
    int32_t m_bRemoveOverride = 1;
    int32_t m_bBkgndOverride = 1;
    int32_t m_bAverageOverride = 1;
    // Baseline Fitting & Subtraction: five (From, To) peak ranges in x units (both 0: empty),
    // the degree 1..9 and what OK does (0 show the baseline, 1 subtract it, 2 replace the data
    // by it); the algorithm is m_nBaselineMethod (0 orthogonal, 1 best subset).
    float m_fBaselineRange[10] = {};
    int32_t m_nBaselineOrder = 6;
    int32_t m_nBaselineAction = 0;
    // ===== cell control and run settings: Control > Cell, Step Functions, Preconditioning,
    //       Rotating Disk Electrode, Stripping Mode, Other, View > Clock (cell/) =====
public:
    // Each returns at once while an experiment runs or the circuit editor is on; Cancel in
    // the dialog changes nothing.
    void OnCell();
    void OnStepFunctions();
    void OnPreconditioning();
    void OnRotatingDiskElectrode();
    void OnStrippingMode();
    void OnOtherControls();
    void OnClock();
    // Control > Filter Setting: the five filter selections of the present set
    // (cell/filter_dialogs.cpp).
    void OnFilterSetting();
    // Control > iR Compensation: the settings, the test against the instrument and the
    // compensation of the next runs (cell/ir_comp_dialog.cpp).
    void OnIrCompensation();

    // Cell Control's immediate actions (not in the configuration file). The mercury drops
    // before every run are m_nDropCount (Run Status edits the same setting).
    int32_t m_nStirTime = 10;        // s
    int32_t m_nPurgeTime = 240;      // s
    int32_t m_nCellOnTime = 10;      // s
    float m_fCellOnPotential = 0.0f; // V
    int32_t m_nCollectDrops = 50;    // drops of one Collect
    float m_fDropInterval = 1.0f;    // s between collected drops
    int32_t m_bPrecondStir = 0;      // stir during preconditioning
    int32_t m_bPrecondPurge = 0;     // purge during preconditioning
    int32_t m_bPurgeDuringDeposition = 1;
    int32_t m_bStirDuringDeposition = 1;
    // Step Functions: the waveform and whether its levels are currents.
    struct StepFunctionValues {
        float startE = 0.0f;   // V
        float duration = 0.0f; // s at the start potential
        float level1 = 0.0f;   // V, or A in galvanostatic mode
        float time1 = 0.1f;    // s
        float level2 = 0.0f;
        float time2 = 0.1f;
        int32_t segments = 2; // number of steps, 1..2^31-1, kept whole
    };
    StepFunctionValues m_stepFunctions;
    int32_t m_bStepGalvanostatic = 0;

    // ===== Control > Repetitive Runs (repetitive/lb_doc_repetitive.cpp) =====
public:
    // The settings dialog; "Repetitive Run" then runs the present experiment m_nRepRuns
    // times, saving run n as base + n + ".bin", with the chosen wait before each run, the
    // average as base + "0.bin" and the report base + "Rep.txt". Refused while a run is busy,
    // a series is under way (m_bInSeries) or the circuit editor is on.
    void OnRepetitiveRuns();
    int32_t m_nRepRuns = 1;       // runs of a series, 1..999999
    int32_t m_nRepInterval = 0;   // s of count-down between runs with no prompt
    int32_t m_nRepPrompt = 0;     // before each run: 0 none, 1 manual, 2 external trigger
    int32_t m_bRepAverage = 0;    // average the runs when done
    int32_t m_bRepReport = 0;     // write the result report
    std::string m_strRepBaseName; // a full path without extension; empty: nothing saved

    // ===== Control > Multiplexer (cell/lb_doc_multiplexer.cpp) =====
public:
    // The Multiplexer dialog; its "Run Multiplexer" runs the present experiment once on every
    // selected channel and saves each run as base name + channel + ".bin" (the highest selected
    // channel goes to m_nRepRuns, the prompt and base name are Repetitive Runs' own). Returns at
    // once while an experiment runs or a series is under way.
    void OnMultiplexer();
    // Waits `ms` milliseconds without serving events.
    void SleepMs(int ms);
    // The channel of "Immediate Channel Set" (1..64); the counter/reference setting is
    // m_nMuxSwitch (0 individual, 1 common).
    int32_t m_nMuxImmediateChannel = 1;
};

// Start on an external trigger (program-wide, edited in the parameter dialogs).
extern int32_t& g_bExtTrigger; // the configuration's external-trigger option, one word
// The run prompt after Setup > Parameters.
inline constexpr const char* kRunNowPrompt =
    "Run the experiment now?\n\nDisable this question using Setup > Technique.";
// Registers the handlers of Setup > Technique and Setup > Parameters.
void RegisterDocumentTechniqueCommands(platform::CommandTarget& target, CLbDoc& doc);
// Registers the document's Graphics command that works on the plot view (Zoom In).
void RegisterDocumentPlotCommands(platform::CommandTarget& target, CLbDoc& doc);
// Registers the guard handlers of command 32997 (on no menu).
void RegisterDocumentVtkZplotCommands(platform::CommandTarget& target, CLbDoc& doc);
// Registers the handler of Setup > System.
void RegisterDocumentSystemCommands(platform::CommandTarget& target, CLbDoc& doc);
// Registers the handlers of File > Save, File > Save As and (with a text reader) File >
// Import Text File, and backs the plot list rules with the document's file lists.
void RegisterDocumentFileSaveCommands(platform::CommandTarget& target, CLbDoc& doc);
// Registers the handlers of File > Delete, File > Convert to Text, File > Text File Format,
// File > Print Multiple Files, View > Data Information and (with a screen listing) File >
// List Data File.
void RegisterDocumentFileListCommands(platform::CommandTarget& target, CLbDoc& doc);
// Registers the handler of File > Retrieve.
void RegisterDocumentRetrieveCommands(platform::CommandTarget& target, CLbDoc& doc);
// What restores the retrieve data into a document at construction when "Save retrieve data
// during run" is on. The files subsystem installs its reader (InstallRetrieveReader); with
// none installed nothing is restored.
class RetrieveRestorer {
public:
    virtual ~RetrieveRestorer() = default;
    virtual void Restore(CLbDoc& doc) = 0;
};
void SetRetrieveRestorer(RetrieveRestorer* restorer); // not owned; nullptr removes it
RetrieveRestorer* GetRetrieveRestorer();
// Makes every document built from now on restore the retrieve file at construction when
// "Save retrieve data during run" is on.
void InstallRetrieveReader();
// Registers the handler of Control > Macro Command and the reader of RunMacroFile.
void RegisterDocumentMacroCommands(platform::CommandTarget& target, CLbDoc& doc);
// Registers the handler of Setup > Hardware Test.
void RegisterDocumentHardwareTestCommands(platform::CommandTarget& target, CLbDoc& doc);
// Registers the handler of Graphics > Graph Options and the plot list commands.
void RegisterDocumentGraphOptionsCommands(platform::CommandTarget& target, CLbDoc& doc);
// Registers Graphics > Peak Definition and Graphics > Manual Results.
void RegisterDocumentPeakCommands(platform::CommandTarget& target, CLbDoc& doc);
// Registers Analysis > Calibration Curve, Standard Addition and Special Analysis.
void RegisterDocumentAnalysisCommands(platform::CommandTarget& target, CLbDoc& doc);
// Registers Present Data Plot, the overlay and parallel plot commands with Manage, X-Y Plot,
// Peak Parameter Plot, Semilog Plot and Special Plots.
void RegisterDocumentPlotListCommands(platform::CommandTarget& target, CLbDoc& doc);
// Registers the circuit editor's commands, their update handlers and Sim > Mechanism in the
// impedance technique.
void RegisterDocumentCircuitCommands(platform::CommandTarget& target, CLbDoc& doc);
// Registers the handlers of the Data Proc menu.
void RegisterDocumentDataProcCommands(platform::CommandTarget& target, CLbDoc& doc);
// Registers Control > Cell, Step Functions, Preconditioning, Rotating Disk Electrode,
// Stripping Mode, Other, View > Clock, Filter Setting and iR Compensation.
void RegisterDocumentCellCommands(platform::CommandTarget& target, CLbDoc& doc);
// Registers View > SECM Probe Status.
void RegisterDocumentProbeCommands(platform::CommandTarget& target, CLbDoc& doc);
// Registers Sim > CV Fitting.
void RegisterDocumentCvFitCommands(platform::CommandTarget& target, CLbDoc& doc);

} // namespace qrx
