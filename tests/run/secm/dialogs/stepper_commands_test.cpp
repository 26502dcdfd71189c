// The stepper controller's words and exchanges: the encodings against values worked out by
// hand, and the frames, transfers, waits and reads against the emulated probe stage.
#include <gtest/gtest.h>

#include <cmath>

#include "emulator/instrument.h"
#include "emulator/probe_stage.h"
#include "link/emulator_ports.h"
#include "run/secm/dialogs/stepper_commands.h"

namespace qrx {
namespace {

TEST(StepperWords, TimerWordsOfTheStepPeriod)
{
    // ticks t = 1e8 / f: 10000 (mode 0), 100000 / 12 (mode 1), 1e6 over 16, 1e8 over 1526.
    struct Case {
        double hz;
        uint32_t mode, reload, divider;
    } cases[] = {{10000, 0, 65536 - 10000, 0},
                 {1000, 1, 65536 - 8333, 0},
                 {100, 2, 65536 - 62500, 16},
                 {1, 2, 65536 - 65530, 1526}};
    for (const Case& c : cases) {
        StepperTimerWords w;
        SpeedToTimerWords(1.0 / c.hz, w);
        EXPECT_EQ(w.mode, c.mode) << c.hz;
        EXPECT_EQ(w.reload, c.reload) << c.hz;
        EXPECT_EQ(w.divider, c.divider) << c.hz;
    }
    // Modes 0 and 1 keep the divider of an earlier period.
    StepperTimerWords w;
    SpeedToTimerWords(1.0 / 100, w);
    SpeedToTimerWords(1.0 / 10000, w);
    EXPECT_EQ(w.divider, 16u);
}

TEST(StepperWords, TimerWordsOfPeriodsBeyondTheTimer)
{
    // 0.01 Hz: 1e10 ticks, past 65535 runs of 65536, so the ticks are divided by 12 first:
    // 833333333 over 12716 runs (833333333 / 65536 = 12715.5).
    StepperTimerWords w;
    SpeedToTimerWords(100.0, w);
    EXPECT_EQ(w.mode, 3u);
    EXPECT_EQ(w.divider, 12716u);
    EXPECT_EQ(w.reload, 65536u - 833333333u / 12716u);
    // No frequency at all, or one so low that the divider would pass its 31 bits: the
    // longest interval the timer holds (the whole 65536 counts, 2^31 - 1 runs, ticks / 12).
    for (double hz : {0.0, 1e-9}) {
        StepperTimerWords longest;
        SpeedToTimerWords(1.0 / hz, longest);
        EXPECT_EQ(longest.mode, 3u) << hz;
        EXPECT_EQ(longest.divider, 0x7FFFFFFFu) << hz;
        EXPECT_EQ(longest.reload & 0xFFFF, 0u) << hz;
    }
    // A period below zero counts no ticks.
    SpeedToTimerWords(-1.0, w);
    EXPECT_EQ(w.mode, 0u);
    EXPECT_EQ(w.reload, 65536u);
}

TEST(StepperWords, PositionsAndEncodings)
{
    // One period backwards from the table start: -16 um with the 16000 nm period.
    EXPECT_DOUBLE_EQ((StepperPosition{32768, 65535}.Um(16000, 0)), -16.0);
    EXPECT_DOUBLE_EQ((StepperPosition{32768 + 1000, 2}.Um(16000, 0)), 32.5);
    EXPECT_DOUBLE_EQ((StepperPosition{32768 + 1000, 2}.Um(10000, 2)), 10.25);
    EXPECT_FALSE((StepperPosition{65535, 7}.HasPosition()));
    // Offsets: 0 V is the word 0 (65536 wraps), -0.1 V is 65536 - 1310.72 truncated.
    EXPECT_EQ(StepperOffsetWord(0.0f), 0);
    EXPECT_EQ(StepperOffsetWord(-0.1f), 64225);
    EXPECT_EQ(StepperOffsetWord(0.1f), 1310);
    EXPECT_NEAR(StepperOffsetFromWord(64225), -1311.0 * 5 / 65536, 1e-7);
    EXPECT_NEAR(StepperOffsetFromWord(64225), -0.10002, 1e-5);
    EXPECT_EQ(StepperGainWord(1.1f), 36044); // 36044.8
    EXPECT_FLOAT_EQ(StepperGainFromWord(32768), 1.0f);
    EXPECT_EQ(StepperDacWord(2.5f), 32767); // 32767.5 + 0.1
    EXPECT_EQ(StepperDacWord(5.0f), 65535);
    EXPECT_EQ(StepperTableEntry(2.5f), 32768);
    EXPECT_EQ(StepperTableEntry(5.0f), 65535);   // 65536 does not fit: the top word
    EXPECT_EQ(StepperTableEntry(3.375f), 44236); // 44236.8
}

TEST(StepperWords, MoveFrames)
{
    // Home with type 2 at 650 um/s: 29000 / 0.001 in single precision is 28999998, doubled.
    const std::vector<int64_t> home = StepperHomeWords(3, 650.0f, 2);
    EXPECT_EQ(home[1] + (home[2] << 16), 57999996);
    EXPECT_EQ(home[3] + (home[4] << 16), 1300000);
    EXPECT_EQ(home[5], 2 + 8);
    // A negative move carries the magnitude with bit 0 clear. The single-precision quotients
    // (correctly rounded float division) are 799999.9375 and 199999.984375.
    const std::vector<int64_t> back = StepperMoveBySpeedWords(1, -800.0f, 200.0f, 0);
    EXPECT_EQ(back[1] + (back[2] << 16), 799999);
    EXPECT_EQ(back[3] + (back[4] << 16), 199999);
    EXPECT_EQ(back[5], 2 + 8);
    EXPECT_EQ(StepperMoveBySpeedWords(1, 800.0f, 200.0f, 0)[5], 1 + 2 + 8);
    // Bit 1 of a move by increment: clear below 20 Hz or below an increment word of 20.
    struct Case {
        float hz, inc;
        int64_t flags;
    } cases[] = {{10, 0.02f, 1 + 8}, {20, 0.015f, 1 + 8}, {20, 0.020f, 1 + 2 + 8}};
    for (const Case& c : cases) {
        StepperTimerWords t;
        const std::vector<int64_t> w = StepperMoveByIncrementWords(2, 10.0f, c.inc, c.hz, 0, t);
        ASSERT_EQ(w.size(), 9u);
        EXPECT_EQ(w[8], c.flags) << c.hz << " Hz, " << c.inc << " um";
        EXPECT_EQ(w[7], std::lround(c.inc * 1000)) << c.inc;
        EXPECT_EQ(w[5] + (w[6] << 16), static_cast<int64_t>(10.0f / c.inc));
    }
}

// The stage behind a link object of the dialogs, on the fake clock.
class StepperLinkTest : public test::EmulatorPortsTest {
protected:
    void Start(std::vector<std::string> stage)
    {
        emulator::EmulatorOptions o;
        o.stageSettings = std::move(stage);
        StartEmulatorOn(1, o);
        ASSERT_EQ(CSerialLink().OpenPort(), 1);
        g_nStepperMotorType = 0;
        g_dStepperPeriodNm = 16000;
    }
    std::vector<emulator::ReceivedFrame> Frames()
    {
        return OnInstrument(1, [](emulator::Instrument& i) { return i.Frames(); });
    }
    template <typename F>
    auto Stage(F&& f)
    {
        return OnInstrument(1, [&](emulator::Instrument& i) { return f(emulator::ProbeStageOf(i)); });
    }
    StepperLink s;
    int stop = 0;
};

TEST_F(StepperLinkTest, HomeAndMovesEndWithTheControllersAnswer)
{
    Start({"stepper = 100 0 0"});
    ASSERT_EQ(s.SendCommand(STEPPER_HOME, StepperHomeWords(1, 650.0f, 2)), 1);
    MoveWaitResult r = s.WaitMoveEnd(StepperMoveDeadlineMs(57999996, 1300000), stop);
    EXPECT_EQ(r.end, MoveWaitEnd::Answered);
    EXPECT_EQ(r.answer, kStepperZeroReached);
    const auto frames = Frames();
    ASSERT_FALSE(frames.empty());
    const auto& f = frames.back();
    EXPECT_EQ(f.code, STEPPER_HOME);
    ASSERT_EQ(f.words.size(), 6u);
    EXPECT_EQ(f.words[1] + (uint32_t{f.words[2]} << 16), 57999996u);
    EXPECT_EQ(f.words[3] + (uint32_t{f.words[4]} << 16), 1300000u);
    EXPECT_EQ(f.words[5], 10);

    // 20 um back by increment at 1 kHz, 0.02 um a step.
    StepperTimerWords t;
    ASSERT_EQ(s.SendCommand(STEPPER_MOVE_BY_INCREMENT, StepperMoveByIncrementWords(1, -0.2f, 0.02f, 1000, 0, t)), 1);
    r = s.WaitMoveEnd(StepperMoveDeadlineMs(200, 20000), stop);
    EXPECT_EQ(r.end, MoveWaitEnd::Answered);
    EXPECT_EQ(r.answer, kStepperMoveEndByte);
    EXPECT_EQ(Stage([](emulator::ProbeStage& st) { return st.stepperNm[0]; }), -200);
}

TEST_F(StepperLinkTest, StopSendsEscAndASilentControllerEndsAtTheDeadline)
{
    Start({"stepper = 0 0 0"});
    ASSERT_EQ(s.SendCommand(STEPPER_MOVE_BY_SPEED, StepperMoveBySpeedWords(2, 5000.0f, 10.0f, 0)), 1);
    stop = 1;
    EXPECT_EQ(s.WaitMoveEnd(StepperMoveDeadlineMs(5e6, 1e4), stop).end, MoveWaitEnd::Stopped);
    EXPECT_TRUE(test::Eventually([&] { return Stage([](emulator::ProbeStage& st) { return st.aborted; }) == 1; }));
    EXPECT_EQ(Emu(1).ReceivedBytes().back(), kStepperEsc);
}

TEST_F(StepperLinkTest, SilentControllerMidMove)
{
    Start({"stepper_controller = silent"});
    ASSERT_EQ(s.SendCommand(STEPPER_MOVE_BY_SPEED, StepperMoveBySpeedWords(2, 10.0f, 100.0f, 0)), 1);
    const uint32_t deadline = StepperMoveDeadlineMs(10000, 100000);
    EXPECT_GE(deadline, 100u + kStepperMoveMarginMs);
    const uint32_t t0 = clock_.Now();
    EXPECT_EQ(s.WaitMoveEnd(deadline, stop).end, MoveWaitEnd::TimedOut);
    EXPECT_GE(clock_.Now() - t0, deadline);
    EXPECT_LT(clock_.Now() - t0, deadline + 100);
    // A position read gives up too.
    ASSERT_EQ(s.SendCommand(STEPPER_READ_POSITION, {1}), 1);
    StepperPosition p;
    EXPECT_FALSE(s.ReadPosition(p));
}

TEST_F(StepperLinkTest, PositionAnswer)
{
    Start({"stepper = 32.5 0 0"});
    ASSERT_EQ(s.SendCommand(STEPPER_READ_POSITION, {1}), 1);
    StepperPosition p;
    ASSERT_TRUE(s.ReadPosition(p));
    EXPECT_EQ(p.address, 32768 + 1000);
    EXPECT_EQ(p.periods, 2);
    EXPECT_DOUBLE_EQ(p.Um(16000, 0), 32.5);
}

TEST_F(StepperLinkTest, CalibrationWrittenBehindTheGuardAndReadBack)
{
    Start({"homed = 1"});
    // None stored: the reader stops at the first word and the next exchange is clean.
    ASSERT_EQ(s.SendCommand(STEPPER_READ_DAC_CALIBRATION, {kStepperCalibrationBytes}), 1);
    StepperDacCalibration cal;
    cal.gain[1] = 0.95f;
    const StepperDacCalibration before = cal;
    EXPECT_EQ(s.ReadDacCalibration(cal), StepperLink::CalibrationRead::NotStored);
    EXPECT_EQ(cal.gain[1], before.gain[1]);

    cal.gain = {1.0f, 0.95f, 1.05f, 1.0f, 1.0f, 1.0f, 0.9f, 1.1f};
    cal.offset = {0.0f, -0.1f, 0.05f, 0.0f, 0.0f, 0.0f, 0.0f, 0.1f};
    const std::array<uint16_t, 24> words = cal.Words();
    ASSERT_EQ(s.SendCommand(STEPPER_WRITE_DAC_CALIBRATION, {kStepperCalibrationBytes}), 1);
    int readyCalls = 0;
    EXPECT_EQ(s.GuardedTransfer(words, [&] { ++readyCalls; }), 0);
    EXPECT_EQ(readyCalls, 1);
    EXPECT_EQ(words[4], 64225); // offset of DAC 2
    EXPECT_EQ(words[3], 31129); // gain of DAC 2: trunc(0.95 x 32768) = 31129.6

    ASSERT_EQ(s.SendCommand(STEPPER_READ_DAC_CALIBRATION, {kStepperCalibrationBytes}), 1);
    StepperDacCalibration back;
    ASSERT_EQ(s.ReadDacCalibration(back), StepperLink::CalibrationRead::Read);
    EXPECT_NEAR(back.gain[1], 31129.0 / 32768, 1e-7);
    EXPECT_NEAR(back.offset[1], -0.10002, 1e-5);
    EXPECT_NEAR(back.offset[7], 1310.0 * 5 / 65536, 1e-7);
    EXPECT_FLOAT_EQ(back.factor[0], 1.0f);
}

TEST_F(StepperLinkTest, TransferFaultsNameTheirStep)
{
    struct Case {
        const char* setting;
        int result;
    } cases[] = {{"fault_guard_echo = 1", 1},
                 {"fault_guard_echo = 3", 3},
                 {"fault_no_ready = 1", 5},
                 {"fault_no_completion = 1", 6}};
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        Start({c.setting});
        ASSERT_EQ(s.SendCommand(STEPPER_WRITE_DAC_CALIBRATION, {kStepperCalibrationBytes}), 1);
        EXPECT_EQ(s.GuardedTransfer(StepperDacCalibration{}.Words()), c.result) << c.setting;
    }
    EXPECT_EQ(StepperTransferErrorText(5), "Error 5.");
}

TEST_F(StepperLinkTest, FailedLinkCheckSendsNothing)
{
    Start({"homed = 1"});
    s.m_nModel = kModelNumberWk60; // the emulator answers Sm00 only
    EXPECT_EQ(s.SendCommand(STEPPER_SET_DACS, {1, 2, 3, 4, 5, 6, 7, 8}), 0);
    for (const auto& f : Frames()) EXPECT_NE(f.code, STEPPER_SET_DACS);
}

} // namespace
} // namespace qrx
