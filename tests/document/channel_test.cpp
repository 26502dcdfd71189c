#include <gtest/gtest.h>

#include "document/lb_doc.h"
#include "test_support.h"

namespace qrx {
namespace {

class Channels : public test::DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        doc_.m_hooks.runIdlePass = [this] { ++idlePasses_; };
        doc_.m_hooks.updateAllViews = [this] { ++redraws_; };
        doc_.m_hooks.prepareDisplayData = [this] { ++prepares_; };
    }
    CLbDoc doc_;
    int idlePasses_ = 0, redraws_ = 0, prepares_ = 0;
};

// A channel the store holds no data for (every channel of a one-channel instrument) leaves
// the present data, their parameters and their name as they are: selecting it loses nothing.
TEST_F(Channels, AnEmptySlotLeavesThePresentData)
{
    ASSERT_TRUE(doc_.AllocateDataArrays(32));
    doc_.m_presentParams.m_nTechnique = 4;
    doc_.ResetData();
    doc_.m_presentParams.m_fInitE = 0.4f;
    doc_.m_presentParams.m_nPointCount = 20;
    doc_.m_presentParams.m_strHeader = "old header";
    doc_.m_pXRaw[0] = 1.5f;
    doc_.m_bDataSaved = 0;
    doc_.m_nPlotMode = 4;
    g_bAllChannels = 1;
    doc_.SetTitle("Run Unsaved");
    doc_.m_strTitleText = "Run Unsaved";
    g_appSettings.g_strRefElectrode = "SCE";
    doc_.m_channels[2].m_nTechnique = 7; // what a macro's "tech" left for channel 3
    const ParamSet before = doc_.m_presentParams;
    redraws_ = 0;

    doc_.OnChannel3();

    EXPECT_TRUE(doc_.m_presentParams == before);
    EXPECT_EQ(doc_.m_pXRaw[0], 1.5f);
    EXPECT_EQ(doc_.m_strTitleText, "Run Unsaved");
    EXPECT_EQ(doc_.GetTitle(), "Run Unsaved");
    EXPECT_EQ(doc_.m_bDataSaved, 0);
    EXPECT_EQ(g_appSettings.g_strRefElectrode, "SCE");
    EXPECT_EQ(doc_.m_nPlotMode, 0);
    EXPECT_EQ(g_bAllChannels, 0);
    EXPECT_EQ(g_nCurrentChannel, 3);
    EXPECT_EQ(idlePasses_, 0);
    EXPECT_EQ(prepares_, 0);
    EXPECT_EQ(redraws_, 1);
}

// A channel with data: its points and values are the present data, under its title.
TEST_F(Channels, ASlotWithDataBecomesThePresentData)
{
    ASSERT_TRUE(doc_.AllocateDataArrays(32));
    doc_.m_presentParams.m_nPointCount = 20;
    doc_.m_bRunning = 1;
    doc_.m_bZoomMode = doc_.m_bZoomed = 1;
    doc_.SetTitle("before");
    doc_.m_strLastDataPath = doc_.m_strFilePath = "/data/before.bin";
    doc_.m_strDataFileName = "BEFORE";
    ChannelSlot& s = doc_.m_channels[2];
    s.m_nTechnique = 4;
    s.m_nPointCount = 2;
    s.m_pX[1] = 2.5f;
    s.m_strTitleText = "Retrieved Data Unsaved";

    doc_.OnChannel3();

    EXPECT_EQ(doc_.m_presentParams.m_nTechnique, 4);
    EXPECT_EQ(doc_.m_presentParams.m_nPointCount, 2);
    EXPECT_EQ(doc_.m_displayedParams.m_nPointCount, 2); // committed
    EXPECT_EQ(doc_.m_pXRaw[1], 2.5f);
    EXPECT_EQ(doc_.m_strTitleText, "Retrieved Data Unsaved");
    EXPECT_EQ(doc_.GetTitle(), "Retrieved Data Unsaved");
    EXPECT_EQ(doc_.m_strDataFileName, "");
    EXPECT_EQ(doc_.m_strLastDataPath, "");
    EXPECT_EQ(doc_.m_strFilePath, "");
    EXPECT_EQ(doc_.m_bDataSaved, 0);
    EXPECT_EQ(doc_.m_bRunning, 0);
    EXPECT_EQ(doc_.m_bZoomMode, 0);
    EXPECT_EQ(doc_.m_bZoomed, 0);
    EXPECT_EQ(g_nCurrentChannel, 3);
    EXPECT_EQ(idlePasses_, 1);
    EXPECT_EQ(prepares_, 1);
}

TEST_F(Channels, MacroWrittenSlotValuesComeBack)
{
    ASSERT_TRUE(doc_.AllocateDataArrays(32));
    // What "ch2", "tech: ca" and "ei: 0.3" leave in the store, beside data of channel 2.
    doc_.OnChannel2();
    doc_.m_channels[g_nCurrentChannel - 1].m_nTechnique = 4;
    doc_.m_channels[g_nCurrentChannel - 1].m_fInitE = 0.3f;
    doc_.m_channels[1].m_nPointCount = 1;
    doc_.m_channels[0].m_nPointCount = 1;
    doc_.OnChannel1();
    EXPECT_EQ(doc_.m_presentParams.m_nTechnique, 0);
    doc_.OnChannel2();
    EXPECT_EQ(doc_.m_presentParams.m_nTechnique, 4);
    EXPECT_EQ(doc_.m_presentParams.m_fInitE, 0.3f);
    EXPECT_EQ(doc_.m_presentParams.m_fHighE, 0.0f);
    EXPECT_EQ(doc_.m_presentParams.m_nPointCount, 1);
}

TEST_F(Channels, AllChannelsThenOneChannel)
{
    const ParamSet before = doc_.m_presentParams;
    doc_.OnChannelAll();
    EXPECT_EQ(g_bAllChannels, 1);
    EXPECT_EQ(doc_.m_nPlotMode, 4);
    EXPECT_EQ(redraws_, 1);
    EXPECT_EQ(doc_.m_presentParams, before);
    doc_.OnChannel3();
    EXPECT_EQ(g_bAllChannels, 0);
    EXPECT_EQ(doc_.m_nPlotMode, 0);
    EXPECT_EQ(g_nCurrentChannel, 3);
}

TEST_F(Channels, SensitivityScaleOfTheMultiChannelModels)
{
    const std::pair<int, float> cases[] = {{0, 5.0f},   {1, 1.0f},    {4, 0.001f},  {7, 1e-6f},
                                           {10, 1e-9f}, {11, 0.001f}, {12, 0.001f}, {-1, 0.001f}};
    for (auto [index, amps] : cases) {
        EXPECT_EQ(ChannelSensIndexToAmpsPerVolt(index), amps) << index;
        doc_.m_channels[5].m_nSensIndex = index;
        doc_.m_channels[5].m_nPointCount = 1;
        doc_.OnChannel6();
        EXPECT_EQ(doc_.m_presentParams.m_fSensitivity, amps) << index;
    }
}

TEST_F(Channels, SlotDataIsCopiedWithinEveryArraysBounds)
{
    ASSERT_TRUE(doc_.AllocateDataArrays(8));
    doc_.m_pPointStateRaw.assign(8, -1);
    // Channel 1's Y values are the store's own; the second-curve raw array is not channel 1's.
    ChannelSlot& one = doc_.m_channels[0];
    for (int i = 0; i < 8; ++i) one.m_pY[i] = float(100 + i);
    for (int i = 0; i < 8; ++i) doc_.m_pY2Raw[i] = -1.0f;
    one.m_nPointCount = 3;
    one.m_nExtraPoints = 1;
    one.m_pX = {1, 2, 3, 4, 5};
    one.m_pPointState = {0, 1, 2, 3, 3};
    doc_.OnChannel1();
    EXPECT_EQ(doc_.m_pXRaw[3], 4.0f);
    EXPECT_EQ(doc_.m_pXRaw[4], 0.0f);
    EXPECT_EQ(doc_.m_pYRaw[3], 103.0f);
    EXPECT_EQ(doc_.m_pYRaw[4], 0.0f);
    EXPECT_EQ(doc_.m_pPointStateRaw[3], 3);
    EXPECT_EQ(doc_.m_pPointStateRaw[4], 0); // the data before go
    EXPECT_EQ(doc_.m_pXDisp[3], 4.0f); // committed

    // Counts beyond the arrays (a bad file or store) copy only what exists.
    ChannelSlot& two = doc_.m_channels[1];
    two.m_nPointCount = 1 << 30;
    two.m_nExtraPoints = 1 << 30;
    two.m_pX.assign(20, 9.0f);
    two.m_pY.assign(2, 8.0f);
    doc_.OnChannel2();
    EXPECT_EQ(doc_.m_pXRaw[7], 9.0f);
    EXPECT_EQ(doc_.m_pYRaw[1], 8.0f);
    EXPECT_EQ(doc_.m_pYRaw[2], 0.0f); // nothing of channel 1 behind channel 2's values
    two.m_nPointCount = -5;
    two.m_nExtraPoints = 0;
    two.m_pX.assign(20, 6.0f);
    doc_.OnChannel2();
    EXPECT_EQ(doc_.m_pXRaw[0], 9.0f); // no points in the store: the present data stay
}

// A channel's extra points come behind its curve, and the layout word that says so (option
// 55) follows the channel's own count, whatever the data before said: a file without extra
// points, or one with them.
TEST_F(Channels, AChannelsExtraPointsSetTheirLayoutWordWhateverTheDataBefore)
{
    ASSERT_TRUE(doc_.AllocateDataArrays(32));
    struct Case {
        int32_t optionBefore, extraBefore; // the present data's option 55 and extra count
        int32_t extra;                     // the channel's extra points
    };
    for (const Case c : {Case{0, 0, 2}, Case{1, 5, 0}, Case{1, 5, 3}, Case{0, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << c.optionBefore << " " << c.extraBefore << " " << c.extra);
        doc_.m_presentParams.m_bExtraData = c.optionBefore;
        doc_.m_presentParams.m_nExtraPoints = c.extraBefore;
        doc_.m_presentParams.m_nPointCount = 10;
        for (int i = 0; i < 32; ++i) doc_.m_pYRaw[size_t(i)] = -1.0f;
        ChannelSlot& s = doc_.m_channels[3];
        s.m_nTechnique = 4;
        s.m_nPointCount = 4;
        s.m_nExtraPoints = c.extra;
        for (int i = 0; i < 32; ++i) s.m_pX[size_t(i)] = s.m_pY[size_t(i)] = 0.0f;
        for (int i = 0; i < 4 + c.extra; ++i) {
            s.m_pX[size_t(i)] = float(i);
            s.m_pY[size_t(i)] = 10.0f + float(i);
        }

        doc_.OnChannel4();

        const ParamSet& p = doc_.m_presentParams;
        EXPECT_EQ(p.m_nPointCount, 4);
        EXPECT_EQ(p.m_nExtraPoints, c.extra);
        EXPECT_EQ(p.m_bExtraData, c.extra > 0 ? 1 : 0);
        for (int i = 0; i < 4 + c.extra; ++i) EXPECT_EQ(doc_.m_pYRaw[size_t(i)], 10.0f + float(i)) << i;
        for (int i = 4 + c.extra; i < 32; ++i) EXPECT_EQ(doc_.m_pYRaw[size_t(i)], 0.0f) << i;
    }
}

// Every value a channel keeps comes back into the present set (or the document) when the
// channel is selected; the values leave no other field of the present set changed.
TEST_F(Channels, EverySlotValueComesBackUnderItsOwnName)
{
    ChannelSlot& s = doc_.m_channels[3];
    s.m_nTechnique = 7;
    s.m_bAutoSensitivity = 1;
    s.m_fInitE = 0.11f;
    s.m_fFinalE = 0.12f;
    s.m_fSampleInterval = 0.13f;
    s.m_fRunTime = 0.14f;
    s.m_fCurrent = 0.15f;
    s.m_fCurrent2 = 0.16f;
    s.m_fHighE = 0.17f;
    s.m_fLowE = 0.18f;
    s.m_fScanRate = 0.19f;
    s.m_fHighEHoldTime = 0.21f;
    s.m_fLowEHoldTime = 0.22f;
    s.m_fInitPN = 1.0f;
    s.m_fSegments = 3.0f;
    s.m_nPointCount = 40;
    s.m_nExtraPoints = 2;
    s.m_nSensIndex = 4;
    s.m_nSwitchBy = 1;
    s.m_nRunYear = 2024;
    s.m_nRunMonth = 5;
    s.m_nRunDay = 6;
    s.m_nRunHour = 7;
    s.m_nRunMinute = 8;
    s.m_nRunSecond = 9;
    s.m_bFreezeX = s.m_bFreezeY = s.m_bFreeze3 = 1;
    s.m_bUserTitleX = s.m_bUserTitleY = s.m_bCurrentDensity = 1;
    s.m_fElectrodeArea = 0.0314f;
    s.m_nFirstSegment = 1;
    s.m_nLastSegment = 2;
    s.m_bFourierSpectrum = 1;
    for (int k = 0; k < 6; ++k) {
        s.m_fStepE[k] = 1.0f + float(k);
        s.m_fSegInitE[k] = 2.0f + float(k);
        s.m_fStepT[k] = 3.0f + float(k);
        s.m_fSegFinalE[k] = 4.0f + float(k);
    }
    s.m_fFreezeX[0] = -1.0f;
    s.m_fFreezeX[1] = 1.0f;
    s.m_fFreezeY[0] = -2.0f;
    s.m_fFreezeY[1] = 2.0f;
    s.m_nSpectrumOpt[0] = 1;
    s.m_nSpectrumOpt[2] = 3;
    s.m_nPlotKind = 2;
    s.m_nPlotKind2 = 3;
    s.m_bInvertX = s.m_bInvertY = 1;
    s.m_strTitleText = "title";
    s.m_strTechAbbrev = "CA";
    s.m_strTechName = "Chronoamperometry";
    s.m_strHeader = "header";
    s.m_strNote = "note";
    s.m_strTitleX = "x";
    s.m_strTitleY = "y";
    s.m_strUnitX = "V";
    s.m_strUnitY = "A";
    s.m_strRefElectrode = "Ag/AgCl";
    s.m_fFurtherParams[0] = 55.0f; // kept with the channel only

    ParamSet expected = doc_.m_presentParams;
    expected.m_nTechnique = 7;
    expected.m_bAutoSensitivity = 1;
    expected.m_fInitE = 0.11f;
    expected.m_fFinalE = 0.12f;
    expected.m_fSampleInterval = 0.13f;
    expected.m_fRunTime = 0.14f;
    expected.m_fCurrent = 0.15f;
    expected.m_fCurrent2 = 0.16f;
    expected.m_fHighE = 0.17f;
    expected.m_fLowE = 0.18f;
    expected.m_fScanRate = 0.19f;
    expected.m_fHighEHoldTime = 0.21f;
    expected.m_fLowEHoldTime = 0.22f;
    expected.m_fInitPN = 1.0f;
    expected.m_fSegments = 3.0f;
    expected.m_nPointCount = 40;
    expected.m_nExtraPoints = 2;
    expected.m_nSensIndex = 4;
    expected.m_nSwitchBy = 1;
    expected.m_nRunYear = 2024;
    expected.m_nRunMonth = 5;
    expected.m_nRunDay = 6;
    expected.m_nRunHour = 7;
    expected.m_nRunMinute = 8;
    expected.m_nRunSecond = 9;
    expected.m_bFreezeX = expected.m_bFreezeY = expected.m_bFreeze3 = 1;
    expected.m_bUserTitleX = expected.m_bUserTitleY = expected.m_bCurrentDensity = 1;
    expected.m_fElectrodeArea = 0.0314f;
    expected.m_nFirstSegment = 1;
    expected.m_nLastSegment = 2;
    expected.m_bProcessed[15] = 1;
    for (int k = 0; k < 6; ++k) {
        expected.m_fStepE[k] = 1.0f + float(k);
        expected.m_fSegInitE[k] = 2.0f + float(k);
        expected.m_fStepT[k] = 3.0f + float(k);
        expected.m_fSegFinalE[k] = 4.0f + float(k);
    }
    expected.m_fFreezeX[0] = -1.0f;
    expected.m_fFreezeX[1] = 1.0f;
    expected.m_fFreezeY[0] = -2.0f;
    expected.m_fFreezeY[1] = 2.0f;
    expected.m_nSpectrumOpt[0] = 1;
    expected.m_nSpectrumOpt[2] = 3;
    expected.m_nDisplayMode = 2; // the plot kind
    expected.m_fSensitivity = 0.001f;
    expected.m_strTechAbbrev = "CA";
    expected.m_strTechName = "Chronoamperometry";
    expected.m_strHeader = "header";
    expected.m_strNote = "note";
    expected.m_strTitleX = "x";
    expected.m_strTitleY = "y";
    expected.m_strUnitX = "V";
    expected.m_strUnitY = "A";
    doc_.SelectChannelData(3);
    EXPECT_TRUE(doc_.m_presentParams == expected);
    EXPECT_EQ(doc_.m_nPlotKind, 2);
    EXPECT_EQ(doc_.m_nPlotKind2, 3);
    EXPECT_EQ(doc_.m_bInvertX, 1);
    EXPECT_EQ(doc_.m_bInvertY, 1);
    EXPECT_EQ(doc_.m_strTitleText, "title");
    EXPECT_EQ(doc_.m_strTechAbbrev, "CA");
    EXPECT_EQ(doc_.m_strTechName, "Chronoamperometry");
    EXPECT_EQ(g_appSettings.g_strRefElectrode, "Ag/AgCl");
    EXPECT_EQ(doc_.m_displayedParams.m_fSensitivity, 0.001f);
}

} // namespace
} // namespace qrx
