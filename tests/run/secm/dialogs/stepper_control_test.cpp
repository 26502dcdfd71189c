// The stepper stage control of the generation-C probe controls against the emulated stage of
// generation C on a pseudo-terminal, on the fake clock: the frames that reach the controller,
// the answers, the boxes shown, the positioner state left behind.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "emulator/instrument.h"
#include "emulator/probe_stage.h"
#include "link/emulator_ports.h"
#include "platform/clock/clock.h"
#include "platform/scripted/scripted_host.h"
#include "run/secm/dialogs/stepper_commands.h"
#include "run/secm/dialogs/stepper_control.h"
#include "run/secm/dialogs/stepper_stage_fixture.h"
#include "run/secm/secm_positioners.h"

namespace qrx {
namespace {

class StepperControlTest : public test::StepperStageTest {
protected:
    double StageUm(int axis)
    {
        return OnInstrument(1, [axis](emulator::Instrument& i) { return emulator::ProbeStageOf(i).StepperUm(axis); });
    }
};

TEST(StepperControlWords, SpeedAndDistanceCountsByCaller)
{
    // 30 um at 60 um/s: 60 / 0.001 + 0.001 kept in single precision is 60000; 30 / 0.001 + 0.001
    // is 30000.001 (30000); type 2 doubles both. 3000 um/s: 3000 / 0.001 + 0.001 in double
    // precision rounds to 3000000 in single; taken in single-precision arithmetic, 3000 / 0.001f
    // is 2999999.857, held as 2999999.75 (single steps of 0.25 there), and neither + 0.1 nor
    // + 0.001 lifts it: 2999999. The service form has no bias and single quotients: 55000 um is
    // 54999996 nm (twice that for type 2), and 650 / 0.001f is exactly 650000.
    struct Case {
        double d;
        float v;
        int type;
        StepperWordForm form;
        int64_t speed, distance;
        bool turns;
    };
    const Case cases[] = {
        {30, 60, 0, kProbeControlStepperWords, 60000, 30000, true},
        {30, 60, 2, kProbeControlStepperWords, 120000, 60000, true},
        {-1000, 3000, 0, kProbeControlStepperWords, 3000000, 1000000, true},
        {-1000, 3000, 0, kRunStepperWords, 2999999, 1000000, true},
        {-1000, 3000, 0, kCycleStepperWords, 2999999, 1000000, true},
        {0.05, 3000, 0, kProbeControlStepperWords, 3000000, 50, false},
        {55000, 3000, 0, kServiceStepperWords, 2999999, 54999996, true},
        {55000, 650, 2, kServiceStepperWords, 1300000, 109999992, true},
        {5e7, 200, 0, kProbeControlStepperWords, 0, 0, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.d << " um at " << k.v << " um/s, bias " << k.form.bias);
        const StepperSpeedWords w = ComputeStepperSpeedWords(k.d, k.v, k.type, k.form);
        if (k.speed == 0) {
            EXPECT_FALSE(w.fits);
            continue;
        }
        EXPECT_TRUE(w.fits);
        EXPECT_EQ(w.speedCount, k.speed);
        EXPECT_EQ(w.distanceCount, k.distance);
        EXPECT_EQ(w.turns, k.turns);
    }
    // 3,000,000 nm/s halves to 15 bits after 7 halvings: a prescale of 128 steps.
    EXPECT_EQ(ComputeStepperSpeedWords(1000, 3000, 0, kProbeControlStepperWords).prescale, 128.0);
    EXPECT_EQ(StepperControlMaxSpeed(5), 3200.0f);
}

TEST_F(StepperControlTest, ShortMoveRunsHalfASecondAndMaxSpeedMoves)
{
    Start({"stepper = 1000 1000 5000"});
    StepperControl c;
    g_dStepperPositionX = 1000;
    g_dStepperPositionZ = 5000;
    // 30 um at 200 um/s would take 0.15 s: it runs at 60 um/s instead.
    c.m_bMaxSpeed = 1;
    c.MoveStepper(1, 30);
    auto moves = FramesOf(STEPPER_MOVE_BY_SPEED);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(W32(moves[0], 1), 30000u);
    EXPECT_EQ(W32(moves[0], 3), 60000u);
    EXPECT_EQ(moves[0].words[5], 15);
    EXPECT_DOUBLE_EQ(g_dStepperPositionX, 1030.0);
    const double ms = OnInstrument(1, [](emulator::Instrument& i) {
        const auto& s = emulator::ProbeStageOf(i);
        return s.lastMoveEndMs - s.lastMoveStartMs;
    });
    EXPECT_NEAR(ms, 500.0, 1e-6);
    // 1000 um at the maximum speed, 3000 um/s; Z downwards at 0.9 of it.
    c.MoveStepper(1, 1000);
    c.MoveStepper(3, -1000);
    moves = FramesOf(STEPPER_MOVE_BY_SPEED);
    ASSERT_EQ(moves.size(), 3u);
    EXPECT_EQ(W32(moves[1], 3), 3000000u);
    EXPECT_EQ(W32(moves[2], 3), 2700000u);
    EXPECT_EQ(moves[2].words[5], 14);
    EXPECT_DOUBLE_EQ(g_dStepperPositionZ, 4000.0);
    EXPECT_TRUE(Texts().empty());
}

TEST_F(StepperControlTest, TypeTwoDoublesTheWordsAndHalvesTheReadBack)
{
    Start({"stepper = 1000 0 0"}, 2);
    StepperControl c;
    c.m_fMaxSpeed = StepperControlMaxSpeed(2);
    EXPECT_EQ(c.m_fMaxSpeed, 650.0f);
    g_dStepperPositionX = 1000;
    c.MoveStepper(1, 100);
    const auto moves = FramesOf(STEPPER_MOVE_BY_SPEED);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(W32(moves[0], 1), 200000u);
    EXPECT_DOUBLE_EQ(g_dStepperPositionX, 1100.0);
    c.ReadStepperPosition(1);
    EXPECT_DOUBLE_EQ(c.m_dLastPosition, 1100.0);
    EXPECT_DOUBLE_EQ(StageUm(0), 1100.0);
}

TEST_F(StepperControlTest, ANegativeMoveAnsweredOneShowsTheForwardLimitAndReadsThePosition)
{
    // The stage stands beyond its forward limit: a short move back still ends there, answer 1.
    // The program's own idea of the position is stale: the words after the answer put it right.
    Start({"limits = -1000 20000", "stepper = 0 0 20100"});
    StepperControl c;
    g_dStepperPositionZ = 20000;
    c.MoveStepper(3, -50);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Forward limit hit."}));
    EXPECT_DOUBLE_EQ(g_dStepperPositionZ, 20100.0);
    EXPECT_DOUBLE_EQ(c.m_dLastPosition, 20100.0);
    EXPECT_EQ(c.m_bPositionValid, 1);
}

TEST_F(StepperControlTest, StopSendsEscShowsZeroAndReadsThePositionAfter100Ms)
{
    Start({});
    StepperControl c;
    std::vector<std::string> timeLeft;
    c.onTimeLeft = [&](const std::string& t) { timeLeft.push_back(t); };
    // The user presses Stop while the move is awaited (the wait pumps events).
    uint32_t stopAt = 0;
    platform::SetEventPump([&] {
        if (c.m_bStopRequested || stopAt) return;
        stopAt = clock_.Now();
        c.OnStop();
    });
    c.m_bBusy = 1;
    c.m_bMaxSpeed = 0;
    c.m_fSpeed = 100;
    c.MoveStepper(1, 1000); // 10 s
    host_.Install();
    EXPECT_EQ(c.m_bBusy, 0);
    EXPECT_EQ(c.m_bStopRequested, 0);
    EXPECT_EQ(timeLeft, (std::vector<std::string>{"0"}));
    // ESC, then the position read at least 100 ms later.
    const auto reads = FramesOf(STEPPER_READ_POSITION);
    EXPECT_EQ(reads.size(), 1u);
    EXPECT_GE(clock_.Now() - stopAt, 100u);
    const int escapes = OnInstrument(1, [](emulator::Instrument& i) { return emulator::ProbeStageOf(i).aborted; });
    EXPECT_EQ(escapes, 1);
    EXPECT_LT(g_dStepperPositionX, 1000.0);
    EXPECT_DOUBLE_EQ(g_dStepperPositionX, StageUm(0));
}

TEST_F(StepperControlTest, TheCountdownShowsTheTimeLeftEveryTenthOfASecond)
{
    // 100 um at 100 um/s: t = 100000 / 100000 = 1 s. Every 100 ms the box shows the time left
    // as it stood when those 100 ms began: 1.0 at 100 ms, 0.9 at 200 ms, ... and "0" once the
    // stage has answered at 1 s. The stage keeps the program's time.
    Start({}, 0, 1.0, true);
    StepperControl c;
    c.m_bMaxSpeed = 0;
    c.m_fSpeed = 100;
    const uint32_t t0 = clock_.Now();
    std::vector<std::string> shown;
    std::vector<uint32_t> at;
    c.onTimeLeft = [&](const std::string& t) {
        shown.push_back(t);
        at.push_back(clock_.Now() - t0);
    };
    c.MoveStepper(1, 100);
    EXPECT_DOUBLE_EQ(g_dStepperPositionX, 100.0);
    const std::vector<std::string> countdown = {"1.0", "0.9", "0.8", "0.7", "0.6", "0.5",
                                                "0.4", "0.3", "0.2", "0.1", "0.0"};
    // The last tenth may or may not be shown before the answer, depending on which comes
    // first within the same millisecond.
    ASSERT_GE(shown.size(), 10u);
    ASSERT_LE(shown.size(), 12u);
    EXPECT_EQ(shown.back(), "0");
    for (size_t k = 0; k + 1 < shown.size(); ++k) {
        EXPECT_EQ(shown[k], countdown[k]) << k;
        EXPECT_EQ(at[k], 100 * (k + 1)) << k;
    }
    EXPECT_GE(at.back(), 1000u);
    EXPECT_LT(at.back(), 1100u);
}

TEST_F(StepperControlTest, SilentControllerMidMoveEndsAtItsDeadlineWithErrorFourteen)
{
    Start({"stepper_controller = silent"});
    StepperControl c;
    c.m_bMaxSpeed = 0;
    c.m_fSpeed = 100;
    const uint32_t t0 = clock_.Now();
    c.MoveStepper(1, 100);
    EXPECT_GE(clock_.Now() - t0, 1000u + kStepperMoveMarginMs);
    EXPECT_EQ(Texts(),
              (std::vector<std::string>{
                  "Improper communication with the motor controller, please check if the motor controller is on."}));
    EXPECT_EQ(c.m_bPositionValid, 0);
}

TEST_F(StepperControlTest, TargetsOutsideTheTravelAreRefused)
{
    Start({});
    StepperControl c;
    c.MoveStepper(1, 5e7);
    c.MoveStepper(1, -2000);
    EXPECT_TRUE(FramesOf(STEPPER_MOVE_BY_SPEED).empty());
    EXPECT_EQ(Texts(),
              (std::vector<std::string>{"Stepper motor would exceed its position limit.\nPlease enter a new value.",
                                        "Stepper motor would exceed its position limit."}));
}

TEST_F(StepperControlTest, GotoMovesZFirstOnlyWhenTheStoredZIsLower)
{
    Start({"stepper = 100 100 3000"}, 0, 50.0);
    StepperControl c;
    c.m_dStored = {{{200, 0, 0, 0}, {200, 0, 0, 0}, {1000, 0, 0, 0}}}; // position 1: Z lower
    c.m_dStored[0][1] = 300;
    c.m_dStored[1][1] = 300;
    c.m_dStored[2][1] = 4000; // position 2: Z higher
    c.OnGotoPosition(0);
    c.OnGotoPosition(1);
    const auto moves = FramesOf(STEPPER_MOVE_BY_SPEED);
    ASSERT_EQ(moves.size(), 6u);
    EXPECT_EQ((std::vector<int>{moves[0].words[0], moves[1].words[0], moves[2].words[0], moves[3].words[0],
                                moves[4].words[0], moves[5].words[0]}),
              (std::vector<int>{3, 1, 2, 1, 2, 3}));
    EXPECT_DOUBLE_EQ(g_dStepperPositionZ, 4000.0);
    EXPECT_EQ(c.m_bBusy, 0);
}

TEST_F(StepperControlTest, TwoScrollsWithin100MsClearControlBitOne)
{
    Start({});
    StepperControl c;
    c.m_nScrollPos[0] = 250; // 500 um
    c.OnScrollEnd();
    // The same direction within 100 ms of the last scroll move: a continuation.
    c.m_nScrollPos[0] = 500;
    c.OnScrollEnd();
    // 200 ms later, or the other way: a new move.
    clock_.Advance(200);
    c.m_nScrollPos[0] = 750;
    c.OnScrollEnd();
    c.m_nScrollPos[0] = 500;
    c.OnScrollEnd();
    const auto moves = FramesOf(STEPPER_MOVE_BY_SPEED);
    ASSERT_EQ(moves.size(), 4u);
    EXPECT_EQ(moves[0].words[5] & 2, 2);
    EXPECT_EQ(moves[1].words[5] & 2, 0);
    EXPECT_EQ(moves[2].words[5] & 2, 2);
    EXPECT_EQ(moves[3].words[5] & 2, 2);
    EXPECT_DOUBLE_EQ(g_dStepperPositionX, 1000.0);
}

TEST_F(StepperControlTest, ResetOfOneAxisWithoutWindowLeavesTheResetFlag)
{
    Start({"stepper = 3000 0 0"}, 0, 50.0);
    StepperControl c; // window-less, as the macro runner makes it
    c.m_nAxisChoice = 0;
    host_.AnswerMessageBox(platform::MbResult::Ok);
    c.ResetStage();
    EXPECT_EQ(FramesOf(STEPPER_HOME).size(), 1u);
    EXPECT_DOUBLE_EQ(g_dStepperPositionX, 25000.0);
    EXPECT_DOUBLE_EQ(g_dProbeZero[0], 25000.0);
    EXPECT_EQ(g_bStageReset, 0);
    EXPECT_TRUE(FramesOf(137).empty());
    // With a window the reset sets the flag; Reset sends nothing after it.
    StepperControl d;
    d.m_bHasWindow = true;
    d.m_nAxisChoice = 1;
    host_.AnswerMessageBox(platform::MbResult::Ok);
    d.OnReset();
    EXPECT_EQ(g_bStageReset, 1);
    EXPECT_DOUBLE_EQ(g_dStepperPositionY, 25000.0);
    EXPECT_TRUE(FramesOf(137).empty());
}

} // namespace
} // namespace qrx
