// What a listing says about a data set is what the data set is, on every path. Each command
// that makes or changes a window's data (File > Open of a measured file, of a simulated one and
// of one of another instrument, a text import, runs, File > Retrieve, CV Simulate, a probe
// approach curve, the impedance simulation's and fit's results and Data Proc commands with and
// without override) runs over data of another kind on display; then the
// window's data are listed by every writer: the Data Listing on the screen and to a file, the
// macro's "tsave", Save As of the text and comma-separated types and "Save Text File As Well".
// Every writer lists the same rows above the data rows (the run date and the "File:" row
// apart), and so does the Data Listing of the ".bin" saved beside them, opened again; the
// listing's header section imported and listed again is the same as well. The data-source and
// processing lines are those the header section gives for the data (the simulated flag on:
// "Data Source:  Simulation").
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/cv_file_fixture.h"
#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "files/data_file_doc.h"
#include "files/data_file_rec.h"
#include "files/text/list_data.h"
#include "link/protocol_constants.h"
#include "link/serial_link.h"
#include "macro/macro_executor.h"
#include "platform/clock/local_time.h"
#include "platform/gfx/device_context.h"
#include "platform/gfx/recording_backend.h"
#include "platform/paths/paths.h"
#include "platform/scripted/scripted_host.h"
#include "processing/commands/override_commands.h"
#include "processing/commands/proc_dialogs.h"
#include "run/document_run_fixture.h"
#include "run/run_listing_support.h"
#include "run/short_runs.h"
#include "sim/cv/approach_curves.h"
#include "sim/cv/cv_sim_commands.h"
#include "sim/impedance/circuit_fit.h"
#include "sim/impedance/circuit_record_conversion.h"
#include "sim/impedance/imp_sim.h"
#include "support/listing_options.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

namespace fs = std::filesystem;

constexpr int kCvPoints = 200;
constexpr int kSpectrumPoints = 20;

// What a hand-made data file says of its data.
struct FileWords {
    int technique = TECH_CV;
    bool simulated = false;
    int processed = -1; // a processing-history flag that is on (-1: none)
    int model = 0;      // the instrument that made the data (0: the one the program drives)
};

// Lines of `text` (CR LF or LF ends).
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> rows;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string row = text.substr(at, end - at);
        if (!row.empty() && row.back() == '\r') row.pop_back();
        rows.push_back(row);
        at = end + 1;
    }
    return rows;
}

std::vector<std::string> FileLines(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    return Lines(text);
}

bool IsDataRow(const std::string& row)
{
    if (row.empty()) return false;
    const char c = row[0];
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
}

// The rows a listing prints about its data: every row above the first data row but the run
// date (the first row) and the "File:" row. The screen's separator is written as a file's.
std::vector<std::string> AboveTheData(const std::vector<std::string>& rows)
{
    std::vector<std::string> out;
    for (size_t k = 1; k < rows.size() && !IsDataRow(rows[k]); ++k) {
        if (rows[k].rfind("File:", 0) == 0) continue;
        std::string r = rows[k];
        for (size_t at = r.find(",   "); at != std::string::npos; at = r.find(",   ", at + 2)) r.erase(at + 2, 2);
        out.push_back(r);
    }
    return out;
}

// The header section alone (up to its closing empty row), the date and "File:" rows apart.
std::vector<std::string> HeaderSection(const std::vector<std::string>& rows)
{
    std::vector<std::string> out;
    for (size_t k = 1; k < rows.size() && !rows[k].empty(); ++k)
        if (rows[k].rfind("File:", 0) != 0) out.push_back(rows[k]);
    return out;
}

// The rows of `rows` that begin with `start`.
std::vector<std::string> RowsStarting(const std::vector<std::string>& rows, const std::string& start)
{
    std::vector<std::string> out;
    for (const std::string& r : rows)
        if (r.rfind(start, 0) == 0) out.push_back(r);
    return out;
}

// The first row where `got` differs from `want`, in words; empty when none.
std::string FirstDifference(const std::vector<std::string>& want, const std::vector<std::string>& got)
{
    for (size_t k = 0; k < std::max(want.size(), got.size()); ++k) {
        const std::string a = k < want.size() ? want[k] : "<none>", b = k < got.size() ? got[k] : "<none>";
        if (a != b) return "row " + std::to_string(k) + ": window \"" + a + "\", here \"" + b + "\"";
    }
    return {};
}

class ListingHeaderTable : public test::DocumentRunTest<> {
protected:
    void SetUp() override
    {
        DocumentRunTest::SetUp();
        g_appSettings.g_bOverrideWarning = 0;
        g_appSettings.g_bSmoothAfterRun = 0;
        g_appSettings.g_bSaveTextAsWell = 0;
        g_appSettings.g_bSaveRetrieveData = 1;
        test::ListWholeDataSet();
        dir_ = fs::path(platform::ProgramBase()) / "listing_header";
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        g_appSettings.g_strDataFolder = dir_.string();
        StartSteppedInstrument(test::ShortRunInstrument());
        test::TickLocalTime(seconds_);
        host_.Install();
        InstallCvSimulation(*doc_);
        InstallCircuitFileBlock(*doc_);
    }
    void TearDown() override
    {
        platform::SetLocalTimeSource({});
        DocumentRunTest::TearDown();
    }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    // A ".bin" file of `w` at `path`, of the present instrument, made on 2 May 2025.
    void WriteFile(const std::string& path, const FileWords& w)
    {
        CLbDoc doc;
        ASSERT_TRUE(doc.AllocateDataArrays(size_t(g_nDataLength)));
        ParamSet& p = doc.m_presentParams;
        p.m_nTechnique = w.technique;
        p.m_bElectrodeOn[0] = 1;
        p.m_bSourceExperiment = w.simulated ? 0 : 1;
        p.m_bSourceSimulation = w.simulated ? 1 : 0;
        if (w.processed >= 0) p.m_bProcessed[w.processed] = 1;
        p.m_nDataModel = w.model ? w.model : doc_->m_nModel;
        p.m_nModelSuffix = g_nInstrumentModelExt;
        p.SetRunDate(platform::LocalDateTime{2025, 5, 2, 10, 20, 30});
        p.m_strHeader = "hand-made";
        p.m_strNote = w.simulated ? "simulated" : "measured";
        p.m_fSensitivity = 1e-4f;
        p.m_nSensIndex = 3;
        if (w.technique == TECH_CV) {
            doc.TakeTechniqueNames(TECH_CV, 0, 0);
            const int n = kCvPoints;
            p.m_nPointCount = n;
            p.m_fInitPN = 1.0f;
            p.m_fInitE = p.m_fLowE = -0.2f;
            p.m_fHighE = 0.6f;
            p.m_fFinalE = -0.2f;
            p.m_fSegments = 2.0f;
            p.m_fScanRate = 0.1f;
            test::FillTwoSweepCv(doc, n);
        } else {
            // A spectrum of 100 Ohm in series with 1 uF, four points a decade from 10 kHz down.
            doc.TakeTechniqueNames(TECH_IMP, 0, 0);
            const int n = kSpectrumPoints;
            p.m_nPointCount = n;
            p.m_fInitE = 0.0f;
            p.m_fAmplitude = 0.005f;
            p.m_fHighFreq = 1e4f;
            p.m_fLowFreq = float(1e4 * std::pow(10.0, -(n - 1) / 4.0));
            p.m_fImpValue = 4.0f;
            for (int i = 0; i < n; ++i) {
                const double f = 1e4 * std::pow(10.0, -i / 4.0);
                doc.m_pXRaw[size_t(i)] = doc.m_pXRaw[size_t(n + i)] = float(f);
                doc.m_pYRaw[size_t(i)] = 100.0f;
                doc.m_pYRaw[size_t(n + i)] = float(-1.0 / (2.0 * M_PI * f * 1e-6));
            }
        }
        doc.PrepareDisplayData();
        CDataFileRec rec;
        FillRecordFromDocument(rec, doc, "", doc_->m_nModel);
        ASSERT_EQ(rec.SaveByName(path), 1);
    }
    // File > Open of a file of `w` in the window.
    void Open(const FileWords& w)
    {
        const std::string path = Path(std::string(w.simulated ? "sim" : "exp") + std::to_string(w.technique) + "-" +
                                      std::to_string(w.processed + 1) + "-" + std::to_string(w.model) + ".bin");
        ASSERT_NO_FATAL_FAILURE(WriteFile(path, w));
        ASSERT_TRUE(doc_->OnOpenDocument(path)) << LastMessage();
        ASSERT_GT(doc_->m_presentParams.m_nPointCount, 0);
    }
    std::string LastMessage() const
    {
        return host_.MessageBoxes().empty() ? std::string() : host_.MessageBoxes().back().request.text;
    }
    // A sweep of the cell from -0.1 V to 0.3 V and back at 0.1 V/s, run on the data on display.
    void RunCv()
    {
        ParamSet& p = Params(TECH_CV);
        p.m_fInitE = p.m_fLowE = p.m_fFinalE = -0.1f;
        p.m_fHighE = 0.3f;
        p.m_fInitPN = 1.0f;
        p.m_fSegments = 2.0f;
        p.m_fScanRate = 0.1f;
        p.m_fSampleInterval = 0.004f;
        ASSERT_EQ(RunOnce(), 1);
        ASSERT_GT(doc_->m_presentParams.m_nPointCount, 10);
    }
    // The sampling scheme with its "Simulation" option: 1024 samples of a 1 kHz sine, 10 us
    // apart.
    void RunSampling()
    {
        ParamSet& p = Params(TECH_SMPL);
        doc_->TakeTechniqueNames(TECH_SMPL, 0, 0);
        doc_->m_bSimulation = 1;
        doc_->m_nSmplPoints = 1024;
        p.m_fSampleInterval = 1e-5f;
        p.m_fFrequency = 1000.0f;
        p.m_fAmplitude = 0.01f;
        ASSERT_EQ(RunOnce(), 1);
        ASSERT_GT(doc_->m_presentParams.m_nPointCount, 10);
        // The run reports its sampling in a box of its own.
        host_.ClearRecords();
    }
    // CV Simulate of A+e=B over +-0.2 V in two segments.
    void SimulateCv()
    {
        ParamSet& p = doc_->m_presentParams;
        p.m_nTechnique = TECH_CV;
        p.m_fInitE = p.m_fHighE = p.m_fFinalE = 0.2f;
        p.m_fLowE = -0.2f;
        p.m_fInitPN = 0.0f;
        p.m_fSegments = p.m_fSegments2 = 2.0f;
        p.m_fScanRate = 0.1f;
        p.m_fSampleInterval = 0.01f;
        doc_->m_strMechanism = "A+e=B";
        doc_->m_fSimRateConst[1] = 1.0f;
        doc_->m_fSimAlpha[1] = 0.5f;
        doc_->m_fSimConc[1] = 1e-3f;
        doc_->m_fSimDiffCoef[1] = doc_->m_fSimDiffCoef[2] = 1e-5f;
        ASSERT_EQ(CompileStoredMechanism(*doc_), 1);
        platform::RecordingBackend backend;
        platform::DeviceContext dc(backend);
        ASSERT_EQ(RunCvSimulation(*doc_, dc), 1);
    }
    // The circuit's simulated spectrum arrives over the measured one on display: the
    // measured frequencies with Z of 50 Ohm in series with 2 uF.
    void SimulateCircuit()
    {
        const int n = doc_->m_presentParams.m_nPointCount;
        CImpSim& sim = doc_->ImpSim();
        // The simulation's own range, over which its points lie.
        sim.m_fHighFreq = doc_->m_pXRaw[0];
        sim.m_fLowFreq = doc_->m_pXRaw[size_t(n - 1)];
        sim.m_fPerDecade = 4.0f;
        sim.m_fit.measured.count = n;
        for (int i = 0; i < n; ++i) {
            const float f = doc_->m_pXRaw[size_t(i)];
            sim.m_fit.measured.f[size_t(i + 1)] = f;
            sim.m_fit.measured.re[size_t(i + 1)] = 50.0f;
            sim.m_fit.measured.im[size_t(i + 1)] = float(-1.0 / (2.0 * M_PI * f * 2e-6));
        }
        sim.m_nResultMode = 1;
        doc_->TransferImpedanceResults();
    }
    // The circuit's fitted curve arrives beside the measured spectrum on display: 101 Ohm in
    // series with 1 uF at the measured frequencies.
    void FitCircuit()
    {
        const int n = doc_->m_presentParams.m_nPointCount;
        CImpSim& sim = doc_->ImpSim();
        ImpMeasuredBlock& m = sim.m_fit.measured;
        m.count = n;
        for (int i = 0; i < n; ++i) {
            const float f = doc_->m_pXRaw[size_t(i)];
            m.f[size_t(i + 1)] = f;
            m.re[size_t(i + 1)] = doc_->m_pYRaw[size_t(i)];
            m.im[size_t(i + 1)] = doc_->m_pYRaw[size_t(n + i)];
            m.f[size_t(kImpFittedOffset + 1 + i)] = f;
            m.re[size_t(kImpFittedOffset + 1 + i)] = 101.0f;
            m.im[size_t(kImpFittedOffset + 1 + i)] = float(-1.0 / (2.0 * M_PI * f * 1e-6));
        }
        sim.m_nResultMode = 2;
        doc_->TransferImpedanceResults();
    }
    // A Data Proc command with its dialog answered, with or without override.
    void Process(void (CLbDoc::*command)(), bool override, platform::DialogScript script)
    {
        host_.QueueDialog(script.Check(kIdProcOverride, override ? 1 : 0).Ok());
        (doc_.get()->*command)();
        ExpectAnswered();
    }
    // The command's dialog was shown and answered OK, every step of its script acting.
    void ExpectAnswered()
    {
        ASSERT_FALSE(host_.Dialogs().empty());
        const platform::DialogRecord& d = host_.Dialogs().back();
        EXPECT_TRUE(d.answered && d.result == platform::IDOK) << d.caption;
        EXPECT_TRUE(d.failedSteps.empty()) << d.caption << ": " << d.failedSteps.front();
    }
    // Baseline Fitting & Subtraction of a line between -0.1 V and 0.5 V: OK with "Difference"
    // writes the data minus the baseline into the present data, with "No Action" the display
    // alone shows the baseline beside them.
    void SubtractBaseline(bool intoData)
    {
        host_.QueueDialog(test::BaselineScript("-0.1", "0.5").Check(kIdBaseNoAction + (intoData ? 1 : 0)).Ok());
        doc_->OnBaselineFitting();
        ExpectAnswered();
    }

    // The Data Listing shown on the screen, as rows.
    std::vector<std::string> ScreenListing(CLbDoc& doc)
    {
        std::string text;
        host_.QueueDialog(platform::DialogScript(kDataListDialogId)
                              .Do([&](platform::Dialog& d) { text = d.GetItemText(kIdDataListText); })
                              .Ok());
        doc.OnDataListing();
        return Lines(text);
    }
    // The Data Listing written to a file, as rows.
    std::vector<std::string> FileListing(CLbDoc& doc, const std::string& name)
    {
        doc.m_strListingPath = Path(name);
        EXPECT_EQ(doc.WriteDataListing(1), 1);
        return FileLines(Path(name));
    }
    // A fresh window of the present instrument, with the circuit's file block.
    std::unique_ptr<CLbDoc> FreshWindow()
    {
        auto w = std::make_unique<CLbDoc>();
        EXPECT_TRUE(w->AllocateDataArrays(size_t(g_nDataLength)));
        w->m_nModel = doc_->m_nModel;
        InstallCircuitFileBlock(*w);
        return w;
    }

    platform::ScriptedHost host_;
    fs::path dir_;
    int seconds_ = 0;
};

// Every command that makes or changes a window's data, by every listing writer, against the
// ".bin" saved from the window and the import of its listing.
TEST_F(ListingHeaderTable, EveryWriterListsTheDataAsTheyAre)
{
    const FileWords measuredCv{TECH_CV, false, -1};
    const FileWords simulatedCv{TECH_CV, true, -1};
    const FileWords smoothedSimulation{TECH_CV, true, 0};
    const FileWords measuredSpectrum{TECH_IMP, false, -1};
    const FileWords otherInstrument{TECH_CV, false, -1, kModelNumberWk60};
    ASSERT_NE(doc_->m_nModel, kModelNumberWk60);
    // The instrument the program drives, with its letter ("A" for 1 and so on).
    std::string presentModel = "Instrument Model:  QRX" + std::to_string(doc_->m_nModel);
    if (g_nInstrumentModelExt >= 1 && g_nInstrumentModelExt <= 6) presentModel += char('A' + g_nInstrumentModelExt - 1);
    const std::string kExp = "Data Source:  Experiment", kSim = "Data Source:  Simulation";
    using Lines = std::vector<std::string>;

    // A listing of simulated data for the import row.
    std::string simulatedListing;
    {
        ASSERT_NO_FATAL_FAILURE(Open(simulatedCv));
        simulatedListing = Path("simulated-listing.txt");
        host_.AnswerSaveFile(simulatedListing, 1);
        doc_->OnSave();
        ASSERT_TRUE(fs::exists(simulatedListing));
    }
    const platform::DialogScript smooth(kSmoothDialogId), derivative(kDerivDialogId);
    const platform::DialogScript interpolation = platform::DialogScript(kInsertDialogId).Select(kIdInsertDensity, 0);
    const platform::DialogScript xMath = platform::DialogScript(kMathOpDialogId)
                                             .Check(kIdMathAddition)
                                             .Check(kIdMathArrayX)
                                             .SetText(kIdMathOperand, "0.25");
    struct Row {
        const char* name;
        std::function<void()> make; // the window's data before, then the command
        std::string source;         // the data-source line
        Lines processing;           // the processing lines
        bool fourElectrode = false; // the "4-electrode" line
        bool importable = true;     // the import reads the technique's listing
        // The data were made by another instrument: a listing of a data file (Save As of the
        // text types) names the instrument the program drives, the others the data's.
        bool otherModel = false;
    } const rows[] = {
        {"File > Open of a measured file over simulated data",
         [&] {
             Open(simulatedCv);
             Open(measuredCv);
         },
         kExp,
         {}},
        {"File > Open of a file of another instrument over measured data",
         [&] {
             Open(measuredCv);
             Open(otherInstrument);
         },
         kExp,
         {},
         false,
         true,
         true},
        {"File > Open of a simulated, smoothed file over measured data",
         [&] {
             Open(measuredCv);
             Open(smoothedSimulation);
         },
         kSim,
         {"Data Proc:  Smoothing"}},
        {"text import of a simulation's listing over measured data",
         [&] {
             Open(measuredCv);
             ASSERT_TRUE(doc_->OnOpenDocument(simulatedListing)) << LastMessage();
         },
         kSim,
         {}},
        {"run over simulated data",
         [&] {
             Open(smoothedSimulation);
             RunCv();
         },
         kExp,
         {}},
        {"run in 4-electrode mode",
         [&] {
             Open(simulatedCv);
             g_appSettings.g_bFourElectrode = 1;
             RunCv();
             g_appSettings.g_bFourElectrode = 0;
         },
         kExp,
         {},
         true},
        {"File > Retrieve over simulated data",
         [&] {
             Open(measuredCv);
             g_appSettings.g_bFourElectrode = 1;
             RunCv();
             g_appSettings.g_bFourElectrode = 0;
             doc_->m_bDataSaved = 1; // nothing to ask before the file replaces the run
             Open(smoothedSimulation);
             doc_->OnRetrieve();
             ASSERT_GT(doc_->m_presentParams.m_nPointCount, 10) << LastMessage();
         },
         kExp,
         {},
         true},
        {"sampling scheme run with its Simulation option over measured data",
         [&] {
             Open(measuredCv);
             RunSampling();
         },
         kSim,
         {},
         false,
         false},
        {"File > Retrieve of that sampling scheme run over measured data",
         [&] {
             Open(measuredCv);
             doc_->OnRetrieve();
             ASSERT_GT(doc_->m_presentParams.m_nPointCount, 10) << LastMessage();
         },
         kSim,
         {},
         false,
         false},
        {"CV Simulate over measured data",
         [&] {
             Open(measuredCv);
             SimulateCv();
         },
         kSim,
         {}},
        {"probe approach curve simulated over measured data",
         [&] {
             Open(measuredCv);
             doc_->m_stateHooks.probeApproachSettings = [] { return platform::IDOK; };
             doc_->m_presentParams.m_nTechnique = TECH_PAC;
             doc_->m_presentParams.m_fTipRadius = 5.0f;
             ASSERT_TRUE(SimulateApproachCurve(*doc_));
         },
         kSim,
         {},
         false,
         false}, // the import takes no probe technique
        {"impedance simulation over a measured spectrum",
         [&] {
             Open(measuredSpectrum);
             SimulateCircuit();
         },
         kSim,
         {}},
        {"impedance fit beside a measured spectrum",
         [&] {
             Open(measuredSpectrum);
             FitCircuit();
         },
         // The circuit's result marks the data simulated, a fit beside them fitted as well.
         "Data Source:  Sim_Fit",
         {}},
        {"smoothing with override of simulated data",
         [&] {
             Open(simulatedCv);
             Process(&CLbDoc::OnSmooth, true, smooth);
         },
         kSim,
         {"Data Proc:  Smoothing"}},
        {"smoothing without override of simulated data",
         [&] {
             Open(simulatedCv);
             Process(&CLbDoc::OnSmooth, false, smooth);
         },
         kSim,
         {}},
        {"derivative with override of measured data",
         [&] {
             Open(measuredCv);
             Process(&CLbDoc::OnDerivatives, true, derivative);
         },
         kExp,
         {"Data Proc:  1st Derivative"}},
        {"derivative without override of measured data",
         [&] {
             Open(measuredCv);
             Process(&CLbDoc::OnDerivatives, false, derivative);
         },
         kExp,
         {}},
        {"interpolation with override of measured data",
         [&] {
             Open(measuredCv);
             Process(&CLbDoc::OnInterpolation, true, interpolation);
         },
         kExp,
         {"Data Proc:  Interpolation"}},
        {"X math operation with override of simulated data",
         [&] {
             Open(simulatedCv);
             Process(&CLbDoc::OnMathOperation, true, xMath);
         },
         kSim,
         {"Data Proc:  X Math Operation"}},
        {"X math operation without override of simulated data",
         [&] {
             Open(simulatedCv);
             Process(&CLbDoc::OnMathOperation, false, xMath);
         },
         kSim,
         {}},
        {"baseline subtracted from measured data",
         [&] {
             Open(measuredCv);
             SubtractBaseline(true);
         },
         kExp,
         {}}, // the command leaves the processing history as it is
        {"baseline shown beside measured data",
         [&] {
             Open(measuredCv);
             SubtractBaseline(false);
         },
         kExp,
         {}},
    };
    int k = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string tag = "r" + std::to_string(k++);
        host_.ClearRecords();
        row.make();
        if (::testing::Test::HasFatalFailure()) return;
        for (const auto& box : host_.MessageBoxes()) ADD_FAILURE() << "message: " << box.request.text;

        // The window's own listing, and what its header section says of the data.
        const Lines window = FileListing(*doc_, tag + "-window.txt");
        const Lines above = AboveTheData(window);
        ASSERT_FALSE(above.empty());
        EXPECT_EQ(RowsStarting(above, "Data Source:"), Lines{row.source});
        // Data whose X are stored rather than computed (a run's or a simulation's potentials
        // where they differ from the planned ones) carry the history word of an X operation,
        // which the file keeps for them: the line may stand beside those of the row.
        const std::string xStored = "Data Proc:  X Math Operation";
        const bool xOperation =
            std::find(row.processing.begin(), row.processing.end(), xStored) != row.processing.end();
        Lines processing;
        for (const std::string& r : RowsStarting(HeaderSection(window), "Data Proc:"))
            if (r != xStored || xOperation) processing.push_back(r);
        EXPECT_EQ(processing, row.processing);
        EXPECT_EQ(RowsStarting(HeaderSection(window), "4-electrode"),
                  row.fourElectrode ? Lines{"4-electrode"} : Lines{});

        // Every writer of the window's data lists the same rows above the data.
        EXPECT_EQ(FirstDifference(above, AboveTheData(ScreenListing(*doc_))), "") << "Data Listing on the screen";
        g_appSettings.g_strMacroText = "tsave: " + Path(tag + "-tsave") + "\n";
        EXPECT_EQ(RunMacro(*doc_), 1);
        EXPECT_EQ(FirstDifference(above, AboveTheData(FileLines(Path(tag + "-tsave.txt")))), "") << "tsave";
        // A listing of the data's file: the same, but for the instrument line of data of
        // another instrument, which names the instrument the program drives.
        const auto withoutModel = [&](Lines rows) {
            if (!row.otherModel) return rows;
            for (std::string& r : rows)
                if (r.rfind("Instrument Model:", 0) == 0) r = "(model)";
            return rows;
        };
        const auto asFileListing = [&](Lines rows) {
            if (row.otherModel) EXPECT_EQ(RowsStarting(rows, "Instrument Model:"), Lines{presentModel});
            return withoutModel(rows);
        };
        const Lines aboveInFile = withoutModel(above);
        host_.AnswerSaveFile(Path(tag + "-saved.txt"), 1);
        doc_->OnSave();
        EXPECT_EQ(FirstDifference(aboveInFile, asFileListing(AboveTheData(FileLines(Path(tag + "-saved.txt"))))), "")
            << "Save As text";
        host_.AnswerSaveFile(Path(tag + "-comma.csv"), 2);
        doc_->OnSave();
        EXPECT_EQ(FirstDifference(aboveInFile, asFileListing(AboveTheData(FileLines(Path(tag + "-comma.csv"))))), "")
            << "Save As CSV";
        g_appSettings.g_bSaveTextAsWell = 1;
        host_.AnswerSaveFile(Path(tag + "-well.bin"), 0);
        doc_->OnSave();
        g_appSettings.g_bSaveTextAsWell = 0;
        EXPECT_EQ(FirstDifference(above, AboveTheData(FileLines(Path(tag + "-well.txt")))), "")
            << "Save Text File As Well";
        for (const auto& box : host_.MessageBoxes()) ADD_FAILURE() << "message: " << box.request.text;

        // The ".bin" saved beside the text, opened again, lists the same.
        const auto reopened = FreshWindow();
        ASSERT_TRUE(reopened->OnOpenDocument(Path(tag + "-saved.bin"))) << LastMessage();
        EXPECT_EQ(FirstDifference(above, AboveTheData(FileListing(*reopened, tag + "-reopened.txt"))), "")
            << "the saved .bin opened again";
        // The listing imported and listed again gives its header section back.
        if (!row.importable) continue;
        const auto imported = FreshWindow();
        ASSERT_TRUE(imported->OnOpenDocument(Path(tag + "-saved.txt"))) << LastMessage();
        EXPECT_EQ(FirstDifference(withoutModel(HeaderSection(window)),
                                  asFileListing(HeaderSection(FileListing(*imported, tag + "-imported.txt")))),
                  "")
            << "the listing imported";
    }
}

// The import takes the "4-electrode" line for the data's electrodes, and a header or a note that
// names them for the text it is.
TEST_F(ListingHeaderTable, OnlyTheListingsOwnLineSaysFourElectrodes)
{
    ASSERT_NO_FATAL_FAILURE(Open(FileWords{}));
    for (const bool four : {false, true}) {
        SCOPED_TRACE(four);
        ParamSet& p = doc_->m_presentParams;
        p.m_bFourElectrode = four ? 1 : 0;
        p.m_strHeader = "4-electrode";
        p.m_strNote = "4-electrode";
        const std::string text = Path(four ? "four.txt" : "three.txt");
        host_.AnswerSaveFile(text, 1);
        doc_->OnSave();
        const auto imported = FreshWindow();
        ASSERT_TRUE(imported->OnOpenDocument(text)) << LastMessage();
        EXPECT_EQ(imported->m_presentParams.m_bFourElectrode, four ? 1 : 0);
        EXPECT_EQ(imported->m_presentParams.m_strHeader, "4-electrode");
        EXPECT_EQ(imported->m_presentParams.m_strNote, "4-electrode");
    }
}

} // namespace
} // namespace qrx
