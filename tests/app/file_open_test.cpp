// File > Open in the running program (scripted host): ".bin" files of several techniques and
// data versions become the present data, are prepared for display and drawn; Save writes
// back what was opened; files that cannot be read are reported and change nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "app/app_fixture.h"
#include "app/cv_file_fixture.h"
#include "app/lb_app.h"
#include "app/main_frame.h"
#include "commands/command_ids.h"
#include "files/bin_fixture.h"
#include "files/data_file_doc.h"
#include "files/data_file_rec.h"
#include "platform/gfx/recording_view_surface.h"
#include "platform/paths/paths.h"
#include "platform/scripted/scripted_host.h"
#include "view/plot/lb_view.h"

namespace qrx {
namespace {

namespace fs = std::filesystem;

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// The header entries, texts and points in which two data files differ (a failure's detail).
std::string RecordDifferences(const std::string& a, const std::string& b)
{
    CDataFileRec ra, rb;
    for (auto [rec, path] : {std::pair{&ra, a}, std::pair{&rb, b}}) {
        rec->m_bLoading = 1;
        rec->m_hdr[4] = DATA_FILE_ID;
        rec->m_strPath = path;
        if (!rec->OpenByName()) return "unreadable " + path;
    }
    std::string out;
    for (size_t k = 0; k < ra.m_opt.size(); ++k)
        if (ra.m_opt[k] != rb.m_opt[k]) out += " opt" + std::to_string(k);
    for (size_t k = 0; k < ra.m_hdr.size(); ++k)
        if (ra.m_hdr[k] != rb.m_hdr[k]) out += " hdr" + std::to_string(k);
    for (size_t k = 0; k < ra.m_par.size(); ++k)
        if (!(ra.m_par[k] == rb.m_par[k])) out += " par" + std::to_string(k);
    if (ra.m_segEnd != rb.m_segEnd) out += " segEnd";
    if (ra.m_stepE != rb.m_stepE || ra.m_stepT != rb.m_stepT) out += " steps";
    if (ra.m_sweepFrom != rb.m_sweepFrom || ra.m_sweepTo != rb.m_sweepTo || ra.m_sweepAux != rb.m_sweepAux)
        out += " sweeps";
    if (ra.m_nRows != rb.m_nRows || ra.m_rowText != rb.m_rowText || ra.m_rowA != rb.m_rowA) out += " rows";
    if (ra.m_strListA != rb.m_strListA || ra.m_strListB != rb.m_strListB) out += " lists";
    if (ra.m_strTechAbbrev != rb.m_strTechAbbrev || ra.m_strTechName != rb.m_strTechName ||
        ra.m_strText5 != rb.m_strText5)
        out += " names";
    if (ra.m_strHeader != rb.m_strHeader || ra.m_strNote != rb.m_strNote || ra.m_strText1 != rb.m_strText1 ||
        ra.m_strText2 != rb.m_strText2 || ra.m_strText3 != rb.m_strText3 || ra.m_strText4 != rb.m_strText4 ||
        ra.m_strRefElectrode != rb.m_strRefElectrode)
        out += " texts";
    for (int i = 0; i < ra.m_hdr[38]; ++i)
        if (ra.m_pDataX[size_t(i)] != rb.m_pDataX[size_t(i)] || ra.m_pDataY[size_t(i)] != rb.m_pDataY[size_t(i)]) {
            out += " point" + std::to_string(i);
            break;
        }
    return out.empty() ? " (same fields; other bytes)" : out;
}

class FileOpenApp : public test::ShellTest {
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
        app_ = std::make_unique<CLbApp>();
        ASSERT_TRUE(app_->InitInstance(args));
        host_.ClearRecords();
    }
    platform::MainFrame& Frame() { return app_->MainFrame()->Frame(); }

    CLbDoc* Open(const std::string& path)
    {
        host_.AnswerOpenFile({path}, 3);
        Frame().ExecuteCommand(ID_FILE_OPEN);
        return app_->GetActiveLbDoc();
    }

    // Paints the active view on a recording surface; the points handed to the curve.
    int DrawnCurvePoints(int& curveLines)
    {
        auto* view = dynamic_cast<CLbView*>(Frame().Router().Chain().front());
        if (!view) return -1;
        platform::RecordingViewSurface surface({700, 500});
        view->Attach(&surface);
        for (int i = 0; i < 3 && !view->m_lastPaint.drewPlot; ++i) surface.Paint();
        curveLines = 0;
        for (const platform::GfxRecord& r : surface.Recorder().Records())
            if (r.kind == platform::GfxRecord::Kind::Polyline && r.state.pen.color == g_appSettings.g_clrCurve[0])
                ++curveLines;
        const int points = view->m_lastPaint.drewPlot ? view->m_lastPaint.curvePoints : 0;
        view->Attach(nullptr);
        return points;
    }

    platform::ScriptedHost host_;
    std::unique_ptr<CLbApp> app_;
};

TEST_F(FileOpenApp, FilesOfSeveralTechniquesAndVersionsBecomeThePresentDataAndAreDrawn)
{
    Start();
    const int model = app_->GetActiveLbDoc()->m_nModel;

    test::WriteCurrentCv(Path("cv28.bin"), 300, model);

    // A first-version CV: the reader computes its triangular sweep.
    test::OldVersionBin v1;
    v1.version = 1;
    v1.texts = {"CV", "Cyclic", "old header", "note", "t1", "t3"};
    v1.hdr[0] = 0;
    v1.hdr[38] = 40;
    v1.par[4] = 0.5f;  // high E
    v1.par[5] = -0.5f; // low E
    v1.par[9] = 1;
    v1.par[10] = 2;
    v1.par[12] = 0.05f;
    v1.par[15] = 1e-6f;
    for (int i = 0; i < 40; ++i) v1.points.push_back(float(i % 20));
    WriteBytes(Path("cv1.bin"), v1.Build());

    struct Case {
        const char* file;
        int technique;
        int points;
        const char* header;
    } cases[] = {
        {"cv28.bin", 0, 300, "opened header"},
        {"cv1.bin", 0, 40, "old header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        CLbDoc* doc = Open(Path(c.file));
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(Frame().ActiveChild()->Title(), c.file);
        EXPECT_EQ(doc->m_strDataFileName, c.file);
        EXPECT_EQ(doc->m_strOpenPath, Path(c.file));
        EXPECT_EQ(g_strCurrentDataFile, Path(c.file));
        EXPECT_EQ(g_appSettings.g_strDataFolder, fs::path(Path(c.file)).parent_path().string());
        // The present set and arrays hold the file; the display shows more than one point.
        EXPECT_EQ(doc->m_presentParams.m_nTechnique, c.technique);
        EXPECT_EQ(doc->m_presentParams.m_nPointCount, c.points);
        EXPECT_EQ(doc->m_presentParams.m_strHeader, c.header);
        EXPECT_EQ(doc->m_bDataSaved, 1);
        EXPECT_EQ(doc->m_bSweepTechnique, 1);
        EXPECT_GE(doc->m_displayedParams.m_nLastIndex - doc->m_displayedParams.m_nFirstIndex, c.points / 2);
        EXPECT_EQ(doc->HasNoData(), 0);
        int lines = 0;
        EXPECT_GE(DrawnCurvePoints(lines), c.points / 2);
        EXPECT_GT(lines, 0);
        // The data commands and Save As are offered.
        EXPECT_TRUE(Frame().CommandState(ID_FILE_SAVE_AS).Enabled());
        EXPECT_TRUE(Frame().CommandState(ID_FILE_PRINT).Enabled());
    }
    EXPECT_EQ(host_.MessageBoxes().size(), 0u) << host_.LastMessageText();
}

TEST_F(FileOpenApp, SaveWritesBackTheOpenedFileByteForByte)
{
    Start();
    const int model = app_->GetActiveLbDoc()->m_nModel;
    test::WriteCurrentCv(Path("orig.bin"), 256, model);
    test::Normalise(Path("orig.bin"), model);
    CLbDoc* doc = Open(Path("orig.bin"));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->m_overlayFiles, (std::vector<std::string>{"a.bin", "b.bin"}));
    EXPECT_EQ(doc->m_textLabels.text[0], "peak");

    host_.AnswerSaveFile(Path("copy.bin"), 0);
    Frame().ExecuteCommand(ID_FILE_SAVE);
    ASSERT_EQ(host_.FileDialogs().size(), 2u);
    const std::string original = ReadBytes(Path("orig.bin"));
    ASSERT_FALSE(original.empty());
    EXPECT_TRUE(original == ReadBytes(Path("copy.bin"))) << RecordDifferences(Path("orig.bin"), Path("copy.bin"));
}

TEST_F(FileOpenApp, ImpedanceFrequenciesAreFittedToTheStoredData)
{
    Start();
    const int model = app_->GetActiveLbDoc()->m_nModel;
    // Parameters say 5000 .. 10 Hz at 10 points per decade; the data run from 1e5 Hz down to
    // 0.1 Hz at `perDecade` points per decade.
    for (int perDecade : {10, 12}) {
        SCOPED_TRACE(perDecade);
        const int n = 6 * perDecade + 1;
        // A file of its own per case: a file already open is not read again.
        const std::string file = "imp" + std::to_string(perDecade) + ".bin";
        {
            CDataFileRec rec;
            rec.m_hdr[0] = 14;
            rec.m_hdr[1] = model;
            rec.m_hdr[4] = DATA_FILE_ID;
            rec.m_hdr[38] = n;
            rec.m_opt[37] = 1;
            rec.m_strTechAbbrev = "IMP";
            rec.m_strTechName = "A.C. Impedance";
            rec.m_par[36] = 10.0f;
            rec.m_par[37] = 5000.0f;
            rec.m_par[38] = 10.0f;
            for (int i = 0; i < n; ++i) {
                rec.m_pDataX[size_t(i)] = float(1e5 * std::pow(10.0, -double(i) / perDecade));
                rec.m_pDataY[size_t(i)] = 100.0f + float(i);
            }
            ASSERT_EQ(rec.SaveByName(Path(file)), 1);
        }
        CLbDoc* doc = Open(Path(file));
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->m_presentParams.m_nTechnique, 14);
        EXPECT_EQ(doc->m_bSweepTechnique, 0);

        // What a save writes shows the parameters the load took.
        doc->m_nSaveMode = 1;
        doc->m_strAutoSavePath = Path("imp-saved.bin");
        doc->SaveDataFile();
        CDataFileRec back;
        back.m_bLoading = 1;
        back.m_hdr[1] = model;
        back.m_hdr[4] = DATA_FILE_ID;
        back.m_strPath = Path("imp-saved.bin");
        ASSERT_EQ(back.OpenByName(), 1);
        EXPECT_NEAR(back.m_par[37], 1e5f, 1.0f);
        EXPECT_NEAR(back.m_par[36], 0.1f, 1e-6f);
        EXPECT_EQ(back.m_par[38], float(perDecade));
    }
}

TEST_F(FileOpenApp, FilesThatCannotBeReadAreReportedAndChangeNothing)
{
    Start();
    const size_t documents = app_->Documents().size();
    // No points: nothing is loaded, so no window is made, and the user is told why.
    {
        CDataFileRec rec;
        rec.m_hdr[1] = app_->GetActiveLbDoc()->m_nModel;
        rec.m_hdr[4] = DATA_FILE_ID;
        ASSERT_EQ(rec.SaveByName(Path("empty.bin")), 1);
    }
    CLbDoc* active = app_->GetActiveLbDoc();
    const std::string title = Frame().ActiveChild()->Title();
    EXPECT_EQ(Open(Path("empty.bin")), active);
    EXPECT_EQ(app_->Documents().size(), documents);
    EXPECT_EQ(Frame().ActiveChild()->Title(), title);
    ASSERT_EQ(host_.MessageBoxes().size(), 1u);
    EXPECT_EQ(host_.LastMessageText(), Path("empty.bin") + "\nholds no data points: there is nothing to open.");

    // Not a data file: its message, and no window either.
    WriteBytes(Path("junk.bin"), "this is not a data file at all");
    EXPECT_EQ(Open(Path("junk.bin")), active);
    EXPECT_EQ(host_.LastMessageText(), "Not a proper data file.");
    EXPECT_EQ(app_->Documents().size(), documents);
}

// A CV whose texts reach the format's limits: a 4,095-byte ANSI header, a note of 4,094 CJK
// ideographs and a title of symbols outside the basic plane (two UTF-16 units each), all in
// the wide form. File > Open and the command line open it with its texts whole.
TEST_F(FileOpenApp, TextsAtTheFormatsLimitsOpenFromTheMenuAndTheCommandLine)
{
    std::string cjk, symbols;
    for (int k = 0; k < 4094; ++k) cjk += "\xE6\xB0\xB4";
    for (int k = 0; k < 2047; ++k) symbols += "\xF0\x9F\x94\xAC";
    Start();
    const int model = app_->GetActiveLbDoc()->m_nModel;
    const std::string path = Path("long texts.bin");
    test::WriteCurrentCv(path, 300, model);
    {
        CDataFileRec rec;
        rec.m_bLoading = 1;
        rec.m_hdr[1] = model;
        rec.m_hdr[4] = DATA_FILE_ID;
        rec.m_strPath = path;
        ASSERT_EQ(rec.OpenByName(), 1);
        rec.m_strHeader = std::string(4095, 'h');
        rec.m_strNote = cjk;
        rec.m_strText1 = symbols;
        rec.m_bLoading = 0;
        ASSERT_EQ(rec.SaveByName(path), 1);
    }
    auto expectOpened = [&](CLbDoc* doc) {
        ASSERT_NE(doc, nullptr);
        EXPECT_TRUE(host_.MessageBoxes().empty()) << host_.LastMessageText().substr(0, 200);
        EXPECT_EQ(doc->m_presentParams.m_nPointCount, 300);
        EXPECT_EQ(doc->m_presentParams.m_strHeader.size(), 4095u);
        EXPECT_TRUE(doc->m_presentParams.m_strNote == cjk);
        EXPECT_TRUE(doc->m_presentParams.m_strTitleX == symbols);
        int lines = 0;
        EXPECT_EQ(DrawnCurvePoints(lines), 300);
    };
    const size_t before = app_->Documents().size();
    CLbDoc* opened = Open(path);
    EXPECT_EQ(app_->Documents().size(), before + 1);
    expectOpened(opened);

    app_.reset();
    host_.ClearRecords();
    app_ = std::make_unique<CLbApp>();
    ASSERT_TRUE(app_->InitInstance({path}));
    expectOpened(app_->GetActiveLbDoc());
}

TEST_F(FileOpenApp, ABadFileOnTheCommandLineIsReportedAndTheProgramStarts)
{
    WriteBytes(Path("junk.bin"), "not a data file");
    app_ = std::make_unique<CLbApp>();
    ASSERT_TRUE(app_->InitInstance({Path("junk.bin")}));
    EXPECT_EQ(host_.MessageBoxes().size(), 1u);
    EXPECT_EQ(app_->Documents().size(), 1u);
}

TEST_F(FileOpenApp, SaveAsStartsInTheDataFolder)
{
    Start();
    fs::create_directories(Path("data"));
    test::WriteCurrentCv(Path("data/one.bin"), 100, app_->GetActiveLbDoc()->m_nModel);
    Open(Path("data/one.bin"));
    host_.CancelFileDialog();
    Frame().ExecuteCommand(ID_FILE_SAVE_AS);
    ASSERT_EQ(host_.FileDialogs().size(), 2u);
    EXPECT_EQ(host_.FileDialogs()[1].request.initialFolder, Path("data"));

    // The dialog starts in the folder of the file the data came from, wherever the data
    // folder is now; a folder that is gone gives way to the default one.
    g_appSettings.g_strDataFolder = Path("gone");
    fs::remove_all(Path("data"));
    host_.CancelFileDialog();
    Frame().ExecuteCommand(ID_FILE_SAVE_AS);
    ASSERT_EQ(host_.FileDialogs().size(), 3u);
    EXPECT_EQ(host_.FileDialogs()[2].request.initialFolder, platform::DefaultDataFolder());
}

TEST_F(FileOpenApp, TheOpenDialogStartsInTheDataFolder)
{
    Start();
    auto startFolder = [this] {
        host_.CancelFileDialog();
        Frame().ExecuteCommand(ID_FILE_OPEN);
        return host_.FileDialogs().empty() ? std::string("(no dialog)")
                                           : host_.FileDialogs().back().request.initialFolder;
    };
    // No data folder yet: the default one, not the folder the program was started in.
    EXPECT_EQ(startFolder(), platform::DefaultDataFolder());
    // A file opened: its folder.
    fs::create_directories(home_ / "runs");
    const std::string path = Path("runs/cv1.bin");
    test::WriteCurrentCv(path, 50, app_->GetActiveLbDoc()->m_nModel);
    ASSERT_NE(Open(path), nullptr);
    EXPECT_EQ(startFolder(), (home_ / "runs").string());
    // A data folder that is gone (another machine's setting) gives way to the default.
    g_appSettings.g_strDataFolder = (home_ / "gone").string();
    EXPECT_EQ(startFolder(), platform::DefaultDataFolder());
}

// A file that a window shows already: that window comes to the front, however the path is
// spelt, and no second document is made; a new window comes only for another file.
TEST_F(FileOpenApp, TheSameFileOpenedTwiceActivatesItsWindow)
{
    Start();
    fs::create_directories(Path("runs"));
    const int model = app_->GetActiveLbDoc()->m_nModel;
    test::WriteCurrentCv(Path("runs/a.bin"), 60, model);
    test::WriteCurrentCv(Path("runs/b.bin"), 60, model);
    CLbDoc* a = Open(Path("runs/a.bin"));
    ASSERT_NE(a, nullptr);
    CLbDoc* b = Open(Path("runs/b.bin"));
    ASSERT_NE(b, a);
    const size_t documents = app_->Documents().size();
    EXPECT_EQ(Open(Path("runs/../runs/./a.bin")), a);
    EXPECT_EQ(app_->Documents().size(), documents);
    EXPECT_EQ(Frame().ActiveChild()->Title(), "a.bin");
    EXPECT_EQ(host_.MessageBoxes().size(), 0u) << host_.LastMessageText();
}

} // namespace
} // namespace qrx
