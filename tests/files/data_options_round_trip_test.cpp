// What a run's options make it record comes back through a ".bin" file and through its text
// listing: the second current of every technique that records one, the impedance mode the run
// measured in, the High E and Low E of technique 39 files of every shape, the data section of
// an FT A.C. voltammetry listing without its period and harmonic sections, and the signal of
// an electrochemical noise listing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bin_fixture.h"
#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "document/param_set.h"
#include "files/data_curves.h"
#include "files/data_file_doc.h"
#include "files/data_file_rec.h"
#include "link/protocol_constants.h"
#include "platform/scripted/scripted_host.h"
#include "techniques/technique_id.h"
#include "text_fixture.h"

namespace qrx {
namespace {

namespace fs = std::filesystem;
using test::FirstDifference;

constexpr int32_t kLen = 65536; // data length of the records in these tests

class DataOptions : public ::testing::Test {
protected:
    void SetUp() override
    {
        host_.Install();
        const char* root = std::getenv("QRX_TEST_TMP");
        dir_ = fs::path(root && *root ? root : "/tmp") / "files" / "data_options";
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        saved_ = g_appSettings;
        g_appSettings.g_bTextSelectedSegments = 0;
        g_appSettings.g_bTextResults = 0;
        g_appSettings.g_nTextSigFigures = 4;
    }
    void TearDown() override { g_appSettings = saved_; }

    static std::unique_ptr<CDataFileRec> NewRecord(int32_t technique, int32_t points)
    {
        auto rec = std::make_unique<CDataFileRec>(kLen);
        rec->m_hdr[0] = technique;
        rec->m_hdr[45] = 2026, rec->m_hdr[46] = 3, rec->m_hdr[47] = 7;
        rec->m_opt[2] = 1;
        rec->m_par[10] = rec->m_par[11] = 1.0f;
        rec->m_par[15] = 1e-6f;
        rec->m_hdr[38] = points;
        return rec;
    }

    // Save: the bytes a save writes of `rec` (the record takes what the writer sets).
    static std::string Write(CDataFileRec& rec, int32_t model = 0)
    {
        rec.m_bLoading = 0;
        rec.m_hdr[1] = model;
        rec.m_hdr[4] = DATA_FILE_ID;
        EXPECT_EQ(rec.TransferFile(), 1);
        return rec.m_file.bytes;
    }

    // Open: `bytes` read as an open reads them.
    static std::unique_ptr<CDataFileRec> Read(const std::string& bytes, int32_t model = 0)
    {
        auto rec = std::make_unique<CDataFileRec>(kLen);
        rec->m_bLoading = 1;
        rec->m_hdr[1] = model;
        rec->m_hdr[4] = DATA_FILE_ID;
        rec->m_file.bytes = bytes;
        rec->m_file.pos = 0;
        EXPECT_EQ(rec->TransferFile(), 1);
        return rec;
    }

    // Import: `text` read by the text import; null when it is refused.
    std::unique_ptr<CDataFileRec> Import(const std::string& text)
    {
        const fs::path path = dir_ / "in.txt";
        std::ofstream(path, std::ios::binary) << text;
        auto rec = std::make_unique<CDataFileRec>(kLen);
        rec->m_bLoading = 1;
        if (rec->ImportTextFile(path.string()) != 1) return nullptr;
        return rec;
    }

    // Save As Text: the listing the program writes of `rec`.
    std::string Listing(const CDataFileRec& rec)
    {
        const fs::path path = dir_ / "listing.txt";
        if (doc_.WriteTextFile(rec, path.string()) != 1) return {};
        return test::ReadAll(path);
    }

    platform::ScriptedHost host_;
    fs::path dir_;
    CAppSettings saved_;
    CLbDoc doc_;
};

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// ---------------------------------------------------------------------------------------
// The second current

// Every technique whose run records a second current ("i2on", the second channel) keeps it
// through Save and Open and through Save As Text and Import: the second channel's values, where
// the data hold them (the second curve; square wave voltammetry's fourth), come back as the run
// had them, and none reads as zeros.
TEST_F(DataOptions, TheSecondCurrentOfEveryTechniqueThatRecordsOneComesBack)
{
    struct Case {
        const char* name;
        int32_t technique;
        int32_t curve; // where the second channel's current lies
    };
    const Case cases[] = {
        {"CV", TECH_CV, 1},   {"LSV", TECH_LSV, 1}, {"SCV", TECH_SCV, 1}, {"CA", TECH_CA, 1},
        {"DPV", TECH_DPV, 1}, {"NPV", TECH_NPV, 1}, {"SWV", TECH_SWV, 3}, {"i-t", TECH_IT, 1},
        {"DPA", TECH_DPA, 1}, {"TPA", TECH_TPA, 1},
    };
    constexpr int32_t n = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto run = NewRecord(c.technique, n);
        run->m_opt[34] = run->m_opt[35] = run->m_opt[36] = 1; // "i2on": E2, i2 and the second channel
        run->m_par[0] = 0.0f, run->m_par[3] = 0.4f, run->m_par[4] = 0.4f, run->m_par[5] = 0.0f;
        run->m_par[8] = 0.01f, run->m_par[9] = 1.0f, run->m_par[12] = run->m_par[14] = 0.01f;
        // The run's X: those a reader computes from its parameters.
        ParamSet set;
        CopyRecordToParamSet(*run, set);
        const std::vector<float> x = ReaderXAxis(set, n);
        ASSERT_EQ(int32_t(x.size()), n);
        for (int32_t i = 0; i < n; ++i) {
            for (int k = 0; k < 6; ++k) run->m_pDataX[size_t(k * n + i)] = x[size_t(i)];
            run->m_pDataY[size_t(i)] = 1e-6f * float(i + 1);
            run->m_pDataY[size_t(c.curve * n + i)] = -2.5e-6f - 1e-7f * float(i); // i2, never 0
        }
        const std::string listing = Listing(*run);
        ASSERT_FALSE(listing.empty());

        auto opened = Read(Write(*run));
        ASSERT_EQ(opened->m_hdr[38], n);
        EXPECT_TRUE(opened->m_opt[36]);
        for (int32_t i = 0; i < n; ++i) {
            const size_t at = size_t(c.curve * n + i);
            ASSERT_EQ(opened->m_pDataY[at], run->m_pDataY[at]) << "point " << i;
        }
        EXPECT_EQ(FirstDifference(Listing(*opened), listing), "");

        auto imported = Import(listing);
        ASSERT_NE(imported, nullptr) << host_.LastMessageText();
        ASSERT_EQ(imported->m_hdr[38], n);
        for (int32_t i = 0; i < n; ++i) {
            const size_t at = size_t(c.curve * n + i);
            ASSERT_NEAR(imported->m_pDataY[at], run->m_pDataY[at], 1e-3 * std::fabs(run->m_pDataY[at])) << "point " << i;
        }
        // What the import took is saved and opened whole.
        auto again = Read(Write(*imported));
        for (int32_t i = 0; i < n; ++i) {
            const size_t at = size_t(c.curve * n + i);
            ASSERT_EQ(again->m_pDataY[at], imported->m_pDataY[at]) << "point " << i;
        }
    }
}

// A differential pulse amperometry file that names a second channel but stores the first
// current alone (a writer before the second curve was kept) opens as one channel: no column
// of zeros is listed as the second current.
TEST_F(DataOptions, ADpaFileWithoutItsSecondCurveOpensAsOneChannel)
{
    test::OldVersionBin f;
    f.texts[0] = "DPA", f.texts[1] = "Differential Pulse Amperometry";
    f.hdr[0] = TECH_DPA;
    f.hdr[38] = 3;
    f.par[12] = 0.5f;
    f.opt[35] = f.opt[36] = 1;
    f.points = {1e-6f, 2e-6f, 3e-6f};
    auto opened = Read(f.Build());
    ASSERT_EQ(opened->m_hdr[38], 3);
    EXPECT_EQ(opened->m_opt[36], 0);
    EXPECT_EQ(opened->m_pDataY[1], 2e-6f);
    const std::string listing = Listing(*opened);
    EXPECT_FALSE(Has(listing, "i2/A")) << listing;
    EXPECT_TRUE(Has(listing, "Time/sec, Current/A")) << listing;
}

// ---------------------------------------------------------------------------------------
// The impedance mode

// The mode an impedance run measured in, galvanostatic included, is written as it is and read
// as it is, whatever model saves or opens the file.
TEST_F(DataOptions, TheImpedanceModeIsSavedAndOpenedAsTheRunMeasured)
{
    for (int32_t mode : {0, 1, 2}) {
        for (int32_t model : {0, kModelNumberWk60, kModelNumberBp20}) {
            SCOPED_TRACE("mode " + std::to_string(mode) + ", model " + std::to_string(model));
            auto run = NewRecord(TECH_IMP, 4);
            run->m_hdr[77] = mode;
            for (int i = 0; i < 4; ++i) {
                run->m_pDataX[size_t(i)] = run->m_pDataX[size_t(4 + i)] = std::pow(10.0f, float(i));
                run->m_pDataY[size_t(i)] = 100.0f + float(i);
                run->m_pDataY[size_t(4 + i)] = -10.0f * float(i);
            }
            const std::string bytes = Write(*run, model);
            EXPECT_EQ(run->m_hdr[77], mode);
            auto opened = Read(bytes, model);
            EXPECT_EQ(opened->m_hdr[77], mode);
            const char* method[] = {"Imp FT", "Imp SF", "Imp GS"};
            EXPECT_TRUE(Has(Listing(*opened), method[mode]));
        }
    }
}

// ---------------------------------------------------------------------------------------
// Technique 39

// Technique 39 files of every shape: a file that stores its points' X keeps its own High E and
// Low E; where the reader computes the first sweep, they are that sweep's limits, and where it
// also computes the extra points' sweep, that later sweep's, as the run leaves them.
TEST_F(DataOptions, Technique39KeepsTheHighAndLowEOfItsFile)
{
    const float fileHigh = 0.5f, fileLow = -0.5f;
    const float from0 = -0.2f, to0 = 0.4f;  // the points' sweep
    const float from1 = 0.3f, to1 = -0.3f;  // the extra points' sweep
    int shapes = 0;
    for (int32_t axis : {0, 1, 2}) {             // header word 14: sweep, time, neither
        for (int32_t extraAxis : {0, 1, 2}) {    // header word 13
            for (int32_t extra : {0, 6}) {       // extra points
                for (bool stored : {false, true}) {
                    SCOPED_TRACE("axis " + std::to_string(axis) + ", extra axis " + std::to_string(extraAxis) +
                                 ", extra " + std::to_string(extra) + (stored ? ", X stored" : ", X computed"));
                    test::OldVersionBin f;
                    f.texts[0] = "SI", f.texts[1] = "Surface Interrogation";
                    f.hdr[0] = 39;
                    f.hdr[14] = axis;
                    f.hdr[13] = extraAxis;
                    f.hdr[38] = 8;
                    f.hdr[39] = extra;
                    f.par[4] = fileHigh, f.par[5] = fileLow;
                    f.par[12] = f.par[14] = f.par[26] = 0.1f;
                    f.stepT[0] = f.stepT[1] = 0.2f;
                    f.sweepFrom[0] = from0, f.sweepTo[0] = to0;
                    f.sweepFrom[1] = from1, f.sweepTo[1] = to1;
                    if (stored) f.opt[24] = 1;
                    for (int i = 0; i < 8; ++i) {
                        if (stored) f.points.push_back(0.01f * float(i));
                        f.points.push_back(1e-6f * float(i + 1));
                    }
                    for (int j = 0; j < extra; ++j) f.points.push_back(-1e-6f * float(j + 1));
                    auto opened = Read(f.Build());
                    ASSERT_EQ(opened->m_hdr[38], 8);
                    float high = fileHigh, low = fileLow;
                    if (!stored && axis == 0) high = to0, low = from0;
                    if (!stored && extra > 0 && extraAxis == 0) high = from1, low = to1;
                    EXPECT_EQ(opened->m_par[4], high);
                    EXPECT_EQ(opened->m_par[5], low);
                    if (stored) {
                        EXPECT_EQ(opened->m_pDataX[3], 0.03f);
                    }
                    ++shapes;
                }
            }
        }
    }
    EXPECT_EQ(shapes, 36);
}

// ---------------------------------------------------------------------------------------
// The sections and signals of a listing

// An FT A.C. voltammetry listing lists the periods and six harmonics worked out of its data
// behind the data: the import takes the data section alone, also where the further rows
// would not fit the data length.
TEST_F(DataOptions, AnFtAcListingImportsItsDataSectionAlone)
{
    for (int32_t total : {2048, 32768}) {
        SCOPED_TRACE(total);
        auto run = NewRecord(TECH_FTACV, total);
        run->m_strTechAbbrev = "FTACV", run->m_strTechName = "Fourier Transform AC Voltammetry";
        run->m_par[0] = -0.2f;      // Init E
        run->m_par[3] = 0.2f;       // Final E
        run->m_par[12] = 1e-5f;     // the interval of the samples (V)
        run->m_par[27] = 9.0f;      // samples a sine period
        run->m_par[87] = float(total);
        run->m_par[28] = 0.05f;     // amplitude
        for (int32_t i = 0; i < total; ++i) {
            run->m_pDataX[size_t(i)] = float(-0.2 + double(i + 1) * 1e-5);
            run->m_pDataY[size_t(i)] = float(1e-6 * std::sin(2.0 * 3.14159265358979 * i / 9.0) + 1e-8 * i / total);
        }
        const std::string listing = Listing(*run);
        ASSERT_TRUE(Has(listing, "Sixth harmonic ACV data: E/V, i/A")) << listing.substr(0, 2000);
        auto imported = Import(listing);
        ASSERT_NE(imported, nullptr) << host_.LastMessageText();
        EXPECT_EQ(imported->m_hdr[38], total);
        // The data section lists as it was listed; the sections worked out of it follow from
        // the values as printed.
        const std::string again = Listing(*imported);
        const size_t end = listing.find("Absolute ACV data");
        ASSERT_NE(end, std::string::npos);
        EXPECT_EQ(FirstDifference(again.substr(0, end), listing.substr(0, end)), "");
        EXPECT_TRUE(Has(again, "Sixth harmonic ACV data: E/V, i/A"));
    }
}

// An electrochemical noise listing names its signal in the title of its columns: the import
// takes the potential, the current or both as the listing names them, and lists them again
// as they were listed (no current titles, no sensitivity of a current record).
TEST_F(DataOptions, ANoiseListingComesBackWithItsSignal)
{
    struct Case {
        int32_t mode;
        const char* title;
    };
    const Case cases[] = {
        {0, "Time/sec, Current/A"},
        {1, "Time/sec, Voltage/V"},
        {2, "Time/sec, Current/A, Voltage/V"},
    };
    constexpr int32_t n = 30;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        auto run = NewRecord(TECH_ECN, n);
        run->m_strTechAbbrev = "ECN", run->m_strTechName = "Electrochemical Noise Measurement";
        run->m_hdr[29] = c.mode;
        run->m_par[12] = run->m_par[14] = 0.1f;
        for (int32_t i = 0; i < n; ++i) {
            run->m_pDataX[size_t(i)] = run->m_pDataX[size_t(n + i)] = 0.1f * float(i + 1);
            run->m_pDataY[size_t(i)] = c.mode == 1 ? 0.25f + 1e-4f * float(i) : 1e-9f * float(i + 1);
            run->m_pDataY[size_t(n + i)] = 0.25f - 1e-4f * float(i);
        }
        const std::string listing = Listing(*run);
        ASSERT_TRUE(Has(listing, c.title)) << listing;

        auto imported = Import(listing);
        ASSERT_NE(imported, nullptr) << host_.LastMessageText();
        EXPECT_EQ(imported->m_hdr[29], c.mode);
        ASSERT_EQ(imported->m_hdr[38], n);
        const int curves = c.mode == 2 ? 2 : 1;
        for (int k = 0; k < curves; ++k)
            for (int32_t i = 0; i < n; ++i) {
                const size_t at = size_t(k * n + i);
                ASSERT_NEAR(imported->m_pDataY[at], run->m_pDataY[at], 1e-3 * std::fabs(run->m_pDataY[at])) << at;
            }
        EXPECT_EQ(FirstDifference(Listing(*imported), listing), "");

        // Save and Open keep the signal too.
        auto opened = Read(Write(*run));
        EXPECT_EQ(opened->m_hdr[29], c.mode);
        EXPECT_EQ(FirstDifference(Listing(*opened), listing), "");
    }
}

} // namespace
} // namespace qrx
