// The multi-file selection (one dialog, then one whole path at a time) and File > Delete.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "bin_fixture.h"
#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "files/data_file_doc.h"
#include "platform/scripted/scripted_host.h"
#include "support/small_cv.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

namespace fs = std::filesystem;

class FileList : public ::testing::Test {
protected:
    void SetUp() override
    {
        host_.Install();
        const char* root = std::getenv("QRX_TEST_TMP");
        dir_ = fs::path(root && *root ? root : "/tmp") / "files" / "file_list";
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        savedSettings_ = g_appSettings;
        g_appSettings.g_strDataFolder = "/start";
    }
    void TearDown() override { g_appSettings = savedSettings_; }

    // Chooses `paths` in the dialog of a plain selection and pops every one of them.
    std::vector<std::string> ChooseAndPop(CLbDoc& doc, const std::vector<std::string>& paths)
    {
        host_.AnswerOpenFile(paths);
        EXPECT_EQ(doc.BrowsePlotFiles(), 1);
        std::vector<std::string> popped;
        for (int i = 0; i < doc.m_nSelFileCount; ++i) {
            doc.PopNextSelectedFile();
            popped.push_back(doc.m_strSelFile);
        }
        return popped;
    }

    std::string Touch(const std::string& name)
    {
        const fs::path p = dir_ / name;
        std::ofstream(p) << "x";
        return p.string();
    }

    platform::ScriptedHost host_;
    fs::path dir_;
    CAppSettings savedSettings_;
};

TEST_F(FileList, SelectionPopsEveryChosenPathWholeAndKeepsTheFolder)
{
    struct Case {
        std::vector<std::string> paths;
        std::string chosen; // the '|' form for messages
        std::string folder;
    };
    const Case cases[] = {
        {{"/data/x.bin"}, "/data/x.bin", "/data"},
        {{"/data/a.bin", "/data/b.bin", "/data/c.bin"}, "/data/a.bin|b.bin|c.bin", "/data"},
        {{"/my.data/a.bin", "/my.data/b.bin"}, "/my.data/a.bin|b.bin", "/my.data"},
        // A name without an extension does not swallow the next one, and a '|' in a name
        // stays part of that name.
        {{"/d/noext", "/d/a|b.bin", "/d/c.bin"}, "/d/noext|a|b.bin|c.bin", "/d"},
    };
    for (const Case& c : cases) {
        CLbDoc doc;
        g_appSettings.g_strDataFolder = "/start";
        EXPECT_EQ(ChooseAndPop(doc, c.paths), c.paths) << c.chosen;
        EXPECT_EQ(doc.m_nSelFileCount, int(c.paths.size()));
        EXPECT_EQ(doc.m_strSelFilesChosen, c.chosen);
        EXPECT_EQ(g_appSettings.g_strDataFolder, c.folder);
        // Popping past the end gives the folder and an empty name, as the callers know.
        doc.PopNextSelectedFile();
        EXPECT_EQ(doc.m_strSelFile, c.folder + "/");
    }
}

TEST_F(FileList, DialogStartsInTheDataFolderAndCancelKeepsTheSelection)
{
    CLbDoc doc;
    ChooseAndPop(doc, {"/data/a.bin", "/data/b.bin"});
    doc.m_strFileDlgFilter = "Data Files (*.bin) |*.bin||";
    doc.m_strFileDlgTitle = "File Conversion";
    doc.m_strFileDlgInitialName = "*.bin";
    host_.CancelFileDialog();
    EXPECT_EQ(doc.BrowsePlotFiles(), 0);
    const platform::FileDialogRequest& r = host_.FileDialogs().back().request;
    EXPECT_TRUE(r.multiSelect);
    EXPECT_TRUE(r.fileMustExist);
    EXPECT_FALSE(r.save);
    EXPECT_EQ(r.initialFolder, "/data");
    EXPECT_EQ(r.title, "File Conversion");
    EXPECT_EQ(r.initialName, "*.bin");
    ASSERT_EQ(r.filters.size(), 1u);
    EXPECT_EQ(r.filters[0].patterns, "*.bin");
    EXPECT_EQ(doc.m_nSelFileCount, 2);
    EXPECT_EQ(doc.m_strSelFilesChosen, "/data/a.bin|b.bin");
}

TEST_F(FileList, AnEmptyAnswerShowsTheOverflowMessageAndAsksAgain)
{
    CLbDoc doc;
    host_.AnswerOpenFile({});
    host_.AnswerOpenFile({"/data/a.bin"});
    EXPECT_EQ(doc.BrowsePlotFiles(), 1);
    EXPECT_EQ(host_.FileDialogs().size(), 2u);
    ASSERT_EQ(host_.MessageBoxes().size(), 1u);
    EXPECT_EQ(host_.LastMessageText(), "Buffer overflow - directory/file name(s) too long or too many files selected.");
    host_.AnswerOpenFile({});
    host_.CancelFileDialog();
    EXPECT_EQ(doc.BrowsePlotFiles(), 0);
}

TEST_F(FileList, DeleteAsksOnThreeLinesAndDeletesOnlyAfterYes)
{
    for (const auto answer : {platform::MbResult::No, platform::MbResult::Yes}) {
        CLbDoc doc;
        const std::vector<std::string> paths = {Touch("a.bin"), Touch("b.bin"), Touch("c.bin")};
        host_.ClearRecords();
        host_.AnswerOpenFile(paths);
        host_.AnswerMessageBox(answer);
        doc.OnDelete();
        const platform::FileDialogRequest& r = host_.FileDialogs().back().request;
        EXPECT_EQ(r.title, "File Deletion");
        EXPECT_EQ(r.initialName, "*.bin");
        ASSERT_EQ(r.filters.size(), 10u);
        EXPECT_EQ(r.filters[6].name, "Standard addition Files (*.sa)");
        EXPECT_EQ(r.filters[9].patterns, "*.*");
        ASSERT_EQ(host_.MessageBoxes().size(), 1u);
        const auto& box = host_.MessageBoxes().front();
        EXPECT_EQ(box.request.text,
                  "3 files: \n" + dir_.string() + "/a.bin|b.bin|c.bin\nwill be deleted. Are you sure?");
        EXPECT_EQ(box.request.caption, "Warning");
        EXPECT_EQ(box.request.buttons, platform::MbButtons::YesNo);
        EXPECT_EQ(box.request.icon, platform::MbIcon::Warning);
        EXPECT_EQ(host_.Beeps(), 1);
        for (const auto& p : paths) EXPECT_EQ(fs::exists(p), answer == platform::MbResult::No) << p;
    }
}

TEST_F(FileList, DeleteOfAVeryLongListAsksTheShortQuestion)
{
    CLbDoc doc;
    std::vector<std::string> paths;
    size_t length = 0;
    // The question lists the names after the first path: long names fill it sooner.
    for (int i = 0; length <= 65535; ++i) {
        const std::string name = "file_with_a_long_name_to_fill_the_question_" + std::to_string(i) + ".bin";
        paths.push_back(Touch(name));
        length += name.size() + 1;
    }
    host_.AnswerOpenFile(paths);
    host_.AnswerMessageBox(platform::MbResult::Yes);
    doc.OnDelete();
    ASSERT_GT(doc.m_strSelFilesChosen.size(), 65535u);
    EXPECT_EQ(host_.LastMessageText(), std::to_string(paths.size()) + "files will be deleted. Are you sure?");
    for (const auto& p : paths) EXPECT_FALSE(fs::exists(p)) << p;
}

// A file gone since it was chosen is named once, and the files after it are deleted too.
TEST_F(FileList, AFailingDeletionIsNamedOnceAndTheOtherFilesAreDeleted)
{
    CLbDoc doc;
    const std::vector<std::string> paths = {Touch("a.bin"), (dir_ / "gone.bin").string(), Touch("c.bin"),
                                            (dir_ / "gone too.bin").string(), Touch("e.bin")};
    host_.AnswerOpenFile(paths);
    host_.AnswerMessageBox(platform::MbResult::Yes);
    doc.OnDelete();
    for (const std::string& p : paths) EXPECT_FALSE(fs::exists(p)) << p;
    ASSERT_EQ(host_.MessageBoxes().size(), 2u); // the question, then the one report
    const std::string& report = host_.LastMessageText();
    for (const std::string& gone : {paths[1], paths[3]}) {
        const size_t at = report.find(gone + " could not be deleted");
        EXPECT_NE(at, std::string::npos) << report;
        EXPECT_EQ(report.find(gone + " could not", at + 1), std::string::npos) << report;
    }
    for (const std::string& deleted : {paths[0], paths[2], paths[4]})
        EXPECT_EQ(report.find(deleted), std::string::npos) << report;
}

TEST_F(FileList, DeleteDoesNothingWhileARunIsRequested)
{
    CLbDoc doc;
    doc.m_bRunning = 1;
    doc.OnDelete();
    EXPECT_TRUE(host_.FileDialogs().empty());
}

// ---- overlay and parallel loading

// A CV data file of `n` points, current 1e-6 * e, with the display mode and segment range
// given; the present data of `doc` are left as they were.
std::string SaveCvFile(const fs::path& path, int n, int32_t displayMode, int32_t technique = 0)
{
    CLbDoc doc;
    EXPECT_TRUE(doc.AllocateDataArrays(size_t(g_nDataLength)));
    test::FillSmallCv(doc, n, -0.2f, 0.6f, [](float, float e) { return 1e-6f * e; });
    doc.m_presentParams.m_nDisplayMode = displayMode;
    doc.m_presentParams.m_nTechnique = technique;
    CDataFileRec rec;
    FillRecordFromDocument(rec, doc, "Ag/AgCl", 660);
    EXPECT_EQ(rec.SaveByName(path.string()), 1);
    return path.string();
}

TEST_F(FileList, OverlayTakesTheFileInThePresentDisplayModeAndSkipsAMissingFile)
{
    CLbDoc doc;
    ASSERT_TRUE(doc.AllocateDataArrays(size_t(g_nDataLength)));
    test::FillSmallCv(doc, 40, -0.5f, 0.5f, [](float, float) { return 0.0f; });
    doc.m_presentParams.m_nDisplayMode = 2;
    doc.m_presentParams.m_nFirstSegment = 2;
    doc.m_presentParams.m_nLastSegment = 3;
    doc.m_nPlotMode = 1;
    g_appSettings.g_bApplyToOverlay = 1;
    const std::string file = SaveCvFile(dir_ / "a.bin", 20, 0);
    host_.AnswerOpenFile({(dir_ / "missing.bin").string(), file});
    ASSERT_EQ(doc.BrowsePlotFiles(), 1);
    host_.ClearRecords();

    // The file gone since it was chosen is named at the first paint only, and left out.
    for (int paint = 0; paint < 2; ++paint) {
        doc.m_nSelNext = 0;
        EXPECT_EQ(doc.LoadOverlayFile(), 0);
        EXPECT_EQ(doc.LoadOverlayFile(), 1);
    }
    ASSERT_EQ(host_.MessageBoxes().size(), 1u);
    EXPECT_EQ(host_.LastMessageText(), "Can not open file for read.\n" + (dir_ / "missing.bin").string());
    const ParamSet& d = doc.m_displayedParams;
    EXPECT_EQ(d.m_nPointCount, 20);
    EXPECT_EQ(d.m_nDisplayMode, 2);
    EXPECT_EQ(d.m_nFirstSegment, 2);
    EXPECT_EQ(d.m_nLastSegment, 3);
    EXPECT_EQ(doc.m_nPlotMode, 1);
    // The present data stay as they were.
    EXPECT_EQ(doc.m_presentParams.m_nPointCount, 40);
    EXPECT_FLOAT_EQ(doc.m_pXRaw[0], -0.5f);
}

TEST_F(FileList, XyOverlayTakesOnlyItsPointsAndStringsWithinTheArrays)
{
    // More points than the document's arrays hold: only what fits is copied.
    test::ByteSink s;
    s.U(0xF280, 2);
    s.U(9, 2);
    s.I(100, 2);
    for (int i = 0; i < 100; ++i) {
        s.F(float(i));
        s.F(float(-i));
    }
    for (const char* t : {"skip", "E", "V", "I", "A", "xy header", "note"}) s.Text(t, 2);
    const fs::path path = dir_ / "curve.xy";
    std::ofstream(path, std::ios::binary) << s.bytes;

    CLbDoc doc;
    ASSERT_TRUE(doc.AllocateDataArrays(64));
    doc.m_bXyPlot = 1;
    doc.m_displayedParams.m_nTechnique = 7;
    doc.m_displayedParams.m_nPointCount = 5;
    host_.AnswerOpenFile({path.string()});
    ASSERT_EQ(doc.BrowsePlotFiles(), 1);
    EXPECT_EQ(doc.LoadOverlayFile(), 1);
    const ParamSet& d = doc.m_displayedParams;
    EXPECT_FLOAT_EQ(doc.m_pXDisp[63], 63.0f);
    EXPECT_FLOAT_EQ(doc.m_pYDisp[10], -10.0f);
    EXPECT_EQ(d.m_strTitleX, "E");
    EXPECT_EQ(d.m_strUnitY, "A");
    EXPECT_EQ(d.m_strHeader, "xy header");
    EXPECT_EQ(d.m_nTechnique, 7);
    // The file's points, as many as the display arrays hold, are what the view draws.
    EXPECT_EQ(d.m_nPointCount, 64);
    EXPECT_EQ(d.m_nFirstIndex, 0);
    EXPECT_EQ(d.m_nLastIndex, 64);
}

TEST_F(FileList, ConvertToTextHandsEachFileToTheWriterBesideIt)
{
    const std::string run1 = SaveCvFile(dir_ / "run1.bin", 10, 0);
    const std::string run2 = SaveCvFile(dir_ / "run2.bin", 12, 0);
    fs::create_directories(dir_ / "my.data");
    const std::string noExt = SaveCvFile(dir_ / "my.data" / "run3", 14, 0);
    const std::string bad = Touch("bad.bin"); // not a data file: the transfer's error, then skipped
    // Probe imaging, which this instrument cannot run: converted all the same.
    const std::string probe = SaveCvFile(dir_ / "probe.bin", 16, 0, 23);
    std::vector<std::pair<std::string, int32_t>> written;
    CLbDoc doc;
    doc.m_writeTextFile = [&](const CDataFileRec& rec, const std::string& path) {
        written.emplace_back(path, rec.m_hdr[38]);
        return true;
    };
    host_.AnswerOpenFile({run1, (dir_ / "missing.bin").string(), bad, run2, noExt, probe});
    doc.OnConvertToText();
    const platform::FileDialogRequest& r = host_.FileDialogs().back().request;
    EXPECT_EQ(r.title, "File Conversion");
    const std::vector<std::pair<std::string, int32_t>> expected = {{(dir_ / "run1.txt").string(), 10},
                                                                   {(dir_ / "run2.txt").string(), 12},
                                                                   {noExt + ".txt", 14},
                                                                   {(dir_ / "probe.txt").string(), 16}};
    EXPECT_EQ(written, expected);
    // The file gone since it was chosen and the one that is no data file: one message each.
    ASSERT_EQ(host_.MessageBoxes().size(), 2u);
    EXPECT_EQ(host_.MessageBoxes()[0].request.text, "Can not open file for read.\n" + (dir_ / "missing.bin").string());
    EXPECT_EQ(host_.MessageBoxes()[1].request.text, "Not a proper data file.\n" + bad);
}

// The files of Convert to Text, Delete and Print Multiple Files are their own: a window that
// shows an overlay keeps its selection, its lists and its saved state, and its next paint
// draws what it drew before.
TEST_F(FileList, MultiFileCommandsLeaveThePlotSelectionAndListsAsTheyWere)
{
    const std::string overlay = SaveCvFile(dir_ / "overlay.bin", 10, 0);
    const std::string run1 = SaveCvFile(dir_ / "run1.bin", 12, 0);
    const std::string bad = Touch("broken.bin");
    const std::string run2 = SaveCvFile(dir_ / "run2.bin", 14, 0);
    const std::string doomed = Touch("doomed.bin");
    struct Case {
        const char* name;
        std::function<void(CLbDoc&)> run;
    };
    const Case cases[] = {
        {"convert",
         [&](CLbDoc& doc) {
             host_.AnswerOpenFile({run1, bad, run2});
             doc.OnConvertToText();
         }},
        {"delete",
         [&](CLbDoc& doc) {
             host_.AnswerOpenFile({doomed});
             host_.AnswerMessageBox(platform::MbResult::Yes);
             doc.OnDelete();
         }},
        {"print",
         [&](CLbDoc& doc) {
             host_.AnswerOpenFile({run1, bad, run2});
             doc.OnPrintMultipleFiles();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CLbDoc doc;
        ASSERT_TRUE(doc.AllocateDataArrays(size_t(g_nDataLength)));
        test::FillSmallCv(doc, 20, -0.2f, 0.6f, [](float, float e) { return 1e-6f * e; });
        doc.SetPlotSelection({overlay});
        doc.m_overlayFiles = {overlay};
        doc.m_parallelFiles = {run2};
        doc.m_nPlotMode = 1;
        doc.m_bDataSaved = 1;
        c.run(doc);
        EXPECT_EQ(doc.m_selFiles, std::vector<std::string>{overlay});
        EXPECT_EQ(doc.m_nSelFileCount, 1);
        EXPECT_EQ(doc.m_overlayFiles, std::vector<std::string>{overlay});
        EXPECT_EQ(doc.m_parallelFiles, std::vector<std::string>{run2});
        EXPECT_EQ(doc.m_bDataSaved, 1);
        EXPECT_EQ(doc.m_presentParams.m_nPointCount, 20);
        // The next paint loads the overlay file, not a file of the command.
        EXPECT_EQ(doc.LoadOverlayFile(), 1);
        EXPECT_EQ(doc.m_strSelFile, overlay);
    }
    EXPECT_TRUE(fs::is_regular_file(dir_ / "run1.txt"));
    EXPECT_TRUE(fs::is_regular_file(dir_ / "run2.txt"));
    EXPECT_FALSE(fs::exists(dir_ / "broken.txt"));
    EXPECT_FALSE(fs::exists(doomed));
}

// A file of the overlay that does not read says so at the first paint, not at every one; a
// new selection reports it again.
TEST_F(FileList, AnOverlayFileThatDoesNotReadIsReportedOncePerSelection)
{
    const std::string good = SaveCvFile(dir_ / "good.bin", 10, 0);
    const std::string bad = Touch("bad.bin");
    CLbDoc doc;
    ASSERT_TRUE(doc.AllocateDataArrays(size_t(g_nDataLength)));
    test::FillSmallCv(doc, 20, -0.2f, 0.6f, [](float, float e) { return 1e-6f * e; });
    doc.m_nPlotMode = 1;
    doc.SetPlotSelection({bad, good});
    for (int paint = 0; paint < 3; ++paint) {
        doc.m_nSelNext = 0;
        EXPECT_EQ(doc.LoadOverlayFile(), 0);
        EXPECT_EQ(doc.LoadOverlayFile(), 1);
    }
    ASSERT_EQ(host_.MessageBoxes().size(), 1u);
    EXPECT_EQ(host_.LastMessageText(), "Not a proper data file.\n" + bad);
    doc.SetPlotSelection({bad});
    EXPECT_EQ(doc.LoadOverlayFile(), 0);
    EXPECT_EQ(host_.MessageBoxes().size(), 2u);
}

TEST_F(FileList, ConvertToTextWritesListingsAndStopsAtOneThatCannotBeWritten)
{
    const std::string run1 = SaveCvFile(dir_ / "run1.bin", 10, 0);
    const std::string run2 = SaveCvFile(dir_ / "run2.bin", 12, 0);
    const std::string run3 = SaveCvFile(dir_ / "run3.bin", 14, 0);
    fs::create_directories(dir_ / "run2.txt"); // a folder where the listing should go
    CLbDoc doc;
    host_.AnswerOpenFile({run1, run2, run3});
    doc.OnConvertToText();
    EXPECT_TRUE(fs::is_regular_file(dir_ / "run1.txt"));
    EXPECT_TRUE(fs::is_directory(dir_ / "run2.txt"));
    EXPECT_FALSE(fs::exists(dir_ / "run3.txt")); // the series ended at the failure
    ASSERT_EQ(host_.MessageBoxes().size(), 1u);
    EXPECT_EQ(host_.LastMessageText(),
              "Can not open file for write\nFile: " + (dir_ / "run2.txt").string() + "\nIs a directory");
}

// An SECM image stored as data, as an imaging run leaves it, is converted with its values:
// one row per cell with X, Y and the current (and the second channel). An image without
// columns lists its titles only.
TEST_F(FileList, ConvertToTextListsTheValuesOfAnSecmImage)
{
    struct Case {
        const char* name;
        float xDistance, yDistance;
        int second;
        int rows; // cells listed
    };
    const Case cases[] = {{"image", 30.0f, 20.0f, 0, 6}, {"image2", 30.0f, 20.0f, 1, 6}, {"empty", 0.0f, 20.0f, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CLbDoc doc;
        ASSERT_TRUE(doc.AllocateDataArrays(size_t(g_nDataLength)));
        ParamSet& p = doc.m_presentParams;
        p.m_nTechnique = TECH_SECM;
        p.m_fXDistance = c.xDistance;
        p.m_fYDistance = c.yDistance;
        p.m_fIncrDist = 10.0f;
        p.m_nLongMove = 0;
        p.m_nSecmMode = 0;
        p.m_bSecondChannel = c.second;
        const int cells = 6; // the points the data set holds
        p.m_nPointCount = cells;
        p.m_nFirstIndex = 0;
        p.m_nLastIndex = cells;
        for (int k = 0; k < cells; ++k) {
            doc.m_pXRaw[size_t(k)] = float(k % 3) * 10.0f;
            doc.m_pYRaw[size_t(k)] = 1e-9f * float(k + 1);
            doc.m_pYRaw[size_t(cells + k)] = -2e-9f * float(k + 1);
        }
        CDataFileRec rec;
        FillRecordFromDocument(rec, doc, "", 660);
        const fs::path bin = dir_ / (std::string(c.name) + ".bin");
        ASSERT_EQ(rec.SaveByName(bin.string()), 1);

        CLbDoc lister;
        host_.AnswerOpenFile({bin.string()});
        lister.OnConvertToText();
        std::ifstream in(dir_ / (std::string(c.name) + ".txt"));
        ASSERT_TRUE(in.good());
        std::vector<std::vector<double>> rows;
        bool inData = false;
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.rfind("X (um)", 0) == 0) {
                inData = true;
                continue;
            }
            if (!inData || line.empty()) continue;
            std::vector<double> fields;
            std::stringstream fieldsIn(line);
            for (std::string f; std::getline(fieldsIn, f, ',');) fields.push_back(std::stod(f));
            rows.push_back(fields);
        }
        EXPECT_TRUE(host_.MessageBoxes().empty());
        ASSERT_EQ(rows.size(), size_t(c.rows));
        for (int k = 0; k < c.rows; ++k) {
            // Cell k is column k % 3 along X, line k / 3 along Y.
            ASSERT_EQ(rows[size_t(k)].size(), c.second ? 4u : 3u) << k;
            EXPECT_DOUBLE_EQ(rows[size_t(k)][0], 10.0 * (k % 3)) << k;
            EXPECT_DOUBLE_EQ(rows[size_t(k)][1], 10.0 * (k / 3)) << k;
            EXPECT_NEAR(rows[size_t(k)][2], 1e-9 * (k + 1), 1e-12) << k;
            if (c.second) { EXPECT_NEAR(rows[size_t(k)][3], -2e-9 * (k + 1), 1e-12) << k; }
        }
    }
}

} // namespace
} // namespace qrx
