// The ".cal" and ".sa" files against bytes written by hand from the layout table: the golden
// file, texts at their limit, odd record counts, and damaged files refused whole.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "processing/analysis/calib_file.h"
#include "processing/analysis/definition_file.h"

namespace qrx {
namespace {

// Little-endian fields as the layout table lists them.
struct Bytes {
    std::string b;
    Bytes& I(int32_t v)
    {
        for (int i = 0; i < 4; ++i) b.push_back(char((uint32_t(v) >> (8 * i)) & 0xFF));
        return *this;
    }
    Bytes& F(float f)
    {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        return I(int32_t(u));
    }
    // A record of ASCII text: the count, then each character as two bytes.
    Bytes& T(const std::string& ascii)
    {
        I(int32_t(2 * ascii.size()));
        for (char c : ascii) b.push_back(c), b.push_back('\0');
        return *this;
    }
};

// A whole file: id, A, B x5, C x5, ten points, D x5, six texts, the note five more times.
std::string HandMade(int32_t id, const float (&x)[10], const float (&y)[10], const std::string (&t)[6], int32_t a = 1,
                     int32_t b = 0, int32_t c = 0, int32_t d = 0)
{
    Bytes f;
    f.I(id).I(a);
    for (int k = 0; k < 5; ++k) f.I(b);
    for (int k = 0; k < 5; ++k) f.I(c);
    for (int k = 0; k < 10; ++k) f.F(x[k]).F(y[k]);
    for (int k = 0; k < 5; ++k) f.I(d);
    for (const std::string& s : t) f.T(s);
    for (int k = 0; k < 5; ++k) f.T(t[5]);
    return f.b;
}

const float kX[10] = {0, 1, 2, 4, 0, 0, 0, 0, 0, 1.5f};
const float kY[10] = {0.1f, 2e-6f, 4e-6f, 8e-6f, 0, 0, 0, 0, 0, 3e-6f};
const std::string kTexts[6] = {"Conc", "mM", "Peak", "A", "Lead standards", "n1"};

CalibFileContent Content(int32_t id)
{
    CalibFileContent c;
    c.fileId = id;
    for (int k = 0; k < 10; ++k) c.x[size_t(k)] = kX[k], c.y[size_t(k)] = kY[k];
    for (int k = 0; k < 6; ++k) c.texts[size_t(k)] = kTexts[k];
    return c;
}

TEST(CalibFile, WritesTheGoldenLayoutAndReadsItBack)
{
    for (int32_t id : {100, 101}) {
        const std::string golden = HandMade(id, kX, kY, kTexts);
        const std::string built = BuildCalibFile(Content(id));
        EXPECT_EQ(built, golden) << id;
        // 148 fixed bytes, then the records.
        EXPECT_EQ(golden.substr(148, 4), std::string("\x08\0\0\0", 4));

        CalibFileContent back;
        ASSERT_EQ(ParseCalibFile(golden, id, back), CalibReadStatus::Ok);
        EXPECT_EQ(back.fileId, id);
        for (size_t k = 0; k < 10; ++k) {
            EXPECT_EQ(back.x[k], kX[k]);
            EXPECT_EQ(back.y[k], kY[k]);
        }
        for (size_t k = 0; k < 6; ++k) EXPECT_EQ(back.texts[k], kTexts[k]);
        EXPECT_EQ(back.reserved[0], 1);
    }
    // The reserved words come back as read; of five copies the last counts.
    std::string words = HandMade(100, kX, kY, kTexts, 7, 3, 4, 5);
    words[8 + 16] = 9; // the fifth copy of word B
    CalibFileContent c;
    ASSERT_EQ(ParseCalibFile(words, 100, c), CalibReadStatus::Ok);
    EXPECT_EQ(c.reserved[0], 7);
    EXPECT_EQ(c.reserved[1], 9);
    EXPECT_EQ(c.reserved[2], 4);
    EXPECT_EQ(c.reserved[3], 5);
    EXPECT_EQ(BuildCalibFile(c).substr(8, 20), Bytes().I(9).I(9).I(9).I(9).I(9).b);
}

TEST(CalibFile, TextRecordsHoldAtMost255Characters)
{
    // A 10-character header: the count 20 and 20 bytes.
    CalibFileContent c = Content(100);
    c.texts[kCalibHeader] = "0123456789";
    const std::string built = BuildCalibFile(c);
    size_t at = 148;
    for (int k = 0; k < kCalibHeader; ++k) {
        int32_t n;
        std::memcpy(&n, built.data() + at, 4);
        at += 4 + size_t(n);
    }
    EXPECT_EQ(built.substr(at, 24), Bytes().I(20).b + Bytes().T("0123456789").b.substr(4));

    // 255 characters (one of them outside the BMP-free Latin range) read back whole; a
    // longer text is cut to 255 on writing.
    std::string full = "\xc3\xa9" + std::string(254, 'x');
    c.texts[kCalibNote] = full;
    c.texts[kCalibXTitle] = std::string(300, 'y');
    CalibFileContent back;
    ASSERT_EQ(ParseCalibFile(BuildCalibFile(c), 100, back), CalibReadStatus::Ok);
    EXPECT_EQ(back.texts[kCalibNote], full);
    EXPECT_EQ(back.texts[kCalibXTitle], std::string(255, 'y'));

    // An odd count yields count div 2 characters; the last byte is dropped.
    Bytes odd;
    odd.I(5).b += std::string("a\0b\0c", 5);
    DefinitionTransfer t(odd.b);
    std::string s;
    ASSERT_TRUE(t.Text(s));
    EXPECT_EQ(s, "ab");
    EXPECT_EQ(t.Offset(), 9u);
}

TEST(CalibFile, DamagedFilesAreRefusedWhole)
{
    const std::string good = HandMade(100, kX, kY, kTexts);
    CalibFileContent out = Content(101);
    out.texts[0] = "kept";
    const CalibFileContent before = out;
    const auto unchanged = [&] {
        EXPECT_EQ(out.texts[0], "kept");
        EXPECT_EQ(out.fileId, before.fileId);
    };
    // The other file's signature.
    EXPECT_EQ(ParseCalibFile(good, 101, out), CalibReadStatus::WrongId);
    unchanged();
    // Ends early: inside the fixed part, inside a record, before the spare records end.
    for (size_t cut : {size_t(2), size_t(100), size_t(150), good.size() - 1})
        EXPECT_EQ(ParseCalibFile(good.substr(0, cut), 100, out), CalibReadStatus::Damaged) << cut;
    unchanged();
    // A record of 512 bytes, and one with a negative count.
    std::string tenTexts[6] = {std::string(256, 'q'), "", "", "", "", ""};
    EXPECT_EQ(ParseCalibFile(HandMade(100, kX, kY, tenTexts), 100, out), CalibReadStatus::Damaged);
    std::string negative = good;
    negative[148 + 3] = char(0x80);
    EXPECT_EQ(ParseCalibFile(negative, 100, out), CalibReadStatus::Damaged);
    unchanged();
}

} // namespace
} // namespace qrx
