// Sim > CV Simulate and Sim > Mechanism on a document: the request rules, the simulation the
// plot view's paint starts (once per request, repaints only redraw), Stop, Pause and Reverse
// Scan through the run-control flags, the stored result "Sim Unsaved" with every field, the
// failed potential check, the mechanism edit through a scripted dialog, and the compile of the
// mechanism text that the configuration file carries.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "commands/command_ids.h"
#include "document/app_settings.h"
#include "document/config_file.h"
#include "document/file_io.h"
#include "document/lb_doc.h"
#include "document/program_version.h"
#include "document/ui_mode_flags.h"
#include "link/protocol_constants.h"
#include "platform/clock/clock.h"
#include "platform/clock/fake_clock.h"
#include "platform/clock/local_time.h"
#include "platform/gfx/recording_backend.h"
#include "platform/gfx/recording_view_surface.h"
#include "platform/paths/paths.h"
#include "platform/scripted/scripted_host.h"
#include "run/secm/dialogs/pac_fit_dialog.h"
#include "sim/cv/cv_sim_commands.h"
#include "techniques/technique_id.h"
#include "view/plot/lb_view.h"

namespace qrx {
namespace {

using platform::DialogScript;
using platform::GfxRecord;
using platform::ScriptedHost;

constexpr size_t kDataLength = 262144;

// A+e=B, 1 mM A, ks 1 cm/s, E0 0 V, from +0.5 V down to -0.5 V and back at 0.1 V/s, amperes.
void SetReversible(CLbDoc& doc)
{
    doc.m_strMechanism = "A+e=B";
    doc.m_fSimRateConst[1] = 1.0f;
    doc.m_fSimE0K[1] = 0.0f;
    doc.m_fSimAlpha[1] = 0.5f;
    std::fill(std::begin(doc.m_fSimConc), std::end(doc.m_fSimConc), 0.0f);
    doc.m_fSimConc[1] = 1e-3f;
    doc.m_fSimDiffCoef[1] = doc.m_fSimDiffCoef[2] = 1e-5f;
    doc.m_fSimTemperature = 25.0f;
    doc.m_fElectrodeArea = 1.0f;
    doc.m_fSimCapacitance = 0.0f;
    doc.m_bSimDimensionless = 0;
    doc.m_bSimEquilibriumInit = 0;
    doc.m_bSimShowProfile = 1;
    doc.m_nSimSystem = 0;
    ParamSet& p = doc.m_presentParams;
    p.m_nTechnique = 0;
    p.m_fInitE = 0.5f;
    p.m_fHighE = 0.5f;
    p.m_fLowE = -0.5f;
    p.m_fFinalE = 0.5f;
    p.m_fInitPN = 0.0f;
    p.m_fSegments = p.m_fSegments2 = 2.0f;
    p.m_fScanRate = 0.1f;
    p.m_fSampleInterval = 0.001f;
}

class CvSimCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_appSettings = CAppSettings();
        g_bRedrawRequest = 0;
        g_bCvMechanismRequest = 0;
        g_bCircuitEditorMode = 0;
        ClearRunControlFlags();
        host_.Install();
        ASSERT_TRUE(doc_.AllocateDataArrays(kDataLength));
        doc_.m_hooks.updateAllViews = [this] { view_.Invalidate(); };
        doc_.m_sendToMainFrame = [this](int id) { sent_.push_back(id); };
        view_.Attach(&surface_);
        // The stored mechanism, compiled as after reading the configuration.
        SetReversible(doc_);
        InstallCvSimulation(doc_);
        // Every step takes 10 ms of fake time, so every step pumps events once.
        clock_.SetAutoAdvance(10);
    }
    void TearDown() override
    {
        platform::SetEventPump(nullptr);
        SetCvMechanismDialogFactory({});
        ClearRunControlFlags();
        g_bRedrawRequest = 0;
        g_appSettings = CAppSettings();
    }
    // Counts the event pumps of the run (one per step) and calls `at` with the count.
    void OnPump(std::function<void(int)> at)
    {
        platform::SetEventPump([this, at] { at(++pumps_); });
    }
    // The readouts drawn, in order, with the index of their record.
    std::vector<size_t> ReadoutRecords()
    {
        std::vector<size_t> out;
        const auto& r = surface_.Recorder().Records();
        for (size_t k = 0; k < r.size(); ++k)
            if (r[k].kind == GfxRecord::Kind::Text && r[k].text.text.rfind("Seg = ", 0) == 0) out.push_back(k);
        return out;
    }
    // Fills of the whole mapped area (the start, a full redraw, or a rescale of one pane).
    static bool IsAreaFill(const GfxRecord& r)
    {
        return r.kind == GfxRecord::Kind::Rectangle && r.logical.size() == 2 && r.logical[0] == platform::Point{0, 0} &&
               r.logical[1] == platform::Point{10000, 10000};
    }

    platform::FakeClock clock_;
    platform::ScopedClock useClock_{clock_};
    ScriptedHost host_;
    CLbDoc doc_;
    platform::RecordingViewSurface surface_{{640, 480}};
    CLbView view_{doc_};
    std::vector<int> sent_;
    int pumps_ = 0;
};

TEST_F(CvSimCommands, OneSimulationPerRequestAndARepaintRedrawsOnceAfterItsStep)
{
    int simulations = 0;
    // A repaint arrives while step 51 is under way (its pump comes first).
    OnPump([&](int n) {
        if (n == 51) {
            EXPECT_EQ(doc_.m_bRunning, 1);
            surface_.Paint();
            EXPECT_EQ(g_bRedrawRequest, 1) << "the paint during the run only raises the request";
            EXPECT_EQ(surface_.PendingDeferred(), 0u) << "and starts no second simulation";
        }
    });
    auto run = doc_.m_paintOps.runCvSimulation;
    doc_.m_paintOps.runCvSimulation = [&](platform::DeviceContext& dc) {
        ++simulations;
        run(dc);
    };

    OnCvSimulate(doc_);
    pumps_ = 0; // the command's own pump does not count
    EXPECT_EQ(doc_.m_bCvSimRequested, 1);
    EXPECT_EQ(doc_.m_bCvSimStarted, 0);
    surface_.Paint();
    EXPECT_EQ(doc_.m_bCvSimStarted, 1);
    EXPECT_EQ(simulations, 0) << "nothing runs inside the paint";
    surface_.Recorder().Clear();
    surface_.RunDeferred();
    EXPECT_EQ(simulations, 1);
    EXPECT_EQ(surface_.PendingDeferred(), 0u);
    EXPECT_EQ(doc_.m_bCvSimRequested, 0);
    EXPECT_EQ(doc_.m_bRunning, 0);
    EXPECT_EQ(g_bRunning, 0);
    EXPECT_EQ(g_bRedrawRequest, 0);
    EXPECT_EQ(doc_.m_presentParams.m_nPointCount, 2000);

    // Exactly one full redraw of the area, between the readouts of steps 51 and 52.
    const std::vector<size_t> readouts = ReadoutRecords();
    ASSERT_GE(readouts.size(), 52u);
    const auto& recs = surface_.Recorder().Records();
    std::vector<size_t> fills;
    for (size_t k = readouts[0]; k < recs.size(); ++k)
        if (IsAreaFill(recs[k]) && recs[k].device.size() >= 2 && recs[k].box.Width() > 600) fills.push_back(k);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_GT(fills[0], readouts[50]);
    EXPECT_LT(fills[0], readouts[51]);

    // A second paint after the end starts nothing more.
    surface_.Paint();
    surface_.RunDeferred();
    EXPECT_EQ(simulations, 1);
}

TEST_F(CvSimCommands, StopAfter100StepsStoresThosePointsAsSimUnsavedWithEveryField)
{
    platform::ScopedLocalTime at({2026, 3, 4, 5, 6, 7});
    doc_.m_nModel = kModelNumberDt00;
    g_nInstrumentModelExt = 5;
    g_nInstrumentProgramVersion = 321;
    doc_.m_nPlotMode = 2;
    doc_.m_bBaselineMode = doc_.m_bPointModifyMode = doc_.m_bManualResultsMode = 1;
    doc_.m_presentParams.m_bSourceExperiment = 1;
    doc_.m_presentParams.m_bProcessed[3] = 1;
    OnPump([&](int n) {
        if (n == 101) g_bStopRequest = 1;
    });
    OnCvSimulate(doc_);
    pumps_ = 0; // the command's own pump does not count
    surface_.Paint();
    surface_.RunDeferred();

    const ParamSet& p = doc_.m_presentParams;
    const ParamSet& d = doc_.m_displayedParams;
    struct Field {
        const char* name;
        double got, want;
    };
    // Step 1 mV (the sample interval), the first segment still under way.
    const Field fields[] = {
        {"year", double(p.m_nRunYear), 2026},
        {"month", double(p.m_nRunMonth), 3},
        {"day", double(p.m_nRunDay), 4},
        {"hour", double(p.m_nRunHour), 5},
        {"minute", double(p.m_nRunMinute), 6},
        {"second", double(p.m_nRunSecond), 7},
        {"model", double(p.m_nDataModel), double(kModelNumberDt00)},
        {"model suffix", double(p.m_nModelSuffix), 5},
        {"firmware", double(p.m_nRomVersion), 321},
        {"program version", double(p.m_nProgramVersion), double(g_nProgramVersion)},
        {"sample interval", double(p.m_fSampleInterval), double(0.001f)},
        {"segments", double(p.m_fSegments), 1},
        {"points", double(p.m_nPointCount), 100},
        {"first index", double(p.m_nFirstIndex), 0},
        {"last index", double(p.m_nLastIndex), 100},
        {"experiment", double(p.m_bSourceExperiment), 0},
        {"dummy cell", double(p.m_bSourceDummy), 0},
        {"simulation", double(p.m_bSourceSimulation), 1},
        {"fit", double(p.m_bSourceFit), 0},
        {"processed", double(p.m_bProcessed[3]), 0},
        {"first segment", double(p.m_nFirstSegment), 1},
        {"last segment", double(p.m_nLastSegment), 1},
        {"peak shape", double(p.m_nPeakShape), 1},
        {"baseline mode", double(doc_.m_bBaselineMode), 0},
        {"point modify mode", double(doc_.m_bPointModifyMode), 0},
        {"manual results mode", double(doc_.m_bManualResultsMode), 0},
        {"plot mode", double(doc_.m_nPlotMode), 0},
        {"displayed points", double(d.m_nPointCount), 100},
        {"displayed simulation", double(d.m_bSourceSimulation), 1},
        {"stop cleared", double(g_bStopRequest), 0},
        {"running", double(doc_.m_bRunning), 0},
    };
    for (const Field& f : fields) EXPECT_DOUBLE_EQ(f.got, f.want) << f.name;
    EXPECT_EQ(doc_.m_strTitleText, "Sim Unsaved");
    EXPECT_EQ(doc_.m_bDataSaved, 0);
    // The potentials walk down from +0.5 V in 1 mV steps; nothing past the points is kept.
    EXPECT_NEAR(doc_.m_pXRaw[0], 0.499, 1e-6);
    EXPECT_NEAR(doc_.m_pXRaw[99], 0.400, 1e-6);
    EXPECT_EQ(doc_.m_pXRaw[100], 0.0f);
    EXPECT_EQ(doc_.m_pYRaw[100], 0.0f);
    EXPECT_GT(host_.Beeps(), 0);
}

TEST_F(CvSimCommands, StopAtOnceStillStoresDateTimeAndAnEmptyCount)
{
    platform::ScopedLocalTime at({2027, 1, 2, 3, 4, 5});
    OnPump([&](int) { g_bStopRequest = 1; });
    OnCvSimulate(doc_);
    pumps_ = 0; // the command's own pump does not count
    surface_.Paint();
    surface_.RunDeferred();
    EXPECT_EQ(doc_.m_presentParams.m_nPointCount, 0);
    EXPECT_EQ(doc_.m_presentParams.m_nRunYear, 2027);
    EXPECT_EQ(doc_.m_presentParams.m_nRunSecond, 5);
    EXPECT_EQ(doc_.m_strTitleText, "Sim Unsaved");
}

TEST_F(CvSimCommands, PauseHoldsTheRunAndReverseScanTurnsTheSweep)
{
    // Pause at step 20 for five pumps; Reverse Scan at step 30; Stop at step 60.
    int pausedPumps = 0;
    OnPump([&](int n) {
        if (n == 20) g_bPaused = 1;
        if (g_bPaused && ++pausedPumps == 6) g_bPaused = 0;
        if (n == 35) g_bReverseRequest = 1;
        if (n == 65) g_bStopRequest = 1;
    });
    OnCvSimulate(doc_);
    pumps_ = 0; // the command's own pump does not count
    surface_.Paint();
    surface_.RunDeferred();
    EXPECT_EQ(pausedPumps, 6) << "the paused run waited and pumped";
    EXPECT_EQ(doc_.m_bScanReversed, 1);
    EXPECT_EQ(g_bReverseRequest, 0);
    // The pauses took pumps but no points: 64 steps ran before the stop minus the 5 pumps
    // spent paused.
    const int n = doc_.m_presentParams.m_nPointCount;
    ASSERT_GT(n, 40);
    // Down first, then up after the reversal; the last point is above its neighbour.
    EXPECT_LT(doc_.m_pXRaw[10], doc_.m_pXRaw[9]);
    EXPECT_GT(doc_.m_pXRaw[size_t(n - 1)], doc_.m_pXRaw[size_t(n - 2)]);
    EXPECT_EQ(doc_.m_presentParams.m_fSegments, 2.0f);
}

TEST_F(CvSimCommands, ReversibleCaseThroughTheCommandEqualsAHeadlessRun)
{
    OnCvSimulate(doc_);
    pumps_ = 0; // the command's own pump does not count
    surface_.Paint();
    surface_.RunDeferred();

    // The same case built straight from the mechanism, without the document.
    CSimMechanismEditor ed;
    ed.m_mech.m_strText = "A+e=B";
    ASSERT_EQ(ed.ParseMechanism(), 1);
    ed.m_mech.m_fRate[1] = 1.0f;
    ed.m_mech.m_fConc[1] = 1e-3f;
    CvSimInput in;
    in.SetMechanism(ed.m_mech);
    in.dimensionless = 0;
    in.initE = in.highE = in.finalE = 0.5f;
    in.lowE = -0.5f;
    in.initPolarity = 0.0f;
    in.segments = in.segmentsReq = 2.0f;
    in.scanRate = 0.1f;
    in.cdl = 0.0f;
    in.dataLength = int(kDataLength);
    CCvSimulator sim;
    sim.SetInput(in);
    ASSERT_EQ(sim.Run(nullptr), 1);

    ASSERT_EQ(doc_.m_presentParams.m_nPointCount, sim.m_nPoints);
    for (int h = 0; h < sim.m_nPoints; ++h) {
        ASSERT_EQ(doc_.m_pXRaw[size_t(h)], sim.m_pE[size_t(h)]) << h;
        ASSERT_EQ(doc_.m_pYRaw[size_t(h)], sim.m_pI[size_t(h)]) << h;
    }
}

TEST_F(CvSimCommands, FailedPotentialCheckKeepsTheDataAndShowsThePresentData)
{
    doc_.m_presentParams.m_fLowE = 0.495f; // 5 mV from High E
    doc_.m_pXRaw[0] = 1.25f;
    doc_.m_pYRaw[0] = 2.5f;
    doc_.m_strTitleText = "kept";
    doc_.m_presentParams.m_nPointCount = 7;
    doc_.m_nPlotMode = 1;
    OnCvSimulate(doc_);
    pumps_ = 0; // the command's own pump does not count
    surface_.Paint();
    surface_.RunDeferred();
    EXPECT_EQ(host_.LastMessageText(), "High E and Low E should be at least 0.010V apart.");
    EXPECT_EQ(doc_.m_nPlotMode, 0);
    EXPECT_EQ(doc_.m_pXRaw[0], 1.25f);
    EXPECT_EQ(doc_.m_pYRaw[0], 2.5f);
    EXPECT_EQ(doc_.m_presentParams.m_nPointCount, 7);
    EXPECT_EQ(doc_.m_strTitleText, "kept");
    EXPECT_EQ(doc_.m_bCvSimRequested, 0);
    EXPECT_EQ(doc_.m_bRunning, 0);
}

TEST_F(CvSimCommands, RequestRules)
{
    // All concentrations 0: no request, whatever the equilibrium option, and the message
    // once although several steps find the zero total.
    for (int eq : {0, 1}) {
        doc_.m_fSimConc[1] = 0.0f;
        doc_.m_bSimEquilibriumInit = eq;
        host_.ClearRecords();
        OnCvSimulate(doc_);
        EXPECT_EQ(doc_.m_bCvSimRequested, 0) << eq;
        ASSERT_EQ(host_.MessageBoxes().size(), 1u) << eq;
        EXPECT_EQ(host_.MessageBoxes()[0].request.text, "Total concentration is zero, please check the concentration.");
    }
    // An invalid mechanism: no request, its message.
    SetReversible(doc_);
    doc_.m_strMechanism = "A+e=";
    host_.ClearRecords();
    OnCvSimulate(doc_);
    EXPECT_EQ(doc_.m_bCvSimRequested, 0);
    ASSERT_FALSE(host_.MessageBoxes().empty());
    EXPECT_EQ(host_.MessageBoxes().back().request.caption, "Edit Error");
    // While running or in the circuit editor: nothing, not even a message.
    SetReversible(doc_);
    host_.ClearRecords();
    doc_.m_bRunning = 1;
    OnCvSimulate(doc_);
    doc_.m_bRunning = 0;
    g_bCircuitEditorMode = 1;
    OnCvSimulate(doc_);
    g_bCircuitEditorMode = 0;
    EXPECT_EQ(doc_.m_bCvSimRequested, 0);
    EXPECT_TRUE(host_.MessageBoxes().empty());
    // A valid one: the equilibrium values are stored, the fit result cleared, the request made.
    doc_.m_dCvFitError = 0.5;
    doc_.m_bCvFitCurve = 1;
    doc_.m_fSimEqConc[1] = -1.0f;
    OnCvSimulate(doc_);
    EXPECT_EQ(doc_.m_bCvSimRequested, 1);
    EXPECT_EQ(doc_.m_bCvSimStarted, 0);
    EXPECT_EQ(doc_.m_dCvFitError, 1e40);
    EXPECT_EQ(doc_.m_bCvFitCurve, 0);
    EXPECT_GE(doc_.m_fSimEqConc[1], 0.0f);
    EXPECT_NEAR(doc_.m_fSimEqConc[1] + doc_.m_fSimEqConc[2], 1e-3, 1e-9);
}

TEST_F(CvSimCommands, ApproachTechniquesGoToTheApproachCurve)
{
    // The approach curve asks for its settings first (cancelled here): no simulation is
    // requested and the data stay.
    InstallPacFitDialog(doc_); // as the document window does
    doc_.m_presentParams.m_nTechnique = 24;
    doc_.m_pXRaw[0] = 3.0f;
    OnCvSimulate(doc_);
    EXPECT_EQ(doc_.m_bCvSimRequested, 0);
    EXPECT_EQ(host_.Dialogs().size(), 1u);
    EXPECT_EQ(doc_.m_pXRaw[0], 3.0f);
}

// A Digital Simulation dialog that the test answers: it changes what it is told to and
// returns its result.
class AnsweredDialog : public CvMechanismDialog {
public:
    AnsweredDialog(int result, std::function<void(CvSimSettings&)> edit, CvSimSettings* seen)
        : result_(result), edit_(std::move(edit)), seen_(seen)
    {}
    int DoModal(CvSimSettings& v) override
    {
        if (seen_) *seen_ = v;
        if (edit_) edit_(v);
        return result_;
    }

private:
    int result_;
    std::function<void(CvSimSettings&)> edit_;
    CvSimSettings* seen_;
};

TEST_F(CvSimCommands, MechanismEditStoresBackAndCompilesOnlyAValidMechanism)
{
    platform::RecordingBackend backend;
    platform::DeviceContext dc(backend);
    doc_.m_fSimConcRange = 0.75f;
    CvSimSettings seen;

    // OK with a new mechanism: everything stored, the compiled mechanism replaced.
    SetCvMechanismDialogFactory([&] {
        return std::make_unique<AnsweredDialog>(
            platform::IDOK,
            [](CvSimSettings& v) {
                v.mechanismText = "A+e=B\r\nB=C";
                v.rate[2] = 2.0f;
                v.second[2] = 3.0f;
                v.timeDelay = 1500.0f;
                v.scanRate = 0.25f;
                v.sensitivity = 1e-3f; // only shown: not stored
                v.showProfiles = 0;
            },
            &seen);
    });
    doc_.m_presentParams.m_fSensitivity = 1e-6f;
    EditCvMechanism(doc_, dc);
    EXPECT_EQ(seen.concRange, 0.75f);
    EXPECT_EQ(seen.mechanismText, "A+e=B");
    EXPECT_EQ(doc_.m_strMechanism, "A+e=B\r\nB=C");
    EXPECT_EQ(doc_.m_fSimRateConst[2], 2.0f);
    EXPECT_EQ(doc_.m_fSimTimeDelay, 1500.0f);
    EXPECT_EQ(doc_.m_presentParams.m_fScanRate, 0.25f);
    EXPECT_EQ(doc_.m_presentParams.m_fSensitivity, 1e-6f);
    EXPECT_EQ(doc_.m_bSimShowProfile, 0);
    EXPECT_EQ(doc_.m_nSimSpeciesCount, 3);
    EXPECT_EQ(doc_.m_nSimReactionCount, 2);
    EXPECT_EQ(doc_.m_simSpeciesTable[3], uint16_t('C'));
    EXPECT_EQ(doc_.m_simReactionTable[8], uint16_t('B'));

    // OK with a broken mechanism: the text is stored, the compiled mechanism stays.
    SetCvMechanismDialogFactory([&] {
        return std::make_unique<AnsweredDialog>(
            platform::IDOK, [](CvSimSettings& v) { v.mechanismText = "A+e="; }, nullptr);
    });
    host_.ClearRecords();
    EditCvMechanism(doc_, dc);
    EXPECT_EQ(doc_.m_strMechanism, "A+e=");
    EXPECT_EQ(doc_.m_nSimSpeciesCount, 3);
    EXPECT_EQ(doc_.m_nSimReactionCount, 2);
    EXPECT_EQ(doc_.m_simSpeciesTable[3], uint16_t('C'));
    EXPECT_FALSE(host_.MessageBoxes().empty()) << "the failing step reports";

    // Cancel: nothing changes.
    SetCvMechanismDialogFactory([&] {
        return std::make_unique<AnsweredDialog>(
            platform::IDCANCEL, [](CvSimSettings& v) { v.mechanismText = "A=B"; }, nullptr);
    });
    EditCvMechanism(doc_, dc);
    EXPECT_EQ(doc_.m_strMechanism, "A+e=");

    // Running, or the impedance technique: the dialog is not shown.
    int shown = 0;
    SetCvMechanismDialogFactory([&] {
        ++shown;
        return std::make_unique<AnsweredDialog>(platform::IDCANCEL, nullptr, nullptr);
    });
    doc_.m_bRunning = 1;
    EditCvMechanism(doc_, dc);
    doc_.m_bRunning = 0;
    doc_.m_presentParams.m_nTechnique = TECH_IMP;
    EditCvMechanism(doc_, dc);
    EXPECT_EQ(shown, 0);

    // Without a dialog nothing changes.
    doc_.m_presentParams.m_nTechnique = 0;
    SetCvMechanismDialogFactory({});
    host_.ClearRecords();
    EditCvMechanism(doc_, dc);
    EXPECT_TRUE(host_.MessageBoxes().empty());
    EXPECT_EQ(doc_.m_strMechanism, "A+e=");
}

TEST_F(CvSimCommands, MechanismCommandAsksTheMainFrameAndLeavesTheCircuitEditor)
{
    // Any technique but impedance: the circuit flags go off, the frame is asked (it sets the
    // edit request only for the sweep techniques), the views are updated.
    for (int tech : {0, 2}) {
        doc_.m_presentParams.m_nTechnique = tech;
        doc_.m_bCircuitEditorOn = 1;
        g_bCircuitEditorMode = 1;
        g_bSimToolbarShown = 1;
        sent_.clear();
        OnCvMechanism(doc_);
        EXPECT_EQ(doc_.m_bCircuitEditorOn, 0);
        EXPECT_EQ(g_bCircuitEditorMode, 0);
        EXPECT_EQ(g_bSimToolbarShown, 0);
        EXPECT_EQ(sent_, std::vector<int>{ID_ENTER_SIMULATION_MODE});
    }
    // The paint serves only a request: technique 2 never gets one, so nothing opens.
    int shown = 0;
    SetCvMechanismDialogFactory([&] {
        ++shown;
        return std::make_unique<AnsweredDialog>(platform::IDCANCEL, nullptr, nullptr);
    });
    surface_.Paint();
    surface_.RunDeferred();
    EXPECT_EQ(shown, 0);
}

TEST_F(CvSimCommands, StoredMechanismTextIsCompiledAfterTheConfigurationIsRead)
{
    // Seven species and six reactions: the file keeps only five letters and seven reactions'
    // characters of the tables.
    DocConfigValues values;
    values.m_strMechanism = "A+e=B\r\nB=C\r\nC=D\r\nD=F\r\nF=G\r\nG=H";
    const char letters[] = " ABCDFGH";
    for (int s = 1; s <= 7; ++s) values.m_simSpeciesTable[s] = uint16_t(letters[s]);
    values.m_nSimSpeciesCount = 7;
    values.m_nSimReactionCount = 6;
    CAppSettings app;
    const std::string bytes = WriteConfigBytes(app, values);
    const std::string path = platform::ConfigPath();
    ASSERT_TRUE(WriteFileAtomically(path, bytes)) << path;

    CLbDoc doc;
    doc.SetConfigPaths(path, "");
    ASSERT_TRUE(doc.LoadConfiguration());
    EXPECT_EQ(doc.m_simSpeciesTable[6], 0) << "the file does not keep the sixth letter";
    InstallCvSimulation(doc);
    EXPECT_EQ(doc.m_nSimSpeciesCount, 7);
    EXPECT_EQ(doc.m_nSimReactionCount, 6);
    EXPECT_EQ(doc.m_simSpeciesTable[6], uint16_t('G'));
    EXPECT_EQ(doc.m_simSpeciesTable[7], uint16_t('H'));
    EXPECT_EQ(doc.m_simReactionTable[5 * 8], uint16_t('G'));

    // A stored text that does not parse keeps the stored tables and shows nothing.
    CLbDoc broken;
    broken.m_strMechanism = "A+e=";
    broken.m_nSimSpeciesCount = 2;
    broken.m_simSpeciesTable[1] = 'Q';
    host_.ClearRecords();
    EXPECT_EQ(CompileStoredMechanism(broken), 0);
    EXPECT_EQ(broken.m_simSpeciesTable[1], uint16_t('Q'));
    EXPECT_TRUE(host_.MessageBoxes().empty());
}

} // namespace
} // namespace qrx
