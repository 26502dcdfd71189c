// The multi-plot layouts through the recording device context: overlay and parallel plots of
// data files written by the program's own writer and loaded while the view paints, the grid
// they take, the slots of the overlaid files, the legend box and its stop rule, the stacked
// panels and the channel layouts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "files/data_file_doc.h"
#include "files/data_file_rec.h"
#include "platform/gfx/recording_view_surface.h"
#include "support/small_cv.h"
#include "techniques/technique_id.h"
#include "view/plot/lb_view.h"

namespace qrx {
namespace {

namespace fs = std::filesystem;
using platform::GfxRecord;

class Layouts : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedLength_ = g_nDataLength;
        g_nDataLength = 4096;
        g_appSettings = CAppSettings();
        g_appSettings.g_bPotentialAxisLeft = 0;
        g_appSettings.g_bCurrentAxisUp = 1;
        for (int j = 0; j < 10; ++j) {
            g_appSettings.g_clrCurve[j] = platform::RGB(20 * j + 10, 200 - 15 * j, 5 * j + 1);
            g_appSettings.g_nCurveLegend[j] = 0; // lines
        }
        g_bAllChannels = 0;
        g_bCvTimeDisplay = 0;
        ASSERT_TRUE(doc_.AllocateDataArrays(size_t(g_nDataLength)));
        test::FillSmallCv(doc_, 200, -0.2f, 0.6f, [](float, float e) { return 1e-6f * e; });
        doc_.m_strDataFileName = "present.bin";
        doc_.PrepareDisplayData();
        const char* base = std::getenv("QRX_TEST_TMP");
        dir_ = fs::path(base ? base : fs::temp_directory_path().string()) / "layouts";
        fs::create_directories(dir_);
        view_.Attach(&surface_);
    }
    void TearDown() override
    {
        g_appSettings = CAppSettings();
        g_nDataLength = savedLength_;
    }

    // A CV file of `n` points whose current is `scale` x 1e-6 x E.
    std::string WriteCv(const std::string& name, int n, float scale)
    {
        CLbDoc doc;
        EXPECT_TRUE(doc.AllocateDataArrays(size_t(g_nDataLength)));
        test::FillSmallCv(doc, n, -0.2f, 0.6f, [scale](float, float e) { return scale * 1e-6f * e; });
        doc.PrepareDisplayData();
        CDataFileRec rec;
        FillRecordFromDocument(rec, doc, "Ag/AgCl", 660);
        const std::string path = (dir_ / name).string();
        EXPECT_EQ(rec.SaveByName(path), 1);
        return path;
    }
    void Select(const std::vector<std::string>& paths)
    {
        doc_.m_selFiles = paths;
        doc_.m_nSelFileCount = int32_t(paths.size());
        doc_.m_nSelNext = 0;
    }
    void Paint()
    {
        surface_.Paint();
        surface_.Recorder().Clear();
        surface_.Paint();
    }
    bool HasText(const std::string& text)
    {
        const auto texts = surface_.Recorder().Texts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    const GfxRecord* TextRecord(const std::string& text)
    {
        for (const GfxRecord& r : surface_.Recorder().Records())
            if (r.kind == GfxRecord::Kind::Text && r.text.text == text) return &r;
        return nullptr;
    }
    int PointsIn(platform::COLORREF color)
    {
        int n = 0;
        for (const GfxRecord& r : surface_.Recorder().Records())
            if (r.kind == GfxRecord::Kind::Polyline && r.state.pen.color == color) n += int(r.device.size());
        return n;
    }

    int savedLength_ = 0;
    fs::path dir_;
    CLbDoc doc_;
    platform::RecordingViewSurface surface_{{800, 600}};
    CLbView view_{doc_};
};

TEST_F(Layouts, OverlayDrawsEachFileInTheNextSlotAndTheEleventhReusesSlotOne)
{
    std::vector<std::string> files;
    for (int j = 0; j < 11; ++j) files.push_back(WriteCv("ov" + std::to_string(j) + ".bin", 100, float(j + 2)));
    files.insert(files.begin() + 3, (dir_ / "missing.bin").string()); // skipped, the next one loads
    Select(files);
    doc_.m_nPlotMode = 1;
    g_appSettings.g_bShowResults = 1;
    Paint();

    EXPECT_EQ(view_.m_lastPaint.layout, 1);
    EXPECT_EQ(view_.m_lastPaint.filesDrawn, 11);
    // File j of the selection takes slot (j + 1) mod 10; the missing one is j = 3.
    const std::vector<int> slots{1, 2, 3, 5, 6, 7, 8, 9, 0, 1, 2};
    EXPECT_EQ(view_.m_lastPaint.fileSlots, slots);
    // Every loaded file is listed once, in drawing order; the missing one is not.
    std::vector<std::string> listed = files;
    listed.erase(listed.begin() + 3);
    EXPECT_EQ(doc_.m_overlayFiles, listed);
    EXPECT_EQ(doc_.m_bDataSaved, 0);
    // The present data are on display again and the selection is ready for the next paint.
    EXPECT_EQ(doc_.m_displayedParams.m_nPointCount, 200);
    EXPECT_EQ(doc_.m_nSelNext, 0u);
    // The legend box: the present data, then every selected file by name.
    EXPECT_TRUE(HasText("present.bin"));
    EXPECT_TRUE(HasText("ov0.bin"));
    EXPECT_TRUE(HasText("ov10.bin"));
    EXPECT_TRUE(HasText("missing.bin"));
    EXPECT_EQ(view_.m_lastPaint.legendEntries, 13);

    // A second paint takes the same files again and lists none twice.
    Paint();
    EXPECT_EQ(view_.m_lastPaint.filesDrawn, 11);
    EXPECT_EQ(doc_.m_overlayFiles, listed);
}

TEST_F(Layouts, OverlaidFilesDrawnWithTheirSlotsPointInterval)
{
    const std::string file = WriteCv("step.bin", 101, 2.0f);
    Select({file});
    doc_.m_nPlotMode = 1;
    doc_.m_nCurveInterval[1] = 6; // every 10th point: 0, 10, ..., 100
    Paint();
    EXPECT_EQ(PointsIn(g_appSettings.g_clrCurve[1]) > 0, true);
    // Indices 0..100 by 10 are 11 points; the last one (100) is among them.
    EXPECT_EQ(view_.m_lastPaint.curvePoints, 200 + 11);
}

TEST_F(Layouts, LegendStopRule)
{
    // Line heights and line counts against 1.5 h > 9500 - h x line.
    const struct {
        int h;
        float line;
        bool full;
    } cases[] = {{100, 93.0f, false}, {100, 93.5f, false}, {100, 93.6f, true},  {100, 95.0f, true},
                 {200, 46.0f, false}, {200, 46.01f, true}, {1, 9498.0f, false}, {1, 9498.6f, true}};
    for (const auto& c : cases) EXPECT_EQ(CLbView::LegendBoxFull(c.h, c.line), c.full) << c.h << " " << c.line;

    // A long overlay list stops at the first line that leaves too little room.
    std::vector<std::string> files(150, (dir_ / "none.bin").string());
    Select(files);
    doc_.m_nPlotMode = 1;
    g_appSettings.g_bShowResults = 1;
    Paint();
    const int h = view_.m_nLineHeight;
    const double line = view_.m_fTextLine;
    ASSERT_GT(h, 1);
    EXPECT_LT(view_.m_lastPaint.legendEntries, 151);
    EXPECT_GT(1.5 * h, 9500 - h * line) << "stopped once full";
    EXPECT_LE(1.5 * h, 9500 - h * (line - 1)) << "not a line earlier";
}

TEST_F(Layouts, ParallelGridOfTwelveFilesIsFourByFour)
{
    std::vector<std::string> files;
    for (int j = 0; j < 12; ++j) files.push_back(WriteCv("par" + std::to_string(j) + ".bin", 60, float(j + 1)));
    Select(files);
    doc_.m_nPlotMode = 2;
    g_appSettings.g_bShowHeader = 1;
    Paint();
    EXPECT_EQ(view_.m_nGridRows, 4);
    EXPECT_EQ(view_.m_nGridCols, 4);
    EXPECT_EQ(view_.m_lastPaint.cells, 13);
    EXPECT_EQ(view_.m_lastPaint.filesDrawn, 12);
    EXPECT_EQ(doc_.m_parallelFiles, files);
    // Cells of 200 x 142.5 on 800 x 600 with the header band: the present data top left,
    // then the files row by row. Each title sits at x 5755 of its cell.
    const GfxRecord* present = TextRecord("present.bin");
    ASSERT_NE(present, nullptr);
    EXPECT_NEAR(present->text.reference.x, 5755 * 200 / 10000.0, 2);
    const GfxRecord* third = TextRecord("par2.bin");  // row 1, column 3
    const GfxRecord* fourth = TextRecord("par3.bin"); // row 2, column 0
    ASSERT_NE(third, nullptr);
    ASSERT_NE(fourth, nullptr);
    EXPECT_NEAR(third->text.reference.x, 600 + 5755 * 200 / 10000.0, 2);
    EXPECT_NEAR(fourth->text.reference.x, 5755 * 200 / 10000.0, 2);
    EXPECT_GT(fourth->text.reference.y, third->text.reference.y + 100) << "one row lower";
}

TEST_F(Layouts, ParallelCutsTheSelectionToNinetyNine)
{
    const std::string file = WriteCv("same.bin", 20, 1.0f);
    Select(std::vector<std::string>(100, file));
    doc_.m_nPlotMode = 2;
    Paint();
    EXPECT_EQ(doc_.m_nSelFileCount, 99);
    EXPECT_EQ(view_.m_nGridRows, 10);
    EXPECT_EQ(view_.m_nGridCols, 10);
    EXPECT_EQ(view_.m_lastPaint.filesDrawn, 99);
    EXPECT_EQ(doc_.m_parallelFiles, std::vector<std::string>{file});
}

TEST_F(Layouts, ParallelLeavesTheCellOfAMissingFileEmpty)
{
    const std::string a = WriteCv("pa.bin", 40, 1.0f), b = WriteCv("pb.bin", 40, 2.0f);
    Select({a, (dir_ / "gone.bin").string(), b});
    doc_.m_nPlotMode = 2;
    g_appSettings.g_bShowHeader = 1;
    Paint();
    EXPECT_EQ(view_.m_lastPaint.cells, 3); // present, a, b: 2 x 2 with one empty cell
    const GfxRecord* last = TextRecord("pb.bin");
    ASSERT_NE(last, nullptr);
    EXPECT_NEAR(last->text.reference.x, 400 + 5755 * 400 / 10000.0, 2) << "b in column 1 of row 2";
}

TEST_F(Layouts, StackedPanelsDrawBothCurvesInTwoFrames)
{
    // A CV with an auxiliary signal recorded behind the current (200 points each): the upper
    // panel shows the current, the lower one the signal over its own range.
    for (int i = 0; i < 200; ++i) {
        doc_.m_pXRaw[size_t(200 + i)] = doc_.m_pXRaw[size_t(i)];
        doc_.m_pYRaw[size_t(200 + i)] = 5.0f + 0.01f * float(i);
    }
    doc_.m_presentParams.m_bAuxSignal = doc_.m_displayedParams.m_bAuxSignal = 1;
    doc_.PrepareDisplayData();
    doc_.m_nPlotMode = 3;
    Paint();
    EXPECT_EQ(view_.m_lastPaint.layout, 3);
    EXPECT_EQ(view_.m_lastPaint.cells, 2);
    EXPECT_EQ(view_.m_lastPaint.curvePoints, 400);
    // The lower panel's axis covers the second curve (5 .. 7), the upper one's the first.
    EXPECT_LE(view_.m_fYMin, 5.0f);
    EXPECT_GE(view_.m_fYMax, 6.99f);
}

TEST_F(Layouts, ChannelGridAndOverlaidChannels)
{
    for (int n : {2, 3}) {
        ChannelSlot& s = doc_.m_channels[n - 1];
        s.m_pY.assign(size_t(g_nDataLength), 0.0f);
        for (int i = 0; i < 200; ++i) s.m_pY[size_t(i)] = float(n) * 1e-5f * float(i % 7);
    }
    doc_.m_nPlotMode = 4;
    g_bAllChannels = 1;
    g_appSettings.g_bShowHeader = 1;

    // No channel shown: nothing is laid out (no cell, no division by a zero column count).
    doc_.m_nChannelPlotCount = 0;
    Paint();
    EXPECT_EQ(view_.m_lastPaint.cells, 0);
    EXPECT_FALSE(view_.m_lastPaint.drewPlot);

    doc_.m_bChannelShown[0] = doc_.m_bChannelShown[1] = doc_.m_bChannelShown[2] = 1;
    doc_.m_nChannelPlotCount = 3;
    Paint();
    EXPECT_EQ(view_.m_nGridRows, 2);
    EXPECT_EQ(view_.m_nGridCols, 2);
    EXPECT_EQ(view_.m_lastPaint.cells, 3);
    EXPECT_TRUE(HasText("CH 1 "));
    EXPECT_TRUE(HasText("CH 3 "));
    EXPECT_FLOAT_EQ(doc_.m_pYDisp[6], doc_.m_pYRaw[6]) << "the present data are on display again";

    // One plot: every channel in its slot, the Y range over all three, a legend entry each.
    doc_.m_bChannelsOverlaid = 1;
    g_appSettings.g_bShowResults = 1;
    Paint();
    EXPECT_EQ(view_.m_lastPaint.cells, 1);
    EXPECT_GE(view_.m_fYMax, 3 * 6e-5f);
    EXPECT_GT(PointsIn(g_appSettings.g_clrCurve[2]), 0);
    EXPECT_EQ(view_.m_lastPaint.legendEntries, 3);
    EXPECT_TRUE(HasText("CH 2"));
    const auto texts = surface_.Recorder().Texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), doc_.m_displayedParams.m_strHeader),
              doc_.m_displayedParams.m_strHeader.empty() ? 0 : 1)
        << "the header line once";
    g_bAllChannels = 0;
}

} // namespace
} // namespace qrx
