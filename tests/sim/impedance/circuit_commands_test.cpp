// The simulation toolbar's commands on a document: which are enabled when, what each sets
// for the next editor pass, the file commands with their title, Sim > Mechanism and Exit.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "commands/command_ids.h"
#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "files/data_file_rec.h"
#include "platform/clock/clock.h"
#include "platform/clock/local_time.h"
#include "platform/gfx/device_context.h"
#include "platform/gfx/recording_backend.h"
#include "platform/scripted/scripted_host.h"
#include "platform/ui/command.h"
#include "run/run_listing_support.h"
#include "sim/impedance/circuit_record_conversion.h"
#include "sim/impedance/circuit_view_entry.h"
#include "sim/impedance/imp_sim.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

using platform::CmdUI;
using platform::Point;

class CircuitCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.Install();
        g_bCircuitEditorMode = g_bSimToolbarShown = g_bImpFitRunning = 0;
        doc.m_presentParams.m_nTechnique = TECH_IMP;
        doc.SetTitle("Untitled");
        doc.m_hooks.updateAllViews = [this] { ++updates; };
        doc.m_sendToMainFrame = [this](int id) { sent.push_back(id); };
        RegisterDocumentCircuitCommands(target, doc);
    }
    void TearDown() override { g_bCircuitEditorMode = g_bSimToolbarShown = g_bImpFitRunning = 0; }

    bool Enabled(int id)
    {
        CmdUI ui(id);
        EXPECT_TRUE(target.UpdateCommand(ui)) << id;
        return ui.Enabled();
    }
    void Run(int id) { EXPECT_TRUE(target.ExecuteCommand(id)) << id; }
    // One editor pass on a 1000 x 1000 view.
    void Pass()
    {
        platform::DeviceContext dc(rec);
        CircuitEditorPaint(doc, dc, {0, 0, 1000, 1000}, false);
    }
    // The Randles circuit: Rs in series with Rct parallel to Cdl.
    void Randles()
    {
        CImpSim& s = doc.ImpSim();
        auto place = [&s](int command, int x, int y) {
            s.m_nPendingCommand = command;
            s.AddElement();
            s.m_elements[s.m_nElements].m_nX = x;
            s.m_elements[s.m_nElements].m_nY = y;
            return s.m_nElements;
        };
        const int rs = place(6, 2000, 5000);
        const int rct = place(6, 5000, 4000);
        const int cdl = place(7, 5000, 6000);
        platform::DeviceContext dc(rec);
        for (auto [a, b] : std::vector<std::pair<int, int>>{{1, -rs}, {rs, -rct}, {rs, -cdl}, {rct, -2}, {cdl, -2}}) {
            ASSERT_EQ(s.AddWire(dc, a, b), 1);
            s.AppendLink(a, b);
            s.AppendLink(b, a);
        }
        s.PushUndo();
    }

    platform::ScriptedHost host;
    CLbDoc doc;
    platform::CommandTarget target;
    platform::RecordingBackend rec{platform::DeviceCaps{1000, 1000}};
    int updates = 0;
    std::vector<int> sent;
};

TEST_F(CircuitCommandsTest, MechanismInTheImpedanceTechniqueOpensTheEditorAndExitClosesIt)
{
    doc.m_presentParams.m_nTechnique = TECH_CA;
    EXPECT_FALSE(target.ExecuteCommand(ID_MECHANISM)); // other techniques: not this handler
    EXPECT_FALSE(Enabled(ID_CIRCUIT_RESISTANCE));
    doc.m_presentParams.m_nTechnique = TECH_IMP;
    EXPECT_FALSE(Enabled(ID_CIRCUIT_EXIT));
    Run(ID_MECHANISM);
    EXPECT_EQ(doc.m_bCircuitEditorOn, 1);
    EXPECT_EQ(g_bCircuitEditorMode, 1);
    EXPECT_EQ(sent, std::vector<int>{ID_ENTER_SIMULATION_MODE});
    EXPECT_TRUE(CircuitEditorActive(doc));
    EXPECT_TRUE(Enabled(ID_CIRCUIT_EXIT));
    Run(ID_CIRCUIT_EXIT);
    EXPECT_EQ(doc.m_bCircuitEditorOn, 0);
    EXPECT_EQ(g_bCircuitEditorMode, 0);
    EXPECT_EQ(sent.back(), ID_LEAVE_SIMULATION_MODE);
    EXPECT_FALSE(CircuitMouseDown(doc, {10, 10})); // the editor no longer takes the mouse
}

TEST_F(CircuitCommandsTest, ButtonsFollowTheCircuitAndTheSelection)
{
    Run(ID_MECHANISM);
    // An empty circuit: elements and Read, nothing that needs a circuit or a selection.
    for (int id : {ID_CIRCUIT_RESISTANCE, ID_CIRCUIT_CAPACITANCE, ID_CIRCUIT_GERISCHER, ID_CIRCUIT_READ_FILE})
        EXPECT_TRUE(Enabled(id)) << id;
    for (int id : {ID_CIRCUIT_UNDO, ID_CIRCUIT_REDO, ID_CIRCUIT_RANK, ID_CIRCUIT_MOVE, ID_CIRCUIT_CLEAR, ID_CIRCUIT_CUT,
                   ID_CIRCUIT_SAVE_FILE, ID_CIRCUIT_MOVE_UP, ID_CIRCUIT_RANK_MODE2})
        EXPECT_FALSE(Enabled(id)) << id;

    Randles();
    for (int id : {ID_CIRCUIT_UNDO, ID_CIRCUIT_RANK, ID_CIRCUIT_MOVE, ID_CIRCUIT_CLEAR, ID_CIRCUIT_SAVE_FILE,
                   ID_CIRCUIT_MOVE_UP, ID_CIRCUIT_RANK_MODE2})
        EXPECT_TRUE(Enabled(id)) << id;
    EXPECT_FALSE(Enabled(ID_CIRCUIT_CUT));
    doc.ImpSim().m_editor.selectedWire = 2;
    EXPECT_TRUE(Enabled(ID_CIRCUIT_CUT));

    // A placing command keeps its button pressed until the element is placed.
    Run(ID_CIRCUIT_WARBURG);
    EXPECT_EQ(doc.ImpSim().m_nPendingCommand, 9);
    CmdUI ui(ID_CIRCUIT_WARBURG);
    target.UpdateCommand(ui);
    EXPECT_EQ(ui.Check(), 1);

    // Everything is greyed while a fit is armed, and a command only beeps while one runs.
    doc.ImpSim().m_bFitDeferred = 1;
    EXPECT_FALSE(Enabled(ID_CIRCUIT_RESISTANCE));
    doc.ImpSim().m_bFitDeferred = 0;
    g_bImpFitRunning = 1;
    const int beeps = host.Beeps();
    doc.CircuitCommand(6);
    EXPECT_EQ(host.Beeps(), beeps + 1);
    EXPECT_EQ(doc.ImpSim().m_nPendingCommand, 9);
}

TEST_F(CircuitCommandsTest, CodesNeedingACompleteCircuitOnlyBeepWithoutOne)
{
    Run(ID_MECHANISM);
    CImpSim& s = doc.ImpSim();
    for (int code : {3, 4, 12, 17, 21, 26, 29}) {
        const int beeps = host.Beeps();
        doc.CircuitCommand(code);
        EXPECT_EQ(host.Beeps(), beeps + 1) << code;
        EXPECT_EQ(s.m_nPendingCommand, 0) << code;
    }
    const int before = updates;
    doc.CircuitCommand(7);
    EXPECT_EQ(s.m_nPendingCommand, 7);
    EXPECT_GT(updates, before);
    // Save on an incomplete circuit says so.
    Run(ID_CIRCUIT_SAVE_FILE);
    EXPECT_EQ(host.LastMessageText(), "Invalid circuit!");
}

TEST_F(CircuitCommandsTest, SimulateTakesOneElementFromTerminalToTerminalButNotAHalfWiredOne)
{
    ASSERT_TRUE(doc.AllocateDataArrays(20000));
    for (ParamSet* p : {&doc.m_presentParams, &doc.m_displayedParams}) {
        p->m_fLowFreq = 1;
        p->m_fHighFreq = 1000;
        p->m_fImpValue = 10;
    }
    Run(ID_MECHANISM);
    CImpSim& s = doc.ImpSim();
    s.m_nPendingCommand = IMPCMD_PLACE_R;
    ASSERT_EQ(s.AddElement(), 1);
    s.m_elements[3].m_nX = 5000;
    s.m_elements[3].m_nY = 5000;
    s.m_elements[3].m_fValue[0] = 47;
    platform::DeviceContext dc(rec);
    auto wire = [&](int a, int b) {
        ASSERT_EQ(s.AddWire(dc, a, b), 1);
        s.AppendLink(a, b);
        s.AppendLink(b, a);
    };
    // n = 3 and W = 1: the right terminal is free.
    wire(1, -3);
    const int beeps = host.Beeps();
    Run(ID_CIRCUIT_SIMULATE);
    EXPECT_EQ(host.LastMessageText(), "Invalid circuit!");
    EXPECT_EQ(host.Beeps(), beeps + 1);
    EXPECT_NE(s.m_nPendingCommand, IMPCMD_SIMULATE);
    // n = 3 and W = 2: accepted, the spectrum of the resistor alone.
    wire(3, -2);
    Run(ID_CIRCUIT_SIMULATE);
    EXPECT_EQ(s.m_nPendingCommand, IMPCMD_SIMULATE);
    Pass();
    const int n = doc.m_presentParams.m_nPointCount;
    ASSERT_EQ(n, 31); // 1 Hz .. 1 kHz at 10 per decade
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(doc.m_pYRaw[i], 47.0f) << i;
        EXPECT_EQ(doc.m_pYRaw[n + i], 0.0f) << i;
    }
}

// The simulated spectrum takes the place of the data on display: measured data never saved are
// asked for first, with the override warning off too; Cancel simulates nothing.
TEST_F(CircuitCommandsTest, SimulateOverUnsavedDataAsksFirst)
{
    ASSERT_TRUE(doc.AllocateDataArrays(20000));
    for (ParamSet* p : {&doc.m_presentParams, &doc.m_displayedParams}) {
        p->m_fLowFreq = 1;
        p->m_fHighFreq = 1000;
        p->m_fImpValue = 10;
        p->m_nPointCount = 5;
    }
    for (int i = 0; i < 5; ++i) doc.m_pYRaw[size_t(i)] = 2.5f;
    doc.SetTitle("Run Unsaved");
    doc.m_bDataSaved = 0;
    g_appSettings.g_bOverrideWarning = 0;
    Run(ID_MECHANISM);
    Randles();
    CImpSim& s = doc.ImpSim();
    host.AnswerMessageBox(platform::MbResult::Cancel);
    Run(ID_CIRCUIT_SIMULATE);
    EXPECT_EQ(host.LastMessageText(), "Present data will be overridden!");
    EXPECT_NE(s.m_nPendingCommand, IMPCMD_SIMULATE);
    Pass();
    EXPECT_EQ(doc.m_presentParams.m_nPointCount, 5);
    EXPECT_EQ(doc.m_pYRaw[0], 2.5f);
    EXPECT_EQ(doc.GetTitle(), "Run Unsaved");

    host.AnswerMessageBox(platform::MbResult::Ok);
    Run(ID_CIRCUIT_SIMULATE);
    EXPECT_EQ(s.m_nPendingCommand, IMPCMD_SIMULATE);
    Pass();
    EXPECT_EQ(doc.m_presentParams.m_nPointCount, 31); // 1 Hz .. 1 kHz at 10 per decade
    EXPECT_EQ(doc.GetTitle(), "Sim Unsaved");
}

TEST_F(CircuitCommandsTest, RankCyclesItsModesAndModesSetTheirOwn)
{
    Run(ID_MECHANISM);
    Randles();
    CImpSim& s = doc.ImpSim();
    for (int want : {4, 3, 2, 1, 4}) {
        Run(ID_CIRCUIT_RANK);
        EXPECT_EQ(s.m_editor.rankMode, want);
        EXPECT_EQ(s.m_nPendingCommand, 3);
        Pass();
        EXPECT_EQ(s.m_nPendingCommand, 0);
    }
    // Rs leads the series at the terminals' height; Rct and Cdl share the next column.
    EXPECT_EQ(s.m_elements[3].m_nY, 5000);
    EXPECT_EQ(s.m_nColumn[4], s.m_nColumn[5]);
    EXPECT_NE(s.m_elements[4].m_nY, s.m_elements[5].m_nY);
    const int modes[] = {4, 2, 3, 1};
    for (int k = 0; k < 4; ++k) {
        Run(ID_CIRCUIT_RANK_MODE1 + k);
        EXPECT_EQ(s.m_editor.rankMode, modes[k]);
        EXPECT_EQ(s.m_nPendingCommand, 21 + k);
        Pass();
    }
    Run(ID_CIRCUIT_MOVE_DOWN);
    EXPECT_EQ(s.m_editor.direction, 4);
    EXPECT_EQ(s.m_nPendingCommand, 29);
}

TEST_F(CircuitCommandsTest, SaveAndReadGoThroughTheFileDialogAndTitleTheDocument)
{
    const std::string dir = std::string(std::getenv("QRX_TEST_TMP")) + "/circuit-commands";
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/randles_circuit.imp";
    Run(ID_MECHANISM);
    Randles();
    doc.SetTitle("Run Unsaved");
    host.AnswerSaveFile(path);
    Run(ID_CIRCUIT_SAVE_FILE);
    EXPECT_EQ(doc.GetTitle(), "Run - randles_circuit.imp");
    Pass();
    ASSERT_TRUE(std::filesystem::exists(path));
    const ImpCircuit saved = doc.ImpSim();

    Run(ID_CIRCUIT_CLEAR);
    Pass();
    EXPECT_EQ(doc.ImpSim().m_nElements, 2);
    // A cancelled dialog leaves the read waiting and the circuit as it is.
    host.CancelFileDialog();
    Run(ID_CIRCUIT_READ_FILE);
    Pass();
    EXPECT_EQ(doc.ImpSim().m_nPendingCommand, 11);
    EXPECT_EQ(doc.ImpSim().m_nElements, 2);
    host.AnswerOpenFile({path});
    Run(ID_CIRCUIT_READ_FILE);
    Pass();
    const CImpSim& s = doc.ImpSim();
    EXPECT_EQ(s.m_nPendingCommand, 0);
    ASSERT_EQ(s.m_nElements, saved.m_nElements);
    ASSERT_EQ(s.m_nWires, saved.m_nWires);
    for (int w = 1; w <= s.m_nWires; ++w) {
        EXPECT_EQ(s.m_wires[w].m_nFrom, saved.m_wires[w].m_nFrom);
        EXPECT_EQ(s.m_wires[w].m_nTo, saved.m_wires[w].m_nTo);
    }
    for (int e = 3; e <= s.m_nElements; ++e) EXPECT_EQ(s.m_elements[e].m_nType, saved.m_elements[e].m_nType);

    // Undo steps back through the ring; Redo forward again.
    EXPECT_TRUE(Enabled(ID_CIRCUIT_UNDO));
    Run(ID_CIRCUIT_UNDO);
    Pass();
    EXPECT_EQ(s.m_nUndoPos, 1);
    EXPECT_TRUE(Enabled(ID_CIRCUIT_REDO));
    Run(ID_CIRCUIT_REDO);
    Pass();
    EXPECT_EQ(s.m_nUndoPos, 0);
}

TEST_F(CircuitCommandsTest, MouseAndKeyEntriesStoreRequestsForTheNextPass)
{
    Run(ID_MECHANISM);
    Run(ID_CIRCUIT_RESISTANCE);
    const int before = updates;
    EXPECT_TRUE(CircuitMouseMove(doc, {300, 500}));
    EXPECT_GT(updates, before); // an element waits to be placed: the outline follows
    EXPECT_TRUE(CircuitPlacingOrMoving(doc));
    Pass();
    EXPECT_TRUE(CircuitMouseDown(doc, {300, 500}, kCircuitKeyShift));
    Pass();
    EXPECT_EQ(doc.ImpSim().m_nElements, 3);
    EXPECT_EQ(doc.ImpSim().m_elements[3].m_nX, 2800);
    EXPECT_TRUE(CircuitMouseUp(doc, {300, 500}));
    Pass();
    EXPECT_FALSE(CircuitPlacingOrMoving(doc));
    EXPECT_TRUE(CircuitKey(doc, 83));
    EXPECT_FALSE(CircuitKey(doc, 30));
    EXPECT_TRUE(CircuitDoubleClick(doc, {900, 900}));
}

} // namespace
} // namespace qrx

namespace qrx {
namespace {

using Cx = std::complex<double>;

Cx RandlesZ(double f, double rs, double rct, double c)
{
    const double w = 2 * 3.14159265358979323846 * f;
    return rs + 1.0 / (1.0 / rct + Cx(0, w * c));
}

class CircuitResultsTest : public CircuitCommandsTest {
protected:
    void SetUp() override
    {
        CircuitCommandsTest::SetUp();
        ASSERT_TRUE(doc.AllocateDataArrays(20000));
        Run(ID_MECHANISM);
        Randles();
        CImpSim& s = doc.ImpSim();
        s.m_elements[3].m_fValue[0] = 5;
        s.m_elements[4].m_fValue[0] = 50;
        s.m_elements[5].m_fValue[0] = 5e-6f;
        for (int k = 0; k < kImpElementSlots; ++k) s.m_fSavedValue[k] = s.m_elements[k].m_fValue;
        for (ParamSet* p : {&doc.m_presentParams, &doc.m_displayedParams}) {
            p->m_fLowFreq = 1;
            p->m_fHighFreq = 100000;
            p->m_fImpValue = 10;
            p->m_nRunYear = 1999;
        }
    }
    // Measured Randles data (10, 100, 1e-6) at 10 points per decade from 1 Hz up.
    void Measure(int n)
    {
        doc.m_presentParams.m_nPointCount = n;
        for (int i = 0; i < n; ++i) {
            const double f = std::pow(10.0, i / 10.0);
            const Cx z = RandlesZ(f, 10, 100, 1e-6);
            doc.m_pXRaw[i] = float(f);
            doc.m_pYRaw[i] = float(z.real());
            doc.m_pYRaw[n + i] = float(z.imag());
        }
    }
    platform::ScopedLocalTime clock{platform::LocalDateTime{2026, 12, 13, 17, 0, 0}};
};

TEST_F(CircuitResultsTest, SimulateMakesTheSpectrumThePresentData)
{
    Pass(); // drawing alone stamps nothing
    EXPECT_EQ(doc.m_presentParams.m_nRunYear, 1999);
    EXPECT_TRUE(Enabled(ID_CIRCUIT_SIMULATE));
    const int32_t firmware = g_nInstrumentProgramVersion;
    g_nInstrumentProgramVersion = 1804;
    Run(ID_CIRCUIT_SIMULATE);
    Pass();
    g_nInstrumentProgramVersion = firmware;
    EXPECT_EQ(doc.m_presentParams.m_nRomVersion, 1804); // the instrument's last reported version
    const int n = doc.m_presentParams.m_nPointCount;
    ASSERT_EQ(n, 51); // 1 Hz .. 100 kHz at 10 per decade
    for (int i : {0, 25, 50}) {
        const Cx z = RandlesZ(doc.m_pXRaw[i], 5, 50, 5e-6);
        EXPECT_NEAR(doc.m_pYRaw[i], z.real(), 1e-4 * std::abs(z)) << i;
        EXPECT_NEAR(doc.m_pYRaw[n + i], z.imag(), 1e-4 * std::abs(z)) << i;
        EXPECT_EQ(doc.m_pYRaw[2 * n + i], 0.0f);
        EXPECT_EQ(doc.m_pYRaw[3 * n + i], 0.0f);
    }
    EXPECT_EQ(doc.m_presentParams.m_bSourceSimulation, 1);
    EXPECT_EQ(doc.m_presentParams.m_bSourceFit, 0);
    EXPECT_EQ(doc.m_presentParams.m_nRunYear, 2026);
    EXPECT_EQ(doc.m_displayedParams.m_nRunYear, 2026);
    EXPECT_EQ(doc.ImpSim().m_nResultMode, 0);
    EXPECT_EQ(doc.m_bCircuitEditorOn, 0); // a simulation leaves the editor
}

// A simulation over measured data: the listing says what the data now are, as their file does.
TEST_F(CircuitResultsTest, ASimulationOverMeasuredDataListsAsASimulation)
{
    Measure(41);
    for (ParamSet* p : {&doc.m_presentParams, &doc.m_displayedParams}) p->m_bSourceExperiment = 1;
    doc.m_displayedParams.m_nPointCount = 41;
    Run(ID_CIRCUIT_SIMULATE);
    Pass();
    ASSERT_EQ(doc.m_presentParams.m_bSourceSimulation, 1);
    const std::string dir = std::string(std::getenv("QRX_TEST_TMP")) + "/circuit-listing";
    std::filesystem::create_directories(dir);
    std::string fileRow;
    const std::vector<std::string> rows = test::ListingRows(doc, dir + "/simulated.txt", fileRow);
    ASSERT_FALSE(rows.empty());
    std::vector<std::string> sources;
    for (const std::string& row : rows)
        if (row.rfind("Data Source:", 0) == 0) sources.push_back(row);
    EXPECT_EQ(sources, std::vector<std::string>{"Data Source:  Simulation"});
}

TEST_F(CircuitResultsTest, FittingPutsTheFittedCurveBesideTheMeasuredOne)
{
    const int n = 41;
    Measure(n);
    const std::vector<float> measured(doc.m_pYRaw.begin(), doc.m_pYRaw.begin() + 2 * n);
    EXPECT_TRUE(Enabled(ID_CIRCUIT_FITTING));
    EXPECT_FALSE(Enabled(ID_CIRCUIT_FITTING_STOP));
    Run(ID_CIRCUIT_FITTING);
    Pass(); // arms the fit
    EXPECT_TRUE(Enabled(ID_CIRCUIT_FITTING_STOP));
    EXPECT_FALSE(Enabled(ID_CIRCUIT_SIMULATE));
    Pass(); // runs it
    EXPECT_EQ(g_bImpFitRunning, 0);
    EXPECT_EQ(doc.m_presentParams.m_bSourceFit, 1);
    EXPECT_EQ(std::vector<float>(doc.m_pYRaw.begin(), doc.m_pYRaw.begin() + 2 * n), measured);
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(doc.m_pXRaw[2 * n + i], doc.m_pXRaw[i]);
        const double m = std::hypot(measured[i], measured[n + i]);
        EXPECT_NEAR(doc.m_pYRaw[2 * n + i], measured[i], 0.01 * m) << i;
        EXPECT_NEAR(doc.m_pYRaw[3 * n + i], measured[n + i], 0.01 * m) << i;
    }
    EXPECT_NEAR(doc.ImpSim().m_elements[4].m_fValue[0], 100.0f, 1.0f);
}

// A ".bin" file saved after a fit, and one saved after a simulation, reopen in a new
// document with their spectra and the circuit that made them.
TEST_F(CircuitResultsTest, DataFilesSavedAfterAFitOrASimulationReopenWithTheirCircuit)
{
    namespace fs = std::filesystem;
    const char* base = std::getenv("QRX_TEST_TMP");
    const fs::path dir = fs::path(base && *base ? base : "/tmp") / "circuit_bin_round_trip";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const CAppSettings saved = g_appSettings;
    g_appSettings.g_bOverrideWarning = 0;
    g_appSettings.g_strDataFolder = dir.string();

    // Saves the present data, leaves the editor and opens the file in a new document.
    auto roundTrip = [&](const std::string& name) {
        const std::string path = (dir / name).string();
        doc.m_nSaveMode = 1;
        doc.m_strAutoSavePath = path;
        EXPECT_TRUE(doc.SaveDataFile()) << name;
        if (doc.m_bCircuitEditorOn) Run(ID_CIRCUIT_EXIT);
        g_bCircuitEditorMode = 0;
        auto back = std::make_unique<CLbDoc>();
        InstallCircuitFileBlock(*back); // as every document window's circuit commands do
        EXPECT_TRUE(back->AllocateDataArrays(20000));
        back->m_nModel = doc.m_nModel;
        EXPECT_TRUE(back->OnOpenDocument(path)) << name << ": " << host.LastMessageText();
        return back;
    };
    // The arrays the file holds.
    auto stored = [&](const std::string& name, std::vector<float>& x, std::vector<float>& y) {
        CDataFileRec rec(65536);
        rec.m_bLoading = 1;
        rec.m_hdr[4] = DATA_FILE_ID;
        rec.m_strPath = (dir / name).string();
        ASSERT_TRUE(rec.OpenByName()) << name;
        x.assign(rec.m_pDataX.begin(), rec.m_pDataX.begin() + std::ptrdiff_t(x.size()));
        y.assign(rec.m_pDataY.begin(), rec.m_pDataY.begin() + std::ptrdiff_t(y.size()));
    };
    auto expectSameCircuit = [&](const CLbDoc& back, const std::string& name) {
        ASSERT_TRUE(back.m_impSim) << name;
        const CImpSim& a = doc.ImpSim();
        const CImpSim& b = *back.m_impSim;
        ASSERT_EQ(b.m_nElements, a.m_nElements) << name;
        EXPECT_EQ(b.m_nWires, a.m_nWires) << name;
        for (int k = 1; k <= a.m_nElements; ++k) {
            const CImpElement& x = a.m_elements[k];
            const CImpElement& y = b.m_elements[k];
            EXPECT_EQ(y.m_nType, x.m_nType) << name << " element " << k;
            EXPECT_EQ(y.m_fValue[0], x.m_fValue[0]) << name << " element " << k;
            EXPECT_EQ(y.m_nLeftCount, x.m_nLeftCount) << name << " element " << k;
            EXPECT_EQ(y.m_nRightCount, x.m_nRightCount) << name << " element " << k;
            EXPECT_EQ(y.m_nLeft, x.m_nLeft) << name << " element " << k;
            EXPECT_EQ(y.m_nRight, x.m_nRight) << name << " element " << k;
        }
        for (int w = 1; w <= a.m_nWires; ++w) {
            EXPECT_EQ(b.m_wires[w].m_nFrom, a.m_wires[w].m_nFrom) << name << " wire " << w;
            EXPECT_EQ(b.m_wires[w].m_nTo, a.m_wires[w].m_nTo) << name << " wire " << w;
        }
    };

    // After a fit: the measured spectrum in the first half, the fitted one in the second.
    const int n = 41;
    Measure(n);
    Run(ID_CIRCUIT_FITTING);
    Pass();
    Pass();
    ASSERT_EQ(doc.m_presentParams.m_bSourceFit, 1);
    const std::vector<float> fitX(doc.m_pXRaw.begin(), doc.m_pXRaw.begin() + 3 * n);
    const std::vector<float> fitY(doc.m_pYRaw.begin(), doc.m_pYRaw.begin() + 4 * n);
    {
        auto back = roundTrip("fitted.bin");
        EXPECT_EQ(back->m_displayedParams.m_nPointCount, n);
        EXPECT_EQ(back->m_displayedParams.m_bSourceFit, 1);
        std::vector<float> x(3 * n), y(4 * n);
        stored("fitted.bin", x, y);
        EXPECT_EQ(x, fitX);
        EXPECT_EQ(y, fitY);
        expectSameCircuit(*back, "fit");
        EXPECT_NEAR(back->m_impSim->m_elements[4].m_fValue[0], 100.0f, 1.0f);
    }

    // After a simulation: the spectrum, zeros in the second half.
    Run(ID_MECHANISM);
    ASSERT_TRUE(Enabled(ID_CIRCUIT_SIMULATE));
    Run(ID_CIRCUIT_SIMULATE);
    Pass();
    const int m = doc.m_presentParams.m_nPointCount;
    ASSERT_EQ(doc.m_presentParams.m_bSourceSimulation, 1);
    const std::vector<float> simY(doc.m_pYRaw.begin(), doc.m_pYRaw.begin() + 4 * m);
    {
        auto back = roundTrip("simulated.bin");
        EXPECT_EQ(back->m_displayedParams.m_nPointCount, m);
        EXPECT_EQ(back->m_displayedParams.m_bSourceSimulation, 1);
        EXPECT_EQ(back->m_displayedParams.m_bSourceFit, 0);
        std::vector<float> x(m), y(4 * m);
        stored("simulated.bin", x, y);
        EXPECT_EQ(y, simY);
        expectSameCircuit(*back, "simulation");
    }

    // The file carries the circuit that made the result, not one edited after it.
    const float madeWith = doc.ImpSim().m_elements[4].m_fValue[0];
    doc.ImpSim().m_elements[4].m_fValue[0] = 2 * madeWith + 1;
    {
        auto back = roundTrip("edited_after.bin");
        ASSERT_TRUE(back->m_impSim);
        EXPECT_EQ(back->m_impSim->m_elements[4].m_fValue[0], madeWith);
    }
    g_appSettings = saved;
}

// A clock that moves on by one millisecond at every reading.
class SteppingClock : public platform::Clock {
public:
    uint32_t TickCount() override { return ++now_; }
    void Sleep(uint32_t ms) override { now_ += ms; }
    bool WaitReadable(int, uint32_t ms) override
    {
        now_ += ms;
        return false;
    }

private:
    uint32_t now_ = 0;
};

TEST_F(CircuitResultsTest, AFitShowsItsProgressAndEndsOnStop)
{
    SteppingClock clock;
    platform::ScopedClock useClock(clock);
    int shown = 0;
    doc.m_hooks.showDrawing = [&] { ++shown; };
    // The user presses Fitting Stop while the fit serves its messages.
    int pumps = 0;
    int roundAtStop = -1;
    platform::SetEventPump([&] {
        if (++pumps == 10 && Enabled(ID_CIRCUIT_FITTING_STOP)) {
            roundAtStop = doc.ImpSim().m_fit.rounds + 1;
            Run(ID_CIRCUIT_FITTING_STOP);
        }
    });
    Measure(41);
    Run(ID_CIRCUIT_FITTING);
    Pass();
    Pass();
    EXPECT_GE(pumps, 10);
    EXPECT_GT(shown, 0); // the progress came on screen during the pass
    EXPECT_EQ(g_bImpFitRunning, 0);
    const CImpSim& s = doc.ImpSim();
    ASSERT_GT(roundAtStop, 0);
    EXPECT_EQ(s.m_fit.rounds, roundAtStop);         // no round after the one stopped
    EXPECT_EQ(doc.m_presentParams.m_bSourceFit, 1); // what the stopped fit reached is shown
    // Fitting again runs to its end.
    pumps = -1000000;
    Run(ID_CIRCUIT_FITTING);
    Pass();
    Pass();
    EXPECT_EQ(g_bImpFitRunning, 0);
    EXPECT_NEAR(s.m_elements[4].m_fValue[0], 100.0f, 1.0f);
    // Esc stops a fit as well.
    doc.ImpSim().m_elements[4].m_fValue[0] = 20;
    pumps = 0;
    roundAtStop = -1;
    platform::SetEventPump([&] {
        if (++pumps == 10 && g_bImpFitRunning) {
            roundAtStop = doc.ImpSim().m_fit.rounds + 1;
            CircuitKey(doc, 1);
        }
    });
    Run(ID_CIRCUIT_FITTING);
    Pass();
    Pass();
    ASSERT_GT(roundAtStop, 0);
    EXPECT_EQ(s.m_fit.rounds, roundAtStop);
    EXPECT_EQ(g_bImpFitRunning, 0);
    platform::SetEventPump([this] { host.Pump(); });
}

TEST_F(CircuitResultsTest, FittingRefusesTooManyPointsBeforeCopyingAny)
{
    Measure(2600);
    CImpSim& s = doc.ImpSim();
    s.m_fit.measured.f[1] = -7;
    Run(ID_CIRCUIT_FITTING);
    EXPECT_EQ(host.LastMessageText(), "No data Available.");
    EXPECT_EQ(s.m_fit.measured.f[1], -7.0f);
    EXPECT_NE(s.m_nPendingCommand, IMPCMD_FITTING);
}

TEST_F(CircuitResultsTest, FittingNarrowsOwnSettingsToTheData)
{
    Measure(41); // 1 Hz .. 10 kHz
    CImpSim& s = doc.ImpSim();
    s.m_bOwnSettings = 1;
    s.m_fLowFreq = 0.1f;
    s.m_fHighFreq = 1000;
    doc.m_displayedParams.m_fHighFreq = 10000;
    Run(ID_CIRCUIT_FITTING);
    EXPECT_EQ(host.LastMessageText(), "Frequency out of range. Corrected.");
    EXPECT_EQ(s.m_fLowFreq, 1.0f);
    EXPECT_EQ(s.m_fit.first, 0);
    EXPECT_EQ(s.m_fit.fitPoints, 31); // 1 Hz .. 1 kHz
}

TEST_F(CircuitResultsTest, ParamStartsFromTheDataThenKeepsItsOwnSettings)
{
    using platform::DialogScript;
    EXPECT_TRUE(Enabled(ID_CIRCUIT_PARAM));
    host.QueueDialog(DialogScript(411)
                         .Do([](platform::Dialog& dlg) {
                             EXPECT_EQ(dlg.GetItemText(349), "100000");
                             EXPECT_EQ(dlg.GetItemText(350), "1");
                             EXPECT_EQ(dlg.GetItemText(353), "10");
                         })
                         .SetText(349, "10")
                         .SetText(350, "1000")
                         .SetText(353, "1")
                         .Ok()
                         .SetText(353, "201")
                         .Ok()
                         .SetText(353, "20")
                         .Ok());
    Run(ID_CIRCUIT_PARAM);
    CImpSim& s = doc.ImpSim();
    EXPECT_EQ(s.m_bOwnSettings, 1);
    EXPECT_EQ(s.m_fLowFreq, 10.0f); // the reversed range is swapped
    EXPECT_EQ(s.m_fHighFreq, 1000.0f);
    EXPECT_EQ(s.m_fPerDecade, 20.0f);
    // Later openings show the circuit's own values; Cancel keeps them.
    host.QueueDialog(DialogScript(411)
                         .Do([](platform::Dialog& dlg) {
                             EXPECT_EQ(dlg.GetItemText(349), "1000");
                             EXPECT_EQ(dlg.GetItemText(353), "20");
                         })
                         .SetText(353, "50")
                         .Cancel());
    Run(ID_CIRCUIT_PARAM);
    EXPECT_EQ(s.m_fPerDecade, 20.0f);
    // A simulation uses them.
    Run(ID_CIRCUIT_SIMULATE);
    Pass();
    EXPECT_EQ(doc.m_presentParams.m_nPointCount, 41);
    EXPECT_EQ(doc.m_presentParams.m_fLowFreq, 10.0f);
    EXPECT_EQ(doc.m_presentParams.m_fImpValue, 20.0f);
}

TEST_F(CircuitResultsTest, FrequenciesOfAFileOfferWhatTheParamDialogAccepts)
{
    // A data file may hold any float as its frequency range. The Param dialog (0.00001 ..
    // 1e8 Hz) offers the nearest bound for one out of range and the simulation's own range
    // (0.01 .. 1000 Hz) for one that is no number; OK takes what was shown, with no message.
    using platform::DialogScript;
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float high, low;
        const char *highText, *lowText;
        float highKept, lowKept;
    };
    const Case cases[] = {
        {3e38f, 3e38f, "1e+008", "1e+008", 1e8f, 1e8f},          {nan, nan, "1000", "0.01", 1000.0f, 0.01f},
        {inf, -inf, "1e+008", "1e-005", 1e8f, 0.00001f},         {5e8f, 1e-9f, "1e+008", "1e-005", 1e8f, 0.00001f},
        {-3e38f, -1.0f, "1e-005", "1e-005", 0.00001f, 0.00001f}, {2e4f, 0.5f, "20000", "0.5", 2e4f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.highText) + " / " + c.lowText);
        doc.m_displayedParams.m_fHighFreq = c.high;
        doc.m_displayedParams.m_fLowFreq = c.low;
        doc.ImpSim().m_bOwnSettings = 0;
        host.ClearRecords();
        std::string high, low;
        host.QueueDialog(DialogScript(411)
                             .Do([&](platform::Dialog& dlg) {
                                 high = dlg.GetItemText(349);
                                 low = dlg.GetItemText(350);
                             })
                             .Ok()
                             .Cancel());
        Run(ID_CIRCUIT_PARAM);
        EXPECT_EQ(high, c.highText);
        EXPECT_EQ(low, c.lowText);
        EXPECT_TRUE(host.MessageBoxes().empty()) << host.LastMessageText();
        ASSERT_EQ(host.Dialogs().size(), 1u);
        EXPECT_EQ(host.Dialogs()[0].result, platform::IDOK);
        EXPECT_EQ(doc.ImpSim().m_fHighFreq, c.highKept);
        EXPECT_EQ(doc.ImpSim().m_fLowFreq, c.lowKept);
    }
}

TEST_F(CircuitResultsTest, PointsPerDecadeOfNoWholeNumberLeaveTheSimulationItsOwn)
{
    // A data file may give any float as its points per decade: one that is no int (not a
    // number, an infinity, beyond the int range) shows as the simulation's own 12, a value the
    // Param dialog accepts, and the simulation takes 12 per decade: 1 Hz .. 100 kHz in 61 points.
    using platform::DialogScript;
    const float inf = std::numeric_limits<float>::infinity();
    for (float perDecade :
         {std::numeric_limits<float>::quiet_NaN(), inf, -inf, 3.4e38f, 2147483648.0f, -3.7e28f, -0.0f}) {
        SCOPED_TRACE(perDecade);
        for (ParamSet* p : {&doc.m_presentParams, &doc.m_displayedParams}) p->m_fImpValue = perDecade;
        doc.ImpSim().m_bOwnSettings = 0;
        host.QueueDialog(
            DialogScript(411).Do([](platform::Dialog& dlg) { EXPECT_EQ(dlg.GetItemText(353), "12"); }).Cancel());
        Run(ID_CIRCUIT_PARAM);
        doc.m_bDataSaved = 1;
        Run(ID_CIRCUIT_SIMULATE);
        Pass();
        EXPECT_EQ(doc.m_presentParams.m_nPointCount, 61);
    }
}

} // namespace
} // namespace qrx
