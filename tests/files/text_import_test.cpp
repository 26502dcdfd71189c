// The text import: listings written by the program's own writer read back into a record, the
// edge cases of the own layout, hand-written files of the legacy layout, and the document's
// open of a text file that cannot be taken.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "files/data_curves.h"
#include "files/data_file_doc.h"
#include "files/data_file_rec.h"
#include "link/protocol_constants.h"
#include "platform/scripted/scripted_host.h"
#include "platform/text/format.h"
#include "techniques/technique_id.h"
#include "text_fixture.h"

namespace qrx {
namespace {

namespace fs = std::filesystem;

constexpr int32_t kLen = 6000; // data length of the records in these tests

using test::Crlf;
using test::Numbers;
using test::ReadAll;

void WriteAll(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

std::string WithoutCr(std::string text)
{
    std::erase(text, '\r');
    return text;
}

class TextImport : public ::testing::Test {
protected:
    void SetUp() override
    {
        host_.Install();
        const char* root = std::getenv("QRX_TEST_TMP");
        dir_ = fs::path(root && *root ? root : "/tmp") / "files" / "text_import";
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        saved_ = g_appSettings;
        g_appSettings.g_bOverrideWarning = 0;
        g_appSettings.g_strDataFolder = dir_.string();
        g_appSettings.g_bTextSelectedSegments = 0;
    }
    void TearDown() override { g_appSettings = saved_; }

    // Imports `bytes` as `name`; the record and the result.
    std::unique_ptr<CDataFileRec> Import(const std::string& bytes, int* result = nullptr,
                                         const std::string& name = "in.txt")
    {
        WriteAll(dir_ / name, bytes);
        auto rec = std::make_unique<CDataFileRec>(kLen);
        rec->m_bLoading = 1;
        const int r = rec->ImportTextFile((dir_ / name).string());
        if (result) *result = r;
        return rec;
    }

    std::string Messages() const
    {
        std::string all;
        for (const auto& box : host_.MessageBoxes()) all += box.request.text + "|";
        return all;
    }

    platform::ScriptedHost host_;
    fs::path dir_;
    CAppSettings saved_;
};

// ---------------------------------------------------------------------------------------
// Round trip through the program's own listing

// The techniques the import takes: every id the technique chooser offers.
const int32_t kImportable[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17,
                               18, 19, 20, 21, 22, 26, 27, 28, 29, 31, 32, 33, 35, 37, 38, 40, 41, 44};

// A data set of `technique` with n points per curve and four curves.
std::unique_ptr<CDataFileRec> MakeDataSet(int32_t technique, int32_t n)
{
    auto rec = std::make_unique<CDataFileRec>(kLen);
    rec->m_hdr[0] = technique;
    rec->m_hdr[45] = 2026, rec->m_hdr[46] = 3, rec->m_hdr[47] = 7;
    rec->m_hdr[48] = 9, rec->m_hdr[49] = 5, rec->m_hdr[50] = 2;
    rec->m_opt[2] = 1;      // experiment
    rec->m_opt[8 + 10] = 1; // baseline
    rec->m_strHeader = "Run A: ferrocene";
    rec->m_strNote = "0.1 M KCl";
    rec->m_par[0] = -0.2f;  // Init E
    rec->m_par[3] = 0.5f;   // Final E
    rec->m_par[4] = 0.5f;   // High E
    rec->m_par[5] = -0.2f;  // Low E
    rec->m_par[7] = 0.1f;   // scan rate
    rec->m_par[8] = 0.01f;  // Incr E
    rec->m_par[9] = 1.0f;   // Init P/N
    rec->m_par[10] = 2.0f;  // segments
    rec->m_par[12] = 0.01f; // sample interval
    rec->m_par[15] = 1e-5f; // sensitivity
    rec->m_par[23] = 2.0f;  // quiet time
    rec->m_hdr[38] = n;
    if (technique == 27) rec->m_segEnd[0] = n; // one sweep
    if (technique == 31) {
        rec->m_stepT[0] = rec->m_stepT[1] = 1.0f; // two steps, the second one sampled
        rec->m_sweepAux[1] = 0.01f;
    }
    for (int32_t k = 0; k < 4; ++k)
        for (int32_t i = 0; i < n; ++i) {
            rec->m_pDataX[size_t(k * n + i)] = -0.2f + 0.01f * float(i);
            rec->m_pDataY[size_t(k * n + i)] = 1e-6f * float(k + 1) * std::sin(0.3f * float(i)) + 2e-7f;
        }
    return rec;
}

struct Format {
    int separator;
    int figures;
};

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        out.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return out;
}

// The first line where two listings differ beyond the rounding of their printed digits;
// "" when they agree. Data rows may differ in the last printed digit of a value computed
// from other printed values.
std::string ListingDifference(const std::string& a, const std::string& b, int figures)
{
    const std::vector<std::string> la = Lines(a), lb = Lines(b);
    if (la.size() != lb.size()) return "line counts " + std::to_string(la.size()) + " and " + std::to_string(lb.size());
    for (size_t i = 0; i < la.size(); ++i) {
        if (la[i] == lb[i]) continue;
        const std::vector<double> na = Numbers(la[i]), nb = Numbers(lb[i]);
        bool close = na.size() == nb.size() && !na.empty() && (la[i][0] == '-' || std::isdigit(la[i][0]));
        for (size_t k = 0; close && k < na.size(); ++k)
            close = std::fabs(na[k] - nb[k]) <=
                    1e-9 + 2.0 * std::pow(10.0, 1 - figures) * std::fabs(na[k]) + 1.1e-3 * (k == 0);
        if (!close) return "\"" + la[i] + "\" and \"" + lb[i] + "\"";
    }
    return "";
}

TEST_F(TextImport, EveryImportableTechniqueReadsBackWhatItsListingSays)
{
    const Format formats[] = {{0, 4}, {1, 3}, {2, 10}, {0, 10}, {1, 3}};
    auto doc = std::make_unique<CLbDoc>();
    // The listings name the instrument model the program drives and its letter.
    doc->m_nModel = kModelNumberWk60;
    const int32_t savedLetter = g_nInstrumentModelExt;
    g_nInstrumentModelExt = 5;
    const fs::path path = dir_ / "listing.txt";
    size_t k = 0;
    for (const int32_t t : kImportable) {
        // Every technique in one format, cyclic voltammetry in all of them.
        for (size_t j = 0; j < std::size(formats); ++j) {
            if (t != 0 && j != k % std::size(formats)) continue;
            const Format f = formats[j];
            SCOPED_TRACE("technique " + std::to_string(t) + " separator " + std::to_string(f.separator) + " figures " +
                         std::to_string(f.figures));
            g_appSettings.g_nTextSeparator = f.separator;
            g_appSettings.g_nTextSigFigures = f.figures;
            g_appSettings.g_bTextResults = 0; // results are computed again from the points
            const int32_t n = 40;
            auto rec = MakeDataSet(t, n);
            ASSERT_EQ(doc->WriteTextFile(*rec, path.string()), 1);
            const std::string first = ReadAll(path);

            auto back = std::make_unique<CDataFileRec>(kLen);
            back->m_bLoading = 1;
            host_.ClearRecords();
            ASSERT_EQ(back->ImportTextFile(path.string()), 1) << Messages();
            EXPECT_EQ(back->m_hdr[0], t);
            EXPECT_EQ(back->m_hdr[2], kModelNumberWk60);
            EXPECT_EQ(back->m_hdr[3], 5);
            EXPECT_EQ(back->m_hdr[45], 2026);
            EXPECT_EQ(back->m_hdr[46], 3);
            EXPECT_EQ(back->m_hdr[47], 7);
            EXPECT_EQ(back->m_hdr[48], 9);
            EXPECT_EQ(back->m_hdr[49], 5);
            EXPECT_EQ(back->m_hdr[50], 2);
            EXPECT_EQ(back->m_opt[2], 1);
            EXPECT_EQ(back->m_opt[18], 1);
            EXPECT_EQ(back->m_strHeader, "Run A: ferrocene");
            EXPECT_EQ(back->m_strNote, "0.1 M KCl");
            EXPECT_EQ(back->m_strPath, path.string());

            // The listing of what was read is the listing it was read from: every printed
            // parameter and every printed point came back.
            ASSERT_EQ(doc->WriteTextFile(*back, path.string()), 1);
            // The distance of the LVDT is printed to 0.1 um from the voltage it is read back as.
            if (t != 40) {
                EXPECT_EQ(ListingDifference(first, ReadAll(path), f.figures), "");
            }

            // CR LF and bare line feeds read alike.
            WriteAll(path, WithoutCr(first));
            auto bare = std::make_unique<CDataFileRec>(kLen);
            bare->m_bLoading = 1;
            ASSERT_EQ(bare->ImportTextFile(path.string()), 1) << Messages();
            EXPECT_EQ(bare->m_hdr[38], back->m_hdr[38]);
            EXPECT_TRUE(std::equal(bare->m_pDataY.begin(), bare->m_pDataY.end(), back->m_pDataY.begin()));
            EXPECT_TRUE(std::equal(bare->m_pDataX.begin(), bare->m_pDataX.end(), back->m_pDataX.begin()));
            EXPECT_EQ(bare->m_par, back->m_par);
            EXPECT_EQ(bare->m_strHeader, back->m_strHeader);
            EXPECT_EQ(bare->m_strTechName, back->m_strTechName);
        }
        ++k;
    }
    g_nInstrumentModelExt = savedLetter;
}

TEST_F(TextImport, PointsComeBackWithinTheirPrintedDigits)
{
    auto doc = std::make_unique<CLbDoc>();
    const fs::path path = dir_ / "cv.txt";
    for (const int figures : {3, 10}) {
        g_appSettings.g_nTextSigFigures = figures;
        auto rec = MakeDataSet(0, 40);
        ASSERT_EQ(doc->WriteTextFile(*rec, path.string()), 1);
        auto back = std::make_unique<CDataFileRec>(kLen);
        ASSERT_EQ(back->ImportTextFile(path.string()), 1);
        ASSERT_EQ(back->m_hdr[38], 40);
        const double rel = 0.5 * std::pow(10.0, 1 - figures) + 1e-7;
        for (size_t i = 0; i < 40; ++i) {
            EXPECT_NEAR(back->m_pDataX[i], rec->m_pDataX[i], 5e-4);
            EXPECT_NEAR(back->m_pDataY[i], rec->m_pDataY[i], std::fabs(rec->m_pDataY[i]) * rel);
        }
        EXPECT_EQ(back->m_hdr[19], 1); // curve mode of a sweep
        EXPECT_EQ(back->m_hdr[6], 1);
        EXPECT_EQ(back->m_hdr[17], 1);
        EXPECT_EQ(back->m_hdr[18], 2);
        EXPECT_EQ(back->m_par[11], 2.0f);
        EXPECT_EQ(back->m_hdr[21], 4); // 1e-5 A/V is decade index 4
    }
}

std::string Own(const std::string& title, const std::string& header, const std::string& params,
                const std::string& data);

// What a listing gives beside the default columns and lines comes back: each switch of a data
// set that adds a column or a parameter line, set in turn for every technique the import takes.
// A technique whose listing shows nothing of a switch is passed over for it; one that shows it
// reads back the switch, the curve of the column, and a listing equal to the first.
TEST_F(TextImport, EveryListedColumnAndSwitchLineReadsBack)
{
    struct Switch {
        const char* name;
        const char* listed; // the text of the listing that shows it
        void (*set)(CDataFileRec& r);
        int opt; // the record word it comes back in
    };
    const Switch switches[] = {
        {"auxiliary signal", "Voltage/V", [](CDataFileRec& r) { r.m_opt[54] = 1; }, 54},
        // Potential data name the second channel's current so; the others "i2/A".
        {"second channel's current", "Current/A",
         [](CDataFileRec& r) {
             r.m_opt[36] = 1;
             r.m_par[16] = 1e-6f;
         },
         36},
        {"centre at the open circuit potential", "Center E (V) = ",
         [](CDataFileRec& r) {
             r.m_opt[70] = 1;
             r.m_par[6] = 0.125f;
         },
         70},
        {"preconditioning", "Precond E1 (V) = ",
         [](CDataFileRec& r) {
             r.m_opt[31] = 1;
             r.m_par[62] = 0.25f;
             r.m_par[65] = 2.0f;
         },
         31},
        {"final potential of a cyclic scan", "Final E (V) = ", [](CDataFileRec& r) { r.m_opt[69] = 1; }, 69},
    };
    auto doc = std::make_unique<CLbDoc>();
    const fs::path path = dir_ / "listing.txt";
    g_appSettings.g_bTextResults = 0;
    for (const Switch& sw : switches) {
        int shown = 0;
        for (const int32_t t : kImportable) {
            SCOPED_TRACE(std::string(sw.name) + ", technique " + std::to_string(t));
            const int32_t n = 40;
            auto rec = MakeDataSet(t, n);
            auto plain = MakeDataSet(t, n);
            sw.set(*rec);
            ASSERT_EQ(doc->WriteTextFile(*plain, path.string()), 1);
            const std::string without = ReadAll(path);
            ASSERT_EQ(doc->WriteTextFile(*rec, path.string()), 1);
            const std::string first = ReadAll(path);
            // Shown where the switch adds its text; a signal the technique names so anyway
            // (noise, displacement) is no auxiliary signal.
            if (without.find(sw.listed) != std::string::npos || first.find(sw.listed) == std::string::npos) continue;
            ++shown;
            auto back = std::make_unique<CDataFileRec>(kLen);
            back->m_bLoading = 1;
            ASSERT_EQ(back->ImportTextFile(path.string()), 1) << Messages();
            EXPECT_EQ(back->m_opt[size_t(sw.opt)], 1);
            ASSERT_EQ(back->m_hdr[38], n);
            if (sw.opt == 54 || sw.opt == 36) {
                // The auxiliary signal or the second current is the second curve: y[n + i].
                for (int32_t i = 0; i < n; ++i)
                    EXPECT_NEAR(back->m_pDataY[size_t(n + i)], rec->m_pDataY[size_t(n + i)],
                                std::fabs(rec->m_pDataY[size_t(n + i)]) * 1e-3)
                        << i;
            }
            ASSERT_EQ(doc->WriteTextFile(*back, path.string()), 1);
            EXPECT_EQ(ListingDifference(first, ReadAll(path), 4), "");
        }
        EXPECT_GT(shown, 0) << sw.name << ": no technique lists it";
    }
}

// Square wave voltammetry of two channels lists both channels' difference currents and channel
// 1's forward and reverse currents: all four curves come back, where the run keeps them
// (forward y1, reverse y2, channel 2 y3). A listing of the three columns alone still reads.
TEST_F(TextImport, SquareWaveOfTwoChannelsKeepsItsForwardAndReverseCurrents)
{
    auto doc = std::make_unique<CLbDoc>();
    const fs::path path = dir_ / "swv.txt";
    g_appSettings.g_bTextResults = 0;
    const int32_t n = 40;
    auto rec = MakeDataSet(TECH_SWV, n);
    rec->m_opt[36] = 1;
    ASSERT_EQ(doc->WriteTextFile(*rec, path.string()), 1);
    const std::string first = ReadAll(path);
    EXPECT_NE(first.find("Potential/V, i1/A, i2/A, For(i/A), Rev(i/A)"), std::string::npos);
    auto back = std::make_unique<CDataFileRec>(kLen);
    ASSERT_EQ(back->ImportTextFile(path.string()), 1) << Messages();
    ASSERT_EQ(back->m_hdr[38], n);
    EXPECT_EQ(back->m_opt[36], 1);
    for (int32_t k = 0; k < 4; ++k)
        for (int32_t i = 0; i < n; ++i) {
            const float want = rec->m_pDataY[size_t(k * n + i)];
            EXPECT_NEAR(back->m_pDataY[size_t(k * n + i)], want, std::fabs(want) * 1e-3) << k << " " << i;
            EXPECT_EQ(back->m_pDataX[size_t(k * n + i)], back->m_pDataX[size_t(i)]);
        }

    // Rows of the three columns: the channels' currents alone.
    auto three = Import(Own("Square Wave Voltammetry", "", "Init E (V) = 0\nSens 2 (A/V) = 1e-6\n",
                            "Potential/V, i1/A, i2/A\n\n0.004, 1.0e-6, 2.0e-6\n0.008, 3.0e-6, 4.0e-6\n"));
    ASSERT_EQ(three->m_hdr[38], 2);
    EXPECT_FLOAT_EQ(three->m_pDataY[1], 3e-6f);
    EXPECT_FLOAT_EQ(three->m_pDataY[3 * 2 + 1], 4e-6f);
    EXPECT_FLOAT_EQ(three->m_pDataY[2 + 1], 0.0f);
}

// Listings of two channels, as this program and its earlier versions write them: square wave
// voltammetry of the two channels' currents alone (three columns), or with channel 1's forward
// and reverse currents behind them (five), and A.C. voltammetry, which lists channel 1's three
// currents. File > Open of the listing gives a data set of two channels with the columns the
// text holds in their curves (i1 y0, For y1, Rev y2, i2 y3; total, in-phase, out-of-phase y0
// to y2) and every other curve empty; the data set lists the same columns, with results only
// for the curves it holds; Save and Open give the same data set and listing again.
TEST_F(TextImport, TwoChannelListingsGiveBackTheColumnsTheyHold)
{
    struct Layout {
        const char* name;
        const char* title;
        const char* columns;
        std::vector<int> curves;            // the curve of each number behind the potential
        std::vector<const char*> results;   // result headings the listing has
        std::vector<const char*> noResults; // and has not
    };
    const Layout layouts[] = {
        {"square wave, three columns",
         "Square Wave Voltammetry",
         "Potential/V, i1/A, i2/A",
         {0, 3},
         {"Difference:"},
         {"Forward:", "Reverse:"}},
        {"square wave, five columns",
         "Square Wave Voltammetry",
         "Potential/V, i1/A, i2/A, For(i/A), Rev(i/A)",
         {0, 3, 1, 2},
         {"Difference:", "Forward:", "Reverse:"},
         {}},
        {"A.C. voltammetry",
         "A.C. Voltammetry",
         "Potential/V, Total(i/A), In-phase(i/A), Out-of-phase(i/A)",
         {0, 1, 2},
         {},
         {}},
    };
    const int n = 12;
    // The value of column k (from 0, behind the potential) at row i: distinct in every cell.
    const auto value = [](size_t k, int i) { return (k % 2 ? -1.0 : 1.0) * 1e-6 * double(k + 1) * (1.0 + 0.25 * i); };
    g_appSettings.g_nTextSigFigures = 4;
    g_appSettings.g_bTextResults = 1;
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.name);
        std::string rows;
        for (int i = 0; i < n; ++i) {
            rows += platform::Format("%.3f", 0.004 * (i + 1));
            for (size_t k = 0; k < l.curves.size(); ++k) rows += platform::Format(", %.3e", value(k, i));
            rows += "\n";
        }
        const std::string text =
            Own(l.title, "Data Source:  Experiment\n",
                "Init E (V) = 0\nFinal E (V) = 0.5\nIncr E (V) = 0.004\nAmplitude (V) = 0.025\n"
                "Frequency (Hz) = 15\nQuiet Time (sec) = 2\nSensitivity (A/V) = 1e-5\n2nd E (V) = 0.2\n"
                "Sens 2 (A/V) = 1e-6\n",
                std::string(l.columns) + "\n\n" + rows);
        WriteAll(dir_ / "two.txt", text);

        // The data set: every one of its six curves, X and Y.
        const auto check = [&](CLbDoc& doc, const char* step) {
            SCOPED_TRACE(step);
            const ParamSet& p = doc.m_presentParams;
            ASSERT_EQ(p.m_nPointCount, n);
            EXPECT_EQ(p.m_bSecondChannel, 1);
            const DataCurves c = CurvesOfDataSet(p);
            ASSERT_EQ(c.perArray, 6);
            for (int curve = 0; curve < 6; ++curve)
                for (int i = 0; i < n; ++i) {
                    const size_t at = size_t(curve * n + i);
                    double want = 0.0;
                    for (size_t k = 0; k < l.curves.size(); ++k)
                        if (l.curves[k] == curve) want = value(k, i);
                    EXPECT_NEAR(doc.m_pYRaw[at], want, std::fabs(want) * 1e-6) << "curve " << curve << " point " << i;
                    EXPECT_NEAR(doc.m_pXRaw[at], 0.004 * (i + 1), 1e-6) << "curve " << curve << " point " << i;
                }
        };
        // Its listing: the columns of the text and their rows, and results of what it holds.
        const auto listing = [&](CLbDoc& doc, const char* step) {
            SCOPED_TRACE(step);
            doc.m_strListingPath = (dir_ / "listed.txt").string();
            ASSERT_EQ(doc.WriteDataListing(1), 1);
            const std::string listed = ReadAll(dir_ / "listed.txt");
            const size_t at = listed.find(std::string(l.columns) + "\r\n\r\n");
            ASSERT_NE(at, std::string::npos) << listed;
            EXPECT_EQ(listed.find("For(i/A)") == std::string::npos, l.curves.size() != 4) << listed;
            EXPECT_EQ(ListingDifference(WithoutCr(listed.substr(at)), std::string(l.columns) + "\n\n" + rows, 4), "");
            for (const char* heading : l.results) EXPECT_NE(listed.find(heading), std::string::npos) << heading;
            for (const char* heading : l.noResults) EXPECT_EQ(listed.find(heading), std::string::npos) << heading;
        };

        auto doc = std::make_unique<CLbDoc>();
        ASSERT_TRUE(doc->AllocateDataArrays(size_t(g_nDataLength)));
        ASSERT_TRUE(doc->OnOpenDocument((dir_ / "two.txt").string())) << Messages();
        check(*doc, "imported");
        listing(*doc, "imported");

        doc->m_nSaveMode = 2;
        doc->m_strAutoSavePath = (dir_ / "two.bin").string();
        ASSERT_TRUE(doc->SaveDataFile()) << Messages();
        auto opened = std::make_unique<CLbDoc>();
        ASSERT_TRUE(opened->AllocateDataArrays(size_t(g_nDataLength)));
        ASSERT_TRUE(opened->OnOpenDocument((dir_ / "two.bin").string())) << Messages();
        check(*opened, "saved and opened");
        listing(*opened, "saved and opened");
    }
}

// A listing of differential pulse amperometry's two samples (their difference first) imports
// them as the data set's two curves, with the word that says the data keep a second curve:
// the data set lists its three columns again, and keeps both curves through Save and Open.
TEST_F(TextImport, TheTwoSamplesOfDifferentialPulseAmperometryKeepTheirSecondCurve)
{
    const int n = 6;
    std::string rows;
    for (int i = 0; i < n; ++i)
        rows += platform::Format("%.3e, %.3e, %.3e, %.3e\n", 0.5 * (i + 1), 1e-6 * (i + 3) - 2e-6 * (i + 1),
                                 2e-6 * (i + 1), 1e-6 * (i + 3));
    const std::string text = Own("Differential Pulse Amperometry", "", "Init E (V) = 0\nSample Interval (s) = 0.5\n",
                                 "Time/s, Diff(i/A), For(i/A), Rev(i/A)\n\n" + rows);
    auto rec = Import(text);
    ASSERT_EQ(rec->m_hdr[38], n);
    EXPECT_EQ(rec->m_opt[72], 1);
    for (int i = 0; i < n; ++i) {
        EXPECT_NEAR(rec->m_pDataY[size_t(i)], 2e-6 * (i + 1), 1e-12) << i;
        EXPECT_NEAR(rec->m_pDataY[size_t(n + i)], 1e-6 * (i + 3), 1e-12) << i;
    }

    auto doc = std::make_unique<CLbDoc>();
    ASSERT_TRUE(doc->AllocateDataArrays(size_t(g_nDataLength)));
    ASSERT_TRUE(doc->OnOpenDocument((dir_ / "in.txt").string())) << Messages();
    doc->m_nSaveMode = 2;
    doc->m_strAutoSavePath = (dir_ / "dpa.bin").string();
    ASSERT_TRUE(doc->SaveDataFile()) << Messages();
    auto opened = std::make_unique<CLbDoc>();
    ASSERT_TRUE(opened->AllocateDataArrays(size_t(g_nDataLength)));
    ASSERT_TRUE(opened->OnOpenDocument((dir_ / "dpa.bin").string())) << Messages();
    for (int i = 0; i < n; ++i) EXPECT_NEAR(opened->m_pYRaw[size_t(n + i)], 1e-6 * (i + 3), 1e-12) << i;
    opened->m_strListingPath = (dir_ / "dpa.txt").string();
    ASSERT_EQ(opened->WriteDataListing(1), 1);
    const std::string listed = ReadAll(dir_ / "dpa.txt");
    const size_t at = listed.find("Time/s, Diff(i/A), For(i/A), Rev(i/A)\r\n\r\n");
    ASSERT_NE(at, std::string::npos) << listed;
    EXPECT_EQ(ListingDifference(WithoutCr(listed.substr(at)), "Time/s, Diff(i/A), For(i/A), Rev(i/A)\n\n" + rows, 4),
              "");
}

// A "2nd E" line gives the second electrode's potential to the field its technique keeps it in,
// and leaves the potential list alone where that list holds the technique's pulses or steps.
TEST_F(TextImport, TheSecondElectrodesPotentialLeavesThePotentialListAlone)
{
    struct Case {
        const char* title;
        const char* params;
        float listEntry2; // potential list entry 2 as the lines give it
        int par;          // the parameter that keeps the potential, -1: potential list entry 2
    };
    const Case cases[] = {
        {"Differential Pulse Amperometry", "Pulse E1 (V) = 0.2\n2nd E (V) = 0.7\n", 0.2f, 71},
        {"Triple Pulse Amperometry", "E2 (V) = 0.2\n2nd E (V) = 0.7\n", 0.2f, 71},
        {"Multi-Potential Steps", "E2 (V) = 0.2\n2nd E (V) = 0.7\n", 0.2f, 1},
        {"Sweep-Step Functions", "Segment = 4\nStep E (V) = 0.2\n2nd E (V) = 0.7\n", 0.2f, 1},
        {"Chronoamperometry", "2nd E (V) = 0.7\n", 0.7f, -1},
        {"Cyclic Voltammetry", "2nd E (V) = 0.7\n", 0.7f, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        int result = 0;
        auto rec =
            Import(Own(c.title, "", c.params, "Time/sec, i1/A, i2/A\n\n0.1, 1e-6, 2e-6\n0.2, 3e-6, 4e-6\n"), &result);
        ASSERT_EQ(result, 1) << Messages();
        EXPECT_EQ(rec->m_opt[36], 1);
        EXPECT_FLOAT_EQ(rec->m_stepE[1], c.listEntry2);
        if (c.par >= 0) {
            EXPECT_FLOAT_EQ(rec->m_par[size_t(c.par)], 0.7f);
        }
    }
}

// A listing of two channels names the second electrode's potential unless the second electrode
// scanned at a difference from the first: a listing without it is of a difference scan, for
// every technique whose listing names it. File > Import takes that into the data set.
TEST_F(TextImport, ASecondChannelWithoutItsPotentialIsADifferenceScan)
{
    auto doc = std::make_unique<CLbDoc>();
    const fs::path path = dir_ / "e2.txt";
    g_appSettings.g_bTextResults = 0;
    int named = 0;
    for (const int32_t t : kImportable)
        for (const int diff : {0, 1}) {
            SCOPED_TRACE("technique " + std::to_string(t) + (diff ? " difference scan" : ""));
            auto rec = MakeDataSet(t, 40);
            rec->m_opt[36] = 1;
            rec->m_par[16] = 1e-6f;
            doc->m_presentParams.m_bE2DiffScan = diff;
            ASSERT_EQ(doc->WriteTextFile(*rec, path.string()), 1);
            const std::string text = ReadAll(path);
            // Techniques whose listing never names the potential tell nothing.
            if (!diff && text.find("2nd E (V) = ") == std::string::npos) break;
            named += !diff;
            auto back = std::make_unique<CDataFileRec>(kLen);
            ASSERT_EQ(back->ImportTextFile(path.string()), 1) << Messages();
            EXPECT_EQ(back->m_textImport.e2DiffScan, diff);
        }
    EXPECT_GT(named, 5);
    doc->m_presentParams.m_bE2DiffScan = 0;

    // Through File > Open, the data set is a difference scan, and lists as the file did.
    auto rec = MakeDataSet(TECH_CV, 40);
    rec->m_opt[36] = 1;
    rec->m_par[16] = 1e-6f;
    doc->m_presentParams.m_bE2DiffScan = 1;
    ASSERT_EQ(doc->WriteTextFile(*rec, path.string()), 1);
    auto opened = std::make_unique<CLbDoc>();
    ASSERT_TRUE(opened->AllocateDataArrays(size_t(kLen)));
    ASSERT_TRUE(opened->OnOpenDocument(path.string())) << Messages();
    EXPECT_EQ(opened->m_presentParams.m_bE2DiffScan, 1);
}

// A chronopotentiometry listing with hold times but no hold section (data that kept no hold
// currents) reads its rows as points and keeps no hold data: a listing of the data read back
// shows no hold section either.
TEST_F(TextImport, HoldTimesWithoutHoldRowsKeepNoHoldData)
{
    const std::string params = "Cathodic Current (A) = 1e-5\nHigh E Hold Time (s) = 0.2\nLow E Hold Time (s) = 0.1\n";
    auto rec = Import(
        Own("Chronopotentiometry", "", params, "Time/sec, Potential/V\n\n1.000e-2, -1.1e-2\n2.000e-2, -2.1e-2\n"));
    ASSERT_EQ(rec->m_hdr[38], 2);
    EXPECT_EQ(rec->m_opt[55], 0);
    EXPECT_EQ(rec->m_hdr[39], 0);

    rec = Import(Own("Chronopotentiometry", "", params,
                     "Time/sec, Potential/V\n\n1.000e-2, -1.1e-2\n2.000e-2, -2.1e-2\n\n"
                     "Hold Time/sec, Current/A\n\n1.000e-2, 5.0e-6\n"));
    ASSERT_EQ(rec->m_hdr[38], 2);
    EXPECT_EQ(rec->m_opt[55], 1);
    EXPECT_EQ(rec->m_hdr[39], 1);
}

// ---------------------------------------------------------------------------------------
// The own layout, case by case

// A listing of the own layout: date, title, header lines, blank, parameter lines, data lines.
std::string Own(const std::string& title, const std::string& header, const std::string& params, const std::string& data)
{
    return Crlf("Mar. 7, 2026   09:05:02\n" + title + "\nFile: C:\\DATA\\X.BIN\n" + header + "\n" + params + "\n" +
                data);
}

TEST_F(TextImport, OwnLayoutEdgeCases)
{
    struct Case {
        const char* name;
        std::string text;
        int result;
        void (*check)(const CDataFileRec& r);
    };
    const int32_t L = kLen;
    (void)L;
    const Case cases[] = {
        {"a header text naming a processing step is text",
         Own("Cyclic Voltammetry", "Header: Baseline trial\nNote: File: kept", "Init E (V) = 0.1\n", "0.1, 2\n"), 1,
         [](const CDataFileRec& r) {
             EXPECT_EQ(r.m_strHeader, "Baseline trial");
             EXPECT_EQ(r.m_strNote, "File: kept");
             EXPECT_EQ(r.m_opt[8 + 10], 0);
         }},
        {"processing lines, reference electrode, model with its letter",
         Own("Cyclic Voltammetry",
             "Data Source:  Sim_Fit\nInstrument Model:  QRX" + std::to_string(kModelNumberWk60) +
                 "E\nData Proc:  Semi-Derivative\n"
                 "Data Proc:  Y Math Operation\nRef. Electrode: Ag/AgCl",
             "", "0.1, 2\n"),
         1,
         [](const CDataFileRec& r) {
             EXPECT_EQ(r.m_opt[4], 1);
             EXPECT_EQ(r.m_opt[5], 1);
             EXPECT_EQ(r.m_opt[2], 0);
             EXPECT_EQ(r.m_hdr[2], kModelNumberWk60);
             EXPECT_EQ(r.m_hdr[3], 5);
             EXPECT_EQ(r.m_opt[8 + 8], 1);
             EXPECT_EQ(r.m_opt[8 + 7], 0);
             EXPECT_EQ(r.m_opt[8 + 17], 1);
             EXPECT_EQ(r.m_opt[26], 1);
             EXPECT_EQ(r.m_strRefElectrode, "Ag/AgCl");
         }},
        // A number that is in no model table is kept as it stands.
        {"model letter F", Own("Cyclic Voltammetry", "Instrument Model:  QRX9999F", "", "0.1, 2\n"), 1,
         [](const CDataFileRec& r) {
             EXPECT_EQ(r.m_hdr[2], 9999);
             EXPECT_EQ(r.m_hdr[3], 6);
         }},
        {"the longest label decides",
         Own("Cyclic Voltammetry", "",
             "Precond E1 (V) = 0.3\nModul Frequency (Hz) = 7\nProbe E On (V) = 0.2\n2nd Pulse Width (sec) = 0.04\n",
             "0.1, 2\n"),
         1,
         [](const CDataFileRec& r) {
             EXPECT_FLOAT_EQ(r.m_par[62], 0.3f);
             EXPECT_EQ(r.m_stepE[0], 0.0f);
             EXPECT_FLOAT_EQ(r.m_par[30], 7.0f);
             EXPECT_FLOAT_EQ(r.m_par[69], 0.2f);
             EXPECT_EQ(r.m_par[68], 0.0f);
             EXPECT_FLOAT_EQ(r.m_par[25], 0.04f);
         }},
        {"the current ramp's initial and final current",
         Own("Chronopotentiometry with Current Ramp", "", "Initial Current (A) = 1e-3\nFinal Current (A) = -2e-3\n",
             "0.1, 2\n"),
         1,
         [](const CDataFileRec& r) {
             EXPECT_FLOAT_EQ(r.m_par[57], 1e-3f);
             EXPECT_FLOAT_EQ(r.m_par[58], -2e-3f);
         }},
        {"LSV takes its range from the initial and final potential",
         Own("Linear Sweep Voltammetry", "",
             "Init E (V) = 0.5\nFinal E (V) = -0.2\nHigh E (V) = 0.9\nLow E (V) = -0.9\nInit P/N = P\n", "0.5, 2\n"),
         1,
         [](const CDataFileRec& r) {
             EXPECT_FLOAT_EQ(r.m_par[4], 0.5f);
             EXPECT_FLOAT_EQ(r.m_par[5], -0.2f);
             EXPECT_EQ(r.m_par[9], 0.0f);
         }},
        {"CV keeps its own range",
         Own("Cyclic Voltammetry", "", "Init E (V) = 0.5\nFinal E (V) = -0.2\nHigh E (V) = 0.9\nLow E (V) = -0.9\n",
             "0.5, 2\n"),
         1,
         [](const CDataFileRec& r) {
             EXPECT_FLOAT_EQ(r.m_par[4], 0.9f);
             EXPECT_FLOAT_EQ(r.m_par[5], -0.9f);
         }},
        {"Sens 2 makes square wave rows three numbers long",
         Own("Square Wave Voltammetry", "", "Sens 2 (A/V) = 1e-6\n", "0.1, 1, 2, 3, 4\n0.2, 5, 6, 7, 8\n"), 1,
         [](const CDataFileRec& r) {
             EXPECT_EQ(r.m_opt[36], 1);
             ASSERT_EQ(r.m_hdr[38], 2);
             EXPECT_EQ(r.m_pDataY[0], 1.0f);
             EXPECT_EQ(r.m_pDataY[3 * 2 + 1], 6.0f); // block 3 from the third number
             EXPECT_EQ(r.m_pDataX[3 * 2 + 1], 0.2f);
         }},
        {"square wave: forward and reverse into blocks 1 and 2",
         Own("Square Wave Voltammetry", "", "", "Potential/V, i/A\n0.1, 1, 2, 3, 4\n0.2, 5, 6, 7, 8\n0.3, 9\n"), 1,
         [](const CDataFileRec& r) {
             ASSERT_EQ(r.m_hdr[38], 2); // the short row is no point
             EXPECT_EQ(r.m_pDataY[2 + 1], 6.0f);
             EXPECT_EQ(r.m_pDataY[4 + 1], 7.0f);
             EXPECT_FLOAT_EQ(r.m_par[12], 0.1f);
         }},
        {"separators and number forms",
         Own("Cyclic Voltammetry", "", "",
             "0.1, 2.5e-6\n0.1\t2.5E-006\n0.1 2.5e-6 99\n 0.1, 3\n.1, 3\nx 0.1, 3\n+0.1,+2.5e-6\n"),
         1,
         [](const CDataFileRec& r) {
             ASSERT_EQ(r.m_hdr[38], 4);
             for (size_t i = 0; i < 4; ++i) {
                 EXPECT_FLOAT_EQ(r.m_pDataX[i], 0.1f);
                 EXPECT_FLOAT_EQ(r.m_pDataY[i], 2.5e-6f);
             }
         }},
        {"the row that ends the parameters is a point",
         Crlf("Mar. 7, 2026   09:05:02\nCyclic Voltammetry\n\nInit E (V) = 0.1\n0.1, 2\n0.2, 3\n"), 1,
         [](const CDataFileRec& r) {
             EXPECT_FLOAT_EQ(r.m_par[0], 0.1f);
             EXPECT_EQ(r.m_hdr[38], 2);
         }},
        {"Summary ends the data", Own("Cyclic Voltammetry", "", "", "0.1, 2\nSummary:\n0.2, 3\n"), 1,
         [](const CDataFileRec& r) { EXPECT_EQ(r.m_hdr[38], 1); }},
        {"a number of any length", Own("Cyclic Voltammetry", "", "", "0.1, 2." + std::string(400, '0') + "1\n"), 1,
         [](const CDataFileRec& r) {
             ASSERT_EQ(r.m_hdr[38], 1);
             EXPECT_FLOAT_EQ(r.m_pDataY[0], 2.0f);
         }},
        {"chronopotentiometry hold points behind the points",
         Own("Chronopotentiometry", "", "High E Hold Time (s) = 0.5\n",
             "0.1, 2\n0.2, 3\n0.3, 4\n\nHold Time/sec, Current/A\n0.001, 7e-6,\n0.002, 8e-6,\n"),
         1,
         [](const CDataFileRec& r) {
             EXPECT_EQ(r.m_opt[55], 1);
             EXPECT_EQ(r.m_hdr[38], 3);
             EXPECT_EQ(r.m_hdr[39], 2);
             EXPECT_EQ(r.m_hdr[44], 3);
             EXPECT_FLOAT_EQ(r.m_pDataY[4], 8e-6f);
             EXPECT_FLOAT_EQ(r.m_stepT[2], 0.5f);
             EXPECT_FLOAT_EQ(r.m_par[59], 0.5f);
         }},
        {"impedance fit rows",
         Own("A.C. Impedance", "", "",
             "1000, 10, -1, 11, 5\n100, 20, -2, 21, 5\n10, 30, -3, 31, 5\nFitting data: \n1000, 12, -1.5, 13, 5\n"
             "100, 22, -2.5, 23, 5\n"),
         1,
         [](const CDataFileRec& r) {
             ASSERT_EQ(r.m_hdr[38], 2);
             EXPECT_EQ(r.m_opt[5], 1);
             EXPECT_EQ(r.m_pDataX[1], 100.0f);
             EXPECT_EQ(r.m_pDataY[1], 20.0f);     // measured Z'
             EXPECT_EQ(r.m_pDataY[2 + 1], -2.0f); // measured Z''
             EXPECT_EQ(r.m_pDataY[4 + 1], 22.0f); // fitted Z'
             EXPECT_EQ(r.m_pDataY[6 + 1], -2.5f); // fitted Z''
             EXPECT_EQ(r.m_pDataX[6 + 1], 100.0f);
         }},
        {"sweep-step segments",
         Own("Sweep-Step Functions", "",
             "\nSegment = 1\nInit E (V) = 0.1\nFinal E (V) = 0.4\nScan Rate (V/s) = 0.05\n\nSegment = 2\n"
             "Step E (V) = 0.3\nStep Time (s) = 2\n\nSegment = 3\nInit E (V) = 0.2\n\nSegment = 14\n"
             "Step E (V) = 9\n\nSweep Smpl Int (V) = 0.001\n",
             "0.1, 1\n0.2, 2\nSegment 2:\n5, 3\n6, 4\n7, 5\nSegment 3:\n0.2, 6\nSegment 13:\n0.3, 7\n"),
         1,
         [](const CDataFileRec& r) {
             EXPECT_FLOAT_EQ(r.m_sweepFrom[0], 0.1f);
             EXPECT_FLOAT_EQ(r.m_sweepTo[0], 0.4f);
             EXPECT_FLOAT_EQ(r.m_sweepAux[0], 0.05f);
             EXPECT_FLOAT_EQ(r.m_stepE[0], 0.3f);
             EXPECT_FLOAT_EQ(r.m_stepT[0], 2.0f);
             EXPECT_FLOAT_EQ(r.m_sweepFrom[1], 0.2f);
             EXPECT_EQ(r.m_par[0], 0.0f); // the sweeps' potentials are not the initial potential
             EXPECT_FLOAT_EQ(r.m_par[12], 0.001f);
             for (float e : r.m_stepE) EXPECT_NE(e, 9.0f); // segment 14 does not exist
             EXPECT_EQ(r.m_hdr[38], 7);
             EXPECT_EQ(r.m_segEnd[0], 2);
             EXPECT_EQ(r.m_segEnd[1], 5);
             EXPECT_EQ(r.m_segEnd[2], 7); // closed at the last segment
         }},
        {"Segment = sets the segment count of CV", Own("Cyclic Voltammetry", "", "Segment = 2\n", "0.1, 2\n"), 1,
         [](const CDataFileRec& r) {
             EXPECT_EQ(r.m_par[10], 2.0f);
             EXPECT_EQ(r.m_hdr[18], 2);
         }},
        {"chronoamperometry without a segment count", Own("Chronoamperometry", "", "Step = 0\n", "0.1, 2\n0.2, 3\n"), 1,
         [](const CDataFileRec& r) { EXPECT_EQ(r.m_hdr[42], 2); }},
        {"a one-digit day", Crlf("July 4, 1999   23:59:58\nTafel Plot\n\n\n0.1, 2\n"), 1,
         [](const CDataFileRec& r) {
             EXPECT_EQ(r.m_hdr[45], 1999);
             EXPECT_EQ(r.m_hdr[46], 7);
             EXPECT_EQ(r.m_hdr[47], 4);
             EXPECT_EQ(r.m_hdr[48], 23);
             EXPECT_EQ(r.m_hdr[49], 59);
             EXPECT_EQ(r.m_hdr[50], 58);
         }},
        {"staircase takes its interval from the first two points",
         Own("Staircase Voltammetry", "", "Incr E (V) = 0.004\n", "0.100, 2\n0.105, 3\n"), 1,
         [](const CDataFileRec& r) {
             EXPECT_NEAR(r.m_par[12], 0.005f, 1e-6f);
             EXPECT_FLOAT_EQ(r.m_par[8], 0.004f);
             EXPECT_EQ(r.m_hdr[19], 1);
         }},
        {"no sensitivity line: the default, on its decade", Own("Cyclic Voltammetry", "", "", "0.1, 2\n"), 1,
         [](const CDataFileRec& r) {
             EXPECT_FLOAT_EQ(r.m_par[15], 1e-6f);
             EXPECT_EQ(r.m_hdr[21], 5);
         }},
        {"\"Date:\" anywhere in the first line is the legacy layout",
         Crlf("Mar. 7, 2026 Date: 09:05:02\nCyclic Voltammetry\n\n0.1, 2\n"), 0, nullptr},
        {"the program's own name of stripping CV", Own("Cyclic Stripping Voltammetry", "", "", "0.1, 2\n"), 1,
         [](const CDataFileRec& r) {
             EXPECT_EQ(r.m_hdr[0], 0);
             EXPECT_EQ(r.m_opt[27], 1);
         }},
        {"a title followed by blanks", Own("Cyclic Voltammetry  ", "", "", "0.1, 2\n"), 0, nullptr},
        {"no month", Crlf("7, 2026\nCyclic Voltammetry\n\n0.1, 2\n"), 0, nullptr},
        {"a short date line", Crlf("May\nCyclic Voltammetry\n\n0.1, 2\n"), 0, nullptr},
        {"a refused technique", Own("Probe Approach Curve", "", "", "0.1, 2\n"), 0,
         [](const CDataFileRec& r) {
             EXPECT_EQ(r.m_hdr[0], 0);
             EXPECT_EQ(r.m_hdr[38], 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host_.ClearRecords();
        int result = -1;
        auto rec = Import(c.text, &result);
        EXPECT_EQ(result, c.result) << Messages();
        EXPECT_EQ(rec->m_bTextParsed, c.result);
        if (c.result == 0) {
            ASSERT_EQ(host_.MessageBoxes().size(), 1u);
            EXPECT_TRUE(host_.LastMessageText() == "Not a proper text file." ||
                        host_.LastMessageText() ==
                            "This file belongs to a non-valid technique.\nData can not be read.");
        }
        if (c.check) c.check(*rec);
    }
}

// A listing names a deposition only for stripping data: its lines say the data were stripped
// after a deposition at that potential, so that the imported data list them again.
TEST_F(TextImport, DepositionLinesMarkStrippingData)
{
    int result = -1;
    auto rec = Import(Own("Potentiometric Stripping Analysis", "",
                          "Deposition E (V) = -0.1\nDeposition Time (sec) = 0.1\nFinal E (V) = 0.15\n",
                          "Time/sec, Potential/V\n\n1.000e-2, -8.916e-2\n2.000e-2, -7.916e-2\n"),
                      &result);
    ASSERT_EQ(result, 1);
    EXPECT_EQ(rec->m_opt[27], 1); // stripping
    EXPECT_EQ(rec->m_opt[28], 1); // deposition at a potential
    EXPECT_FLOAT_EQ(rec->m_par[51], -0.1f);
    EXPECT_FLOAT_EQ(rec->m_par[53], 0.1f);

    rec =
        Import(Own("Potentiometric Stripping Analysis", "", "Final E (V) = 0.15\n", "1.000e-2, -8.916e-2\n"), &result);
    ASSERT_EQ(result, 1);
    EXPECT_EQ(rec->m_opt[27], 0);
    EXPECT_EQ(rec->m_opt[28], 0);
}

// A displacement run lists its time, its distance and the voltage measured: the voltage is its
// second curve.
TEST_F(TextImport, DisplacementRowsKeepTheirVoltage)
{
    int result = -1;
    auto rec = Import(Own("Linear Variable Differential Transformer", "", "",
                          "Time/s, Distance/um, Voltage/V\n\n0.100, 0.0, 0.004970, \n0.200, 20.1, 0.005970, \n"),
                      &result);
    ASSERT_EQ(result, 1);
    ASSERT_EQ(rec->m_hdr[38], 2);
    EXPECT_FLOAT_EQ(rec->m_pDataY[1], 20.1f);
    EXPECT_FLOAT_EQ(rec->m_pDataY[2 + 0], 0.00497f);
    EXPECT_FLOAT_EQ(rec->m_pDataY[2 + 1], 0.00597f);
    EXPECT_FLOAT_EQ(rec->m_pDataX[2 + 1], rec->m_pDataX[1]);
}

// Sweep-step functions listed with the "Time" switch give the run's time behind the potential:
// the time is no curve of the data, and every current keeps its own column, with the second
// channel or the auxiliary signal behind it and the charge at the end.
TEST_F(TextImport, SweepStepRowsWithTheRunsTimeKeepTheirCurrents)
{
    const std::string params = "Segment = 1\nInit E (V) = 0.1\nFinal E (V) = 0.3\nScan Rate (V/s) = 0.1\n\n";
    struct Case {
        const char* title;
        const char* rows;
        int second; // the record word of the curve behind the current: 36 or 54, 0 none
    };
    const Case cases[] = {
        {"Potential/V, Time/sec, i/A", "1.000e-1, 5.000e-1, 1.250e-6\n2.000e-1, 1.500e+0, -2.500e-6\n", 0},
        {"Potential/V, Time/sec, i/A, Q1/C",
         "1.000e-1, 5.000e-1, 1.250e-6, 6.250e-7\n2.000e-1, 1.500e+0, -2.500e-6, -6.250e-7\n", 0},
        {"Potential/V, Time/sec, i/A, Voltage/V",
         "1.000e-1, 5.000e-1, 1.250e-6, 4.000e-1\n2.000e-1, 1.500e+0, -2.500e-6, 4.500e-1\n", 54},
        {"Potential/V, Time/sec, i/A, i2/A, Q1/C",
         "1.000e-1, 5.000e-1, 1.250e-6, 4.000e-1, 6.250e-7\n2.000e-1, 1.500e+0, -2.500e-6, 4.500e-1, -6.250e-7\n", 36},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        int result = -1;
        auto rec = Import(Own("Sweep-Step Functions", "", params, std::string(c.title) + "\n\n" + c.rows), &result);
        ASSERT_EQ(result, 1) << Messages();
        ASSERT_EQ(rec->m_hdr[38], 2);
        EXPECT_NEAR(rec->m_pDataX[0], 0.1f, 5e-5f);
        EXPECT_NEAR(rec->m_pDataX[1], 0.2f, 5e-5f);
        EXPECT_EQ(rec->m_pDataY[0], 1.25e-6f);
        EXPECT_EQ(rec->m_pDataY[1], -2.5e-6f);
        if (c.second) {
            EXPECT_EQ(rec->m_opt[size_t(c.second)], 1);
            EXPECT_EQ(rec->m_pDataY[2 + 0], 0.4f);
            EXPECT_EQ(rec->m_pDataY[2 + 1], 0.45f);
        } else {
            EXPECT_EQ(rec->m_opt[36] + rec->m_opt[54], 0);
        }
    }
}

TEST_F(TextImport, RowsBeyondTheirPlacesRefuseTheFile)
{
    // L/3 + 1 rows of four numbers do not fit: error 9 and no points.
    std::string rows;
    for (int i = 0; i < kLen / 3 + 1; ++i) rows += std::to_string(i) + ", 1, 2, 3\n";
    int result = -1;
    auto rec = Import(Own("Square Wave Voltammetry", "", "", rows), &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(rec->m_hdr[38], 0);
    EXPECT_EQ(host_.LastMessageText(), "Not a proper text file.");

    // L/3 rows fit their places but not the three curves of... they do: 3 × L/3 <= L.
    rows.clear();
    for (int i = 0; i < kLen / 3; ++i) rows += std::to_string(i) + ", 1, 2, 3\n";
    rec = Import(Own("Square Wave Voltammetry", "", "", rows), &result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(rec->m_hdr[38], kLen / 3);
    EXPECT_EQ(rec->m_pDataY[size_t(2 * (kLen / 3) + 5)], 3.0f);

    // Two channels: square wave and A.C. voltammetry keep six curves, whatever columns the rows
    // give, so L/6 rows fit and one more does not.
    struct TwoChannels {
        const char* title;
        const char* row;        // the numbers behind the potential
        std::vector<int> empty; // the curves no column fills
    };
    const TwoChannels twoChannels[] = {
        {"Square Wave Voltammetry", ", 1, 2\n", {1, 2, 4, 5}},
        {"Square Wave Voltammetry", ", 1, 2, 3, 4\n", {4, 5}},
        {"A.C. Voltammetry", ", 1, 2, 3\n", {3, 4, 5}},
        {"2nd Harmonic A.C. Voltammetry", ", 1, 2, 3\n", {3, 4, 5}},
    };
    for (const TwoChannels& c : twoChannels)
        for (const int extra : {0, 1}) {
            SCOPED_TRACE(std::string(c.title) + c.row + (extra ? " one row more" : ""));
            rows.clear();
            for (int i = 0; i < kLen / 6 + extra; ++i) rows += std::to_string(i) + c.row;
            host_.ClearRecords();
            rec = Import(Own(c.title, "", "2nd E (V) = 0.1\nSens 2 (A/V) = 1e-6\n", rows), &result);
            EXPECT_EQ(result, extra ? 0 : 1);
            EXPECT_EQ(rec->m_hdr[38], extra ? 0 : kLen / 6);
            EXPECT_EQ(host_.LastMessageText(), extra ? "Not a proper text file." : "");
            // The rows' places lie inside the six curves: none of their values stays behind
            // in a curve no column fills.
            const size_t n = size_t(kLen / 6);
            for (const int curve : extra ? std::vector<int>{} : c.empty)
                EXPECT_TRUE(std::all_of(rec->m_pDataY.begin() + std::ptrdiff_t(curve * n),
                                        rec->m_pDataY.begin() + std::ptrdiff_t((curve + 1) * n),
                                        [](float v) { return v == 0.0f; }))
                    << "curve " << curve;
        }
}

// A square wave listing of five numbers a row takes its rows into quarters of the array: a
// listing of more rows than a quarter holds is refused before a row is written past them
// (1,200 rows at a data length of 4,096).
TEST_F(TextImport, ALongFiveColumnListingStaysInsideTheArrays)
{
    std::string rows;
    for (int i = 0; i < 1200; ++i) rows += std::to_string(0.004 * (i + 1)) + ", 1e-6, 2e-6, 3e-6, 4e-6\n";
    WriteAll(dir_ / "long.txt", Own("Square Wave Voltammetry", "", "Init E (V) = 0\nSens 2 (A/V) = 1e-6\n",
                                    "Potential/V, i1/A, i2/A, For(i/A), Rev(i/A)\n\n" + rows));
    auto rec = std::make_unique<CDataFileRec>(4096);
    rec->m_bLoading = 1;
    EXPECT_EQ(rec->ImportTextFile((dir_ / "long.txt").string()), 0);
    EXPECT_EQ(rec->m_hdr[38], 0);
    EXPECT_EQ(host_.LastMessageText(), "Not a proper text file.");
}

TEST_F(TextImport, TheDocumentKeepsItsDataWhenATextFileIsRefused)
{
    auto doc = std::make_unique<CLbDoc>();
    ASSERT_TRUE(doc->AllocateDataArrays(size_t(g_nDataLength)));
    doc->m_presentParams.m_nPointCount = 3;
    doc->m_displayedParams.m_nPointCount = 3;
    doc->m_pYRaw[1] = 42.0f;

    // A ".csv" of bare rows has no date line.
    WriteAll(dir_ / "rows.csv", "0.1, 2\r\n0.2, 3\r\n");
    host_.ClearRecords();
    EXPECT_FALSE(doc->OnOpenDocument((dir_ / "rows.csv").string()));
    ASSERT_EQ(host_.MessageBoxes().size(), 2u);
    EXPECT_EQ(host_.MessageBoxes()[0].request.text, "Not a proper text file.");
    EXPECT_EQ(host_.MessageBoxes()[1].request.text, "Open Document: error reading " + (dir_ / "rows.csv").string());
    EXPECT_EQ(doc->m_presentParams.m_nPointCount, 3);
    EXPECT_EQ(doc->m_pYRaw[1], 42.0f);

    // More four-number rows than their places: refused, the data stay.
    std::string rows;
    for (int i = 0; i < g_nDataLength / 3 + 1; ++i) rows += "0.1, 1, 2, 3\n";
    WriteAll(dir_ / "big.txt", Own("Square Wave Voltammetry", "", "", rows));
    host_.ClearRecords();
    EXPECT_FALSE(doc->OnOpenDocument((dir_ / "big.txt").string()));
    ASSERT_FALSE(host_.MessageBoxes().empty());
    EXPECT_EQ(host_.MessageBoxes()[0].request.text, "Not a proper text file.");
    EXPECT_EQ(doc->m_presentParams.m_nPointCount, 3);
    EXPECT_EQ(doc->m_pYRaw[1], 42.0f);

    // A listing that reads becomes the present data.
    WriteAll(dir_ / "good.txt", Own("Cyclic Voltammetry", "Header: good", "", "0.1, 2\n0.2, 3\n0.3, 4\n0.4, 5\n"));
    host_.ClearRecords();
    EXPECT_TRUE(doc->OnOpenDocument((dir_ / "good.txt").string())) << Messages();
    EXPECT_EQ(doc->m_presentParams.m_nPointCount, 4);
}

TEST_F(TextImport, ImportDialogChecksTheNameAndTheFile)
{
    auto rec = std::make_unique<CDataFileRec>(kLen);
    rec->m_strFolder = dir_.string();
    host_.CancelFileDialog();
    EXPECT_EQ(rec->ImportTextFileDialog(), 0);
    ASSERT_EQ(host_.FileDialogs().size(), 1u);
    EXPECT_TRUE(host_.MessageBoxes().empty());

    host_.AnswerOpenFile({(dir_ / "data.dat").string()});
    EXPECT_EQ(rec->ImportTextFileDialog(), 0);
    EXPECT_EQ(host_.LastMessageText(), "File must have a .txt extension.");

    // No extension: ".txt" is added, and that file does not exist.
    host_.AnswerOpenFile({(dir_ / "plain").string()});
    EXPECT_EQ(rec->ImportTextFileDialog(), 0);
    EXPECT_EQ(host_.LastMessageText(), "Text file does not exist.");
    EXPECT_EQ(rec->m_strPath, (dir_ / "plain.txt").string());

    WriteAll(dir_ / "PLAIN.TXT", Own("Cyclic Voltammetry", "", "", "0.1, 2\n"));
    host_.AnswerOpenFile({(dir_ / "PLAIN.TXT").string()});
    EXPECT_EQ(rec->ImportTextFileDialog(), 1);
    EXPECT_EQ(rec->m_strFolder, dir_.string());
    EXPECT_EQ(rec->m_hdr[38], 1);
}

// ---------------------------------------------------------------------------------------
// The legacy layout, written by hand line by line

std::string Legacy(const std::string& date, const std::string& title, const std::string& params,
                   const std::string& rows)
{
    return Crlf("Date: " + date + "\nTime: 09:05:02\nLabel: old run\n" + title + "\nfree line\nfree line\n" + params +
                "\nComments\n##\n" + rows);
}

TEST_F(TextImport, LegacyTitlesGiveTheirTechniqueAndVariant)
{
    struct Title {
        const char* title;
        int32_t id;
        int polarographic, stripping;
    };
    // Transcribed from the layout's title list.
    const Title titles[] = {
        {"Cyclic Voltammetry", 0, 0, 0},
        {"Linear Sweep Voltammetry", 1, 0, 0},
        {"Linear Sweep Stripping Voltammetry", 1, 0, 1},
        {"Rotating Disk Electrode", 1, 0, 0},
        {"LSV with Logarithm of Current", 3, 0, 0},
        {"Chronoamperometry", 4, 0, 0},
        {"Chronocoulometry", 5, 0, 0},
        {"Differential Pulse Voltammetry", 6, 0, 0},
        {"Differential Pulse Polarography", 6, 1, 0},
        {"Differential Pulse Stripping Voltammetry", 6, 0, 1},
        {"Normal Pulse Voltammetry", 7, 0, 0},
        {"Normal Pulse Polarography", 7, 1, 0},
        {"Differential Normal Pulse Voltammetry", 22, 0, 0},
        {"Differential Normal Pulse Polarography", 22, 1, 0},
        {"Differential Normal Pulse Stripping Voltammetry", 22, 0, 1},
        {"B Square Wave Voltammetry", 8, 0, 0},
        {"B Square Wave Polarography", 8, 0, 0},
        {"B Square Wave Stripping Voltammetry", 8, 0, 1},
        {"O Square Wave Voltammetry", 8, 0, 0},
        {"O Square Wave Stripping Voltammetry", 8, 0, 1},
        {"A.C. Voltammetry", 9, 0, 0},
        {"A.C. Polarography", 9, 1, 0},
        {"Phase Selective A.C. Voltammetry", 9, 0, 0},
        {"Phase Selective A.C. Polarography", 9, 1, 0},
        {"Triangular Wave A.C. Voltammetry", 9, 0, 0},
        {"Triangular Wave A.C. Polarography", 9, 1, 0},
        {"Differential Triangular Wave A.C. Voltammetry", 9, 0, 0},
        {"Differential Triangular Wave A.C. Polarography", 9, 1, 0},
        {"Second Harmonic A.C. Voltammetry", 10, 0, 0},
        {"Second Harmonic A.C. Polarography", 10, 1, 0},
        {"Single Potential Time Base", 11, 0, 0},
        {"Hydrodynamic Modulation", 13, 0, 0},
        {"AC Impedance", 14, 0, 0},
        {"Differential Pulse Time Base", 18, 0, 0},
        {"Triple Pulse Time Base", 19, 0, 0},
        {"Integrated Pulse Amperometric Detection", 33, 0, 0},
    };
    for (const Title& t : titles) {
        SCOPED_TRACE(t.title);
        host_.ClearRecords();
        int result = -1;
        auto rec = Import(Legacy("07 Mar 95", t.title, "Init E (mV) = -200\nFinal E (mV) = 500\n",
                                 "100, 1, 2\n200, 2, 3\n300, 3, 4\n400, 4, 5\n500, 5, 6\n600, 6, 7\n"),
                          &result);
        ASSERT_EQ(result, 1) << Messages();
        EXPECT_EQ(rec->m_hdr[0], t.id);
        EXPECT_EQ(rec->m_opt[0], t.polarographic);
        EXPECT_EQ(rec->m_opt[27], t.stripping);
        EXPECT_EQ(rec->m_hdr[2], 0);
        EXPECT_EQ(rec->m_strHeader, "old run");
        EXPECT_FLOAT_EQ(rec->m_par[0], -0.2f);
        if (t.id == 19) continue; // its own test below: "E (mV)" lines and the third third
        EXPECT_FLOAT_EQ(rec->m_par[3], 0.5f);
        // x in millivolts or milliseconds becomes volts or seconds, except for the time bases
        // that kept seconds.
        const bool scaled = (t.id >= 0 && t.id <= 10) || t.id == 13;
        EXPECT_FLOAT_EQ(rec->m_pDataX[0], scaled ? 0.1f : 100.0f);
    }
}

TEST_F(TextImport, LegacyDatesCompleteOnlyTwoDigitYears)
{
    const struct {
        const char* date;
        int year, month, day;
    } dates[] = {{"07 Mar 95", 1995, 3, 7},   {"07 Mar 05", 2005, 3, 7},  {"31 DEC 1989", 1989, 12, 31},
                 {"01 Jan 2003", 2003, 1, 1}, {"15 JUL 90", 2090, 7, 15}, {"15 Jul 91", 1991, 7, 15}};
    for (const auto& d : dates) {
        SCOPED_TRACE(d.date);
        int result = -1;
        auto rec = Import(Legacy(d.date, "Cyclic Voltammetry", "", "1, 2\n"), &result);
        ASSERT_EQ(result, 1);
        EXPECT_EQ(rec->m_hdr[45], d.year);
        EXPECT_EQ(rec->m_hdr[46], d.month);
        EXPECT_EQ(rec->m_hdr[47], d.day);
        EXPECT_EQ(rec->m_hdr[48], 9);
        EXPECT_EQ(rec->m_hdr[49], 5);
        EXPECT_EQ(rec->m_hdr[50], 2);
    }
    for (const char* bad : {"Date: 07 xyz 95\nTime: 09:05:02\n", "Date: 07 Mar 95\nHour: 09:05:02\n",
                            "Date: 07 Mar 95\nTime: 09:05:02\nTag: x\n",
                            "Date: 07 Mar 95\nTime: 09:05:02\nLabel: x\nCyclic Voltammetry \n"}) {
        int result = -1;
        host_.ClearRecords();
        Import(Crlf(bad), &result);
        EXPECT_EQ(result, 0) << bad;
        EXPECT_EQ(host_.LastMessageText(), "Not a proper text file.");
    }
}

TEST_F(TextImport, LegacyParametersAndCurves)
{
    int result = -1;
    // Labels with their units converted; "Frequency Coverage" and "Samples per Point" skipped.
    auto rec = Import(Legacy("07 Mar 95", "A.C. Voltammetry",
                             "Init E (mV) = 100\nHigh E (mV) = 900\nV (uV/sec) = 500\nNumber of Segments = 3\n"
                             "Init P/N = P\nSample Width (msec) = 20\nPulse Period (msec) = 1500\n"
                             "A.C. Amplitude (mV) = 5\nFrequency Coverage\nHigh Frequency (Hz) = 1000\n"
                             "Samples per Point\nUC R (ohm) = 30\nRDE Rate (rpm) = 500\nSensitivity (A/V) = 3e-6\n"
                             "Final E (mV) = -100\n",
                             "10, 1\n20, 2\n30, 3\n"),
                      &result);
    ASSERT_EQ(result, 1);
    EXPECT_FLOAT_EQ(rec->m_par[0], 0.1f);
    EXPECT_FLOAT_EQ(rec->m_par[3], -0.1f);
    EXPECT_FLOAT_EQ(rec->m_par[4], 0.1f); // from the ends: the initial potential is higher
    EXPECT_FLOAT_EQ(rec->m_par[5], -0.1f);
    EXPECT_EQ(rec->m_par[9], 0.0f);
    EXPECT_FLOAT_EQ(rec->m_par[7], 5e-4f);
    EXPECT_EQ(rec->m_par[10], 3.0f);
    EXPECT_FLOAT_EQ(rec->m_par[26], 0.02f);
    EXPECT_FLOAT_EQ(rec->m_par[28], 2.0f); // whole part of period + 1
    EXPECT_FLOAT_EQ(rec->m_par[29], 0.005f);
    EXPECT_FLOAT_EQ(rec->m_par[37], 1000.0f);
    EXPECT_EQ(rec->m_par[30], 100.0f); // the frequency keeps its default
    EXPECT_FLOAT_EQ(rec->m_par[55], 30.0f);
    EXPECT_EQ(rec->m_par[54], 0.0f);
    EXPECT_FLOAT_EQ(rec->m_par[56], 500.0f);
    EXPECT_EQ(rec->m_opt[30], 0);           // the RDE rate alone is no rotating disk
    EXPECT_FLOAT_EQ(rec->m_par[15], 1e-5f); // to its decade
    EXPECT_EQ(rec->m_hdr[21], 4);
    ASSERT_EQ(rec->m_hdr[38], 3);
    EXPECT_FLOAT_EQ(rec->m_par[12], 0.01f);
    for (size_t b = 1; b <= 2; ++b) {
        EXPECT_FLOAT_EQ(rec->m_pDataX[b * 3 + 2], 0.03f);
        EXPECT_EQ(rec->m_pDataY[b * 3 + 2], 3.0f);
    }

    rec = Import(Legacy("07 Mar 95", "Rotating Disk Electrode", "Rotation Rate (rpm) = 400\n", "10, 1\n"), &result);
    EXPECT_EQ(rec->m_opt[30], 1);
    EXPECT_FLOAT_EQ(rec->m_par[56], 400.0f);

    // Base-10 logarithms of the current.
    rec = Import(Legacy("07 Mar 95", "LSV with Logarithm of Current", "", "100, -6\n200, -5.5\n300, 99\n"), &result);
    ASSERT_EQ(rec->m_hdr[38], 3);
    EXPECT_FLOAT_EQ(rec->m_pDataY[0], 1e-6f);
    EXPECT_NEAR(rec->m_pDataY[1], std::sqrt(10.0) * 1e-6, 1e-12);
    EXPECT_EQ(rec->m_pDataY[2], 0.0f); // beyond the float range
    EXPECT_EQ(rec->m_hdr[6], 0);

    // Impedance rows: frequency and two values, the second into block 1.
    rec = Import(Legacy("07 Mar 95", "AC Impedance", "", "1000, 10, -1\n100, 20, -2\n10, 30\n"), &result);
    ASSERT_EQ(rec->m_hdr[38], 2);
    EXPECT_EQ(rec->m_pDataX[0], 1000.0f);
    EXPECT_EQ(rec->m_pDataX[2 + 1], 100.0f);
    EXPECT_EQ(rec->m_pDataY[2 + 1], -2.0f);

    // Chronoamperometry with no segment count: every point in its step.
    rec = Import(Legacy("07 Mar 95", "Chronoamperometry", "Number of Steps = 0\n", "1, 2\n2, 3\n3, 4\n"), &result);
    EXPECT_EQ(rec->m_hdr[42], 3);
}

TEST_F(TextImport, LegacyOSquareWaveTurnsItsThirdCurveRound)
{
    std::string rows;
    for (int i = 1; i <= 30; ++i) rows += std::to_string(i * 10) + ", " + std::to_string(i) + "\n";
    int result = -1;
    auto rec = Import(Legacy("07 Mar 95", "O Square Wave Voltammetry", "", rows), &result);
    ASSERT_EQ(result, 1);
    ASSERT_EQ(rec->m_hdr[38], 10);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(rec->m_pDataY[size_t(i)], float(i + 1));
        EXPECT_EQ(rec->m_pDataY[size_t(10 + i)], float(11 + i));
        EXPECT_EQ(rec->m_pDataY[size_t(20 + i)], float(30 - i)); // rows 21 to 30 reversed
        EXPECT_FLOAT_EQ(rec->m_pDataX[size_t(20 + i)], float(30 - i) * 10.0f / 1000.0f);
    }
    // Nothing beyond the three curves was touched.
    EXPECT_EQ(rec->m_pDataY[30], 0.0f);
    EXPECT_EQ(rec->m_pDataY[size_t(kLen - 1)], 0.0f);
}

TEST_F(TextImport, LegacyTriplePulseTakesItsThirdThird)
{
    const std::string params = "Init E (mV) = 100\nIncrement E (mV) = 0\nNumber of Steps = 2\nData Set 1\n"
                               "E (mV) = 100\nTime (msec) = 200\nData Set 2\nE (mV) = 300\nTime (msec) = 400\n"
                               "Data Set 3\nE (mV) = -500\nTime (msec) = 600\n";
    std::string rows;
    for (int i = 1; i <= 9; ++i) rows += std::to_string(i) + ", " + std::to_string(i * 100) + "\n";
    int result = -1;
    auto rec = Import(Legacy("07 Mar 95", "Triple Pulse Time Base", params, rows), &result);
    ASSERT_EQ(result, 1);
    EXPECT_FLOAT_EQ(rec->m_stepE[0], 0.1f);
    EXPECT_FLOAT_EQ(rec->m_stepE[1], 0.3f);
    EXPECT_FLOAT_EQ(rec->m_stepE[2], -0.5f);
    EXPECT_FLOAT_EQ(rec->m_stepT[2], 0.6f);
    EXPECT_FLOAT_EQ(rec->m_par[27], (0.2f + 0.4f + 0.6f) * 2.0f);
    ASSERT_EQ(rec->m_hdr[38], 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rec->m_pDataY[size_t(i)], float((7 + i) * 100));
        EXPECT_NEAR(rec->m_pDataX[size_t(i)], float(7 + i) * 1.2, 1e-5); // rows 7 to 9 × (0.2+0.4+0.6)
    }
}

// The times of a legacy time base come from the data set's description: its interval is the
// one the rows step by, which the layout names nowhere; rows off every axis keep their times.
TEST_F(TextImport, LegacyTimeBasesTakeTheirIntervalFromTheRows)
{
    const std::string params = "Init E (mV) = 100\nIncrement E (mV) = 0\nNumber of Steps = 3\nData Set 1\n"
                               "E (mV) = 100\nTime (msec) = 200\nData Set 2\nE (mV) = 300\nTime (msec) = 400\n"
                               "Data Set 3\nE (mV) = -500\nTime (msec) = 650\n";
    // Each data set counts its cycles from 1; the third is the one kept, at 1.25 s a cycle.
    std::string rows;
    for (int set = 0; set < 3; ++set)
        for (int i = 1; i <= 3; ++i) rows += std::to_string(i) + ", " + std::to_string(set * 100 + i) + "\n";
    int result = -1;
    auto rec = Import(Legacy("07 Mar 95", "Triple Pulse Time Base", params, rows), &result);
    ASSERT_EQ(result, 1);
    ASSERT_EQ(rec->m_hdr[38], 3);
    EXPECT_FLOAT_EQ(rec->m_par[12], 1.25f);
    EXPECT_FLOAT_EQ(rec->m_par[14], 1.25f);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(rec->m_pDataX[size_t(i)], 1.25f * float(i + 1)) << i;
        EXPECT_EQ(rec->m_pDataY[size_t(i)], float(200 + i + 1)) << i;
    }

    // A current-time curve sampled every 0.05 s, listed to two decimals.
    rec =
        Import(Legacy("07 Mar 95", "Single Potential Time Base", "", "0.05, 1\n0.10, 2\n0.15, 3\n0.20, 4\n"), &result);
    ASSERT_EQ(result, 1);
    EXPECT_FLOAT_EQ(rec->m_par[12], 0.05f);
    EXPECT_FLOAT_EQ(rec->m_pDataX[2], 0.15f);

    // Rows that lie on no axis keep the times read.
    rec = Import(Legacy("07 Mar 95", "Single Potential Time Base", "", "0.05, 1\n0.12, 2\n0.15, 3\n"), &result);
    ASSERT_EQ(result, 1);
    EXPECT_FLOAT_EQ(rec->m_pDataX[1], 0.12f);
    EXPECT_NE(rec->m_par[12], 0.05f);
}

// Many rows of a legacy time base, listed to the hundredth of a second: their times are the
// data set's own axis, bit for bit, not the decimals as they read (which lie a step of single
// precision off it here and there).
TEST_F(TextImport, LegacyTimeBaseRowsLieOnTheDescribedAxis)
{
    constexpr int kRows = 600;
    std::string rows;
    std::vector<float> decimals; // each row's time as its text reads
    char row[64];
    for (int i = 1; i <= kRows; ++i) {
        std::snprintf(row, sizeof row, "%.2f, %d\n", 0.01 * i, i);
        rows += row;
        decimals.push_back(float(std::strtod(row, nullptr)));
    }
    int result = -1;
    auto rec = Import(Legacy("07 Mar 95", "Single Potential Time Base", "", rows), &result);
    ASSERT_EQ(result, 1);
    ASSERT_EQ(rec->m_hdr[38], kRows);
    EXPECT_FLOAT_EQ(rec->m_par[12], 0.01f);
    ParamSet set;
    CopyRecordToParamSet(*rec, set);
    const std::vector<float> axis = ReaderXAxis(set, kRows);
    ASSERT_EQ(axis.size(), size_t(kRows));
    int offTheDecimals = 0, offTheAxis = 0;
    for (int i = 0; i < kRows; ++i) {
        offTheDecimals += axis[size_t(i)] != decimals[size_t(i)] ? 1 : 0;
        offTheAxis += rec->m_pDataX[size_t(i)] != axis[size_t(i)] ? 1 : 0;
    }
    EXPECT_GT(offTheDecimals, 0) << "no row tells the axis from the decimals";
    EXPECT_EQ(offTheAxis, 0);
}

TEST_F(TextImport, LegacyDataBeyondThePlacesIsRefused)
{
    // Square wave copies its curve twice: L/3 + 1 rows cannot have three curves.
    std::string rows;
    for (int i = 0; i < kLen / 3 + 1; ++i) rows += "1, 2\n";
    int result = -1;
    auto rec = Import(Legacy("07 Mar 95", "B Square Wave Voltammetry", "", rows), &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(rec->m_hdr[38], 0);
    EXPECT_EQ(host_.LastMessageText(), "Not a proper text file.");
    // A file without "##" has no data.
    rec = Import(Crlf("Date: 07 Mar 95\nTime: 09:05:02\nLabel: x\nCyclic Voltammetry\n\n\nInit E (mV) = 1\n1, 2\n"),
                 &result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(rec->m_hdr[38], 0);
}

} // namespace
} // namespace qrx
