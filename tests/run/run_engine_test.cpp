// The run engine object without the wire: constructor values, the parameter block's roles,
// the run buffers and their allocation failure, the run-control words and the run messages.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "link/calibration_values.h"
#include "platform/scripted/scripted_host.h"
#include "run/run_engine.h"
#include "run/run_messages.h"
#include "support/resident_memory.h"

namespace qrx {
namespace {

// Builds run engines under chosen globals and compares their state with literal values, so a
// changed default or block layout fails with its word number. The engine takes g_nDataLength and
// g_fDacScale while it is constructed, so a test that depends on one sets it before declaring its
// engine. The fixture puts both globals back and lifts the buffer limit afterwards. The suites
// after it use no fixture: the control-word test resets its globals by hand, and the message tests
// compare returned texts or the boxes that a scripted host recorded.
class RunEngineObject : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedLength_ = g_nDataLength;
        savedDacScale_ = g_fDacScale;
    }
    // Runs even when an ASSERT ends a test early, so a changed global or a tiny memory limit
    // cannot leak into the next test. By then the test's own engines are destroyed.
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
    // A scale other than 1 proves that the constructor multiplies it in: word 78 must be 0.98 *
    // 1.02564 = 1.0051272, while an ignored scale would leave 1.02564.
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
    // The comparison allows a few units in the last place, which the computed product in word 78
    // needs. EXPECT keeps the loop going, so one run reports every wrong word.
    for (const FloatCell& c : floats) EXPECT_FLOAT_EQ(b.F(c.word), c.value) << "block word " << c.word;
    // Integer words need a table of their own, because debug builds abort when a word is read
    // through the accessor of the other type.
    struct IntCell {
        int word;
        int32_t value;
    } ints[] = {
        {171, 0}, {172, 0}, {178, 1}, {179, 1}, {182, 10000}, {238, 10}, {239, 1},
        {247, 1}, {249, 1}, {250, 1}, {270, 1}, {288, 1},     {289, 0},  {290, 1},
        {292, 1}, {297, 1}, {302, 2}, {303, 2}, {148, 1},     {209, 0},  {295, 0},
    };
    for (const IntCell& c : ints) EXPECT_EQ(b.I(c.word), c.value) << "block word " << c.word;

    // This is 24 less than the 262144 points of the smallest data length.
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

// Several picks sit on either side of a border between roles: 29 is a float and 30 unused, 148 an
// integer and 149 unused, 160 an integer and 161 unused, 367 an integer and 368 unused. A layout
// shifted by one word therefore fails here.
TEST_F(RunEngineObject, BlockWordsKeepTheirTypes)
{
    // A second reading of the block's layout: integer words, float words and words nobody uses.
    for (int n : {83, 84, 148, 151, 160, 171, 175, 185, 209, 236, 251, 258, 264, 288, 299, 332, 367, 392, 457})
        EXPECT_EQ(ParamBlock::Role(n), CellRole::Int) << n;
    for (int n : {0, 5, 12, 29, 36, 53, 60, 62, 67, 69, 78, 86, 102, 109, 120, 458, 463, 466, 469, 473, 474})
        EXPECT_EQ(ParamBlock::Role(n), CellRole::Float) << n;
    // Role also takes indexes outside the block: -1 and 475, one past the float word 474, come
    // back as Unused.
    for (int n : {30, 42, 57, 68, 79, 149, 161, 170, 183, 237, 252, 368, 391, 470, 472, -1, 475})
        EXPECT_EQ(ParamBlock::Role(n), CellRole::Unused) << n;
#ifndef NDEBUG
    // The accessors' type check is expected in debug builds only. Each death test runs its access
    // in a child process, so the abort does not end this one, and the message must contain "wrong
    // type".
    CRunEngine e;
    EXPECT_DEATH(e.m_block.F(171), "wrong type");
    EXPECT_DEATH(e.m_block.I(78), "wrong type");
    EXPECT_DEATH(e.m_block.I(30), "wrong type");
#endif
}

TEST_F(RunEngineObject, BuffersAtTheSmallestDataLength)
{
    g_nDataLength = DataLengthForIndex(0, 0);
    // Fatal, because the sizes below are written for exactly this length.
    ASSERT_EQ(g_nDataLength, 262144);
    CRunEngine e;
    EXPECT_EQ(e.m_nMaxPoints, 262144);
    EXPECT_EQ(e.m_nPointLimit, 262120);
    // Sizes count floats, not bytes. The first two follow the data length; the 512 * 512 pair
    // comes to the same 262144 here but is fixed, as the third buffer still exists at data length
    // 0.
    const size_t sizes[kRunBufferCount] = {262144, 262144, 512 * 512, 512 * 512, 65536, 65536, 65536, 65536, 108, 108};
    for (int k = 0; k < kRunBufferCount; ++k) {
        // Buffer k keeps its handle in integer word 151 + k, so buffer 0 is in word 151 and buffer
        // 9 in word 160.
        EXPECT_NE(e.m_block.I(151 + k), 0) << "handle of buffer " << k;
        // Fatal, so that the loops below do not read through a null pointer.
        ASSERT_NE(e.Buffer(k), nullptr) << k;
        EXPECT_EQ(e.BufferSize(k), sizes[k]) << k;
    }
    // ASSERT stops at the first value that is not zero instead of printing up to 262144 failures.
    for (int k : {kBufX, kBufY})
        for (size_t i = 0; i < 262144; ++i) ASSERT_EQ(e.Buffer(k)[i], 0.0f) << k << " at " << i;
    for (size_t i = 0; i < 16384; ++i) ASSERT_EQ(e.Buffer(kBufWork1)[i], 0.0f);
}

// At the longest data length the X and Y buffers are 64 MB each: made, they read as zeros and
// cost nothing until the run writes them.
TEST_F(RunEngineObject, BuffersAtTheLongestDataLengthCostWhatTheRunWrites)
{
    g_nDataLength = DataLengthForIndex(6, 0);
    ASSERT_EQ(g_nDataLength, 16 << 20);
    const size_t before = test::ResidentBytes();
    CRunEngine e;
    // Measured before HeldLength or a write touches the buffers, so the figure shows the cost of
    // construction alone.
    const size_t made = test::ResidentBytes();
    // The min turns a drop in resident memory into 0; the unsigned difference would otherwise wrap
    // to a huge number. The other buffers come to about 3 MB even when fully touched, so 8 MB
    // leaves them room, while clearing X or Y by hand would add 64 MB and fail.
    EXPECT_LT(made - std::min(made, before), size_t(8) << 20);
    ASSERT_EQ(e.BufferSize(kBufY), size_t(16) << 20);
    EXPECT_EQ(HeldLength(e.YBuffer(), e.BufferSize(kBufY)), 0u);
    e.YBuffer()[1000] = 1.0f;
    // The held length is the last non-zero index plus one: a single write at index 1000 gives
    // 1001, although the values before it are still zero.
    EXPECT_EQ(HeldLength(e.YBuffer(), e.BufferSize(kBufY)), 1001u);
}

TEST_F(RunEngineObject, AllocationFailureLeavesZeroHandles)
{
    g_nDataLength = 262144;
    // The two tables take 2 * 108 floats, 864 bytes together; the next smallest buffer has 65536
    // floats, or 262144 bytes.
    SetRunBufferMemoryLimit(4096); // room for the two small tables only
    CRunEngine e;
    // A failed allocation does not stop the constructor. It shows as a zero handle, a null pointer
    // and a size of 0, which code using a buffer has to check.
    EXPECT_EQ(e.m_block.I(151), 0);
    EXPECT_EQ(e.m_block.I(152), 0);
    EXPECT_EQ(e.XBuffer(), nullptr);
    EXPECT_EQ(e.YBuffer(), nullptr);
    EXPECT_EQ(e.BufferSize(kBufX), 0u);
    // The tables come last, so these handles show that the constructor goes on allocating after
    // earlier buffers have failed.
    EXPECT_NE(e.m_block.I(159), 0);
    EXPECT_NE(e.m_block.I(160), 0);

    // A data length that no buffer can have (the document never made its arrays).
    SetRunBufferMemoryLimit(0);
    // With the limit lifted first, the zero handles below can come only from the data length.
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
    // These three are the control group: set to 1 as well, they must survive the clearing.
    g_bRedrawRequest = g_bPlotToggleRequest = g_bRunning = 1;
    ClearRunControlFlags();
    for (int32_t* w : seven) EXPECT_EQ(*w, 0);
    EXPECT_EQ(g_bRedrawRequest, 1);
    EXPECT_EQ(g_bPlotToggleRequest, 1);
    EXPECT_EQ(g_bRunning, 1);
    // No fixture resets these words and the clearing leaves them at 1, so they are zeroed here for
    // the tests that follow.
    g_bRedrawRequest = g_bPlotToggleRequest = g_bRunning = 0;
}

TEST(RunMessages, ReportersShowTheTextsInTheirBoxes)
{
    platform::ScriptedHost host;
    // Has to come before the first report, so that the boxes and beeps go to the recording host.
    host.Install();
    CRunEngine e;
    e.ShowRunError(4);
    e.ShowRunError(21);
    // Code 30 has no text, yet it still brings up a box with an empty text and a beep, as limit
    // code 7 does below.
    e.ShowRunError(30);
    e.ShowRunError(8);
    e.ShowLimitMessage(2);
    e.ShowLimitMessage(7);
    const auto& boxes = host.MessageBoxes();
    // Fatal, because the checks below index all six boxes, which stand in the order of the calls:
    // four run errors, then two limit messages.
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
        // Limit messages pair the caption "Info" with the warning icon, not with an information
        // icon.
        EXPECT_EQ(boxes[k].request.caption, "Info");
        EXPECT_EQ(boxes[k].request.icon, platform::MbIcon::Warning);
    }
}

TEST(RunMessages, TextTable)
{
    // Every run message by code, written out from the message table; 26 to 32 have no text,
    // 51 and 52 are the program's own (a silent instrument, an A.C. voltammetry frequency
    // beyond what the instrument paces), and nothing beyond.
    struct Case {
        int code;
        const char* text;
    } cases[] = {
        {1, "Link failed."},
        {2, "High E and Low E should be at least 0.010V apart."},
        {3, "High E - Low E should be less than 13.1 V."},
        {4, "Final E - Init E should be less than 13.1 V."},
        {5, "Not enough memory for data."},
        {6, "Init E and Final E should be at least 0.010V apart."},
        {7, "Not enough client size, please resize the window."},
        {8, "Rotation rate exceeds maximum.\nPlease check rotation rate and modulation amplitude."},
        {9, "High E Limit and Low E Limit should be at least 0.02V apart."},
        {10, "Deposition E and Final E should be at least 0.010V apart."},
        {11, "Init Current and Final Current should be at least 1e-9A apart."},
        {12, "Less than 10 points will be sampled. Reduce the current scan rate."},
        {13, "The difference between all potentials should be less than 13.1 V."},
        {14, "E3 and Final E should be at least 0.010V apart when potential increment is non-zero."},
        {15, "Output overflowed. Check the bias circuitry for IMP."},
        {16, "High E Limit and Low E Limit should be at least 0.001V apart."},
        {17,
         "All steps are empty (contain no sampling points). Please reduce the sampling interval or number of cycles."},
        {18, "The difference between all potentials (Init E, Final E, and Step E) should be less than 13.1 V."},
        {19, "All steps are zero time."},
        {20, "All sample width are zero."},
        {21, "Final E - Init E should be less than 13.1 V."},
        {22, "Sample width should be at least 0.001 sec for dual channel measurements."},
        {23, "Step period should be at least 0.005 sec for dual channel measurements."},
        {24, "Step period - sample width should be at least 0.001 sec for dual channel measurements."},
        {25, "Frequency should be lower than 60 Hz for dual channel measurements."},
        {33, "Piezo stage would exceed its position limit."},
        {34, "Stepper motor would exceed its position limit."},
        {35, "Improper communication with the motor controller, please check if the motor controller is on."},
        {36, "Minimum 2 points needed for X direction.\nPlease readjust distance or increment."},
        {37, "Minimum 2 points needed for Y direction.\nPlease readjust distance or increment."},
        {38, "Piezo hit its limit of +/-40 um.\nConstant current mode SECM ends."},
        {39, "Closed loop controller does not exist."},
        {40, "X piezo is not calibrated, please calibrate."},
        {41, "Y piezo is not calibrated, please calibrate."},
        {42, "Z piezo is not calibrated, please calibrate."},
        {43, "Piezo can not be controlled Properly. Please check if high power supply is turned on and the sensor plug "
             "is connected."},
        {44, "No time for data transfer. Please select fast Com Port speed."},
        {45, "Insulator is assumed but conductor is observed.\nPlease check the constant current setting."},
        {46, "Conductor is assumed but insulator is observed.\nPlease check the constant current setting."},
        {47, "No constant current probe scan mode for Z axis."},
        {48, "No constant impedance probe scan mode for Z axis."},
        {49, "High E and Low E should be at least 0.001V apart."},
        {50, "Close loop controller does not exist. Experiment terminates."},
        {26, ""},
        {27, ""},
        {28, ""},
        {29, ""},
        {30, ""},
        {31, ""},
        {32, ""},
        {51, "The instrument stopped sending data."},
        {52, "Frequency should be above 0 and at most 10000 Hz for A.C. voltammetry."},
        {0, ""},
        {53, ""},
        {-3, ""},
    };
    std::set<int> seen;
    for (const Case& c : cases) {
        // Compares characters, not pointers. A null pointer does not equal "", so codes without a
        // text must return an empty string.
        EXPECT_STREQ(RunErrorText(c.code), c.text) << c.code;
        seen.insert(c.code);
    }
    // Guards the table itself: a code added to the range without a row above fails here. A set
    // drops duplicates, so a repeated row would go unnoticed.
    for (int code = kRunErrorFirst; code <= kRunErrorLast; ++code) EXPECT_EQ(seen.count(code), 1u) << code;
    EXPECT_STREQ(LimitMessageText(1), "Forward limit hit.");
    EXPECT_STREQ(LimitMessageText(3), "Zero position reached.");
    EXPECT_STREQ(LimitMessageText(0), "");
}

// An impedance sweep whose Low Frequency is not below its High Frequency says why it measured
// nothing; a range that holds frequencies says nothing more.
TEST(RunMessages, AnEmptyFrequencyRangeIsNamed)
{
    // The low frequency is the first argument. Whole numbers print without decimals, 1000.0f as
    // "1000".
    EXPECT_EQ(EmptyFrequencyRangeText(1000.0f, 10.0f),
              "Low Frequency (1000 Hz) is not below High Frequency (10 Hz): the frequency range holds no frequency to "
              "measure.");
    // Equal bounds count as empty too, since low has to be strictly below high.
    EXPECT_EQ(EmptyFrequencyRangeText(0.5f, 0.5f),
              "Low Frequency (0.5 Hz) is not below High Frequency (0.5 Hz): the frequency range holds no frequency to "
              "measure.");
    // An empty string means that there is nothing to report: 1 Hz is below 100000 Hz.
    EXPECT_EQ(EmptyFrequencyRangeText(1.0f, 100000.0f), "");
}

} // namespace
} // namespace qrx
