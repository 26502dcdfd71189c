// The data-file record and the ".bin" layout: defaults, counted strings, round trips, hand-built
// files of old versions, the cut to the data length, and every refusal of a damaged file.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "bin_fixture.h"
#include "files/data_file_rec.h"
#include "link/protocol_constants.h"
#include "platform/scripted/scripted_host.h"
#include "techniques/technique_id.h"
#include "support/resident_memory.h"
#include "support/save_modes.h"

namespace qrx {
namespace {

using test::ByteSink;
using test::OldVersionBin;

std::filesystem::path FreshTempDir()
{
    const char* root = std::getenv("QRX_TEST_TMP");
    std::filesystem::path base = root && *root ? root : std::filesystem::temp_directory_path();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::filesystem::path dir = base / "files" / (std::string(info->test_suite_name()) + "." + info->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

std::string ReadAll(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Hex(const std::string& bytes)
{
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty()) out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

class DataFileTest : public ::testing::Test {
protected:
    void SetUp() override { host_.Install(); }

    // Writes `rec` as a save does and returns the bytes.
    static std::string Write(CDataFileRec& rec)
    {
        rec.m_bLoading = 0;
        rec.m_hdr[4] = DATA_FILE_ID;
        EXPECT_EQ(rec.TransferFile(), 1);
        return rec.m_file.bytes;
    }

    // Reads `bytes` as a load does.
    static int Read(CDataFileRec& rec, const std::string& bytes, int model = 0)
    {
        rec.m_bLoading = 1;
        rec.m_hdr[4] = DATA_FILE_ID;
        rec.m_hdr[1] = model;
        rec.m_file.bytes = bytes;
        rec.m_file.pos = 0;
        return rec.TransferFile();
    }

    std::vector<std::string> Messages() const
    {
        std::vector<std::string> out;
        for (const auto& b : host_.MessageBoxes()) out.push_back(b.request.caption + ": " + b.request.text);
        return out;
    }

    platform::ScriptedHost host_;
};

const char* const kNotProper = "Error: Not a proper data file.";

// ------------------------------------------------------------------------------------
// Defaults and the layout of a default record

TEST_F(DataFileTest, DefaultRecordIsWrittenAsTheLayoutSays)
{
    CDataFileRec rec(1024);
    EXPECT_EQ(rec.m_nWidth1, 4);
    EXPECT_EQ(rec.m_hdr[5], 28);
    EXPECT_EQ(rec.m_opt[37], 1);
    EXPECT_EQ(rec.m_elements[1].x, 300);
    EXPECT_EQ(rec.m_elements[2].x, 9600);
    EXPECT_EQ(rec.m_wires[7].from, 2);
    EXPECT_FLOAT_EQ(rec.m_par[96], 8e6f);
    EXPECT_FLOAT_EQ(rec.m_mechD[9], 1e-5f);

    const std::string bytes = Write(rec);
    // id, version, ten strings (two not empty), seven reserved blocks, two lists, 91 option
    // words, 94 header words, 150 floats, no points.
    EXPECT_EQ(bytes.size(), 4u + 60 + 28 + 8 + 91 * 4 + 94 * 4 + 150 * 4);
    EXPECT_EQ(Hex(bytes.substr(0, 10)), "80 F2 1C 00 02 00 00 00 43 56");
    EXPECT_EQ(bytes.substr(14, 18), "Cyclic Voltammetry");
    EXPECT_TRUE(host_.MessageBoxes().empty());
}

// Every member that the file stores, compared one by one.
void ExpectSameStoredFields(const CDataFileRec& a, const CDataFileRec& b)
{
    for (int k = 0; k < kDataOptCount; ++k)
        if (k != 26 && k != 87) {
            EXPECT_EQ(a.m_opt[k], b.m_opt[k]) << "opt " << k;
        }
    for (int k = 0; k < kDataHdrCount; ++k) {
        if (k == 1 || k == 4) continue;
        if (k >= 62 && k <= 72 && a.m_hdr[k] < 2) {
            EXPECT_EQ(b.m_hdr[k], 12) << "hdr " << k; // raised on reading
            continue;
        }
        EXPECT_EQ(a.m_hdr[k], b.m_hdr[k]) << "hdr " << k;
    }
    for (int k = 0; k < kDataParCount; ++k)
        if (k < 17 || k > 22) {
            EXPECT_EQ(a.m_par[k], b.m_par[k]) << "par " << k;
        }
    EXPECT_EQ(a.m_segEnd, b.m_segEnd);
    EXPECT_EQ(a.m_stepE, b.m_stepE);
    EXPECT_EQ(a.m_stepT, b.m_stepT);
    EXPECT_EQ(a.m_sweepFrom, b.m_sweepFrom);
    EXPECT_EQ(a.m_sweepTo, b.m_sweepTo);
    EXPECT_EQ(a.m_sweepAux, b.m_sweepAux);
    for (auto s :
         {&CDataFileRec::m_strTechAbbrev, &CDataFileRec::m_strTechName, &CDataFileRec::m_strHeader,
          &CDataFileRec::m_strNote, &CDataFileRec::m_strText1, &CDataFileRec::m_strText2, &CDataFileRec::m_strText3,
          &CDataFileRec::m_strText4, &CDataFileRec::m_strRefElectrode, &CDataFileRec::m_strText5})
        EXPECT_EQ(a.*s, b.*s);
    EXPECT_EQ(a.m_strListA, b.m_strListA);
    EXPECT_EQ(a.m_strListB, b.m_strListB);
    EXPECT_EQ(a.m_nRows, b.m_nRows);
    for (int r = 0; r < a.m_nRows; ++r) {
        EXPECT_EQ(a.m_rowA[r], b.m_rowA[r]);
        EXPECT_EQ(a.m_rowB[r], b.m_rowB[r]);
        EXPECT_EQ(a.m_rowC[r], b.m_rowC[r]);
        EXPECT_EQ(a.m_rowD[r], b.m_rowD[r]);
        EXPECT_EQ(a.m_rowText[r], b.m_rowText[r]);
    }
    EXPECT_EQ(a.m_mechArea, b.m_mechArea);
    EXPECT_EQ(a.m_nWidth1, b.m_nWidth1);
    EXPECT_EQ(a.m_nWidth2, b.m_nWidth2);
}

TEST_F(DataFileTest, DefaultRecordReadsBackFieldByField)
{
    CDataFileRec a(1024);
    Write(a);
    CDataFileRec b(1024);
    ASSERT_EQ(Read(b, a.m_file.bytes), 1);
    ExpectSameStoredFields(a, b);
    EXPECT_EQ(b.m_strTechAbbrev, "CV");
    EXPECT_EQ(b.m_strTechName, "Cyclic Voltammetry");
    EXPECT_EQ(b.m_hdr[5], 28);
}

TEST_F(DataFileTest, FilledRecordsReadBackFieldByField)
{
    // A simulated CV with stored X and a second curve, texts of both forms, labels, lists
    // and the mechanism; then an impedance fit with its circuit.
    CDataFileRec a(1024);
    for (int k = 0; k < kDataOptCount; ++k) a.m_opt[k] = (k * 7) % 3 == 0;
    a.m_opt[23] = a.m_opt[24] = a.m_opt[19] = 0;
    a.m_opt[61] = 1;
    a.m_opt[36] = 1;
    a.m_opt[4] = 1;
    a.m_opt[37] = 1;
    a.m_opt[26] = a.m_opt[87] = 0;
    for (int k = 0; k < kDataHdrCount; ++k) a.m_hdr[k] = 100 + k;
    a.m_hdr[0] = 0;
    a.m_hdr[1] = 0;
    a.m_hdr[38] = 7;
    a.m_hdr[39] = 0;
    a.m_hdr[77] = 1;
    for (int k = 0; k < kDataParCount; ++k) a.m_par[k] = 0.5f + float(k);
    a.m_par[15] = 1e-5f;
    a.m_par[16] = 1e-7f;
    a.m_par[87] = 3;
    for (int k = 0; k < 20; ++k) a.m_stepE[k] = -0.1f * float(k);
    a.m_segEnd[3] = 44;
    a.m_sweepAux[5] = 0.25f;
    a.m_strHeader = "Ω·cm run";
    a.m_strNote = "µA";
    a.m_strText5 = "SN 1234";
    a.m_strListA = {"a.bin", "b.bin"};
    a.m_strListB = {"ü.bin"};
    a.m_nRows = 2;
    a.m_rowA[1] = 1.5f;
    a.m_rowD[0] = -2;
    a.m_rowText[0] = "peak";
    a.m_rowText[1] = "";
    a.m_mechTemp = 30;
    a.m_mechArea = 0.07f;
    a.m_mechE0[13] = -0.4f;
    a.m_mechSpecies = {'A', 0, 'B', 0};
    a.m_strMechanism = "A + e = B";
    for (int i = 0; i < 14; ++i) {
        a.m_pDataX[i] = float(i) * 0.01f;
        a.m_pDataY[i] = float(i) * 1e-6f;
    }
    Write(a);

    CDataFileRec b(1024);
    ASSERT_EQ(Read(b, a.m_file.bytes), 1);
    ExpectSameStoredFields(a, b);
    EXPECT_EQ(b.m_strHeader, "Ω·cm run");
    EXPECT_EQ(b.m_strListA, (std::vector<std::string>{"a.bin", "b.bin"}));
    EXPECT_EQ(b.m_mechTemp, 30);
    EXPECT_EQ(b.m_mechE0[13], -0.4f);
    EXPECT_EQ(b.m_mechSpecies, a.m_mechSpecies);
    EXPECT_EQ(b.m_strMechanism, "A + e = B");
    for (int i = 0; i < 14; ++i) {
        EXPECT_EQ(b.m_pDataX[i], a.m_pDataX[i]);
        EXPECT_EQ(b.m_pDataY[i], a.m_pDataY[i]);
    }

    CDataFileRec c(1024);
    c.m_hdr[0] = 14;
    c.m_opt[5] = 1;
    c.m_hdr[38] = 3;
    c.m_nWires = 2;
    c.m_wires[2].pointCount = 3;
    c.m_wires[2].points[5] = 77;
    c.m_nElementWord = 4;
    c.m_elements[3].type = 4;
    c.m_elements[3].name = {'C', 'P', 'E', '1'};
    c.m_elements[3].param[4] = 0.9f;
    c.m_elements[4].right[19] = 2;
    for (int i = 0; i < 12; ++i) c.m_pDataY[i] = float(i);
    Write(c);
    CDataFileRec d(1024);
    ASSERT_EQ(Read(d, c.m_file.bytes), 1);
    EXPECT_EQ(d.m_nElementFormat, 1);
    EXPECT_EQ(d.m_nElementWord, 4);
    EXPECT_EQ(d.m_nWires, 2);
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(d.m_elements[k], c.m_elements[k]) << k;
    EXPECT_EQ(d.m_wires[2], c.m_wires[2]);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(d.m_pDataY[i], float(i));
    EXPECT_TRUE(host_.MessageBoxes().empty());
}

// ------------------------------------------------------------------------------------
// Counted strings

TEST_F(DataFileTest, CountedStringsAreStoredByteForByte)
{
    struct Case {
        std::string text;
        std::string stored; // count and bytes
    };
    const std::string long4095(4095, 'x');
    const Case cases[] = {
        {"CV", std::string("\x02\0\0\0CV", 6)},
        {"µA", std::string("\x02\0\0\0\xB5"
                           "A",
                           6)},
        {"Ω·cm", std::string("\x0A\0\0\0\0\0\xA9\x03\xB7\0c\0m\0", 14)},
        {"", std::string("\0\0\0\0", 4)},
        {long4095, std::string("\xFF\x0F\0\0", 4) + long4095},
    };
    for (const Case& c : cases) {
        CDataFileRec rec(16);
        rec.m_strHeader = c.text;
        const std::string bytes = Write(rec);
        // The header follows id and version, "CV" and "Cyclic Voltammetry".
        EXPECT_EQ(Hex(bytes.substr(32, c.stored.size())), Hex(c.stored)) << c.text.size();
        CDataFileRec back(16);
        back.m_strHeader = "kept";
        if (c.text.empty()) {
            // A wide form too short for its marker reads as an empty text.
            std::string odd = bytes;
            odd.replace(32, 4, std::string("\x01\0\0\0\0", 5));
            CDataFileRec one(16);
            ASSERT_EQ(Read(one, odd), 1);
            EXPECT_EQ(one.m_strHeader, "");
        }
        ASSERT_EQ(Read(back, bytes), 1);
        if (c.text.empty()) EXPECT_EQ(back.m_strHeader, "kept"); // empty keeps the old text
        else EXPECT_EQ(back.m_strHeader, c.text);
    }
    // Longer than the format allows: never cut, the record is not written.
    CDataFileRec tooLong(16);
    tooLong.m_strHeader = std::string(5000, 'y');
    tooLong.m_bLoading = 0;
    tooLong.m_hdr[4] = DATA_FILE_ID;
    EXPECT_EQ(tooLong.TransferFile(), 0);
    EXPECT_TRUE(tooLong.m_file.bytes.empty());
}

TEST_F(DataFileTest, StringArraysAppendAndTextLinesKeepTheCarriageReturn)
{
    CDataFileRec rec(16);
    rec.m_strListA = {"x"};
    Write(rec);
    CDataFileRec back(16);
    back.m_strListA = {"old"};
    ASSERT_EQ(Read(back, rec.m_file.bytes), 1);
    EXPECT_EQ(back.m_strListA, (std::vector<std::string>{"old", "x"}));

    CDataFileRec text(16);
    text.m_file.bytes = "abc\r\nlast";
    text.ReadTextLine();
    EXPECT_EQ(text.m_strLine, "abc\r");
    EXPECT_EQ(text.m_opt[87], 0);
    text.ReadTextLine();
    EXPECT_EQ(text.m_strLine, "last");
    EXPECT_EQ(text.m_opt[87], 1);
}

TEST_F(DataFileTest, FileErrorsShowTheirTexts)
{
    CDataFileRec::ShowFileError(6);
    CDataFileRec::ShowFileError(42);
    ASSERT_EQ(host_.MessageBoxes().size(), 2u);
    EXPECT_EQ(host_.MessageBoxes()[0].request.text,
              "This file was generated with a newer software version.\nPlease update your "
              "software.");
    EXPECT_EQ(host_.MessageBoxes()[0].request.caption, "Error");
    EXPECT_EQ(host_.MessageBoxes()[0].request.icon, platform::MbIcon::Warning);
    EXPECT_EQ(host_.MessageBoxes()[1].request.text, "");
    EXPECT_EQ(host_.Beeps(), 2);
}

// ------------------------------------------------------------------------------------
// Identification and old versions

TEST_F(DataFileTest, IdentificationRefusesOtherFilesAndNewerVersions)
{
    OldVersionBin f;
    f.fileId = 0x1234;
    CDataFileRec a(16);
    EXPECT_EQ(Read(a, f.Build()), 0);
    EXPECT_EQ(Messages(), std::vector<std::string>{kNotProper});

    f.fileId = 62080;
    f.version = 29;
    CDataFileRec b(16);
    EXPECT_EQ(Read(b, f.Build()), 0);
    EXPECT_EQ(b.m_hdr[5], 28);
    EXPECT_EQ(host_.LastMessageText(), "This file was generated with a newer software version.\nPlease update your "
                                       "software.");
}

TEST_F(DataFileTest, VersionOneFileWithComputedTriangularSweep)
{
    OldVersionBin f;
    f.version = 1;
    f.texts = {"CV", "Cyclic", "hdr", "note", "t1", "t3"};
    f.hdr[0] = 0;
    f.hdr[38] = 8;
    f.par[4] = 0.5f;
    f.par[5] = -0.5f;
    f.par[9] = 1;
    f.par[10] = 3;
    f.par[12] = 0.1f;
    f.par[15] = 1e-6f;
    for (int i = 0; i < 8; ++i) f.points.push_back(float(i));
    const std::string bytes = f.Build();

    CDataFileRec r(64);
    ASSERT_EQ(Read(r, bytes), 1);
    EXPECT_EQ(r.m_hdr[5], 1);
    EXPECT_EQ(r.m_nWidth1, 2);
    EXPECT_EQ(r.m_nWidth2, 2);
    EXPECT_EQ(r.m_strText3, "t3");
    EXPECT_EQ(r.m_strRefElectrode, "");
    EXPECT_EQ(r.m_opt[37], 1); // not stored: keeps its default
    EXPECT_EQ(r.m_hdr[19], 1); // conversions of version 1
    EXPECT_EQ(r.m_hdr[6], 1);
    EXPECT_EQ(r.m_hdr[17], 1);
    EXPECT_EQ(r.m_hdr[18], 3);
    EXPECT_EQ(r.m_hdr[21], 5); // 1e-6 A/V
    const float x[] = {0, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.4f, 0.3f};
    for (int i = 0; i < 8; ++i) {
        EXPECT_NEAR(r.m_pDataX[i], x[i], 1e-5) << i;
        EXPECT_EQ(r.m_pDataY[i], float(i));
    }

    // Saved again, the data go out in the current layout and read back the same.
    r.m_bLoading = 0;
    r.m_hdr[4] = DATA_FILE_ID;
    ASSERT_EQ(r.TransferFile(), 1);
    CDataFileRec again(64);
    ASSERT_EQ(Read(again, r.m_file.bytes), 1);
    EXPECT_EQ(again.m_hdr[5], 28);
    EXPECT_EQ(again.m_strText3, "t3");
    EXPECT_EQ(again.m_hdr[18], 3);
    for (int i = 0; i < 8; ++i) {
        EXPECT_NEAR(again.m_pDataX[i], x[i], 1e-5) << i;
        EXPECT_EQ(again.m_pDataY[i], float(i));
    }
}

TEST_F(DataFileTest, OldBulkElectrolysisFilesGetTheirChargeSummed)
{
    // Below version 28, and only for data sets longer than an eighth of the data length.
    for (int version : {27, 28}) {
        OldVersionBin f;
        f.version = version;
        f.hdr[0] = 12;
        f.hdr[38] = 9;
        f.par[12] = 0.5f;
        for (int i = 0; i < 9; ++i) {
            f.points.push_back(100);      // Y0 as stored
            f.points.push_back(float(i)); // Y1, the current
        }
        CDataFileRec r(64);
        ASSERT_EQ(Read(r, f.Build()), 1);
        EXPECT_EQ(r.m_pDataY[0], version == 27 ? 0.0f : 100.0f);
        EXPECT_EQ(r.m_pDataY[8], version == 27 ? 18.0f : 100.0f);
        EXPECT_EQ(r.m_pDataY[9 + 8], 8);
    }
}

TEST_F(DataFileTest, FirstVersionsConvertStepsAndLogCurrents)
{
    // Version 3, technique 4: two stored curves become one curve of both steps.
    OldVersionBin ca;
    ca.version = 3;
    ca.hdr[0] = 4;
    ca.hdr[38] = 120;
    ca.par[12] = 0.01f;
    for (int i = 0; i < 120; ++i) {
        ca.points.push_back(float(i));
        ca.points.push_back(float(1000 + i));
    }
    CDataFileRec r(1024);
    ASSERT_EQ(Read(r, ca.Build()), 1);
    EXPECT_EQ(r.m_hdr[38], 240);
    EXPECT_EQ(r.m_hdr[42], 120);
    EXPECT_EQ(r.m_par[10], 2);
    EXPECT_EQ(r.m_pDataY[0], 0);
    EXPECT_EQ(r.m_pDataY[120], 1000);
    EXPECT_NEAR(r.m_pDataX[0], 0.01, 1e-6);
    EXPECT_NEAR(r.m_pDataX[1], 0.02, 1e-6);

    // Version 2, technique 3: the stored logarithm becomes the current.
    OldVersionBin tafel;
    tafel.version = 2;
    tafel.hdr[0] = 3;
    tafel.hdr[38] = 2;
    tafel.points = {-6, -3};
    CDataFileRec t(16);
    ASSERT_EQ(Read(t, tafel.Build()), 1);
    EXPECT_NEAR(t.m_pDataY[0], 1e-6, 1e-12);
    EXPECT_NEAR(t.m_pDataY[1], 1e-3, 1e-9);
}

TEST_F(DataFileTest, WidthsFollowTheVersion)
{
    // Version 9: header words and counts in 2 bytes, read as unsigned; option words 2 bytes.
    OldVersionBin v9;
    v9.version = 9;
    v9.hdr[0] = 6;
    v9.hdr[2] = 40000;
    v9.hdr[38] = 2;
    v9.opt[0] = 1;
    v9.opt[60] = 1;
    v9.par[0] = 0.2f;
    v9.par[3] = -0.2f;
    v9.par[8] = 0.004f;
    v9.mechArea = 0;
    v9.points = {5, 6};
    CDataFileRec a(16);
    ASSERT_EQ(Read(a, v9.Build()), 1);
    EXPECT_EQ(a.m_nWidth1, 2);
    EXPECT_EQ(a.m_hdr[2], 40000);
    EXPECT_EQ(a.m_opt[0], 1);
    EXPECT_EQ(a.m_opt[60], 0);  // forced to 0 below version 13
    EXPECT_EQ(a.m_mechArea, 1); // raised from 0
    EXPECT_EQ(a.m_hdr[62], 12); // raised from 0
    EXPECT_NEAR(a.m_pDataX[0], 0.196, 1e-6);
    EXPECT_NEAR(a.m_pDataX[1], 0.192, 1e-6);

    // Version 12: header words 4 bytes, option words 2; the version-12 options are read.
    OldVersionBin v12;
    v12.version = 12;
    v12.hdr[0] = 11;
    v12.hdr[2] = -5;
    v12.opt[60] = 1;
    v12.opt[70] = 1;
    v12.par[83] = 2.5f;
    CDataFileRec b(16);
    ASSERT_EQ(Read(b, v12.Build()), 1);
    EXPECT_EQ(b.m_nWidth1, 4);
    EXPECT_EQ(b.m_nWidth2, 2);
    EXPECT_EQ(b.m_hdr[2], -5);
    EXPECT_EQ(b.m_opt[60], 0);
    EXPECT_EQ(b.m_opt[70], 1);
    EXPECT_EQ(b.m_par[83], 2.5f);

    // Version 13: both 4 bytes; opt 60 stands.
    OldVersionBin v13 = v12;
    v13.version = 13;
    v13.opt[60] = 70000;
    CDataFileRec c(16);
    ASSERT_EQ(Read(c, v13.Build()), 1);
    EXPECT_EQ(c.m_nWidth2, 4);
    EXPECT_EQ(c.m_opt[60], 70000);

    // Version 14 (a technique-2 file older than 15 gets one segment).
    OldVersionBin v14;
    v14.version = 14;
    v14.hdr[0] = 2;
    v14.hdr[18] = 9;
    v14.par[10] = 5;
    v14.segEnd[11] = 321;
    CDataFileRec d(16);
    ASSERT_EQ(Read(d, v14.Build()), 1);
    EXPECT_EQ(d.m_segEnd[11], 321);
    EXPECT_EQ(d.m_hdr[18], 1);
    EXPECT_EQ(d.m_par[10], 1);
    EXPECT_EQ(d.m_par[11], 1);
}

TEST_F(DataFileTest, VersionNineteenRowsAndOptionDefaults)
{
    OldVersionBin f;
    f.version = 19;
    f.hdr[0] = 11;
    f.opt[37] = 0; // read as 1 below version 20
    f.hdr[77] = 2; // read as 0 below version 26
    f.rows = 2;
    f.rowValues = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    f.rowTexts = {"first", "se\xE7ond"};
    f.hdr[38] = 1;
    f.par[12] = 0.001f;
    f.points = {9};
    CDataFileRec r(16);
    ASSERT_EQ(Read(r, f.Build()), 1);
    EXPECT_EQ(r.m_opt[37], 1);
    EXPECT_EQ(r.m_hdr[77], 0);
    EXPECT_EQ(r.m_nRows, 2);
    EXPECT_EQ(r.m_rowB[0], 1);
    EXPECT_EQ(r.m_rowA[0], 2);
    EXPECT_EQ(r.m_rowD[1], 8);
    EXPECT_EQ(r.m_rowText[1], "seçond");
    EXPECT_EQ(r.m_pDataY[0], 9);
    EXPECT_NEAR(r.m_pDataX[0], 0.001, 1e-7); // time axis steps first
}

// The galvanostatic mode is the mode the run measured in: it reads as stored whatever model
// opens the file.
TEST_F(DataFileTest, GalvanostaticModeReadsAsStoredForEveryModel)
{
    OldVersionBin f;
    f.hdr[0] = 14;
    f.hdr[77] = 2;
    for (int model : {0, 12345, kModelNumberWk60, kModelNumberBp20}) {
        CDataFileRec r(16);
        ASSERT_EQ(Read(r, f.Build(), model), 1);
        EXPECT_EQ(r.m_hdr[77], 2) << model;
    }
}

// The sensitivity words hold what the technique's dialog lists: the sampling scheme's list
// position (10^-k A/V at position k) and the noise run's potential gain (0..3) come back as
// written, and a file read and written again is the same file. A noise file whose second word
// holds a sensitivity decade (as files written before did) reads as it did.
TEST_F(DataFileTest, SensitivityWordsKeepTheEncodingOfTheirTechnique)
{
    struct {
        int technique;
        int sens, sens2;
        float value, value2;
    } const cases[] = {
        {TECH_SMPL, 3, 5, 1e-3f, 1e-6f}, {TECH_SMPL, 0, 5, 1.0f, 1e-6f}, {TECH_SMPL, 12, 5, 1e-12f, 1e-6f},
        {TECH_ECN, 5, 2, 1e-6f, 1e-6f},  {TECH_ECN, 5, 0, 1e-6f, 1e-6f}, {TECH_ECN, 5, 5, 1e-6f, 1e-6f},
        {TECH_CV, 2, 5, 1e-3f, 1e-6f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.technique) + " " + std::to_string(c.sens) + " " + std::to_string(c.sens2));
        CDataFileRec w(16);
        w.m_hdr[0] = c.technique;
        w.m_hdr[21] = c.sens;
        w.m_hdr[22] = c.sens2;
        w.m_par[15] = c.value;
        w.m_par[16] = c.value2;
        const std::string bytes = Write(w);
        CDataFileRec r(16);
        ASSERT_EQ(Read(r, bytes), 1);
        EXPECT_EQ(r.m_hdr[21], c.sens);
        EXPECT_EQ(r.m_hdr[22], c.sens2);
        EXPECT_EQ(r.m_par[15], c.value);
        EXPECT_EQ(r.m_par[16], c.value2);
        EXPECT_EQ(Write(r), bytes);
    }
}

TEST_F(DataFileTest, TechniqueCheckRefusesUnofferedTechniques)
{
    OldVersionBin f;
    f.hdr[0] = 23;
    f.hdr[38] = 2;
    f.points = {1, 2};
    CDataFileRec r(16);
    EXPECT_EQ(Read(r, f.Build(), kModelNumberWk60), 1);
    EXPECT_EQ(r.m_hdr[0], 0);
    EXPECT_EQ(r.m_hdr[38], 0);
    EXPECT_EQ(host_.LastMessageText(), "This file belongs to a non-valid technique.\nData can not be read.");
    CDataFileRec unchecked(16);
    EXPECT_EQ(Read(unchecked, f.Build(), 0), 1);
    EXPECT_EQ(unchecked.m_hdr[0], 23);
    EXPECT_EQ(unchecked.m_hdr[38], 2);
}

TEST_F(DataFileTest, OldCircuitElementsAreConvertedAndWrittenInTheNewFormat)
{
    OldVersionBin f;
    f.hdr[0] = 14;
    f.opt[5] = 1;
    f.hdr[38] = 1;
    f.points.assign(8, 1.0f);
    ByteSink tail;
    tail.I(1, 4); // one wire
    ImpWireRecord wire;
    wire.from = -3;
    wire.to = 4;
    std::string w(ImpWireRecord::kStoredSize, '\0');
    wire.Store(reinterpret_cast<uint8_t*>(w.data()));
    tail.Raw(w);
    tail.I(3, 4); // three elements, format 0
    for (int k = 0; k < 3; ++k) {
        ImpElementRecordV0 old;
        old.name = {'R', '1', 0, 0, 0, 0, 0, 0, 0, 0, k == 2 ? 'T' : '\0'};
        old.type = k == 2 ? 5 : 1;
        old.x = 100 * k;
        old.param = {10.0f * float(k), 0.8f};
        old.extra = {7, 8};
        old.lower0 = 1;
        old.upper0 = 1e6f;
        old.leftCount = 1;
        old.left[0] = 1;
        std::string e(ImpElementRecordV0::kStoredSize, '\0');
        old.Store(reinterpret_cast<uint8_t*>(e.data()));
        tail.Raw(e);
    }
    f.tail = tail.bytes;

    CDataFileRec r(16);
    ASSERT_EQ(Read(r, f.Build()), 1);
    EXPECT_EQ(r.m_nElementFormat, 0);
    EXPECT_EQ(r.m_nElementWord, 3);
    EXPECT_EQ(r.m_wires[1].from, -3);
    const ImpElementRecord& resistor = r.m_elements[1];
    EXPECT_EQ(resistor.paramCount, 1);
    EXPECT_EQ(resistor.fixed[0], 0);
    EXPECT_EQ(resistor.freeCount, 1);
    EXPECT_EQ(resistor.fixed[4], 1);
    EXPECT_EQ(resistor.extra[1], 8);
    EXPECT_EQ(resistor.upper[0], 1e6f);
    const ImpElementRecord& cpe = r.m_elements[3];
    EXPECT_EQ(cpe.paramCount, 2);
    EXPECT_EQ(cpe.fixed[0], 1);
    EXPECT_EQ(cpe.freeCount, 0);
    EXPECT_EQ(cpe.lower[1], 0.5f);
    EXPECT_EQ(cpe.param[0], 20);
    EXPECT_EQ(cpe.param[1], 0.8f);
    EXPECT_EQ(cpe.x, 200);

    r.m_hdr[4] = DATA_FILE_ID;
    const std::string again = Write(r);
    CDataFileRec back(16);
    ASSERT_EQ(Read(back, again), 1);
    EXPECT_EQ(back.m_nElementFormat, 1);
    EXPECT_EQ(back.m_elements[3], cpe);
}

TEST_F(DataFileTest, FourierSpectraStoreTwoValuesPerPoint)
{
    for (int technique : {0, 8, 14, 43}) {
        OldVersionBin f;
        f.hdr[0] = technique;
        f.opt[23] = 1;
        f.opt[36] = 1;
        f.hdr[38] = 3;
        f.hdr[39] = 5;
        f.points = {1, 2, 3, 4, 5, 6};
        f.tail = "trailing";
        CDataFileRec r(64);
        ASSERT_EQ(Read(r, f.Build()), 1) << technique;
        EXPECT_EQ(r.m_pDataX[2], 5) << technique;
        EXPECT_EQ(r.m_pDataY[2], 6) << technique;
        EXPECT_EQ(r.m_file.Remaining(), 8u) << technique;
    }
}

// Fitted data of techniques 24 and 25 keep the fit as their second curve, and their file
// stores option 36 clear: written with the option set or clear, the bytes are the same.
TEST_F(DataFileTest, FittedProbeCurvesStoreTheSecondChannelWordClear)
{
    for (int technique : {24, 25}) {
        std::string bytes[2];
        for (int second : {0, 1}) {
            CDataFileRec r(64);
            r.m_hdr[0] = technique;
            r.m_hdr[38] = 3;
            r.m_opt[5] = 1; // a fitted curve
            r.m_opt[36] = second;
            for (int i = 0; i < 6; ++i) {
                r.m_pDataX[size_t(i)] = 0.5f * float(i + 1);
                r.m_pDataY[size_t(i)] = 10.0f + float(i);
            }
            bytes[second] = Write(r);
        }
        EXPECT_FALSE(bytes[0].empty()) << technique;
        EXPECT_EQ(bytes[1], bytes[0]) << technique;
    }
}

TEST_F(DataFileTest, ExtraPointsFollowTheFirstCurve)
{
    OldVersionBin f;
    f.hdr[0] = 43;
    f.hdr[38] = 2;
    f.hdr[39] = 2;
    f.par[12] = 1;
    f.par[13] = 0.5f;
    f.points = {1, 2, 3, 4, 5, 6, /* extra */ 7, 8, 9, 10, 11, 12};
    CDataFileRec r(16);
    ASSERT_EQ(Read(r, f.Build()), 1);
    EXPECT_EQ(r.m_pDataY[2], 8);
    EXPECT_EQ(r.m_pDataW[3], 12);
    EXPECT_EQ(r.m_pDataX[0], 1);
    EXPECT_EQ(r.m_pDataX[2], 0.5f); // computed time of the extra points
    EXPECT_EQ(r.m_pDataX[3], 1.0f);
    EXPECT_EQ(r.m_file.Remaining(), 0u);
}

// A record made for reading does not zero its arrays first: whatever a file fills or leaves,
// every value of all four arrays ends as a zeroed record reads it, also when the file is
// refused or cannot be opened. The memory it gets is made dirty first, so that a value the
// read forgot would show.
TEST_F(DataFileTest, RecordsMadeForReadingEndAsZeroedRecordsRead)
{
    constexpr int32_t kLength = 1024;
    OldVersionBin extra; // technique 43: a curve and extra points behind it in X, Y and W
    extra.hdr[0] = 43;
    extra.hdr[38] = 2;
    extra.hdr[39] = 2;
    extra.par[12] = 1;
    extra.par[13] = 0.5f;
    extra.points = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    CDataFileRec cv(kLength); // two curves with stored X values
    cv.m_hdr[38] = 300;
    cv.m_opt[36] = 1;
    cv.m_opt[61] = 1;
    for (int32_t i = 0; i < 600; ++i) {
        cv.m_pDataX[size_t(i)] = 0.5f + float(i);
        cv.m_pDataY[size_t(i)] = -1.0f - float(i);
    }
    const std::string cvBytes = Write(cv);
    const struct {
        const char* name;
        std::string bytes;
        int ok;
    } cases[] = {
        {"extra points", extra.Build(), 1},
        {"two curves", cvBytes, 1},
        {"cut in the points", cvBytes.substr(0, cvBytes.size() - 100), 0},
        {"no data file", std::string("not a data file"), 0},
    };
    auto dirty = [] {
        std::vector<std::unique_ptr<float[]>> blocks;
        for (int k = 0; k < 8; ++k) {
            blocks.emplace_back(new float[kLength]);
            std::fill(blocks.back().get(), blocks.back().get() + kLength, 12345.0f);
        }
    };
    auto same = [](const CDataFileRec& a, const CDataFileRec& b) {
        for (const auto member :
             {&CDataFileRec::m_pDataX, &CDataFileRec::m_pDataY, &CDataFileRec::m_pDataZ, &CDataFileRec::m_pDataW})
            for (int32_t i = 0; i < kLength; ++i)
                if ((a.*member)[size_t(i)] != (b.*member)[size_t(i)]) return false;
        return true;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CDataFileRec zeroed(kLength);
        EXPECT_EQ(Read(zeroed, c.bytes), c.ok);
        dirty();
        CDataFileRec reading(kLength, CDataFileRec::ForReading{});
        EXPECT_EQ(Read(reading, c.bytes), c.ok);
        EXPECT_TRUE(same(reading, zeroed));
    }
    // A file that does not open: the arrays are zero.
    dirty();
    CDataFileRec missing(kLength, CDataFileRec::ForReading{});
    missing.m_bLoading = 1;
    missing.m_hdr[4] = DATA_FILE_ID;
    missing.m_strPath = (FreshTempDir() / "missing.bin").string();
    EXPECT_EQ(missing.OpenByName(), 0);
    EXPECT_TRUE(same(missing, CDataFileRec(kLength)));
}

using test::PageInMemory;

// File > Open after another decodes into the arrays the last open read into, which are in
// memory already; what the file before held never shows through: a shorter file, a file that
// does not read and one that does not open each leave the arrays as a zeroed record reads them.
TEST_F(DataFileTest, AnOpenAfterAnotherShowsNothingOfTheFileBefore)
{
    constexpr int32_t kLength = 1 << 16; // arrays of 256 KiB: mapped blocks of their own
    const std::filesystem::path dir = FreshTempDir();
    auto save = [&](const char* name, const std::string& bytes) {
        const std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    };
    CDataFileRec full(kLength); // two curves with stored X values over the whole length
    full.m_hdr[38] = kLength / 2;
    full.m_opt[36] = full.m_opt[61] = 1;
    for (int32_t i = 0; i < kLength; ++i) {
        full.m_pDataX[size_t(i)] = 1.0f + float(i);
        full.m_pDataY[size_t(i)] = -1.0f - float(i);
    }
    const std::string fullPath = save("full.bin", Write(full));
    CDataFileRec few(kLength); // three points of one curve
    few.m_hdr[38] = 3;
    for (int32_t i = 0; i < 3; ++i) few.m_pDataY[size_t(i)] = 5.0f;
    const std::string fewBytes = Write(few);
    const std::string fewPath = save("few.bin", fewBytes);
    const std::string missing = (dir / "missing.bin").string();

    auto open = [](CDataFileRec& rec, const std::string& path) {
        rec.m_bLoading = 1;
        rec.m_hdr[4] = DATA_FILE_ID;
        rec.m_strPath = path;
        return rec.OpenByName();
    };
    CDataFileRec zeroed(kLength);
    ASSERT_EQ(Read(zeroed, fewBytes), 1);
    const struct {
        const char* name;
        std::function<int(CDataFileRec&)> read;
        int ok;
        const CDataFileRec* as; // how the arrays end
    } cases[] = {
        {"a file of fewer points", [&](CDataFileRec& r) { return open(r, fewPath); }, 1, &zeroed},
        {"a file that does not open", [&](CDataFileRec& r) { return open(r, missing); }, 0, nullptr},
        {"one of several chosen files that does not open", [&](CDataFileRec& r) { return r.ReadNamedFile(missing); }, 0,
         nullptr},
        {"a file that is no data file", [&](CDataFileRec& r) { return Read(r, "not a data file"); }, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            CDataFileRec first(kLength, CDataFileRec::ForReading{});
            ASSERT_EQ(open(first, fullPath), 1);
            ASSERT_EQ(first.m_pDataY[size_t(kLength - 1)], -float(kLength));
        }
        host_.ClearRecords();
        CDataFileRec next(kLength, CDataFileRec::ForReading{});
        // The pages of the arrays are in memory before anything is read into them.
        for (const float* at : {next.m_pDataX.data(), next.m_pDataY.data() + kLength - 1})
            EXPECT_TRUE(PageInMemory(at)) << "the open before's arrays were not used again";
        EXPECT_EQ(c.read(next), c.ok);
        size_t wrong = 0;
        for (const auto member :
             {&CDataFileRec::m_pDataX, &CDataFileRec::m_pDataY, &CDataFileRec::m_pDataZ, &CDataFileRec::m_pDataW})
            for (int32_t i = 0; i < kLength; ++i)
                wrong += (next.*member)[size_t(i)] != (c.as ? (c.as->*member)[size_t(i)] : 0.0f);
        EXPECT_EQ(wrong, 0u);
    }
}

// A file read from disk a few bytes at a time, so that the window runs dry inside texts,
// counts, points and the sections after them, reads as the same bytes read whole: every
// field, the four arrays, the extra points, the cut and what follows it, the circuit, and
// the refusal of a file cut short.
TEST_F(DataFileTest, FilesReadInPiecesReadAsTheSameBytesReadWhole)
{
    constexpr int32_t kLength = 2048;
    CDataFileRec cv(kLength); // two curves with stored X, labels, lists and the mechanism
    cv.m_hdr[38] = 700;
    cv.m_opt[36] = cv.m_opt[61] = cv.m_opt[4] = 1;
    cv.m_strHeader = "Ω·cm run";
    cv.m_strNote = "note";
    cv.m_strListA = {"a.bin", "b.bin"};
    cv.m_nRows = 2;
    cv.m_rowText[0] = "peak";
    cv.m_strMechanism = "A + e = B";
    cv.m_mechTemp = 30;
    for (int32_t i = 0; i < 1400; ++i) {
        cv.m_pDataX[size_t(i)] = 0.5f + float(i);
        cv.m_pDataY[size_t(i)] = -1.0f - float(i);
    }
    const std::string cvBytes = Write(cv);

    OldVersionBin extra; // technique 43: a curve and extra points behind it in X, Y and W
    extra.hdr[0] = 43;
    extra.hdr[38] = 2;
    extra.hdr[39] = 2;
    extra.par[12] = 1;
    extra.par[13] = 0.5f;
    extra.points = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

    OldVersionBin cut; // more points than the length holds, the mechanism after them
    cut.opt[4] = 1;
    cut.hdr[38] = 3000;
    for (int i = 0; i < 3000; ++i) cut.points.push_back(float(i));
    ByteSink m;
    for (int k = 0; k < 14; ++k) m.I(k, 4);
    for (int k = 0; k < 4 + 14 * 3 + 10 * 2 + 20; ++k) m.F(0.25f * float(k));
    m.Raw(std::string(122, 'z'));
    m.Text("A + e = B", 4);
    cut.tail = m.bytes;

    CDataFileRec imp(kLength); // an impedance fit with its circuit
    imp.m_hdr[0] = 14;
    imp.m_opt[5] = 1;
    imp.m_hdr[38] = 3;
    imp.m_nWires = 2;
    imp.m_wires[2].pointCount = 3;
    imp.m_wires[2].points[5] = 77;
    imp.m_nElementWord = 4;
    imp.m_elements[3].type = 4;
    imp.m_elements[3].param[4] = 0.9f;
    for (int i = 0; i < 12; ++i) imp.m_pDataY[size_t(i)] = float(i);
    const std::string impBytes = Write(imp);

    const struct {
        const char* name;
        std::string bytes;
    } files[] = {
        {"two curves and the mechanism", cvBytes},
        {"extra points", extra.Build()},
        {"cut, mechanism after the cut", cut.Build()},
        {"circuit", impBytes},
        {"cut short in the points", cvBytes.substr(0, cvBytes.size() / 2)},
    };
    const std::filesystem::path path = FreshTempDir() / "pieces.bin";
    for (const auto& f : files) {
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << f.bytes;
        }
        host_.ClearRecords();
        CDataFileRec whole(kLength);
        const int wholeResult = Read(whole, f.bytes);
        const std::vector<std::string> wholeMessages = Messages();
        for (const size_t chunk : {size_t(1), size_t(5), size_t(4096), CDataFileRec::kReadChunkBytes}) {
            SCOPED_TRACE(std::string(f.name) + ", " + std::to_string(chunk) + " bytes at a time");
            host_.ClearRecords();
            CDataFileRec pieces(kLength, CDataFileRec::ForReading{});
            pieces.m_bLoading = 1;
            pieces.m_hdr[4] = DATA_FILE_ID;
            ASSERT_TRUE(pieces.OpenForRead(path.string(), chunk));
            EXPECT_EQ(pieces.TransferFile(), wholeResult);
            EXPECT_EQ(Messages(), wholeMessages);
            ExpectSameStoredFields(whole, pieces);
            EXPECT_TRUE(whole.m_pDataX == pieces.m_pDataX);
            EXPECT_TRUE(whole.m_pDataY == pieces.m_pDataY);
            EXPECT_TRUE(whole.m_pDataZ == pieces.m_pDataZ);
            EXPECT_TRUE(whole.m_pDataW == pieces.m_pDataW);
            EXPECT_EQ(whole.m_extraX, pieces.m_extraX);
            EXPECT_EQ(whole.m_extraW, pieces.m_extraW);
            EXPECT_EQ(whole.m_mechWord, pieces.m_mechWord);
            EXPECT_EQ(whole.m_mechTemp, pieces.m_mechTemp);
            EXPECT_EQ(whole.m_mechE0, pieces.m_mechE0);
            EXPECT_EQ(whole.m_strMechanism, pieces.m_strMechanism);
            EXPECT_EQ(whole.m_nWires, pieces.m_nWires);
            EXPECT_EQ(whole.m_wires[2], pieces.m_wires[2]);
            EXPECT_EQ(whole.m_elements[3], pieces.m_elements[3]);
        }
    }
    // The cases show what they claim.
    CDataFileRec check(kLength);
    ASSERT_EQ(Read(check, cut.Build()), 1);
    EXPECT_EQ(check.m_hdr[38], kLength - 1);
    EXPECT_EQ(check.m_strMechanism, "A + e = B");
    ASSERT_EQ(Read(check, cvBytes.substr(0, cvBytes.size() / 2)), 0);
}

// Zeroing a range of a data array: exactly that range, however it lies on the memory pages,
// and the values around it stay.
TEST_F(DataFileTest, ZeroFloatsZeroesExactlyItsRange)
{
    constexpr size_t kSize = size_t(1) << 20; // 4 MB: whole pages inside the larger ranges
    const struct {
        size_t from, count;
    } ranges[] = {{0, 0}, {3, 1}, {1, 100}, {0, kSize}, {7, 40000}, {1021, 300001}, {kSize - 65537, 65537}};
    ZeroedFloatArray v(kSize);
    for (const auto& r : ranges) {
        SCOPED_TRACE(std::to_string(r.from) + " + " + std::to_string(r.count));
        for (size_t i = 0; i < kSize; ++i) v[i] = float(i % 1000) + 1.0f;
        ZeroFloats(v.data() + r.from, r.count);
        size_t wrong = 0;
        for (size_t i = 0; i < kSize; ++i) {
            const bool inside = i >= r.from && i < r.from + r.count;
            if (v[i] != (inside ? 0.0f : float(i % 1000) + 1.0f)) ++wrong;
        }
        EXPECT_EQ(wrong, 0u);
    }
}

// ------------------------------------------------------------------------------------
// The cut to the data length

TEST_F(DataFileTest, LongDataSetsAreCutWithTheWarning)
{
    struct Case {
        int32_t points;
        int32_t kept;
        const char* asked;
    };
    const Case cases[] = {{100000, 87380, "768K."}, {520000, 87380, "1536K."}};
    for (const Case& c : cases) {
        host_.ClearRecords();
        OldVersionBin f;
        f.hdr[0] = 8; // three curves
        f.hdr[38] = c.points;
        f.points.resize(size_t(c.points) * 3);
        for (size_t i = 0; i < f.points.size(); ++i) f.points[i] = float(i % 3);
        CDataFileRec r(262144);
        ASSERT_EQ(Read(r, f.Build()), 1);
        EXPECT_EQ(r.m_hdr[38], c.kept);
        EXPECT_EQ(r.m_pDataY[c.kept - 1], 0);
        EXPECT_EQ(r.m_pDataY[c.kept], 1); // curve 1 starts at the new point count
        EXPECT_EQ(r.m_pDataY[3 * c.kept - 1], 2);
        ASSERT_EQ(host_.MessageBoxes().size(), 1u);
        EXPECT_EQ(host_.MessageBoxes()[0].request.caption, "Warning");
        EXPECT_EQ(host_.LastMessageText(),
                  std::string("Data was acquired with greater data length than the current "
                              "setting. The current data length setting is 256K.\nMaximum data "
                              "point can not exceed the current data length.\nThe excess amount "
                              "of data points will be truncated.\nIn order to read all data "
                              "points, the data length should be ") +
                      c.asked);
    }
}

TEST_F(DataFileTest, SectionsAfterACutAreReadFromTheirOwnOffset)
{
    OldVersionBin f;
    f.hdr[0] = 0;
    f.opt[4] = 1; // simulated: the mechanism follows the points
    f.hdr[38] = 3000;
    f.points.assign(3000, 1.0f);
    ByteSink m;
    m.I(3, 4);
    m.I(4, 4);
    for (int k = 0; k < 4; ++k) m.I(0, 4);
    for (int k = 0; k < 8; ++k) m.I(k, 4);
    m.F(41); // temperature
    m.F(2);  // area
    m.F(0);
    m.F(0);
    for (int k = 0; k < 14 * 3 + 10 * 2 + 20; ++k) m.F(0.25f);
    m.Raw(std::string(122, 'z'));
    m.Text("A + e = B", 4);
    f.tail = m.bytes;
    CDataFileRec r(2048);
    ASSERT_EQ(Read(r, f.Build()), 1);
    EXPECT_EQ(r.m_hdr[38], 2047);
    EXPECT_EQ(r.m_mechWord[0], 3);
    EXPECT_EQ(r.m_mechTemp, 41);
    EXPECT_EQ(r.m_mechArea, 2);
    EXPECT_EQ(r.m_strMechanism, "A + e = B");
    EXPECT_NE(host_.LastMessageText().find("setting is 2K."), std::string::npos);
    EXPECT_NE(host_.LastMessageText().find("should be 4K."), std::string::npos);
}

// ------------------------------------------------------------------------------------
// Damaged files

TEST_F(DataFileTest, EveryTruncationIsRefusedAsNotAProperDataFile)
{
    CDataFileRec a(64);
    a.m_hdr[0] = 0;
    a.m_opt[4] = 1;
    a.m_hdr[38] = 4;
    a.m_nRows = 1;
    a.m_rowText[0] = "label";
    a.m_strListA = {"x.bin"};
    const std::string full = Write(a);
    for (size_t len = 0; len < full.size(); ++len) {
        host_.ClearRecords();
        CDataFileRec r(64);
        ASSERT_EQ(Read(r, full.substr(0, len)), 0) << len;
        EXPECT_EQ(r.m_hdr[38], 0) << len;
        ASSERT_EQ(Messages(), std::vector<std::string>{kNotProper}) << len;
    }
}

TEST_F(DataFileTest, CountsBeyondTheRecordAreRefused)
{
    auto expectRefused = [&](const std::string& bytes, const char* what) {
        host_.ClearRecords();
        CDataFileRec r(64);
        EXPECT_EQ(Read(r, bytes), 0) << what;
        EXPECT_EQ(Messages(), std::vector<std::string>{kNotProper}) << what;
    };

    OldVersionBin base;
    base.hdr[0] = 11;

    { // a string count above its buffer
        std::string b = base.Build();
        b.replace(4, 4, std::string("\xFF\x20\0\0", 4));
        b += std::string(9000, 'a');
        expectRefused(b, "string count");
    }
    { // a reserved block above 4,096 bytes
        OldVersionBin f = base;
        f.texts[0] = "";
        std::string b = f.Build();
        const size_t firstBlock = 4 + 4 * 10 + std::string("Cyclic Voltammetry").size();
        b.replace(firstBlock, 4, std::string("\x01\x10\0\0", 4));
        b.insert(firstBlock + 4, std::string(4097, 'r'));
        expectRefused(b, "reserved block");
    }
    { // 51 rows
        OldVersionBin f = base;
        f.rows = 51;
        expectRefused(f.Build(), "rows");
    }
    { // negative points
        OldVersionBin f = base;
        f.hdr[38] = -1;
        expectRefused(f.Build(), "points");
    }
    { // more points announced than stored
        OldVersionBin f = base;
        f.hdr[38] = 10;
        f.points.assign(9, 0.0f);
        expectRefused(f.Build(), "short points");
    }
    auto circuit = [&](int32_t wires, int32_t elementWord) {
        OldVersionBin f = base;
        f.hdr[0] = 14;
        f.opt[4] = 1;
        ByteSink t;
        t.I(wires, 4);
        if (wires >= 0 && wires <= 41) t.Raw(std::string(size_t(wires) * 180, '\0'));
        t.I(elementWord, 4);
        t.Raw(std::string(21 * 276, '\0'));
        f.tail = t.bytes;
        return f.Build();
    };
    expectRefused(circuit(41, 1002), "41 wires");
    expectRefused(circuit(-1, 1002), "negative wires");
    expectRefused(circuit(0, 1021), "21 elements");
    expectRefused(circuit(0, -1), "negative element word");
    {
        CDataFileRec ok(64);
        EXPECT_EQ(Read(ok, circuit(40, 1020)), 1);
        EXPECT_EQ(ok.m_nElementWord, 20);
        EXPECT_EQ(ok.m_nWires, 40);
    }
}

TEST_F(DataFileTest, ExtraPointsBeyondTheDataLengthAreCut)
{
    OldVersionBin f;
    f.hdr[0] = 39;
    f.hdr[38] = 10;
    f.hdr[39] = 10;
    f.points.assign(20, 3.0f);
    f.tail = "end";
    CDataFileRec r(16);
    ASSERT_EQ(Read(r, f.Build()), 1);
    EXPECT_EQ(r.m_hdr[38], 10);
    EXPECT_EQ(r.m_hdr[39], 6);
    EXPECT_EQ(r.m_file.Remaining(), 3u);
    EXPECT_EQ(host_.MessageBoxes().size(), 1u);
}

// A ".bin" save keeps the permissions of the file it replaces (a private 0600 file stays
// private), and a new file gets those the umask gives any new file.
TEST_F(DataFileTest, SaveKeepsTheReplacedFilesPermissions)
{
    testing::ExpectSaveKeepsModes(
        FreshTempDir(),
        [](const std::string& path) {
            CDataFileRec r(64);
            r.m_hdr[4] = DATA_FILE_ID;
            r.m_hdr[38] = 3;
            return r.SaveByName(path) == 1;
        },
        ".bin");
    EXPECT_TRUE(host_.MessageBoxes().empty());
}

TEST_F(DataFileTest, WriterRefusesRecordsThatBreakTheirCounts)
{
    const auto dir = FreshTempDir();
    const auto path = dir / "old.bin";
    {
        std::ofstream(path, std::ios::binary) << "previous";
    }
    auto refused = [&](auto change) {
        host_.ClearRecords();
        CDataFileRec r(64);
        r.m_hdr[4] = DATA_FILE_ID;
        change(r);
        EXPECT_EQ(r.SaveByName(path.string()), 0);
        EXPECT_EQ(ReadAll(path), "previous");
        EXPECT_FALSE(host_.MessageBoxes().empty());
    };
    refused([](CDataFileRec& r) { r.m_hdr[38] = 65; });
    refused([](CDataFileRec& r) {
        r.m_hdr[0] = 8;
        r.m_hdr[38] = 22;
    }); // 3 x 22 > 64
    refused([](CDataFileRec& r) { r.m_hdr[38] = -1; });
    refused([](CDataFileRec& r) { r.m_nRows = 51; });
    refused([](CDataFileRec& r) {
        r.m_hdr[0] = 43;
        r.m_hdr[38] = 30;
        r.m_hdr[39] = 40;
    });
    refused([](CDataFileRec& r) {
        r.m_hdr[0] = 14;
        r.m_opt[5] = 1;
        r.m_nWires = 41;
    });

    // A folder that cannot be written leaves nothing behind either.
    CDataFileRec ok(64);
    ok.m_hdr[4] = DATA_FILE_ID;
    EXPECT_EQ(ok.SaveByName((dir / "missing" / "x.bin").string()), 0);
    EXPECT_EQ(host_.LastMessageText(), "Can not open file for write.\nFile: " + (dir / "missing" / "x.bin").string() +
                                           "\nNo such file or directory");

    EXPECT_EQ(ok.SaveByName(path.string()), 1);
    CDataFileRec back(64);
    back.m_strPath = path.string();
    back.m_bLoading = 1;
    back.m_hdr[4] = DATA_FILE_ID;
    EXPECT_EQ(back.OpenByName(), 1) << host_.LastMessageText();
    EXPECT_EQ(back.m_strFolder, dir.string());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()),
              1); // no temporary file left over
}

// ------------------------------------------------------------------------------------
// Computed X values

TEST_F(DataFileTest, ComputedXValuesPerTechnique)
{
    struct Case {
        int technique;
        std::function<void(OldVersionBin&)> set;
        std::vector<float> x;
    };
    const Case cases[] = {
        {4, [](OldVersionBin& f) { f.par[12] = 0.01f; }, {0.01f, 0.02f, 0.03f}},
        {6,
         [](OldVersionBin& f) {
             f.par[0] = 0.2f;
             f.par[3] = -0.2f;
             f.par[8] = 0.004f;
         },
         {0.196f, 0.192f, 0.188f}},
        {40, [](OldVersionBin& f) { f.par[28] = 0.5f; }, {0.5f, 1.0f, 1.5f}},
        {19,
         [](OldVersionBin& f) {
             f.par[8] = 0.1f;
             f.stepE[2] = 1;
             f.par[3] = 0;
         },
         {0.9f, 0.8f, 0.7f}},
        {27,
         [](OldVersionBin& f) {
             f.segEnd = {1, 2, 99};
             f.sweepFrom[0] = 1;
             f.sweepTo[0] = 0;
             f.sweepFrom[1] = 5;
             f.sweepTo[1] = 6;
             f.par[12] = 0.1f;
             f.par[27] = 2;
         },
         {0.9f, 2, 5.1f}},
        {39,
         [](OldVersionBin& f) {
             f.sweepFrom[0] = 0;
             f.sweepTo[0] = 0.1f;
             f.par[14] = 0.05f;
         },
         {0, 0.05f, 0.1f}},
    };
    for (const Case& c : cases) {
        OldVersionBin f;
        f.hdr[0] = c.technique;
        f.hdr[38] = 3;
        c.set(f);
        CDataFileRec probe(64);
        probe.m_hdr[0] = c.technique;
        int32_t m;
        const auto slots = DataPointLayout(probe, m);
        f.points.assign(3 * slots.size(), 0.0f);
        CDataFileRec r(64);
        ASSERT_EQ(Read(r, f.Build()), 1) << c.technique;
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(r.m_pDataX[i], c.x[i], 1e-5) << c.technique;
    }
}

// A long time axis and the hold times of a CP file: each point lies its count of intervals from
// the start, however many there are (added up in single precision, the 256,000th of 1 ms
// steps would lie at 256.85 s).
TEST_F(DataFileTest, ComputedTimesAreTheirCountOfIntervals)
{
    const int n = 256000, holds = 3000;
    OldVersionBin f;
    f.hdr[0] = 15;
    f.hdr[38] = n;
    f.hdr[39] = holds;
    f.par[12] = 0.001f;
    f.par[13] = 0.01f;
    f.points.assign(size_t(n + holds), 0.0f);
    CDataFileRec r(n + holds);
    ASSERT_EQ(Read(r, f.Build()), 1);
    for (int i = 0; i < n; i += 4999) EXPECT_FLOAT_EQ(r.m_pDataX[i], float(double(i + 1) * 0.001)) << i;
    EXPECT_FLOAT_EQ(r.m_pDataX[n - 1], 256.0f);
    // The hold times: kept apart, or behind the points.
    const float* hold = r.m_extraX.empty() ? r.m_pDataX.data() + n : r.m_extraX.data();
    ASSERT_TRUE(r.m_extraX.empty() || r.m_extraX.size() == size_t(holds));
    EXPECT_FLOAT_EQ(hold[0], 0.01f);
    EXPECT_FLOAT_EQ(hold[holds - 1], 30.0f);
}

// A cyclic sweep of many small steps: every potential where the triangle of its count of
// steps puts it (added up in single precision, the tenth segment of 0.1 mV steps lay half a
// millivolt off).
TEST_F(DataFileTest, ASweepOfManySmallStepsKeepsItsPotentials)
{
    const int n = 100000; // ten segments of 10,000 steps between 0 and 1 V
    OldVersionBin f;
    f.hdr[0] = 0;
    f.hdr[38] = n;
    f.par[0] = 0.0f;     // Init E
    f.par[4] = 1.0f;     // High E
    f.par[5] = 0.0f;     // Low E
    f.par[9] = 1.0f;     // Init P/N: rising
    f.par[12] = 0.0001f; // Sample Interval (V)
    f.points.assign(size_t(n), 0.0f);
    CDataFileRec r(n);
    ASSERT_EQ(Read(r, f.Build()), 1);
    for (int i = 0; i < n; i += 777) {
        const double travelled = double(i) * double(0.0001f);
        const double inCycle = std::fmod(travelled, 2.0);
        const double expected = inCycle <= 1.0 ? inCycle : 2.0 - inCycle;
        EXPECT_NEAR(r.m_pDataX[i], expected, 1e-6) << i;
    }
}

// ------------------------------------------------------------------------------------
// Compact X-Y layout

TEST_F(DataFileTest, CompactXyLayout)
{
    ByteSink s;
    s.U(0xF280, 2);
    s.U(9, 2);
    s.I(3, 2);
    for (int i = 0; i < 3; ++i) {
        s.F(float(i));
        s.F(float(10 * i));
    }
    for (const char* t : {"skip", "one", "two", "three", "four", "header", "note"}) s.Text(t, 2);
    CDataFileRec r(16);
    r.m_bLoading = 1;
    r.m_opt[37] = 0;
    r.m_file.bytes = s.bytes;
    ASSERT_EQ(r.TransferXYFile(), 1);
    EXPECT_EQ(r.m_hdr[38], 3);
    EXPECT_EQ(r.m_pDataY[2], 20);
    EXPECT_EQ(r.m_strText1, "one");
    EXPECT_EQ(r.m_strText4, "four");
    EXPECT_EQ(r.m_strHeader, "header");
    EXPECT_EQ(r.m_strNote, "note");

    auto refused = [&](std::string bytes, const char* message) {
        host_.ClearRecords();
        CDataFileRec x(16);
        x.m_bLoading = 1;
        x.m_file.bytes = std::move(bytes);
        EXPECT_EQ(x.TransferXYFile(), 0);
        EXPECT_EQ(host_.LastMessageText(), message);
    };
    // The first word is read and not compared: a file with another one reads the same.
    std::string otherId = s.bytes;
    otherId[0] = 0x00;
    otherId[1] = 0x12;
    {
        CDataFileRec x(16);
        x.m_bLoading = 1;
        x.m_file.bytes = otherId;
        EXPECT_EQ(x.TransferXYFile(), 1);
        EXPECT_EQ(x.m_hdr[38], 3);
        EXPECT_EQ(x.m_strNote, "note");
    }
    std::string tooMany = s.bytes;
    tooMany[4] = 0x01; // 1025 pairs: more than an X-Y file holds
    tooMany[5] = 0x04;
    refused(tooMany, "Not a proper data file.");
    refused(s.bytes.substr(0, s.bytes.size() - 1), "Not a proper data file.");
    ByteSink negative;
    negative.U(0, 2);
    negative.U(28, 2);
    negative.I(-1, 4);
    refused(negative.bytes, "Not a proper data file.");
}

// ------------------------------------------------------------------------------------
// Seed corpus of the fuzz target: a few small files of the kinds above. Set
// QRX_WRITE_BIN_CORPUS to a folder to refresh the checked-in seeds.

TEST_F(DataFileTest, WritesSeedFiles)
{
    const char* target = std::getenv("QRX_WRITE_BIN_CORPUS");
    const std::filesystem::path dir = target && *target ? target : FreshTempDir();
    std::filesystem::create_directories(dir);
    auto save = [&](const char* name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        CDataFileRec r(64);
        EXPECT_EQ(Read(r, bytes), 1) << name;
    };

    CDataFileRec cv(64);
    cv.m_opt[4] = 1;
    cv.m_opt[36] = 1;
    cv.m_hdr[38] = 4;
    cv.m_nRows = 1;
    cv.m_strHeader = "Ω";
    cv.m_strMechanism = "A + e = B";
    save("cv_sim_v28.bin", Write(cv));

    CDataFileRec imp(64);
    imp.m_hdr[0] = 14;
    imp.m_opt[5] = 1;
    imp.m_hdr[38] = 2;
    imp.m_nWires = 1;
    save("imp_fit_v28.bin", Write(imp));

    // Extra points beside a second curve.
    CDataFileRec cp(64);
    cp.m_hdr[0] = 15;
    cp.m_opt[36] = 1;
    cp.m_opt[55] = 1;
    cp.m_hdr[38] = 3;
    cp.m_hdr[39] = 2;
    cp.m_extraY = {1, 2};
    save("cp_extra_v28.bin", Write(cp));

    // Damaged and compact files: the reader must refuse or read them without harm.
    const std::string full = cv.m_file.bytes;
    std::ofstream(dir / "cv_truncated.bin", std::ios::binary) << full.substr(0, full.size() / 2);
    ByteSink xy;
    xy.U(0, 2);
    xy.U(9, 2);
    xy.I(2, 2);
    for (float v : {0.1f, 1e-6f, 0.2f, 2e-6f}) xy.F(v);
    for (int k = 0; k < 7; ++k) xy.Text("t", 2);
    std::ofstream(dir / "compact_v9.xy", std::ios::binary) << xy.bytes;

    for (int version : {1, 9, 12, 19, 25}) {
        OldVersionBin f;
        f.version = version;
        f.hdr[0] = version == 25 ? 43 : 4;
        f.hdr[38] = 2;
        f.hdr[39] = 1;
        f.points.assign(version < 4 ? 8 : version == 25 ? 9 : 2, 1.0f);
        save(("old_v" + std::to_string(version) + ".bin").c_str(), f.Build());
    }
}

// Every byte the file window reads sits at the same place within a 4 KiB page of memory as
// within a page of the file, whatever was read, kept or skipped before it and however the
// allocator placed the buffer; and the bytes are the file's.
TEST(FileWindow, ReadsEachByteToItsPlaceInAPage)
{
    const std::filesystem::path path = FreshTempDir() / "window.bin";
    std::string file(3 * 1024 * 1024 + 123, '\0');
    for (size_t i = 0; i < file.size(); ++i) file[i] = char((i * 7 + i / 251) & 0xff);
    std::ofstream(path, std::ios::binary) << file;

    const struct {
        char op; // 'h': Have, 's': Skip
        size_t n;
    } steps[] = {{'h', 10},   {'s', 10},     {'h', 5000}, {'s', 4999}, {'h', 2 << 20}, {'s', 1 << 20},
                 {'h', 3000}, {'s', 600001}, {'h', 1},    {'h', 4096}, {'s', 4096},    {'h', 70000}};
    for (const size_t chunk : {size_t(1000), size_t(4096), CDataFileRec::kReadChunkBytes}) {
        SCOPED_TRACE(std::to_string(chunk) + " bytes a read");
        CDataFileRec rec(16, CDataFileRec::ForReading{});
        ASSERT_TRUE(rec.OpenForRead(path.string(), chunk));
        DataFileBuffer& w = rec.m_file;
        size_t offset = 0; // of the byte at w.pos
        for (const auto& step : steps) {
            SCOPED_TRACE(std::string(1, step.op) + " " + std::to_string(step.n) + " at " + std::to_string(offset));
            if (step.op == 's') {
                ASSERT_TRUE(w.Skip(step.n));
                offset += step.n;
                EXPECT_EQ(w.Remaining(), file.size() - offset);
                continue;
            }
            ASSERT_TRUE(w.Have(step.n));
            ASSERT_EQ(w.bytes.compare(w.pos, step.n, file, offset, step.n), 0);
            const auto at = reinterpret_cast<uintptr_t>(w.bytes.data() + w.pos);
            EXPECT_EQ((at - offset) % 4096, 0u);
            // The unused bytes before the position are no part of what remains.
            EXPECT_EQ(w.Remaining(), file.size() - offset);
        }
        const size_t rest = file.size() - offset;
        EXPECT_FALSE(w.Have(rest + 1));
        ASSERT_TRUE(w.Have(rest));
        EXPECT_EQ(w.bytes.compare(w.pos, rest, file, offset, rest), 0);
    }
}

// A file that got shorter after it was opened gives the bytes it still has and no more: the
// unused bytes that place the window's bytes in their pages are never taken for the file's.
TEST(FileWindow, AFileCutShortAfterItOpenedGivesOnlyWhatItHas)
{
    const std::filesystem::path path = FreshTempDir() / "shrinking.bin";
    std::string file(10000, '\0');
    for (size_t i = 0; i < file.size(); ++i) file[i] = char('a' + i % 26);
    std::ofstream(path, std::ios::binary) << file;
    CDataFileRec rec(16, CDataFileRec::ForReading{});
    ASSERT_TRUE(rec.OpenForRead(path.string(), 4096));
    DataFileBuffer& w = rec.m_file;
    ASSERT_TRUE(w.Have(10));
    std::filesystem::resize_file(path, 6000);
    // An odd offset: the window's next byte lies an odd number of bytes into its buffer.
    ASSERT_TRUE(w.Skip(5001));
    EXPECT_FALSE(w.Have(1000));
    EXPECT_EQ(w.Remaining(), 999u);
    ASSERT_TRUE(w.Have(999));
    EXPECT_EQ(w.bytes.compare(w.pos, 999, file, 5001, 999), 0);
    EXPECT_FALSE(w.Skip(1000));
}

} // namespace
} // namespace qrx
