#include "commands/command_ids.h"

#include <algorithm>

namespace qrx {

namespace {
constexpr const char* kFramework = ""; // the framework's own handler
}

// CMD(id, path, menu text, subsystem, handler, prompt, tooltip)
#define CMD(id, path, text, sub, handler, prompt, tip)                                                                 \
    {                                                                                                                  \
        id, #id, path, text, sub, handler, prompt, tip                                                                 \
    }

const CommandInfo kCommandCatalogue[] = {
    // ---- File ----
    CMD(ID_FILE_NEW, "File > New", "&New...", 1, "CLbApp::OnFileNew", "Create a new document", "New"),
    CMD(ID_FILE_OPEN, "File > Open", "&Open...", 1, "CLbApp::OnFileOpen", "Open an existing document", "Open"),
    CMD(ID_FILE_CLOSE, "File > Close", "&Close", 1, kFramework, "", ""),
    CMD(ID_FILE_SAVE, "File > Save", "&Save", 7, "CLbDoc::OnSave", "", ""),
    CMD(ID_FILE_SAVE_AS, "File > Save As", "Save &As...", 7, "CLbDoc::OnSave",
        "Save the active document with a new name", "Save As"),
    CMD(ID_FILE_PRINT, "File > Print", "&Print...", 4, kFramework, "Print the active document", "Print"),
    CMD(ID_FILE_PRINT_PREVIEW, "File > Print Preview", "Print Pre&view", 4, "CLbView::OnFilePrintPreview", "", ""),
    CMD(ID_FILE_PRINT_SETUP, "File > Print Setup", "P&rint Setup...", 1, kFramework, "", ""),
    CMD(ID_LIST_DATA_FILE, "File > List Data File", "List Data File", 7, "CLbDoc::OnListDataFile", "", ""),
    CMD(ID_CONVERT_TO_TEXT, "File > Convert to Text", "Convert to Text...", 7, "CLbDoc::OnConvertToText", "",
        "Convert to Text Files"),
    CMD(ID_TEXT_FILE_FORMAT, "File > Text File Format", "Text File Format...", 7, "CLbDoc::OnTextFileFormat", "",
        "Text File Format"),
    CMD(ID_DELETE, "File > Delete", "Delete", 7, "CLbDoc::OnDelete", "", ""),
    CMD(ID_PRINT_MULTIPLE_FILES, "File > Print Multiple Files", "Print Multiple Files...", 7,
        "CLbDoc::OnPrintMultipleFiles", "", ""),
    CMD(ID_RETRIEVE, "File > Retrieve", "Retrieve", 7, "CLbDoc::OnRetrieve", "Retrieve last experimental data in disk",
        ""),
    CMD(ID_UPDATE_INSTRUMENT_PROGRAM, "File > Update Instrument Program", "Update Instrument Program", 2,
        "CLbDoc::OnUpdateInstrumentProgram", "", ""),
    CMD(ID_IMPORT_TEXT_FILE, "File > Import Text File", "Import Text File...", 7, "CLbDoc::OnImportTextFile", "", ""),
    CMD(ID_FILE_SEND_MAIL, "File > Send", "Sen&d...", 1, kFramework, "", ""),
    CMD(ID_FILE_MRU_FILE1, "File > Recent File", "Recent File", 1, kFramework, "", ""),
    CMD(ID_FILE_MRU_FILE1 + 1, "File > Recent File 2", "Recent File 2", 1, kFramework, "", ""),
    CMD(ID_FILE_MRU_FILE1 + 2, "File > Recent File 3", "Recent File 3", 1, kFramework, "", ""),
    CMD(ID_FILE_MRU_FILE1 + 3, "File > Recent File 4", "Recent File 4", 1, kFramework, "", ""),
    CMD(ID_FILE_MRU_FILE1 + 4, "File > Recent File 5", "Recent File 5", 1, kFramework, "", ""),
    CMD(ID_FILE_MRU_FILE1 + 5, "File > Recent File 6", "Recent File 6", 1, kFramework, "", ""),
    CMD(ID_FILE_MRU_FILE1 + 6, "File > Recent File 7", "Recent File 7", 1, kFramework, "", ""),
    CMD(ID_FILE_MRU_FILE8, "File > Recent File 8", "Recent File 8", 1, kFramework, "", ""),
    CMD(ID_APP_EXIT, "File > Exit", "E&xit", 1, kFramework, "", ""),
    CMD(ID_ALT_FILE_OPEN, "Alternative menu bar > File > Open", "Open...", 7, "", "", ""),

    // ---- Setup ----
    CMD(ID_TECHNIQUE, "Setup > Technique", "Technique...", 3, "CLbDoc::OnTechnique",
        "Select an electrochemical technique", "Technique"),
    CMD(ID_PARAMETERS, "Setup > Parameters", "Parameters...", 3, "CLbDoc::OnParameters",
        "Enter experimental parameters", "Parameters"),
    CMD(ID_SYSTEM, "Setup > System", "System", 1, "CLbDoc::OnSystem", "Adjust system parameters", "System Setup"),
    CMD(ID_HARDWARE_TEST, "Setup > Hardware Test", "Hardware Test", 2, "CLbDoc::OnHardwareTest", "", "Hardware Test"),

    // ---- Control ----
    CMD(ID_RUN_EXPERIMENT, "Control > Run Experiment", "Run Experiment", 5, "CLbDoc::OnRunExperiment", "Run experiment",
        "Run"),
    CMD(ID_PAUSE_RESUME, "Control > Pause / Resume", "Pause / Resume", 5, "CLbDoc::OnPauseResume",
        "Pause or resume experiment", "Pause/Resume"),
    CMD(ID_STOP_RUN, "Control > Stop Run", "Stop Run", 5, "CLbDoc::OnStopRun", "Stop running experiment", "Stop"),
    CMD(ID_REVERSE_SCAN, "Control > Reverse Scan", "&Reverse Scan", 5, "CLbDoc::OnReverseScan",
        "Reverse scan direction in CV", "Reverse Scan"),
    CMD(ID_ZERO_CURRENT, "Control > Zero Current", "Zero &Current", 5, "CLbDoc::OnZeroCurrent", "Bias current to zero",
        "Zero Current"),
    CMD(ID_ZERO_TIME, "Control > Zero Time", "Zero &Time", 5, "CLbDoc::OnZeroTime", "", ""),
    CMD(ID_REPETITIVE_RUNS, "Control > Repetitive Runs", "Re&petitive Runs...", 16, "CLbDoc::OnRepetitiveRuns", "",
        "Repetitive Runs"),
    CMD(ID_RUN_STATUS, "Control > Run Status", "Run Status", 5, "CLbDoc::OnRunStatus", "", "Run Status"),
    CMD(ID_MACRO_COMMAND, "Control > Macro Command", "Macro Command...", 15, "CLbDoc::OnMacroCommand",
        "Edit, load, save and execute macro command", "Macro"),
    CMD(ID_OPEN_CIRCUIT_POTENTIAL, "Control > Open Circuit Potential", "Open Circuit Potential", 5,
        "CLbDoc::OnOpenCircuitPotential", "", "Open Circuit Potential"),
    CMD(ID_CELL, "Control > Cell", "Cell", 16, "CLbDoc::OnCell", "Set purge, stir, cleaning, and other cell conditions",
        "Cell"),
    CMD(ID_STEP_FUNCTIONS, "Control > Step Functions", "Step Functions", 16, "CLbDoc::OnStepFunctions", "",
        "Step Functions"),
    CMD(ID_MULTIPLEXER, "Control > Multiplexer", "Multiple&xer...", 16, "CLbDoc::OnMultiplexer", "", ""),
    CMD(ID_IR_COMPENSATION, "Control > iR Compensation", "iR Compensation...", 16, "CLbDoc::OnIrCompensation",
        "Set and test iR compensation", "iR Comp"),
    CMD(ID_FILTER_SETTING, "Control > Filter Setting", "Filter Setting...", 16, "CLbDoc::OnFilterSetting",
        "Set potential and current filters", "Filter"),
    CMD(ID_PRECONDITIONING, "Control > Preconditioning", "Preconditioning", 16, "CLbDoc::OnPreconditioning", "",
        "Preconditioning"),
    CMD(ID_ROTATING_DISK_ELECTRODE, "Control > Rotating Disk Electrode", "Rotating Disk Electrode", 16,
        "CLbDoc::OnRotatingDiskElectrode", "", "RDE"),
    CMD(ID_OTHER_CONTROLS, "Control > Other", "Other", 16, "CLbDoc::OnOtherControls", "", "Other Controls"),
    CMD(ID_STRIPPING_MODE, "Control > Stripping Mode", "Stripping Mode", 16, "CLbDoc::OnStrippingMode", "", ""),
    CMD(ID_SECM_PROBE, "Control > SECM Probe", "SECM Probe ...", 9, "CLbDoc::OnSecmProbe", "", "SECM Probe Control"),

    // ---- Graphics ----
    CMD(ID_PRESENT_DATA_PLOT, "Graphics > Present Data Plot", "Present Data Plot", 12, "CLbDoc::OnPresentDataPlot",
        "Display present data graphically", "Data Plot"),
    CMD(ID_OVERLAY_PLOTS, "Graphics > New Overlay Plots", "New Overlay Plots...", 12, "CLbDoc::OnOverlayPlots",
        "Display multiple sets of data in a single plot", "Overlay Plot"),
    CMD(ID_ADD_DATA_TO_OVERLAY, "Graphics > Add Data to Overlay", "Add Data to Overlay...", 12,
        "CLbDoc::OnAddDataToOverlay", "Add more data files to overlay plots", ""),
    CMD(ID_REPLOT_OVERLAY, "Graphics > Replot Overlay", "Replot Overlay", 12, "CLbDoc::OnReplotOverlay",
        "Display current overlay plot again", "Replot Overlay"),
    CMD(ID_MANAGE_OVERLAY, "Graphics > Manage Overlay", "Manage Overlay...", 12, "CLbDoc::OnManageOverlay",
        "Add, remove, or reorder plots in current overlay", "Manage Overlay"),
    CMD(ID_PARALLEL_PLOTS, "Graphics > New Parallel Plots", "New Parallel Plots...", 12, "CLbDoc::OnParallelPlots",
        "Display multiple sets of data in a parallel mode", "Parallel Plots"),
    CMD(ID_ADD_DATA_TO_PARALLEL, "Graphics > Add Data to Parallel", "Add Data to Parallel...", 12,
        "CLbDoc::OnAddDataToParallel", "Add more data files to parallel plots", ""),
    CMD(ID_REPLOT_PARALLEL, "Graphics > Replot Parallel", "Replot Parallel", 12, "CLbDoc::OnReplotParallel",
        "Display current parallel plot again", "Replot Parallel"),
    CMD(ID_MANAGE_PARALLEL, "Graphics > Manage Parallel", "Manage Parallel...", 12, "CLbDoc::OnManageParallel",
        "Add, remove, or reorder plots in current parallel plot", "Manage Parallel"),
    CMD(ID_ZOOM_IN, "Graphics > Zoom In", "Zoom In", 4, "CLbDoc::OnZoomIn", "Zoom in graphics", "Zoom"),
    CMD(ID_MANUAL_RESULTS, "Graphics > Manual Results", "Manual Results", 10, "CLbDoc::OnManualResults",
        "Report results manually", "Manual Results"),
    CMD(ID_PEAK_DEFINITION, "Graphics > Peak Definition", "Peak Definition...", 10, "CLbDoc::OnPeakDefinition",
        "Define peak or wave parameters", "Peak Definition"),
    CMD(ID_XY_PLOT, "Graphics > X-Y Plot", "X-Y Plot...", 12, "CLbDoc::OnXyPlot", "Make your own X-Y plot", ""),
    CMD(ID_PEAK_PARAMETER_PLOT, "Graphics > Peak Parameter Plot", "Peak Parameter Plot", 12,
        "CLbDoc::OnPeakParameterPlot", "Make peak current or potential vs scan rate plot", ""),
    CMD(ID_SEMILOG_PLOT, "Graphics > Semilog Plot", "Semilog Plot", 12, "CLbDoc::OnSemilogPlot",
        "Make current-potential semilog plot", ""),
    CMD(ID_SPECIAL_PLOTS, "Graphics > Special Plots", "Special Plots", 12, "CLbDoc::OnSpecialPlots",
        "Special Data Plot", ""),
    CMD(ID_GRAPH_OPTIONS, "Graphics > Graph Options", "Graph Options...", 12, "CLbDoc::OnGraphOptions",
        "Set graphics options", "Graph Option"),
    CMD(ID_COLOR_AND_LEGEND, "Graphics > Color and Legend", "Color and Legend", 12, "CLbDoc::OnColorAndLegend",
        "Set color and legend in graphics", "Color"),
    CMD(ID_FONT, "Graphics > Font", "Font...", 12, "CLbDoc::OnFont", "Set caption font in graphics", "Font"),
    CMD(ID_COPY_TO_CLIPBOARD, "Graphics > Copy to Clipboard", "Copy to Clip&board", 4, "CLbDoc::OnCopyToClipboard",
        "Copy the graphics to clipboard", "Clipboard"),
    CMD(ID_GRAPHICS_TESTVTK, "No menu > Graphics Testvtk", "s", 17, "CLbDoc::OnGraphicsTestvtk", "s", "s"),

    // ---- DataProc ----
    CMD(ID_SMOOTH, "DataProc > Smooth", "&Smooth...", 10, "CLbDoc::OnSmooth", "Smooth data", "Smooth"),
    CMD(ID_DERIVATIVES, "DataProc > Derivatives", "&Derivatives...", 10, "CLbDoc::OnDerivatives", "Take derivatives",
        "Derivative"),
    CMD(ID_INTEGRATION, "DataProc > Integration", "&Integration...", 10, "CLbDoc::OnIntegration", "", "Integration"),
    CMD(ID_SEMIINTEG_SEMIDERIV, "DataProc > Semiinteg and Semideriv", "S&emiinteg and Semideriv...", 10,
        "CLbDoc::OnSemiintegSemideriv", "Make semi-derivative or semi-integral", "Convolution"),
    CMD(ID_INTERPOLATION, "DataProc > Interpolation", "Inter&polation...", 10, "CLbDoc::OnInterpolation", "",
        "Interpolation"),
    CMD(ID_BASELINE_FITTING, "DataProc > Baseline Fitting & Subtraction", "Baseline Fi&tting && Subtraction...", 10,
        "CLbDoc::OnBaselineFitting", "Baseline Fitting and Subtraction", "Baseline Fitting and Subtraction"),
    CMD(ID_LINEAR_BASELINE_CORRECTION, "DataProc > Linear Baseline Correction", "Linear Baseline &Correction...", 10,
        "CLbDoc::OnLinearBaselineCorrection", "", "Linear Baseline Subtraction"),
    CMD(ID_DATA_POINT_REMOVING, "DataProc > Data Point Removing", "Data Point &Removing...", 10,
        "CLbDoc::OnDataPointRemoving", "", "Data Point Removing"),
    CMD(ID_DATA_POINT_MODIFYING, "DataProc > Data Point Modifying", "Data Point &Modifying...", 10,
        "CLbDoc::OnDataPointModifying", "", "Data Point Modifying"),
    CMD(ID_BACKGROUND_SUBTRACTION, "DataProc > Background Subtraction", "&Background Subtraction...", 10,
        "CLbDoc::OnBackgroundSubtraction", "", "Background Subtraction"),
    CMD(ID_SIGNAL_AVERAGING, "DataProc > Signal Averaging", "Signal A&veraging...", 10, "CLbDoc::OnSignalAveraging", "",
        "Signal Averaging"),
    CMD(ID_MATH_OPERATION, "DataProc > Mathematical Operation", "Mathematical &Operation...", 10,
        "CLbDoc::OnMathOperation", "", "Math Operation"),
    CMD(ID_FOURIER_SPECTRUM, "DataProc > Fourier Spectrum", "&Fourier Spectrum...", 10, "CLbDoc::OnFourierSpectrum", "",
        "FT Spectrum"),

    // ---- Analysis ----
    CMD(ID_CALIBRATION_CURVE, "Analysis > Calibration Curve", "&Calibration Curve...", 10, "CLbDoc::OnCalibrationCurve",
        "Make a Calibration Curve", ""),
    CMD(ID_STANDARD_ADDITION, "Analysis > Standard Addition", "&Standard Addition...", 10, "CLbDoc::OnStandardAddition",
        "Find Concentration by Standard Addition", ""),
    CMD(ID_DATA_FILE_REPORT, "Analysis > Data File Report", "&Data File Report...", 10, "CLbDoc::OnDataFileReport", "",
        ""),
    CMD(ID_TIME_DEPENDENCE, "Analysis > Time Dependence", "&Time Dependence...", 10, "CLbDoc::OnTimeDependence", "",
        ""),
    CMD(ID_SPECIAL_ANALYSIS, "Analysis > Special Analysis", "Special Anal&ysis...", 10, "CLbDoc::OnSpecialAnalysis", "",
        ""),

    // ---- Sim ----
    CMD(ID_MECHANISM, "Sim > Mechanism", "&Mechanism...", 13, "CLbDoc::OnMechanism", "", "Mechanism"),
    CMD(ID_CV_SIMULATE, "Sim > CV Simulate", "CV &Simulate", 13, "CLbDoc::OnCvSimulate", "", "CV Simulation"),
    CMD(ID_CV_FITTING, "Sim > CV Fitting", "CV &Fitting", 13, "CLbDoc::OnCvFitting", "", "Do CV Fitting"),

    // ---- View ----
    CMD(ID_VIEW_TOOLBAR, "View > Toolbar", "Toolbar", 1, "CLbDoc::OnViewToolbar", "", ""),
    CMD(ID_VIEW_STATUS_BAR, "View > Status Bar", "Status Bar", 1, "CLbDoc::OnViewStatusBar", "", ""),
    CMD(ID_CUSTOMIZE_TOOLBAR, "View > Toolbar > Add or Remove Buttons", "Add or Remove Buttons...", 1,
        "CMainFrame::OnCustomizeToolbar", "Add or remove buttons from the default toolbar", "Customize toolbar"),
    CMD(ID_DATA_INFORMATION, "View > Data Information", "Data Information...", 11, "CLbDoc::OnDataInformation", "",
        "Data Info"),
    CMD(ID_DATA_LISTING, "View > Data Listing", "Data Listing...", 11, "CLbDoc::OnDataListing",
        "View present data listing", "Data List"),
    CMD(ID_EQUATIONS, "View > Equations", "Equations", 1, "CLbDoc::OnEquations", "", "Equations"),
    CMD(ID_CLOCK, "View > Clock", "Clock", 16, "CLbDoc::OnClock", "", "Clock"),
    CMD(ID_SECM_PROBE_STATUS, "View > SECM Probe Status", "SECM Probe Status...", 9, "CLbDoc::OnSecmProbeStatus", "",
        ""),

    // ---- Channel ----
    CMD(ID_CHANNEL1, "Channel > Ch 1", "Ch 1", 1, "CLbDoc::OnChannel1", "", ""),
    CMD(ID_CHANNEL2, "Channel > Ch 2", "Ch 2", 1, "CLbDoc::OnChannel2", "", ""),
    CMD(ID_CHANNEL3, "Channel > Ch 3", "Ch 3", 1, "CLbDoc::OnChannel3", "", ""),
    CMD(ID_CHANNEL4, "Channel > Ch 4", "Ch 4", 1, "CLbDoc::OnChannel4", "", ""),
    CMD(ID_CHANNEL5, "Channel > Ch 5", "Ch 5", 1, "CLbDoc::OnChannel5", "", ""),
    CMD(ID_CHANNEL6, "Channel > Ch 6", "Ch 6", 1, "CLbDoc::OnChannel6", "", ""),
    CMD(ID_CHANNEL7, "Channel > Ch 7", "Ch 7", 1, "CLbDoc::OnChannel7", "", ""),
    CMD(ID_CHANNEL8, "Channel > Ch 8", "Ch 8", 1, "CLbDoc::OnChannel8", "", ""),
    CMD(ID_CHANNEL_ALL, "Channel > All Ch", "All Ch", 1, "CLbDoc::OnChannelAll", "", ""),

    // ---- Window ----
    CMD(ID_WINDOW_NEW, "Window > New Window", "&New Window", 1, kFramework, "", ""),
    CMD(ID_WINDOW_LIST, "Window > Windows", "&Windows...", 1, "CMainFrame::OnWindowList", "", "Window List"),
    CMD(ID_NEXT_WINDOW, "Accelerator > Ctrl+PgDown", "Next Window", 1, "CMainFrame::OnNextWindow", "", ""),
    CMD(ID_PREVIOUS_WINDOW, "Accelerator > Ctrl+PgUp", "Previous Window", 1, "CMainFrame::OnPreviousWindow", "", ""),

    // ---- Help ----
    CMD(ID_HELP_FINDER, "Help > Help Topics", "Help Topics", 1, kFramework, "", ""),
    CMD(ID_OLD_HELP, "Help > Old Help", "Old Help", 1, "CLbApp::OnOldHelp", "", ""),
    CMD(ID_APP_ABOUT, "Help > About QRX", "About QRX...", 1, "CLbApp::OnAppAbout",
        "Display program information, version number and copyright", "About QRX"),
    CMD(ID_HELP, "Accelerator > F1", "Help", 1, kFramework, "", ""),
    CMD(ID_CONTEXT_HELP, "Accelerator > Shift+F1", "Help", 1, kFramework,
        "Display help for clicked on buttons, menus and windows", "Help"),
    CMD(ID_DEFAULT_HELP, "No menu > Default Help", "Default Help", 1, kFramework, "", ""),

    // ---- Main frame commands sent by the program ----
    CMD(ID_SWITCH_TOOLBARS, "Simulation toolbar > s", "s", 1, "CMainFrame::SwitchToolbars", "s", "s"),
    CMD(ID_ENTER_SIMULATION_MODE, "No menu > Enter Simulation Mode", "Enter Simulation Mode", 1,
        "CMainFrame::OnEnterSimulationMode", "", ""),
    CMD(ID_LEAVE_SIMULATION_MODE, "No menu > Leave Simulation Mode", "Leave Simulation Mode", 1,
        "CMainFrame::OnLeaveSimulationMode", "", ""),

    // ---- Impedance circuit editor: simulation toolbar; prompt and tooltip are the same text ----
    CMD(ID_CIRCUIT_UNDO, "Simulation toolbar > Undo", "Undo", 14, "", "Undo", "Undo"),
    CMD(ID_CIRCUIT_REDO, "Simulation toolbar > Redo", "Redo", 14, "", "Redo", "Redo"),
    CMD(ID_CIRCUIT_RANK, "Simulation toolbar > Rank", "Rank", 14, "", "Rank", "Rank"),
    CMD(ID_CIRCUIT_MOVE, "Simulation toolbar > Move", "Move", 14, "", "Move", "Move"),
    CMD(ID_CIRCUIT_CLEAR, "Simulation toolbar > Clear", "Clear", 14, "", "Clear", "Clear"),
    CMD(ID_CIRCUIT_CUT, "Simulation toolbar > Cut", "Cut", 14, "", "Cut", "Cut"),
    CMD(ID_CIRCUIT_RESISTANCE, "Simulation toolbar > Resistance", "Resistance", 14, "", "Resistance", "Resistance"),
    CMD(ID_CIRCUIT_CAPACITANCE, "Simulation toolbar > Capacitance", "Capacitance", 14, "", "Capacitance",
        "Capacitance"),
    CMD(ID_CIRCUIT_INDUCTANCE, "Simulation toolbar > Inductance", "Inductance", 14, "", "Inductance", "Inductance"),
    CMD(ID_CIRCUIT_WARBURG, "Simulation toolbar > Warburg Impedance", "Warburg Impedance", 14, "", "Warburg Impedance",
        "Warburg Impedance"),
    CMD(ID_CIRCUIT_CPE, "Simulation toolbar > Constant Phase Element", "Constant Phase Element", 14, "",
        "Constant Phase Element", "Constant Phase Element"),
    CMD(ID_CIRCUIT_READ_FILE, "Simulation toolbar > Read .imp File", "Read .imp File", 14, "", "Read .imp File",
        "Read .imp File"),
    CMD(ID_CIRCUIT_SAVE_FILE, "Simulation toolbar > Save .imp File", "Save .imp File", 14, "", "Save .imp File",
        "Save .imp File"),
    CMD(ID_CIRCUIT_PARAM, "Simulation toolbar > Param", "Param", 14, "", "Param", "Param"),
    CMD(ID_CIRCUIT_SIMULATE, "Simulation toolbar > Simulate", "Simulate", 14, "", "Simulate", "Simulate"),
    CMD(ID_CIRCUIT_FITTING, "Simulation toolbar > Fitting", "Fitting", 14, "", "Fitting", "Fitting"),
    CMD(ID_CIRCUIT_FITTING_STOP, "Simulation toolbar > Fitting Stop", "Fitting Stop", 14, "", "Fitting Stop",
        "Fitting Stop"),
    CMD(ID_CIRCUIT_EXIT, "Simulation toolbar > Exit", "Exit", 14, "", "Exit", "Exit"),
    CMD(ID_CIRCUIT_MOVE_RIGHT, "Simulation toolbar > Move > Right", "Right", 14, "", "", ""),
    CMD(ID_CIRCUIT_MOVE_LEFT, "Simulation toolbar > Move > Left", "Left", 14, "", "", ""),
    CMD(ID_CIRCUIT_MOVE_UP, "Simulation toolbar > Move > Up", "Up", 14, "", "", ""),
    CMD(ID_CIRCUIT_MOVE_DOWN, "Simulation toolbar > Move > Down", "Down", 14, "", "", ""),
    CMD(ID_CIRCUIT_RANK_MODE1, "Simulation toolbar > Rank > Mode1", "Mode1", 14, "", "", ""),
    CMD(ID_CIRCUIT_RANK_MODE2, "Simulation toolbar > Rank > Mode2", "Mode2", 14, "", "", ""),
    CMD(ID_CIRCUIT_RANK_MODE3, "Simulation toolbar > Rank > Mode3", "Mode3", 14, "", "", ""),
    CMD(ID_CIRCUIT_RANK_MODE4, "Simulation toolbar > Rank > Mode4", "Mode4", 14, "", "", ""),
    CMD(ID_CIRCUIT_COLE_COLE, "Simulation toolbar > Cole-Cole", "Cole-Cole", 14, "", "Cole-Cole", "Cole-Cole"),
    CMD(ID_CIRCUIT_COLE_DAVIDSON, "Simulation toolbar > Cole-Davidson", "Cole-Davidson", 14, "", "Cole-Davidson",
        "Cole-Davidson"),
    CMD(ID_CIRCUIT_OPEN_FLD, "Simulation toolbar > Open Finite Length Diffusion", "Open Finite Length Diffusion", 14,
        "", "Open Finite Length Diffusion", "Open Finite Length Diffusion"),
    CMD(ID_CIRCUIT_FLD, "Simulation toolbar > Finite Length Diffusion", "Finite Length Diffusion", 14, "",
        "Finite Length Diffusion", "Finite Length Diffusion"),
    CMD(ID_CIRCUIT_GERISCHER, "Simulation toolbar > Gerischer Impedance", "Gerischer Impedance", 14, "",
        "Gerischer Impedance", "Gerischer Impedance"),

    // ---- Plot view: print direct and the context menu ----
    CMD(ID_FILE_PRINT_DIRECT, "No menu > Print Direct", "Print Direct", 4, kFramework, "", ""),
    CMD(ID_PLOT_CONTEXT_HELP, "Plot context menu > Help", "Help", 4, "CLbView::OnContextHelp", "", ""),
    CMD(ID_AXIS_OPTIONS, "Plot context menu > Axis Options", "&Axis Options...", 4, "CLbView::OnAxisOptions", "", ""),
    CMD(ID_RESCALE_AXIS, "Plot context menu > Rescale Axis", "&Rescale Axis", 4, "CLbView::OnRescaleAxis", "", ""),
    CMD(ID_INSERT_TEXT, "Plot context menu > Insert Text", "&Insert Text...", 4, "CLbView::OnInsertText", "", ""),
    CMD(ID_EXIT_CURSOR_LOCK, "Plot context menu > Exit Cursor Lock (Graph Options)",
        "&Exit Cursor Lock (Graph Options)", 4, "CLbView::OnExitCursorLock", "", ""),
};

#undef CMD

const std::size_t kCommandCount = sizeof(kCommandCatalogue) / sizeof(kCommandCatalogue[0]);

const CommandInfo* FindCommand(int id)
{
    const CommandInfo* end = kCommandCatalogue + kCommandCount;
    const CommandInfo* it = std::find_if(kCommandCatalogue, end, [id](const CommandInfo& c) { return c.id == id; });
    return it == end ? nullptr : it;
}

std::string PlainMenuText(std::string_view text)
{
    std::string_view shown = text.substr(0, text.find('\t'));
    std::string plain;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (shown[i] == '&') {
            // "&&" stands for one ampersand; a single "&" only marks the mnemonic.
            if (i + 1 < shown.size() && shown[i + 1] == '&') {
                plain += '&';
                ++i;
            }
            continue;
        }
        plain += shown[i];
    }
    while (!plain.empty() && (plain.back() == '.' || plain.back() == ' ')) plain.pop_back();
    return plain;
}

} // namespace qrx
