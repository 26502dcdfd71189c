// Combine of numbered time-based data files: which files count and which are combined, the
// point times from the files' run times and sample intervals, the limit, and the result read
// back as a data file.
#include <gtest/gtest.h>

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

} // namespace
} // namespace qrx
