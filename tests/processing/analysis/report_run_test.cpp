// The report and time dependence over data files on disk: technique list, CV segment choice
// and direction, transforms limited to the reported part, signed and absolute heights, run
// times and files that do not load.
#include <gtest/gtest.h>

#include <fstream>

#include "document/app_settings.h"
#include "platform/scripted/scripted_host.h"
#include "processing/analysis/report_run.h"
#include "processing/analysis/report_run_fixture.h"

namespace qrx {
namespace {

using namespace report_fixture;

class ReportRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        host_.Install();
        saved_ = g_appSettings;
        g_appSettings.g_bCathodicPositive = 1;
        dir_ = ScratchDir("report_run");
    }
    void TearDown() override { g_appSettings = saved_; }
    platform::ScriptedHost host_;
    CAppSettings saved_;
    std::filesystem::path dir_;
};

ReportSettings Species(std::initializer_list<std::pair<float, float>> windows)
{
    ReportSettings s;
    s.species = int(windows.size());
    size_t k = 0;
    for (auto [a, b] : windows) s.sp[k++] = {"S", a, b, 1, 0};
    return s;
}

TEST_F(ReportRun, DpvPeaksByWindowFirstPeakWinsAndReversedWindows)
{
    DataSet d;
    d.peaks = {{{0.2, 3e-6, 0.02}, {-0.2, 1e-6, 0.02}}};
    auto rec = LoadReportDataFile(Write(dir_ / "dpv.bin", d));
    ASSERT_TRUE(rec);
    const auto v = ReportFilePeaks(*rec, Species({{0.1f, 0.3f}, {-0.1f, -0.3f}, {0.35f, 0.45f}}), 0, 0);
    ASSERT_TRUE(v);
    EXPECT_NEAR((*v)[0], 3e-6, 0.05e-6);
    EXPECT_NEAR((*v)[1], 1e-6, 0.05e-6);
    EXPECT_EQ((*v)[2], 0.0f);
    // One window over both: the first row of the table (the scan meets 0.2 first).
    const auto both = ReportFilePeaks(*rec, Species({{-0.4f, 0.4f}}), 0, 0);
    ASSERT_TRUE(both);
    EXPECT_NEAR((*both)[0], 3e-6, 0.05e-6);
}

TEST_F(ReportRun, CvIsReportedOverItsFirstDisplaySegmentInThatSegmentsDirection)
{
    // Segment 1 runs down with a positive (cathodic) peak at 0; segment 2 up with a negative
    // one at 0.1; segment 3 down again with a positive one at -0.1 of another height.
    DataSet d;
    d.technique = TECH_CV;
    d.segments = 3;
    d.peaks = {{{0.0, 4e-6, 0.02}}, {{0.1, -2e-6, 0.02}}, {{-0.1, 5e-6, 0.02}}};
    const ReportSettings s = Species({{-0.3f, 0.3f}});
    for (auto [seg, want, ep] : {std::tuple{1, 4e-6, 0.0}, std::tuple{2, 2e-6, 0.1}, std::tuple{3, 5e-6, -0.1}}) {
        d.firstSegment = seg;
        auto rec = LoadReportDataFile(Write(dir_ / ("cv" + std::to_string(seg) + ".bin"), d));
        ASSERT_TRUE(rec);
        const auto v = ReportFilePeaks(*rec, s, 0, 0);
        ASSERT_TRUE(v);
        EXPECT_NEAR((*v)[0], want, 0.1e-6) << seg;
        // The time point keeps the sign.
        const auto tp = TimeDepFilePoint(*rec, -0.3f, 0.3f, 0, 0);
        ASSERT_TRUE(tp);
        EXPECT_NEAR(tp->value, seg == 2 ? -want : want, 0.1e-6) << seg;
    }
}

TEST_F(ReportRun, OtherTechniquesAndUnreadableFilesGiveNothing)
{
    DataSet ca;
    ca.technique = TECH_CA;
    ca.peaks = {{{0.0, 1e-6, 0.02}}};
    auto rec = LoadReportDataFile(Write(dir_ / "ca.bin", ca));
    ASSERT_TRUE(rec);
    EXPECT_FALSE(ReportFilePeaks(*rec, Species({{-1, 1}}), 0, 0));
    EXPECT_FALSE(TimeDepFilePoint(*rec, -1, 1, 0, 0));

    EXPECT_FALSE(LoadReportDataFile((dir_ / "missing.bin").string()));
    std::ofstream(dir_ / "junk.bin") << "not a data file";
    EXPECT_FALSE(LoadReportDataFile((dir_ / "junk.bin").string()));
}

TEST_F(ReportRun, DerivativeOfSegmentTwoSeesNoStepAtItsStart)
{
    // Segment 1 ends far from where segment 2 starts (a large current jump between the
    // segments). Derived over segment 2 alone the jump is absent and no peak appears at its
    // start; a flat segment gives no peak at all.
    DataSet d;
    d.technique = TECH_CV;
    d.segments = 2;
    d.peaks = {{{-0.5, 5e-4, 0.05}}, {}};
    d.firstSegment = 2;
    auto rec = LoadReportDataFile(Write(dir_ / "cvjump.bin", d));
    ASSERT_TRUE(rec);
    const auto v = ReportFilePeaks(*rec, Species({{-0.5f, 0.5f}}), 0, 2);
    ASSERT_TRUE(v);
    EXPECT_EQ((*v)[0], 0.0f);
}

TEST_F(ReportRun, RunTimesFromTheFiles)
{
    DataSet d;
    d.peaks = {{{0.0, 1e-6, 0.02}}};
    std::vector<TimePoint> pts;
    const int times[3][3] = {{10, 0, 0}, {10, 5, 30}, {9, 58, 0}};
    for (int k = 0; k < 3; ++k) {
        d.date[3] = times[k][0], d.date[4] = times[k][1], d.date[5] = times[k][2];
        d.peaks[0][0].height = 1e-6 * (k + 1);
        auto rec = LoadReportDataFile(Write(dir_ / ("t" + std::to_string(k) + ".bin"), d));
        ASSERT_TRUE(rec);
        auto p = TimeDepFilePoint(*rec, -0.1f, 0.1f, 0, 0);
        ASSERT_TRUE(p);
        pts.push_back(*p);
    }
    SortByTime(pts);
    EXPECT_EQ(SecondsFromFirst(pts), (std::vector<float>{0, 120, 450}));
    EXPECT_NEAR(pts[0].value, 3e-6, 0.1e-6);
    EXPECT_NEAR(pts[1].value, 1e-6, 0.1e-6);
}

} // namespace
} // namespace qrx
