// The stepper stage control of the generation-C probe controls (stepper_control.h).
#include "run/secm/dialogs/stepper_control.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "link/command_frame.h"
#include "platform/clock/clock.h"
#include "platform/text/checked_number.h"
#include "platform/ui/message_box.h"
#include "run/secm/dialogs/stepper_commands.h"
#include "run/secm/secm_positioners.h"

namespace qrx {

double g_dProbeZero[3] = {0.0, 0.0, 0.0};
int g_bStageReset = 0;

namespace {

constexpr uint16_t kHome = STEPPER_HOME, kMove = STEPPER_MOVE_BY_SPEED, kReadPosition = STEPPER_READ_POSITION;
constexpr uint16_t kPositionBusy = 65534;
// The travel a target must stay in, whatever the controller's limits (um).
constexpr double kLowestTargetUm = -1000.0, kHighestTargetUm = 50000.0;
constexpr double kHomeDistanceUm = 55000.0;
constexpr uint32_t kScrollContinuationMs = 100;

int Low16(int64_t v) { return static_cast<int>(static_cast<uint64_t>(v) & 0xFFFF); }
int High16(int64_t v) { return static_cast<int>((static_cast<uint64_t>(v) >> 16) & 0xFFFF); }

std::string Format(const char* format, double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

bool Confirm(const char* text)
{
    return platform::MessageBox(text, "Warning", platform::MbButtons::OkCancel, platform::MbIcon::Question) ==
           platform::MbResult::Ok;
}

} // namespace

std::string StageMotorErrorText(int index)
{
    switch (index) {
    case 3: return "Piezo stage reaches its position limit.";
    case 4:
        return "Stepper motor does not respond.\nPlease check if the stepper motor is powered and connected "
               "properly.\nIf so, you may need to reset the motor. ";
    case 5: return "Stepper motor would exceed its position limit.\nPlease enter a new value.";
    case 7: return "Stepper motor would exceed its position limit.";
    case 8: return "Travel exceeds 5 mm but not hit the boundary.";
    case 9: return "Closed loop controller does not exist.";
    case 10: return "X piezo is not calibrated, please calibrate.";
    case 11: return "Y piezo is not calibrated, please calibrate.";
    case 12: return "Z piezo is not calibrated, please calibrate.";
    case 13:
        return "Piezo can not be controlled Properly. Please check if high power supply is turned on and the sensor "
               "plug is connected.";
    default: return {};
    }
}

std::string StepperControlErrorText(int index)
{
    switch (index) {
    case 1: return "Link failed.";
    case 2: return "No position data is available. Please reset the motor.";
    case 14: return "Improper communication with the motor controller, please check if the motor controller is on.";
    case 22: return "Motor is moving. Please stop the motor before execute new action.";
    default: return StageMotorErrorText(index);
    }
}

float StepperControlMaxSpeed(int motorType)
{
    switch (motorType) {
    case 0: return 3000.0f;
    case 1: return 1500.0f;
    case 2: return 650.0f;
    default: return 3200.0f;
    }
}

StepperControl::StepperControl()
{
    g_dStepperPeriodNm = g_nStepperMotorType == 0 ? 16000.0 : 10000.0;
    m_fMaxSpeed = StepperControlMaxSpeed(g_nStepperMotorType);
    link_.m_nModel = m_nModel;
}

void StepperControl::ShowMotorError(int index) const
{
    platform::Beep();
    platform::MessageBox(m_errorText(index), "Error", platform::MbButtons::Ok, platform::MbIcon::Warning);
}

void StepperControl::ShowLimitMessage(int kind) const
{
    static const char* const kTexts[] = {"", "Forward limit hit.", "Reverse limit hit.", "Zero position reached."};
    platform::Beep();
    platform::MessageBox(kTexts[kind >= 1 && kind <= 3 ? kind : 0], "Info", platform::MbButtons::Ok,
                         platform::MbIcon::Warning);
}

void StepperControl::SetTimeLeft(const std::string& text) const
{
    if (onTimeLeft) onTimeLeft(text);
}

int StepperControl::ComposeControlWord() const
{
    return m_nControlBits[0] + 2 * m_nControlBits[1] + 4 * m_nControlBits[2] + 8 * m_nControlBits[3];
}

int StepperControl::SendCommand(uint16_t code, std::initializer_list<int64_t> words)
{
    // What the controller still sent after an ESC or a position report nobody reads goes
    // before the next frame, so no answer is taken for another's.
    ComPortDevice().Purge();
    link_.m_nModel = m_nModel;
    m_bLinkOk = qrx::SendCommand(link_, m_sender, code, words);
    return m_bLinkOk;
}

bool StepperControl::Refuse()
{
    if (!m_bBusy) return false;
    ShowMotorError(m_nBusyError);
    return true;
}

bool StepperControl::ReadPositionWords(double& um, bool& noPosition)
{
    bool failed = false;
    const float u = link_.ReadUInt16Timed(kStepperWordDeadlineMs, &failed);
    if (failed) return false;
    const float v = link_.ReadUInt16Timed(kStepperWordDeadlineMs, &failed);
    if (failed) return false;
    StepperPosition p;
    p.address = platform::TruncHeld<uint16_t>(u);
    p.periods = platform::TruncHeld<uint16_t>(v);
    noPosition = !p.HasPosition();
    um = noPosition ? 0.0 : p.Um(g_dStepperPeriodNm, g_nStepperMotorType);
    return true;
}

void StepperControl::ReadStepperPosition(int axis)
{
    platform::SleepPumping(50);
    m_nAxisWord = axis;
    // A busy controller answers 65534: asked again after 200 ms, then after 500 ms.
    static const uint32_t kRetryWaitMs[] = {0, 200, 500};
    for (uint32_t wait : kRetryWaitMs) {
        if (wait) platform::SleepPumping(wait);
        if (!SendCommand(kReadPosition, {axis})) {
            ShowMotorError(kStepperErrorLink);
            return;
        }
        bool failed = false;
        const float u = link_.ReadUInt16Timed(kStepperWordDeadlineMs, &failed);
        const float v = failed ? 0.0f : link_.ReadUInt16Timed(kStepperWordDeadlineMs, &failed);
        if (failed) {
            // A controller that does not answer its position is no position.
            m_bPositionValid = 0;
            ShowMotorError(kStepperErrorCommunication);
            return;
        }
        if (platform::TruncHeld<uint16_t>(u) == kPositionBusy) continue;
        if (platform::TruncHeld<uint16_t>(u) == kStepperNoPosition) {
            m_bPositionValid = 0;
            ShowMotorError(kStepperErrorNoPosition);
            return;
        }
        StepperPosition p;
        p.address = platform::TruncHeld<uint16_t>(u);
        p.periods = platform::TruncHeld<uint16_t>(v);
        m_dLastPosition = p.Um(g_dStepperPeriodNm, g_nStepperMotorType);
        m_bPositionValid = 1;
        StepperPositionOf(axis) = m_dLastPosition;
        return;
    }
    m_bPositionValid = 0;
    ShowMotorError(kStepperErrorCommunication);
}

int StepperControl::WaitResult(double expectedSeconds, uint32_t deadlineMs, bool countdown)
{
    // The countdown shows, every 100 ms, the time left as it stood when those 100 ms began;
    // the result byte is polled every millisecond meanwhile.
    const uint32_t t0 = platform::GetClock().TickCount();
    uint32_t intervalStart = t0;
    double left = expectedSeconds;
    for (;;) {
        const int b = link_.ReadByteNoWait();
        if (b >= 0) return b;
        platform::PumpEvents();
        if (m_bStopRequested) return -2;
        if (platform::TicksSince(t0) >= deadlineMs) {
            // An unanswered move is stopped: ESC, and whatever comes later is purged.
            link_.WriteByte(kStepperEsc);
            return -1;
        }
        if (countdown && platform::TicksSince(intervalStart) >= 100) {
            SetTimeLeft(Format("%.1f", left < 0 ? 0.0 : left));
            intervalStart = platform::GetClock().TickCount();
            left = expectedSeconds - platform::TicksSince(t0) / 1000.0;
        }
        const int c = link_.ReadByteTimed(1);
        if (c != kTimedReadFailed) return c;
    }
}

void StepperControl::MoveStepper(int axis, double d)
{
    m_bMoveRefused = m_bMoveSent = 0;
    if (m_bStopRequested || std::fabs(d) < 9.999e-10) return;
    m_nAxisWord = axis;
    float v = m_fSpeed;
    const double ratio = std::fabs(d) / m_fSpeed;
    if (m_bMaxSpeed && ratio > 0.5) {
        v = m_fMaxSpeed;
        if (axis == 3 && d < 0) v *= 0.9f;
    } else if (ratio < 0.5) {
        v = static_cast<float>(std::fabs(d) / 0.5);
    }
    // Never faster than the motor allows.
    v = std::min(v, m_fMaxSpeed);
    // A target outside the travel, or words that do not fit, are refused before anything moves.
    const double target = StepperPositionOf(axis) + d;
    const StepperSpeedWords w = ComputeStepperSpeedWords(d, v, g_nStepperMotorType, kProbeControlStepperWords);
    if (!w.fits || target < kLowestTargetUm || target > kHighestTargetUm) {
        ShowMotorError(w.fits ? kStepperErrorLimit : kStepperErrorLimitEnter);
        m_bMoveRefused = 1;
        return;
    }
    if (!w.turns) return;
    m_nControlBits[0] = d >= 0 ? 1 : 0;
    m_nControlBits[1] = m_bScrollContinuation ? 0 : 1;
    m_nControlBits[2] = m_nControlBits[3] = 1;
    m_nMoveWords = {Low16(w.distanceCount), High16(w.distanceCount), Low16(w.speedCount), High16(w.speedCount),
                    ComposeControlWord()};
    const double seconds = static_cast<float>(w.distanceCount) / static_cast<float>(w.speedCount);
    m_bStopRequested = 0;
    m_bMoveSent = 1;
    if (!SendCommand(kMove,
                     {axis, m_nMoveWords[0], m_nMoveWords[1], m_nMoveWords[2], m_nMoveWords[3], m_nMoveWords[4]})) {
        ShowMotorError(kStepperErrorLink);
        return;
    }
    const int result = WaitResult(
        seconds, StepperMoveDeadlineMs(static_cast<double>(w.distanceCount), static_cast<double>(w.speedCount)), true);
    if (result == -2) {
        link_.WriteByte(kStepperEsc);
        platform::Beep();
        SetTimeLeft("0");
        platform::SleepPumping(100);
        ReadStepperPosition(axis);
        m_bBusy = m_bStopRequested = 0;
        return;
    }
    if (result == -1) {
        SetTimeLeft("0");
        m_bPositionValid = 0;
        ShowMotorError(kStepperErrorCommunication);
        return;
    }
    if (result == kStepperForwardLimit || result == kStepperReverseLimit) ShowLimitMessage(result);
    if (result == kStepperImproperCommunication) {
        m_bPositionValid = 0;
        ShowMotorError(kStepperErrorCommunication);
        return;
    }
    SetTimeLeft("0");
    double um = 0;
    bool none = false;
    if (!ReadPositionWords(um, none)) {
        m_bPositionValid = 0;
        ShowMotorError(kStepperErrorCommunication);
        return;
    }
    if (none) {
        m_bPositionValid = 0;
        ShowMotorError(kStepperErrorNoPosition);
        return;
    }
    m_dLastPosition = um;
    StepperPositionOf(axis) = um;
}

void StepperControl::MoveStepperTo(int axis, double targetUm)
{
    MoveStepper(axis, targetUm - StepperPositionOf(axis));
    UpdatePositionDisplay();
}

void StepperControl::HomeStepper(int axis, int notify)
{
    m_nAxisWord = axis;
    float speed = m_fMaxSpeed;
    if (axis == 3) speed *= 0.9f;
    const StepperSpeedWords w =
        ComputeStepperSpeedWords(kHomeDistanceUm, speed, g_nStepperMotorType, kServiceStepperWords);
    m_nControlBits = {0, 1, 1, 1};
    m_bStopRequested = 0;
    if (!SendCommand(kHome, {axis, Low16(w.distanceCount), High16(w.distanceCount), Low16(w.speedCount),
                             High16(w.speedCount), ComposeControlWord()})) {
        ShowMotorError(kStepperErrorLink);
        return;
    }
    const int result = WaitResult(
        0, StepperMoveDeadlineMs(static_cast<double>(w.distanceCount), static_cast<double>(w.speedCount)), false);
    if (result == -2) {
        link_.WriteByte(kStepperEsc);
        return;
    }
    if (result == -1 || result == kStepperImproperCommunication) {
        m_bPositionValid = 0;
        ShowMotorError(kStepperErrorCommunication);
        return;
    }
    // The controller reports where the home ended (control bit 2); taken off the line here.
    double um = 0;
    bool none = false;
    ReadPositionWords(um, none);
    if (notify) {
        if (result == kStepperZeroReached) ShowLimitMessage(3);
        else platform::Beep();
    }
}

void StepperControl::ResetStage()
{
    const int keepMaxSpeed = m_bMaxSpeed;
    m_bMaxSpeed = 1;
    if (!Confirm("Stepper motor will reset. Please make sure there are no electrodes and tip on the cell/sample "
                 "holder.")) {
        m_bMaxSpeed = keepMaxSpeed;
        return;
    }
    m_bBusy = 1;
    auto centre = [this](int axis) {
        MoveStepper(axis, m_fResetTarget[static_cast<size_t>(axis - 1)]);
        StepperPositionOf(axis) = m_dLastPosition;
        g_dProbeZero[axis - 1] = m_dLastPosition;
    };
    if (m_nAxisChoice >= 0 && m_nAxisChoice <= 2) {
        const int axis = m_nAxisChoice + 1;
        HomeStepper(axis, 0);
        if (m_bLinkOk && m_bPositionValid) {
            platform::SleepPumping(500);
            // Homed, the axis stands at zero: the reset target is where it goes.
            StepperPositionOf(axis) = 0.0;
            centre(axis);
            if (!Suppressed()) {
                UpdatePositionDisplay();
                g_bStageReset = 1;
            }
        }
    } else {
        HomeStepper(3, 0);
        if (m_bLinkOk && m_bPositionValid) {
            platform::SleepPumping(500);
            HomeStepper(1, 0);
            platform::SleepPumping(500);
            HomeStepper(2, 0);
            platform::SleepPumping(500);
            for (int axis = 1; axis <= 3; ++axis) {
                StepperPositionOf(axis) = 0.0;
                centre(axis);
            }
            if (!Suppressed()) {
                UpdatePositionDisplay();
                g_bStageReset = 1;
            }
        }
    }
    m_bMaxSpeed = keepMaxSpeed;
    m_bBusy = m_bStopRequested = 0;
}

void StepperControl::OnReset()
{
    if (Refuse()) return;
    ResetStage();
}

bool StepperControl::CheckStageBeforeGoto()
{
    for (int axis = 1; axis <= 3; ++axis) {
        ReadStepperPosition(axis);
        if (!m_bLinkOk || !m_bPositionValid) return false;
        if (m_dLastPosition > m_fTravelRange || m_dLastPosition < kLowestTargetUm) {
            if (Confirm("Stepper motor needs reset. Do you want to proceed?")) ResetStage();
            return false;
        }
    }
    platform::SleepPumping(5);
    return true;
}

void StepperControl::OnMoveStepper(int axis)
{
    if (Refuse()) return;
    ReadStepperPosition(axis);
    if (!m_bLinkOk || !m_bPositionValid) return;
    const double p = m_dLastPosition;
    if (p > m_fTravelRange || p < kLowestTargetUm) {
        if (!Confirm("Stepper motor needs reset. Do you want to proceed?")) return;
        ResetStage();
        if (axis != 1) return; // the X button goes on with its move after the reset
    }
    const double travel = m_dTravel[static_cast<size_t>(axis - 1)];
    const double from = StepperPositionOf(axis);
    if (from + travel > m_fTravelRange || from + travel < 0) {
        ShowMotorError(kStepperErrorLimitEnter);
        return;
    }
    platform::SleepPumping(10);
    m_bBusy = 1;
    MoveStepper(axis, travel);
    UpdatePositionDisplay();
    m_bBusy = m_bStopRequested = 0;
}

void StepperControl::OnSetPosition(int index)
{
    if (Refuse()) return;
    if (!Confirm("Current position will be overridden. Do you want to proceed?")) return;
    for (int axis = 1; axis <= 3; ++axis)
        m_dStored[static_cast<size_t>(axis - 1)][static_cast<size_t>(index)] = StepperPositionOf(axis);
    UpdatePositionDisplay();
}

void StepperControl::OnGotoPosition(int index)
{
    if (Refuse()) return;
    if (!CheckStageBeforeGoto()) return;
    m_bBusy = 1;
    const int keepMaxSpeed = m_bMaxSpeed;
    m_bMaxSpeed = 1;
    const auto at = static_cast<size_t>(index);
    auto go = [&](int axis) {
        MoveStepper(axis, m_dStored[static_cast<size_t>(axis - 1)][at] - StepperPositionOf(axis));
        if (index == 3) StepperPositionOf(axis) = m_dLastPosition;
        return m_bLinkOk && m_bPositionValid;
    };
    // Z goes first only when the stored Z is lower, so that the probe never sweeps low.
    const bool zFirst = m_dStored[2][at] < StepperPositionOf(3);
    bool ok = true;
    if (zFirst) ok = go(3);
    if (ok) ok = go(1);
    if (ok) ok = go(2);
    if (ok && !zFirst) go(3);
    m_bMaxSpeed = keepMaxSpeed;
    UpdatePositionDisplay();
    m_bBusy = m_bStopRequested = 0;
}

void StepperControl::OnZeroStepper(int axis)
{
    if (Refuse()) return;
    g_dProbeZero[axis - 1] = StepperPositionOf(axis);
    UpdatePositionDisplay();
}

void StepperControl::OnStop()
{
    if (m_bBusy) m_bStopRequested = 1;
}

void StepperControl::OnScrollEnd()
{
    const int keepMaxSpeed = m_bMaxSpeed;
    m_bMaxSpeed = 1;
    m_bBusy = 1;
    const uint32_t now = platform::GetClock().TickCount();
    // The bars as the event left them: the read-out refresh after one axis's move sets the
    // bars from the positions, and must not take back another axis's pending move.
    const std::array<int, 3> target = m_nScrollPos, last = m_nLastScrollPos;
    bool moved = false;
    for (int axis = 1; axis <= 3; ++axis) {
        const auto a = static_cast<size_t>(axis - 1);
        if (target[a] == last[a]) continue;
        const int direction = target[a] > last[a] ? 1 : 0;
        if (now - m_nLastScrollTick[a] < kScrollContinuationMs && direction == m_nLastScrollDirection[a])
            m_bScrollContinuation = 1;
        MoveStepper(axis, target[a] / 25000.0 * m_fTravelRange - StepperPositionOf(axis));
        m_nLastScrollDirection[a] = direction;
        m_nLastScrollTick[a] = platform::GetClock().TickCount();
        moved = true;
    }
    m_bScrollContinuation = 0;
    m_bMaxSpeed = keepMaxSpeed;
    m_nLastScrollPos = target;
    // The read-outs show where the moves took the stage (the bars follow the positions).
    if (moved && !Suppressed()) UpdatePositionDisplay();
    m_bBusy = m_bStopRequested = 0;
}

double StepperControl::Relative(int axis) const { return StepperPositionOf(axis) - g_dProbeZero[axis - 1]; }

void StepperControl::CheckStageAtOpen()
{
    UpdatePositionDisplay();
    g_bStageReset = 1;
    for (int axis = 1; axis <= 3; ++axis)
        if (StepperPositionOf(axis) > m_fTravelRange) g_bStageReset = 0;
    if (!g_bStageReset) {
        if (platform::MessageBox("Stage needs reset. Do you want to proceed?", "Warning", platform::MbButtons::OkCancel,
                                 platform::MbIcon::Question) != platform::MbResult::Ok)
            return;
        OnReset();
    }
    UpdatePositionDisplay();
}

void StepperControl::UpdatePositionDisplay()
{
    for (int axis = 1; axis <= 3; ++axis) {
        const auto a = static_cast<size_t>(axis - 1);
        m_nScrollPos[a] = platform::TruncHeld<int>(StepperPositionOf(axis) / 50000.0 * 25000.0);
        m_nLastScrollPos[a] = m_nScrollPos[a];
    }
    if (onRefresh) onRefresh();
    // Busy stays set until the operation that set it ends: a refresh between its steps must
    // not let a second operation take the first one's answer.
}

} // namespace qrx
