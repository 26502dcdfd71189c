// The numbers of a data row and the axis the text import places its rows on: every number
// read as the decimal it prints, the unit of its last digit counted from its text (no text
// overflows), hostile rows refused or read as they stand, the interval a listing prints short
// or as a tie read back as the run had it, and the X a reader computes counted in double
// precision for every technique.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "document/param_set.h"
#include "files/data_curves.h"
#include "files/data_file_doc.h"
#include "files/data_file_rec.h"
#include "files/text/text_import_rules.h"
#include "platform/scripted/scripted_host.h"
#include "techniques/technique_id.h"
#include "text_fixture.h"

namespace qrx {
namespace {

namespace fs = std::filesystem;
using namespace textimport;

constexpr int32_t kLen = 8192; // data length of the records in these tests

using test::Crlf;
using test::ReadAll;
using test::FirstDifference;

class ImportAxis : public ::testing::Test {
protected:
    void SetUp() override
    {
        host_.Install();
        const char* root = std::getenv("QRX_TEST_TMP");
        dir_ = fs::path(root && *root ? root : "/tmp") / "files" / "text_import_axis";
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        saved_ = g_appSettings;
        g_appSettings.g_bTextSelectedSegments = 0;
    }
    void TearDown() override { g_appSettings = saved_; }

    std::unique_ptr<CDataFileRec> Import(const std::string& bytes, int* result = nullptr)
    {
        const fs::path path = dir_ / "in.txt";
        std::ofstream(path, std::ios::binary) << bytes;
        auto rec = std::make_unique<CDataFileRec>(kLen);
        rec->m_bLoading = 1;
        const int r = rec->ImportTextFile(path.string());
        if (result) *result = r;
        return rec;
    }

    // The listing the program writes of `rec`.
    std::string Listing(const CDataFileRec& rec)
    {
        const fs::path path = dir_ / "listing.txt";
        if (doc_->WriteTextFile(rec, path.string()) != 1) return {};
        return ReadAll(path);
    }

    platform::ScriptedHost host_;
    fs::path dir_;
    CAppSettings saved_;
    std::unique_ptr<CLbDoc> doc_ = std::make_unique<CLbDoc>();
};

// ---------------------------------------------------------------------------------------
// The numbers of a row

TEST(RowNumbers, EachNumberReadsAsItsDecimalWithTheUnitOfItsLastDigit)
{
    struct Case {
        std::string text;
        int unit; // of the last digit, as a power of ten; kNoUnit where the text gives none
    };
    // Units written out from each text: digits after the point, less the exponent.
    const std::string digits400(400, '7');
    const Case cases[] = {
        {"0.055", -3},
        {"1.000e-2", -5},
        {"1.000e-002", -5},
        {"-3.000e-004", -7},
        {"+12", 0},
        {"12.", 0},
        {".5", -1},
        {"1e", 0}, // an exponent without digits is not part of the number
        {"1.5e+", -1},
        {"2.5e3", 2},
        {"-0.000", -3},
        {"3.4e38", 37},
        {"1e38", 38},
        {"1e39", kNoUnit},            // beyond single precision
        {"1e3000000000", kNoUnit},    // an exponent beyond any integer
        {"1.0e-2147483648", kNoUnit}, // below a double: reads as 0
        {"-1.0e-99999999999999999999", kNoUnit},
        {"-1e-400", kNoUnit},
        {"0." + std::string(200, '0') + "1e-200", kNoUnit},
        {"1.0e-50", -51},   // below a float: reads as 0, its unit as fine as it says
        {"1.0e-200", -100}, // units finer than 1e-100 count as 1e-100
        {"-", kNoUnit},     // no digit ("-inf" starts so)
        {"+-1", kNoUnit},
        {".", kNoUnit},
        {"e5", kNoUnit},
        {digits400, kNoUnit},                          // 7.7e399: beyond single precision
        {"0." + digits400, -100},                      // 400 decimals
        {"0." + std::string(400, '0') + "1", kNoUnit}, // below a double: reads as 0
        {"123456789012345678901234.5", -1},            // more digits than one integer holds
        {"0.30000000000000000000001", -23},
        {"9007199254740993", 0}, // above 2^53
        {"1.17549435e-38", -46},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.size() > 40 ? c.text.substr(0, 40) + "..." : c.text);
        float v = -1.0f;
        int8_t unit = 0;
        ASSERT_EQ(RowNumbers(c.text, &v, 1, &unit), 1);
        // The value, bit for bit, as the parameter windows and the reader's number rule read it;
        // a number beyond single precision, which a parameter window reads as 0, as NaN: the
        // readers refuse its row.
        const double wide = std::strtod(c.text.c_str(), nullptr);
        if (!(std::fabs(wide) <= double(FLT_MAX))) {
            EXPECT_TRUE(std::isnan(v)) << v;
        } else {
            const float expected = DecimalFloat(c.text);
            EXPECT_EQ(std::signbit(v), std::signbit(expected));
            EXPECT_EQ(v, expected);
        }
        EXPECT_EQ(int(unit), c.unit);
        // The half unit: 0.5 × 10^unit, 0 where there is none.
        const double half = FirstNumberHalfUnit(c.text);
        if (c.unit == kNoUnit) EXPECT_EQ(half, 0.0);
        else EXPECT_NEAR(half, 0.5 * std::pow(10.0, c.unit), 1e-12 * 0.5 * std::pow(10.0, c.unit));
    }
    // Against the library's correctly rounded conversion, over a spread of printed values.
    for (int i = 0; i < 20000; ++i) {
        char text[64];
        const double x = (i % 2 ? -1.0 : 1.0) * std::ldexp(1.0 + 0.6180339887 * i, (i % 61) - 30);
        std::snprintf(text, sizeof text, i % 3 ? "%.*e" : "%.*f", i % 12, x);
        float v = 0.0f;
        RowNumbers(text, &v, 1);
        ASSERT_EQ(v, float(std::strtod(text, nullptr))) << text;
    }
}

// A row's number whose digits and power of ten are both exact doubles is read with one
// multiplication or division; every other one by the full conversion. Both give the same float
// bit for bit only while the short path keeps to its bounds (a power of ten up to 10^22, digits
// up to 2^53): beyond them the short path rounds twice, which shows in the float where the
// decimal lies next to the middle between two floats. The decimals here are those: the middles
// between neighbouring floats over the whole float range, and the doubles on either side of
// each, printed with 9 to 19 digits, 660,000 of them.
TEST(RowNumbers, EveryDecimalReadsAsTheFullConversionReadsIt)
{
    uint64_t state = 0x9E3779B97F4A7C15u;
    auto next = [&] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    size_t checked = 0, wrong = 0;
    std::string first;
    char text[64];
    auto check = [&](double x, int digits) {
        std::snprintf(text, sizeof text, "%.*e", digits - 1, x);
        float v = 0.0f;
        if (RowNumbers(text, &v, 1) != 1) return;
        const float expected = float(std::strtod(text, nullptr));
        ++checked;
        if (std::memcmp(&v, &expected, sizeof v) != 0) {
            if (first.empty()) first = text;
            ++wrong;
        }
    };
    constexpr int kDigits[] = {9, 12, 15, 16, 17, 18, 19};
    for (int i = 0; i < 110000; ++i) {
        const uint64_t r = next();
        // A finite float of any exponent but the largest, and its neighbour above.
        const uint32_t bits =
            uint32_t(r & 0x7FFFFF) | (uint32_t(1 + (r >> 23) % 253) << 23) | uint32_t((r >> 40) & 1) << 31;
        float f;
        std::memcpy(&f, &bits, sizeof f);
        const float g = std::nextafter(f, f < 0 ? -FLT_MAX : FLT_MAX);
        const double middle = (double(f) + double(g)) / 2.0; // exact in double
        const int digits = kDigits[(r >> 48) % std::size(kDigits)];
        check(middle, digits);
        check(std::nextafter(middle, 0.0), 17 + int((r >> 56) % 3));
        check(std::nextafter(middle, 2.0 * middle), 17 + int((r >> 58) % 3));
        // Short decimals beyond 10^22 and below 10^-22 with few enough digits for the short path.
        check(middle, 16);
        check(std::nextafter(middle, 0.0), 16);
        check(std::nextafter(middle, 2.0 * middle), 16);
    }
    EXPECT_EQ(wrong, 0u) << "of " << checked << " decimals, first " << first;
    EXPECT_GT(checked, 600000u);
}

// A segment count or a "Segment" line's number is a whole number only within the int range:
// the float just below 2^31 is one, 2^31 is none (0), nor are NaN and the infinities; -2^31
// is one, the float below it none.
TEST(RowNumbers, WholePartsHoldToTheIntRange)
{
    struct Case {
        float value;
        int32_t whole;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {12.9f, 12},
        {-12.9f, -12},
        {-0.0f, 0},
        {2147483520.0f, 2147483520}, // the largest float below 2^31
        {2147483648.0f, 0},
        {4294967296.0f, 0},
        {-2147483648.0f, std::numeric_limits<int32_t>::min()},
        {-2147483904.0f, 0}, // the float below -2^31
        {3e38f, 0},
        {inf, 0},
        {-inf, 0},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(WholePart(c.value), c.whole) << c.value;
}

TEST(RowNumbers, PlainRowsHoldNumbersAndTheListingsSeparatorsAlone)
{
    struct Case {
        const char* line;
        int got; // -1: not a plain row
    };
    const Case cases[] = {
        {"0.100, 1.000e-006\r", 2}, {"-0.1\t2", 2}, {"+1 2 3", 2},   {"1,", 1}, {"0.1; 2", -1},
        {"1 Summary", -1},          {"1 i2/A", -1}, {" 0.1, 2", -1}, {"", -1},  {"1, 2, 3 x", -1},
    };
    for (const Case& c : cases) {
        float plain[2] = {}, any[2] = {};
        int8_t plainUnit = 0, anyUnit = 0;
        EXPECT_EQ(PlainRowNumbers(c.line, plain, 2, &plainUnit), c.got) << c.line;
        // A plain row reads as any row does.
        if (c.got >= 0) {
            EXPECT_EQ(RowNumbers(c.line, any, 2, &anyUnit), c.got) << c.line;
            EXPECT_EQ(plain[0], any[0]) << c.line;
            EXPECT_EQ(plain[1], any[1]) << c.line;
            EXPECT_EQ(plainUnit, anyUnit) << c.line;
        }
    }
}

// ---------------------------------------------------------------------------------------
// Hostile rows

TEST_F(ImportAxis, RowsWhoseNumbersNoIntegerHoldsReadAsTheyStandOrAreRefused)
{
    struct Case {
        const char* row;
        float x; // the X kept: the number as it reads
    };
    const Case cases[] = {
        {"1.0e-2147483648, 2", 0.0f},
        {"-1e-2147483649, 2", -0.0f},
        {"-inf, 2", 0.0f},
        {"+nan, 2", 0.0f},
        {"-3e38, 2", -3e38f},
    };
    // Numbers no float holds, in either column: the row is refused with its number (data rows
    // counted from 1), in both layouts; a number within a float, or too small for one, is read.
    const struct {
        const char* rows;
        int refused; // the data row refused, 0 none
    } beyond[] = {
        {"0.1, 1\n1e3000000000, 2\n0.3, 3\n", 2},
        {"0.1, 1\n1e2147483647, 2\n", 2},
        {"0.1, 1\n9e99999999999999999999999, 2\n", 2},
        {"0.1, 1\n0.2, 1\n1e39, 2\n", 3},
        {"0.1, 1\n-4e38, 2\n", 2},
        {"1e3000000000, 2\n0.2, 1\n", 1}, // the first row, which sets the numbers per row
        {"0.1, 1\n0.2, 1e400\n", 2},      // the current
        {"0.1, 1\n0.2, 3.4e38\n", 0},
        {"0.1, 1\n1e-3000000000, 2\n", 0},
    };
    for (const auto& c : beyond) {
        for (const bool legacy : {false, true}) {
            SCOPED_TRACE(std::string(c.rows) + (legacy ? " (legacy)" : ""));
            const std::string text =
                legacy ? Crlf("Date: 07 Mar 95\nTime: 09:05:02\nLabel: x\nSingle Potential Time Base\n\n\n##\n" +
                              std::string(c.rows))
                       : Crlf("Mar. 7\nAmperometric i-t Curve\n\n" + std::string(c.rows));
            host_.ClearRecords();
            int result = -1;
            auto rec = Import(text, &result);
            if (c.refused == 0) {
                EXPECT_EQ(result, 1);
                EXPECT_EQ(rec->m_hdr[38], 2);
                EXPECT_TRUE(host_.MessageBoxes().empty());
                continue;
            }
            EXPECT_EQ(result, 0);
            EXPECT_EQ(rec->m_hdr[38], 0);
            ASSERT_EQ(host_.MessageBoxes().size(), 1u);
            EXPECT_EQ(host_.MessageBoxes()[0].request.text, "Not a proper text file.\nData row " +
                                                                std::to_string(c.refused) +
                                                                " holds a number beyond the range of a float.");
        }
    }
    for (const Case& c : cases) {
        for (const bool legacy : {false, true}) {
            SCOPED_TRACE(std::string(c.row) + (legacy ? " (legacy)" : ""));
            const std::string text =
                legacy ? Crlf("Date: 07 Mar 95\nTime: 09:05:02\nLabel: x\nSingle Potential Time Base\n\n\n##\n" +
                              std::string(c.row) + "\n")
                       : Crlf("Mar. 7\nAmperometric i-t Curve\n\n" + std::string(c.row) + "\n");
            int result = -1;
            auto rec = Import(text, &result);
            ASSERT_EQ(result, 1);
            ASSERT_EQ(rec->m_hdr[38], 1);
            EXPECT_EQ(rec->m_pDataX[0], c.x);
            EXPECT_EQ(std::signbit(rec->m_pDataX[0]), std::signbit(c.x));
            EXPECT_EQ(rec->m_pDataY[0], 2.0f);
        }
    }
    // The same rows behind a row that is read, then after a row of ordinary digits, in the own
    // layout: each is read as it stands and no row moves onto an axis it does not print as.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        int result = -1;
        auto rec = Import(Crlf("Mar. 7\nAmperometric i-t Curve\n\nSample Interval (s) = 0.1\n\nTime/s, Current/A\n"
                               "0.1, 1\n" +
                               std::string(c.row) + "\n0.3, 3\n"),
                          &result);
        ASSERT_EQ(result, 1);
        ASSERT_EQ(rec->m_hdr[38], 3);
        EXPECT_EQ(rec->m_pDataX[1], c.x);
        EXPECT_FLOAT_EQ(rec->m_pDataX[2], 0.3f);
        EXPECT_FLOAT_EQ(rec->m_par[12], 0.1f);
    }
}

// A row that is no plain row of numbers goes through the full check of every line: it reads
// as the plain row does.
TEST_F(ImportAxis, RowsWithOtherSeparatorsReadAsPlainRows)
{
    std::string plain, other;
    for (int i = 1; i <= 200; ++i) {
        plain += std::to_string(0.01 * i).substr(0, 6) + ", " + std::to_string(i) + "e-6\n";
        other += std::to_string(0.01 * i).substr(0, 6) + "; " + std::to_string(i) + "e-6\n";
    }
    const std::string head = "Mar. 7, 2026   09:05:02\nAmperometric i-t Curve\n\nSample Interval (s) = 0.01\n\n"
                             "Time/s, Current/A\n";
    auto a = Import(Crlf(head + plain));
    auto b = Import(Crlf(head + other));
    ASSERT_EQ(a->m_hdr[38], 200);
    ASSERT_EQ(b->m_hdr[38], 200);
    EXPECT_EQ(a->m_par, b->m_par);
    EXPECT_TRUE(std::equal(a->m_pDataX.begin(), a->m_pDataX.end(), b->m_pDataX.begin()));
    EXPECT_TRUE(std::equal(a->m_pDataY.begin(), a->m_pDataY.end(), b->m_pDataY.begin()));
}

// ---------------------------------------------------------------------------------------
// The interval a listing prints

// A data set of `technique` of n points at `interval`, its X the times (i + 1) · interval.
std::unique_ptr<CDataFileRec> TimeBase(int32_t technique, int32_t n, float interval)
{
    auto rec = std::make_unique<CDataFileRec>(kLen);
    rec->m_hdr[0] = technique;
    rec->m_hdr[45] = 2026, rec->m_hdr[46] = 3, rec->m_hdr[47] = 7;
    rec->m_opt[2] = 1;
    rec->m_par[10] = 1.0f;
    rec->m_par[12] = rec->m_par[14] = interval;
    rec->m_par[15] = 1e-6f;
    rec->m_par[27] = float(n) * interval;
    rec->m_hdr[38] = n;
    for (int32_t i = 0; i < n; ++i) {
        rec->m_pDataX[size_t(i)] = float(double(i + 1) * double(interval));
        rec->m_pDataY[size_t(i)] = 1e-6f * std::sin(0.01f * float(i));
    }
    return rec;
}

// The run's interval comes back bit for bit with every time, and the listing of what was read
// is the listing it was read from.
void ExpectRunsAxis(const CDataFileRec& run, const CDataFileRec& back)
{
    const int32_t n = run.m_hdr[38];
    ASSERT_EQ(back.m_hdr[38], n);
    EXPECT_EQ(back.m_par[12], run.m_par[12]);
    int off = 0;
    for (int32_t i = 0; i < n; ++i) off += back.m_pDataX[size_t(i)] != run.m_pDataX[size_t(i)];
    EXPECT_EQ(off, 0) << "times that differ from the run's";
}

TEST_F(ImportAxis, AnIntervalPrintedShortOrAsATieComesBackAsTheRunHadIt)
{
    struct Case {
        const char* name;
        int32_t technique;
        int32_t points;
        float interval;
        int figures;
    };
    const Case cases[] = {
        // Just below 0.001 the interval prints as "1e-3", which reads as the float above.
        {"chronoamperometry, the float below 1 ms", 4, 1000, std::nextafter(0.001f, 0.0f), 4},
        // 1/2560 s prints as 3.906e-4; its times end in ...25, which print as ties.
        {"AC amperometry at 1/2560 s", 44, 3328, 1.0f / 2560.0f, 4},
        {"i-t at 1/2560 s", 11, 3328, 1.0f / 2560.0f, 5},
        {"i-t at 0.1 s", 11, 5000, 0.1f, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_appSettings.g_nTextSigFigures = c.figures;
        g_appSettings.g_bTextResults = 0; // the results are computed again from the points
        const auto run = TimeBase(c.technique, c.points, c.interval);
        const std::string listing = Listing(*run);
        ASSERT_FALSE(listing.empty());
        int result = -1;
        auto back = Import(listing, &result);
        ASSERT_EQ(result, 1);
        ExpectRunsAxis(*run, *back);
        EXPECT_EQ(FirstDifference(Listing(*back), listing), "");
    }
    // The listing prints the float below 1 ms short.
    g_appSettings.g_nTextSigFigures = 4;
    EXPECT_NE(Listing(*TimeBase(4, 10, std::nextafter(0.001f, 0.0f))).find("Sample Interval (s) = 1e-3"),
              std::string::npos);
}

// A hand-written interval that no listing prints so stays as it reads.
TEST_F(ImportAxis, AHandWrittenIntervalStaysAsItReads)
{
    for (const char* text : {"1.0e-3", "0.0010", "1e-3 "}) {
        SCOPED_TRACE(text);
        auto rec = Import(Crlf(std::string("Mar. 7, 2026   09:05:02\nAmperometric i-t Curve\n\n"
                                           "Sample Interval (s) = ") +
                               text + "\n\nTime/s, Current/A\n0.001, 1\n0.002, 2\n"));
        ASSERT_EQ(rec->m_hdr[38], 2);
        if (std::string(text) == "1e-3 ") EXPECT_EQ(rec->m_par[12], std::nextafter(0.001f, 0.0f));
        else EXPECT_EQ(rec->m_par[12], 0.001f);
    }
}

// ---------------------------------------------------------------------------------------
// The X a reader computes

// Whether each value lies within a quarter step of the axis: X a file stores one step off a
// described axis are the file's own, never the axis'.
TEST(LiesOnAxis, AValueMoreThanAQuarterStepOffLiesOffTheAxis)
{
    const std::vector<float> axis = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
    struct Case {
        int at;
        double off; // in steps of 0.1
        bool on;
    };
    const Case cases[] = {{2, 0.0, true},  {2, 0.2, true},   {2, -0.2, true}, {2, 0.3, false},
                          {2, 1.0, false}, {0, -0.3, false}, {4, 0.3, false}, {4, 2.0, false}};
    for (const Case& c : cases) {
        std::vector<float> x = axis;
        x[size_t(c.at)] = float(double(x[size_t(c.at)]) + 0.1 * c.off);
        EXPECT_EQ(LiesOnAxis(x.data(), axis, 5), c.on) << c.at << " " << c.off;
    }
    // Times one step late: every point lies a whole step off.
    const std::vector<float> late = {0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
    EXPECT_FALSE(LiesOnAxis(late.data(), axis, 5));
}

// The document keeps the X of a data set one step beside the axis its reader computes.
TEST_F(ImportAxis, ADataSetOneStepOffItsAxisKeepsItsX)
{
    ASSERT_TRUE(doc_->AllocateDataArrays(size_t(kLen)));
    ParamSet& p = doc_->m_presentParams;
    p.m_nTechnique = TECH_IT;
    p.m_fSampleInterval = 0.1f;
    p.m_nPointCount = 50;
    for (int i = 0; i < 50; ++i) doc_->m_pXRaw[size_t(i)] = 0.1f * float(i); // from 0, not 0.1
    SettleDataSetX(*doc_, true);
    EXPECT_EQ(p.m_bProcessed[kHistoryXStored], 1);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(doc_->m_pXRaw[size_t(i)], 0.1f * float(i)) << i;
}

// A legacy triple pulse time base lists each cycle by its number; its times are the numbers
// scaled by the cycle's length (the three step times, 0.3 s here, not 1). The rows' unit scales
// with them: half a cycle is how far a row may lie from the axis the data set describes. Rows
// one cycle apart lie on that axis and take its times; rows with a cycle missing (1, 2, 3, 5)
// lie on no axis within half a cycle and keep their times read, though they lie within half a
// second of one.
TEST_F(ImportAxis, AScaledLegacyTimeBaseJudgesItsRowsInScaledUnits)
{
    const std::string params = "Init E (mV) = 100\nIncrement E (mV) = 0\nNumber of Steps = 3\nData Set 1\n"
                               "E (mV) = 100\nTime (msec) = 100\nData Set 2\nE (mV) = 300\nTime (msec) = 100\n"
                               "Data Set 3\nE (mV) = -500\nTime (msec) = 100\n";
    const auto legacy = [&](const std::vector<int>& cycles) {
        std::string rows;
        for (int set = 0; set < 3; ++set)
            for (int c : cycles) rows += std::to_string(c) + ", " + std::to_string(set * 100 + c) + "\n";
        return Crlf("Date: 07 Mar 95\nTime: 09:05:02\nLabel: old run\nTriple Pulse Time Base\nfree line\nfree line\n" +
                    params + "\nComments\n##\n" + rows);
    };
    // The cycle's length as the reader adds the step times up.
    const float cycle = 0.1f + 0.1f + 0.1f;

    int result = -1;
    auto rec = Import(legacy({1, 2, 3, 4, 5, 6}), &result);
    ASSERT_EQ(result, 1);
    ASSERT_EQ(rec->m_hdr[38], 6);
    EXPECT_FLOAT_EQ(rec->m_par[12], cycle);
    ParamSet set;
    CopyRecordToParamSet(*rec, set);
    const std::vector<float> axis = ReaderXAxis(set, 6);
    ASSERT_EQ(axis.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(rec->m_pDataX[size_t(i)], axis[size_t(i)]) << i;
        EXPECT_NEAR(rec->m_pDataX[size_t(i)], 0.3 * (i + 1), 1e-6) << i;
    }

    const int cycles[] = {1, 2, 3, 5};
    rec = Import(legacy({1, 2, 3, 5}), &result);
    ASSERT_EQ(result, 1);
    ASSERT_EQ(rec->m_hdr[38], 4);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(rec->m_pDataX[size_t(i)], float(cycles[i]) * cycle) << i;
}

// The same with a cycle of 0.25 s (100, 100 and 50 ms) and rows whose distance from the axis
// lies clearly on one side of half a cycle: rows 1, 2 and 4 lie 0.083 s, 0.167 s and 0 s from
// the axis of the last row's time over the rows (1/3 s), so the middle one is off it by a third
// of a cycle more than half a cycle allows, though within half a second of it: they keep their
// times read. Rows 1 to 5 take the axis of the cycle.
TEST_F(ImportAxis, AScaledLegacyTimeBaseJudgesARowOffItsAxisBeyondHalfACycle)
{
    const std::string params = "Init E (mV) = 100\nIncrement E (mV) = 0\nNumber of Steps = 3\nData Set 1\n"
                               "E (mV) = 100\nTime (msec) = 100\nData Set 2\nE (mV) = 300\nTime (msec) = 100\n"
                               "Data Set 3\nE (mV) = -500\nTime (msec) = 50\n";
    const auto legacy = [&](const std::vector<int>& cycles) {
        std::string rows;
        for (int set = 0; set < 3; ++set)
            for (int c : cycles) rows += std::to_string(c) + ", " + std::to_string(set * 100 + c) + "\n";
        return Crlf("Date: 07 Mar 95\nTime: 09:05:02\nLabel: old run\nTriple Pulse Time Base\nfree line\nfree line\n" +
                    params + "\nComments\n##\n" + rows);
    };
    const float cycle = 0.1f + 0.1f + 0.05f;

    int result = -1;
    auto rec = Import(legacy({1, 2, 3, 4, 5}), &result);
    ASSERT_EQ(result, 1);
    ASSERT_EQ(rec->m_hdr[38], 5);
    EXPECT_FLOAT_EQ(rec->m_par[12], 0.25f);
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(rec->m_pDataX[size_t(i)], 0.25 * (i + 1), 1e-6) << i;

    const int cycles[] = {1, 2, 4};
    rec = Import(legacy({1, 2, 4}), &result);
    ASSERT_EQ(result, 1);
    ASSERT_EQ(rec->m_hdr[38], 3);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(rec->m_pDataX[size_t(i)], float(cycles[i]) * cycle) << i;
}

// Sweep-step functions and FT A.C. voltammetry count their steps in double precision, as every
// other axis: 65,536 points are where a data file's reader puts them, each step first (FT A.C.
// voltammetry from Init E + the interval, and back down from half the total points on).
TEST(ReaderAxis, SweepStepAndFtAcAxesCountTheirStepsInDouble)
{
    constexpr int64_t n = 65536;
    ParamSet ssf;
    ssf.m_nTechnique = TECH_SSF;
    ssf.m_fSampleInterval = 1e-4f;
    ssf.m_fSegInitE[0] = -0.5f;
    ssf.m_fSegFinalE[0] = 0.5f;
    ssf.m_fSegInitE[1] = 0.3f;
    ssf.m_fSegFinalE[1] = -0.2f;
    ssf.m_fRunTime = 1e-3f;    // the step segments' interval
    ssf.m_nPartEnd[0] = 30000; // a sweep, a step, a falling sweep
    ssf.m_nPartEnd[1] = 40000;
    ssf.m_nPartEnd[2] = int32_t(n);
    const std::vector<float> x = ReaderXAxis(ssf, n);
    ASSERT_EQ(int64_t(x.size()), n);
    for (int64_t i = 0; i < n; ++i) {
        double v;
        if (i < 30000) v = -0.5 + double(i + 1) * double(1e-4f);
        else if (i < 40000) v = double(i - 30000 + 1) * double(1e-3f);
        else v = double(0.3f) - double(i - 40000 + 1) * double(1e-4f);
        ASSERT_EQ(x[size_t(i)], float(v)) << i;
    }

    ParamSet ft;
    ft.m_nTechnique = TECH_FTACV;
    ft.m_fInitE = -0.4f;
    ft.m_fSampleInterval = 1e-5f;
    ft.m_fSegments = 2;
    ft.m_fTolerance = float(n); // the total points: half-way the sweep turns back
    const std::vector<float> y = ReaderXAxis(ft, n);
    ASSERT_EQ(int64_t(y.size()), n);
    for (int64_t i = 0; i < n; ++i) {
        const double up = double(std::min<int64_t>(i + 1, n / 2)), down = double(std::max<int64_t>(i + 1 - n / 2, 0));
        ASSERT_EQ(y[size_t(i)], float(double(-0.4f) + (up - down) * double(1e-5f))) << i;
    }
}

} // namespace
} // namespace qrx

namespace qrx {
namespace {

// A sweep-step listing names its segments' parameters but no segment in its data: the points
// of each segment come from the parameters as the run plans them, and the step segment between
// the two sweeps keeps its times.
TEST_F(ImportAxis, ASweepStepListingKeepsItsStepSegment)
{
    g_appSettings.g_bTextResults = 0;
    g_appSettings.g_nTextSigFigures = 4;
    auto run = TimeBase(TECH_SSF, 80, 0.001f);
    run->m_par[27] = 0.01f; // the step segments' interval (s)
    run->m_par[10] = 3;
    run->m_sweepFrom[0] = 0.0f, run->m_sweepTo[0] = 0.03f; // 30 points at 1 mV
    run->m_stepE[0] = 0.2f, run->m_stepT[0] = 0.2f;        // 20 points at 10 ms
    run->m_sweepFrom[1] = 0.1f, run->m_sweepTo[1] = 0.07f; // 30 points down at 1 mV
    run->m_sweepAux[0] = run->m_sweepAux[1] = 0.1f;
    const int32_t ends[12] = {30, 50, 80, 80, 80, 80, 80, 80, 80, 80, 80, 80};
    for (int k = 0; k < 12; ++k) run->m_segEnd[size_t(k)] = ends[k];
    // The run's X: each segment from its start, in its own steps.
    for (int i = 0; i < 80; ++i) {
        const double x = i < 30 ? 0.001 * (i + 1) : i < 50 ? 0.01 * (i - 29) : 0.1 - 0.001 * (i - 49);
        run->m_pDataX[size_t(i)] = float(x);
    }
    const std::string listing = Listing(*run);
    int result = -1;
    auto back = Import(listing, &result);
    ASSERT_EQ(result, 1);
    ASSERT_EQ(back->m_hdr[38], 80);
    for (int k = 0; k < 12; ++k) EXPECT_EQ(back->m_segEnd[size_t(k)], ends[k]) << k;
    for (int i = 0; i < 80; ++i) EXPECT_NEAR(back->m_pDataX[size_t(i)], run->m_pDataX[size_t(i)], 1e-6) << i;
    EXPECT_EQ(FirstDifference(Listing(*back), listing), "");

    // A run stopped in its step segment lists fewer rows: the segments end where the rows do.
    run->m_hdr[38] = 40;
    auto stopped = Import(Listing(*run), &result);
    ASSERT_EQ(result, 1);
    EXPECT_EQ(stopped->m_segEnd[0], 30);
    for (int k = 1; k < 12; ++k) EXPECT_EQ(stopped->m_segEnd[size_t(k)], 40) << k;

    // Rows beyond the points the parameters plan (15 more in the last sweep) belong to the last
    // segment that has points, not to none.
    run->m_hdr[38] = 95;
    for (int i = 80; i < 95; ++i) {
        run->m_pDataX[size_t(i)] = float(0.1 - 0.001 * (i - 49));
        run->m_pDataY[size_t(i)] = 1e-6f * std::sin(0.01f * float(i));
    }
    auto longer = Import(Listing(*run), &result);
    ASSERT_EQ(result, 1);
    ASSERT_EQ(longer->m_hdr[38], 95);
    EXPECT_EQ(longer->m_segEnd[0], 30);
    EXPECT_EQ(longer->m_segEnd[1], 50);
    for (int k = 2; k < 12; ++k) EXPECT_EQ(longer->m_segEnd[size_t(k)], 95) << k;
}

} // namespace
} // namespace qrx
