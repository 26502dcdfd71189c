// The probe control of generation B (stage_probe_control.h).
#include "series/probe/stage_probe_control.h"

#include <algorithm>
#include <cmath>

#include "link/command_frame.h"
#include "link/instr_command_code.h"
#include "link/stage_instruction.h"
#include "platform/clock/clock.h"
#include "platform/text/checked_number.h"
#include "platform/ui/message_box.h"
#include "platform/ui/ui_host.h"
#include "run/secm/secm_positioners.h"

namespace qrx {

namespace {

// Runs the three stepper stages and the three piezos, and keeps their positions in the shared
// StepperPositionOf and PiezoPositionOf values. Ordinary stage instructions go through
// StageCommand, which leaves a returned position in m_fStagePosition for the caller to store;
// piezo moves go through StepPiezo, which chooses open or closed loop by model and flag. Refresh
// then derives the scroll positions and calls the dialog back. Open has to come first, since it
// sets the travel limits, renumbers the chain and reads the positions. g_bStageReset records
// whether the stages can be moved without a reset.
constexpr int kScrollMax = 25000;
constexpr uint16_t kCmdSensitivity = 0, kCmdCellOff = 1, kCmdCellOn = 2, kCmdPotential = 3;
constexpr uint16_t kOpenLoopCode[3] = {63, 64, 65};
// Each of the first three is the start of a block of three, one per axis: drive for X, Y, Z is 4,
// 5, 6. The axis number is simply added.
[[maybe_unused]] constexpr int kSubTarget = 1, kSubDrive = 4, kSubSensor = 7, kSubFinish = 10, kSubGains = 11;
// The piezos work between these voltages, so the full range corresponds to a swing of 9 V.
constexpr double kLowVolts = 0.5, kHighVolts = 9.5;
constexpr int kTouchMode = 768;
constexpr uint32_t kVerifyWaitMs = 132;
constexpr int kControllerAnswer = 90;

// The two halves split a count into words: 74565 gives 9029 low and 1 high, as 1 * 65536 + 9029 =
// 74565.
int Low16(int64_t v) { return static_cast<int>(static_cast<uint64_t>(v) & 0xFFFF); }
int High16(int64_t v) { return static_cast<int>((static_cast<uint64_t>(v) >> 16) & 0xFFFF); }

int64_t Trunc32(double v)
{
    // NaN fails its own comparison and becomes 0, before the clamp that it would otherwise pass
    // through.
    if (!(v == v)) return 0;
    return platform::TruncHeld<int64_t>(std::clamp(std::trunc(v), -2147483647.0, 2147483647.0));
}

// The data bytes of an instruction: positions in microsteps, Set Mode and the rest as numbers.
std::array<uint8_t, 4> DataOf(uint8_t command, double v)
{
    switch (command) {
    case STAGE_MOVE_ABSOLUTE:
    // An absolute position loses its sign here, while a relative move keeps it because the sign is
    // the direction.
    case STAGE_SET_POSITION: return StageDataBytes(StageMicrostepsOf(std::fabs(v)));
    case STAGE_MOVE_RELATIVE: return StageDataBytes(StageMicrostepsOf(v));
    default: return StageDataBytes(Trunc32(v));
    }
}

bool Ask(const char* text)
{
    return platform::MessageBox(text, "Warning", platform::MbButtons::OkCancel, platform::MbIcon::Question) ==
           platform::MbResult::Ok;
}

constexpr const char* kNeedsReset = "Stepper motor needs reset. Do you want to proceed?";

} // namespace

std::string ProbeSmBErrorText(int index)
{
    // Covers the texts particular to this control and passes other numbers on to
    // StageMotorErrorText. The X, Y and Z texts must stay consecutive, because OnFixedCalibrate
    // adds the axis to an error number.
    switch (index) {
    case 1: return "Link failed.";
    case 2: return "Not a valid Command.";
    case 18: return "File exists, please select from list directory.";
    case 19: return "File must have a .pz extension.";
    case 20: return "Not a piezo file.";
    case 21: return "ADC does not work properly.";
    case 22: return "X ADC does not work properly.";
    case 23: return "Y ADC does not work properly.";
    case 24: return "Z ADC does not work properly.";
    default: return StageMotorErrorText(index);
    }
}

// Maps 0 to the full range onto 0.5 to 9.5 V, then onto a 16-bit word for 0 to 10 V. For 50 um of
// 100 um this gives 5 V and 32767; position 0 gives 3276. A range that is zero, negative or NaN
// gives the low voltage instead of a division.
int OpenLoopPiezoWord(float positionUm, float rangeUm)
{
    if (!(rangeUm > 0)) return PiezoDriveWord(kLowVolts);
    const double v = static_cast<double>(positionUm) / static_cast<double>(rangeUm) * 9.0 + 0.5;
    return platform::TruncHeld<int>(std::clamp(std::trunc(v * 65535.0 / 10.0), 0.0, 65535.0));
}

StageProbeControl::StageProbeControl() : pz(st)
{
    st.m_sender = CommandSender::ProbeControlB;
    st.m_errorText = &ProbeSmBErrorText;
    st.m_nModel = m_nModel;
    pz.m_addresses = kPiezoAddressesGenerationB;
    // The scroll positions depend on the full ranges, so a change reported by pz has to recompute
    // them.
    pz.onRangesChanged = [this] { Refresh(); };
}

// Sets travel limit and reference positions together, so that the references lie inside the limit.
// Any option other than 1 counts as 25 mm.
void StageProbeControl::SetLength(int option)
{
    m_nLength = option == 1 ? 1 : 0;
    if (m_nLength == 1) {
        m_fTravelRange = 55000.0f;
        m_fReference = {33000.0f, 40000.0f, 29000.0f};
    } else {
        m_fTravelRange = 28000.0f;
        m_fReference = {17000.0f, 17000.0f, 17000.0f};
    }
}

// Sends one instruction and waits for its reply, showing the error itself if either fails. On
// false, m_fStagePosition still holds an earlier value, so callers must test the result before
// storing it.
bool StageProbeControl::StageCommand(int device, uint8_t command, float data)
{
    st.m_nModel = m_nModel;
    StageInstruction in;
    in.device = static_cast<uint8_t>(device);
    in.command = command;
    in.data = DataOf(command, static_cast<double>(data));
    // A reply left over from an earlier instruction is dropped, not taken for this one's.
    DropStaleStageBytes(st.Link());
    const auto w = in.Words();
    if (!SendCommand(CMD_STAGE_INSTRUCTION, {w[0], w[1], w[2]})) {
        ShowMotorError(kSmBErrorLink);
        return false;
    }
    const StageReply r = ReadStageReply(st.Link(), ReplyWaitMs());
    m_bReplyReceived = r.Complete() ? 1 : 0;
    if (!r.Complete()) {
        ShowMotorError(kSmBErrorNoResponse);
        return false;
    }
    // Replies without a position leave m_fStagePosition alone, so Set Mode, for example, cannot
    // overwrite it with unrelated data.
    if (StageReplyHasPosition(command)) m_fStagePosition = static_cast<float>(r.PositionUm());
    return true;
}

// Axes count from 0 and devices from 1, because device 0 addresses the whole chain.
bool StageProbeControl::ReadStagePosition(int axis)
{
    if (!StageCommand(axis + 1, STAGE_RETURN_POSITION, 0.0f)) return false;
    StepperPositionOf(axis + 1) = m_fStagePosition;
    return true;
}

// Sends one relative step to be repeated up to the given count, and waits for a single closing
// byte. Returns -2 if sending failed, -1 if nothing came in time, otherwise the byte, which
// OnCalibrate interprets.
int StageProbeControl::Approach(int device, float stepUm, int repeat)
{
    st.m_nModel = m_nModel;
    StageInstruction in;
    in.device = static_cast<uint8_t>(device);
    in.command = STAGE_MOVE_RELATIVE;
    in.data = DataOf(STAGE_MOVE_RELATIVE, static_cast<double>(stepUm));
    DropStaleStageBytes(st.Link());
    const auto w = in.Words();
    if (!SendCommand(kStageRepeatCode, {repeat, w[0], w[1], w[2]})) return -2;
    // The wait grows with the repeat count, so that an approach using all its steps can still
    // answer.
    const uint32_t deadline = static_cast<uint32_t>(repeat) * kApproachStepMs + kApproachSlackMs;
    const int b = st.Link().ReadByteTimed(deadline);
    return b == kTimedReadFailed ? -1 : b;
}

// Distance from the reference, with Z counted the other way. With a reference of 17000, position
// 16000 reads -1000 for X but 1000 for Z.
double StageProbeControl::StepperAbsolute(int axis) const
{
    const double p = StepperPositionOf(axis + 1), ref = m_fReference[static_cast<size_t>(axis)];
    return axis == 2 ? ref - p : p - ref;
}

// As StepperAbsolute, but measured from the zero set by the user or by a reset.
double StageProbeControl::StepperRelative(int axis) const
{
    const double p = StepperPositionOf(axis + 1), zero = g_dProbeZero[axis];
    return axis == 2 ? zero - p : p - zero;
}

// Turns a position into 0 to 25000, mirrored for Z. On 28000 um of travel, X at 7000 gives 6250
// and Z at 7000 gives 18750. OnStepperScroll does the reverse and must keep the same mirroring.
int StageProbeControl::StepperScroll(int axis) const
{
    const double p = StepperPositionOf(axis + 1), range = m_fTravelRange;
    const double f = axis == 2 ? (range - p) / range : p / range;
    return platform::TruncHeld<int>(std::clamp(f * kScrollMax, 0.0, double{kScrollMax}));
}

int StageProbeControl::PiezoScroll(int axis) const
{
    const float range = pz.m_fRange[static_cast<size_t>(axis)];
    // Guards the division when no usable range is set; NaN also ends here.
    if (!(range > 0)) return 0;
    return std::clamp(platform::TruncHeld<int>(PiezoPositionOf(axis) / range * kScrollMax), 0, kScrollMax);
}

// The scroll positions are updated before the callback because the dialog reads them from
// m_nLastScroll.
void StageProbeControl::Refresh()
{
    for (int a = 0; a < 3; ++a) {
        m_nLastScroll[static_cast<size_t>(a)] = StepperScroll(a);
        m_nLastScroll[static_cast<size_t>(a + 3)] = PiezoScroll(a);
    }
    if (onRefresh) onRefresh();
}

// Prepares stages and piezos when the dialog opens, then decides whether a reset is needed. It
// shows device errors as they occur and still reaches that decision.
void StageProbeControl::Open()
{
    st.m_nModel = m_nModel;
    SetLength(m_nLength);
    // Written as a negated test so that NaN is replaced by the default as well.
    for (float& r : pz.m_fRange)
        if (!(r >= 50.0f && r <= 150.0f)) r = kPiezoDefaultRangeUm;
    // A lambda, so that a failed step can leave the device sequence with return while the refresh
    // and the reset check below still run.
    [&] {
        platform::WaitCursor busy;
        platform::SleepPumping(100);
        // Renumbering comes before the position reads, which address the stages as 1, 2 and 3.
        if (!StageCommand(0, STAGE_RENUMBER, 0.0f)) return;
        platform::SleepPumping(100);
        for (int a = 0; a < 3; ++a)
            if (!ReadStagePosition(a)) return;
        if (m_nModel == kModelNumberSm00 || (m_nModel == kModelNumberSm10 && !pz.m_bClosedLoop)) {
            // Open loop needs no stored calibration, but StepPiezo refuses an uncalibrated axis on
            // model Sm10, so the flags are set first. The zero step then sends the current
            // position out again.
            pz.m_bCalibrated = {1, 1, 1};
            for (int a = 0; a < 3; ++a) StepPiezo(a, 0.0f);
        } else if (m_nModel == kModelNumberSm10) {
            // Model Sm10's controller answers its presence query with 90.
            if (pz.Send90(0, 0)) {
                pz.m_bControllerPresent = st.Link().ReadByteTimed(1000) == kControllerAnswer ? 1 : 0;
                if (!pz.m_bControllerPresent) ShowMotorError(kSmBErrorNoController);
                platform::SleepPumping(5);
            } else {
                ShowMotorError(kSmBErrorLink);
            }
            if (LinkOk() && pz.m_bControllerPresent) {
                bool read = true;
                for (int a = 0; a < 3 && read; ++a) read = pz.ReadPiezoCalibration(a);
                auto g = [this](size_t a) {
                    // Sends 99 % of each stored gain, truncated: 200 becomes 198.
                    return platform::TruncHeld<int64_t>(static_cast<float>(pz.m_nGain[a]) * 0.99f);
                };
                if (read) {
                    pz.Send90(kSubGains, 3, {g(0), g(1), g(2)});
                    platform::SleepPumping(1);
                    bool passed = true;
                    for (int axis = 0; axis < 3 && passed; ++axis) {
                        const auto a = static_cast<size_t>(axis);
                        // StepPiezo would refuse this axis, so it is left out of the check.
                        if (!pz.m_bCalibrated[a]) continue;
                        bool ok = false;
                        // Each try sends the target again and waits before reading the sensor,
                        // giving the piezo up to five chances to settle.
                        for (int attempt = 0; attempt < 5 && !ok; ++attempt) {
                            StepPiezo(axis, 0.0f);
                            platform::SleepPumping(kVerifyWaitMs);
                            float r = 0;
                            if (!ReadSensor(axis, r)) return;
                            const float span = pz.m_fP2[a] - pz.m_fP1[a];
                            // The expected count lies on the line between the two calibration
                            // points. With 10000 and 60000 counts over 100 um, position 50 expects
                            // 35000, and a deviation of up to 5 % of the span, 2500 counts,
                            // passes.
                            const float expected = pz.m_fP1[a] + span / pz.m_fRange[a] * PiezoPositionOf(axis);
                            ok = std::fabs(r - expected) / std::fabs(span) <= 0.05f;
                        }
                        if (!ok) {
                            ShowMotorError(kSmBErrorUncontrolled);
                            // The first axis that fails ends the check for the others and prevents
                            // the finishing command.
                            passed = false;
                        }
                    }
                    if (passed) pz.FinishPiezoMove();
                }
            }
        }
        StageCommand(0, STAGE_SET_MODE, 0.0f);
    }();
    Refresh();
    g_bStageReset = 1;
    // A stage reporting a position beyond its travel is taken as not reset.
    for (int a = 1; a <= 3; ++a)
        if (StepperPositionOf(a) > m_fTravelRange) g_bStageReset = 0;
    if (!g_bStageReset) {
        if (!Ask(kNeedsReset)) return;
        OnReset();
    }
    Refresh();
}

// Moves one stage by the entered travel after reading where it really is. The relative distance is
// turned into an absolute target, so that the limits can be checked before anything moves.
void StageProbeControl::OnMoveStepper(int axis)
{
    const int device = axis + 1;
    if (!StageCommand(device, STAGE_RETURN_POSITION, 0.0f) || !LinkOk() || !m_bReplyReceived) return;
    // A position beyond the travel is not stored; it marks the stages as needing a reset.
    if (m_fStagePosition > m_fTravelRange) {
        g_bStageReset = 0;
    } else {
        StepperPositionOf(device) = m_fStagePosition;
        g_bStageReset = 1;
    }
    if (!g_bStageReset) {
        if (!Ask(kNeedsReset)) return;
        OnReset();
        // The flag is still 0 if the user declined the second question or the reset failed, and
        // then no move follows.
        if (!g_bStageReset) return;
    }
    const double travel = m_fStepperTravel[static_cast<size_t>(axis)];
    // Travel has the display's direction, so it is subtracted for Z: from 17000 with a travel of
    // 1000, Z goes to 16000 and X to 18000.
    const double target = axis == 2 ? StepperPositionOf(device) - travel : StepperPositionOf(device) + travel;
    if (target > m_fTravelRange || target < 0) {
        ShowMotorError(kSmBErrorLimitEnter);
        return;
    }
    {
        platform::WaitCursor busy;
        if (StageCommand(device, STAGE_MOVE_ABSOLUTE, static_cast<float>(target)))
            StepperPositionOf(device) = m_fStagePosition;
        // The other two positions are read again for the display; the first failure stops this, so
        // the same error is not shown twice.
        for (int other = 0; other < 3; ++other)
            if (other != axis && !ReadStagePosition(other)) break;
    }
    Refresh();
}

// Only the origin of the relative read-out changes; nothing is sent to the stage.
void StageProbeControl::OnZeroStepper(int axis)
{
    g_dProbeZero[axis] = StepperPositionOf(axis + 1);
    Refresh();
}

void StageProbeControl::OnZeroPiezo(int axis)
{
    g_fPiezoZero[axis] = PiezoPositionOf(axis);
    Refresh();
}

// Drives the chosen axis, or all three, to 0 and then to the reference. Each stored position and
// relative zero comes from the reply, so the relative read-out is 0 afterwards. Returns false at
// the first stage that fails.
bool StageProbeControl::ResetAxes()
{
    auto toZeroThenReference = [this](int axis) {
        const int device = axis + 1;
        if (!StageCommand(device, STAGE_MOVE_ABSOLUTE, 0.0f)) return false;
        if (!StageCommand(device, STAGE_MOVE_ABSOLUTE, m_fReference[static_cast<size_t>(axis)])) return false;
        StepperPositionOf(device) = m_fStagePosition;
        g_dProbeZero[axis] = m_fStagePosition;
        return true;
    };
    if (m_nAxisChoice >= 0 && m_nAxisChoice <= 2) return toZeroThenReference(m_nAxisChoice);
    // Z first backs off, since its approach direction is negative; only then do Y and X travel. Z
    // goes to 0 last and returns to its reference first.
    if (!StageCommand(3, STAGE_MOVE_RELATIVE, 10000.0f)) return false;
    for (int device : {2, 1, 3})
        if (!StageCommand(device, STAGE_MOVE_ABSOLUTE, 0.0f)) return false;
    for (int axis : {2, 0, 1}) {
        const int device = axis + 1;
        if (!StageCommand(device, STAGE_MOVE_ABSOLUTE, m_fReference[static_cast<size_t>(axis)])) return false;
        StepperPositionOf(device) = m_fStagePosition;
        g_dProbeZero[axis] = m_fStagePosition;
    }
    return true;
}

// Resets after a confirmation. If the user declines or renumbering fails, g_bStageReset keeps its
// value; otherwise it reports whether all requested moves were answered.
void StageProbeControl::OnReset()
{
    if (!Ask("Stepper motor will reset. Please make sure there are no electrodes and tip on the cell/sample holder."))
        return;
    if (!StageCommand(0, STAGE_RENUMBER, 0.0f) || !LinkOk() || !m_bReplyReceived) return;
    platform::SleepPumping(500);
    bool done = false;
    {
        platform::WaitCursor busy;
        done = ResetAxes();
    }
    Refresh();
    // A stage that stopped answering midway leaves the reset undone.
    g_bStageReset = done ? 1 : 0;
}

// Brings the chosen stage or all three to position 0 and leaves them there, unlike a reset, which
// goes on to the reference. The relative zeros are not touched.
void StageProbeControl::OnRetract()
{
    if (!Ask("Stepper motor will fully retract. Please make sure there are no electrodes and tip on the cell/sample "
             "holder."))
        return;
    if (!StageCommand(0, STAGE_RENUMBER, 0.0f) || !LinkOk() || !m_bReplyReceived) return;
    {
        platform::WaitCursor busy;
        if (m_nAxisChoice >= 0 && m_nAxisChoice <= 2) {
            if (StageCommand(m_nAxisChoice + 1, STAGE_MOVE_ABSOLUTE, 0.0f)) StepperPositionOf(m_nAxisChoice + 1) = 0;
        } else if (StageCommand(3, STAGE_MOVE_RELATIVE, 10000.0f)) {
            // Y, X, Z order as in ResetAxes, after Z has backed off. A failure ends the loop, so
            // only positions that were confirmed become 0.
            for (int device : {2, 1, 3})
                if (StageCommand(device, STAGE_MOVE_ABSOLUTE, 0.0f)) StepperPositionOf(device) = 0;
                else break;
        }
    }
    Refresh();
    g_bStageReset = 1;
}

void StageProbeControl::OnLength25()
{
    SetLength(0);
    if (onLengthChecked) onLengthChecked(0);
}

void StageProbeControl::OnLength50()
{
    // The question comes first because this option raises the travel limit from 28000 to 55000 um.
    if (!Ask("If your motor length is 25 mm, please do not select 50 mm option. Otherwise the motor will act "
             "improperly.")) {
        m_nLength = 0;
        if (onLengthChecked) onLengthChecked(0);
        return;
    }
    SetLength(1);
    if (onLengthChecked) onLengthChecked(1);
}

void StageProbeControl::OnStepperScroll(int axis, int pos)
{
    const auto k = static_cast<size_t>(axis);
    if (pos == m_nLastScroll[k]) return;
    // Half the bar, 12500, means 14000 um on a 28000 um stage. At 6250 X goes to 7000 um, while Z
    // is mirrored to 21000 um.
    const double f = pos / double{kScrollMax} * m_fTravelRange;
    {
        platform::WaitCursor busy;
        if (StageCommand(axis + 1, STAGE_MOVE_ABSOLUTE, static_cast<float>(axis == 2 ? m_fTravelRange - f : f)))
            StepperPositionOf(axis + 1) = m_fStagePosition;
    }
    // Stored even if the move failed, so the next scroll event does not send the same request
    // again.
    m_nLastScroll[k] = pos;
}

void StageProbeControl::OnPiezoScroll(int axis, int pos)
{
    const auto k = static_cast<size_t>(axis + 3);
    if (pos == m_nLastScroll[k]) return;
    SetPiezo(axis, pos / float{kScrollMax} * pz.m_fRange[static_cast<size_t>(axis)]);
    // SetPiezo has just recomputed this entry from the position, and truncation can make it one
    // lower than the bar. Storing the bar's own value keeps the next comparison equal.
    m_nLastScroll[k] = pos;
}

// Sets a voltage directly, with no range or calibration check and without changing the stored
// piezo position. Callers that leave the piezo at a new place must set PiezoPositionOf themselves.
void StageProbeControl::SetPiezoVoltage(int axis, double volts)
{
    st.m_nModel = m_nModel;
    const int word = PiezoDriveWord(volts);
    if (m_nModel == kModelNumberSm00) {
        SendCommand(kOpenLoopCode[axis], {word});
        platform::SleepPumping(2);
    } else if (m_nModel == kModelNumberSm10) {
        pz.Send90(kSubDrive + axis, 1, {word});
        platform::SleepPumping(5);
    }
}

// Moves a piezo by d from its stored position, and is the common step beneath typed moves,
// scrolling and the opening check. A step that leaves the range or lacks a needed calibration is
// refused before the position changes.
bool StageProbeControl::StepPiezo(int axis, float d)
{
    st.m_nModel = m_nModel;
    const auto a = static_cast<size_t>(axis);
    float& pos = PiezoPositionOf(axis);
    const float p = pos + d, range = pz.m_fRange[a];
    // The margin of 0.001 um absorbs rounding from adding many small steps, such as the twenty
    // that OnMovePiezo makes.
    if (p > range + 0.001f || p < -0.001f) {
        ShowMotorError(kSmBErrorPiezoLimit);
        return false;
    }
    if (m_nModel == kModelNumberSm10 && !pz.m_bCalibrated[a]) {
        ShowMotorError(kSmBErrorNotCalibratedX + axis);
        return false;
    }
    // Stored before sending, so a failed send leaves the new value; SetPiezo restores the old one
    // when the link is down.
    pos = p;
    int sent = 1;
    if (m_nModel == kModelNumberSm10 && pz.m_bClosedLoop) {
        const uint32_t c = pz.TargetCount(axis, p);
        const auto& step = pz.m_nStep[a];
        // The count takes two words, low half first, and the third packs both step values: {16, 4}
        // gives 4 * 256 + 16 = 1040.
        sent = pz.Send90(kSubTarget + axis, 3, {Low16(c), High16(c), step[1] * 256 + step[0]});
        // The wait equals the first step value, so the coarser final step of a move also waits
        // longer.
        if (sent) platform::SleepPumping(static_cast<uint32_t>(step[0]));
    } else if (m_nModel == kModelNumberSm00 || m_nModel == kModelNumberSm10) {
        sent = SendCommand(kOpenLoopCode[axis], {OpenLoopPiezoWord(p, range)});
        if (sent) platform::SleepPumping(2);
    }
    if (!sent) ShowMotorError(kSmBErrorLink);
    return sent != 0;
}

// Moves to an absolute position by way of the relative step, so it is subject to the same checks.
bool StageProbeControl::SetPiezo(int axis, float p)
{
    float& pos = PiezoPositionOf(axis);
    const float old = pos;
    const bool ok = StepPiezo(axis, p - pos);
    if (!ok && !LinkOk()) pos = old;
    Refresh();
    return ok;
}

// Splits the entered travel into twenty equal steps, so the piezo moves gradually. A travel beyond
// either end is reported and shortened: at 90 um of 100 um, a travel of 20 becomes 10, made in
// steps of 0.5 um.
void StageProbeControl::OnMovePiezo(int axis)
{
    const auto a = static_cast<size_t>(axis);
    const float pos = PiezoPositionOf(axis), range = pz.m_fRange[a];
    float travel = pz.m_fTravel[a];
    if (pos + travel > range) {
        ShowMotorError(kSmBErrorPiezoLimit);
        travel = range - pos;
    } else if (pos + travel < 0) {
        ShowMotorError(kSmBErrorPiezoLimit);
        travel = -pos;
    }
    if (m_nModel == kModelNumberSm10 && pz.m_bClosedLoop) {
        if (pz.m_bCalibrated[a]) {
            // Nineteen steps use the quicker setting and the last one the slower, and the
            // finishing command is sent only if all twenty succeeded. The slower setting then
            // stays in force for later moves.
            pz.m_nStep[a] = {16, 4};
            bool ok = true;
            for (int k = 0; k < 19 && ok; ++k) ok = StepPiezo(axis, travel / 20.0f);
            pz.m_nStep[a] = {64, 6};
            if (ok && StepPiezo(axis, travel / 20.0f)) pz.FinishPiezoMove();
        } else {
            ShowMotorError(kSmBErrorNotCalibratedX + axis);
        }
    } else if (m_nModel == kModelNumberSm00 || m_nModel == kModelNumberSm10) {
        for (int k = 0; k < 20; ++k)
            if (!StepPiezo(axis, travel / 20.0f) && !LinkOk()) break;
    }
    Refresh();
}

void StageProbeControl::OnScanPiezo()
{
    ScanPiezoVoltages(
        st, m_nModel, [this](int axis, double volts) { SetPiezoVoltage(axis, volts); }, [this] { Refresh(); });
}

// Asks the controller for one axis and assembles its three-byte count. On failure the error has
// been shown and counts is 0, so the result must be tested.
bool StageProbeControl::ReadSensor(int axis, float& counts)
{
    st.m_nModel = m_nModel;
    counts = 0;
    if (!pz.Send90(kSubSensor + axis, 0)) {
        ShowMotorError(kSmBErrorLink);
        return false;
    }
    uint32_t v = 0;
    for (int k = 0; k < 3; ++k) {
        const int b = st.Link().ReadByteTimed(kBlockingReadDeadlineMs);
        if (b == kTimedReadFailed) {
            ShowMotorError(kSmBErrorNoResponse);
            return false;
        }
        // Low byte first: 16, 39, 0 gives 16 + 39 * 256 = 10000.
        v |= static_cast<uint32_t>(b & 0xFF) << (8 * k);
    }
    // A count of 24 bits fits a float exactly, so nothing is lost here.
    counts = static_cast<float>(v);
    return true;
}

// Sweeps the drive between 0.5 and 9.5 V in 500 steps of 0.018 V with 5 ms after each, so it takes
// at least 2.5 seconds.
void StageProbeControl::Ramp(int axis, bool up, bool byController)
{
    st.m_nModel = m_nModel;
    for (int i = 0; i < 500; ++i) {
        const double v = up ? 9.0 / 500.0 * i + kLowVolts : kHighVolts - 9.0 / 500.0 * i;
        const int word = PiezoDriveWord(v);
        if (byController) pz.Send90(kSubDrive + axis, 1, {word});
        else SendCommand(kOpenLoopCode[axis], {word});
        platform::SleepPumping(5);
    }
    // The loop ends one step short, at 9.482 V going up or 0.518 V going down; this sets the exact
    // end voltage.
    SetPiezoVoltage(axis, up ? kHighVolts : kLowVolts);
}

// Measures a piezo's full range by touch. The stepper finds the surface with the piezo at 9.5 V,
// the piezo is lowered to 0.5 V, and the stepper finds the surface again; the difference between
// the two stepper positions is the range. On model Sm10 the sensor counts at both ends can also be
// written as a calibration.
void StageProbeControl::OnCalibrate(int axis)
{
    const int device = axis + 1;
    const float sign = axis == 2 ? -1.0f : 1.0f; // Z approaches downward
    const auto a = static_cast<size_t>(axis);
    // Backs away 300 um before the voltages are switched on, and gives up with nothing switched if
    // the stage does not answer.
    if (!StageCommand(device, STAGE_MOVE_RELATIVE, -300.0f * sign) || !LinkOk() || !m_bReplyReceived) return;
    platform::WaitCursor busy;
    const bool sm10 = m_nModel == kModelNumberSm10;
    auto approach = [&](float step) {
        // The reply is sorted here: 1 means no boundary was found, 2 or a timeout no response. Any
        // other byte counts as a touch.
        const int r = Approach(device, step * sign, kApproachRepeat);
        if (r == -2) ShowMotorError(kSmBErrorLink);
        else if (r == 1) ShowMotorError(kSmBErrorNoBoundary);
        else if (r == 2 || r == -1) ShowMotorError(kSmBErrorNoResponse);
        return r != -2 && r != 1 && r != 2 && r != -1;
    };
    [&] {
        SetPiezoVoltage(axis, kHighVolts);
        // The formula gives 1 for 10.0; for 0 it would give 32768, the word sent in the end step.
        SendCommand(kCmdPotential, {platform::TruncHeld<int64_t>(std::trunc(32768.0 - 10.0 * 32767.0 / 10.0))});
        platform::SleepPumping(2);
        SendCommand(kCmdSensitivity, {0});
        platform::SleepPumping(2);
        SendCommand(kCmdCellOn);
        platform::SleepPumping(100);
        StageCommand(device, STAGE_SET_MODE, kTouchMode);
        platform::SleepPumping(100);
        if (!approach(1.0f)) return;
        platform::SleepPumping(100);
        // After the coarse touch in 1 um steps, 250 um back and 100 um forward leave 150 um of
        // clearance for the fine approach in 0.1 um steps.
        if (!StageCommand(device, STAGE_MOVE_RELATIVE, -250.0f * sign)) return;
        if (!StageCommand(device, STAGE_MOVE_RELATIVE, 100.0f * sign)) return;
        platform::SleepPumping(100);
        if (!approach(0.1f)) return;
        if (!StageCommand(device, STAGE_RETURN_POSITION, 0.0f)) return;
        const float s1 = m_fStagePosition;
        float p2 = 0;
        if (sm10 && !ReadSensor(axis, p2)) return;
        if (sm10) platform::SleepPumping(2);
        // Lowering the drive draws the piezo back from the surface, and the next approach makes up
        // that distance with the stepper.
        Ramp(axis, false, sm10);
        platform::SleepPumping(100);
        if (!approach(0.1f)) return;
        if (!StageCommand(device, STAGE_RETURN_POSITION, 0.0f)) return;
        const float s2 = m_fStagePosition;
        // Z advances toward lower positions, so its difference is reversed: 17000 then 16900 gives
        // 100 um, just as 17000 then 17100 does for X.
        const float range = axis == 2 ? s1 - s2 : s2 - s1;
        // Only model Sm10 stores a calibration, and for Z only when the closed loop is on.
        // Otherwise the range alone is kept.
        const bool writes = sm10 && (axis != 2 || pz.m_bClosedLoop);
        float p1 = 0;
        if (writes) {
            if (!ReadSensor(axis, p1)) return;
            platform::SleepPumping(2);
        }
        // A calibration is tested before anything is kept or written.
        const bool rangeOk = range >= kTouchRangeLowUm && range <= kTouchRangeHighUm;
        if (!rangeOk || (writes && std::fabs(p2 - p1) < kPiezoMinSpanCounts)) {
            ShowMotorError(kSmBErrorAdc);
            return;
        }
        pz.m_fRange[a] = range;
        if (writes) {
            const auto image = PiezoCalibrationImage::Make(platform::TruncHeld<uint32_t>(p1),
                                                           platform::TruncHeld<uint32_t>(p2), range);
            pz.WritePiezoCalibration(axis, image);
        }
    }();
    // The end step runs whatever happened above.
    SendCommand(kCmdPotential, {32768});
    SendCommand(kCmdSensitivity, {0});
    SendCommand(kCmdCellOff);
    platform::SleepPumping(100);
    // Leaves the stage 200 um clear of the surface before the piezo voltage is set and the touch
    // mode is turned off.
    StageCommand(device, STAGE_MOVE_RELATIVE, -200.0f * sign);
    SetPiezoVoltage(axis, kLowVolts);
    StageCommand(device, STAGE_SET_MODE, 0.0f);
    Refresh();
    platform::Beep();
}

// Calibrates all three piezos without touching: each is swept to both voltage ends, the sensor is
// read there, and the range is taken as kFixedCalibrationRangeUm.
void StageProbeControl::OnFixedCalibrate()
{
    st.m_nModel = m_nModel;
    // Model Sm00 has no controller: nothing would answer the sensor reads.
    if (m_nModel != kModelNumberSm10) {
        ShowMotorError(kSmBErrorNoController);
        return;
    }
    for (int axis = 0; axis < 3; ++axis) {
        const auto a = static_cast<size_t>(axis);
        float p1 = 0, p2 = 0;
        bool read = false;
        {
            platform::WaitCursor busy;
            Ramp(axis, true, true);
            // A full second lets the piezo settle at the end voltage before its count is read.
            platform::SleepPumping(1000);
            read = ReadSensor(axis, p2);
            if (read) {
                platform::SleepPumping(2);
                Ramp(axis, false, true);
            }
        }
        if (!read) break;
        platform::SleepPumping(1000);
        pz.m_fRange[a] = kFixedCalibrationRangeUm;
        if (!ReadSensor(axis, p1)) break;
        platform::SleepPumping(2);
        // Two nearly equal counts would make the span useless as a divisor in the position check,
        // so nothing is written for them.
        if (std::fabs(p2 - p1) < kPiezoMinSpanCounts) {
            ShowMotorError(kSmBErrorAdcX + axis);
            return;
        }
        const auto image = PiezoCalibrationImage::Make(platform::TruncHeld<uint32_t>(p1),
                                                       platform::TruncHeld<uint32_t>(p2), kFixedCalibrationRangeUm);
        // Zero means the write succeeded; anything else ends the calibration of the remaining
        // axes.
        if (pz.WritePiezoCalibration(axis, image) != 0) break;
    }
    for (int axis = 0; axis < 3; ++axis) SetPiezoVoltage(axis, kLowVolts);
    // 0.5 V corresponds to position 0, so stored positions and zeros are set to match the voltages
    // just sent.
    for (int axis = 0; axis < 3; ++axis) {
        g_fPiezoZero[axis] = 0.0f;
        PiezoPositionOf(axis) = 0.0f;
    }
    Refresh();
    platform::Beep();
}

// Brings the stored state back in line after the motor test: the piezos are driven down and
// counted as 0, and the stage positions are read afresh.
void StageProbeControl::AfterMotorTest()
{
    for (int axis = 0; axis < 3; ++axis) {
        SetPiezoVoltage(axis, 0.0);
        platform::SleepPumping(10);
        PiezoPositionOf(axis) = 0.0f;
    }
    bool all = true;
    // Stops at the first stage that does not answer, so one failure gives one message.
    for (int axis = 0; axis < 3 && all; ++axis) all = ReadStagePosition(axis);
    if (all)
        for (int axis = 0; axis < 3; ++axis) PiezoPositionOf(axis) = 0.0f;
    Refresh();
}

} // namespace qrx
