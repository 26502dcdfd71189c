// The piezo half of the probe control of model Sm20 (piezo_stage_control.h).
#include "series/probe/piezo_stage_control.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "link/memory_handshake.h"
#include "platform/clock/clock.h"
#include "platform/paths/paths.h"
#include "platform/text/checked_number.h"
#include "platform/ui/message_box.h"
#include "platform/ui/ui_host.h"
#include "run/secm/dialogs/stepper_commands.h"
#include "run/secm/secm_positioners.h"

namespace qrx {

namespace {

// Moves and calibrates the three piezo axes over the link owned by the stepper control.
// Micrometres become sensor counts through each axis' P1, P2 and range, and go out as control
// frames built by Send90; answers come back through ReadAnswer. Open has to run first: it reads
// the stored images, sets ranges and gains and tests the loop. The calibration and load handlers
// replace that shared per-axis state and program the instrument's memory. Piezo axes count 0 to 2
// here, while the stepper calls take 1 to 3.
constexpr const char* kAxisLetter[3] = {"X", "Y", "Z"};
// The sub codes for target, drive and the two sensor reads are bases to which the axis 0..2 is
// added: targets are 1..3, drives 4..6, 3-byte readings 7..9 and 4-byte readings 15..17. A new
// code must stay clear of these runs and of 0, which asks for the controller.
constexpr int kSubTarget = 1, kSubDrive = 4, kSubSensor3 = 7, kSubFinish = 10, kSubGains = 11, kSubSensor4 = 15;
constexpr uint16_t kCmdSensitivity = 0, kCmdCellOff = 1, kCmdCellOn = 2, kCmdBias = 4;
constexpr double kLowVolts = 0.5, kHighVolts = 9.5;

void Info(const std::string& text, const char* caption)
{
    platform::MessageBox(text, caption, platform::MbButtons::Ok, platform::MbIcon::None);
}

// A frame word carries 16 bits, so larger numbers travel as two halves: 70000 gives 4464 here and
// 1 from High16. The unsigned cast keeps the bit pattern of a negative number.
int Low16(int64_t v) { return static_cast<int>(static_cast<uint64_t>(v) & 0xFFFF); }
int High16(int64_t v) { return static_cast<int>((static_cast<uint64_t>(v) >> 16) & 0xFFFF); }

// A name that is only ".pz" has no extension by the rules of std::filesystem, so it comes back
// empty here.
std::string Extension(const std::string& path) { return std::filesystem::path(path).extension().string(); }

bool IsPz(const std::string& ext)
{
    return ext.size() == 3 && ext[0] == '.' && (ext[1] == 'p' || ext[1] == 'P') && (ext[2] == 'z' || ext[2] == 'Z');
}

} // namespace

std::string ProbeSm2CErrorText(int index)
{
    switch (index) {
    case 15: return "No response for 60 seconds.";
    case 16: return "Stepper back 100 um and forward 200 um but can not hit the boundary.";
    case 17: return "Piezo back and stepper forward 200 um but can not hit the boundary.";
    case 18: return "File exists, please select from list directory.";
    case 19: return "File must have a .pz extension.";
    case 20: return "Not a piezo file.";
    case 21: return "Closed Loop Controller ADC does not work properly.";
    case 22: return "X ADS1256 does not work properly.";
    case 23: return "Y ADS1256 does not work properly.";
    case 24: return "Z ADS1256 does not work properly.";
    case 25: return "Motor is moving. Please stop the motor before execute new action.";
    // Indices 1 to 14 belong to the stepper's own texts; an index known to neither side gives an
    // empty text.
    default: return index >= 1 && index <= 14 ? StepperControlErrorText(index) : std::string();
    }
}

float ProbeSm2CMaxSpeed(int stepperType)
{
    switch (stepperType) {
    case 0: return 3000.0f;
    case 1: return 1500.0f;
    case 2: return 650.0f;
    default: return 1500.0f;
    }
}

int PiezoDriveWord(double volts)
{
    // 0.5 V gives 3276 and 9.5 V gives 62258. Voltages outside 0..10 are held at the ends, so the
    // result fits one 16-bit word.
    return platform::TruncHeld<int>(std::clamp(std::trunc(volts * 65535.0 / 10.0), 0.0, 65535.0));
}

PiezoStageControl::PiezoStageControl(StepperControl& stepper) : st(stepper)
{
    // The stepper control is shared, so it is set up here to act for this control: its errors are
    // looked up in ProbeSm2CErrorText, which covers the piezo codes as well as the stepper's, and
    // its top speed follows the motor type.
    st.m_nModel = kModelNumberSm20;
    st.m_sender = CommandSender::ProbeControl;
    st.m_nBusyError = kPiezoErrorBusy;
    st.m_errorText = &ProbeSm2CErrorText;
    st.m_fMaxSpeed = ProbeSm2CMaxSpeed(g_nStepperMotorType);
}

void PiezoStageControl::Refresh() { st.UpdatePositionDisplay(); }

// Builds one piezo frame in m_frame and sends it, returning the result of the send. At most three
// values are taken and further ones are dropped. Slots without a value are not cleared here. An
// answer, where the sub code has one, must be read by the caller before the next frame that
// expects one.
int PiezoStageControl::Send90(int subCode, int second, std::initializer_list<int64_t> values)
{
    m_frame.subCode = subCode;
    m_frame.flag = second;
    size_t k = 0;
    for (int64_t v : values)
        if (k < 3) m_frame.values[k++] = static_cast<int>(v);
    const std::array<int64_t, 5> w = m_frame.Words();
    return st.SendCommand(kCmdPiezoControl, {w[0], w[1], w[2], w[3], w[4]});
}

// Assembles n bytes, lowest first: 0x70, 0x11, 0x01 give 70000. n may be at most 4, since a fifth
// byte would be shifted out of the 32-bit value. On false, `value` holds only the bytes that
// arrived in time and must not be used.
bool PiezoStageControl::ReadAnswer(int n, uint32_t& value)
{
    value = 0;
    for (int k = 0; k < n; ++k) {
        const int b = st.Link().ReadByteTimed(kBlockingReadDeadlineMs);
        if (b == kTimedReadFailed) return false;
        value |= static_cast<uint32_t>(b & 0xFF) << (8 * k);
    }
    return true;
}

// Drives the axis directly by voltage, without a sensor target. The position kept for the axis is
// not changed, so a caller that needs it right has to set it afterwards.
void PiezoStageControl::SetPiezoVoltage(int axis, double volts)
{
    Send90(kSubDrive + axis, 1, {PiezoDriveWord(volts)});
    platform::SleepPumping(5);
}

uint32_t PiezoStageControl::TargetCount(int axis, float p) const
{
    const auto a = static_cast<size_t>(axis);
    // A straight line from P1 at 0 um to P2 at full range. With P1 100000, P2 900000 and a range
    // of 100 um, 25 um gives 100000 + 8000 x 25 = 300000. The range must not be 0 here; both
    // callers test it first.
    const float c = m_fP1[a] + (m_fP2[a] - m_fP1[a]) / m_fRange[a] * p;
    return platform::TruncHeld<uint32_t>(std::clamp(static_cast<double>(c), 0.0, 4294967295.0));
}

bool PiezoStageControl::StepPiezo(int axis, float dx)
{
    const auto a = static_cast<size_t>(axis);
    float& pos = PiezoPositionOf(axis);
    const float p = pos + dx;
    // The margin of 0.001 um lets a move made of many small float steps end on a limit although
    // the rounded sum lies slightly past it.
    if (p > m_fRange[a] + 0.001f || p < -0.001f) {
        Err(kPiezoErrorLimit);
        return false;
    }
    if (!m_bCalibrated[a]) {
        Err(kPiezoErrorNotCalibratedX + axis);
        return false;
    }
    pos = p;
    // A range of 0 is not known yet: no target can be computed from it.
    if (st.m_nModel != kModelNumberSm20 || !m_bClosedLoop || !(m_fRange[a] > 0)) return true;
    const uint32_t c = TargetCount(axis, p);
    const auto& step = m_nStep[a];
    // The third word packs the step pair, the second number in the high byte: {64, 6} gives 6 x
    // 256 + 64 = 1600. The first number is also the wait after the frame.
    if (!Send90(kSubTarget + axis, 3, {Low16(c), High16(c), step[1] * 256 + step[0]})) {
        Err(kStepperErrorLink);
        return false;
    }
    platform::SleepPumping(static_cast<uint32_t>(step[0]));
    return true;
}

// The absolute counterpart of StepPiezo, with the same limit and calibration checks. With the
// closed loop off nothing is sent and only the kept position changes.
bool PiezoStageControl::SetPiezo(int axis, float x)
{
    const auto a = static_cast<size_t>(axis);
    float& pos = PiezoPositionOf(axis);
    const float old = pos;
    if (x > m_fRange[a] + 0.001f || x < -0.001f) {
        Err(kPiezoErrorLimit);
        return false;
    }
    if (!m_bCalibrated[a]) {
        Err(kPiezoErrorNotCalibratedX + axis);
        return false;
    }
    pos = x;
    bool ok = true;
    if (st.m_nModel == kModelNumberSm20 && m_bClosedLoop && m_fRange[a] > 0) {
        const uint32_t c = TargetCount(axis, x);
        const auto& step = m_nStep[a];
        if (Send90(kSubTarget + axis, 3, {Low16(c), High16(c), step[1] * 256 + step[0]})) {
            platform::SleepPumping(static_cast<uint32_t>(step[0]));
        } else {
            // The target never went out, so the position goes back to the one before the call and
            // the display below shows that.
            pos = old;
            Err(kStepperErrorLink);
            ok = false;
        }
    }
    Refresh();
    return ok;
}

void PiezoStageControl::FinishPiezoMove()
{
    // One uncalibrated axis is enough to hold this frame back, because it names no axis and
    // concerns all three.
    if (!AllCalibrated()) return;
    Send90(kSubFinish, 0);
    platform::SleepPumping(1);
}

void PiezoStageControl::CheckClosedLoopController()
{
    // Once the controller has been found the question is not asked again. After a failure the flag
    // stays 0, so a later call asks anew.
    if (m_bControllerPresent) return;
    if (!Send90(0, 0)) {
        Err(kStepperErrorLink);
        return;
    }
    const int b = st.Link().ReadByteTimed(kPiezoPresenceAnswerMs);
    m_bControllerPresent = b == kPiezoControllerPresent ? 1 : 0;
    if (!m_bControllerPresent) Err(kPiezoErrorNoController);
    platform::SleepPumping(5);
}

void PiezoStageControl::TakeCalibration(int axis, const PiezoCalibrationImage& image)
{
    const auto a = static_cast<size_t>(axis);
    m_image[a] = image;
    // A 24-bit reading fits a float exactly, so no count is lost here. The gain is derived in the
    // same place, which keeps it in step with P1 and P2.
    m_fP1[a] = static_cast<float>(image.P1());
    m_fP2[a] = static_cast<float>(image.P2());
    m_nGain[a] = PiezoLoopGain(m_fP1[a], m_fP2[a]);
}

// Loads one axis from the instrument's memory. True means that the link answered, not that the
// axis is calibrated: an erased or unusable image also returns true after a message. Callers
// therefore have to look at m_bCalibrated or the image as well. False means that a send or an
// answer failed.
bool PiezoStageControl::ReadPiezoCalibration(int axis)
{
    const auto a = static_cast<size_t>(axis);
    const uint16_t address = m_addresses.at[a];
    const std::string none =
        std::string("No ") + kAxisLetter[a] + " piezo calibration data is stored. \nPlease calibrate.";
    // Three bytes are enough to recognise erased memory, so they are asked for first. The full
    // image is then read again from the same address, starting at its first byte.
    if (!st.SendCommand(kReadCalibrationCode, {address, 3})) {
        Err(kStepperErrorLink);
        return false;
    }
    uint32_t head = 0;
    if (!ReadAnswer(3, head)) {
        st.m_bLinkOk = 0;
        Err(kStepperErrorLink);
        return false;
    }
    // All three bytes 255 is the same test as Erased() makes on a whole image.
    if (head == 0xFFFFFF) {
        Info(none, "Information");
        return true;
    }
    if (!st.SendCommand(kReadCalibrationCode, {address, 8})) {
        Err(kStepperErrorLink);
        return false;
    }
    PiezoCalibrationImage image;
    for (size_t k = 0; k < 8; ++k) {
        const int b = st.Link().ReadByteTimed(kBlockingReadDeadlineMs);
        if (b == kTimedReadFailed) {
            st.m_bLinkOk = 0;
            Err(kStepperErrorLink);
            return false;
        }
        image.bytes[k] = static_cast<uint8_t>(b);
    }
    // Readings too close together give no gain and no target: such an image is no calibration.
    if (!image.Usable()) {
        m_bCalibrated[a] = 0;
        Info(none, "Information");
        return true;
    }
    TakeCalibration(axis, image);
    m_bCalibrated[a] = 1;
    // A range not known yet (at opening) comes from the image: the position below is scaled by it.
    if (!(m_fRange[a] > 0)) m_fRange[a] = image.RangeOr(kPiezoRangeLowUm, kPiezoRangeHighUm, kPiezoDefaultRangeUm);
    if (m_bClosedLoop) {
        Send90(kSubSensor4 + axis, 0);
        uint32_t r = 0;
        if (!ReadAnswer(4, r)) {
            st.m_bLinkOk = 0;
            Err(kStepperErrorLink);
            return false;
        }
        const float rf = static_cast<float>(r);
        // The inverse of TargetCount: with P1 100000, P2 900000 and a range of 100 um, a reading
        // of 300000 gives 200000 x 100 / 800000 = 25 um. A reading outside P1..P2 has no place on
        // that line and counts as 0.
        PiezoPositionOf(axis) = rf >= m_fP1[a] && rf <= m_fP2[a] && m_fRange[a] > 0
                                    ? (rf - m_fP1[a]) * m_fRange[a] / (m_fP2[a] - m_fP1[a])
                                    : 0.0f;
    }
    return true;
}

// Programs one image and returns 0 on success, 1 when the command could not be sent, and otherwise
// the step at which the handshake or the data transfer stopped. The values in use change only
// after the memory has taken the image, so after a failure the previous readings and gain stay in
// force.
int PiezoStageControl::WritePiezoCalibration(int axis, const PiezoCalibrationImage& image)
{
    const auto a = static_cast<size_t>(axis);
    if (!st.SendCommand(kWriteCalibrationCode, {m_addresses.at[a], 8})) {
        Err(kStepperErrorLink);
        return 1;
    }
    int step = RunMemoryHandshake(st.Link());
    // The completion byte is taken here, so it never stands before the next frame's answer.
    if (!step) step = SendMemoryData(st.Link(), image.bytes);
    if (step) {
        Info("Error " + std::to_string(step) + ".", "Information");
        return step;
    }
    TakeCalibration(axis, image);
    m_bCalibrated[a] = 1;
    return 0;
}

// Brings the stage up in a fixed order: stepper positions, controller, stored images, ranges,
// gains, and last a test of the closed loop. Each stage runs only if those before it succeeded,
// since `reached` carries the result along. The ranges are the exception and are filled in any
// case.
void PiezoStageControl::Open()
{
    // The stage's positions.
    bool reached = true;
    for (int axis = 1; axis <= 3 && reached; ++axis) {
        platform::SleepPumping(20);
        st.ReadStepperPosition(axis);
        reached = st.m_bLinkOk && st.m_bPositionValid;
    }
    auto rangesFromImages = [this] {
        for (size_t a = 0; a < 3; ++a)
            if (!(m_fRange[a] > 0))
                m_fRange[a] = m_image[a].RangeOr(kPiezoRangeLowUm, kPiezoRangeHighUm, kPiezoDefaultRangeUm);
    };
    if (reached) {
        platform::SleepPumping(20);
        CheckClosedLoopController();
        reached = st.m_bLinkOk && m_bControllerPresent;
    }
    if (reached) {
        platform::SleepPumping(10);
        for (int axis = 0; axis < 3 && reached; ++axis) {
            const bool ok = ReadPiezoCalibration(axis);
            platform::SleepPumping(10);
            reached = ok;
        }
    }
    // Runs even after a failed stage, because limits and targets are computed from m_fRange.
    // Ranges already above 0 are left alone.
    rangesFromImages();
    if (reached) {
        // The controller gets 99 percent of the computed gain: a span of 800000 counts gives 4831,
        // and 4782 is sent. PiezoLoopGain is held to 32 bits, so the narrowing in Send90 loses
        // nothing.
        auto g = [this](size_t a) { return platform::TruncHeld<int64_t>(static_cast<float>(m_nGain[a]) * 0.99f); };
        Send90(kSubGains, 3, {g(0), g(1), g(2)});
        platform::SleepPumping(10);
        if (!m_bClosedLoop) {
            // Without the loop there is no sensor target to compute, so the flags are set merely
            // to let StepPiezo accept moves. They do not show that an image exists, which is why
            // OnSaveToDisk tests the images themselves.
            m_bCalibrated = {1, 1, 1};
            for (int axis = 0; axis < 3; ++axis) StepPiezo(axis, 0.0f);
        } else {
            bool passed = true;
            for (int axis = 0; axis < 3 && passed; ++axis) {
                const auto a = static_cast<size_t>(axis);
                // An axis without calibration has no target to test; it is passed over and does
                // not fail the test.
                if (!m_bCalibrated[a]) continue;
                bool ok = false;
                for (int attempt = 0; attempt < 5 && !ok; ++attempt) {
                    // A step of 0 sends the present position again as the target, so the axis is
                    // tested where it stands.
                    StepPiezo(axis, 0.0f);
                    platform::SleepPumping(100);
                    Send90(kSubSensor3 + axis, 0);
                    uint32_t r = 0;
                    // A missing answer ends the attempts at once and counts as a failed test; only
                    // a reading that is off is tried again.
                    if (!ReadAnswer(3, r)) break;
                    const float expected = m_fP1[a] + (m_fP2[a] - m_fP1[a]) / m_fRange[a] * PiezoPositionOf(axis);
                    // The reading may miss the target by 5 percent of the span. With a span of
                    // 800000 counts and a target of 300000, readings from 260000 to 340000 pass.
                    ok = std::fabs(static_cast<float>(r) - expected) / std::fabs(m_fP2[a] - m_fP1[a]) <= 0.05f;
                }
                if (!ok) {
                    Err(kPiezoErrorUncontrolled);
                    passed = false;
                }
            }
            if (passed) FinishPiezoMove();
        }
    }
}

// Moves an axis by its set travel in 20 equal steps. A travel past a limit is reported but still
// carried out as far as the limit: from 80 um with a range of 100 um, a travel of 30 is cut to 20
// and goes in steps of 1 um. With the loop off no step is made.
void PiezoStageControl::OnMovePiezo(int axis)
{
    if (st.Refuse()) return;
    const auto a = static_cast<size_t>(axis);
    const float pos = PiezoPositionOf(axis);
    float travel = m_fTravel[a];
    if (pos + travel > m_fRange[a]) {
        Err(kPiezoErrorLimit);
        travel = m_fRange[a] - pos;
    } else if (pos + travel < 0) {
        Err(kPiezoErrorLimit);
        travel = -pos;
    }
    if (st.m_nModel == kModelNumberSm20 && m_bClosedLoop) {
        if (m_bCalibrated[a]) {
            // The first 19 steps use the short pair and the last one the longer pair, which leaves
            // more time after the final target. The longer pair is put back even when a step
            // failed, so later single steps find it.
            m_nStep[a] = {16, 4};
            bool ok = true;
            for (int k = 0; k < 19 && ok; ++k) ok = StepPiezo(axis, travel / 20.0f);
            m_nStep[a] = {64, 6};
            if (ok) {
                StepPiezo(axis, travel / 20.0f);
                FinishPiezoMove();
            }
        } else {
            Err(kPiezoErrorNotCalibratedX + axis);
        }
    }
    Refresh();
}

void PiezoStageControl::OnZeroPiezo(int axis)
{
    if (st.Refuse()) return;
    // Only the zero reference moves to the present position; the piezo itself stays where it is.
    g_fPiezoZero[axis] = PiezoPositionOf(axis);
    Refresh();
}

void PiezoStageControl::RampPiezo(int axis, double from, double to, int steps)
{
    for (int i = 0; i < steps; ++i) {
        // The loop stops one step short and the line after it sends `to` itself, so the end is
        // exact whatever the rounding. From 0.5 to 9.5 V in 20 steps the loop ends at 9.05 V. With
        // 0 steps the voltage jumps straight to `to`.
        SetPiezoVoltage(axis, from + (to - from) / steps * i);
        platform::SleepPumping(5);
    }
    SetPiezoVoltage(axis, to);
}

void PiezoStageControl::SetBias(double volts)
{
    // The bias word is centred on 32768: 0 V gives 32768 and 3 V gives 42598.
    st.SendCommand(kCmdBias, {platform::TruncHeld<int64_t>(volts * 32767.0 / 10.0 + 32768.0)});
    platform::SleepPumping(2);
}

void PiezoStageControl::SetSensitivity(int code)
{
    st.SendCommand(kCmdSensitivity, {code});
    platform::SleepPumping(18);
}

// Drives the stepper until the instrument reports the boundary or gives up. The instrument's own
// answer byte is returned, where 0 lets the calibration go on and 1 means no boundary; -1 stands
// for no answer in time and -2 for a command that could not be sent.
int PiezoStageControl::Approach(int axis, float speed, float distance)
{
    // Speed and distance are sent in units of 0.001, so a distance of 5000 becomes 5000000, split
    // into the words 19264 and 76. Motor type 2 takes twice the count for the same way.
    float s = speed / 0.001f, d = distance / 0.001f;
    if (g_nStepperMotorType == 2) {
        s *= 2.0f;
        d *= 2.0f;
    }
    const auto sc = platform::TruncHeld<int64_t>(s), dc = platform::TruncHeld<int64_t>(d);
    platform::SleepPumping(25);
    if (!st.SendCommand(kMoveToBoundaryCode, {axis + 1, Low16(dc), High16(dc), Low16(sc), High16(sc), 15})) return -2;
    const int b = st.Link().ReadByteTimed(kApproachWaitMs);
    if (b == kTimedReadFailed) {
        // An approach left running is stopped before anything else goes out.
        st.Link().WriteByte(kStepperEsc);
        return -1;
    }
    return b;
}

// Measures the piezo's range with the stepper as the ruler. The boundary is touched once with the
// piezo at 9.5 V and once at 0.5 V; the difference between the two stepper positions is the range,
// and the sensor is read at both ends for P2 and P1. From the moment the cell is on, every failure
// only clears `ok`, so the closing steps still run.
void PiezoStageControl::OnCalibrate(int axis)
{
    if (st.Refuse()) return;
    const auto a = static_cast<size_t>(axis);
    const int axisWord = axis + 1;
    const int keepMax = st.m_bMaxSpeed;
    const float keepSpeed = st.m_fSpeed;
    platform::SleepPumping(25);
    st.m_fSpeed = st.m_fMaxSpeed;
    st.MoveStepper(axisWord, -300.0);
    // Bias and cell are not on yet, so leaving here needs only the speed settings put back.
    if (!st.m_bLinkOk || !st.m_bPositionValid) {
        st.m_bMaxSpeed = keepMax;
        st.m_fSpeed = keepSpeed;
        return;
    }
    const bool piezo = st.m_nModel == kModelNumberSm20;
    {
        platform::WaitCursor wait;
        if (piezo) RampPiezo(axis, kLowVolts, kHighVolts, 20);
        SetBias(3.0);
        SetSensitivity(4);
        st.SendCommand(kCmdCellOn);
        platform::SleepPumping(100);
        auto failed = [this](int result, int noBoundary) {
            if (result == 0) return false;
            Err(result == 1 ? noBoundary : result == -1 ? kPiezoErrorNoResponse : result == -2 ? kStepperErrorLink : 4);
            return true;
        };
        uint32_t p1 = 0, p2 = 0;
        double s1 = 0;
        bool ok = !failed(Approach(axis, 100.0f, 5000.0f), 8);
        if (ok) {
            // The fast approach only finds the boundary. Backing off by 100 and coming again at
            // speed 20 gives the touch whose position is used.
            platform::SleepPumping(50);
            st.m_fSpeed = 100.0f;
            st.MoveStepper(axisWord, -100.0);
            ok = !failed(Approach(axis, 20.0f, 200.0f), 16);
        }
        if (ok) {
            platform::SleepPumping(20);
            st.ReadStepperPosition(axisWord);
            ok = st.m_bLinkOk && st.m_bPositionValid;
            s1 = st.m_dLastPosition;
        }
        if (ok && piezo) {
            // P2 has to be read before the ramp down, while the piezo still stands at the high
            // voltage.
            Send90(kSubSensor3 + axis, 0);
            ok = ReadAnswer(3, p2);
            platform::SleepPumping(2);
            RampPiezo(axis, kHighVolts, kLowVolts, 500);
        }
        if (ok) {
            platform::SleepPumping(10);
            ok = !failed(Approach(axis, 20.0f, 200.0f), 17);
        }
        if (ok) {
            platform::SleepPumping(20);
            st.ReadStepperPosition(axisWord);
            ok = st.m_bLinkOk && st.m_bPositionValid;
        }
        if (ok) {
            // The stepper has to make up the way the piezo drew back: touches at 1200 and 1285 um
            // give a range of 85 um.
            const double range = st.m_dLastPosition - s1;
            if (piezo) {
                Send90(kSubSensor3 + axis, 0);
                ok = ReadAnswer(3, p1);
                platform::SleepPumping(2);
            }
            const PiezoCalibrationImage image = PiezoCalibrationImage::Make(p1, p2, range);
            // Tested before anything is written: a failed touch keeps the stored calibration.
            if (ok && (!image.Usable() || range < kPiezoRangeLowUm || range > kPiezoRangeHighUm)) {
                Err(kPiezoErrorAdc);
            } else if (ok && piezo && WritePiezoCalibration(axis, image) == 0) {
                // The range in use changes only once the memory holds the new image.
                m_fRange[a] = static_cast<float>(range);
            }
        }
        // The end: bias off, cell off, the probe back, the piezo down.
        platform::SleepPumping(20);
        SetBias(0.0);
        SetSensitivity(3);
        st.SendCommand(kCmdCellOff);
        platform::SleepPumping(100);
        st.MoveStepper(axisWord, -200.0);
        if (piezo) SetPiezoVoltage(axis, kLowVolts);
    }
    Refresh();
    platform::Beep();
    st.m_bMaxSpeed = keepMax;
    st.m_fSpeed = keepSpeed;
}

// Calibrates without touching a boundary: only the two sensor readings are measured, and the range
// is taken as kFixedCalibrationRangeUm. The high end is read first so that the second ramp leaves
// the piezo at the low voltage, also when the readings are then refused.
void PiezoStageControl::OnFixedCalibrate(int axis)
{
    const auto a = static_cast<size_t>(axis);
    uint32_t p1 = 0, p2 = 0;
    {
        platform::WaitCursor wait;
        SetPiezoVoltage(axis, kLowVolts);
        platform::SleepPumping(5000);
        RampPiezo(axis, kLowVolts, kHighVolts, 500);
        platform::SleepPumping(1000);
        Send90(kSubSensor3 + axis, 0);
        bool ok = ReadAnswer(3, p2);
        platform::SleepPumping(2);
        RampPiezo(axis, kHighVolts, kLowVolts, 500);
        platform::SleepPumping(1000);
        Send90(kSubSensor3 + axis, 0);
        // The read stands before `ok` so that it is made even after a failed first one; the other
        // way round its answer would stay on the link for the next reader.
        ok = ReadAnswer(3, p1) && ok;
        platform::SleepPumping(2);
        const PiezoCalibrationImage image = PiezoCalibrationImage::Make(p1, p2, kFixedCalibrationRangeUm);
        if (!ok || !image.Usable()) {
            Err(kPiezoErrorAdcX + axis);
            return;
        }
        if (WritePiezoCalibration(axis, image) == 0) m_fRange[a] = kFixedCalibrationRangeUm;
    }
    // Reached also when the memory did not take the image: the piezo rests at the low voltage
    // either way, which is position 0.
    SetPiezoVoltage(axis, kLowVolts);
    g_fPiezoZero[axis] = 0.0f;
    PiezoPositionOf(axis) = 0.0f;
    Refresh();
    platform::Beep();
}

// An axis that fails does not stop the ones after it, and each reports its own error.
void PiezoStageControl::OnFixedCalibrateAll()
{
    OnFixedCalibrate(0);
    platform::SleepPumping(5000);
    OnFixedCalibrate(1);
    platform::SleepPumping(5000);
    OnFixedCalibrate(2);
}

// Sweeps all three axes together up and down once. The voltage setter and the refresh come from
// the caller, so the sweep itself does not depend on how a model drives its piezos. Nothing is
// driven until the link is up and the user has agreed.
void ScanPiezoVoltages(StepperControl& st, int model, const std::function<void(int, double)>& setVoltage,
                       const std::function<void()>& refresh)
{
    st.Link().m_nModel = model;
    if (!st.Link().Link()) {
        st.ShowMotorError(kStepperErrorLink);
        return;
    }
    if (platform::MessageBox("The voltage scan for piezo devices will take 100 seconds, Please wait.", "Inform",
                             platform::MbButtons::OkCancel, platform::MbIcon::Question) != platform::MbResult::Ok)
        return;
    {
        platform::WaitCursor wait;
        for (int half = 0; half < 2; ++half)
            for (int i = 0; i < 500; ++i) {
                // Steps of 0.019 V: the first half runs from 0 to 9.481 V, the second from 9.5 V
                // down to 0.019 V, so the top value is sent once.
                const double v = (half == 0 ? i : 500 - i) * 9.5 / 500.0;
                for (int axis = 0; axis < 3; ++axis) {
                    setVoltage(axis, v);
                    platform::SleepPumping(20);
                }
            }
    }
    refresh();
    platform::Beep();
    Info("Scan Done.", "Inform");
}

void PiezoStageControl::OnScanPiezo()
{
    if (st.Refuse()) return;
    ScanPiezoVoltages(
        st, st.m_nModel, [this](int axis, double volts) { SetPiezoVoltage(axis, volts); }, [this] { Refresh(); });
}

// Saves what the instrument holds rather than what was last seen here: all three images are read
// again before a file name is asked for, and any failed read ends the save.
void PiezoStageControl::OnSaveToDisk()
{
    if (st.Refuse()) return;
    for (int axis = 0; axis < 3; ++axis) {
        platform::SleepPumping(10);
        if (!ReadPiezoCalibration(axis) || !st.m_bLinkOk) return;
    }
    if (!AllCalibrated()) return;
    // An axis counted as calibrated without a usable image (as after opening with the closed
    // loop off) would give a file that no load takes: nothing is written.
    for (size_t a = 0; a < 3; ++a)
        if (!m_image[a].Usable()) {
            Info(std::string("No ") + kAxisLetter[a] + " piezo calibration data is stored. \nPlease calibrate.",
                 "Information");
            return;
        }
    platform::FileDialogRequest req;
    req.save = true;
    req.filters = platform::ParseFilterString("Piezo Files (*.pz) |*.pz||");
    req.initialFolder = m_folder;
    req.overwritePrompt = true;
    const platform::FileDialogResult res = platform::RunFileDialog(req);
    if (!res.ok) return;
    std::string path = res.Path();
    const std::string ext = Extension(path);
    if (ext.empty()) {
        // The added ending makes another name than the one picked in the dialog, so a file already
        // standing under it is refused rather than replaced unasked.
        path += ".pz";
        std::error_code ec;
        if (std::filesystem::exists(path, ec)) {
            Err(kPiezoErrorFileExists);
            return;
        }
    } else if (!IsPz(ext)) {
        Err(kPiezoErrorExtension);
        return;
    }
    PiezoCalibrationFile file(m_addresses);
    file.images = m_image;
    // The file carries the ranges as edited, with the readings just read.
    for (size_t a = 0; a < 3; ++a) file.images[a].SetRangeUm(m_fRange[a]);
    if (int error = 0; !file.Save(path, &error))
        platform::MessageBox(platform::SaveRefusalText("Can not open file for write.", path, error), "Error",
                             platform::MbButtons::Ok, platform::MbIcon::None);
}

// Takes a file's calibration into use and programs it axis by axis. The file is checked as a whole
// by Load before anything changes here. A write that fails stops the loop, but the axes before it
// keep their new images in the instrument.
void PiezoStageControl::OnLoadFromDisk()
{
    if (st.Refuse()) return;
    platform::FileDialogRequest req;
    req.filters = platform::ParseFilterString("Piezo Files (*.pz) |*.pz||");
    req.fileMustExist = true;
    const platform::FileDialogResult res = platform::RunFileDialog(req);
    if (!res.ok) return;
    const std::string path = res.Path();
    if (!IsPz(Extension(path))) {
        Err(kPiezoErrorNotPiezoFile);
        return;
    }
    PiezoCalibrationFile file(m_addresses);
    bool unreadable = false;
    if (!file.Load(path, &unreadable)) {
        if (unreadable)
            platform::MessageBox("Can not open file for read.", "Error", platform::MbButtons::Ok,
                                 platform::MbIcon::None);
        else Err(kPiezoErrorNotPiezoFile);
        return;
    }
    m_image = file.images;
    bool programmed = true;
    for (int axis = 0; axis < 3 && programmed; ++axis) {
        const auto a = static_cast<size_t>(axis);
        const PiezoCalibrationImage& image = file.images[a];
        m_fP1[a] = static_cast<float>(image.P1());
        m_fP2[a] = static_cast<float>(image.P2());
        // Only the range used here is replaced when the file's value lies outside the load limits;
        // the image goes to the memory with the bytes it had in the file.
        m_fRange[a] = file.RangeUm(axis);
        m_nGain[a] = PiezoLoopGain(m_fP1[a], m_fP2[a]);
        platform::SleepPumping(50);
        if (!Send90(kSubSensor4 + axis, 0)) {
            Err(kStepperErrorLink);
            return;
        }
        uint32_t r = 0;
        if (!ReadAnswer(4, r)) {
            st.m_bLinkOk = 0;
            Err(kStepperErrorLink);
            return;
        }
        const float rf = static_cast<float>(r);
        PiezoPositionOf(axis) =
            rf >= m_fP1[a] && rf <= m_fP2[a] ? (rf - m_fP1[a]) * m_fRange[a] / (m_fP2[a] - m_fP1[a]) : 0.0f;
        programmed = WritePiezoCalibration(axis, image) == 0;
    }
    if (programmed) {
        // Told only after all three axes were programmed, since the ranges of later axes are not
        // set when the loop stops early.
        if (onRangesChanged) onRangesChanged();
        Info("Load from disk and save to FLASH successful.", "Info");
    }
    // The low voltage is where P1 is defined, so the axes are driven there and their positions and
    // zeros become 0. This also happens after a refused write, but not after a link error, which
    // returns above.
    for (int axis = 0; axis < 3; ++axis) SetPiezoVoltage(axis, kLowVolts);
    for (int axis = 0; axis < 3; ++axis) {
        PiezoPositionOf(axis) = 0.0f;
        g_fPiezoZero[axis] = 0.0f;
    }
    Refresh();
    platform::Beep();
}

} // namespace qrx
