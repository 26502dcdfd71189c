// File > Open (and the command line and the recent-file list), then File > Save As, in the
// running program (scripted host): the saved file holds what the opened one held. The
// circuit of simulated or fitted impedance data, extra points beside a second curve, the
// primary-signal option word and the computed X values of a second curve are checked with
// small fixtures; data files that the program writes for every technique come back the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/app_fixture.h"
#include "app/cv_file_fixture.h"
#include "app/lb_app.h"
#include "app/main_frame.h"
#include "commands/command_ids.h"
#include "document/config_file.h"
#include "document/new_data_set.h"
#include "files/bin_fixture.h"
#include "files/data_file_rec.h"
#include "platform/scripted/scripted_host.h"
#include "techniques/technique_catalogue.h"

namespace qrx {
namespace {

namespace fs = std::filesystem;

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// The fields in which two data files differ, by name ("" when the files are equal byte for
// byte): what a failure reports, and what the round trips compare with the fields they
// name.
std::string FieldDifferences(const std::string& pathA, const std::string& pathB)
{
    std::ifstream ia(pathA, std::ios::binary), ib(pathB, std::ios::binary);
    const std::string bytesA{std::istreambuf_iterator<char>(ia), {}};
    const std::string bytesB{std::istreambuf_iterator<char>(ib), {}};
    if (bytesA == bytesB) return "";
    const auto a = test::ReadDataFile(pathA);
    const auto b = test::ReadDataFile(pathB);
    if (!a || !b) return "unreadable";
    std::string out;
    for (size_t k = 0; k < a->m_opt.size(); ++k)
        if (a->m_opt[k] != b->m_opt[k]) out += " opt" + std::to_string(k);
    for (size_t k = 0; k < a->m_hdr.size(); ++k)
        if (a->m_hdr[k] != b->m_hdr[k]) out += " hdr" + std::to_string(k);
    for (size_t k = 0; k < a->m_par.size(); ++k)
        if (std::memcmp(&a->m_par[k], &b->m_par[k], sizeof(float)) != 0) out += " par" + std::to_string(k);
    if (a->m_segEnd != b->m_segEnd) out += " segEnd";
    if (a->m_stepE != b->m_stepE || a->m_stepT != b->m_stepT) out += " steps";
    if (a->m_sweepFrom != b->m_sweepFrom || a->m_sweepTo != b->m_sweepTo || a->m_sweepAux != b->m_sweepAux)
        out += " sweeps";
    if (a->m_nRows != b->m_nRows || a->m_rowText != b->m_rowText || a->m_rowA != b->m_rowA) out += " rows";
    if (a->m_strListA != b->m_strListA || a->m_strListB != b->m_strListB) out += " lists";
    if (a->m_strTechAbbrev != b->m_strTechAbbrev || a->m_strTechName != b->m_strTechName ||
        a->m_strHeader != b->m_strHeader || a->m_strNote != b->m_strNote || a->m_strText1 != b->m_strText1 ||
        a->m_strText2 != b->m_strText2 || a->m_strText3 != b->m_strText3 || a->m_strText4 != b->m_strText4 ||
        a->m_strText5 != b->m_strText5 || a->m_strRefElectrode != b->m_strRefElectrode)
        out += " texts";
    if (a->m_nElementWord != b->m_nElementWord || a->m_nWires != b->m_nWires || a->m_elements != b->m_elements ||
        a->m_wires != b->m_wires)
        out += " circuit";
    if (out.empty() || bytesA.size() != bytesB.size()) out += " points(" + std::to_string(bytesA.size()) + "/" +
                                                              std::to_string(bytesB.size()) + " bytes)";
    return out;
}

class FileRoundTripApp : public test::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        host_.Install();
    }
    void TearDown() override
    {
        app_.reset();
        ShellTest::TearDown();
    }
    void Start(std::vector<std::string> args = {})
    {
        app_.reset();
        app_ = std::make_unique<CLbApp>();
        ASSERT_TRUE(app_->InitInstance(args));
    }
    platform::MainFrame& Frame() { return app_->MainFrame()->Frame(); }
    int32_t Model() const { return CLbDoc().m_nModel; }

    // File > Open of `path`; the active document afterwards.
    CLbDoc* OpenFromMenu(const std::string& path)
    {
        host_.AnswerOpenFile({path}, 0);
        Frame().ExecuteCommand(ID_FILE_OPEN);
        return app_->GetActiveLbDoc();
    }

    // The three ways into CLbApp::OpenDocumentFile, each in a newly started program.
    enum class Way { Menu, CommandLine, RecentList };
    CLbDoc* OpenThe(Way way, const std::string& path)
    {
        switch (way) {
        case Way::Menu: Start(); return OpenFromMenu(path);
        case Way::CommandLine: Start({path}); return app_->GetActiveLbDoc();
        case Way::RecentList: {
            // Opened once and closed: the file is in the list, and no window shows it.
            Start();
            CLbDoc* first = OpenFromMenu(path);
            if (!first || !app_->CloseDocumentWindow(first)) return nullptr;
            const auto& files = app_->RecentFiles().Files();
            const auto at = std::find(files.begin(), files.end(), path);
            if (at == files.end()) return nullptr;
            Frame().ExecuteCommand(ID_FILE_MRU_FILE1 + int(at - files.begin()));
            return app_->GetActiveLbDoc();
        }
        }
        return nullptr;
    }
    static const char* Name(Way way)
    {
        return way == Way::Menu ? "File > Open" : way == Way::CommandLine ? "command line" : "recent-file list";
    }

    // File > Save As of the active document to `path`; true when the document was saved.
    bool SaveActiveAs(const std::string& path)
    {
        host_.AnswerSaveFile(path, 0);
        Frame().ExecuteCommand(ID_FILE_SAVE_AS);
        CLbDoc* doc = app_->GetActiveLbDoc();
        return doc && doc->m_bDataSaved == 1 && fs::exists(path);
    }

    platform::ScriptedHost host_;
    std::unique_ptr<CLbApp> app_;
};

// ---------------------------------------------------------------- the circuit

// Simulated (opt 4) or fitted (opt 5) impedance data over 1000 .. 1 Hz, one point per decade,
// with a resistor R1 wired between the two terminals.
struct ImpedanceFixture {
    CDataFileRec rec{4096};

    explicit ImpedanceFixture(int sourceOpt, int32_t model)
    {
        rec.m_hdr[0] = 14;
        rec.m_hdr[1] = model;
        rec.m_hdr[4] = DATA_FILE_ID;
        rec.m_opt[2] = sourceOpt == 5 ? 1 : 0;
        rec.m_opt[sourceOpt] = 1;
        rec.m_strTechAbbrev = "IMP";
        rec.m_strTechName = "A.C. Impedance";
        const int n = 4;
        rec.m_hdr[38] = n;
        rec.m_par[36] = 1.0f;
        rec.m_par[37] = 1000.0f;
        rec.m_par[38] = 1.0f;
        const int curves = sourceOpt == 5 ? 4 : 2;
        for (int c = 0; c < curves; ++c)
            for (int i = 0; i < n; ++i) {
                rec.m_pDataX[size_t(c * n + i)] = 1000.0f / std::pow(10.0f, float(i));
                rec.m_pDataY[size_t(c * n + i)] = c % 2 ? -5.0f * float(i + 1) : 100.0f + float(i + c);
            }

        rec.m_nElementWord = 3;
        rec.m_nWires = 2;
        auto terminal = [](ImpElementRecord& e, int x, bool left) {
            e = ImpElementRecord{};
            e.x = x;
            e.y = 5000;
            e.paramCount = 1;
            e.freeCount = 1;
            e.lower[0] = 1e20f;
            e.upper[0] = 1e-20f;
            if (left) {
                e.rightCount = 1;
                e.right[1] = -3; // the left end of R1
            } else {
                e.leftCount = 1;
                e.left[1] = 3; // the right end of R1
            }
        };
        terminal(rec.m_elements[1], 300, true);
        terminal(rec.m_elements[2], 9600, false);
        ImpElementRecord& r = rec.m_elements[3];
        std::memcpy(r.name.data(), "R1", 2);
        r.type = 1;
        r.x = 4800;
        r.y = 5000;
        r.paramCount = 1;
        r.freeCount = 1;
        r.param[0] = 98.5f;
        r.lower[0] = 1e-3f;
        r.upper[0] = 1e6f;
        r.leftCount = 1;
        r.left[1] = 1;
        r.rightCount = 1;
        r.right[1] = -2;
        rec.m_wires[1].from = 1;
        rec.m_wires[1].to = -3;
        rec.m_wires[1].pointCount = 1;
        rec.m_wires[1].points = {700, 5000, 2500, 5000};
        rec.m_wires[2].from = 3;
        rec.m_wires[2].to = -2;
        rec.m_wires[2].pointCount = 0;
    }
};

// A simulated or fitted impedance file opened in any of the three ways and saved again keeps
// its circuit: counts, element and wire records as they were written.
TEST_F(FileRoundTripApp, AnOpenedImpedanceFileKeepsItsCircuit)
{
    const int32_t model = Model();
    for (int source : {4, 5}) {
        ImpedanceFixture fixture(source, model);
        const std::string path = Path("imp" + std::to_string(source) + ".bin");
        ASSERT_EQ(fixture.rec.SaveByName(path), 1);
        for (Way way : {Way::Menu, Way::CommandLine, Way::RecentList}) {
            SCOPED_TRACE(std::string(source == 4 ? "simulated, " : "fitted, ") + Name(way));
            host_.ClearRecords();
            CLbDoc* doc = OpenThe(way, path);
            ASSERT_NE(doc, nullptr);
            ASSERT_EQ(doc->m_strOpenPath, path) << host_.LastMessageText();
            const std::string saved = Path("saved.bin");
            ASSERT_TRUE(SaveActiveAs(saved)) << host_.LastMessageText();
            EXPECT_TRUE(host_.MessageBoxes().empty()) << host_.LastMessageText();

            const auto back = test::ReadDataFile(saved);
            ASSERT_TRUE(back);
            EXPECT_EQ(back->m_nElementWord, 3);
            EXPECT_EQ(back->m_nWires, 2);
            for (int k = 1; k <= 3; ++k) EXPECT_TRUE(back->m_elements[size_t(k)] == fixture.rec.m_elements[size_t(k)]) << k;
            for (int w = 1; w <= 2; ++w) EXPECT_TRUE(back->m_wires[size_t(w)] == fixture.rec.m_wires[size_t(w)]) << w;
            EXPECT_EQ(std::string(back->m_elements[3].name.data()), "R1");
            EXPECT_EQ(back->m_elements[3].param[0], 98.5f);
            fs::remove(saved);
        }
    }
}

// Element records are made whole on opening: a parameter count of 0 becomes 1 for the types
// below 5 (the two terminals too), 2 for type 5 and 3 above it; an eleventh name character
// 'T' fixes the first parameter and costs one free parameter; the eleventh character is
// cleared whatever it is.
TEST_F(FileRoundTripApp, OpenedCircuitElementsAreMadeWhole)
{
    ImpedanceFixture fixture(5, Model());
    CDataFileRec& rec = fixture.rec;
    rec.m_elements[1].paramCount = rec.m_elements[1].freeCount = 0;
    rec.m_elements[2].paramCount = rec.m_elements[2].freeCount = 0;
    rec.m_elements[3].name[10] = 'X'; // not a mark: only cleared
    // Further elements off the wiring, one per rule.
    struct Extra {
        int32_t type;
        char mark;
        int32_t params, free, fixed0;
    } const extras[] = {
        {4, 'T', 1, 0, 1}, // Warburg-like, one parameter, marked fixed
        {5, 0, 2, 2, 0},   // type 5: two
        {7, 'T', 3, 2, 1}, // above 5: three, one of them fixed
    };
    int32_t k = 4;
    for (const Extra& e : extras) {
        ImpElementRecord& r = rec.m_elements[size_t(k)];
        r = ImpElementRecord{};
        r.name = {'E', char('0' + k)};
        r.name[10] = e.mark;
        r.type = e.type;
        r.x = 1000 * k;
        r.y = 7000;
        ++k;
    }
    rec.m_nElementWord = k - 1;
    const std::string path = Path("elements.bin");
    ASSERT_EQ(rec.SaveByName(path), 1);

    ASSERT_NE(OpenThe(Way::Menu, path), nullptr);
    ASSERT_TRUE(SaveActiveAs(Path("saved.bin"))) << host_.LastMessageText();
    const auto back = test::ReadDataFile(Path("saved.bin"));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->m_nElementWord, k - 1);
    for (int t = 1; t <= 2; ++t) {
        SCOPED_TRACE("terminal " + std::to_string(t));
        EXPECT_EQ(back->m_elements[size_t(t)].paramCount, 1);
        EXPECT_EQ(back->m_elements[size_t(t)].freeCount, 1);
    }
    EXPECT_EQ(back->m_elements[3].name[10], 0);
    EXPECT_EQ(back->m_elements[3].paramCount, 1);
    for (size_t i = 0; i < std::size(extras); ++i) {
        SCOPED_TRACE("element " + std::to_string(4 + i));
        const ImpElementRecord& r = back->m_elements[4 + i];
        EXPECT_EQ(r.name[10], 0);
        EXPECT_EQ(r.paramCount, extras[i].params);
        EXPECT_EQ(r.freeCount, extras[i].free);
        EXPECT_EQ(r.fixed[0], extras[i].fixed0);
    }
}

// ---------------------------------------------------------------- extra points

// A chronopotentiogram (technique 15, version 28) without its primary signal (option 37
// clear), with a second signal selected (option 36, 54 or 57) and two extra points (option
// 55): the file stores no point values, only the extra points 1000 and 1001.
std::string PotentiogramWithoutPrimarySignal(int secondSignalOpt)
{
    test::OldVersionBin f;
    f.texts = {"CP", "Chronopotentiometry"};
    f.hdr[0] = 15;
    f.hdr[38] = 4;
    f.hdr[39] = 2;
    f.opt[2] = 1;
    f.opt[37] = 0;
    f.opt[55] = 1;
    f.opt[secondSignalOpt] = 1;
    f.par[12] = 0.1f;
    f.par[13] = 0.5f;
    f.points = {1000.0f, 1001.0f};
    return f.Build();
}

// Opened and saved again, such a file keeps option 37 clear and its extra points: the saved
// file has no first curve of zeros and no second curve made of the extra points.
TEST_F(FileRoundTripApp, AFileWithoutThePrimarySignalKeepsItAndItsExtraPoints)
{
    Start();
    for (int opt : {36, 54, 57}) {
        SCOPED_TRACE("option " + std::to_string(opt));
        const std::string path = Path("cp" + std::to_string(opt) + ".bin");
        const std::string saved = Path("cp" + std::to_string(opt) + "-saved.bin");
        const std::string bytes = PotentiogramWithoutPrimarySignal(opt);
        WriteBytes(path, bytes);
        test::Normalise(path, Model());
        host_.ClearRecords();
        CLbDoc* doc = OpenFromMenu(path);
        ASSERT_NE(doc, nullptr);
        ASSERT_EQ(doc->m_strOpenPath, path) << host_.LastMessageText();
        ASSERT_TRUE(SaveActiveAs(saved)) << host_.LastMessageText();

        std::ifstream in(saved, std::ios::binary);
        const std::string written{std::istreambuf_iterator<char>(in), {}};
        // The same layout: as long as the opened file, ending in the two extra points.
        ASSERT_EQ(written.size(), bytes.size()) << FieldDifferences(path, saved);
        EXPECT_EQ(written.substr(written.size() - 8), bytes.substr(bytes.size() - 8));
        EXPECT_EQ(FieldDifferences(path, saved), "");
        const auto back = test::ReadDataFile(saved);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->m_opt[37], 0);
        EXPECT_EQ(back->m_hdr[39], 2);
    }
}

// Technique 15 with a second signal: the X values of the second curve are computed like the
// first (the sample interval, here negative, from 0); the times of the extra points (their
// step from 0) are kept apart and overwrite no X value of the second curve.
TEST_F(FileRoundTripApp, ComputedExtraTimesLeaveTheSecondCurvesXValues)
{
    struct Case {
        const char* name;
        std::vector<int> options;
        int extra;
    } const cases[] = {
        {"second signal, one extra point", {36}, 1},
        {"auxiliary and QCM signals, three extra points", {54, 57}, 3},
        {"second signal, stored extra points", {36, 55}, 2},
    };
    Start();
    const int n = 12;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::OldVersionBin f;
        f.texts = {"CP", "Chronopotentiometry"};
        f.hdr[0] = 15;
        f.hdr[38] = n;
        f.hdr[39] = c.extra;
        f.opt[2] = 1;
        bool stored = false;
        for (int o : c.options) {
            f.opt[o] = 1;
            stored |= o == 55;
        }
        f.par[12] = -0.3f; // Sample Interval
        f.par[13] = 0.2f;  // time step of the extra points
        for (int i = 0; i < n; ++i) {
            f.points.push_back(float(i));       // Y0
            f.points.push_back(-float(i + 1)); // Y1
        }
        for (int j = 0; stored && j < c.extra; ++j) f.points.push_back(500.0f + float(j));
        const std::string path = Path(std::string("cpx") + std::to_string(&c - cases) + ".bin");
        WriteBytes(path, f.Build());
        // As a save writes it: the reader's defaults in the fields the fixture leaves 0.
        test::Normalise(path, Model());
        host_.ClearRecords();
        CLbDoc* doc = OpenFromMenu(path);
        ASSERT_NE(doc, nullptr);
        ASSERT_EQ(doc->m_strOpenPath, path) << host_.LastMessageText();
        for (int i = 0; i < n; ++i) {
            // Point i lies i + 1 intervals from the start.
            const float v = float(double(i + 1) * double(-0.3f));
            ASSERT_EQ(doc->m_pXRaw[size_t(i)], v) << i;
            ASSERT_EQ(doc->m_pXRaw[size_t(n + i)], v) << "second curve, point " << i;
        }
        EXPECT_EQ(doc->m_pYRaw[size_t(n)], -1.0f);
        ASSERT_EQ(doc->m_extraApart.x.size(), size_t(c.extra));
        for (int j = 0; j < c.extra; ++j)
            EXPECT_EQ(doc->m_extraApart.x[size_t(j)], float(double(j + 1) * double(0.2f))) << j;
        if (stored) {
            EXPECT_EQ(doc->m_extraApart.y, (std::vector<float>{500.0f, 501.0f}));
        }
        // Saved again: the file is the one opened.
        const std::string saved = Path("cpx-saved.bin");
        ASSERT_TRUE(SaveActiveAs(saved));
        EXPECT_EQ(FieldDifferences(path, saved), "");
        fs::remove(saved);
    }
}

// ---------------------------------------------------------------- every technique

// What a data set may carry beside its points; each applies to the present set (and the
// document) of any technique, where the technique's layout gives it a meaning or not.
struct Variant {
    const char* name;
    void (*apply)(ParamSet& p, CLbDoc& doc);
};

const Variant kPlain{"plain", [](ParamSet&, CLbDoc&) {}};
const Variant kVariants[] = {
    kPlain,
    {"second signal", [](ParamSet& p, CLbDoc&) { p.m_bSecondChannel = 1; }},
    {"auxiliary signal", [](ParamSet& p, CLbDoc&) { p.m_bAuxSignal = 1; }},
    {"QCM signal and third signal",
     [](ParamSet& p, CLbDoc&) {
         p.m_bQcm = 1;
         p.m_bQcmResistance = 1;
     }},
    {"X values stored (X math)", [](ParamSet& p, CLbDoc&) { p.m_bProcessed[24 - 8] = 1; }},
    {"X values stored on request", [](ParamSet& p, CLbDoc&) { p.m_bUnsegmented = 1; }},
    {"Fourier spectrum", [](ParamSet& p, CLbDoc&) { p.m_bProcessed[23 - 8] = 1; }},
    {"simulated",
     [](ParamSet& p, CLbDoc&) {
         p.m_bSourceExperiment = 0;
         p.m_bSourceSimulation = 1;
     }},
    {"fitted", [](ParamSet& p, CLbDoc&) { p.m_bSourceFit = 1; }},
    {"extra points",
     [](ParamSet& p, CLbDoc&) {
         p.m_bExtraData = 1;
         p.m_nExtraPoints = 3;
     }},
    {"second signal and extra points",
     [](ParamSet& p, CLbDoc&) {
         p.m_bSecondChannel = 1;
         p.m_bExtraData = 1;
         p.m_nExtraPoints = 2;
     }},
    {"technique curve selectors",
     [](ParamSet& p, CLbDoc&) {
         p.m_bDpaDual = 1;
         p.m_bDdpaFull = 1;
         p.m_nEcnMode = 2;
         p.m_nSecmMode = 3;
         p.m_fSegScanRate[1] = p.m_fSegScanRate[3] = 0.1f;
     }},
};

// The data set of technique `t` as the program keeps it after a run: the technique's names,
// the values of a new experiment, `n` points of every curve the arrays can hold (and the
// extra points behind them), shown once before it is saved.
void MakeDataSet(CLbDoc& doc, int t, const Variant& v, int n)
{
    ParamSet& p = doc.m_presentParams;
    // A fresh set: no flag of the case before (a source, a signal) carries over.
    p = ParamSet();
    p.m_nTechnique = t;
    doc.ResetData();
    CTechName name;
    name.m_nId = t;
    name.Describe();
    p.m_strTechAbbrev = name.m_strAbbrev;
    p.m_strTechName = name.m_strName;
    p.m_strHeader = "round trip";
    p.m_strNote = v.name;
    p.m_bSourceExperiment = 1;
    p.m_bElectrodeOn[0] = 1;
    p.m_nPointCount = n;
    p.m_nPointsPerSegment = n / 2;
    p.m_fInitE = -0.2f;
    p.m_fFinalE = 0.4f;
    p.m_fHighE = 0.4f;
    p.m_fLowE = -0.2f;
    p.m_fInitPN = 1.0f;
    p.m_fSampleInterval = 0.01f;
    p.m_fIncrE = 0.004f;
    // The impedance frequencies below fall from 1e4 Hz with their first decade 9 points on:
    // the range and the points per decade that an opened file is fitted to.
    p.m_fLowFreq = 1.0f;
    p.m_fHighFreq = 1e4f;
    p.m_fImpValue = 9.0f;
    v.apply(p, doc);
    const size_t used = size_t(6 * n + std::max(p.m_nExtraPoints, 0));
    for (size_t i = 0; i < used; ++i) {
        const float f = float(i);
        doc.m_pXRaw[i] = t == TECH_IMP || t == TECH_IMPT || t == TECH_IMPE ? 1e4f / (1.0f + f) : 0.01f * (f + 1.0f);
        doc.m_pYRaw[i] = 1e-6f * std::sin(0.37f * f) + 1e-7f;
        doc.m_pY2Raw[i] = 3.0f + 0.5f * f;
    }
    if (t == TECH_ICHRG) {
        doc.m_pWRaw.assign(size_t(n + std::max(p.m_nExtraPoints, 0)), 0.0f);
        for (size_t i = 0; i < doc.m_pWRaw.size(); ++i) doc.m_pWRaw[i] = 100.0f + float(i);
    }
    doc.CommitSetupToData();
    doc.PrepareDisplayData();
    doc.m_bDataSaved = 0;
}

// Techniques that the configured instrument's chooser refuses: a file of theirs does not
// open (file error 5).
bool Openable(int t) { return IsSelectableTechnique(t) != 0; }

// Every technique's data set written by the program (Save As of the present data), opened
// with File > Open and saved again: the same file, byte for byte. The set below runs in CI;
// QRX_ROUND_TRIP_SWEEP=1 runs every variant with every technique.
TEST_F(FileRoundTripApp, FilesTheProgramWritesComeBackUnchanged)
{
    const bool sweep = std::getenv("QRX_ROUND_TRIP_SWEEP") && *std::getenv("QRX_ROUND_TRIP_SWEEP") == '1';
    struct Case {
        int technique;
        const Variant* variant;
    };
    std::vector<Case> cases;
    for (int t = TECH_FIRST; t <= TECH_LAST; ++t) {
        if (!Openable(t)) continue;
        if (sweep) {
            for (const Variant& v : kVariants) cases.push_back({t, &v});
        } else {
            cases.push_back({t, &kPlain});
        }
    }
    if (!sweep) {
        cases.push_back({TECH_CV, &kVariants[1]});  // second signal
        cases.push_back({TECH_CV, &kVariants[3]});  // third signal
        cases.push_back({TECH_CV, &kVariants[5]});  // X values stored
        cases.push_back({TECH_IT, &kVariants[6]});  // Fourier spectrum
        cases.push_back({TECH_CP, &kVariants[9]});  // extra points behind the first curve
        cases.push_back({TECH_CP, &kVariants[10]}); // extra points apart from the second curve
        cases.push_back({TECH_CA, &kVariants[4]});  // X values stored
        cases.push_back({TECH_ACV, &kVariants[1]}); // second signal
    }

    Start();
    CLbDoc* base = app_->GetActiveLbDoc();
    ASSERT_NE(base, nullptr);
    const int n = 24;
    for (const Case& c : cases) {
        const std::string label = std::to_string(c.technique) + " " + c.variant->name;
        SCOPED_TRACE(label);
        MakeDataSet(*base, c.technique, *c.variant, n);
        const std::string written = Path("written.bin");
        const std::string again = Path("again.bin");
        host_.ClearRecords();
        // Written as a run's automatic save writes it; the window then stands for the file, so
        // it forgets it again: Open makes a window of its own for the file instead of showing
        // this one.
        base->m_nSaveMode = 1;
        base->m_strAutoSavePath = written;
        const bool saved = base->SaveDataFile();
        base->m_nSaveMode = 0;
        ASSERT_TRUE(saved) << host_.LastMessageText();
        ForgetDataFile(*base);

        CLbDoc* opened = OpenFromMenu(written);
        ASSERT_NE(opened, base) << host_.LastMessageText();
        ASSERT_TRUE(opened);
        if (fs::exists(again)) host_.AnswerMessageBox(platform::MbResult::Yes);
        ASSERT_TRUE(SaveActiveAs(again)) << host_.LastMessageText();
        // What the reader recomputes on opening: the X values of techniques 40 and 41, which
        // their layouts store and the reader computes anew from the parameters, and the
        // element records of the circuit that a simulated or fitted impedance file stores,
        // which are made whole (the default records of data without a circuit of their own
        // included), and the X values of a data set that stores them on request (option word
        // 61) of a technique other than CV and SCV: the reader clears the word and computes them.
        // Those of techniques 40 and 41 stand only in a file with X values changed by X math or
        // with a Fourier spectrum.
        const bool recomputed = ((c.technique == TECH_LVDT || c.technique == TECH_FTACV) && c.variant != &kVariants[4] &&
                                 c.variant != &kVariants[6]) ||
                                (c.technique == TECH_IMP && (c.variant == &kVariants[7] || c.variant == &kVariants[8])) ||
                                (c.variant == &kVariants[5] && c.technique != TECH_CV && c.technique != TECH_SCV);
        if (!recomputed) {
            EXPECT_EQ(FieldDifferences(written, again), "");
        }
        ASSERT_TRUE(app_->CloseDocumentWindow(opened));
        ASSERT_EQ(app_->GetActiveLbDoc(), base);
    }
}

// ---------------------------------------------------------------- the configuration file

// The configuration file that the program writes stores its empty texts in their own form,
// the length 0 alone; a file with a text that starts with a zero character is read, written
// and read again to the same bytes.
TEST_F(FileRoundTripApp, TheConfigurationFileStoresEmptyTextsWithNoCharacters)
{
    const std::string cfg = Path("qrx.cfg");
    Start();
    app_.reset();
    std::ifstream in(cfg, std::ios::binary);
    const std::string fresh{std::istreambuf_iterator<char>(in), {}};
    // The mechanism, reference electrode and upload path texts are the last three texts
    // before the font styles; a fresh program has all three empty.
    ASSERT_GT(fresh.size(), kCfgFontStyleBytes + 12);
    EXPECT_EQ(fresh.substr(fresh.size() - kCfgFontStyleBytes - 12, 12), std::string(12, '\0'));

    const fs::path finding = fs::path(std::getenv("QRX_SOURCE_DIR")) / "fuzz/config_file/corpus/rewrite_unstable.cfg";
    ASSERT_TRUE(fs::exists(finding));
    fs::copy_file(finding, cfg, fs::copy_options::overwrite_existing);
    auto startAndClose = [&] {
        g_appSettings = CAppSettings();
        Start();
        app_.reset();
        std::ifstream file(cfg, std::ios::binary);
        return std::string{std::istreambuf_iterator<char>(file), {}};
    };
    const std::string first = startAndClose();
    const std::string second = startAndClose();
    EXPECT_TRUE(first == second);
    // Written back, it reads and writes again the same.
    CAppSettings app;
    DocConfigValues doc;
    ASSERT_EQ(ReadConfigBytes(first, app, doc), CfgReadResult::Read);
    EXPECT_TRUE(WriteConfigBytes(app, doc) == first);
}

} // namespace
} // namespace qrx
