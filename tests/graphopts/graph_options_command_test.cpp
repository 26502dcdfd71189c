// Graphics > Graph Options on a document: what is stored, when the configuration file is
// rewritten, when the display is prepared again and redrawn, and the 3-D impedance source.
#include <gtest/gtest.h>

#include <filesystem>

#include "../document/test_support.h"
#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "graphopts/graph_options_data.h"
#include "platform/scripted/scripted_host.h"
#include "plot3d/vtk_zplot_source.h"

namespace qrx {
namespace {

using platform::DialogScript;
using platform::ScriptedHost;

// Runs the Graph Options command on a small document and checks what it leaves behind. Data
// commits a straight line and zeroes the counters, a scripted dialog supplies the answers, and
// OnGraphOptions then stores the options, rewrites the configuration file and prepares or redraws
// as needed. Two document hooks count the preparations and redraws, and Cfg returns the file's
// bytes for comparison. Dialog answers must be queued before the command, and the template number
// must match the technique given to Data.
class GraphOptionsCommand : public test::DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        // These two switches live outside the document, so they are cleared before each test and
        // again in TearDown. Otherwise one test could change how the next one behaves.
        g_bCvTimeDisplay = 0;
        g_bCircuitEditorMode = 0;
        host_.Install();
        InstallVtkZplotSource(); // as the program does at start-up
        dir_ = test::FreshTempDir();
        cfg_ = (dir_ / "qrx.cfg").string();
        doc_.SetConfigPaths(cfg_, "");
        // Writes a first configuration file, so later comparisons start from real content and not
        // from a missing file.
        ASSERT_TRUE(doc_.SaveConfiguration(0));
        ASSERT_TRUE(doc_.AllocateDataArrays(64));
        // Counts the requests for a redraw, which is all these tests need in place of real views.
        doc_.m_hooks.updateAllViews = [this] { ++redraws_; };
        doc_.m_hooks.prepareDisplayData = [this] { ++prepares_; };
    }
    void TearDown() override
    {
        g_bCvTimeDisplay = 0;
        g_bCircuitEditorMode = 0;
        DocumentTest::TearDown();
    }
    // A data set of `n` points of technique `t` (a straight line), committed and shown.
    void Data(int t, int n)
    {
        ParamSet& p = doc_.m_presentParams;
        p.m_nTechnique = t;
        p.m_nPointCount = n;
        p.m_nPointsPerSegment = n;
        p.m_fElectrodeArea = 1.0f;
        p.m_fSegments = 2.0f;
        p.m_nFirstSegment = 1;
        p.m_nLastSegment = 1;
        for (int i = 0; i < n; ++i) {
            doc_.m_pXRaw[size_t(i)] = 0.01f * float(i);
            doc_.m_pYRaw[size_t(i)] = 1e-6f * float(i);
        }
        doc_.CommitSetupToData();
        doc_.PrepareDisplayData();
        // Cleared last, so the counts cover only the commands under test. A second call to Data
        // starts them again from zero.
        prepares_ = redraws_ = 0;
    }
    std::string Cfg() const { return test::ReadAll(cfg_); }

    ScriptedHost host_;
    CLbDoc doc_;
    std::filesystem::path dir_;
    std::string cfg_;
    int redraws_ = 0, prepares_ = 0;
};

TEST_F(GraphOptionsCommand, CancelKeepsTheFileAndOkRewritesIt)
{
    Data(4, 40);
    g_appSettings.g_bPrintAxis = 0; // changed in memory only: a rewrite would show it
    const std::string before = Cfg();
    // Identifier 245 is the X grid and 269 the header. Both are changed before Cancel, so a leak
    // of either would show below.
    host_.QueueDialog(DialogScript(175).Check(245, 0).SetText(269, "typed").Cancel());
    doc_.OnGraphOptions();
    EXPECT_EQ(Cfg(), before);
    EXPECT_EQ(g_appSettings.g_bXGrid, 1);
    EXPECT_EQ(doc_.m_presentParams.m_strHeader, "");
    EXPECT_EQ(redraws_, 0);

    host_.QueueDialog(DialogScript(175).Check(245, 0).SetText(269, "typed").SetText(260, "Time").Ok());
    doc_.OnGraphOptions();
    EXPECT_NE(Cfg(), before);
    // Read into fresh settings, so the checks below see the file's content and not the values in
    // memory.
    CAppSettings read;
    DocConfigValues values;
    ASSERT_EQ(ReadConfigBytes(Cfg(), read, values), CfgReadResult::Read);
    EXPECT_EQ(read.g_bXGrid, 0);
    // The rewrite saves the settings as a whole, so the change made in memory before the dialog
    // reaches the file too.
    EXPECT_EQ(read.g_bPrintAxis, 0);
    EXPECT_EQ(doc_.m_presentParams.m_strHeader, "typed");
    EXPECT_EQ(doc_.m_displayedParams.m_strHeader, "typed");
    EXPECT_EQ(doc_.m_displayedParams.m_strTitleX, "Time");
    // One redraw in total: none for the Cancel and one for the OK.
    EXPECT_EQ(redraws_, 1);
}

TEST_F(GraphOptionsCommand, RefusedWhileRunningOrInTheCircuitEditor)
{
    Data(4, 40);
    doc_.m_bRunning = 1;
    doc_.OnGraphOptions();
    // Cleared so that the second refusal can come only from the circuit editor switch. No dialog
    // is queued for either call, as none may open.
    doc_.m_bRunning = 0;
    g_bCircuitEditorMode = 1;
    doc_.OnGraphOptions();
    EXPECT_TRUE(host_.Dialogs().empty());
    EXPECT_TRUE(host_.MessageBoxes().empty());
}

TEST_F(GraphOptionsCommand, AFreezeChangeLeavesTheZoomAndReturnsTheDivisionsToAutomatic)
{
    Data(0, 40);
    // A reference to the live displayed set, so the checks after each command see the new values
    // without fetching it again.
    ParamSet& d = doc_.m_displayedParams;
    doc_.m_bZoomed = 1;
    // Non-zero divisions and plot mode, so that the return to 0, meaning automatic for the
    // divisions, is visible.
    d.m_nLongDivX = d.m_nShortTicksX = d.m_nLongDivY = d.m_nShortTicksY = 5;
    doc_.m_nPlotMode = 3;
    host_.QueueDialog(
        DialogScript(176).Check(253).SetText(254, "0").SetText(255, "0.5").SetText(260, "Time").Check(259).Ok());
    doc_.OnGraphOptions();
    EXPECT_EQ(doc_.m_bZoomed, 0);
    EXPECT_EQ(d.m_nLongDivX + d.m_nShortTicksX + d.m_nLongDivY + d.m_nShortTicksY, 0);
    EXPECT_EQ(doc_.m_nPlotMode, 0);
    EXPECT_EQ(d.m_bFreezeX, 1);
    EXPECT_FLOAT_EQ(d.m_fFreezeX[0], 0.0f);
    EXPECT_FLOAT_EQ(d.m_fFreezeX[1], 0.5f);
    EXPECT_EQ(d.m_bUserTitleX, 1);
    EXPECT_EQ(d.m_strTitleX, "Time");

    // Unchanged freezes keep the zoomed state.
    doc_.m_bZoomed = 1;
    // The dialog is filled from the stored freeze of 0 to 0.5, so a plain OK hands the same values
    // back and counts as no change.
    host_.QueueDialog(DialogScript(176).Ok());
    doc_.OnGraphOptions();
    EXPECT_EQ(doc_.m_bZoomed, 1);
}

TEST_F(GraphOptionsCommand, ZoomWithTheRecordedSelectionRedrawsWithoutPreparing)
{
    Data(4, 40);
    doc_.m_bZoomMode = 1;
    // The recorded selection equals the one the dialog returns. With zoom mode on, the prepared
    // data can then be drawn again as they are.
    doc_.m_nPlotKind = doc_.m_nDisplayMode = 0;
    host_.QueueDialog(DialogScript(175).Check(246, 0).Ok());
    doc_.OnGraphOptions();
    EXPECT_EQ(prepares_, 0);
    EXPECT_EQ(redraws_, 1);
    // Skipping the preparation does not skip the storing of options.
    EXPECT_EQ(g_appSettings.g_bPrintAxis, 0);

    // Another data selection prepares the display again and records it with the data.
    doc_.m_bManualResultsMode = doc_.m_bResultsShown = 1;
    host_.QueueDialog(DialogScript(175).Select(266, 1).Ok());
    doc_.OnGraphOptions();
    EXPECT_EQ(prepares_, 1);
    // Counted since Data, so this is one redraw for each of the two commands.
    EXPECT_EQ(redraws_, 2);
    EXPECT_EQ(doc_.m_presentParams.m_nDisplayMode, 1);
    EXPECT_EQ(doc_.m_bManualResultsMode + doc_.m_bResultsShown, 0);
}

TEST_F(GraphOptionsCommand, NoPointsStoresButDoesNotRedrawAndAnEmptyRangeIsReported)
{
    Data(4, 0);
    const std::string before = Cfg();
    // Set after the file was read, so unchecking the box has a value to change.
    g_appSettings.g_bShowHeader = 1;
    host_.QueueDialog(DialogScript(175).Check(242, 0).Ok());
    doc_.OnGraphOptions();
    EXPECT_EQ(g_appSettings.g_bShowHeader, 0);
    EXPECT_NE(Cfg(), before);
    EXPECT_EQ(redraws_, 0);
    EXPECT_TRUE(host_.MessageBoxes().empty());

    // One point: prepared, but fewer than two points are shown.
    Data(4, 1);
    host_.QueueDialog(DialogScript(175).Ok());
    doc_.OnGraphOptions();
    ASSERT_EQ(host_.MessageBoxes().size(), 1u);
    // With no points the command stayed silent; with one point it gets as far as the display range
    // and reports it.
    EXPECT_EQ(host_.MessageBoxes()[0].request.text, "No data available.");
    EXPECT_EQ(redraws_, 0);
}

TEST_F(GraphOptionsCommand, TheInteractiveImpedancePlotSourceIsBuiltOnceAndDeleted)
{
    Data(14, 40);
    // Entry 4 of the data list selects the interactive plot for impedance data.
    host_.QueueDialog(DialogScript(175).Select(266, 4).Ok());
    doc_.OnGraphOptions();
    EXPECT_EQ(doc_.m_bVtkZplotActive, 1);
    EXPECT_EQ(doc_.m_bVtkSourceBuilt, 1);
    ASSERT_NE(doc_.m_vtkSource_testing, nullptr);
    // A counter tells a rebuild more reliably than the pointer, since a new object may be given
    // the address of the deleted one.
    const uint32_t generation = doc_.m_nVtkSourceGeneration;
    host_.QueueDialog(DialogScript(175).Ok());
    doc_.OnGraphOptions();
    EXPECT_EQ(doc_.m_nVtkSourceGeneration, generation); // built once
    // Choosing another entry must both switch the plot off and release its source.
    host_.QueueDialog(DialogScript(175).Select(266, 0).Ok());
    doc_.OnGraphOptions();
    EXPECT_EQ(doc_.m_bVtkZplotActive, 0);
    EXPECT_EQ(doc_.m_bVtkSourceBuilt, 0);
    EXPECT_EQ(doc_.m_vtkSource_testing, nullptr);
    EXPECT_TRUE(host_.MessageBoxes().empty());
}

TEST_F(GraphOptionsCommand, AnEmptyDataTwoListStoresMinusOneAndTheDisplayReadsItAsTheFirst)
{
    for (int t : {33, 44}) {
        Data(t, 40);
        // Starts from a valid entry, so the -1 below must come from the empty list.
        doc_.m_nPlotKind2 = 1;
        host_.QueueDialog(DialogScript(175).Ok());
        doc_.OnGraphOptions();
        EXPECT_EQ(doc_.m_nPlotKind2, -1) << t;
        const ParamSet& d = doc_.m_displayedParams;
        // The stored -1 must not be used as an offset: the display still covers all 40 points from
        // index 0.
        EXPECT_EQ(d.m_nFirstIndex, 0) << t;
        EXPECT_EQ(d.m_nLastIndex, 40) << t;
    }
    // The A.C. channel list of staircase-harmonic data is empty: -1 is the channel selection.
    Data(10, 40);
    doc_.m_presentParams.m_nChannelShown = 1;
    host_.QueueDialog(DialogScript(174).Ok());
    doc_.OnGraphOptions();
    EXPECT_EQ(doc_.m_presentParams.m_nChannelShown, -1);
    EXPECT_GE(doc_.m_displayedParams.m_nFirstIndex, 0);
    EXPECT_LE(doc_.m_displayedParams.m_nLastIndex, 40);
    // The exact range is left open; it must only be non-empty and lie inside the data.
    EXPECT_LT(doc_.m_displayedParams.m_nFirstIndex, doc_.m_displayedParams.m_nLastIndex);
}

} // namespace
} // namespace qrx
