// The document's update rules, row by row, through the command target the shell routes to.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "commands/command_ids.h"
#include "document/command_states.h"
#include "document/lb_doc.h"
#include "link/protocol_constants.h"
#include "platform/scripted/scripted_host.h"

namespace qrx {
namespace {

using platform::CmdUI;
using platform::MbResult;

// The update rules read these process-wide variables as well as the document, so a value left
// behind by one case would change the outcome of the next. Called before each test, after it, and
// again before each row of the big table.
void ResetGlobals()
{
    g_bRunning = 0;
    g_bAllChannels = 0;
    g_nCurrentChannel = 1;
    g_nCvFitDepth = 0;
    g_bCircuitEditorMode = 0;
    g_bPaused = 0;
    g_appSettings.g_bSaveRetrieveData = 0;
    g_appSettings.g_bOverrideWarning = 0;
}

// A CV data set on display: the rules see ordinary data unless a case says otherwise.
void Baseline(CLbDoc& d)
{
    // Technique 0 is the one the rows call CV. The other numbers are picked to pass the limits
    // tested below: 100 points exceed the 16 that the Fourier row needs, and a rate of 0.1 lies
    // above the slow-scan filter limit and below the 0.500001 limit for pausing and reversing.
    d.m_presentParams.m_nTechnique = 0;
    d.m_presentParams.m_nPointCount = 100;
    d.m_presentParams.m_fScanRate = 0.1f;
    d.m_displayedParams.m_nPointCount = 100;
    // The model matters to Baseline Fitting: the rows that switch it to kModelNumberHh90 expect
    // that command to stay on without data and during a run, though not with all channels shown.
    d.m_nModel = kModelNumberSm00;
}

// Holds one document and one command target that a test changes step by step. The rules look at
// the document when a command is updated, not when they are registered, so a test may alter fields
// or hooks after SetUp and call State() again to see the effect.
class CommandStatesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetGlobals();
        host.Install();
        Baseline(doc);
        // Kind 0 gives the overlay list and other kinds the parallel one. A null result means
        // there is no list to consult, which the rules treat differently from an empty list: empty
        // turns the replot command off, while null leaves the decision to the earlier checks.
        // Returning the address of a member lets a test edit the list afterwards.
        doc.m_stateHooks.plotFileList = [this](int kind) -> const std::vector<std::string>* {
            if (!hasLists) return nullptr;
            return kind == 0 ? &overlay : &parallel;
        };
        // Stands in for opening the mechanism editor and counts the calls, so a test can tell
        // whether merely updating a menu item triggered it.
        doc.m_stateHooks.mechanism = [this] { ++mechanismCalls; };
        RegisterDocumentCommandStates(target, doc);
    }
    // Globals outlive the fixture, so they are put back here for whichever test runs next in the
    // same process.
    void TearDown() override { ResetGlobals(); }

    // Each call starts from a new CmdUI, so the enabled state and check mark come from this update
    // alone. It is not a pure query: some rules also change the document, for example by clearing
    // the zoom mode or the IR compensation values, so the number and order of calls matter in a
    // test.
    CmdUI State(int id)
    {
        CmdUI ui(id);
        // EXPECT rather than ASSERT, because a gtest ASSERT needs a function returning void. If no
        // rule exists, the failure is recorded and the untouched CmdUI is returned.
        EXPECT_TRUE(target.UpdateCommand(ui)) << "no rule for " << id;
        return ui;
    }

    // Members are destroyed in reverse order, so the target, whose rules refer to the document,
    // goes before the document, and the document goes before the host.
    platform::ScriptedHost host;
    CLbDoc doc;
    platform::CommandTarget target;
    bool hasLists = true;
    std::vector<std::string> overlay{"a.bin", "b.bin"};
    std::vector<std::string> parallel;
    int mechanismCalls = 0;
};

// One expectation: setup changes a baseline document, then the command is updated and compared
// with enabled and, where given, check. The text in what labels a failure, since the rows share a
// single test body.
struct Row {
    const char* what;
    int id;
    std::function<void(CLbDoc&)> setup;
    bool enabled;
    int check = -1; // -1: not looked at
};

// Sets the document's own run flag. The global g_bRunning is a separate flag, set for a simulation
// or fit, and rows that need that one set it themselves.
void Running(CLbDoc& d) { d.m_bRunning = 1; }
void NoData(CLbDoc& d) { d.m_presentParams.m_nPointCount = 0; }
// Separates commands that accept data in either part from those needing the first: with counts 0
// and 5, Save As, Print, Smooth and Data Listing stay on, while Semilog, Derivatives and Math go
// off.
void SecondPartOnly(CLbDoc& d)
{
    d.m_presentParams.m_nPointCount = 0;
    d.m_presentParams.m_nPointCount2 = 5;
}
void AllChannels(CLbDoc&) { g_bAllChannels = 1; }
void Spectrum(CLbDoc& d) { d.m_presentParams.m_bProcessed[15] = 1; }
// Builds a setup that selects a technique. The number is captured by value, so the returned lambda
// can be stored in a Row after this call has ended.
auto Tech(int t)
{
    return [t](CLbDoc& d) { d.m_presentParams.m_nTechnique = t; };
}
// Joins several setups into one. The comma fold runs them from left to right, so when two write
// the same field the later one wins. The result is itself a setup and can be nested, as in
// All(All(WithCvFit, Tech(1)), ...).
template <typename... F>
auto All(F... f)
{
    return [=](CLbDoc& d) { (f(d), ...); };
}
// For rows that test the baseline document as it stands.
void Nothing(CLbDoc&) {}
// The CV fit installed (any executor will do for the rule).
void WithCvFit(CLbDoc& d)
{
    d.m_paintOps.runCvFit = [](platform::DeviceContext&) {};
}

// Checks each row against its own document and target, so a rule that alters the document while
// updating cannot influence a later row.
TEST_F(CommandStatesTest, EveryRowOfTheTable)
{
    // Limits are pinned by neighbouring values: the Fourier command is on with 16 displayed points
    // and off with 15, and Special Analysis for technique 3 is on with 3 points and off with 2.
    // When changing a limit, move both rows of the pair.
    const std::vector<Row> rows = {
        // File
        {"save as with data", ID_FILE_SAVE_AS, Nothing, true},
        {"save as without data", ID_FILE_SAVE_AS, NoData, false},
        {"save as with a second part only", ID_FILE_SAVE_AS, SecondPartOnly, true},
        {"print without data", ID_FILE_PRINT, NoData, false},
        {"print with a second part only", ID_FILE_PRINT, SecondPartOnly, true},
        {"retrieve off", ID_RETRIEVE, Nothing, false},
        {"retrieve on", ID_RETRIEVE, [](CLbDoc&) { g_appSettings.g_bSaveRetrieveData = 1; }, true},
        // Setup > System
        {"system idle", ID_SYSTEM, Nothing, true},
        {"system while a simulation runs", ID_SYSTEM, [](CLbDoc&) { g_bRunning = 1; }, false},
        {"system in the circuit editor", ID_SYSTEM, [](CLbDoc&) { g_bCircuitEditorMode = 1; }, false},
        {"system running", ID_SYSTEM, Running, false},
        // Control
        {"stop run idle", ID_STOP_RUN, Nothing, true},
        {"stop run running", ID_STOP_RUN, Running, true},
        {"rotating disk running", ID_ROTATING_DISK_ELECTRODE, Running, true},
        {"other running", ID_OTHER_CONTROLS, Running, true},
        {"filter running", ID_FILTER_SETTING, Running, false},
        {"filter tafel", ID_FILTER_SETTING, Tech(3), false},
        {"filter qcm", ID_FILTER_SETTING, Tech(30), false},
        {"filter slow cv auto", ID_FILTER_SETTING,
         [](CLbDoc& d) {
             // Slow rate and automatic sensitivity must come together to turn the filter off: the
             // next row keeps 0.01 but has fixed sensitivity, and the command is on.
             d.m_presentParams.m_fScanRate = 0.01f;
             d.m_presentParams.m_bAutoSensitivity = 1;
         },
         false},
        {"filter slow cv fixed", ID_FILTER_SETTING, [](CLbDoc& d) { d.m_presentParams.m_fScanRate = 0.01f; }, true},
        {"filter fast cv auto", ID_FILTER_SETTING,
         [](CLbDoc& d) {
             // Automatic sensitivity again, at twice the rate: 0.02 is already fast enough, so the
             // limit lies somewhere from 0.01 up to 0.02.
             d.m_presentParams.m_fScanRate = 0.02f;
             d.m_presentParams.m_bAutoSensitivity = 1;
         },
         true},
        {"stripping cv", ID_STRIPPING_MODE, Nothing, true},
        {"stripping psa", ID_STRIPPING_MODE, Tech(16), true},
        {"stripping ca", ID_STRIPPING_MODE, Tech(4), false},
        {"stripping polarographic", ID_STRIPPING_MODE, [](CLbDoc& d) { d.m_presentParams.m_bPolarographic = 1; },
         false},
        {"stripping running", ID_STRIPPING_MODE, Running, false},
        // Graphics
        {"present plot with data", ID_PRESENT_DATA_PLOT, Nothing, true},
        {"present plot with a second part only", ID_PRESENT_DATA_PLOT, SecondPartOnly, true},
        {"present plot without data", ID_PRESENT_DATA_PLOT, NoData, false},
        {"present plot running", ID_PRESENT_DATA_PLOT, Running, false},
        {"new overlay", ID_OVERLAY_PLOTS, Nothing, true},
        {"new overlay spc", ID_OVERLAY_PLOTS, Tech(34), false},
        {"new overlay secm", ID_OVERLAY_PLOTS, Tech(23), true},
        {"new overlay display form", ID_OVERLAY_PLOTS, [](CLbDoc& d) { d.m_nPlotMode = 3; }, false},
        {"add overlay in overlay mode", ID_ADD_DATA_TO_OVERLAY, [](CLbDoc& d) { d.m_nPlotMode = 1; }, true},
        {"add overlay outside overlay mode", ID_ADD_DATA_TO_OVERLAY, Nothing, false},
        {"add overlay secm", ID_ADD_DATA_TO_OVERLAY, All(Tech(23), [](CLbDoc& d) { d.m_nPlotMode = 1; }), false},
        {"new parallel", ID_PARALLEL_PLOTS, Nothing, true},
        {"new parallel secm", ID_PARALLEL_PLOTS, Tech(23), false},
        {"new parallel running", ID_PARALLEL_PLOTS, Running, false},
        {"add parallel in parallel mode", ID_ADD_DATA_TO_PARALLEL, [](CLbDoc& d) { d.m_nPlotMode = 2; }, true},
        {"add parallel outside", ID_ADD_DATA_TO_PARALLEL, Nothing, false},
        {"peak definition cv", ID_PEAK_DEFINITION, Nothing, true},
        {"peak definition ca", ID_PEAK_DEFINITION, Tech(4), false},
        {"peak definition acTB", ID_PEAK_DEFINITION, Tech(44), false},
        {"peak definition spectrum", ID_PEAK_DEFINITION, Spectrum, false},
        {"peak definition overlay", ID_PEAK_DEFINITION, [](CLbDoc& d) { d.m_nPlotMode = 1; }, false},
        {"peak definition all channels", ID_PEAK_DEFINITION, AllChannels, false},
        {"semilog cv", ID_SEMILOG_PLOT, Nothing, true},
        {"semilog ca", ID_SEMILOG_PLOT, Tech(4), false},
        {"semilog no points", ID_SEMILOG_PLOT, SecondPartOnly, false},
        {"special plots lsv", ID_SPECIAL_PLOTS, Tech(1), true},
        {"special plots cv", ID_SPECIAL_PLOTS, Nothing, false},
        {"special plots lsv spectrum", ID_SPECIAL_PLOTS, All(Tech(1), Spectrum), false},
        // DataProc
        {"smooth without points", ID_SMOOTH, SecondPartOnly, true},
        {"smooth be", ID_SMOOTH, Tech(12), false},
        {"smooth spectrum", ID_SMOOTH, Spectrum, false},
        {"derivatives", ID_DERIVATIVES, Nothing, true},
        {"derivatives without points", ID_DERIVATIVES, SecondPartOnly, false},
        {"derivatives tafel", ID_DERIVATIVES, Tech(3), false},
        {"integration impt", ID_INTEGRATION, Tech(17), false},
        {"semiinteg fracv", ID_SEMIINTEG_SEMIDERIV, Tech(41), false},
        {"semiinteg cv", ID_SEMIINTEG_SEMIDERIV, Nothing, true},
        {"interpolation ocpt", ID_INTERPOLATION, Tech(27), false},
        {"interpolation cv", ID_INTERPOLATION, Nothing, true},
        {"baseline fitting cv", ID_BASELINE_FITTING, Nothing, true},
        {"baseline fitting ca", ID_BASELINE_FITTING, Tech(4), false},
        {"baseline fitting overlay shown", ID_BASELINE_FITTING, [](CLbDoc& d) { d.m_bPresentDataPlot = 0; }, false},
        {"baseline fitting Hh90 no data running", ID_BASELINE_FITTING,
         All(NoData, Running, [](CLbDoc& d) { d.m_nModel = kModelNumberHh90; }), true},
        {"baseline fitting Hh90 all channels", ID_BASELINE_FITTING,
         All(AllChannels, [](CLbDoc& d) { d.m_nModel = kModelNumberHh90; }), false},
        {"linear baseline cv", ID_LINEAR_BASELINE_CORRECTION, Nothing, true},
        {"linear baseline cp", ID_LINEAR_BASELINE_CORRECTION, Tech(15), false},
        {"linear baseline overlay shown", ID_LINEAR_BASELINE_CORRECTION, [](CLbDoc& d) { d.m_bPresentDataPlot = 0; },
         false},
        {"point removing ca", ID_DATA_POINT_REMOVING, Tech(4), false},
        {"point removing cv", ID_DATA_POINT_REMOVING, Nothing, true},
        {"point modifying unsegmented", ID_DATA_POINT_MODIFYING,
         [](CLbDoc& d) { d.m_presentParams.m_bUnsegmented = 1; }, false},
        {"point modifying cv", ID_DATA_POINT_MODIFYING, Nothing, true},
        {"background spectrum", ID_BACKGROUND_SUBTRACTION, Spectrum, true},
        {"background pac", ID_BACKGROUND_SUBTRACTION, Tech(24), false},
        {"averaging spectrum", ID_SIGNAL_AVERAGING, Spectrum, false},
        {"averaging cv", ID_SIGNAL_AVERAGING, Nothing, true},
        {"math spectrum", ID_MATH_OPERATION, Spectrum, true},
        {"math no points", ID_MATH_OPERATION, SecondPartOnly, false},
        {"math two-curve display", ID_MATH_OPERATION, [](CLbDoc& d) { d.m_nPlotMode = 3; }, false},
        {"fourier 16 displayed", ID_FOURIER_SPECTRUM, [](CLbDoc& d) { d.m_displayedParams.m_nPointCount = 16; }, true},
        {"fourier 15 displayed", ID_FOURIER_SPECTRUM, [](CLbDoc& d) { d.m_displayedParams.m_nPointCount = 15; }, false},
        {"fourier imp", ID_FOURIER_SPECTRUM, Tech(14), false},
        // Analysis
        {"special analysis tafel 3 points", ID_SPECIAL_ANALYSIS,
         All(Tech(3), [](CLbDoc& d) { d.m_presentParams.m_nPointCount = 3; }), true},
        {"special analysis tafel 2 points", ID_SPECIAL_ANALYSIS,
         All(Tech(3), [](CLbDoc& d) { d.m_presentParams.m_nPointCount = 2; }), false},
        {"special analysis cv", ID_SPECIAL_ANALYSIS, Nothing, false},
        {"special analysis tafel running", ID_SPECIAL_ANALYSIS, All(Tech(3), Running), false},
        // Sim
        {"mechanism cv", ID_MECHANISM,
         [](CLbDoc& d) { d.m_paintOps.editCvMechanism = [](platform::DeviceContext&) {}; }, true},
        {"mechanism cv without its editor", ID_MECHANISM, Nothing, false},
        {"mechanism imp", ID_MECHANISM, Tech(14), true},
        {"mechanism lsv", ID_MECHANISM, Tech(1), false},
        {"mechanism cv while fitting", ID_MECHANISM, [](CLbDoc&) { g_nCvFitDepth = 1; }, false},
        {"mechanism cv running", ID_MECHANISM, Running, false},
        {"cv simulate lsv", ID_CV_SIMULATE, Tech(1), true},
        {"cv simulate approach curve", ID_CV_SIMULATE, Tech(24), true},
        {"cv simulate ca", ID_CV_SIMULATE, Tech(4), false},
        {"cv simulate while fitting", ID_CV_SIMULATE, [](CLbDoc&) { g_nCvFitDepth = 2; }, false},
        {"cv simulate pac while fitting", ID_CV_SIMULATE, All(Tech(25), [](CLbDoc&) { g_nCvFitDepth = 2; }), true},
        {"cv simulate all channels", ID_CV_SIMULATE, AllChannels, false},
        {"cv fitting cv", ID_CV_FITTING, WithCvFit, true},
        {"cv fitting lsv", ID_CV_FITTING, All(WithCvFit, Tech(1)), true},
        {"cv fitting cv without the fit installed", ID_CV_FITTING, Nothing, false},
        {"cv fitting cv while fitting", ID_CV_FITTING, All(WithCvFit, [](CLbDoc&) { g_nCvFitDepth = 1; }), false},
        {"cv fitting lsv while fitting", ID_CV_FITTING,
         All(All(WithCvFit, Tech(1)), [](CLbDoc&) { g_nCvFitDepth = 1; }), false},
        {"cv fitting approach curve while fitting", ID_CV_FITTING, All(Tech(24), [](CLbDoc&) { g_nCvFitDepth = 1; }),
         true},
        {"cv fitting scan curve", ID_CV_FITTING, Tech(25), true},
        {"cv fitting dpv", ID_CV_FITTING, All(WithCvFit, Tech(6)), false},
        {"cv fitting running", ID_CV_FITTING, All(WithCvFit, Running), false},
        // View
        {"data information", ID_DATA_INFORMATION, Nothing, true},
        {"data information all channels", ID_DATA_INFORMATION, AllChannels, false},
        {"data information no data", ID_DATA_INFORMATION, NoData, false},
        {"data listing running", ID_DATA_LISTING, Running, true},
        {"data listing second part only", ID_DATA_LISTING, SecondPartOnly, true},
        {"data listing no data", ID_DATA_LISTING, NoData, false},
        {"view toolbar", ID_VIEW_TOOLBAR, Nothing, false, 1},
        {"view status bar", ID_VIEW_STATUS_BAR, Nothing, false, 1},
        // Channel
        {"channel 3 shown: ch 3", ID_CHANNEL3, [](CLbDoc&) { g_nCurrentChannel = 3; }, true, 1},
        {"channel 3 shown: ch 1", ID_CHANNEL1, [](CLbDoc&) { g_nCurrentChannel = 3; }, true, 0},
        {"all channels: ch 3", ID_CHANNEL3, All(AllChannels, [](CLbDoc&) { g_nCurrentChannel = 3; }), true, 0},
        {"channel 8", ID_CHANNEL8, [](CLbDoc&) { g_nCurrentChannel = 8; }, true, 1},
        {"all ch on", ID_CHANNEL_ALL, AllChannels, true, 1},
        {"all ch off", ID_CHANNEL_ALL, Nothing, true, 0},
        {"probe status shown", ID_SECM_PROBE_STATUS, [](CLbDoc& d) { d.m_bProbeStatusShown = 1; }, true, 1},
        {"probe status hidden", ID_SECM_PROBE_STATUS, Nothing, true, 0},
    };
    for (const Row& row : rows) {
        // Needed for each row, as setups such as AllChannels write globals that a new document
        // does not undo.
        ResetGlobals();
        CLbDoc fresh;
        Baseline(fresh);
        platform::CommandTarget rules;
        RegisterDocumentCommandStates(rules, fresh);
        // Runs after registration on purpose: the rule must see the changes, including an executor
        // installed in m_paintOps, at the moment of the update.
        row.setup(fresh);
        CmdUI ui(row.id);
        // A command without a rule ends the whole table here, because the comparisons that follow
        // would have nothing meaningful to compare.
        ASSERT_TRUE(rules.UpdateCommand(ui)) << row.what;
        EXPECT_EQ(ui.Enabled(), row.enabled) << row.what;
        // The check mark is compared only where a row gives one. It is independent of the enabled
        // state: the toolbar and status bar rows expect a disabled item that is checked.
        if (row.check >= 0) {
            EXPECT_EQ(ui.Check(), row.check) << row.what;
        }
    }
}

// The rows whose only guard is the run: enabled with data, disabled while running.
TEST_F(CommandStatesTest, RowsGuardedByTheRunAlone)
{
    // A command belongs here if data, or the lack of it, makes no difference and a run turns it
    // off. One that also depends on technique, display or channel needs rows in the table above
    // instead.
    const int ids[] = {ID_FILE_CLOSE,
                       ID_FILE_PRINT_PREVIEW,
                       ID_WINDOW_NEW,
                       ID_APP_EXIT,
                       ID_LIST_DATA_FILE,
                       ID_CONVERT_TO_TEXT,
                       ID_TEXT_FILE_FORMAT,
                       ID_DELETE,
                       ID_PRINT_MULTIPLE_FILES,
                       ID_UPDATE_INSTRUMENT_PROGRAM,
                       ID_IMPORT_TEXT_FILE,
                       ID_TECHNIQUE,
                       ID_PARAMETERS,
                       ID_HARDWARE_TEST,
                       ID_REPETITIVE_RUNS,
                       ID_RUN_STATUS,
                       ID_MACRO_COMMAND,
                       ID_OPEN_CIRCUIT_POTENTIAL,
                       ID_CELL,
                       ID_STEP_FUNCTIONS,
                       ID_MULTIPLEXER,
                       ID_PRECONDITIONING,
                       ID_XY_PLOT,
                       ID_PEAK_PARAMETER_PLOT,
                       ID_GRAPH_OPTIONS,
                       ID_COLOR_AND_LEGEND,
                       ID_FONT,
                       ID_CALIBRATION_CURVE,
                       ID_STANDARD_ADDITION,
                       ID_DATA_FILE_REPORT,
                       ID_TIME_DEPENDENCE,
                       ID_EQUATIONS,
                       ID_CLOCK,
                       ID_SECM_PROBE};
    // Takes each command through three states of the same document: idle with data, running with
    // data, and idle without data.
    for (int id : ids) {
        doc.m_bRunning = 0;
        EXPECT_TRUE(State(id).Enabled()) << id;
        doc.m_bRunning = 1;
        EXPECT_FALSE(State(id).Enabled()) << id;
        // Without data they stay available.
        doc.m_bRunning = 0;
        doc.m_presentParams.m_nPointCount = 0;
        EXPECT_TRUE(State(id).Enabled()) << id;
        // Puts the data back for the next command, whose first two checks are meant to run with
        // data present.
        doc.m_presentParams.m_nPointCount = 100;
    }
}

// UpdateCommand returns false when no rule is registered for the id. It is called directly because
// State() would report that as a failure. Save has no rule here although Save As has one.
TEST_F(CommandStatesTest, CommandsWithoutRulesAreLeftToTheFramework)
{
    CmdUI ui(ID_RUN_EXPERIMENT);
    EXPECT_FALSE(target.UpdateCommand(ui));
    CmdUI copy(ID_COPY_TO_CLIPBOARD);
    EXPECT_FALSE(target.UpdateCommand(copy));
    CmdUI save(ID_FILE_SAVE);
    EXPECT_FALSE(target.UpdateCommand(save));
}

TEST_F(CommandStatesTest, PauseResumeAndReverseScanFollowTheScanRate)
{
    // One combination of technique, rate and flags with the two answers expected from it. Reverse
    // and pause are listed separately because they differ: an LSV at 0.1 can be paused but not
    // reversed.
    struct Case {
        const char* what;
        int tech;
        float rate;
        int simRequested;
        int sequential;
        bool reverse;
        bool pause; // while a run is busy
    };
    // The first two rates straddle the limit of 0.500001. Floats just above 0.5 are about
    // 0.00000006 apart, so 0.5000005 and 0.5000015 stay distinct from it and from each other. A
    // requested simulation lifts the limit, which is why 50.0 passes, and sequential electrodes
    // block reversing but not pausing.
    const Case cases[] = {
        {"cv just under 0.500001", 0, 0.5000005f, 0, 0, true, true},
        {"cv just over 0.500001", 0, 0.5000015f, 0, 0, false, false},
        {"cv simulation at any rate", 0, 50.0f, 1, 0, true, true},
        {"cv sequential electrodes", 0, 0.1f, 0, 1, false, true},
        {"lsv", 1, 0.1f, 0, 0, false, true},
        {"lsv fast", 1, 1.0f, 0, 0, false, false},
        {"ca", 4, 0.1f, 0, 0, false, false},
        {"dpv", 6, 0.1f, 0, 0, false, true},
        {"unknown id 50", 50, 0.1f, 0, 0, false, true},
    };
    // The document is reused, so each case writes all four inputs again and clears the run flag
    // that the previous case left set.
    for (const Case& c : cases) {
        doc.m_presentParams.m_nTechnique = c.tech;
        doc.m_presentParams.m_fScanRate = c.rate;
        doc.m_bCvSimRequested = c.simRequested;
        doc.m_presentParams.m_bSequential = c.sequential;
        doc.m_bRunning = 0;
        EXPECT_EQ(State(ID_REVERSE_SCAN).Enabled(), c.reverse) << c.what;
        // The document's own query and the menu rule have to agree, whichever of the two a caller
        // asks.
        EXPECT_EQ(doc.CanReverseScan() != 0, c.reverse) << c.what;
        // Nothing runs: Pause / Resume is off without a check mark.
        CmdUI idle = State(ID_PAUSE_RESUME);
        EXPECT_FALSE(idle.Enabled()) << c.what;
        EXPECT_EQ(idle.Check(), 0) << c.what;
        // A simulation or fit counts as busy too.
        g_bRunning = 1;
        EXPECT_EQ(State(ID_PAUSE_RESUME).Enabled(), c.pause) << c.what;
        // Cleared before the document's flag is set, so the next check shows that either flag
        // alone is enough to make Pause / Resume available.
        g_bRunning = 0;
        doc.m_bRunning = 1;
        EXPECT_EQ(State(ID_PAUSE_RESUME).Enabled(), c.pause) << c.what;
        // Reverse Scan is not guarded by the run: the answer is the same as when idle.
        EXPECT_EQ(State(ID_REVERSE_SCAN).Enabled(), c.reverse) << c.what << " during the run";
    }
}

// Pausing an LSV at the baseline rate of 0.1 is allowed, so the check mark can be seen on an
// enabled item. Technique 11 is then judged by its sweep sample interval, not by the scan rate,
// which stays unchanged.
TEST_F(CommandStatesTest, PauseResumeShowsThePauseAndFollowsTheItSweepInterval)
{
    doc.m_presentParams.m_nTechnique = 1;
    doc.m_bRunning = 1;
    g_bPaused = 1;
    CmdUI paused = State(ID_PAUSE_RESUME);
    EXPECT_TRUE(paused.Enabled());
    EXPECT_EQ(paused.Check(), 1);

    doc.m_presentParams.m_nTechnique = 11;
    // The limit is inclusive: 0.01 may be paused, 0.0099 may not.
    doc.m_presentParams.m_fSweepSampleInterval = 0.01f;
    EXPECT_TRUE(State(ID_PAUSE_RESUME).Enabled());
    doc.m_presentParams.m_fSweepSampleInterval = 0.0099f;
    EXPECT_FALSE(State(ID_PAUSE_RESUME).Enabled());
}

// Both zero commands and CanZeroCurrentOrTime() share one condition: technique 11 with a sample
// interval of at least 0.002, so 0.002 passes and 0.0019 does not.
TEST_F(CommandStatesTest, ZeroCommandsNeedASlowIt)
{
    doc.m_presentParams.m_nTechnique = 11;
    doc.m_presentParams.m_fSampleInterval = 0.002f;
    EXPECT_TRUE(State(ID_ZERO_CURRENT).Enabled());
    EXPECT_TRUE(State(ID_ZERO_TIME).Enabled());
    EXPECT_EQ(doc.CanZeroCurrentOrTime(), 1);
    doc.m_presentParams.m_fSampleInterval = 0.0019f;
    EXPECT_FALSE(State(ID_ZERO_CURRENT).Enabled());
    EXPECT_FALSE(State(ID_ZERO_TIME).Enabled());
    EXPECT_EQ(doc.CanZeroCurrentOrTime(), 0);
    // An interval of 1.0 is far above the limit, so the command is off here because of the
    // technique alone.
    doc.m_presentParams.m_nTechnique = 0;
    doc.m_presentParams.m_fSampleInterval = 1.0f;
    EXPECT_FALSE(State(ID_ZERO_TIME).Enabled());
}

// Updating this menu item can have an effect of its own: with the editor flag set, the rule calls
// the mechanism hook. The count goes from 0 to 1 on the first update, then stays at 1, first
// because a fit is in progress and then because the flag is cleared.
TEST_F(CommandStatesTest, ReverseScanReentersALeftCircuitEditor)
{
    doc.m_presentParams.m_nTechnique = 14;
    doc.m_bCircuitEditorOn = 1;
    EXPECT_FALSE(State(ID_REVERSE_SCAN).Enabled());
    EXPECT_EQ(mechanismCalls, 1);
    g_nCvFitDepth = 1;
    State(ID_REVERSE_SCAN);
    EXPECT_EQ(mechanismCalls, 1);
    g_nCvFitDepth = 0;
    doc.m_bCircuitEditorOn = 0;
    State(ID_REVERSE_SCAN);
    EXPECT_EQ(mechanismCalls, 1);
}

// Tells apart two ways of being unavailable. A run or sensitivity index 24 disables the command
// and keeps the values, while an unsuitable technique disables it and also clears the
// compensation, as a side effect of the menu update.
TEST_F(CommandStatesTest, IrCompensationIsSwitchedOffForUnsuitableTechniques)
{
    // Gives all five fields a nonzero value, so that a later clearing is visible in each of them.
    // Called again after every step that clears them.
    auto arm = [this] {
        doc.m_bIrTested = 1;
        doc.m_nIrNextRun = 1;
        doc.m_nIrRange = 1;
        doc.m_presentParams.m_fIrCompR = 100.0f;
        doc.m_presentParams.m_fIrCompDiffR = 5.0f;
    };
    // True when all five fields are zero. A false result therefore means that at least one
    // survived, not that all of them did.
    auto disarmed = [this] {
        return doc.m_bIrTested == 0 && doc.m_nIrNextRun == 0 && doc.m_nIrRange == 0 &&
               doc.m_presentParams.m_fIrCompR == 0.0f && doc.m_presentParams.m_fIrCompDiffR == 0.0f;
    };
    arm();
    EXPECT_TRUE(State(ID_IR_COMPENSATION).Enabled());
    EXPECT_FALSE(disarmed());

    doc.m_bRunning = 1;
    EXPECT_FALSE(State(ID_IR_COMPENSATION).Enabled());
    EXPECT_FALSE(disarmed()) << "running only disables";
    doc.m_bRunning = 0;

    // Unavailable because of the sensitivity index alone; going back to 5 below keeps this from
    // hiding the effect of the technique in the next step.
    doc.m_presentParams.m_nSensIndex = 24;
    EXPECT_FALSE(State(ID_IR_COMPENSATION).Enabled());
    EXPECT_FALSE(disarmed());
    doc.m_presentParams.m_nSensIndex = 5;

    doc.m_presentParams.m_nTechnique = 12; // BE
    EXPECT_FALSE(State(ID_IR_COMPENSATION).Enabled());
    EXPECT_TRUE(disarmed());

    arm();
    doc.m_presentParams.m_nTechnique = 3; // Tafel with automatic sensitivity
    doc.m_presentParams.m_bAutoSensitivity = 1;
    EXPECT_FALSE(State(ID_IR_COMPENSATION).Enabled());
    EXPECT_TRUE(disarmed());

    arm();
    // With technique 3 it is the automatic sensitivity that rules compensation out: the same
    // technique with a fixed sensitivity enables the command and leaves the values in place.
    doc.m_presentParams.m_bAutoSensitivity = 0;
    EXPECT_TRUE(State(ID_IR_COMPENSATION).Enabled());
    EXPECT_FALSE(disarmed());
}

// The order of checks inside the rule matters: all channels shown returns before the zoom mode is
// touched, whereas an unsuitable plot or plot mode clears it.
TEST_F(CommandStatesTest, ZoomInResetsItsModeWhenUnavailable)
{
    doc.m_bZoomMode = 1;
    CmdUI on = State(ID_ZOOM_IN);
    EXPECT_TRUE(on.Enabled());
    EXPECT_EQ(on.Check(), 1);

    g_bAllChannels = 1;
    EXPECT_FALSE(State(ID_ZOOM_IN).Enabled());
    EXPECT_EQ(doc.m_bZoomMode, 1) << "all channels stops before the reset";
    g_bAllChannels = 0;

    doc.m_presentParams.m_nTechnique = 23;
    doc.m_nPlotKind = 1;
    CmdUI image = State(ID_ZOOM_IN);
    EXPECT_FALSE(image.Enabled());
    // The mark follows the mode after the reset, so the item is not left checked while zooming is
    // off.
    EXPECT_EQ(image.Check(), 0);
    EXPECT_EQ(doc.m_bZoomMode, 0);

    doc.m_presentParams.m_nTechnique = 0;
    // The previous step cleared the mode, so it is switched on again here, and once more after the
    // next update, to give the last check something to reset.
    doc.m_bZoomMode = 1;
    doc.m_displayedParams.m_nPointCount = 2;
    EXPECT_FALSE(State(ID_ZOOM_IN).Enabled());
    doc.m_bZoomMode = 1;
    // Two displayed points are too few by themselves; one point in the third count makes zooming
    // available although the first count is still 2.
    doc.m_displayedParams.m_nPointCount3 = 1;
    EXPECT_TRUE(State(ID_ZOOM_IN).Enabled());
    doc.m_nPlotMode = 2;
    EXPECT_FALSE(State(ID_ZOOM_IN).Enabled());
    EXPECT_EQ(doc.m_bZoomMode, 0);
}

// Which display mode suits manual results depends on the technique: technique 14 is refused in
// mode 1 and accepted in mode 0, while technique 15 is refused in mode 0 and accepted in mode 2. A
// refusal for technique 14 in mode 1 also clears the manual mode.
TEST_F(CommandStatesTest, ManualResultsFollowsTheDisplayMode)
{
    doc.m_bManualResultsMode = 1;
    CmdUI on = State(ID_MANUAL_RESULTS);
    EXPECT_TRUE(on.Enabled());
    EXPECT_EQ(on.Check(), 1);

    // A single point disables without resetting the mode.
    doc.m_presentParams.m_nPointCount = 1;
    CmdUI one = State(ID_MANUAL_RESULTS);
    EXPECT_FALSE(one.Enabled());
    EXPECT_EQ(one.Check(), 1);
    EXPECT_EQ(doc.m_bManualResultsMode, 1);
    doc.m_presentParams.m_nPointCount = 100;

    doc.m_presentParams.m_nTechnique = 14;
    doc.m_presentParams.m_nDisplayMode = 1;
    EXPECT_FALSE(State(ID_MANUAL_RESULTS).Enabled());
    EXPECT_EQ(doc.m_bManualResultsMode, 0);
    doc.m_presentParams.m_nDisplayMode = 0;
    EXPECT_TRUE(State(ID_MANUAL_RESULTS).Enabled());

    // The display mode is still 0 from the step before, so the changed answer comes from the
    // technique alone.
    doc.m_presentParams.m_nTechnique = 15;
    EXPECT_FALSE(State(ID_MANUAL_RESULTS).Enabled());
    doc.m_presentParams.m_nDisplayMode = 2;
    EXPECT_TRUE(State(ID_MANUAL_RESULTS).Enabled());

    doc.m_presentParams.m_nTechnique = 0;
    // Switched on again because the technique 14 step cleared it; otherwise the final check would
    // pass without the spectrum flag resetting anything.
    doc.m_bManualResultsMode = 1;
    doc.m_presentParams.m_bProcessed[15] = 1;
    EXPECT_FALSE(State(ID_MANUAL_RESULTS).Enabled());
    EXPECT_EQ(doc.m_bManualResultsMode, 0);
}

// During a run, plots already listed can be replotted and managed, but new ones cannot be started
// or added to. The overlay and parallel commands each look at their own list.
TEST_F(CommandStatesTest, OverlayAndParallelListsDuringARun)
{
    doc.m_bRunning = 1;
    EXPECT_TRUE(State(ID_REPLOT_OVERLAY).Enabled());
    EXPECT_TRUE(State(ID_MANAGE_OVERLAY).Enabled());
    EXPECT_FALSE(State(ID_OVERLAY_PLOTS).Enabled());
    EXPECT_FALSE(State(ID_ADD_DATA_TO_OVERLAY).Enabled());
    // The parallel list is empty.
    EXPECT_FALSE(State(ID_REPLOT_PARALLEL).Enabled());
    EXPECT_FALSE(State(ID_MANAGE_PARALLEL).Enabled());

    // The hook hands out the address of these vectors, so swapping which one is empty takes effect
    // at the next update without registering again.
    overlay.clear();
    parallel = {"c.bin"};
    EXPECT_FALSE(State(ID_REPLOT_OVERLAY).Enabled());
    EXPECT_FALSE(State(ID_MANAGE_OVERLAY).Enabled());
    EXPECT_TRUE(State(ID_MANAGE_PARALLEL).Enabled());

    // No data, or all channels shown: off whatever the list holds.
    doc.m_presentParams.m_nPointCount = 0;
    EXPECT_FALSE(State(ID_REPLOT_PARALLEL).Enabled());
    doc.m_presentParams.m_nPointCount = 100;
    g_bAllChannels = 1;
    EXPECT_FALSE(State(ID_REPLOT_PARALLEL).Enabled());
    g_bAllChannels = 0;

    // Without a list the earlier steps decide.
    hasLists = false;
    EXPECT_FALSE(State(ID_REPLOT_PARALLEL).Enabled());
    // With no list to consult the run decides: off while running, on once it has ended.
    doc.m_bRunning = 0;
    EXPECT_TRUE(State(ID_REPLOT_PARALLEL).Enabled());
}

// Calls the handlers directly, since the table expects both menu items to be disabled. The
// handlers check for a run and for the circuit editor themselves: the toolbar flag goes to 0,
// stays 0 during the run and returns to 1 on the last call, and the status bar flag stays 0 in the
// editor.
TEST_F(CommandStatesTest, ToolbarAndStatusBarFlagsToggleOutsideRunsAndTheEditor)
{
    doc.OnViewToolbar();
    EXPECT_EQ(doc.m_bToolbarShown, 0);
    doc.OnViewStatusBar();
    EXPECT_EQ(doc.m_bStatusBarShown, 0);
    doc.m_bRunning = 1;
    doc.OnViewToolbar();
    EXPECT_EQ(doc.m_bToolbarShown, 0);
    doc.m_bRunning = 0;
    g_bCircuitEditorMode = 1;
    doc.OnViewStatusBar();
    EXPECT_EQ(doc.m_bStatusBarShown, 0);
    g_bCircuitEditorMode = 0;
    doc.OnViewToolbar();
    EXPECT_EQ(doc.m_bToolbarShown, 1);
}

// Either flag alone gives 1: the document's for its own run, the global one for a simulation or
// fit.
TEST_F(CommandStatesTest, IsRunBusyCountsBothRunFlags)
{
    EXPECT_EQ(doc.IsRunBusy(), 0);
    doc.m_bRunning = 1;
    EXPECT_EQ(doc.IsRunBusy(), 1);
    doc.m_bRunning = 0;
    g_bRunning = 1;
    EXPECT_EQ(doc.IsRunBusy(), 1);
}

// Follows one counter through the possible answers: Yes raises it to 1, Cancel, No and an
// unanswered box leave it there, and a second Yes makes it 2.
TEST_F(CommandStatesTest, ClosingUnsavedDataAsks)
{
    int closes = 0;
    doc.m_stateHooks.closeDocument = [&] { ++closes; };
    doc.m_bDataSaved = 0;

    // Warning off: data that exist nowhere else are still asked for; Yes closes.
    ASSERT_FALSE(doc.HasNoData());
    // The answer is queued first because OnCloseDocument() asks and acts on the reply within a
    // single call.
    host.AnswerMessageBox(MbResult::Yes);
    doc.OnCloseDocument();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(host.MessageBoxes().size(), 1u);
    // Drops the first box from the record, so that the size and index 0 checked below refer to the
    // next one.
    host.ClearRecords();

    // The question is asked with this setting on as well as off, so for unsaved data it does not
    // decide whether the user is asked.
    g_appSettings.g_bOverrideWarning = 1;
    host.AnswerMessageBox(MbResult::Cancel);
    doc.OnCloseDocument();
    EXPECT_EQ(closes, 1);
    ASSERT_EQ(host.MessageBoxes().size(), 1u);
    const auto& box = host.MessageBoxes()[0].request;
    EXPECT_EQ(box.text, "Present data has not been saved! Close without saving?!");
    EXPECT_EQ(box.caption, "Are you sure??");
    EXPECT_EQ(box.buttons, platform::MbButtons::YesNoCancel);
    EXPECT_EQ(box.icon, platform::MbIcon::Error);
    // The index counts from 0 in the order Yes, No, Cancel, so 1 is No and an unanswered box keeps
    // the document open.
    EXPECT_EQ(box.defaultButton, 1) << "No is the default";
    EXPECT_GE(host.Beeps(), 1);

    host.AnswerMessageBox(MbResult::No);
    doc.OnCloseDocument();
    EXPECT_EQ(closes, 1);
    // Unanswered: the default button (No) keeps it open.
    doc.OnCloseDocument();
    EXPECT_EQ(closes, 1);

    host.AnswerMessageBox(MbResult::Yes);
    doc.OnCloseDocument();
    EXPECT_EQ(closes, 2);

    // Saved data close without a question.
    doc.m_bDataSaved = 1;
    // Boxes from the earlier steps are still on record, so the count is compared before and after
    // instead of with zero.
    const size_t boxes = host.MessageBoxes().size();
    EXPECT_EQ(doc.CanCloseDocument(), 1);
    EXPECT_EQ(host.MessageBoxes().size(), boxes);
}

} // namespace
} // namespace qrx
