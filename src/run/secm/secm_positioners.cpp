// The positioner layer of the scanning-probe runs: the piezo stage (open loop through its DAC
// words, or the closed-loop controller), the stepper stage through its controller, the checks
// before a run and the one-shot probe current.
//
// The probe's position per axis lives in process-wide globals, so a run starts where the last
// one left the probe. Every answer awaited here has a deadline and the Stop request is polled
// meanwhile; see secm_engine_members.inc.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "document/lb_doc.h"
#include "link/instr_command_code.h"
#include "link/protocol_constants.h"
#include "platform/clock/clock.h"
#include "platform/text/checked_number.h"
#include "platform/ui/message_box.h"
#include "run/run_engine.h"
#include "run/run_messages.h"
#include "run/secm/dialogs/stepper_commands.h"
#include "run/secm/secm_positioners.h"
#include "run/secm/secm_words.h"

namespace qrx {

using namespace probe;

// Positions are in the unit of the axis range in block words 120 to 122. MovePiezo adds to them,
// and ReadPiezoPosition replaces them with what the controller reports.
float g_fPiezoPositionX = 0.0f, g_fPiezoPositionY = 0.0f, g_fPiezoPositionZ = 0.0f;
int32_t g_bStepperReady = 0;

// Returns a reference, so callers write through it. An axis other than 0 or 1 yields Z, which is
// why the public operations check for 0 .. 2 first.
float& PiezoPositionOf(int axis)
{
    return axis == 0 ? g_fPiezoPositionX : axis == 1 ? g_fPiezoPositionY : g_fPiezoPositionZ;
}

// The stepper positions live with the stepper controller's commands (stepper_commands.cpp),
// where the probe controls below the runs keep them too.

namespace {

constexpr uint16_t kCmdPiezoDacX = 63;
constexpr uint16_t kCmdPiezoRamp = 78;
constexpr uint16_t kCmdReadCalibration = 112;
constexpr int kRunDialect = 3; // the mode word of the runs' targets and gains
constexpr const char* kAxisLetters = "XYZ";
constexpr float kSingleGainNumerator = 58982.3984375f; // 0.9 x 65536 in single precision

bool ClosedLoopModel(int model) { return model == kModelNumberSm10 || model == kModelNumberSm20; }

} // namespace

// ---- raw reads ------------------------------------------------------------------------------

bool CRunEngine::ReadRawBytes(int count, uint32_t deadlineMs, uint32_t* value)
{
    // Bytes arrive lowest first: 0x34 then 0x12 gives 0x1234. With 32 bits to fill, the count must
    // not exceed 4.
    uint32_t v = 0;
    // Taken once, so the deadline applies to the whole answer and not to each byte.
    const uint32_t start = platform::GetClock().TickCount();
    for (int k = 0; k < count; ++k) {
        int b = kTimedReadFailed;
        // The short reads of 1 ms exist so that messages are pumped in between; without that a
        // Stop click could not set g_bStopRequest during the wait.
        while (b == kTimedReadFailed) {
            PumpMessages();
            if (g_bStopRequest) {
                // Stop reaches a positioner wait: the instrument ends what it does.
                SendControl(CTL_ABORT);
                // A stop sets this word but leaves m_bPositionerFailed alone. MoveStepper uses
                // that difference to tell a stop by the user from a controller that failed.
                m_block.I(172) = 1;
                return false;
            }
            if (!m_bLinkLost) b = m_link.ReadByteTimed(1);
            if (b != kTimedReadFailed) break;
            // A closed or failing line ends the wait at once, and plain silence ends it at the
            // deadline.
            const bool gone = m_bLinkLost || m_link.m_lastRead == platform::ReadResult::HungUp ||
                              m_link.m_lastRead == platform::ReadResult::Error;
            if (gone || platform::TicksSince(start) >= deadlineMs) {
                // The controller does not answer: the run cannot go on.
                if (!m_bLinkLost) ReportBrokenRun(nullptr, kRunErrorLinkFailed);
                // Comes after the report, which is shown only if the link had not already been
                // given up, so the user does not get a second message for the same loss.
                LoseLink();
                m_bPositionerFailed = 1;
                m_block.I(171) = 0;
                m_block.I(172) = 1;
                return false;
            }
        }
        if (k < 4) m_nLastFourBytes[k] = static_cast<uint8_t>(b);
        v |= static_cast<uint32_t>(b) << (8 * k);
    }
    *value = v;
    return true;
}

// A failed read gives 0, which looks the same as a genuine 0. Callers have to check words 171 and
// 172 to tell them apart. The same holds for the two wider reads.
float CRunEngine::ReadRawUInt16()
{
    uint32_t v = 0;
    return ReadRawBytes(2, kPositionerAnswerMs, &v) ? static_cast<float>(v) : 0.0f;
}

float CRunEngine::ReadRawUInt24()
{
    uint32_t v = 0;
    return ReadRawBytes(3, kPositionerAnswerMs, &v) ? static_cast<float>(v) : 0.0f;
}

// A float holds whole numbers exactly up to 16777216; larger answers are rounded to the nearest
// value it can represent.
float CRunEngine::ReadRawUInt32()
{
    uint32_t v = 0;
    return ReadRawBytes(4, kPositionerAnswerMs, &v) ? static_cast<float>(v) : 0.0f;
}

void CRunEngine::SendPiezoDacWord(uint16_t code, int32_t word)
{
    // When the link is not usable the word is dropped without a return value.
    if (!CheckLinkForCommand()) return;
    SendWord(code);
    SendWord(1);
    SendWord(word);
}

// ---- piezo ----------------------------------------------------------------------------------

double CRunEngine::PiezoCountOf(int axis, double position) const
{
    // A straight line through the two calibration counts. With counts 1000000 and 9000000 over a
    // range of 50, position 10 lies at 1000000 + 8000000 / 50 x 10 = 2600000.
    const double lo = PiezoLowCount(axis), hi = PiezoHighCount(axis), r = m_block.F(120 + axis);
    // Without a span or a range there is no line to follow, and 0 is returned.
    if (!(hi > lo) || !(r != 0)) return 0.0;
    return lo + (hi - lo) / r * position;
}

float CRunEngine::PiezoPositionOfCount(int axis, double count) const
{
    const double lo = PiezoLowCount(axis), hi = PiezoHighCount(axis), r = m_block.F(120 + axis);
    // Counts outside the calibrated span (and a calibration without span) read as 0.
    if (!(hi > lo) || count > hi || count < lo) return 0.0f;
    // The inverse of PiezoCountOf: with the same calibration, count 2600000 gives 1600000 x 50 /
    // 8000000 = 10.
    return static_cast<float>((count - lo) * r / (hi - lo));
}

// Moves by `d` from the stored position. A `d` of 0 is meaningful: it sends the present position
// as the target again, which PreparePositioners relies on.
void CRunEngine::MovePiezo(int axis, float d)
{
    if (!m_bPiezoInUse || axis < 0 || axis > 2) return;
    float& pos = PiezoPositionOf(axis);
    const float range = m_block.F(120 + axis);
    const float p = pos + d;
    // The tolerance of 0.001 lets through the rounding error that small steps add up to at either
    // end of the range. A refused move changes nothing.
    if (p > range + 0.001f || p < -0.001f) {
        ShowRunError(33);
        return;
    }
    const bool closedModel = ClosedLoopModel(m_nModel);
    if (closedModel && g_bClosedLoopPiezo && !m_bPiezoCalibrated[axis]) {
        ShowRunError(40 + axis);
        return;
    }
    // Stored before the command goes out, and not checked against the controller here. For models
    // other than the two closed-loop ones this bookkeeping is all that happens.
    pos = p;
    if (!closedModel) return;
    const int32_t* pair = m_nClosedLoopStepPairs[axis];
    if (g_bClosedLoopPiezo) {
        const double lo = PiezoLowCount(axis), hi = PiezoHighCount(axis);
        const auto target = platform::TruncHeld<int64_t>(std::trunc(static_cast<float>(lo + (hi - lo) / range * p)));
        // The target goes out as two 16-bit halves: 2600000 is 39 x 65536 + 44096, so the low word
        // is 44096 and the high word 39.
        m_block.I(304) = Low16(target);
        m_block.I(305) = High16(target);
        // Both numbers of the pair share one word: 64 and 6 become 6 x 256 + 64 = 1600.
        m_block.I(306) = pair[1] * 256 + pair[0];
        m_nPiezoSubCode1 = 1 + axis;
        m_nPiezoSubCode2 = kRunDialect;
        SendCommand(CMD_PIEZO_CONTROL);
        // The wait grows with the pair's first number, so a pair of 64 and 6 waits 64 ms for the
        // move.
        SleepMs(static_cast<float>(pair[0]));
        return;
    }
    // Open loop: 0.5 V at 0 to 9.5 V at the range, on a 10 V DAC of 65535 steps.
    const float volts = static_cast<float>(p / range * 9.0f + 0.5f);
    // Halfway along the range the voltage is 5.0 V, and 32767.5 is truncated to 32767.
    m_block.I(192 + axis) = platform::TruncHeld<int32_t>(volts * 65535.0f / 10.0f);
    SendPiezoDacWord(static_cast<uint16_t>(kCmdPiezoDacX + axis), m_block.I(192 + axis));
    SleepMs(2.0f);
}

void CRunEngine::MovePiezoXyz()
{
    if (m_nModel != kModelNumberSm20 || !g_bClosedLoopPiezo) return;
    // The command addresses the three axes together, so one uncalibrated axis is enough to skip
    // it.
    if (!m_bPiezoCalibrated[0] || !m_bPiezoCalibrated[1] || !m_bPiezoCalibrated[2]) return;
    // The pairs are set before the moves below, because MovePiezo reads its axis's pair both for
    // the command and for the wait.
    for (int a = 0; a < 3; ++a) {
        m_nClosedLoopStepPairs[a][0] = 64;
        m_nClosedLoopStepPairs[a][1] = 6;
    }
    // Moves of zero: they restate the stored positions as targets without changing them.
    MovePiezoX(0.0f);
    MovePiezoY(0.0f);
    MovePiezoZ(0.0f);
    m_nPiezoSubCode1 = 10;
    m_nPiezoSubCode2 = 0;
    SendCommand(CMD_PIEZO_CONTROL);
    SleepMs(5.0f);
}

void CRunEngine::RampPiezo(int axis, int n, float d)
{
    if (axis < 0 || axis > 2) return;
    if (!g_bClosedLoopPiezo) {
        // In open loop the ramp is twenty equal moves sent from here, and `n` has no effect. Each
        // passes the range check of MovePiezo separately.
        for (int k = 0; k < 20; ++k) MovePiezo(axis, d / 20.0f);
        return;
    }
    // The ramp starts at the count given to the controller, so the position is read first instead
    // of relying on the stored one.
    ReadPiezoPosition(axis);
    if (m_bPositionerFailed || m_block.I(172)) return;
    const double lo = PiezoLowCount(axis), hi = PiezoHighCount(axis);
    const float range = m_block.F(120 + axis);
    if (!(hi > lo)) return;
    // Keeps the division below away from zero and gives a ramp of at least one step.
    n = std::max(n, 1);
    const auto start = platform::TruncHeld<int64_t>(std::trunc(lo + PiezoPositionOf(axis) * (hi - lo) / range));
    m_block.I(311) = Low16(start);
    m_block.I(312) = High16(start);
    // The step is in 1/65536 of a count, so that small steps are not lost to truncation.
    // Travelling 1 in 64 steps, with a range of 50 and a span of 8000000 counts, makes 2500 counts
    // a step: about 2500 in the high word and the fraction in the low one.
    auto step = platform::TruncHeld<int64_t>(std::trunc(
        static_cast<double>(static_cast<float>(std::fabs(d) / static_cast<float>(n))) / range * (hi - lo) * 65536.0));
    // A backward step is sent as a 32-bit two's complement number: one count back is 4294967296 -
    // 65536, with words 0 and 65535.
    if (d < 0) step = 4294967296LL - step;
    m_block.I(313) = Low16(step);
    m_block.I(314) = High16(step);
    m_block.I(310) = n;
    m_block.I(315) = axis;
    // The stored pair and word 316 have to say the same: 1 x 256 + 2 is the pair 2 and 1 in one
    // word.
    m_nClosedLoopStepPairs[3][0] = 2;
    m_nClosedLoopStepPairs[3][1] = 1;
    m_block.I(316) = 1 * 256 + 2;
    SendCommand(kCmdPiezoRamp);
    if (!m_block.I(171)) {
        NoteLostLinkOnce();
        return;
    }
    uint32_t endByte = 0;
    // A single byte marks the end of the ramp, and its value is not used. The deadline grows by 2
    // ms a step, so 1000 steps get 2000 ms plus the margin.
    if (!ReadRawBytes(1, static_cast<uint32_t>(n) * 2u + kRampMarginMs, &endByte)) return;
    // Replaces the stored position with the one reached, since the ramp itself did not update it.
    ReadPiezoPosition(axis);
}

void CRunEngine::SetClosedLoopStepRate(float t)
{
    // The first number is 2 to the power of the second. A `t` of 0.01 selects 4 and 2; from above
    // 0.064 the pair stays at 32 and 5.
    int32_t* pair = m_nClosedLoopStepPairs[3];
    if (t <= 0.008f) pair[0] = 2, pair[1] = 1;
    else if (t <= 0.016f) pair[0] = 4, pair[1] = 2;
    else if (t <= 0.032f) pair[0] = 8, pair[1] = 3;
    else if (t <= 0.064f) pair[0] = 16, pair[1] = 4;
    else pair[0] = 32, pair[1] = 5;
}

void CRunEngine::CheckClosedLoopController()
{
    m_nPiezoSubCode1 = 0;
    m_nPiezoSubCode2 = 0;
    SendCommand(CMD_PIEZO_CONTROL);
    if (!m_block.I(171)) {
        NoteLostLinkOnce();
        return;
    }
    // Read directly and not through ReadRawBytes, so silence does not give up the link. It counts
    // as a wrong answer: error 39 is shown and m_bControllerAnswered stays 0, which ends the
    // preparation in PreparePositioners.
    const int b = m_link.ReadByteTimed(kPositionerAnswerMs);
    m_bControllerAnswered = b == 2 ? 1 : 0;
    if (!m_bControllerAnswered) ShowRunError(39);
    SleepMs(5.0f);
}

void CRunEngine::ReadPiezoCalibration(int axis)
{
    if (axis < 0 || axis > 2) return;
    // The three axes are stored 8 bytes apart, at 80, 88 and 96.
    const int address = 80 + 8 * axis;
    // Cleared first, so that each early return below leaves the axis uncalibrated and MovePiezo
    // refuses it in closed loop.
    m_bPiezoCalibrated[axis] = 0;
    m_block.I(295) = address;
    m_nCalibrationReadLength = 3;
    SendCommand(kCmdReadCalibration);
    if (!m_block.I(171)) {
        NoteLostLinkOnce();
        return;
    }
    uint32_t mark = 0;
    if (!ReadRawBytes(3, kPositionerAnswerMs, &mark)) return;
    const std::string none =
        std::string("No ") + kAxisLetters[axis] + " piezo calibration data is stored. \nPlease calibrate.";
    if (mark == 0xFFFFFF) {
        platform::MessageBox(none, "Information", platform::MbButtons::Ok, platform::MbIcon::Information);
        return;
    }
    m_block.I(295) = address;
    m_nCalibrationReadLength = 8;
    SendCommand(kCmdReadCalibration);
    if (!m_block.I(171)) {
        NoteLostLinkOnce();
        return;
    }
    // The last two bytes are not used but must be read, or they would be taken for the start of
    // the next answer.
    uint32_t lo = 0, hi = 0, rest = 0;
    if (!ReadRawBytes(3, kPositionerAnswerMs, &lo) || !ReadRawBytes(3, kPositionerAnswerMs, &hi) ||
        !ReadRawBytes(2, kPositionerAnswerMs, &rest))
        return;
    // Each axis has a pair of words, low count then high count: X in 123 and 124, Y in 125 and
    // 126, Z in 127 and 128.
    m_block.F(123 + 2 * axis) = static_cast<float>(lo);
    m_block.F(124 + 2 * axis) = static_cast<float>(hi);
    if (hi <= lo) {
        // Counts without a span cannot place the piezo: the axis stays uncalibrated.
        platform::MessageBox(none, "Information", platform::MbButtons::Ok, platform::MbIcon::Information);
        return;
    }
    const float span = static_cast<float>(hi) - static_cast<float>(lo);
    // A gain in inverse proportion to the span, as fixed point: for 8000000 counts, 58982.4 /
    // 8000000 x 65536 is 483.2 and is stored as 483. The check above rules out a division by zero.
    m_block.I(307 + axis) = platform::TruncHeld<int32_t>(kSingleGainNumerator / span * 65536.0f);
    m_bPiezoCalibrated[axis] = 1;
    m_nPiezoSubCode1 = 15 + axis;
    m_nPiezoSubCode2 = 0;
    SendCommand(CMD_PIEZO_CONTROL);
    if (!m_block.I(171)) {
        NoteLostLinkOnce();
        return;
    }
    uint32_t c = 0;
    if (!ReadRawBytes(4, kPositionerAnswerMs, &c)) return;
    // The stored position starts from what the controller reports. A count outside the calibrated
    // span becomes 0.
    PiezoPositionOf(axis) = PiezoPositionOfCount(axis, static_cast<double>(c));
}

void CRunEngine::ReadPiezoPosition(int axis)
{
    if (axis < 0 || axis > 2) return;
    m_nPiezoSubCode1 = 15 + axis;
    m_nPiezoSubCode2 = 0;
    SendCommand(CMD_PIEZO_CONTROL);
    if (!m_block.I(171)) {
        NoteLostLinkOnce();
        return;
    }
    uint32_t c = 0;
    if (!ReadRawBytes(4, kPositionerAnswerMs, &c)) return;
    const float p = PiezoPositionOfCount(axis, static_cast<double>(c));
    // The block word and the shared position are updated together. If the read fails, both keep
    // their old values.
    m_block.F(117 + axis) = p;
    PiezoPositionOf(axis) = p;
}

// ---- stepper --------------------------------------------------------------------------------

double CRunEngine::StepperPositionWord() const
{
    // The double occupies two neighbouring 32-bit cells. Copying its bytes avoids reading them
    // through a pointer of the wrong type, and SetStepperPositionWord has to use the same cell
    // order.
    const int32_t cells[2] = {m_block.I(146), m_block.I(147)};
    double v = 0;
    std::memcpy(&v, cells, sizeof v);
    return v;
}

void CRunEngine::SetStepperPositionWord(double um)
{
    int32_t cells[2] = {};
    std::memcpy(cells, &um, sizeof um);
    m_block.I(146) = cells[0];
    m_block.I(147) = cells[1];
}

void CRunEngine::BuildStepperFlags()
{
    // Each setting is reduced to 0 or 1 before weighting, so a value such as 2 cannot spill into
    // the next bit. Direction and report alone give 1 + 4 = 5.
    m_block.I(331) = (m_nStepperDirection ? 1 : 0) + 2 * (m_nStepperBit1 ? 1 : 0) + 4 * (m_nStepperReport ? 1 : 0) +
                     8 * (m_nStepperBit3 ? 1 : 0);
}

void CRunEngine::ReadStepperPosition(int axis)
{
    if (!m_bStepperInUse) return;
    SleepMs(5.0f);
    // Stepper axes count from 1 to 3, unlike the piezo axes, which count from 0.
    m_nSiBetweenRuns = axis;
    SendCommand(STEPPER_READ_POSITION);
    if (!m_block.I(171)) {
        NoteLostLinkOnce();
        return;
    }
    SleepMs(20.0f);
    uint32_t words = 0;
    if (!ReadRawBytes(4, kStepperWordDeadlineMs * 2, &words)) return;
    // One 32-bit answer carries two numbers: the offset within a motor period in the low half and
    // the count of periods in the high half.
    uint32_t a = words & 0xFFFF, n = words >> 16;
    if (a == 65534) {
        // A transient answer: once more.
        SendCommand(STEPPER_READ_POSITION);
        if (!m_block.I(171)) {
            NoteLostLinkOnce();
            return;
        }
        if (!ReadRawBytes(4, kStepperWordDeadlineMs * 2, &words)) return;
        a = words & 0xFFFF;
        n = words >> 16;
        if (a == 65534) {
            // Word 148 reports whether the stepper is usable, and PositionersReady tests it. A
            // second transient answer clears it.
            m_block.I(148) = 0;
            ShowRunError(35);
            return;
        }
    }
    if (a == kStepperNoPosition) {
        m_block.I(148) = 0;
        platform::Beep();
        platform::MessageBox("No position data is available. Please reset the motor.", "Error", platform::MbButtons::Ok,
                             platform::MbIcon::Error);
        return;
    }
    m_block.I(148) = 1;
    // The offset is centred on 32768 in half units. With a = 32968, 3 periods and a period of 2000
    // nm, the position is (100 + 6000) / 1000 = 6.1 um, or 3.05 um for motor type 2.
    const float entry = (static_cast<float>(a) - 32768.0f) / 2.0f;
    // The period count is a signed 16-bit number, so 65535 means -1.
    const double periods = n > 32767 ? static_cast<double>(n) - 65536.0 : static_cast<double>(n);
    double um = (static_cast<double>(entry) + g_dStepperPeriodNm * periods) / 1000.0;
    if (g_nStepperMotorType == 2) um /= 2.0;
    SetStepperPositionWord(um);
    StepperPositionOf(axis) = um;
}

void CRunEngine::MoveStepper(int axis, double d)
{
    // Moves this small count as being there already, which also covers MoveStepperTo when the
    // target is the present position.
    if (std::fabs(d) < 9.999e-10) return;
    m_nSiBetweenRuns = axis;
    const bool halfStep = g_nStepperMotorType == 2;
    const StepperSpeedWords w = ComputeStepperSpeedWords(d, m_fStepperSpeed, g_nStepperMotorType, kRunStepperWords);
    const int64_t speedCount = w.speedCount, distanceCount = w.distanceCount;
    // The words are filled in before the checks, so they hold the computed counts even when no
    // command follows.
    m_block.I(329) = Low16(speedCount);
    m_block.I(330) = High16(speedCount);
    m_block.I(327) = Low16(distanceCount);
    m_block.I(328) = High16(distanceCount);
    // A move shorter than one prescaled step does not turn; one whose counts overflow their
    // words is not sent either.
    if (!w.fits || !w.turns) return;
    // The sign of the move travels in the flag word, so the flags must be built after this and
    // before the command.
    m_nStepperDirection = d > 0 ? 1 : 0;
    BuildStepperFlags();
    // In this mode the words and flags are left ready in the block and nothing is sent.
    if (m_bStepperPrepareOnly) return;

    // Cleared so that, if the wait below fails, a set word means a stop during this very move.
    m_block.I(172) = 0;
    SendCommand(STEPPER_MOVE_BY_SPEED);
    if (!m_block.I(171)) {
        NoteLostLinkOnce();
        return;
    }
    uint32_t answer = 0;
    // The deadline is worked out from the distance and the speed, because a long slow move answers
    // much later than a short one.
    const uint32_t deadline =
        StepperMoveDeadlineMs(static_cast<double>(distanceCount), static_cast<double>(speedCount));
    if (!ReadRawBytes(1, deadline, &answer)) {
        if (m_block.I(172) && !m_bPositionerFailed) platform::Beep(); // stopped by the user
        return;
    }
    // Running into a limit is reported but does not end the call: the motor has a position there,
    // and it can still be read below.
    if (answer == kStepperForwardLimit || answer == kStepperReverseLimit) {
        ShowLimitMessage(static_cast<int>(answer));
    } else if (answer == kStepperImproperCommunication) {
        m_block.I(148) = 0;
        ShowRunError(35);
        return;
    }
    m_block.I(148) = 1;
    // Without the report no position follows, and the stored one remains as it was before the
    // move.
    if (!m_nStepperReport) return;
    uint32_t words = 0;
    if (!ReadRawBytes(4, kStepperWordDeadlineMs * 2, &words)) return;
    const uint32_t a = words & 0xFFFF, n = words >> 16;
    if (a == kStepperNoPosition) {
        m_block.I(148) = 0;
        platform::Beep();
        platform::MessageBox("No position data is available. Please reset the motor.", "Error", platform::MbButtons::Ok,
                             platform::MbIcon::Error);
        return;
    }
    // Decoded in the same way as in ReadStepperPosition, and the two have to stay in step.
    const double periods = n > 32767 ? static_cast<double>(n) - 65536.0 : static_cast<double>(n);
    double um = ((static_cast<double>(a) - 32768.0) / 2.0 + g_dStepperPeriodNm * periods) / 1000.0;
    if (halfStep) um /= 2.0;
    SetStepperPositionWord(um);
    StepperPositionOf(axis) = um;
}

void CRunEngine::MoveStepperTo(int axis, double p)
{
    if (!m_bStepperInUse) return;
    // The controller moves by distances, so the position is refreshed first and the difference to
    // the target is sent.
    ReadStepperPosition(axis);
    if (m_bPositionerFailed || m_block.I(172)) return;
    MoveStepper(axis, p - StepperPositionOf(axis));
}

// ---- before a run -------------------------------------------------------------------------

void CRunEngine::PreparePositioners()
{
    // The flags start out good and the steps below clear them. There is no return value; the
    // outcome is read through PositionersReady.
    m_block.I(171) = 1;
    m_block.I(148) = 1;
    m_bPositionerFailed = 0;
    if (m_bStepperInUse) {
        for (int axis = 1; axis <= 3; ++axis) {
            ReadStepperPosition(axis);
            if (!m_block.I(171) || !m_block.I(148) || m_bPositionerFailed) return;
            const double p = StepperPositionOf(axis);
            // Positions are in um: the upper limit comes from word 85, and the lower one allows 1
            // mm below zero.
            if (p > m_block.I(85) || p < -1000.0) {
                platform::MessageBox("Stepper motor needs reset.\nPlease use the SECM Probe command under the "
                                     "Control menu to reset the motors.",
                                     "Warning", platform::MbButtons::Ok, platform::MbIcon::Warning);
                g_bStepperReady = 0;
                return;
            }
        }
        g_bStepperReady = 1;
    }
    if (!m_bPiezoInUse || m_nModel != kModelNumberSm20 || !g_bClosedLoopPiezo) return;
    SleepMs(50.0f);
    CheckClosedLoopController();
    if (!m_block.I(171) || !m_bControllerAnswered) return;
    for (int axis = 0; axis < 3; ++axis) {
        SleepMs(10.0f);
        // Must come before the gains are sent below, since it computes words 307 to 309 from the
        // calibration counts.
        ReadPiezoCalibration(axis);
        if (m_bPositionerFailed) return;
    }
    if (!m_bPiezoCalibrated[0] || !m_bPiezoCalibrated[1] || !m_bPiezoCalibrated[2]) return;
    SleepMs(10.0f);
    // The gains go out at 99 % of the computed value, 483 becoming 478. They use words 304 to 306,
    // which MovePiezo fills with its target, so this command has to precede the moves in the loop
    // below.
    for (int axis = 0; axis < 3; ++axis)
        m_block.I(304 + axis) = platform::TruncHeld<int32_t>(static_cast<float>(m_block.I(307 + axis)) * 0.99f);
    m_nPiezoSubCode1 = 11;
    m_nPiezoSubCode2 = kRunDialect;
    SendCommand(CMD_PIEZO_CONTROL);
    SleepMs(10.0f);
    for (int axis = 0; axis < 3; ++axis) {
        const double lo = PiezoLowCount(axis), hi = PiezoHighCount(axis);
        // Starts above the threshold so that at least one move and one reading take place.
        double deviation = 1.0;
        for (int attempt = 0; attempt < 5 && deviation > 0.05; ++attempt) {
            MovePiezo(axis, 0.0f);
            SleepMs(130.0f);
            m_nPiezoSubCode1 = 7 + axis;
            m_nPiezoSubCode2 = 0;
            SendCommand(CMD_PIEZO_CONTROL);
            uint32_t c = 0;
            if (!m_block.I(171) || !ReadRawBytes(3, kPositionerAnswerMs, &c)) {
                if (!m_block.I(171)) NoteLostLinkOnce();
                m_bPositionerFailed = 1;
                return;
            }
            // The distance to the target as a share of the span: with 8000000 counts, up to 400000
            // counts are accepted. A larger one repeats the move, up to five attempts.
            deviation = std::fabs(static_cast<double>(c) - PiezoCountOf(axis, PiezoPositionOf(axis))) / (hi - lo);
        }
        if (deviation > 0.05) {
            // The piezo does not follow its target: no run starts on it.
            ShowRunError(43);
            m_bPositionerFailed = 1;
            return;
        }
    }
    MovePiezoXyz();
}

bool CRunEngine::PositionersReady() const
{
    // Joins the link, the stepper's answer, the stepper position check and the piezo check into
    // one condition.
    return m_block.I(171) && m_block.I(148) && g_bStepperReady && !m_bPositionerFailed;
}

float CRunEngine::ReadProbeCurrent(float t)
{
    const float period = m_block.F(73);
    // The number of conversions that fit into `t`, at least 1. The quotient is capped at 2.0e9
    // before the conversion, which keeps it inside 32 bits, and without a valid period a single
    // conversion is taken.
    const int32_t n = std::max<int32_t>(1, period > 0 ? platform::TruncHeld<int32_t>(std::min(t / period, 2.0e9f)) : 1);
    m_block.I(290) = n;
    m_block.I(291) = 0;
    SendCommand(CMD_READ_ADC_SUM);
    if (!m_block.I(171)) {
        NoteLostLinkOnce();
        return 0.0f;
    }
    uint32_t sum = 0;
    // The measuring time in ms plus the usual answer time, so a long average is not mistaken for
    // silence. The cap keeps the product within 32 bits.
    const uint32_t deadline = platform::TruncHeld<uint32_t>(std::min(t, 1.0e6f) * 1000.0f) + kPositionerAnswerMs;
    // A failed read returns 0, which a caller can tell from a real zero current only by words 171
    // and 172.
    if (!ReadRawBytes(4, deadline, &sum)) return 0.0f;
    // The sum is averaged first, then centred on 32768, scaled to volts and corrected for offset
    // and gain. The last line turns volts into amperes with the sensitivity and inverts the sign.
    const float v =
        ((static_cast<float>(sum) / static_cast<float>(n) - 32768.0f) * m_block.F(106) / 32768.0f - m_block.F(74)) /
        m_block.F(76);
    return -m_block.F(473) * v;
}

// Only fills block words for a line scan and sends nothing. The start comes from the stored
// position, which therefore has to be current.
void CRunEngine::SetPiezoLineWords(int axis, float range, float incr, bool negative)
{
    ParamBlock& b = m_block;
    const float pos = PiezoPositionOf(axis);
    int64_t step = 0;
    if (g_bClosedLoopPiezo) {
        const auto start = platform::TruncHeld<int64_t>(PiezoCountOf(axis, pos));
        // The start is stored high half first, the opposite of the step words 203 and 204 below.
        b.I(195) = High16(start);
        b.I(196) = Low16(start);
        const double span = static_cast<double>(PiezoHighCount(axis)) - PiezoLowCount(axis);
        step = platform::TruncHeld<int64_t>(std::trunc(incr / range * span * 65536.0));
    } else {
        // In open loop the start is a whole DAC word by the same 0.5 V to 9.5 V rule as in
        // MovePiezo, with nothing in the second word.
        b.I(195) = platform::TruncHeld<int32_t>((pos / range * 9.0f + 0.5f) * 65535.0f / 10.0f);
        b.I(196) = 0;
        // The step is in 1/65536 of a DAC step: an increment of 0.5 over a range of 50 is 0.01 x
        // 0.9 x 65535, about 589.8 DAC steps, whose fraction is kept in the low word.
        step = platform::TruncHeld<int64_t>(std::trunc(static_cast<double>(incr) / range * 0.9f * 65535.0 * 65536.0));
    }
    // The direction comes from `negative`, applied here for both kinds of piezo control, so the
    // increment is passed as a size without a sign.
    step = SignedStepWord(static_cast<double>(step), negative);
    b.I(203) = Low16(step);
    b.I(204) = High16(step);
}

} // namespace qrx
