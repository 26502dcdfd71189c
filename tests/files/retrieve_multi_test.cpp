// The multi-electrode retrieve file and the per-channel retrieve files.
#include <gtest/gtest.h>

#include <filesystem>

#include "files/retrieve_fixture.h"
#include "link/protocol_constants.h"

namespace qrx::test {
namespace {

constexpr int32_t N = kTestLength;
constexpr int kMultiHeader = 185;

// A per-channel retrieve file: the text (a length and its bytes), the header with run date
// 2026-05-06 07:08:09, `technique`, Init E 0.2 and the sample interval, then `records`
// records X = k, Y = 2k.
WordFile ChannelFile(int32_t textLength, const std::string& text, int32_t technique, float interval, int32_t records)
{
    WordFile f;
    f.I(textLength).Raw(text);
    f.I(0);
    for (int32_t v : {2026, 5, 6, 7, 8, 9}) f.I(v);
    f.I(31).I(32); // ROM and program version
    for (int k = 0; k < 11; ++k) f.I(0);
    f.I(technique).I(6).I(1);
    for (int k = 0; k < 11; ++k) f.I(0);
    for (int k = 0; k < 41; ++k)
        f.F(k == 0 ? 0.2f : k == 14 ? interval : k == 21 ? 0.05f : k == 15 ? 1.5f : k >= 38 ? float(k) + 0.25f : 0.0f);
    for (int k = 0; k < 10; ++k) f.I(0);
    for (int32_t k = 1; k <= records; ++k) f.F(float(k)).F(float(2 * k));
    return f;
}

// `count` characters 'a', 'b', 'c' ... (cycling through 26 letters), as text and as UTF-16LE.
std::string Ascii(int count)
{
    std::string t;
    for (int k = 0; k < count; ++k) t += char('a' + k % 26);
    return t;
}

std::string Letters(int count)
{
    std::string b;
    for (char c : Ascii(count)) b += std::string{c, '\0'};
    return b;
}

using MultiRetrieve = RetrieveTest;

TEST_F(MultiRetrieve, InterleavedElectrodesOneAndThreeAverageIntoTheirArrays)
{
    // i-t with electrodes 1 and 3 recorded: X, electrode 1, electrode 3 in each record.
    WordFile f;
    f.Header(TECH_IT, {{23, 1}, {25, 1}, {65, 0}, {76, FloatWord(-0.4f)}}, kMultiHeader);
    for (int32_t k = 1; k <= N + 2; ++k) f.F(float(k)).F(float(2 * k)).F(float(-k));
    f.WriteTo(platform::RetrievePath());
    doc_->RetrieveMultiElectrode();
    ASSERT_EQ(doc_->m_presentParams.m_nPointCount, N / 2 + 1);
    const ZeroedFloatArray& e3 = doc_->m_channels[2].m_pY;
    for (int32_t j : {0, 9, N / 2 - 1}) {
        EXPECT_EQ(doc_->m_pXRaw[size_t(j)], float(2 * j + 2));
        EXPECT_EQ(doc_->m_pYRaw[size_t(j)], float(4 * j + 3)); // mean of 2(2j+1), 2(2j+2)
        EXPECT_EQ(e3[size_t(j)], -float(4 * j + 3) / 2);      // mean of -(2j+1), -(2j+2)
    }
    EXPECT_EQ(doc_->m_pXRaw[N / 2], float(N + 2));
    EXPECT_EQ(doc_->m_presentParams.m_fInitE, -0.4f);
    EXPECT_EQ(doc_->m_presentParams.m_bElectrodeOn[2], 1);
    EXPECT_EQ(doc_->m_strTitleText, "Retrieved Data Unsaved");
    EXPECT_TRUE(host_.MessageBoxes().empty());
}

TEST_F(MultiRetrieve, ThreeValueElectrodesArePackedIntoBlocksEach)
{
    // SWV, electrodes 1 and 2, interleaved: X, then three values of each electrode.
    WordFile f;
    f.Header(TECH_SWV, {{23, 1}, {24, 1}}, kMultiHeader);
    for (int32_t k = 1; k <= 4; ++k) {
        f.F(float(k));
        for (int e = 1; e <= 2; ++e)
            for (int v = 1; v <= 3; ++v) f.F(float(100 * e + 10 * v + k));
    }
    f.WriteTo(platform::RetrievePath());
    doc_->RetrieveMultiElectrode();
    ASSERT_EQ(doc_->m_presentParams.m_nPointCount, 4);
    const float* arrays[2] = {doc_->m_pYRaw.data(), doc_->m_channels[1].m_pY.data()};
    for (int e = 1; e <= 2; ++e)
        for (int v = 1; v <= 3; ++v)
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(arrays[e - 1][(v - 1) * 4 + i], float(100 * e + 10 * v + i + 1));
                EXPECT_EQ(doc_->m_pXRaw[size_t((v - 1) * 4 + i)], float(i + 1));
            }
}

TEST_F(MultiRetrieve, AZeroRecordEndsEachElectrodeBlockAndTheFirstSetsTheCount)
{
    // TAFEL (one value per electrode, fixed), electrodes 1 and 2 in blocks of 5 and 8 records.
    WordFile f;
    f.Header(TECH_TAFEL, {{23, 1}, {31, 1}, {65, 1}}, kMultiHeader);
    for (int32_t k = 1; k <= 5; ++k) f.F(float(k)).F(float(10 * k));
    f.F(0.0f).F(0.0f);
    for (int32_t k = 1; k <= 8; ++k) f.F(float(k)).F(float(-10 * k));
    f.F(0.0f).F(0.0f);
    f.WriteTo(platform::RetrievePath());
    doc_->RetrieveMultiElectrode();
    EXPECT_EQ(doc_->m_presentParams.m_nPointCount, 5);
    EXPECT_EQ(doc_->m_presentParams.m_bSequential, 1);
    EXPECT_EQ(doc_->m_pYRaw[4], 50.0f);
    EXPECT_EQ(doc_->m_pYRaw[5], 0.0f);
    EXPECT_EQ(doc_->m_channels[1].m_pY[7], -80.0f);
}

TEST_F(MultiRetrieve, AFullFixedBlockIsPassedOverToItsZeroRecord)
{
    // SWV blocks of electrodes 1 and 2: the first holds two records more than its arrays take;
    // they are dropped, and the second block still starts after the first one's zero record.
    WordFile f;
    f.Header(TECH_SWV, {{23, 1}, {24, 1}, {65, 1}}, kMultiHeader);
    const int32_t capacity = N / 3;
    for (int32_t k = 1; k <= capacity + 2; ++k) f.F(float(k)).F(1.0f).F(2.0f).F(3.0f);
    f.F(0.0f).F(0.0f).F(0.0f).F(0.0f);
    for (int32_t k = 1; k <= 3; ++k) f.F(float(k)).F(float(10 + k)).F(float(20 + k)).F(float(30 + k));
    f.WriteTo(platform::RetrievePath());
    doc_->RetrieveMultiElectrode();
    EXPECT_EQ(doc_->m_presentParams.m_nPointCount, capacity);
    const ZeroedFloatArray& e2 = doc_->m_channels[1].m_pY;
    for (int v = 0; v < 3; ++v)
        for (int i = 0; i < 3; ++i) EXPECT_EQ(e2[size_t(3 * v + i)], float(10 * (v + 1) + i + 1));
    EXPECT_EQ(doc_->m_pYRaw[size_t(2 * capacity + capacity - 1)], 3.0f);
}

TEST_F(MultiRetrieve, AMultiElectrodeFileWithoutPointsIsError29)
{
    WordFile f;
    f.Header(TECH_IT, {{23, 1}}, kMultiHeader);
    f.WriteTo(platform::RetrievePath());
    doc_->RetrieveMultiElectrode();
    EXPECT_EQ(Boxes(), std::vector<std::string>{"No experimental data retrieved."});
    EXPECT_EQ(doc_->m_presentParams.m_nPointCount, 0);
}

// A multi-electrode file holds no run record: its data are an experiment's on no named
// instrument, whatever the data shown before were (here a simulation's, with the instrument,
// the source words and the deposition charge of their own).
TEST_F(MultiRetrieve, TheDataAreAnExperimentOfNoNamedInstrumentWhateverTheWindowShowed)
{
    ParamSet& shown = doc_->m_presentParams;
    shown.m_nDataModel = kModelNumberWk00;
    shown.m_nModelSuffix = 2;
    shown.m_nRomVersion = 7;
    shown.m_bSourceExperiment = 0;
    shown.m_bSourceSimulation = shown.m_bSourceFit = shown.m_bSourceDummy = shown.m_bFourElectrode = 1;
    shown.m_fDepositionCharge = 5e-6f;
    WordFile f;
    f.Header(TECH_IT, {{23, 1}}, kMultiHeader);
    for (int32_t k = 1; k <= 3; ++k) f.F(float(k)).F(float(2 * k));
    f.WriteTo(platform::RetrievePath());
    doc_->RetrieveMultiElectrode();
    const ParamSet& p = doc_->m_presentParams;
    ASSERT_EQ(p.m_nPointCount, 3);
    EXPECT_EQ(p.m_bSourceExperiment, 1);
    EXPECT_EQ(p.m_bSourceSimulation, 0);
    EXPECT_EQ(p.m_bSourceFit, 0);
    EXPECT_EQ(p.m_bSourceDummy, 0);
    EXPECT_EQ(p.m_bFourElectrode, 0);
    EXPECT_EQ(p.m_nDataModel, 0);
    EXPECT_EQ(p.m_nModelSuffix, 0);
    EXPECT_EQ(p.m_nRomVersion, 0);
    EXPECT_EQ(p.m_fDepositionCharge, 0.0f);
    EXPECT_EQ(p.m_nRunYear, 2026); // the run's start, as the file gives it
}

using ChannelRetrieve = RetrieveTest;

TEST_F(ChannelRetrieve, OnlyChannelTwoFileFillsChannelTwoAndChannelOneIsShown)
{
    doc_->m_channels[0].m_pX[0] = 77.0f;
    doc_->m_channels[0].m_nPointCount = 3;
    doc_->m_channels[0].m_nTechnique = TECH_CV;
    ChannelFile(0, "", TECH_IT, 0.1f, 7).WriteTo(ChannelPath(2));
    doc_->RetrieveChannels();
    const ChannelSlot& s = doc_->m_channels[1];
    EXPECT_EQ(s.m_nTechnique, TECH_IT);
    EXPECT_EQ(s.m_nPointCount, 7);
    EXPECT_EQ(s.m_nSensIndex, 6);
    EXPECT_EQ(s.m_nSwitchBy, 1);
    EXPECT_EQ(s.m_nRunYear, 2026);
    EXPECT_EQ(s.m_nRunSecond, 9);
    EXPECT_EQ(s.m_fInitE, 0.2f);
    EXPECT_EQ(s.m_fScanRate, 0.05f);
    EXPECT_EQ(s.m_fSampleInterval, 0.1f);
    // The further parameters stay with the channel.
    EXPECT_EQ(s.m_fFurtherParams[0], 1.5f);
    EXPECT_EQ(s.m_fFurtherParams[1], 38.25f);
    EXPECT_EQ(s.m_fFurtherParams[2], 39.25f);
    EXPECT_EQ(s.m_fFurtherParams[3], 40.25f);
    EXPECT_EQ(s.m_strTitleText, "Retrieved Data Unsaved");
    EXPECT_FALSE(s.m_strTechAbbrev.empty());
    EXPECT_EQ(s.m_pX[6], 7.0f);
    EXPECT_EQ(s.m_pY[6], 14.0f);
    EXPECT_EQ(doc_->m_presentParams.m_nRomVersion, 31);
    EXPECT_EQ(doc_->m_presentParams.m_bSourceExperiment, 1);
    // Channel 1, as it was, is the present data.
    EXPECT_EQ(g_nCurrentChannel, 1);
    EXPECT_EQ(doc_->m_presentParams.m_nTechnique, TECH_CV);
    EXPECT_EQ(doc_->m_pXRaw[0], 77.0f);
    EXPECT_TRUE(host_.MessageBoxes().empty());
}

TEST_F(ChannelRetrieve, AFullChannelHalvesItsPointsAndDoublesItsInterval)
{
    struct Case {
        int32_t records;
        int32_t points;
    };
    for (const Case& c : {Case{N, N / 2}, Case{N + 2, N / 2 + 1}}) {
        SCOPED_TRACE(c.records);
        FreshDocument();
        ChannelFile(0, "", TECH_CV, 0.001f, c.records).WriteTo(ChannelPath(1));
        doc_->RetrieveChannels();
        const ChannelSlot& s = doc_->m_channels[0];
        EXPECT_EQ(s.m_nPointCount, c.points);
        EXPECT_EQ(s.m_fSampleInterval, 0.002f);
        // Channel 1 keeps its Y data in the store's own array; it is shown at the end.
        EXPECT_EQ(s.m_pX[N / 2 - 1], float(N - 1));
        EXPECT_EQ(s.m_pY[N / 2 - 1], float(2 * (N - 1)));
        EXPECT_EQ(doc_->m_pXRaw[N / 2 - 1], float(N - 1));
        EXPECT_EQ(doc_->m_pYRaw[N / 2 - 1], float(2 * (N - 1)));
        EXPECT_EQ(doc_->m_presentParams.m_nPointCount, c.points);
    }
}

TEST_F(ChannelRetrieve, TheTextLengthIsBoundedAndCheckedAgainstTheFile)
{
    struct Case {
        const char* name;
        int32_t length;
        std::string bytes;
        std::string text; // the present set's text afterwards
        int32_t points;   // -1: error 29, the channel untouched
    };
    const Case cases[] = {
        {"400 bytes: the field keeps 99 characters", 400, Letters(200), Ascii(99), 3},
        {"an odd length drops its last byte", 5, std::string("x\0y\0z", 5), "xy", 3},
        {"a negative length", -2, "", "", -1},
        {"a length beyond the file", 100000, Letters(4), "", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshDocument();
        doc_->m_presentParams.m_strSerialNumber.clear();
        doc_->m_channels[3].m_nPointCount = -5;
        ChannelFile(c.length, c.bytes, TECH_CV, 0.1f, 3).WriteTo(ChannelPath(4));
        doc_->RetrieveChannels();
        if (c.points < 0) {
            EXPECT_EQ(Boxes(), std::vector<std::string>{"No experimental data retrieved."});
            EXPECT_EQ(doc_->m_channels[3].m_nPointCount, -5);
            continue;
        }
        EXPECT_TRUE(host_.MessageBoxes().empty());
        EXPECT_EQ(doc_->m_channels[3].m_nPointCount, c.points);
        EXPECT_EQ(doc_->m_channels[3].m_pY[2], 6.0f); // the records after the text read right
        EXPECT_EQ(doc_->m_presentParams.m_strSerialNumber, c.text);
    }
}

TEST_F(ChannelRetrieve, ARefusedTechniqueIsError30)
{
    ChannelFile(0, "", 23, 0.1f, 3).WriteTo(ChannelPath(5));
    doc_->RetrieveChannels();
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Invalid technique for this model."});
    EXPECT_EQ(doc_->m_channels[4].m_nTechnique, 23); // read as far as the check
    EXPECT_EQ(doc_->m_channels[4].m_nPointCount, 0);
}

} // namespace
} // namespace qrx::test
