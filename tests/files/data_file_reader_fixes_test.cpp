// The reader's handling of files whose contents the plain layout rules would misread:
// spectra of old charge files, data sets without points, unknown scan directions, extra
// points beside a second curve, announced but absent extra points, negative and unbounded
// counts, and the warning for cut extra points.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "files/bin_fixture.h"
#include "files/circuit_records.h"
#include "files/data_file_rec.h"
#include "platform/scripted/scripted_host.h"

namespace qrx {
namespace {

using test::ByteSink;
using test::OldVersionBin;

class ReaderFixes : public ::testing::Test {
protected:
    void SetUp() override { host_.Install(); }

    static int Read(CDataFileRec& rec, const std::string& bytes, int model = 0)
    {
        rec.m_bLoading = 1;
        rec.m_hdr[4] = DATA_FILE_ID;
        rec.m_hdr[1] = model;
        rec.m_file.bytes = bytes;
        rec.m_file.pos = 0;
        return rec.TransferFile();
    }
    static std::string Write(CDataFileRec& rec)
    {
        rec.m_bLoading = 0;
        rec.m_hdr[4] = DATA_FILE_ID;
        EXPECT_EQ(rec.TransferFile(), 1);
        return rec.m_file.bytes;
    }

    platform::ScriptedHost host_;
};

TEST_F(ReaderFixes, AnOldChargeFileHoldingASpectrumKeepsItsValues)
{
    // Technique 12 below version 28 with more than an eighth of the data length: a charge
    // file sums its current, a Fourier spectrum (opt 23) stores X and Y as they are.
    OldVersionBin f;
    f.version = 27;
    f.hdr[0] = 12;
    f.hdr[38] = 9;
    f.opt[23] = 1;
    f.par[12] = 0.5f;
    for (int i = 0; i < 9; ++i) {
        f.points.push_back(10.0f * float(i)); // X0: frequency
        f.points.push_back(float(i) + 0.25f); // Y0: magnitude
    }
    CDataFileRec r(64);
    ASSERT_EQ(Read(r, f.Build()), 1);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(r.m_pDataX[size_t(i)], 10.0f * float(i));
        EXPECT_EQ(r.m_pDataY[size_t(i)], float(i) + 0.25f);
    }
}

TEST_F(ReaderFixes, WithoutPointsTheOptionClearingAndExtraPointTimesStillApply)
{
    // Technique 4 clears opt 61 whatever the point count.
    OldVersionBin a;
    a.hdr[0] = 4;
    a.opt[61] = 1;
    CDataFileRec ra(64);
    ASSERT_EQ(Read(ra, a.Build()), 1);
    EXPECT_EQ(ra.m_opt[61], 0);

    // Technique 15 with three extra points and no main points: their times are t, 2t, 3t.
    OldVersionBin b;
    b.hdr[0] = 15;
    b.opt[55] = 1;
    b.hdr[39] = 3;
    b.par[13] = 0.25f;
    b.points = {1, 2, 3};
    CDataFileRec rb(64);
    ASSERT_EQ(Read(rb, b.Build()), 1);
    EXPECT_EQ(rb.m_hdr[39], 3);
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(rb.m_pDataY[size_t(j)], float(j + 1));
        EXPECT_EQ(rb.m_pDataX[size_t(j)], 0.25f * float(j + 1));
    }
}

TEST_F(ReaderFixes, TechniqueThirtyNineWithAnotherScanDirectionGetsTheCommonTimeAxis)
{
    // Header word 14: 0 sweep, 1 time (step T1), anything else the rule of the other
    // techniques: 0 plus the sample interval at every point.
    struct Case {
        int direction;
        float expected[3];
    };
    const Case cases[] = {
        {0, {0.2f, 0.3f, 0.4f}}, // sweep from 0.2 by 0.1 (par 14) up to 0.5
        {1, {2.0f, 4.0f, 6.0f}}, // step T1 = 2
        {2, {0.5f, 1.0f, 1.5f}}, // par 12 = 0.5
        {-1, {0.5f, 1.0f, 1.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction);
        OldVersionBin f;
        f.hdr[0] = 39;
        f.hdr[14] = c.direction;
        f.hdr[38] = 3;
        f.par[12] = 0.5f;
        f.par[14] = 0.1f;
        f.sweepFrom[0] = 0.2f;
        f.sweepTo[0] = 0.5f;
        f.stepT[0] = 2.0f;
        f.points = {7, 8, 9};
        CDataFileRec r(64);
        ASSERT_EQ(Read(r, f.Build()), 1);
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(r.m_pDataX[size_t(i)], c.expected[i]) << i;
    }
}

TEST_F(ReaderFixes, ExtraPointsBesideASecondCurveKeepBothAndWriteTheSameFile)
{
    // Technique 15 with a second curve (opt 36) and extra points (opt 55): Y0, Y1 per point,
    // then the extra points' Y.
    OldVersionBin f;
    f.hdr[0] = 15;
    f.opt[36] = 1;
    f.opt[55] = 1;
    f.hdr[38] = 3;
    f.hdr[39] = 2;
    f.par[12] = 1.0f;
    f.par[13] = 0.5f;
    f.points = {1, 11, 2, 12, 3, 13, /* extra */ 21, 22};
    const std::string bytes = f.Build();
    CDataFileRec r(64);
    ASSERT_EQ(Read(r, bytes), 1);
    EXPECT_EQ(r.m_pDataY[3], 11); // the second curve, whole
    EXPECT_EQ(r.m_pDataY[4], 12);
    EXPECT_EQ(r.m_pDataY[5], 13);
    ASSERT_EQ(r.m_extraY.size(), 2u);
    EXPECT_EQ(r.m_extraY[0], 21);
    EXPECT_EQ(r.m_extraY[1], 22);
    ASSERT_EQ(r.m_extraX.size(), 2u);
    EXPECT_EQ(r.m_extraX[1], 1.0f);
    // Written and read again: the same values, and the same file once more.
    const std::string written = Write(r);
    CDataFileRec again(64);
    ASSERT_EQ(Read(again, written), 1);
    EXPECT_EQ(again.m_pDataY[5], 13);
    EXPECT_EQ(again.m_extraY, r.m_extraY);
    EXPECT_TRUE(Write(again) == written);

    // Without a second curve the extra points stay behind the first curve.
    f.opt[36] = 0;
    f.points = {1, 2, 3, 21, 22};
    CDataFileRec plain(64);
    ASSERT_EQ(Read(plain, f.Build()), 1);
    EXPECT_TRUE(plain.m_extraY.empty());
    EXPECT_EQ(plain.m_pDataY[3], 21);
    EXPECT_EQ(plain.m_pDataY[4], 22);
}

TEST_F(ReaderFixes, AnEditOfTheOptionsBetweenReadAndWriteLeavesTheExtraPointsWhereTheReadPutThem)
{
    // Technique 39 with a second curve (opt 36), no stored values per point, extra Y 400 and
    // 401. Scan direction 2 computes a second X curve: the extra points are kept apart;
    // direction 0 computes one X curve: they lie behind the first curve. Storing X (opt 24)
    // or the primary signal (opt 37) afterwards would choose the other place.
    const struct {
        int direction;
        int edited;
        bool apart;
    } cases[] = {{2, 24, true}, {0, 37, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edited);
        OldVersionBin f;
        f.hdr[0] = 39;
        f.hdr[14] = c.direction;
        f.hdr[38] = 2;
        f.hdr[39] = 2;
        f.opt[36] = 1;
        f.opt[37] = 0;
        f.points = {400, 401};
        CDataFileRec r(64);
        ASSERT_EQ(Read(r, f.Build()), 1);
        ASSERT_EQ(ExtraPointsHeldApart(r), c.apart);
        r.m_opt[c.edited] = 1;
        const std::string written = Write(r);
        CDataFileRec back(64);
        ASSERT_EQ(Read(back, written), 1);
        ASSERT_EQ(back.m_hdr[39], 2);
        for (int j = 0; j < 2; ++j) {
            const float y = ExtraPointsHeldApart(back) ? back.m_extraY[size_t(j)] : back.m_pDataY[size_t(2 + j)];
            EXPECT_EQ(y, 400.0f + float(j)) << j;
        }
    }
}

TEST_F(ReaderFixes, AFileThatGotShorterSinceItOpenedLeavesNoUnwrittenValues)
{
    // A record made for reading, its arrays holding what the memory held before (7 here);
    // the file loses its last points between the opening and the read of the points.
    OldVersionBin f;
    f.hdr[0] = 15;
    f.opt[36] = 1;
    f.opt[55] = 1;
    f.hdr[38] = 6;
    f.hdr[39] = 2;
    for (int i = 0; i < 6; ++i) {
        f.points.push_back(10.0f + float(i));
        f.points.push_back(20.0f + float(i));
    }
    f.points.push_back(30.0f);
    f.points.push_back(31.0f);
    const std::string bytes = f.Build();
    const char* tmp = std::getenv("QRX_TEST_TMP");
    const std::filesystem::path path = std::filesystem::path(tmp && *tmp ? tmp : "/tmp") / "shrinking.bin";
    const size_t pointsAt = bytes.size() - 14 * 4;
    for (const size_t cut : {pointsAt + 3 * 8 + 4, pointsAt + 12 * 4 + 4, pointsAt}) {
        SCOPED_TRACE(cut);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        CDataFileRec r(64, CDataFileRec::ForReading{});
        for (auto* a : {&r.m_pDataX, &r.m_pDataY, &r.m_pDataZ, &r.m_pDataW}) std::fill(a->begin(), a->end(), 7.0f);
        r.m_bLoading = 1;
        r.m_hdr[4] = DATA_FILE_ID;
        ASSERT_TRUE(r.OpenForRead(path.string(), 16));
        std::filesystem::resize_file(path, cut);
        EXPECT_EQ(r.TransferFile(), 0);
        for (auto* a : {&r.m_pDataX, &r.m_pDataY, &r.m_pDataZ, &r.m_pDataW})
            for (size_t i = 0; i < a->size(); ++i) EXPECT_NE((*a)[i], 7.0f) << i;
    }
    std::filesystem::remove(path);
}

TEST_F(ReaderFixes, OldVersionsHaveNoExtraPointsWhateverTheyAnnounce)
{
    for (int version : {18, 24}) {
        SCOPED_TRACE(version);
        OldVersionBin f;
        f.version = version;
        f.hdr[0] = 15;
        f.opt[55] = 1;
        f.hdr[38] = 2;
        f.hdr[39] = 5;
        f.points = {1, 2};
        CDataFileRec r(64);
        ASSERT_EQ(Read(r, f.Build()), 1);
        EXPECT_EQ(r.m_hdr[39], 0);
        // Saved again: no made-up extra points.
        CDataFileRec back(64);
        ASSERT_EQ(Read(back, Write(r)), 1);
        EXPECT_EQ(back.m_hdr[39], 0);
        EXPECT_EQ(back.m_file.Remaining(), 0u);
    }
}

TEST_F(ReaderFixes, NegativeAndUnboundedCountsAreNotAProperDataFile)
{
    // A negative extra-point count.
    {
        OldVersionBin f;
        f.hdr[0] = 39;
        f.hdr[38] = 2;
        f.hdr[39] = -4;
        f.points = {1, 2};
        CDataFileRec r(64);
        EXPECT_EQ(Read(r, f.Build()), 0);
        EXPECT_EQ(host_.LastMessageText(), "Not a proper data file.");
        EXPECT_EQ(r.m_hdr[38], 0);
    }
    // Counts inside the circuit records: route points, wire numbers, parameters.
    struct Case {
        const char* what;
        void (*spoil)(CDataFileRec&);
    };
    const Case cases[] = {
        {"route points", [](CDataFileRec& r) { r.m_wires[1].pointCount = 20; }},
        {"negative route points", [](CDataFileRec& r) { r.m_wires[1].pointCount = -1; }},
        {"left wires", [](CDataFileRec& r) { r.m_elements[3].leftCount = 20; }},
        {"right wires", [](CDataFileRec& r) { r.m_elements[3].rightCount = -2; }},
        {"parameters", [](CDataFileRec& r) { r.m_elements[3].paramCount = 6; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDataFileRec good(64);
        good.m_hdr[0] = 14;
        good.m_opt[4] = 1;
        good.m_hdr[38] = 2;
        good.m_nWires = 1;
        good.m_wires[1].pointCount = 19;
        good.m_nElementWord = 3;
        good.m_elements[3].type = 1;
        good.m_elements[3].paramCount = 5;
        good.m_elements[3].leftCount = 19;
        const std::string fine = Write(good);
        CDataFileRec ok(64);
        ASSERT_EQ(Read(ok, fine), 1);

        // The writer refuses the spoilt record; the same bytes patched in are refused on
        // reading.
        c.spoil(good);
        good.m_bLoading = 0;
        host_.ClearRecords();
        EXPECT_EQ(good.TransferFile(), 0);
        std::string bad = fine;
        uint8_t wire[ImpWireRecord::kStoredSize];
        uint8_t element[ImpElementRecord::kStoredSize];
        good.m_wires[1].Store(wire);
        good.m_elements[3].Store(element);
        // The file ends with wire 1, the element word and elements 1..3.
        const size_t element3At = bad.size() - ImpElementRecord::kStoredSize;
        const size_t wireAt = bad.size() - 3 * ImpElementRecord::kStoredSize - 4 - ImpWireRecord::kStoredSize;
        bad.replace(wireAt, sizeof wire, reinterpret_cast<const char*>(wire), sizeof wire);
        bad.replace(element3At, sizeof element, reinterpret_cast<const char*>(element), sizeof element);
        CDataFileRec r(64);
        host_.ClearRecords();
        EXPECT_EQ(Read(r, bad), 0);
        EXPECT_EQ(host_.LastMessageText(), "Not a proper data file.");
    }
}

TEST_F(ReaderFixes, TextsLongerThanTheFormatAreNotAProperDataFile)
{
    // The header text (after id, version, "CV" and "Cyclic Voltammetry") and the first row
    // text: 4,095 ANSI bytes are read, 4,096 are not, so whatever is read can be saved again.
    for (size_t length : {size_t(4095), size_t(4096)}) {
        SCOPED_TRACE(length);
        CDataFileRec rec(64);
        const std::string fine = Write(rec);
        std::string bytes = fine.substr(0, 32);
        ByteSink count;
        count.I(int32_t(length), 4);
        bytes += count.bytes + std::string(length, 'h') + fine.substr(36);
        CDataFileRec r(64);
        host_.ClearRecords();
        EXPECT_EQ(Read(r, bytes), length <= 4095 ? 1 : 0);
        if (length <= 4095) {
            EXPECT_EQ(r.m_strHeader.size(), length);
            EXPECT_EQ(Write(r).size(), bytes.size());
        } else {
            EXPECT_EQ(host_.LastMessageText(), "Not a proper data file.");
        }

        OldVersionBin f;
        f.rows = 1;
        f.rowValues = {{1, 2, 3, 4}};
        f.rowTexts = {std::string(length, 'r')};
        CDataFileRec rows(64);
        EXPECT_EQ(Read(rows, f.Build()), length <= 4095 ? 1 : 0);
    }
}

TEST_F(ReaderFixes, CutExtraPointsNameTheLengthThatHoldsThem)
{
    // 500 points fit 1K with two curves per array (limit 512); 600 extra points behind them
    // need 1,100 values: 2K.
    OldVersionBin f;
    f.hdr[0] = 15;
    f.opt[55] = 1;
    f.hdr[38] = 500;
    f.hdr[39] = 600;
    f.points.assign(1100, 1.0f);
    CDataFileRec r(1024);
    ASSERT_EQ(Read(r, f.Build()), 1);
    EXPECT_EQ(r.m_hdr[38], 500);
    EXPECT_EQ(r.m_hdr[39], 524);
    ASSERT_EQ(host_.MessageBoxes().size(), 1u);
    EXPECT_NE(host_.LastMessageText().find("The current data length setting is 1K."), std::string::npos);
    EXPECT_NE(host_.LastMessageText().find("should be 2K."), std::string::npos) << host_.LastMessageText();
}

} // namespace
} // namespace qrx
