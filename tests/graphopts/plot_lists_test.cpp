// Present Data Plot and the overlay and parallel plot commands: the files chosen, the lists
// they empty, the first file opened when there are no present data, the overwrite question,
// Add Data and Replot with a file gone from disk.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "files/data_file_doc.h"
#include "files/data_file_rec.h"
#include "graphopts/dialogs/plot_dialogs.h"
#include "platform/scripted/scripted_host.h"
#include "support/small_cv.h"

namespace qrx {
namespace {

namespace fs = std::filesystem;

// Fixture that runs the plot commands of a real CLbDoc under a scripted host, which answers file
// dialogs, message boxes and the list dialog from queued replies and records what was asked. A
// test queues its answers, calls a command, then checks the stored lists, the current selection,
// the plot mode and the boxes shown. Every test starts with allocated arrays but no data, so a
// test that needs data on display calls PresentData first.
class PlotLists : public ::testing::Test {
protected:
    void SetUp() override
    {
        host_.Install();
        savedLength_ = g_nDataLength;
        // Set before any allocation, because both SetUp and WriteCv size their document arrays
        // from this global.
        g_nDataLength = 2048;
        // An unset or empty QRX_TEST_TMP falls back to /tmp. The tests of this fixture use one
        // directory, so each start deletes whatever the one before left there.
        const char* root = std::getenv("QRX_TEST_TMP");
        dir_ = fs::path(root && *root ? root : "/tmp") / "graphopts" / "plot_lists";
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        savedSettings_ = g_appSettings;
        ASSERT_TRUE(doc_.AllocateDataArrays(size_t(g_nDataLength)));
    }
    void TearDown() override
    {
        g_appSettings = savedSettings_;
        g_nDataLength = savedLength_;
    }
    // Gives doc_ a curve of its own, so a command overlays the chosen files on it instead of
    // opening the first of them as the present data. The setup is committed to the data before the
    // display is prepared.
    void PresentData()
    {
        test::FillSmallCv(doc_, 100, -0.2f, 0.6f, [](float, float e) { return 1e-6f * e; });
        doc_.CommitSetupToData();
        doc_.PrepareDisplayData();
    }
    // Saves a loadable curve under the test directory and returns its full path. It builds the
    // curve in a document of its own, so doc_ keeps its state, and with twice the factor that
    // PresentData uses.
    std::string WriteCv(const std::string& name)
    {
        CLbDoc doc;
        // EXPECT and not ASSERT, since the fatal checks of gtest return without a value and
        // compile only in functions returning void.
        EXPECT_TRUE(doc.AllocateDataArrays(size_t(g_nDataLength)));
        test::FillSmallCv(doc, 60, -0.2f, 0.6f, [](float, float e) { return 2e-6f * e; });
        CDataFileRec rec;
        FillRecordFromDocument(rec, doc, "Ag/AgCl", 660);
        const std::string path = (dir_ / name).string();
        EXPECT_EQ(rec.SaveByName(path), 1);
        return path;
    }

    platform::ScriptedHost host_;
    int savedLength_ = 0;
    fs::path dir_;
    CAppSettings savedSettings_;
    // Declared after host_ and so destroyed before it, which keeps the host alive for as long as
    // the document.
    CLbDoc doc_;
};

TEST_F(PlotLists, OverlayWithoutPresentDataNeedsTwoFilesAndOpensTheFirst)
{
    const std::string a = WriteCv("a.bin"), b = WriteCv("b.bin"), c = WriteCv("c.bin");
    // Old names in both lists show that the command empties the overlay and the parallel list,
    // even when it then stops with the error.
    doc_.m_overlayFiles = {"old.bin"};
    doc_.m_parallelFiles = {"old2.bin"};
    // Without present data the first file would have to become the present data, so a single file
    // leaves nothing to lay over it.
    host_.AnswerOpenFile({a});
    doc_.OnOverlayPlots();
    ASSERT_EQ(host_.MessageBoxes().size(), 1u);
    EXPECT_EQ(host_.MessageBoxes()[0].request.text, "Error: Overlay/Parallel Plot requires 2 or more data files.");
    EXPECT_TRUE(doc_.HasNoData());
    EXPECT_TRUE(doc_.m_overlayFiles.empty());
    EXPECT_TRUE(doc_.m_parallelFiles.empty());
    // In these tests mode 0 is the present data alone, 1 the overlay and 2 the parallel plot.
    EXPECT_EQ(doc_.m_nPlotMode, 0);

    host_.AnswerOpenFile({a, b, c});
    doc_.OnOverlayPlots();
    EXPECT_FALSE(doc_.HasNoData());
    EXPECT_EQ(doc_.GetTitle(), "a.bin");
    // The first file, a, was opened as the document, so just b and c remain as the selection and
    // the count is 2, not 3.
    EXPECT_EQ(doc_.m_selFiles, (std::vector<std::string>{b, c}));
    EXPECT_EQ(doc_.m_nSelFileCount, 2);
    EXPECT_EQ(doc_.m_nPlotMode, 1);
}

TEST_F(PlotLists, ParallelAsksBeforeOverwritingAndAddDataAppends)
{
    PresentData();
    const std::string a = WriteCv("a.bin"), b = WriteCv("b.bin");
    // One file is enough here, because the present data are the other curve.
    host_.AnswerOpenFile({a});
    doc_.OnParallelPlots();
    EXPECT_EQ(doc_.m_nPlotMode, 2);
    EXPECT_TRUE(host_.MessageBoxes().empty()) << "nothing to overwrite yet";

    // A stored list that is not empty is what brings up the question, so it is set directly here.
    doc_.m_parallelFiles = {a};
    for (platform::MbResult answer : {platform::MbResult::No, platform::MbResult::Cancel}) {
        // Clearing the records makes the size check below count the box of this round alone.
        host_.ClearRecords();
        host_.AnswerMessageBox(answer);
        doc_.OnParallelPlots();
        ASSERT_EQ(host_.MessageBoxes().size(), 1u);
        EXPECT_EQ(host_.MessageBoxes()[0].request.defaultButton, 1) << "No preselected";
        EXPECT_EQ(doc_.m_parallelFiles, std::vector<std::string>{a});
        EXPECT_EQ(doc_.m_selFiles, std::vector<std::string>{a});
    }

    // Adding extends the selection from {a} to {a, b} but leaves the stored list alone: the last
    // check of this test still finds {a} there.
    host_.AnswerOpenFile({b});
    doc_.OnAddDataToParallel();
    EXPECT_EQ(doc_.m_selFiles, (std::vector<std::string>{a, b}));
    EXPECT_EQ(doc_.m_nSelFileCount, 2);
    EXPECT_EQ(doc_.m_nPlotMode, 2);

    doc_.OnPresentDataPlot();
    EXPECT_EQ(doc_.m_nPlotMode, 0);
    EXPECT_EQ(doc_.m_parallelFiles, std::vector<std::string>{a}) << "kept for Replot";
}

TEST_F(PlotLists, ReplotDropsAndNamesFilesGoneFromDisk)
{
    PresentData();
    const std::string a = WriteCv("a.bin"), b = WriteCv("b.bin"), c = WriteCv("c.bin");
    // The file removed is the middle one, so the checks also show that the remaining files keep
    // their order.
    doc_.m_overlayFiles = {a, b, c};
    // Starts at 1 so that the drop to 0 shows that losing a file from the list counts as an
    // unsaved change.
    doc_.m_bDataSaved = 1;
    fs::remove(b);
    doc_.OnReplotOverlay();
    ASSERT_EQ(host_.MessageBoxes().size(), 1u);
    EXPECT_EQ(host_.MessageBoxes()[0].request.text,
              "The following files could not be found:\n\n" + b + "\n\nPress Ctrl+C to copy this information.");
    EXPECT_EQ(doc_.m_overlayFiles, (std::vector<std::string>{a, c}));
    EXPECT_EQ(doc_.m_selFiles, (std::vector<std::string>{a, c}));
    EXPECT_EQ(doc_.m_bDataSaved, 0);
    EXPECT_EQ(doc_.m_nPlotMode, 1);
}

// SetUp leaves allocated arrays without points, and allocation alone does not count as data: the
// command shows one box and the mode stays 0.
TEST_F(PlotLists, NoDataOnDisplayIsErrorThirtySeven)
{
    doc_.m_bShowErrors = 1;
    doc_.OnPresentDataPlot();
    ASSERT_EQ(host_.MessageBoxes().size(), 1u);
    EXPECT_EQ(host_.MessageBoxes()[0].request.text, "No data available.");
    EXPECT_EQ(doc_.m_nPlotMode, 0);
}

TEST_F(PlotLists, ReplotWithEveryFileGoneWarnsAndStops)
{
    PresentData();
    // Neither name was ever written to the freshly emptied directory. One box covers both files,
    // and with no file left the replot ends before it changes the mode or the selection.
    doc_.m_overlayFiles = {(dir_ / "gone1.bin").string(), (dir_ / "gone2.bin").string()};
    doc_.OnReplotOverlay();
    ASSERT_EQ(host_.MessageBoxes().size(), 1u);
    EXPECT_TRUE(doc_.m_overlayFiles.empty());
    EXPECT_EQ(doc_.m_nPlotMode, 0) << "nothing drawn";
    EXPECT_EQ(doc_.m_nSelFileCount, 0);
}

TEST_F(PlotLists, ListsKeepEachPathOnceComparedExactly)
{
    doc_.m_bDataSaved = 1;
    // The second path equals the first and is dropped; the third differs in case alone and is
    // kept, so three calls leave two entries. The paths need not exist on disk.
    for (const char* path : {"/d/a.bin", "/d/a.bin", "/d/A.bin"}) {
        doc_.m_strSelFile = path;
        doc_.AddToOverlayList();
    }
    EXPECT_EQ(doc_.m_overlayFiles, (std::vector<std::string>{"/d/a.bin", "/d/A.bin"}));
    EXPECT_EQ(doc_.m_bDataSaved, 0);
}

TEST_F(PlotLists, ManageKeepsThePresentDataFirstAndMovesWithinTheList)
{
    PresentData();
    doc_.SetTitle("present");
    const std::string a = WriteCv("a.bin"), b = WriteCv("b.bin"), c = WriteCv("c.bin");
    doc_.m_overlayFiles = {a, b, c};
    doc_.m_bDataSaved = 1;

    // Entry 0 cannot stay selected; Up at the top and Down at the end do nothing; OK with
    // the list unchanged keeps the data saved.
    std::vector<std::string> shown;
    std::string caption;
    // The dialog puts the present data at entry 0, so entry k is file k - 1 of the stored list.
    // Selecting 0 and 1 leaves just a, which already stands directly below the present data; entry
    // 3 is c, the last.
    host_.QueueDialog(platform::DialogScript(IDD_FILE_LIST)
                          .SelectItems(IDC_FL_LIST, {0, 1})
                          .Click(IDC_FL_UP)
                          .SelectItems(IDC_FL_LIST, {3})
                          .Click(IDC_FL_DOWN)
                          .Do([&](platform::Dialog& d) {
                              caption = d.Caption();
                              auto& f = static_cast<CFileList&>(d);
                              shown = f.m_files;
                              EXPECT_EQ(d.Item(IDC_FL_LIST).GetSelectedIndices(), std::vector<int>{3});
                          })
                          .Ok());
    doc_.OnManageOverlay();
    EXPECT_EQ(caption, "Manage Overlay Files");
    EXPECT_EQ(shown, (std::vector<std::string>{"present", a, b, c}));
    EXPECT_EQ(doc_.m_overlayFiles, (std::vector<std::string>{a, b, c}));
    EXPECT_EQ(doc_.m_bDataSaved, 1);
    EXPECT_EQ(doc_.m_nPlotMode, 1) << "replotted";

    // Moving b and c up, then removing a: the list is stored and drawn again.
    host_.QueueDialog(platform::DialogScript(IDD_FILE_LIST)
                          .SelectItems(IDC_FL_LIST, {2, 3})
                          .Click(IDC_FL_UP)
                          .Do([&](platform::Dialog& d) {
                              // The selection follows the moved rows from {2, 3} to {1, 2}. The
                              // order is now present, b, c, a, which is why the removal below
                              // picks entry 3 to take out a.
                              EXPECT_EQ(d.Item(IDC_FL_LIST).GetSelectedIndices(), (std::vector<int>{1, 2}));
                          })
                          .SelectItems(IDC_FL_LIST, {3})
                          .Click(IDC_FL_REMOVE)
                          .Ok());
    doc_.OnManageOverlay();
    EXPECT_EQ(doc_.m_overlayFiles, (std::vector<std::string>{b, c}));
    EXPECT_EQ(doc_.m_bDataSaved, 0);

    // Removing every file stores an empty list and leaves the plot as it was; Cancel keeps
    // everything.
    doc_.OnPresentDataPlot();
    // The mode was put back to 0 just above, so a redraw would show as mode 1. The stored list is
    // {b, c}, hence entries 1 and 2 are all its files.
    host_.QueueDialog(platform::DialogScript(IDD_FILE_LIST).SelectItems(IDC_FL_LIST, {1, 2}).Click(IDC_FL_REMOVE).Ok());
    doc_.OnManageOverlay();
    EXPECT_TRUE(doc_.m_overlayFiles.empty());
    EXPECT_EQ(doc_.m_nPlotMode, 0);
    doc_.m_parallelFiles = {a};
    // Remove takes a out of the dialog's list alone; the stored list would change with OK, so
    // Cancel leaves it at {a}.
    host_.QueueDialog(
        platform::DialogScript(IDD_FILE_LIST).SelectItems(IDC_FL_LIST, {1}).Click(IDC_FL_REMOVE).Cancel());
    doc_.OnManageParallel();
    EXPECT_EQ(doc_.m_parallelFiles, std::vector<std::string>{a});
}

} // namespace
} // namespace qrx
