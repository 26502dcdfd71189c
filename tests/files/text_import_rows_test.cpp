// Every row of a listing through File > Import Text File, Save and Open: listings of every
// layout the writer makes, at row counts up to the data length and one beyond, keep every value
// of every row, or the import says why it cannot and takes nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "files/data_file_rec.h"
#include "platform/scripted/scripted_host.h"
#include "platform/text/format.h"
#include "techniques/technique_id.h"
#include "text_fixture.h"

namespace qrx {
namespace {

namespace fs = std::filesystem;

using test::Numbers;
using test::ReadAll;

// The data length of the windows the listings are imported into.
constexpr int32_t kN = 768;

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(line);
        at = end + 1;
    }
    return out;
}

bool StartsLikeNumber(const std::string& line)
{
    return !line.empty() && (std::isdigit(static_cast<unsigned char>(line[0])) || line[0] == '-' || line[0] == '.');
}

// The data section of a listing: the title of the columns and every line behind it.
std::vector<std::string> DataSection(const std::string& text)
{
    const std::vector<std::string> lines = Lines(text);
    for (size_t k = 2; k < lines.size(); ++k)
        if (StartsLikeNumber(lines[k]) && Numbers(lines[k]).size() >= 2)
            return std::vector<std::string>(lines.begin() + std::ptrdiff_t(k - 2), lines.end());
    return {};
}

// The numbers of the first data row.
size_t Columns(const std::vector<std::string>& section)
{
    for (const std::string& line : section)
        if (StartsLikeNumber(line)) return Numbers(line).size();
    return 0;
}

// The first line where two data sections differ beyond the single precision the values are
// kept in; "" when every value of every line agrees.
std::string Difference(const std::vector<std::string>& want, const std::vector<std::string>& got)
{
    for (size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
        const std::string a = i < want.size() ? want[i] : "(none)";
        const std::string b = i < got.size() ? got[i] : "(none)";
        if (a == b) continue;
        const std::vector<double> na = Numbers(a), nb = Numbers(b);
        bool close = StartsLikeNumber(a) && na.size() == nb.size();
        for (size_t k = 0; close && k < na.size(); ++k)
            close = std::fabs(na[k] - nb[k]) <= 1e-6 * std::fabs(na[k]) + (k == 0 ? 1e-6 : 0.0);
        if (!close) return "line " + std::to_string(i) + ": \"" + a + "\", imported \"" + b + "\"";
    }
    return "";
}

// A data set of `technique` with n points in each of its six curves, every value distinct and
// none 0.
std::unique_ptr<CDataFileRec> DataSet(int32_t technique, int32_t n)
{
    auto rec = std::make_unique<CDataFileRec>(6 * n + 6);
    rec->m_hdr[0] = technique;
    rec->m_hdr[45] = 2026, rec->m_hdr[46] = 3, rec->m_hdr[47] = 7;
    rec->m_opt[2] = 1;      // experiment
    rec->m_par[0] = -0.2f;  // Init E
    rec->m_par[3] = 20.0f;  // Final E: beyond the points
    rec->m_par[4] = 20.0f;  // High E
    rec->m_par[5] = -0.2f;  // Low E
    rec->m_par[7] = 0.1f;   // scan rate
    rec->m_par[8] = 0.01f;  // Incr E
    rec->m_par[10] = 2.0f;  // segments
    rec->m_par[12] = 0.01f; // sample interval
    rec->m_par[15] = 1e-5f; // sensitivity
    rec->m_hdr[38] = n;
    if (technique == TECH_SSF) rec->m_segEnd[0] = n; // one sweep
    if (technique == TECH_SSTEP) {
        rec->m_stepT[0] = rec->m_stepT[1] = 1.0f; // two steps, the second one sampled
        rec->m_sweepAux[1] = 0.01f;
    }
    for (int32_t k = 0; k < 6; ++k)
        for (int32_t i = 0; i < n; ++i) {
            rec->m_pDataX[size_t(k * n + i)] = -0.2f + 0.01f * float(i);
            rec->m_pDataY[size_t(k * n + i)] = (k % 2 ? -1e-6f : 1e-6f) * float(k + 1) * (1.0f + 0.0005f * float(i));
        }
    return rec;
}

// A layout of the writer: a technique and the switches of its data set.
struct Layout {
    std::string name;
    int32_t technique;
    void (*set)(CDataFileRec& r);
    const char* shows; // what the listing shows of the switches; nullptr: nothing
    bool sixCurves;    // the data set keeps six curves (two channels of square wave and A.C.
                       // voltammetry) or four (a fit of impedance data)
};

void Plain(CDataFileRec&) {}
void Aux(CDataFileRec& r) { r.m_opt[54] = 1; }
void Second(CDataFileRec& r)
{
    r.m_opt[36] = 1;
    r.m_par[16] = 1e-6f;
}

const int32_t kTechniques[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17,
                               18, 19, 20, 21, 22, 26, 27, 28, 29, 31, 32, 33, 35, 37, 38, 41, 44};

std::vector<Layout> Layouts()
{
    std::vector<Layout> out;
    for (const int32_t t : kTechniques) {
        const std::string name = "technique " + std::to_string(t);
        out.push_back({name, t, Plain, nullptr, false});
        out.push_back({name + ", auxiliary signal", t, Aux, "Voltage/V", false});
        out.push_back({name + ", two channels", t, Second, "Sens 2", t == 8 || t == 9 || t == 10});
    }
    out.push_back({"differential pulse amperometry, both samples", TECH_DPA, [](CDataFileRec& r) { r.m_opt[72] = 1; },
                   "For(i/A)", false});
    out.push_back({"double differential pulse amperometry, four currents", TECH_DDPA,
                   [](CDataFileRec& r) { r.m_opt[73] = 1; }, "i4/A", false});
    out.push_back({"noise, potential", TECH_ECN, [](CDataFileRec& r) { r.m_hdr[29] = 1; }, "Voltage/V", false});
    out.push_back(
        {"noise, current and potential", TECH_ECN, [](CDataFileRec& r) { r.m_hdr[29] = 2; }, "Voltage/V", false});
    out.push_back({"special steps, two sampled", TECH_SSTEP,
                   [](CDataFileRec& r) {
                       r.m_stepT[2] = r.m_stepT[3] = 1.0f;
                       r.m_sweepAux[3] = 0.02f;
                   },
                   "i2/A", false});
    out.push_back({"special steps, three sampled", TECH_SSTEP,
                   [](CDataFileRec& r) {
                       r.m_stepT[2] = r.m_stepT[3] = r.m_stepT[4] = r.m_stepT[5] = 1.0f;
                       r.m_sweepAux[3] = 0.02f;
                       r.m_sweepAux[5] = 0.03f;
                   },
                   "i3/A", false});
    out.push_back({"impedance with its fit", TECH_IMP, [](CDataFileRec& r) { r.m_opt[5] = 1; }, "Fitting data", true});
    return out;
}

class TextImportRows : public ::testing::Test {
protected:
    void SetUp() override
    {
        host_.Install();
        const char* root = std::getenv("QRX_TEST_TMP");
        dir_ = fs::path(root && *root ? root : "/tmp") / "files" / "text_import_rows";
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        saved_ = g_appSettings;
        savedLength_ = g_nDataLength;
        g_nDataLength = kN;
        g_appSettings.g_bOverrideWarning = 0;
        g_appSettings.g_strDataFolder = dir_.string();
        g_appSettings.g_bTextSelectedSegments = 0;
        g_appSettings.g_bTextResults = 0;
        g_appSettings.g_nTextSigFigures = 10;
        g_appSettings.g_nTextSeparator = 0;
    }
    void TearDown() override
    {
        g_appSettings = saved_;
        g_nDataLength = savedLength_;
    }

    std::string Messages() const
    {
        std::string all;
        for (const auto& box : host_.MessageBoxes()) all += box.request.text + "|";
        return all;
    }
    // The data section of the listing of the data on display in `doc`.
    std::vector<std::string> Listed(CLbDoc& doc)
    {
        doc.m_strListingPath = (dir_ / "listed.txt").string();
        EXPECT_EQ(doc.WriteDataListing(1), 1);
        return DataSection(ReadAll(dir_ / "listed.txt"));
    }
    // `text` through File > Import Text File into a fresh window: the window, with no point
    // when the import took nothing.
    std::unique_ptr<CLbDoc> Import(const std::string& text)
    {
        std::ofstream(dir_ / "in.txt", std::ios::binary) << text;
        auto doc = std::make_unique<CLbDoc>();
        EXPECT_TRUE(doc->AllocateDataArrays(size_t(kN)));
        host_.ClearRecords();
        host_.AnswerOpenFile({(dir_ / "in.txt").string()});
        doc->OnImportTextFile();
        return doc;
    }

    platform::ScriptedHost host_;
    fs::path dir_;
    CAppSettings saved_;
    int32_t savedLength_ = 0;
};

// Each layout at N/6, N/4, N/3, N/2 and N rows and one beyond, N the data length: what the
// import takes lists as the text, row for row and value for value, in the imported window and
// again after Save and Open. Rows the data length holds are taken (as many as its curves
// leave room for: rows of two numbers half of it, of three or four a third, of sets of six
// curves a sixth); rows beyond what it takes are refused with a message, never cut short or
// taken as 0.
TEST_F(TextImportRows, EveryLayoutKeepsEveryRowItTakesAndSaysWhyOfRowsItCannot)
{
    auto writer = std::make_unique<CLbDoc>();
    const fs::path path = dir_ / "listing.txt";
    int layouts = 0;
    for (const Layout& l : Layouts()) {
        // Listed only where the switches show in the listing.
        ASSERT_EQ(writer->WriteTextFile(*DataSet(l.technique, 4), path.string()), 1);
        const std::string plain = ReadAll(path);
        auto shown = DataSet(l.technique, 4);
        l.set(*shown);
        ASSERT_EQ(writer->WriteTextFile(*shown, path.string()), 1);
        const std::string listed = ReadAll(path);
        if (l.shows && (plain.find(l.shows) != std::string::npos || listed.find(l.shows) == std::string::npos))
            continue;
        ++layouts;
        const size_t columns = Columns(DataSection(listed));
        // A second channel that the parameters name takes as many rows as its two curves hold
        // (a .bin holds that many), three or more with more numbers a row.
        const int32_t takes = l.sixCurves                         ? kN / 6
                              : l.set == Second && columns <= 3 ? kN / 2
                              : l.set == Second                 ? kN / 3
                              : columns == 2                    ? kN / 2
                              : columns <= 4                    ? kN / 3
                                                                : kN / 6;
        for (const int32_t n : {kN / 6, kN / 4, kN / 3, kN / 2, kN, kN + 1}) {
            SCOPED_TRACE(l.name + ", " + std::to_string(n) + " rows of " + std::to_string(columns) + " numbers");
            auto rec = DataSet(l.technique, n);
            l.set(*rec);
            ASSERT_EQ(writer->WriteTextFile(*rec, path.string()), 1);
            const std::string text = ReadAll(path);
            const std::vector<std::string> want = DataSection(text);
            ASSERT_GE(want.size(), size_t(n)) << "the listing lists fewer rows";

            auto doc = Import(text);
            if (doc->m_presentParams.m_nPointCount == 0) {
                EXPECT_GT(n, takes) << "refused: " << Messages();
                EXPECT_NE(Messages(), "") << "refused without a word";
                continue;
            }
            EXPECT_LE(n, kN) << "rows beyond the data length taken";
            EXPECT_EQ(Difference(want, Listed(*doc)), "") << "imported";

            doc->m_nSaveMode = 2;
            doc->m_strAutoSavePath = (dir_ / "saved.bin").string();
            ASSERT_TRUE(doc->SaveDataFile()) << Messages();
            auto opened = std::make_unique<CLbDoc>();
            ASSERT_TRUE(opened->AllocateDataArrays(size_t(kN)));
            ASSERT_TRUE(opened->OnOpenDocument((dir_ / "saved.bin").string())) << Messages();
            EXPECT_EQ(Difference(want, Listed(*opened)), "") << "saved and opened";
        }
    }
    EXPECT_GT(layouts, 40);
}

// A special step functions listing without its sample width lines names no sampled step for
// its currents: the import says so and takes nothing, so that nothing is saved with a current
// of 0.
TEST_F(TextImportRows, SpecialStepsWithoutTheirSampleWidthsAreRefusedWithAMessage)
{
    auto writer = std::make_unique<CLbDoc>();
    const fs::path path = dir_ / "listing.txt";
    for (const int sampled : {1, 2}) {
        SCOPED_TRACE(std::to_string(sampled) + " sampled steps");
        auto rec = DataSet(TECH_SSTEP, 8);
        if (sampled == 2) {
            rec->m_stepT[2] = rec->m_stepT[3] = 1.0f;
            rec->m_sweepAux[3] = 0.02f;
        }
        ASSERT_EQ(writer->WriteTextFile(*rec, path.string()), 1);
        std::string text;
        for (const std::string& line : Lines(ReadAll(path)))
            if (line.rfind("Smpl Width", 0) != 0) text += line + "\r\n";
        ASSERT_NE(text, ReadAll(path)) << "no sample width listed";
        auto doc = Import(text);
        EXPECT_EQ(doc->m_presentParams.m_nPointCount, 0);
        EXPECT_NE(Messages().find("Smpl Width"), std::string::npos) << Messages();
    }
}

// Impedance data named as fitted whose listing holds no fitted rows: a quarter of the data
// length of measured rows keeps every measured value, and the fitted curves hold none of them.
TEST_F(TextImportRows, FittedImpedanceWithoutFittedRowsKeepsEveryMeasuredRow)
{
    const int n = kN / 4;
    std::string rows;
    for (int i = 0; i < n; ++i) rows += platform::Format("%d, %d, %d, %d\n", 100000 - i, 1000 + i, -2000 - i, 3000 + i);
    auto doc = Import(test::Crlf("Mar. 7, 2026   09:05:02\nA.C. Impedance\nFile: C:\\DATA\\X.BIN\n"
                                 "Data Source:  Exp_Fit\n\nInit E (V) = 0\n\nFreq/Hz, Z'/ohm, Z\"/ohm, Z/ohm\n\n" +
                                 rows));
    ASSERT_EQ(doc->m_presentParams.m_nPointCount, n) << Messages();
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(doc->m_pYRaw[size_t(i)], float(1000 + i)) << i;
        EXPECT_EQ(doc->m_pYRaw[size_t(n + i)], float(-2000 - i)) << i;
        EXPECT_EQ(doc->m_pYRaw[size_t(2 * n + i)], 0.0f) << i;
        EXPECT_EQ(doc->m_pYRaw[size_t(3 * n + i)], 0.0f) << i;
    }
}

// A chronopotentiometry listing of the auxiliary signal whose rows go on under the title of
// hold currents: the hold points would lie where the second curve goes, so the import says so
// and takes nothing rather than losing either.
TEST_F(TextImportRows, HoldPointsBesideASecondCurveAreRefusedWithAMessage)
{
    const std::string text = test::Crlf("Mar. 7, 2026   09:05:02\nChronopotentiometry\nFile: C:\\DATA\\X.BIN\n\n"
                                        "High E Hold Time (s) = 0.5\n\nTime/sec, Potential/V, Voltage/V\n\n"
                                        "0.1, 0.2, 1.5\n0.2, 0.3, 1.6\n0.3, 0.4, 1.7\n\nHold Time/sec, Current/A\n"
                                        "0.001, 7e-6, 1.8\n0.002, 8e-6, 1.9\n");
    auto doc = Import(text);
    EXPECT_EQ(doc->m_presentParams.m_nPointCount, 0);
    EXPECT_NE(Messages().find("hold currents"), std::string::npos) << Messages();
}

} // namespace
} // namespace qrx
