// The positioner layer against the emulated probe stage, on the decoded frames: the piezo's
// limits and DAC words, the open-loop ramp, the stepper's move words, positions and the checks
// before a run, the closed-loop branches, and the deadlines of every wait.
#include "secm_fixture.h"

#include <cmath>

#include "link/instr_command_code.h"
#include "run/run_messages.h"

namespace qrx {
namespace {

constexpr const char* kPiezoLimit = "Piezo stage would exceed its position limit.";

class SecmPositionersTest : public test::SecmTest {};

TEST_F(SecmPositionersTest, PiezoMovesSendTheDacWordWithinTheRange)
{
    Begin();
    auto e = Engine();
    // 0.5 V at 0 to 9.5 V at R = 100 um on 65535 / 10 V: trunc(0.5 x 6553.5) and so on.
    struct Case {
        float d;
        int dac; // -1: refused
    } cases[] = {{0.0f, 3276}, {50.0f, 32767}, {100.0f, 62258}, {100.001f, 62258}, {100.002f, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d);
        g_fPiezoPositionX = 0.0f;
        boxes_.boxes.clear();
        const size_t before = Frames(63).size();
        e->MovePiezoX(c.d);
        const auto frames = Frames(63);
        if (c.dac < 0) {
            EXPECT_TRUE(boxes_.Shown(kPiezoLimit));
            EXPECT_EQ(g_fPiezoPositionX, 0.0f);
            EXPECT_EQ(frames.size(), before);
        } else {
            EXPECT_TRUE(boxes_.boxes.empty());
            ASSERT_EQ(frames.size(), before + 1);
            ASSERT_EQ(frames.back().words.size(), 1u);
            EXPECT_EQ(frames.back().words[0], c.dac);
        }
    }
}

TEST_F(SecmPositionersTest, OpenLoopRampPastTheRangeStopsAtItsFirstFailingStep)
{
    Begin();
    auto e = Engine();
    g_fPiezoPositionY = 95.0f;
    e->RampPiezo(1, 20, 10.0f); // 20 steps of 0.5 um: ten reach 100, ten would pass it
    EXPECT_EQ(Frames(64).size(), 10u);
    EXPECT_EQ(boxes_.Count(kPiezoLimit), 10);
    EXPECT_FLOAT_EQ(g_fPiezoPositionY, 100.0f);
    EXPECT_NEAR(Stage().piezoUm[1], 100.0, 0.01);
}

TEST_F(SecmPositionersTest, StepperMoveWords)
{
    Begin({"stepper = 100 100 100"});
    struct Case {
        const char* name;
        int motorType;
        double d;
        float speed;
        bool sent;
        uint32_t nm, nmPerS;
        int direction;
    } cases[] = {
        {"one nm back", 0, -0.001, 32.0f, true, 1, 32000, 0},
        {"below a nm", 0, 0.0001, 32.0f, false, 0, 0, 0},
        // At 3000 um/s the prescale is 128: moves below 0.127901 um (128.001 counts with the
        // 0.1 added) do not turn; 0.127901 itself lies on the edge of the double arithmetic.
        // The speed count is single precision: 3000 / 0.001f + 0.1f is 2999999.75.
        {"just longer than the shortest", 0, 0.127902, 3000.0f, true, 128, 2999999, 1},
        {"just shorter", 0, 0.1279, 3000.0f, false, 0, 0, 0},
        {"half steps double", 2, 10.0, 100.0f, true, 20000, 200000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetStepperMotorType(c.motorType);
        auto e = Engine();
        e->m_bStepperPrepareOnly = 0;
        e->m_fStepperSpeed = c.speed;
        const size_t before = Frames(STEPPER_MOVE_BY_SPEED).size();
        e->MoveStepperX(c.d);
        const auto frames = Frames(STEPPER_MOVE_BY_SPEED);
        if (!c.sent) {
            EXPECT_EQ(frames.size(), before);
            continue;
        }
        ASSERT_EQ(frames.size(), before + 1);
        const auto& f = frames.back();
        EXPECT_EQ(f.words[0], 1);
        EXPECT_EQ(W32(f, 1), c.nm);
        EXPECT_EQ(W32(f, 3), c.nmPerS);
        EXPECT_EQ(f.words[5] & 1, c.direction);
        EXPECT_EQ(e->m_block.I(148), 1);
    }
}

TEST_F(SecmPositionersTest, StepperPositionsAndTheResetWarning)
{
    // A 32768, N 65535 with the 16000 nm period is -16 um; 52 um lies 4000 table steps and 3
    // periods on; 50000.5 um is beyond the travel.
    Begin({"stepper = -16 52 50000.5"});
    auto e = Engine();
    e->ReadStepperPosition(1);
    EXPECT_DOUBLE_EQ(g_dStepperPositionX, -16.0);
    e->ReadStepperPosition(2);
    EXPECT_DOUBLE_EQ(g_dStepperPositionY, 52.0);
    EXPECT_DOUBLE_EQ(e->StepperPositionWord(), 52.0);
    g_bStepperReady = 1;
    e->PreparePositioners();
    EXPECT_TRUE(boxes_.Shown("Stepper motor needs reset.\nPlease use the SECM Probe command under the Control menu "
                             "to reset the motors."));
    EXPECT_EQ(g_bStepperReady, 0);
    EXPECT_FALSE(e->PositionersReady());
    // No imaging run starts.
    e->m_nTechnique = 23;
    e->m_fXDistance = 100;
    e->m_fYDistance = 50;
    e->m_fIncrDistance = 10;
    e->m_fIncrTime = 0.1f;
    e->RunSecmImaging(nullptr);
    EXPECT_TRUE(Frames(76).empty());
}

TEST_F(SecmPositionersTest, SensorsThatDoNotFollowFailThePreparation)
{
    g_bClosedLoopPiezo = 1;
    // The sensors do not follow the piezo: after five tries run error 43 and no run.
    Begin({"sensor_unplugged = 1"});
    {
        auto e = Engine();
        e->PreparePositioners();
        EXPECT_EQ(boxes_.Count("Piezo can not be controlled Properly. Please check if high power supply is "
                               "turned on and the sensor plug is connected."),
                  1);
        EXPECT_FALSE(e->PositionersReady());
    }
}

TEST_F(SecmPositionersTest, ClosedLoopPreparationAndMove)
{
    g_bClosedLoopPiezo = 1;
    Begin();
    auto e = Engine();
    e->PreparePositioners();
    EXPECT_TRUE(e->PositionersReady());
    EXPECT_TRUE(boxes_.boxes.empty());
    EXPECT_EQ(e->m_bControllerAnswered, 1);
    EXPECT_EQ(e->m_bPiezoCalibrated[2], 1);
    // A closed-loop move sends the target's sensor count: lo + (hi - lo) / R x p.
    e->MovePiezoY(25.0f);
    const auto f = Frames(CMD_PIEZO_CONTROL).back();
    EXPECT_EQ(f.words[0], 2);
    EXPECT_EQ(W32(f, 2), 4388608u + 8000000u / 4u);
    EXPECT_EQ(f.words[4], 6 * 256 + 64);
    EXPECT_NEAR(Stage().piezoUm[1], 25.0, 1e-3);
}

TEST_F(SecmPositionersTest, CalibrationWithoutSpanLeavesTheAxisUncalibrated)
{
    g_bClosedLoopPiezo = 1;
    Begin({"calibration = inverted"});
    auto e = Engine();
    e->ReadPiezoCalibrationX();
    EXPECT_EQ(e->m_bPiezoCalibrated[0], 0);
    EXPECT_TRUE(boxes_.Shown("No X piezo calibration data is stored. \nPlease calibrate."));
    e->MovePiezoX(1.0f);
    EXPECT_TRUE(boxes_.Shown("X piezo is not calibrated, please calibrate."));
    EXPECT_EQ(g_fPiezoPositionX, 0.0f);
    EXPECT_EQ(e->PiezoPositionOfCount(0, 5000000.0), 0.0f); // no division by a zero span
}

TEST_F(SecmPositionersTest, ProbeCurrentOverAShortTimeTakesOneConversion)
{
    Begin();
    auto e = Engine();
    e->SetRanges(1, 1);
    e->SetSensitivityIndex(8);
    e->m_block.F(473) = 1e-8f;
    const float i = e->ReadProbeCurrent(1e-7f); // shorter than one sample period
    EXPECT_EQ(Frames(CMD_READ_ADC_SUM).back().words[1], 1);
    EXPECT_TRUE(std::isfinite(i));
    EXPECT_GT(i, 0.0f);
}

TEST_F(SecmPositionersTest, SilentControllerEndsTheWaitWithLinkFailed)
{
    Begin({"stepper_controller = silent"});
    auto e = Engine();
    e->PreparePositioners();
    EXPECT_TRUE(boxes_.Shown("Link failed."));
    EXPECT_EQ(boxes_.Count("Link failed."), 1);
    EXPECT_FALSE(e->PositionersReady());
    EXPECT_EQ(e->m_block.I(172), 1);
}

TEST_F(SecmPositionersTest, StopReachesTheWaitOfAStepperMove)
{
    Begin();
    auto e = Engine();
    e->m_bStepperPrepareOnly = 0;
    e->m_fStepperSpeed = 10.0f; // 1000 um at 10 um/s
    // Stop chosen while the move runs: the wait sends ESC, the controller stops the motor.
    platform::SetEventPump([] { g_bStopRequest = 1; });
    e->MoveStepperX(1000.0);
    platform::SetEventPump({});
    EXPECT_EQ(e->m_block.I(172), 1);
    EXPECT_EQ(Stage().aborted, 1);
    EXPECT_LT(Stage().StepperUm(0), 1000.0);
    EXPECT_TRUE(boxes_.boxes.empty());
}

} // namespace
} // namespace qrx
