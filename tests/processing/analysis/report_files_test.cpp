// The ".rep" and ".td" files against bytes written by hand from the layout tables: golden
// files, texts at their 255-character limit, wrong ids, and damaged files refused whole.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "processing/analysis/report_files.h"

namespace qrx {
namespace {

// Builds the expected file bytes one field at a time. Each call appends and returns the object, so
// the order of a chain is the order in the file.
struct Bytes {
    std::string b;
    Bytes& I(int32_t v)
    {
        // Shifting puts the lowest byte first whatever the host's byte order, so 102 becomes 66 00
        // 00 00 in hex.
        for (int i = 0; i < 4; ++i) b.push_back(char((uint32_t(v) >> (8 * i)) & 0xFF));
        return *this;
    }
    Bytes& F(float f)
    {
        uint32_t u;
        // Copies the bit pattern instead of converting the number, which is why the tests can
        // compare floats read back for exact equality.
        std::memcpy(&u, &f, 4);
        return I(int32_t(u));
    }
    Bytes& T(const std::string& ascii)
    {
        // The count is in bytes, not characters, and no terminator follows: "Pb" gives 4, then 'P'
        // 0 'b' 0. The zero high byte holds for ASCII only.
        I(int32_t(2 * ascii.size()));
        for (char c : ascii) b.push_back(c), b.push_back('\0');
        return *this;
    }
};

const std::string kLong(255, 'w');

// Species table of the hand-made ".rep": slope, intercept, Ep From, Ep To.
const float kRepNum[4][4] = {
    {1.5e-6f, 2e-8f, -0.1f, 0.1f}, {2.5f, -3.0f, 0.4f, 0.2f}, {0, 0, -1.25f, -1.0f}, {7, 8, 9.5f, -9.5f}};
const std::string kRepTexts[8] = {"Pb", "Cd", "Zn", "Cu", "batch7", "ppb", kLong, "note N"};

// The id is a parameter so that the refusal test can make a file that is wrong in nothing but its
// id.
std::string HandMadeRep(int32_t id)
{
    Bytes f;
    f.I(id).I(1).I(3).I(2).I(1).I(0);
    for (int k = 0; k < 5; ++k) f.I(0);
    for (int k = 0; k < 4; ++k) f.F(kRepNum[k][0]);
    for (int k = 0; k < 4; ++k) f.F(kRepNum[k][1]);
    // Slopes and intercepts are stored as blocks of four, but the window ends alternate From, To
    // for each species. With 11 integers and 21 floats the fixed part takes 44 + 84 = 128 bytes.
    for (int k = 0; k < 4; ++k) f.F(kRepNum[k][2]).F(kRepNum[k][3]);
    for (int k = 0; k < 5; ++k) f.F(0.0f);
    for (const std::string& t : kRepTexts) f.T(t);
    // Five more records follow the eight texts, each repeating the last one; the builder has to
    // write them too for the golden comparison to hold.
    for (int k = 0; k < 5; ++k) f.T(kRepTexts[7]);
    return f.b;
}

ReportFileContent RepContent()
{
    ReportFileContent c;
    // Three species are in use, yet all four rows are filled and expected back, so the unused slot
    // must survive as well.
    c.species = 3;
    c.peakShape = 2;
    c.dataType = 1;
    c.reportDataType = 0;
    for (size_t k = 0; k < 4; ++k) {
        c.slope[k] = kRepNum[k][0];
        c.intercept[k] = kRepNum[k][1];
        c.epFrom[k] = kRepNum[k][2];
        c.epTo[k] = kRepNum[k][3];
    }
    for (size_t k = 0; k < 8; ++k) c.texts[k] = kRepTexts[k];
    return c;
}

const std::string kTdTexts[5] = {"series1", "Conc", "uM", "Overnight", kLong};

std::string HandMadeTd(int32_t id)
{
    Bytes f;
    f.I(id).I(1).I(1).I(2).I(1);
    for (int k = 0; k < 5; ++k) f.I(0);
    f.F(2e-6f).F(-1e-8f).F(0.35f).F(0.15f);
    // Ten integers and nine floats end here, at byte 40 + 36 = 76, where the first text record
    // starts.
    for (int k = 0; k < 5; ++k) f.F(0.0f);
    for (const std::string& t : kTdTexts) f.T(t);
    // The repeated text is the 255-character one, so each of these records carries 510 bytes after
    // its count.
    for (int k = 0; k < 5; ++k) f.T(kTdTexts[4]);
    return f.b;
}

TimeDepFileContent TdContent()
{
    TimeDepFileContent c;
    c.peakShape = 1;
    c.dataType = 2;
    c.reportDataType = 1;
    c.slope = 2e-6f;
    c.intercept = -1e-8f;
    c.epFrom = 0.35f;
    c.epTo = 0.15f;
    for (size_t k = 0; k < 5; ++k) c.texts[k] = kTdTexts[k];
    return c;
}

TEST(ReportFile, WritesTheGoldenLayoutAndReadsItBack)
{
    const std::string golden = HandMadeRep(102);
    EXPECT_EQ(BuildReportFile(RepContent()), golden);
    // 128 fixed bytes, then the first record: "Pb", 4 bytes.
    EXPECT_EQ(golden.substr(128, 4), std::string("\x04\0\0\0", 4));

    ReportFileContent back;
    ASSERT_EQ(ParseReportFile(golden, back), DefinitionReadStatus::Ok);
    EXPECT_EQ(back.version, 1);
    EXPECT_EQ(back.species, 3);
    EXPECT_EQ(back.peakShape, 2);
    EXPECT_EQ(back.dataType, 1);
    EXPECT_EQ(back.reportDataType, 0);
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(back.slope[k], kRepNum[k][0]);
        EXPECT_EQ(back.intercept[k], kRepNum[k][1]);
        EXPECT_EQ(back.epFrom[k], kRepNum[k][2]);
        EXPECT_EQ(back.epTo[k], kRepNum[k][3]);
    }
    for (size_t k = 0; k < 8; ++k) EXPECT_EQ(back.texts[k], kRepTexts[k]) << k;
    EXPECT_EQ(back.texts[kRepHeader].size(), 255u);
}

TEST(TimeDepFile, WritesTheGoldenLayoutAndReadsItBack)
{
    const std::string golden = HandMadeTd(103);
    EXPECT_EQ(BuildTimeDepFile(TdContent()), golden);
    EXPECT_EQ(golden.substr(76, 4), std::string("\x0E\0\0\0", 4)); // "series1"

    TimeDepFileContent back;
    ASSERT_EQ(ParseTimeDepFile(golden, back), DefinitionReadStatus::Ok);
    EXPECT_EQ(back.peakShape, 1);
    EXPECT_EQ(back.dataType, 2);
    EXPECT_EQ(back.reportDataType, 1);
    EXPECT_EQ(back.slope, 2e-6f);
    EXPECT_EQ(back.intercept, -1e-8f);
    EXPECT_EQ(back.epFrom, 0.35f);
    EXPECT_EQ(back.epTo, 0.15f);
    for (size_t k = 0; k < 5; ++k) EXPECT_EQ(back.texts[k], kTdTexts[k]) << k;
}

TEST(ReportFiles, RefuseWrongIdsAndDamagedFilesWithoutChangingTheTarget)
{
    ReportFileContent rep;
    // A marker that a refused parse must leave in place; it is checked after all the refusals.
    rep.texts[0] = "kept";
    TimeDepFileContent td;
    td.texts[0] = "kept";
    // Each other's file, a calibration file id.
    EXPECT_EQ(ParseReportFile(HandMadeTd(103), rep), DefinitionReadStatus::WrongId);
    EXPECT_EQ(ParseTimeDepFile(HandMadeRep(102), td), DefinitionReadStatus::WrongId);
    EXPECT_EQ(ParseReportFile(HandMadeRep(100), rep), DefinitionReadStatus::WrongId);

    const std::string rg = HandMadeRep(102), tg = HandMadeTd(103);
    // Cut inside the fixed fields, inside the texts, and one byte short.
    for (size_t cut : {size_t(2), size_t(60), size_t(127), size_t(140), rg.size() - 1})
        EXPECT_EQ(ParseReportFile(rg.substr(0, cut), rep), DefinitionReadStatus::Damaged) << cut;
    // 75 is one byte short of the fixed part, and 50 falls among the floats.
    for (size_t cut : {size_t(50), size_t(75), tg.size() - 1})
        EXPECT_EQ(ParseTimeDepFile(tg.substr(0, cut), td), DefinitionReadStatus::Damaged) << cut;

    // A first record of 512 bytes (over 255 characters) and one of a negative count.
    for (int32_t count : {512, -2, 0x7FFFFFFE}) {
        std::string bad = rg.substr(0, 128);
        Bytes c;
        c.I(count);
        // The 600 filler bytes leave enough data for a 512-byte record, so that count has to be
        // refused for its length and not because the file ends. The 8 skipped bytes are the old
        // first record, a 4-byte count and "Pb".
        bad += c.b + std::string(600, 'a') + rg.substr(128 + 8);
        EXPECT_EQ(ParseReportFile(bad, rep), DefinitionReadStatus::Damaged) << count;
        // Here the replaced record is "series1": 4 + 14 = 18 bytes.
        std::string badTd = tg.substr(0, 76) + c.b + std::string(600, 'a') + tg.substr(76 + 18);
        EXPECT_EQ(ParseTimeDepFile(badTd, td), DefinitionReadStatus::Damaged) << count;
    }
    EXPECT_EQ(rep.texts[0], "kept");
    EXPECT_EQ(td.texts[0], "kept");
    // The golden file holds 3 species, so a value still at the default 1 shows that no fixed field
    // was copied before the refusal.
    EXPECT_EQ(rep.species, 1);
}

TEST(ReportFiles, LongerTextsAreStoredAt255Characters)
{
    ReportFileContent c = RepContent();
    // Uncut, this text would take 600 bytes, over the 510 that 255 characters need, so the builder
    // must shorten it for the file to be readable again.
    c.texts[kRepNote] = std::string(300, 'n');
    ReportFileContent back;
    ASSERT_EQ(ParseReportFile(BuildReportFile(c), back), DefinitionReadStatus::Ok);
    EXPECT_EQ(back.texts[kRepNote], std::string(255, 'n'));
}

TEST(ReportFiles, ExtensionsCompareWithoutCase)
{
    // The extension is given without its dot. Only the end of the file name counts: a dot in a
    // folder name or an earlier ".td" before ".bak" does not match.
    struct Case {
        const char* path;
        const char* ext;
        bool ok;
    } cases[] = {
        {"/d/a.rep", "rep", true},   {"/d/A.REP", "rep", true},  {"/d/a.Td", "td", true}, {"/d/a.rep", "td", false},
        {"/d/a.repx", "rep", false}, {"/d.rep/a", "rep", false}, {"a", "rep", false},     {"/d/a.td.bak", "td", false},
    };
    for (const Case& c : cases) EXPECT_EQ(HasExtensionNoCase(c.path, c.ext), c.ok) << c.path;
}

} // namespace
} // namespace qrx
