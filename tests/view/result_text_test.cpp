// The result block: its gate, the Tafel corrosion lines and the noise statistics with their
// window, read back from the recording device context.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "platform/gfx/recording_view_surface.h"
#include "techniques/technique_id.h"
#include "view/plot/lb_view.h"

namespace qrx {
namespace {

using platform::GfxRecord;

class ResultText : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_appSettings = CAppSettings();
        view_.Attach(&surface_);
        view_.m_bShowResults = 1;
        ASSERT_TRUE(doc_.AllocateDataArrays(1024));
        doc_.m_displayedParams.m_nPointCount = 100;
    }
    void TearDown() override { g_appSettings = CAppSettings(); }
    std::vector<std::string> Lines()
    {
        surface_.Recorder().Clear();
        auto dc = surface_.GetDC();
        view_.m_fTextLine = 0;
        view_.DrawResultText(*dc);
        std::vector<std::string> out;
        for (const GfxRecord& r : surface_.Recorder().Records())
            if (r.kind == GfxRecord::Kind::Text) out.push_back(r.text.text);
        return out;
    }

    CLbDoc doc_;
    platform::RecordingViewSurface surface_{{800, 600}};
    CLbView view_{doc_};
    ParamSet& d_ = doc_.m_displayedParams;
    ParamSet& p_ = doc_.m_presentParams;
};

TEST_F(ResultText, TafelCorrosionLinesWithThreeDigitExponents)
{
    d_.m_nTechnique = TECH_TAFEL;
    EXPECT_TRUE(Lines().empty()) << "no analysis yet";
    doc_.m_bTafelAnalysis = 1;
    doc_.m_fTafelSlope[0] = -8.5f, doc_.m_fTafelSlope[1] = 7.25f;
    doc_.m_fCorrCurrent = 1.23e-6f;
    doc_.m_fLinPolR = 1234.4f;
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Cat Slp (1/V)=-8.500", "Ano Slp (1/V)=7.250", "Lin Pol R (ohm)=1234",
                                                 "Corr i (A)=1.230e-006"}));
    EXPECT_EQ(view_.m_fTextLine, 5.0f) << "a blank line, then four";
}

TEST_F(ResultText, GateOfTheBlock)
{
    d_.m_nTechnique = TECH_TAFEL;
    doc_.m_bTafelAnalysis = 1;
    doc_.m_fCorrCurrent = 1e-6f;
    ASSERT_FALSE(Lines().empty());
    d_.m_nPointCount = 4; // fewer than 5 points
    EXPECT_TRUE(Lines().empty());
    d_.m_nPointCount = 100;
    d_.m_bProcessed[2] = 1; // a derivative
    EXPECT_TRUE(Lines().empty());
    d_.m_bProcessed[2] = 0;
    doc_.m_nPlotMode = 1; // a multi-plot layout
    EXPECT_TRUE(Lines().empty());
    doc_.m_nPlotMode = 0;
    doc_.m_bXyPlot = 1;
    EXPECT_TRUE(Lines().empty());
}

TEST_F(ResultText, NoiseWindowFromTheFrozenRange)
{
    const struct {
        int count;
        bool frozen;
        float from, to, interval;
        int start, end;
    } cases[] = {
        {200, false, 0.5f, 1.5f, 0.01f, 0, 200}, {200, true, 0.5f, 1.5f, 0.01f, 50, 150},
        {200, true, 0.5f, 0.51f, 0.01f, 0, 200},                                        // narrower than 3 points
        {200, true, 0.5f, 5.0f, 0.01f, 50, 200},                                        // beyond the record: clamped
        {200, true, -3.0f, 1.0f, 0.01f, 0, 100}, {200, true, 0.5f, 1.5f, 0.0f, 0, 200}, // no interval
        {200, true, 0.5f, 1.5f, -0.01f, 0, 200},
    };
    for (const auto& c : cases) {
        const auto w = CLbView::NoiseStatisticsWindow(c.count, c.frozen, c.from, c.to, c.interval);
        EXPECT_EQ(w.start, c.start) << c.from << ".." << c.to << " @" << c.interval;
        EXPECT_EQ(w.end, c.end) << c.from << ".." << c.to << " @" << c.interval;
    }
}

TEST_F(ResultText, NoiseStatisticsOverTheFrozenWindow)
{
    d_.m_nTechnique = p_.m_nTechnique = TECH_ECN;
    p_.m_nPointCount = 200;
    p_.m_fSampleInterval = 0.01f;
    d_.m_bFreezeX = 1, d_.m_fFreezeX[0] = 0.5f, d_.m_fFreezeX[1] = 1.5f;
    for (int k = 0; k < 200; ++k) {
        doc_.m_pYRaw[size_t(k)] = 1e-9f * float(k);
        doc_.m_pYRaw[size_t(k + 200)] = 2e-3f * float(k);
    }
    // Points 50..149: mean 99.5, sample deviation sqrt(100 (100^2 - 1) / 12 / 99) = 29.0115.
    d_.m_nEcnMode = 0;
    EXPECT_EQ(Lines(), (std::vector<std::string>{"i mean (A) =9.950e-008", "i Deviation (A) =2.901e-008"}));
    EXPECT_EQ(d_.m_nPointCount, 200) << "the displayed count follows the record";
    d_.m_nEcnMode = 2;
    EXPECT_EQ(Lines(), (std::vector<std::string>{"i mean (A) =9.950e-008", "i Deviation (A) =2.901e-008",
                                                 "E mean (V) =1.990e-001", "E Deviation (V) =5.802e-002",
                                                 "SD Resistance (ohm) =2.000e+006"}));
}

} // namespace
} // namespace qrx

namespace qrx {
namespace {

TEST(LayoutGrid, RowsAndColumnsForPlotCounts)
{
    CLbDoc doc;
    CLbView view(doc);
    // Transcribed ladder: n -> rows x cols.
    const struct {
        int n, rows, cols;
    } cases[] = {{1, 1, 1},  {2, 1, 2},   {3, 2, 2},   {4, 2, 2},    {5, 2, 3},     {9, 3, 3},    {10, 3, 4},
                 {12, 3, 4}, {13, 4, 4},  {16, 4, 4},  {17, 4, 5},   {25, 5, 5},    {42, 6, 7},   {43, 7, 7},
                 {81, 9, 9}, {82, 9, 10}, {90, 9, 10}, {91, 10, 10}, {100, 10, 10}, {101, 10, 10}};
    for (const auto& c : cases) {
        ASSERT_TRUE(view.SetParallelGrid(c.n)) << c.n;
        EXPECT_EQ(view.m_nGridRows, c.rows) << c.n;
        EXPECT_EQ(view.m_nGridCols, c.cols) << c.n;
    }
    // No plot: nothing to lay out, the grid stays.
    view.SetParallelGrid(12);
    EXPECT_FALSE(view.SetParallelGrid(0));
    EXPECT_FALSE(view.SetParallelGrid(-3));
    EXPECT_EQ(view.m_nGridRows, 3);
    EXPECT_EQ(view.m_nGridCols, 4);
}

TEST(LayoutGrid, CellViewports)
{
    CLbDoc doc;
    CLbView view(doc);
    view.SetParallelGrid(4); // 2 x 2 on 800 x 600: cells of 400 x 300
    const auto a = view.GridCell(0, 1, 800, 600, 1.0f, 1.0f);
    EXPECT_EQ(a.org, (platform::Point{0, 300}));
    EXPECT_EQ(a.ext, (platform::Size{400, 285}));
    const auto b = view.GridCell(1, 2, 800, 600, 0.75f, 0.75f);
    // x = 400 + trunc(400 x 0.125) = 450; y = 600 - trunc(300 x 0.125) - 0 = 563;
    // extent 400 x 0.75 = 300 and trunc(300 x 0.75 x 0.95) = 213.
    EXPECT_EQ(b.org, (platform::Point{450, 563}));
    EXPECT_EQ(b.ext, (platform::Size{300, 213}));
}

} // namespace
} // namespace qrx
