// The run engine object without the wire: constructor values, the parameter block's roles,
// the run buffers and their allocation failure, the run-control words and the run messages.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "link/calibration_values.h"
#include "platform/scripted/scripted_host.h"
#include "run/run_engine.h"
#include "run/run_messages.h"

namespace qrx {
namespace {

class RunEngineObject : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedLength_ = g_nDataLength;
        savedDacScale_ = g_fDacScale;
    }
    void TearDown() override
    {
        g_nDataLength = savedLength_;
        g_fDacScale = savedDacScale_;
        SetRunBufferMemoryLimit(0);
    }
    int32_t savedLength_ = 0;
    float savedDacScale_ = 1.0f;
};

TEST_F(RunEngineObject, ConstructorValues)
{
    g_fDacScale = 0.98f;
    CRunEngine e;
    const ParamBlock& b = e.m_block;
    struct FloatCell {
        int word;
        float value;
    };
    const FloatCell floats[] = {
        {78, 0.98f * 1.02564f},
        {102, 0.0001f},
        {103, 3.2767f},
        {62, 2.0f},
        {63, 0.0f},
        {64, 100000.0f},
        {65, 0.0f},
        {66, 10.0f},
        {106, 10.0f},
        {107, 10.0f},
        {108, 9.8f},
        {109, 9.8f},
        {463, -9.0f},
        {464, -9.0f},
        {466, 0.0006f},
        {467, 0.5001f},
        {468, 0.0019999f},
        {469, 500.0f},
        {73, 2e-6f},
        {76, 1.0f},
        {104, 6.50001f},
        {105, 6.552f},
        {120, 10000.0f},
        {0, 0.0f},
        {53, 0.0f},
    };
    for (const FloatCell& c : floats) EXPECT_FLOAT_EQ(b.F(c.word), c.value) << "block word " << c.word;
    struct IntCell {
        int word;
        int32_t value;
    } ints[] = {
        {171, 0}, {172, 0}, {178, 1}, {179, 1}, {182, 10000}, {238, 10}, {239, 1},
        {247, 1}, {249, 1}, {250, 1}, {270, 1}, {288, 1},     {289, 0},  {290, 1},
        {292, 1}, {297, 1}, {302, 2}, {303, 2}, {148, 1},     {209, 0},  {295, 0},
    };
    for (const IntCell& c : ints) EXPECT_EQ(b.I(c.word), c.value) << "block word " << c.word;

    EXPECT_EQ(e.m_nPointLimit, 262120);
    EXPECT_EQ(e.m_nStopDelayMs, 100);
    EXPECT_EQ(e.m_nLineFrequency, 60);
    EXPECT_EQ(e.m_nClientWidth, 640);
    EXPECT_EQ(e.m_nClientHeight, 480);
    EXPECT_EQ(e.m_bReturnToInitE, 1);
    EXPECT_EQ(e.m_bCheckConnection, 1);
    EXPECT_EQ(e.m_nDropCount, 1);
    EXPECT_FLOAT_EQ(e.m_fScanRate, 0.1f);
    EXPECT_FLOAT_EQ(e.m_fSegments, 2.0f);
    EXPECT_FLOAT_EQ(e.m_fDepositionTime, 15.0f);
    EXPECT_FLOAT_EQ(e.m_fRunTime, 100.0f);
    EXPECT_FLOAT_EQ(e.m_fLastRemaining, 1000000.0f);
    EXPECT_EQ(e.m_bRetrieveOpen, 0);
}

TEST_F(RunEngineObject, BlockWordsKeepTheirTypes)
{
    // A second reading of the block's layout: integer words, float words and words nobody uses.
    for (int n : {83, 84, 148, 151, 160, 171, 175, 185, 209, 236, 251, 258, 264, 288, 299, 332, 367, 392, 457})
        EXPECT_EQ(ParamBlock::Role(n), CellRole::Int) << n;
    for (int n : {0, 5, 12, 29, 36, 53, 60, 62, 67, 69, 78, 86, 102, 109, 120, 458, 463, 466, 469, 473, 474})
        EXPECT_EQ(ParamBlock::Role(n), CellRole::Float) << n;
    for (int n : {30, 42, 57, 68, 79, 149, 161, 170, 183, 237, 252, 368, 391, 470, 472, -1, 475})
        EXPECT_EQ(ParamBlock::Role(n), CellRole::Unused) << n;
#ifndef NDEBUG
    CRunEngine e;
    EXPECT_DEATH(e.m_block.F(171), "wrong type");
    EXPECT_DEATH(e.m_block.I(78), "wrong type");
    EXPECT_DEATH(e.m_block.I(30), "wrong type");
#endif
}

TEST_F(RunEngineObject, BuffersAtTheSmallestDataLength)
{
    g_nDataLength = DataLengthForIndex(0, 0);
    ASSERT_EQ(g_nDataLength, 262144);
    CRunEngine e;
    EXPECT_EQ(e.m_nMaxPoints, 262144);
    EXPECT_EQ(e.m_nPointLimit, 262120);
    const size_t sizes[kRunBufferCount] = {262144, 262144, 512 * 512, 512 * 512, 65536, 65536, 65536, 65536, 108, 108};
    for (int k = 0; k < kRunBufferCount; ++k) {
        EXPECT_NE(e.m_block.I(151 + k), 0) << "handle of buffer " << k;
        ASSERT_NE(e.Buffer(k), nullptr) << k;
        EXPECT_EQ(e.BufferSize(k), sizes[k]) << k;
    }
    for (int k : {kBufX, kBufY})
        for (size_t i = 0; i < 262144; ++i) ASSERT_EQ(e.Buffer(k)[i], 0.0f) << k << " at " << i;
    for (size_t i = 0; i < 16384; ++i) ASSERT_EQ(e.Buffer(kBufWork1)[i], 0.0f);
}

TEST_F(RunEngineObject, AllocationFailureLeavesZeroHandles)
{
    g_nDataLength = 262144;
    SetRunBufferMemoryLimit(4096); // room for the two small tables only
    CRunEngine e;
    EXPECT_EQ(e.m_block.I(151), 0);
    EXPECT_EQ(e.m_block.I(152), 0);
    EXPECT_EQ(e.XBuffer(), nullptr);
    EXPECT_EQ(e.YBuffer(), nullptr);
    EXPECT_EQ(e.BufferSize(kBufX), 0u);
    EXPECT_NE(e.m_block.I(159), 0);
    EXPECT_NE(e.m_block.I(160), 0);

    // A data length that no buffer can have (the document never made its arrays).
    SetRunBufferMemoryLimit(0);
    g_nDataLength = 0;
    CRunEngine empty;
    EXPECT_EQ(empty.m_block.I(151), 0);
    EXPECT_EQ(empty.m_block.I(152), 0);
    EXPECT_NE(empty.m_block.I(153), 0);
}

TEST(RunControlWords, ClearingTouchesTheSevenWordsOnly)
{
    int32_t* seven[] = {&g_bSkipRequest,    &g_bScanStarted,        &g_bStopRequest,    &g_bPaused,
                        &g_bReverseRequest, &g_bZeroCurrentRequest, &g_bZeroTimeRequest};
    for (int32_t* w : seven) *w = 1;
    g_bRedrawRequest = g_bPlotToggleRequest = g_bRunning = 1;
    ClearRunControlFlags();
    for (int32_t* w : seven) EXPECT_EQ(*w, 0);
    EXPECT_EQ(g_bRedrawRequest, 1);
    EXPECT_EQ(g_bPlotToggleRequest, 1);
    EXPECT_EQ(g_bRunning, 1);
    g_bRedrawRequest = g_bPlotToggleRequest = g_bRunning = 0;
}

TEST(RunMessages, ReportersShowTheTextsInTheirBoxes)
{
    platform::ScriptedHost host;
    host.Install();
    CRunEngine e;
    e.ShowRunError(4);
    e.ShowRunError(21);
    e.ShowRunError(30);
    e.ShowRunError(8);
    e.ShowLimitMessage(2);
    e.ShowLimitMessage(7);
    const auto& boxes = host.MessageBoxes();
    ASSERT_EQ(boxes.size(), 6u);
    EXPECT_EQ(host.Beeps(), 6);
    EXPECT_EQ(boxes[0].request.text, "Final E - Init E should be less than 13.1 V.");
    EXPECT_EQ(boxes[1].request.text, boxes[0].request.text);
    EXPECT_EQ(boxes[2].request.text, "");
    EXPECT_EQ(boxes[3].request.text,
              "Rotation rate exceeds maximum.\nPlease check rotation rate and modulation amplitude.");
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(boxes[k].request.caption, "Error");
        EXPECT_EQ(boxes[k].request.icon, platform::MbIcon::Error);
        EXPECT_EQ(boxes[k].request.buttons, platform::MbButtons::Ok);
    }
    EXPECT_EQ(boxes[4].request.text, "Reverse limit hit.");
    EXPECT_EQ(boxes[5].request.text, "");
    for (int k = 4; k < 6; ++k) {
        EXPECT_EQ(boxes[k].request.caption, "Info");
        EXPECT_EQ(boxes[k].request.icon, platform::MbIcon::Warning);
    }
}

TEST(RunMessages, TextTable)
{
    struct Case {
        int code;
        const char* text;
    } cases[] = {
        {1, "Link failed."},
        {5, "Not enough memory for data."},
        {17,
         "All steps are empty (contain no sampling points). Please reduce the sampling interval or number of cycles."},
        {25, "Frequency should be lower than 60 Hz for dual channel measurements."},
        {26, ""},
        {32, ""},
        {33, "Piezo stage would exceed its position limit."},
        {44, "No time for data transfer. Please select fast Com Port speed."},
        {49, "High E and Low E should be at least 0.001V apart."},
        {50, "Close loop controller does not exist. Experiment terminates."},
        {0, ""},
        {51, "The instrument stopped sending data."},
        {52, "Frequency should be above 0 and at most 10000 Hz for A.C. voltammetry."},
        {53, ""},
        {-3, ""},
    };
    for (const Case& c : cases) EXPECT_STREQ(RunErrorText(c.code), c.text) << c.code;
    // Every code from 1 to 50 outside 26..32 has a text ending in a full stop.
    for (int code = 1; code <= 50; ++code) {
        const std::string t = RunErrorText(code);
        if (code >= 26 && code <= 32) continue;
        ASSERT_FALSE(t.empty()) << code;
        EXPECT_EQ(t.back(), '.') << code;
    }
    EXPECT_STREQ(LimitMessageText(1), "Forward limit hit.");
    EXPECT_STREQ(LimitMessageText(3), "Zero position reached.");
    EXPECT_STREQ(LimitMessageText(0), "");
}

} // namespace
} // namespace qrx
