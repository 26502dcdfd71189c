// Analysis > Time Dependence on the scripted host: Plot hands the time-ordered series to the
// document's X-Y plot, Report writes the text, Save and Read keep the definition, and Combine
// asks before replacing its result and says what it wrote.
#include <gtest/gtest.h>

#include <filesystem>

#include "document/app_settings.h"
#include "document/file_io.h"
#include "document/lb_doc.h"
#include "platform/scripted/scripted_host.h"
#include "processing/analysis/report_dialogs.h"
#include "processing/analysis/report_files.h"
#include "processing/analysis/report_run_fixture.h"
#include "processing/analysis/timedep_dialog.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

namespace fs = std::filesystem;
using namespace report_fixture;
using platform::DialogScript;

class TimeDepDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        host_.Install();
        saved_ = g_appSettings;
        g_appSettings.g_bCathodicPositive = 1;
        g_timeDepMemory = {};
        dir_ = ScratchDir("timedep_dialog");
        ASSERT_TRUE(doc_.AllocateDataArrays(4096));
    }
    void TearDown() override { g_appSettings = saved_; }
    std::string Errors() const
    {
        std::string all;
        for (const auto& m : host_.MessageBoxes()) all += "[" + m.request.caption + "] " + m.request.text + "\n";
        return all;
    }
    // Three DPV runs at 10:00:00, 10:05:30 and 09:58:00 with peaks of -1, -2 and -3 uA.
    std::vector<std::string> ThreeRuns()
    {
        const int times[3][3] = {{10, 0, 0}, {10, 5, 30}, {9, 58, 0}};
        std::vector<std::string> paths;
        for (int k = 0; k < 3; ++k) {
            DataSet d;
            d.from = -0.5;
            d.to = 0.5;
            d.initPN = 1; // rising: negative peaks are searched
            d.peaks = {{{0.0, -1e-6 * (k + 1), 0.02}}};
            d.date[3] = times[k][0], d.date[4] = times[k][1], d.date[5] = times[k][2];
            paths.push_back(Write(dir_ / ("r" + std::to_string(k) + ".bin"), d));
        }
        return paths;
    }
    platform::ScriptedHost host_;
    CAppSettings saved_;
    fs::path dir_;
    CLbDoc doc_;
};

TEST_F(TimeDepDialog, PlotShowsTheSeriesInTimeOrder)
{
    host_.AnswerOpenFile(ThreeRuns());
    DialogScript s(IDD_TIME_DEPENDENCE);
    s.SetText(IDC_TD_EP_FROM, "0.2").SetText(IDC_TD_EP_TO, "-0.2").Click(IDC_TD_CURRENT).Click(IDC_TD_PLOT);
    host_.QueueDialog(s);
    RunTimeDependence(doc_);
    EXPECT_EQ(Errors(), "");
    ASSERT_EQ(doc_.m_displayedParams.m_nPointCount, 3);
    EXPECT_EQ(doc_.m_bXyPlot, 1);
    EXPECT_EQ(doc_.m_pXDisp[0], 0.0f);
    EXPECT_EQ(doc_.m_pXDisp[1], 120.0f);
    EXPECT_EQ(doc_.m_pXDisp[2], 450.0f);
    // 09:58 ran third (-3 uA), 10:00 first, 10:05:30 second; signs kept.
    EXPECT_NEAR(doc_.m_pYDisp[0], -3e-6, 0.1e-6);
    EXPECT_NEAR(doc_.m_pYDisp[1], -1e-6, 0.1e-6);
    EXPECT_NEAR(doc_.m_pYDisp[2], -2e-6, 0.1e-6);
    EXPECT_EQ(doc_.m_displayedParams.m_strTitleX, "Time");
    EXPECT_EQ(doc_.m_displayedParams.m_strUnitX, "sec");
    EXPECT_EQ(doc_.m_displayedParams.m_strTitleY, "Peak Current");
    EXPECT_EQ(doc_.m_displayedParams.m_strUnitY, "A");
}

// Shown over impedance data in the Nyquist form, the series keeps axes of its own: seconds
// along X, amperes along Y (the square axes of a Nyquist plot would stretch Y to 0 .. 450).
TEST_F(TimeDepDialog, PlotOverImpedanceDataKeepsItsOwnRanges)
{
    doc_.m_presentParams.m_nTechnique = TECH_IMP;
    doc_.m_displayedParams.m_nTechnique = TECH_IMP;
    doc_.m_displayedParams.m_nDisplayMode = 0;
    host_.AnswerOpenFile(ThreeRuns());
    DialogScript s(IDD_TIME_DEPENDENCE);
    s.SetText(IDC_TD_EP_FROM, "0.2").SetText(IDC_TD_EP_TO, "-0.2").Click(IDC_TD_CURRENT).Click(IDC_TD_PLOT);
    host_.QueueDialog(s);
    RunTimeDependence(doc_);
    ASSERT_EQ(doc_.m_displayedParams.m_nPointCount, 3);
    doc_.ComputeYRange(0, 3);
    const ParamSet& p = doc_.m_presentParams;
    EXPECT_EQ(p.m_fFreezeX[0], 0.0f);
    EXPECT_EQ(p.m_fFreezeX[1], 450.0f);
    EXPECT_NEAR(p.m_fFreezeY[0], -3e-6, 0.1e-6);
    EXPECT_NEAR(p.m_fFreezeY[1], -1e-6, 0.1e-6);
}

TEST_F(TimeDepDialog, ErrorsSaveAndRead)
{
    host_.AnswerSaveFile((dir_ / "def").string());
    host_.AnswerOpenFile({(dir_ / "def.td").string()});
    std::string title;
    DialogScript s(IDD_TIME_DEPENDENCE);
    s.SetText(IDC_TD_EP_FROM, "0.1")
        .SetText(IDC_TD_EP_TO, "0.3")
        .Click(IDC_TD_PLOT) // concentration series with slope 0: error 1
        .SetText(IDC_TD_SLOPE, "2")
        .SetText(IDC_TD_EP_TO, "0.1")
        .Click(IDC_TD_PLOT) // equal window ends: error 2
        .SetText(IDC_TD_YTITLE, "Lead")
        .Click(IDC_TD_SAVE)
        .SetText(IDC_TD_YTITLE, "changed")
        .Click(IDC_TD_READ)
        .Do([&](platform::Dialog& d) { title = d.GetItemText(IDC_TD_YTITLE); })
        .Cancel();
    host_.QueueDialog(s);
    RunTimeDependence(doc_);
    EXPECT_EQ(Errors(), "[Time Dependence Error] Slope can not be zero or negative.\n"
                        "[Time Dependence Error] Ep From and Ep To can not be the same.\n");
    EXPECT_EQ(title, "Lead");
    const auto bytes = ReadFileBytes((dir_ / "def.td").string(), 1 << 16);
    ASSERT_TRUE(bytes);
    TimeDepFileContent c;
    ASSERT_EQ(ParseTimeDepFile(*bytes, c), DefinitionReadStatus::Ok);
    EXPECT_EQ(c.slope, 2.0f);
    EXPECT_EQ(c.texts[kTdYTitle], "Lead");
}

TEST_F(TimeDepDialog, CombineAsksBeforeReplacingAndTellsWhatItWrote)
{
    for (int k = 1; k <= 4; ++k) {
        DataSet d;
        d.technique = TECH_CA;
        d.step = 0.01;
        d.from = 0;
        d.to = 3.0;
        d.date[4] = k;
        ASSERT_FALSE(Write(dir_ / ("n" + std::to_string(k) + ".bin"), d).empty());
    }
    const std::string base = (dir_ / "n").string();
    host_.AnswerMessageBox(platform::MbResult::Ok);     // the result message
    host_.AnswerMessageBox(platform::MbResult::Cancel); // replace? no
    DialogScript s(IDD_TIME_DEPENDENCE);
    s.SetText(IDC_TD_BASE_NAME, base + ".bin").SetText(IDC_TD_COMBINE_FILES, "10").Click(IDC_TD_COMBINE);
    s.Click(IDC_TD_COMBINE).Cancel();
    host_.QueueDialog(s);
    RunTimeDependence(doc_);
    EXPECT_EQ(Errors(), "[Combine] " + base + ".bin written with 4 points.\n[Combine] " + base +
                            ".bin already exists.\n\nReplace existing file?\n");
    EXPECT_TRUE(FileExists(base + ".bin"));

    host_.ClearRecords();
    DialogScript t(IDD_TIME_DEPENDENCE);
    t.SetText(IDC_TD_BASE_NAME, (dir_ / "none").string()).Click(IDC_TD_COMBINE).Cancel();
    host_.QueueDialog(t);
    RunTimeDependence(doc_);
    EXPECT_EQ(Errors(), "[Time Dependence Error] No proper data files are found.\n");
}

} // namespace
} // namespace qrx

namespace qrx {
namespace {

// The number fields' limits, typed a second time: each row is a
// control, a value just inside and one just outside (the text fields' edits take no more
// than their limits). Save validates first, so a value outside shows
// the validation message and opens no file dialog.
struct Limit {
    int dialog, control;
    std::string inside, outside;
};

class DialogLimits : public ::testing::Test {
protected:
    void SetUp() override { host_.Install(); }
    platform::ScriptedHost host_;
    CLbDoc doc_;
};

TEST_F(DialogLimits, FieldsAreCheckedAgainstTheirRanges)
{
    const Limit limits[] = {
        {IDD_DATA_FILE_REPORT, 1133, "-10", "-10.01"}, {IDD_DATA_FILE_REPORT, 1124, "10", "10.01"},
        {IDD_DATA_FILE_REPORT, 391, "9.99", "11"},     {IDD_DATA_FILE_REPORT, 1155, "4", "5"},
        {IDD_DATA_FILE_REPORT, 1155, "1", "0"},        {IDD_TIME_DEPENDENCE, 1133, "10", "10.5"},
        {IDD_TIME_DEPENDENCE, 1134, "-10", "-10.5"},   {IDD_TIME_DEPENDENCE, 1633, "3", "2"},
        {IDD_TIME_DEPENDENCE, 1633, "8192", "8193"},
    };
    for (const Limit& l : limits) {
        for (bool inside : {true, false}) {
            host_.ClearRecords();
            host_.CancelFileDialog();
            DialogScript s(l.dialog);
            s.SetText(l.control, inside ? l.inside : l.outside)
                .Click(l.dialog == IDD_DATA_FILE_REPORT ? IDC_REP_SAVE : IDC_TD_SAVE)
                .Cancel();
            host_.QueueDialog(s);
            if (l.dialog == IDD_DATA_FILE_REPORT) RunDataFileReport(doc_);
            else RunTimeDependence(doc_);
            EXPECT_EQ(host_.FileDialogs().size(), inside ? 1u : 0u) << l.control << " " << inside;
            EXPECT_EQ(host_.MessageBoxes().empty(), inside) << l.control << " " << inside;
        }
    }
}

} // namespace
} // namespace qrx
