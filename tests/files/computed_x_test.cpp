// The X values of a ".bin" file mean the same to every reader of the layout. Files built here
// field by field from the layout are read by the program (the record's reader and File > Open)
// and by the second reader of format_x_reader.h, written from the layout apart from the
// program's: both give every point the same X, for every technique and the options that decide
// whether the X are stored. FT A.C. voltammetry and the sampling scheme step first, as a time
// axis does: their first X is Init E + the interval and the interval. A hostile total of
// points of FT A.C. voltammetry keeps its turn within the points.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "bin_fixture.h"
#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "files/data_file_rec.h"
#include "format_x_reader.h"
#include "platform/scripted/scripted_host.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

using test::OldVersionBin;

constexpr int kLength = 4096;

class ComputedX : public ::testing::Test {
protected:
    void SetUp() override
    {
        host_.Install();
        const char* root = std::getenv("QRX_TEST_TMP");
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::filesystem::path(root && *root ? root : std::filesystem::temp_directory_path()) / "files" /
               (std::string("computed_x.") + info->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        g_appSettings.g_bOverrideWarning = 0;
    }

    // The X of the first curve of `bytes` as the record's reader gives them.
    std::vector<float> RecordX(const std::string& bytes, int64_t n)
    {
        CDataFileRec r(kLength);
        r.m_bLoading = 1;
        r.m_hdr[4] = DATA_FILE_ID;
        r.m_hdr[1] = 0;
        r.m_file.bytes = bytes;
        r.m_file.pos = 0;
        EXPECT_EQ(r.TransferFile(), 1);
        EXPECT_EQ(r.m_hdr[38], n);
        return std::vector<float>(r.m_pDataX.begin(), r.m_pDataX.begin() + n);
    }
    // The X of the first curve of `bytes` written as a file and opened by File > Open.
    std::vector<float> OpenedX(const std::string& bytes, int64_t n)
    {
        const std::string path = (dir_ / "fixture.bin").string();
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        CLbDoc doc;
        EXPECT_TRUE(doc.AllocateDataArrays(size_t(g_nDataLength)));
        doc.m_nModel = 0; // no configured model: every technique opens
        EXPECT_TRUE(doc.OnOpenDocument(path)) << host_.LastMessageText();
        EXPECT_EQ(doc.m_presentParams.m_nPointCount, n);
        return std::vector<float>(doc.m_pXRaw.begin(), doc.m_pXRaw.begin() + n);
    }

    platform::ScriptedHost host_;
    std::filesystem::path dir_;
};

// A file of `technique` with `n` points laid out as the program's layout puts them, each value
// k of point i being 1000 i + k, so that a stored X names its place.
OldVersionBin Fixture(int technique, int n)
{
    OldVersionBin f;
    f.hdr[0] = technique;
    f.hdr[38] = n;
    f.par[0] = 0.1f;   // Init E
    f.par[3] = 0.5f;   // Final E
    f.par[4] = 0.15f;  // High E
    f.par[5] = 0.05f;  // Low E
    f.par[8] = 0.01f;  // Incr E
    f.par[9] = 1.0f;   // Init P/N
    f.par[10] = 2.0f;  // segments
    f.par[12] = 0.02f; // sample interval
    f.par[14] = 0.03f;
    f.par[27] = 0.5f;
    f.par[28] = 0.25f;
    f.par[87] = 8.0f; // FT A.C. voltammetry: the total points, half of them up
    f.stepE[2] = 0.3f;
    f.stepT[0] = 0.1f;
    f.sweepFrom = {0.1f, 0.2f, 0.3f, 0, 0, 0};
    f.sweepTo = {0.2f, 0.1f, 0.4f, 0, 0, 0};
    f.sweepAux = {0, 1, 0, 1, 0, 0}; // two curves of technique 31
    f.segEnd = {3, 5, 7, 99, 99, 99, 99, 99, 99, 99, 99, 99};
    f.hdr[29] = 2;
    return f;
}

void FillPoints(OldVersionBin& f)
{
    CDataFileRec probe(kLength);
    probe.m_hdr[0] = f.hdr[0];
    probe.m_hdr[5] = f.version;
    for (size_t k = 0; k < f.opt.size(); ++k) probe.m_opt[k] = f.opt[k];
    probe.m_hdr[29] = f.hdr[29];
    probe.m_hdr[56] = f.hdr[56];
    for (int k = 0; k < 6; ++k) probe.m_sweepAux[size_t(k)] = f.sweepAux[size_t(k)];
    int32_t m = 1;
    const size_t width = DataPointLayout(probe, m).size();
    f.points.clear();
    for (int i = 0; i < f.hdr[38]; ++i)
        for (size_t k = 0; k < width; ++k) f.points.push_back(float(1000 * i) + float(k));
}

// Every technique, plain, with a second curve, with X changed by an X math operation (stored),
// with the X stored on request, and FT A.C. voltammetry of one segment: the program reads every
// point's X as the second reader of the layout does, bit for bit.
TEST_F(ComputedX, EveryTechniqueReadsItsXAsTheLayoutGivesThem)
{
    constexpr int n = 9;
    struct Variant {
        const char* name;
        int opt;
        int hdr14;
    };
    const Variant variants[] = {{"plain", -1, 0},
                                {"second curve", 36, 0},
                                {"X math operation", 24, 0},
                                {"stored on request", 61, 0},
                                {"time axis of 39", -1, 1}};
    int computed = 0;
    for (int t = 0; t <= TECH_LAST; ++t)
        for (const Variant& v : variants) {
            if (v.hdr14 != 0 && t != 39) continue;
            SCOPED_TRACE("technique " + std::to_string(t) + ", " + v.name);
            OldVersionBin f = Fixture(t, n);
            f.hdr[14] = v.hdr14;
            if (v.opt >= 0) f.opt[size_t(v.opt)] = 1;
            FillPoints(f);
            const std::string bytes = f.Build();
            const test::FormatX layout = test::ReadFormatX(bytes);
            ASSERT_TRUE(layout.ok) << layout.why;
            ASSERT_EQ(layout.points, n);
            computed += layout.stored ? 0 : 1;
            const std::vector<float> x = RecordX(bytes, n);
            for (int i = 0; i < n; ++i) ASSERT_EQ(x[size_t(i)], layout.x[size_t(i)]) << "point " << i;
        }
    EXPECT_GT(computed, 100); // most cases compute their X
}

// Files in the layout of FT A.C. voltammetry (41) and of the sampling scheme (38) without stored
// X open with their first point a step from the start: at Init E + the interval, and at the
// interval; two segments step back from half the total points. The record's reader, File > Open
// and the second reader agree.
TEST_F(ComputedX, FtAcVoltammetryAndSamplingFilesOpenAStepFromTheirStart)
{
    constexpr int n = 12;
    const double initE = 0.1, interval = 0.001, samples = 2e-5;
    struct Case {
        const char* name;
        int technique;
        float segments;
        float interval;
        std::vector<double> steps; // each point's X: Init E (41) or 0 (38) + steps x interval
    };
    const Case cases[] = {
        {"FT A.C. voltammetry, one segment",
         TECH_FTACV,
         1.0f,
         float(interval),
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        // 12 total points: up for 6 points, then back.
        {"FT A.C. voltammetry, two segments", TECH_FTACV, 2.0f, float(interval), {1, 2, 3, 4, 5, 6, 5, 4, 3, 2, 1, 0}},
        {"sampling scheme", TECH_SMPL, 1.0f, float(samples), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OldVersionBin f;
        f.hdr[0] = c.technique;
        f.hdr[38] = n;
        f.par[0] = float(initE);
        f.par[3] = 0.5f;
        f.par[10] = c.segments;
        f.par[12] = c.interval;
        f.par[87] = float(n);
        FillPoints(f);
        const std::string bytes = f.Build();
        const double start = c.technique == TECH_FTACV ? double(float(initE)) : 0.0;
        const test::FormatX layout = test::ReadFormatX(bytes);
        ASSERT_TRUE(layout.ok) << layout.why;
        EXPECT_FALSE(layout.stored);
        const std::vector<float> record = RecordX(bytes, n), opened = OpenedX(bytes, n);
        for (int i = 0; i < n; ++i) {
            const float expected = float(start + c.steps[size_t(i)] * double(c.interval));
            EXPECT_EQ(record[size_t(i)], expected) << "point " << i;
            EXPECT_EQ(opened[size_t(i)], expected) << "point " << i;
            EXPECT_EQ(layout.x[size_t(i)], expected) << "point " << i;
        }
        if (c.technique == TECH_FTACV) {
            EXPECT_FLOAT_EQ(record[0], 0.101f);
        } else {
            EXPECT_FLOAT_EQ(record[0], 2e-5f);
        }
    }
}

// A file of FT A.C. voltammetry of two segments whose total points (par 87) lie outside its
// points, or are no number: the turn stays within the points (at the first, or after the
// last), so every point is a step from its neighbours and no X lies further from Init E than
// the points reach. The second reader follows the layout's words literally.
TEST_F(ComputedX, AHostileTotalOfFtAcVoltammetryKeepsItsTurnWithinThePoints)
{
    constexpr int n = 10;
    const float interval = 0.002f, initE = 0.1f;
    const float hostile[] = {
        -10.0f,           -1e30f, -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
        float(2 * n + 7), 1e30f,  std::numeric_limits<float>::infinity(),  -2.0f};
    for (const float total : hostile) {
        SCOPED_TRACE("par 87 = " + std::to_string(total));
        OldVersionBin f;
        f.hdr[0] = TECH_FTACV;
        f.hdr[38] = n;
        f.par[0] = initE;
        f.par[3] = 0.5f;
        f.par[10] = 2.0f;
        f.par[12] = interval;
        f.par[87] = total;
        FillPoints(f);
        const std::string bytes = f.Build();
        const test::FormatX layout = test::ReadFormatX(bytes);
        ASSERT_TRUE(layout.ok) << layout.why;
        const std::vector<float> x = RecordX(bytes, n), opened = OpenedX(bytes, n);
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(x[size_t(i)], layout.x[size_t(i)]) << "point " << i;
            EXPECT_EQ(opened[size_t(i)], layout.x[size_t(i)]) << "point " << i;
            EXPECT_LE(std::fabs(double(x[size_t(i)]) - double(initE)), double(n) * interval * 1.0001) << "point " << i;
            if (i > 0) {
                EXPECT_NEAR(std::fabs(double(x[size_t(i)]) - double(x[size_t(i - 1)])), interval, 1e-6)
                    << "point " << i;
            }
        }
    }
}

} // namespace
} // namespace qrx
