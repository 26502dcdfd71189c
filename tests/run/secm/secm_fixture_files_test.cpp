// Data files of two scanning-probe set-ups written by the document's own writer and read back
// by its own reader: an impedance-mode image (technique 23, SECM mode 3) and a patterned
// conditioning (technique 34) whose pattern, a checkerboard of 10 x 10 cells, travels in the
// file's third data array. After the round trip the technique, the mode and the run's
// parameters are those written, and the pattern the run would take is the checkerboard cell for
// cell.
//
// With QRX_SECM_FIXTURE_DIR set, the two files stay there as impedance-image.bin and
// checkerboard.bin, for a try with the program itself.
#include "secm_fixture.h"

#include <cstdlib>
#include <filesystem>

#include "document/app_settings.h"
#include "techniques/technique_catalogue.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

constexpr int kSide = 512;
constexpr int kCells = 10;

float Checker(int c, int r) { return (c + r) % 2 == 0 ? 1.0f : 0.0f; }

// The technique as the technique switch sets it, with its abbreviation and name.
void ChooseTechnique(ParamSet& p, int technique)
{
    CTechName name;
    name.m_nId = technique;
    name.Describe();
    p.m_nTechnique = technique;
    p.m_strTechAbbrev = name.m_strAbbrev;
    p.m_strTechName = name.m_strName;
}

class SecmFixtureFilesTest : public test::SecmTest {
protected:
    std::unique_ptr<CLbDoc> NewDoc()
    {
        auto doc = std::make_unique<CLbDoc>();
        EXPECT_TRUE(doc->AllocateDataArrays(size_t(g_nDataLength)));
        doc->m_nModel = kModelNumberSm20;
        return doc;
    }
    static std::string Dir()
    {
        if (const char* d = std::getenv("QRX_SECM_FIXTURE_DIR")) return d;
        return (std::filesystem::path(std::getenv("QRX_TEST_TMP")) / "secm-fixtures").string();
    }
    // Written unattended to `name` in Dir(), then opened into a new document.
    std::unique_ptr<CLbDoc> SaveAndOpen(CLbDoc& doc, const std::string& name)
    {
        std::filesystem::create_directories(Dir());
        const std::string path = (std::filesystem::path(Dir()) / name).string();
        doc.m_nSaveMode = 1;
        doc.m_strAutoSavePath = path;
        EXPECT_TRUE(doc.SaveDataFile());
        auto opened = NewDoc();
        EXPECT_TRUE(opened->OnOpenDocument(path)) << (boxes_.boxes.empty() ? "" : boxes_.boxes.back().text);
        if (!std::getenv("QRX_SECM_FIXTURE_DIR")) std::filesystem::remove(path);
        return opened;
    }
};

TEST_F(SecmFixtureFilesTest, ImpedanceImageSetUpTravelsWithItsFile)
{
    auto doc = NewDoc();
    ParamSet& p = doc->m_presentParams;
    ChooseTechnique(p, TECH_SECM);
    p.m_nSecmMode = 3;
    p.m_bElectrodeOn[0] = 1;
    p.m_fXDistance = 100;
    p.m_fYDistance = -50;
    p.m_fIncrDist = 10;
    p.m_fIncrTime = 0.1f;
    p.m_nLongMove = 0;
    p.m_nPositioner = 0;
    p.m_fFrequency = 20000;
    p.m_fAmplitude = 0.01f;
    p.m_bAutoSensitivity = 1;
    p.m_fQuietTime = 0;
    p.m_fProbeE = 0.1f;
    // An earlier image of 10 x 5 cells in the layout of an imaging run's data: |Z| rising
    // along X (a file without points is not opened).
    p.m_nPointCount = 50;
    for (int k = 0; k < 50; ++k) {
        doc->m_pXRaw[size_t(k)] = float(k % 10) * 10.0f;
        doc->m_pYRaw[size_t(k)] = 2000.0f + 20.0f * float(k % 10);
    }
    doc->m_displayedParams = p;
    auto opened = SaveAndOpen(*doc, "impedance-image.bin");
    const ParamSet& q = opened->m_presentParams;
    EXPECT_EQ(q.m_nTechnique, TECH_SECM);
    EXPECT_EQ(q.m_strTechAbbrev, "SECM");
    EXPECT_EQ(q.m_nSecmMode, 3);
    EXPECT_FLOAT_EQ(q.m_fXDistance, 100.0f);
    EXPECT_FLOAT_EQ(q.m_fYDistance, -50.0f);
    EXPECT_FLOAT_EQ(q.m_fIncrDist, 10.0f);
    EXPECT_FLOAT_EQ(q.m_fIncrTime, 0.1f);
    EXPECT_FLOAT_EQ(q.m_fFrequency, 20000.0f);
    EXPECT_FLOAT_EQ(q.m_fAmplitude, 0.01f);
    EXPECT_FLOAT_EQ(q.m_fProbeE, 0.1f);
    EXPECT_EQ(q.m_bAutoSensitivity, 1);
    EXPECT_EQ(q.m_nPointCount, 50);
    // The file keeps the values; the distances along the line come back from the layout.
    for (int k = 0; k < 50; ++k) {
        EXPECT_EQ(opened->m_pYDisp[size_t(k)], doc->m_pYRaw[size_t(k)]) << k;
        EXPECT_EQ(opened->m_pXDisp[size_t(k)], float(k % 10) * 10.0f) << k;
    }
}

TEST_F(SecmFixtureFilesTest, TheConditioningPatternComesBackCellForCell)
{
    auto doc = NewDoc();
    ParamSet& p = doc->m_presentParams;
    ChooseTechnique(p, TECH_SPC);
    p.m_bElectrodeOn[0] = 1;
    p.m_bQcmResistance = 1; // the file keeps the third data array
    p.m_fXDistance = 100;
    p.m_fYDistance = 100;
    p.m_fIncrDist = 10;
    p.m_fProbeE = 0.1f;
    p.m_fProbeEOn = 0.6f;
    p.m_fStepT[0] = 0.05f;
    p.m_fStepT[1] = 0.1f;
    p.m_nPositioner = 0;
    // The rows the grid visits: 10 whole rows of the 512-wide pattern.
    const int points = kCells * kSide;
    p.m_nPointCount = points;
    for (int k = 0; k < points; ++k) {
        doc->m_pXRaw[size_t(k)] = float(k);
        doc->m_pYRaw[size_t(k)] = 0.0f;
        doc->m_pY2Raw[size_t(k)] = (k % kSide) < kCells ? Checker(k % kSide, k / kSide) : 0.0f;
    }
    doc->m_displayedParams = p;
    auto opened = SaveAndOpen(*doc, "checkerboard.bin");
    const ParamSet& q = opened->m_presentParams;
    EXPECT_EQ(q.m_nTechnique, TECH_SPC);
    EXPECT_FLOAT_EQ(q.m_fProbeEOn, 0.6f);
    EXPECT_FLOAT_EQ(q.m_fStepT[1], 0.1f);
    ASSERT_GE(opened->m_pY2Raw.size(), size_t(points));
    for (int r = 0; r < kCells; ++r)
        for (int c = 0; c < kCells; ++c)
            EXPECT_EQ(opened->m_pY2Raw[size_t(r * kSide + c)], Checker(c, r)) << c << "," << r;
}

} // namespace
} // namespace qrx
