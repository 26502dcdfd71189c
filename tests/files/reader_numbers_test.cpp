// Numbers a file gives that become integers, counts or indexes: not a number, infinities,
// values beyond any integer, -0 and counts larger than the file. Each reader keeps them in range
// (the documented default or a refusal) and reads the rest of the file as it would otherwise.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "document/retrieve_format.h"
#include "files/bin_fixture.h"
#include "files/data_file_doc.h"
#include "files/data_file_rec.h"
#include "files/retrieve_fixture.h"

namespace qrx::test {
namespace {

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The values every row gets. 1e300 is beyond a float: a file holds FLT_MAX at most, and a
// double read of 1e300 becomes an infinity as a float.
struct Hostile {
    const char* name;
    float value;
};
const Hostile kHostile[] = {
    {"NaN", kNan},
    {"+inf", kInf},
    {"-inf", -kInf},
    {"FLT_MAX", FLT_MAX},
    {"1e300 as float", float(1e300)},
    {"-0", -0.0f},
    {"INT_MAX + 1", 2147483648.0f},
    {"-3.7e28", std::bit_cast<float>(0xEEEEEEEEu)},
    {"more than the file", 1e9f},
};

// Truncation toward zero held to the int range, NaN as 0: the saturating rule, written again
// from its description for the expected values.
int32_t Saturated(float v)
{
    if (v != v) return 0;
    if (double(v) >= 2147483647.0) return INT32_MAX;
    if (double(v) <= -2147483648.0) return INT32_MIN;
    return int32_t(std::trunc(double(v)));
}

// An impedance spectrum of `n` frequencies falling from 1e5 Hz at ten points a decade.
std::vector<float> FallingDecades(int n)
{
    std::vector<float> f;
    for (int i = 0; i < n; ++i) f.push_back(float(1e5 / std::pow(10.0, i / 10.0)));
    return f;
}

class ReaderNumbers : public RetrieveTest {
protected:
    static int Read(CDataFileRec& rec, const std::string& bytes)
    {
        rec.m_bLoading = 1;
        rec.m_hdr[4] = DATA_FILE_ID;
        rec.m_hdr[1] = 0;
        rec.m_file.bytes = bytes;
        rec.m_file.pos = 0;
        return rec.TransferFile();
    }
    std::string WriteScratch(const std::string& name, const std::string& bytes) const
    {
        const std::string path = (std::filesystem::path(platform::ProgramBase()) / name).string();
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        return path;
    }
};

TEST_F(ReaderNumbers, BinFloatParametersThatBecomeIntegers)
{
    const std::vector<float> freq = FallingDecades(21);
    for (const Hostile& h : kHostile) {
        SCOPED_TRACE(h.name);
        // Points per decade (float parameter 38) of an impedance file opened by File > Open: the
        // distance of the data's first decade takes its place, the range widens to the data.
        OldVersionBin imp;
        imp.hdr[0] = TECH_IMP;
        imp.texts[0] = "IMP";
        imp.texts[1] = "A.C. Impedance";
        imp.hdr[38] = int32_t(freq.size());
        imp.par[36] = 1.0f;
        imp.par[37] = 10.0f;
        imp.par[38] = h.value;
        for (size_t i = 0; i < freq.size(); ++i)
            for (float v : {freq[i], freq[i], 100.0f + float(i), -float(i)}) imp.points.push_back(v);
        ASSERT_TRUE(doc_->OnOpenDocument(WriteScratch("imp.bin", imp.Build()))) << h.name;
        EXPECT_EQ(doc_->m_presentParams.m_nPointCount, 21);
        EXPECT_EQ(doc_->m_presentParams.m_fImpValue, 10.0f);
        EXPECT_EQ(doc_->m_presentParams.m_fLowFreq, 1.0f);
        EXPECT_EQ(doc_->m_presentParams.m_fHighFreq, freq.front());
        EXPECT_EQ(doc_->m_pYRaw[20], 120.0f);

        // The segments of a version-1 CV file become its last segment (header word 18).
        OldVersionBin cv;
        cv.version = 1;
        cv.hdr[38] = 4;
        cv.par[10] = h.value;
        cv.par[12] = 0.001f;
        for (int i = 0; i < 4; ++i) cv.points.push_back(float(i));
        CDataFileRec rec(64);
        ASSERT_EQ(Read(rec, cv.Build()), 1);
        EXPECT_EQ(rec.m_hdr[18], Saturated(h.value));
        EXPECT_EQ(rec.m_hdr[38], 4);
        EXPECT_EQ(rec.m_pDataY[3], 3.0f);

        // The fourier voltammetry's period count (float parameter 87) halves into the point
        // where the sweep turns: the points read, and every X is a step from its neighbour.
        OldVersionBin ft;
        ft.hdr[0] = 41;
        ft.texts[0] = "FTACV";
        ft.hdr[38] = 6;
        ft.par[10] = 2.0f;
        ft.par[12] = 0.01f;
        ft.par[87] = h.value;
        for (int i = 0; i < 6; ++i)
            for (float v : {float(i), 1.0f, 1.0f}) ft.points.push_back(v); // X0, Y0, Y0 again
        CDataFileRec ftRec(64);
        ASSERT_EQ(Read(ftRec, ft.Build()), 1);
        EXPECT_EQ(ftRec.m_hdr[38], 6);
        for (int i = 1; i < 6; ++i)
            EXPECT_NEAR(std::fabs(ftRec.m_pDataX[size_t(i)] - ftRec.m_pDataX[size_t(i - 1)]), 0.01f, 1e-6f) << i;
    }
}

TEST_F(ReaderNumbers, RetrieveHoldCountsBeyondTheFileReadAsRecords)
{
    // A chronopotentiometry run that ended: three records, then two hold currents. A hold count
    // of more values than the file holds behind its header is refused (its holds would be read
    // as records); one that is no count reads them all as records; the count never becomes a
    // size.
    struct Case {
        const char* name;
        int32_t count;
        int32_t points, holds; // points 0: refused
    };
    const Case cases[] = {
        {"the holds", 2, 3, 2}, {"INT_MAX", INT32_MAX, 0, 0},    {"INT_MAX + 1", INT32_MIN, 4, 0},
        {"-1", -1, 4, 0},       {"more than the file", 9, 0, 0}, {"none", 0, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host_.ClearRecords();
        doc_->m_presentParams.m_nPointCount = 0;
        doc_->m_presentParams.m_nExtraPoints = 0;
        doc_->m_bDataSaved = 1;
        WordFile f;
        f.Header(TECH_CP, {{kRetrieveRunRecordWord, uint32_t(kRunRecordEnd)},
                           {kRetrieveHoldCountWord, uint32_t(c.count)},
                           {kRetrieveSecondIntervalWord, FloatWord(0.25f)}});
        for (int k = 1; k <= 3; ++k) f.F(0.1f * float(k)).F(1e-6f * float(k));
        f.F(-5e-6f).F(6e-6f);
        RetrieveFrom(f);
        EXPECT_EQ(doc_->m_presentParams.m_nPointCount, c.points);
        EXPECT_EQ(doc_->m_presentParams.m_nExtraPoints, c.holds);
        EXPECT_EQ(Boxes().size(), c.points == 0 ? 1u : 0u);
        if (c.holds == 2) {
            EXPECT_EQ(doc_->m_pXRaw[4], 0.5f);
            EXPECT_EQ(doc_->m_pYRaw[4], 6e-6f);
        }
    }
}

TEST_F(ReaderNumbers, RetrieveFloatWordsThatBecomeIntegers)
{
    const std::vector<float> freq = FallingDecades(21);
    for (const Hostile& h : kHostile) {
        SCOPED_TRACE(h.name);
        // The segment count of a CV run (header word 76) becomes the last segment.
        doc_->m_bDataSaved = 1;
        WordFile cv;
        cv.Header(TECH_CV, {{76, FloatWord(h.value)}, {77, FloatWord(0.001f)}});
        for (int k = 0; k < 5; ++k) cv.F(0.001f * float(k)).F(1e-6f);
        RetrieveFrom(cv);
        EXPECT_EQ(doc_->m_presentParams.m_nPointCount, 5);
        EXPECT_EQ(doc_->m_presentParams.m_nLastSegment, Saturated(h.value));

        // Points per decade of a multi-electrode impedance run (header word 106): the decade of
        // its frequencies takes its place.
        doc_->m_bDataSaved = 1;
        WordFile imp;
        imp.Header(TECH_IMP, {{23, 1}, {106, FloatWord(h.value)}}, 185);
        for (float v : freq) imp.F(v).F(50.0f);
        imp.WriteTo(platform::RetrievePath());
        doc_->RetrieveMultiElectrode();
        EXPECT_EQ(doc_->m_presentParams.m_nPointCount, 21);
        EXPECT_EQ(doc_->m_presentParams.m_fImpValue, 10.0f);
    }
}

TEST_F(ReaderNumbers, RetrieveFoundByTheFuzzerWithItsPointsPerDecade)
{
    // Words 0 = 105, 7 = 14, 36 = 12288, 106 = 0xEEEEEEEE, 227 = 16256, the rest 0, read as the
    // multi-electrode retrieve file: equal frequencies name no decade, so the points per
    // decade stay as the file gives them.
    WordFile f;
    f.Header(TECH_IMP, {{36, 12288}, {106, 0xEEEEEEEEu}}, 185);
    for (int k = 185; k < 227; ++k) f.I(0);
    f.I(16256);
    f.WriteTo(platform::RetrievePath());
    doc_->RetrieveMultiElectrode();
    EXPECT_GT(doc_->m_presentParams.m_nPointCount, 0);
    EXPECT_EQ(std::bit_cast<uint32_t>(doc_->m_presentParams.m_fImpValue), 0xEEEEEEEEu);
}

TEST_F(ReaderNumbers, TextImportAfterAFileOfHostilePointsPerDecade)
{
    // The import of an impedance listing describes its data as every other path does: the
    // points per decade come from its frequencies, whatever the window showed before.
    for (const Hostile& h : kHostile) {
        SCOPED_TRACE(h.name);
        doc_->m_presentParams.m_fImpValue = h.value;
        doc_->m_displayedParams.m_fImpValue = h.value;
        doc_->m_bDataSaved = 1;
        const std::string path = WriteScratch("imp.txt", "Date: 07 Mar 95\r\nTime: 09:05:02\r\nLabel: run\r\n"
                                                         "AC Impedance\r\nfree\r\nfree\r\n"
                                                         "High Frequency (Hz) = 1000\r\n\r\nComments\r\n##\r\n"
                                                         "1000, 10, -1\r\n100, 20, -2\r\n10, 30, -3\r\n");
        ASSERT_TRUE(doc_->OnOpenDocument(path));
        EXPECT_EQ(doc_->m_presentParams.m_nTechnique, TECH_IMP);
        EXPECT_EQ(doc_->m_presentParams.m_nPointCount, 3);
        EXPECT_EQ(doc_->m_presentParams.m_fImpValue, 1.0f);
        EXPECT_EQ(doc_->m_presentParams.m_fLowFreq, 10.0f);
    }
}

} // namespace
} // namespace qrx::test
