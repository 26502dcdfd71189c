// Combine of numbered time-based data files: which files count and which are combined, the
// point times from the files' run times and sample intervals, the limit, and the result read
// back as a data file.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "files/bin_fixture.h"
#include "files/data_file_rec.h"
#include "platform/scripted/scripted_host.h"
#include "processing/analysis/combine_files.h"
#include "processing/analysis/report_run.h"
#include "processing/analysis/report_run_fixture.h"

namespace qrx {
namespace {

using namespace report_fixture;

class Combine : public ::testing::Test {
protected:
    void SetUp() override
    {
        host_.Install();
        dir_ = ScratchDir("combine");
    }
    // File k: 300 points of a chronoamperogram, 0.01 s apart, run at 10:00 + k minutes,
    // currents k x 1e-6 + j x 1e-9.
    void WriteNumbered(const std::string& base, int k)
    {
        DataSet d;
        d.technique = TECH_CA;
        d.step = 0.01;
        d.from = 0;
        d.to = 3.0; // 300 points
        d.date[4] = k;
        ASSERT_FALSE(Write(dir_ / (base + std::to_string(k) + ".bin"), d).empty());
        // Currents that identify the file and the point.
        auto rec = LoadReportDataFile((dir_ / (base + std::to_string(k) + ".bin")).string());
        ASSERT_TRUE(rec);
        for (int j = 0; j < 300; ++j) rec->m_pDataY[size_t(j)] = float(k * 1e-6 + j * 1e-9);
        rec->m_bLoading = 0;
        ASSERT_EQ(rec->SaveByName((dir_ / (base + std::to_string(k) + ".bin")).string()), 1);
    }
    platform::ScriptedHost host_;
    std::filesystem::path dir_;
};

TEST_F(Combine, CountsFourFilesIncludingFileZero)
{
    const std::string base = (dir_ / "s").string();
    for (int k = 1; k <= 3; ++k) WriteNumbered("s", k);
    EXPECT_FALSE(EnoughNumberedFiles(base, 10));
    WriteNumbered("s", 0);
    EXPECT_TRUE(EnoughNumberedFiles(base, 10));
    // File 0 counted but not combined: the result has files 1..3, referenced to file 1.
    const CombineOutcome r = CombineNumberedFiles(base, 10, true);
    ASSERT_EQ(r.status, CombineOutcome::Status::Written);
    EXPECT_EQ(r.points, 3);
    auto rec = LoadReportDataFile(r.path);
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->m_pDataX[0], 0.0f);
    EXPECT_EQ(rec->m_pDataX[2], 120.0f);
}

TEST_F(Combine, TenFilesAsOnePointEachOrAllPoints)
{
    const std::string base = (dir_ / "run").string();
    for (int k = 1; k <= 10; ++k) WriteNumbered("run", k);
    ASSERT_TRUE(EnoughNumberedFiles(base, 10));

    CombineOutcome r = CombineNumberedFiles(base, 10, true);
    ASSERT_EQ(r.status, CombineOutcome::Status::Written);
    EXPECT_EQ(r.points, 10);
    EXPECT_FALSE(r.limitReached);
    auto rec = LoadReportDataFile(r.path);
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->m_hdr[38], 10);
    EXPECT_EQ(rec->m_opt[24], 1); // X Math Operation
    EXPECT_EQ(rec->m_hdr[49], 1); // the first file's minute
    for (int k = 1; k <= 10; ++k) {
        EXPECT_EQ(rec->m_pDataX[size_t(k - 1)], 60.0f * float(k - 1));
        // The mean of k e-6 + j e-9 over j = 0..299.
        EXPECT_NEAR(rec->m_pDataY[size_t(k - 1)], k * 1e-6 + 149.5e-9, 1e-12);
    }

    r = CombineNumberedFiles(base, 10, false);
    ASSERT_EQ(r.status, CombineOutcome::Status::Written);
    EXPECT_EQ(r.points, 3000);
    rec = LoadReportDataFile(r.path);
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->m_hdr[38], 3000);
    for (int k : {1, 4, 10})
        for (int j : {0, 1, 299}) {
            const size_t i = size_t((k - 1) * 300 + j);
            EXPECT_NEAR(rec->m_pDataX[i], 60.0 * (k - 1) + 0.01 * j, 1e-3) << k << " " << j;
            EXPECT_FLOAT_EQ(rec->m_pDataY[i], float(k * 1e-6 + j * 1e-9));
        }
    EXPECT_NEAR(rec->m_par[27], 540.0 + 2.99, 1e-3); // run time: the last point's time
}

TEST_F(Combine, MissingFilesAreSkipped)
{
    const std::string base = (dir_ / "gap").string();
    for (int k : {1, 2, 5, 7}) WriteNumbered("gap", k);
    ASSERT_TRUE(EnoughNumberedFiles(base, 10));
    const CombineOutcome r = CombineNumberedFiles(base, 10, true);
    ASSERT_EQ(r.status, CombineOutcome::Status::Written);
    EXPECT_EQ(r.points, 4);
}

// Chronopotentiograms with their hold currents stored behind the potentials (technique 15,
// option 55, 4 extra points): the combined file holds one curve of times and values, its
// header counts no extra points, and none of the files' extra values is in it.
TEST_F(Combine, TheFilesExtraPointsAreNotCombined)
{
    const float holds[] = {400.5f, 401.5f, 402.5f, 403.5f};
    for (int k = 1; k <= 4; ++k) {
        test::OldVersionBin f;
        f.texts = {"CP", "Chronopotentiometry"};
        f.hdr[0] = TECH_CP;
        f.hdr[38] = 5;
        f.hdr[39] = 4;
        f.opt[2] = 1;
        f.opt[55] = 1;
        const int date[] = {2026, 12, 16, 10, k, 0}; // year .. second: a minute apart
        for (int j = 0; j < 6; ++j) f.hdr[size_t(45 + j)] = date[j];
        f.par[12] = 0.1f;
        f.par[13] = 0.5f;
        for (int i = 0; i < 5; ++i) f.points.push_back(float(k) + 0.125f * float(i));
        for (float h : holds) f.points.push_back(h);
        std::ofstream((dir_ / ("cp" + std::to_string(k) + ".bin")).string(), std::ios::binary) << f.Build();
    }
    const std::string base = (dir_ / "cp").string();
    for (const bool onePoint : {true, false}) {
        SCOPED_TRACE(onePoint ? "one point per file" : "all points");
        const CombineOutcome r = CombineNumberedFiles(base, 4, onePoint);
        ASSERT_EQ(r.status, CombineOutcome::Status::Written);
        const int n = onePoint ? 4 : 20;
        EXPECT_EQ(r.points, n);
        auto rec = LoadReportDataFile(r.path);
        ASSERT_TRUE(rec);
        EXPECT_EQ(rec->m_hdr[38], n);
        EXPECT_EQ(rec->m_hdr[39], 0);
        EXPECT_EQ(rec->m_opt[55], 0);
        std::ifstream in(r.path, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        for (float h : holds) {
            char pattern[4];
            std::memcpy(pattern, &h, 4);
            EXPECT_EQ(bytes.find(std::string(pattern, 4)), std::string::npos) << h;
        }
        // The file ends with the combined points: time and value of each (the values of one
        // file's points when all are combined, the files' means when one point each).
        ASSERT_GE(bytes.size(), size_t(8 * n));
        std::vector<float> tail(size_t(2 * n));
        std::memcpy(tail.data(), bytes.data() + bytes.size() - tail.size() * 4, tail.size() * 4);
        for (int k = 1; k <= 4; ++k) {
            const size_t i = size_t(onePoint ? k - 1 : 5 * (k - 1) + 4);
            EXPECT_NEAR(tail[2 * i], 60.0f * float(k - 1) + (onePoint ? 0.0f : 0.4f), 1e-4) << k;
            EXPECT_FLOAT_EQ(tail[2 * i + 1], float(k) + (onePoint ? 0.25f : 0.5f)) << k;
        }
    }
}

} // namespace
} // namespace qrx
