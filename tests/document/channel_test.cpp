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

TEST_F(Channels, AnEmptySlotGivesAnEmptyDataSet)
{
    ASSERT_TRUE(doc_.AllocateDataArrays(32));
    doc_.m_presentParams.m_nTechnique = 4;
    doc_.ResetData();
    doc_.m_presentParams.m_fInitE = 0.4f;
    doc_.m_presentParams.m_nPointCount = 20;
    doc_.m_presentParams.m_strHeader = "old header";
    doc_.m_pXRaw[0] = 1.5f;
    doc_.m_bRunning = 1;
    doc_.m_bZoomMode = doc_.m_bZoomed = 1;
    doc_.m_nPlotMode = 4;
    g_bAllChannels = 1;
    doc_.SetTitle("before");
    g_appSettings.g_strRefElectrode = "SCE";

    doc_.OnChannel3();

    const ParamSet& p = doc_.m_presentParams;
    EXPECT_EQ(p.m_nTechnique, 0);
    EXPECT_EQ(p.m_fInitE, 0.0f);
    EXPECT_EQ(p.m_fStepT[1], 0.0f);
    EXPECT_EQ(p.m_nPointCount, 0);
    EXPECT_EQ(p.m_nSensIndex, 0);
    EXPECT_EQ(p.m_fSensitivity, 5.0f);
    EXPECT_EQ(doc_.m_displayedParams.m_fSensitivity, 5.0f);
    EXPECT_EQ(doc_.m_displayedParams.m_nPointCount, 0); // committed
    EXPECT_EQ(p.m_strHeader, "");
    EXPECT_EQ(doc_.m_strTitleText, "");
    EXPECT_EQ(doc_.GetTitle(), "");
    EXPECT_EQ(g_appSettings.g_strRefElectrode, "");
    EXPECT_EQ(doc_.m_bRunning, 0);
    EXPECT_EQ(doc_.m_bZoomMode, 0);
    EXPECT_EQ(doc_.m_bZoomed, 0);
    EXPECT_EQ(doc_.m_nPlotMode, 0);
    EXPECT_EQ(g_bAllChannels, 0);
    EXPECT_EQ(g_nCurrentChannel, 3);
    EXPECT_EQ(doc_.m_pXRaw[0], 1.5f); // no points to copy: the raw arrays stay
    EXPECT_EQ(idlePasses_, 1);
    EXPECT_EQ(prepares_, 1);
    EXPECT_EQ(redraws_, 1);
}

TEST_F(Channels, MacroWrittenSlotValuesComeBack)
{
    // What "ch2", "tech: ca" and "ei: 0.3" leave in the store.
    doc_.OnChannel2();
    doc_.m_channels[g_nCurrentChannel - 1].m_nTechnique = 4;
    doc_.m_channels[g_nCurrentChannel - 1].m_fInitE = 0.3f;
    doc_.OnChannel1();
    EXPECT_EQ(doc_.m_presentParams.m_nTechnique, 0);
    doc_.OnChannel2();
    EXPECT_EQ(doc_.m_presentParams.m_nTechnique, 4);
    EXPECT_EQ(doc_.m_presentParams.m_fInitE, 0.3f);
    EXPECT_EQ(doc_.m_presentParams.m_fHighE, 0.0f);
    EXPECT_EQ(doc_.m_presentParams.m_nPointCount, 0);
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
        doc_.OnChannel6();
        EXPECT_EQ(doc_.m_presentParams.m_fSensitivity, amps) << index;
    }
}

TEST_F(Channels, SlotDataIsCopiedWithinEveryArraysBounds)
{
    ASSERT_TRUE(doc_.AllocateDataArrays(8));
    doc_.m_pPointStateRaw.assign(8, -1);
    // Channel 1 keeps its Y data in the second-curve raw array.
    for (int i = 0; i < 8; ++i) doc_.m_pY2Raw[i] = float(100 + i);
    ChannelSlot& one = doc_.m_channels[0];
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
    EXPECT_EQ(doc_.m_pPointStateRaw[4], -1);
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
    EXPECT_EQ(doc_.m_pYRaw[2], 102.0f);
    two.m_nPointCount = -5;
    two.m_nExtraPoints = 0;
    two.m_pX.assign(20, 6.0f);
    doc_.OnChannel2();
    EXPECT_EQ(doc_.m_pXRaw[0], 9.0f);
}

} // namespace
} // namespace qrx
