// "Motor and Piezo Test" (motor_piezo_test_dialog.h).
#include "series/probe/motor_piezo_test_dialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "link/command_frame.h"
#include "platform/clock/clock.h"
#include "platform/text/checked_number.h"
#include "platform/ui/message_box.h"
#include "platform/ui/ui_host.h"
#include "run/secm/dialogs/stepper_control.h"

namespace qrx {

using platform::ControlKind;
using platform::MakeControl;

namespace {

// Applied both before and after an instruction, so two in a row are at least 200 ms apart.
constexpr uint32_t kAroundStageMs = 100;
constexpr uint32_t kResetStepMs = 500;
// In the order X, Y, Z, one command code per axis. This is the form used for model Sm00.
constexpr uint16_t kPiezoCode[3] = {63, 64, 65};
constexpr uint16_t kPiezoControlCode = 90;
// Model Sm10 has a single code for all axes, so the axis is named by the first word of the
// command.
constexpr int kPiezoControlAxis[3] = {4, 5, 6};

// Gives 0 for NaN and limits the rest to plus or minus 2147483647, so the magnitude also fits a
// signed 32-bit number when the sign is sent separately. -3.9 gives -3 and 1e12 gives 2147483647.
int64_t Trunc32(double v)
{
    if (!(v == v)) return 0;
    return platform::TruncHeld<int64_t>(std::clamp(std::trunc(v), -2147483647.0, 2147483647.0));
}

// Lists what StageCommand may send. A new stage command must be added here as well, or it is
// refused with error 2 before it reaches the link.
bool Allowed(uint8_t command)
{
    switch (command) {
    case STAGE_RESET:
    case STAGE_HOME:
    case STAGE_RENUMBER:
    case STAGE_MOVE_ABSOLUTE:
    case STAGE_MOVE_RELATIVE:
    case STAGE_CONSTANT_SPEED:
    case STAGE_STOP:
    case STAGE_RESTORE_DEFAULTS:
    case STAGE_SET_MODE:
    case STAGE_SET_MAX_STEP_TIME:
    case STAGE_SET_MIN_STEP_TIME:
    case STAGE_SET_ACCELERATION:
    case STAGE_SET_POSITION:
    case STAGE_SET_ALIAS:
    case STAGE_RETURN_DEVICE_ID:
    case STAGE_RETURN_FIRMWARE:
    case STAGE_RETURN_SUPPLY:
    case STAGE_RETURN_SETTING:
    case STAGE_RETURN_POSITION: return true;
    default: return false;
    }
}

} // namespace

// Texts 1 and 2 are worded for this dialog; every other index is looked up in the shared stage
// table.
std::string MotorTestErrorText(int index)
{
    switch (index) {
    case 1: return "Link failed.";
    case 2: return "Not a valid Command.";
    default: return StageMotorErrorText(index);
    }
}

// 75 V gives 5 on the 0 to 10 scale, then 32767.5, which is cut to 32767. The dialog's limits of 0
// and 150 V keep the result within 16 bits.
int PiezoHighVoltageWord(float volts)
{
    const double v = static_cast<double>(volts);
    return platform::TruncHeld<int>(std::trunc((v / 150.0 * 10.0) * 65535.0 / 10.0));
}

platform::DialogTemplate MotorPiezoTestTemplate()
{
    platform::DialogTemplate t;
    t.id = 699;
    t.caption = "Motor and Piezo Test";
    t.width = 250;
    t.height = 186;
    auto add = [&t](int id, ControlKind kind, const std::string& caption, platform::DluRect r,
                    unsigned style = platform::kStyleNone) {
        t.controls.push_back(MakeControl(id, kind, caption, r, style));
    };
    const unsigned tab = platform::kStyleTabStop;
    add(-1, ControlKind::GroupBox, "Stepper Motor Number", {7, 7, 236, 26});
    // The three ids must be consecutive and only the first button opens the group, because the
    // constructor binds the set as one number through its first id.
    for (int k = 0; k < 3; ++k)
        add(kIdMptestMotor1 + k, ControlKind::RadioButton, "Motor " + std::to_string(k + 1), {16 + 74 * k, 18, 60, 10},
            k == 0 ? (platform::kStyleGroup | tab) : platform::kStyleNone);
    add(-1, ControlKind::GroupBox, "Stepper Motor Test", {7, 38, 236, 78});
    add(kIdMptestReset, ControlKind::PushButton, "Reset", {16, 50, 60, 14}, tab);
    add(kIdMptestRelative, ControlKind::Edit, "", {16, 70, 60, 12}, tab);
    add(-1, ControlKind::Static, "um", {80, 72, 14, 8});
    add(kIdMptestMoveRelative, ControlKind::PushButton, "Relative Move", {100, 69, 70, 14}, tab);
    add(kIdMptestAbsolute, ControlKind::Edit, "", {16, 88, 60, 12}, tab);
    add(-1, ControlKind::Static, "um", {80, 90, 14, 8});
    add(kIdMptestMoveAbsolute, ControlKind::PushButton, "Absolute Move", {100, 87, 70, 14}, tab);
    add(-1, ControlKind::Static, "Current Position (um) :", {100, 53, 80, 8});
    add(kIdMptestPosition, ControlKind::Edit, "", {182, 51, 54, 12}, platform::kStyleReadOnly | tab);
    add(-1, ControlKind::GroupBox, "Piezo High Voltage", {7, 120, 236, 40});
    static const char* const kAxes[3] = {"X (V):", "Y (V):", "Z (V):"};
    for (int k = 0; k < 3; ++k) {
        add(-1, ControlKind::Static, kAxes[k], {14 + 56 * k, 138, 22, 8});
        // The ids are not consecutive, so they come from the table in the order X, Y, Z, the same
        // order as m_fPiezoV.
        add(kIdMptestPiezo[k], ControlKind::Edit, "", {36 + 56 * k, 136, 30, 12}, tab);
    }
    add(kIdMptestSetPiezo, ControlKind::PushButton, "Set", {190, 135, 46, 14}, tab);
    add(platform::IDOK, ControlKind::PushButton, "OK", {136, 166, 50, 14}, platform::kStyleDefault | tab);
    add(platform::IDCANCEL, ControlKind::PushButton, "Cancel", {193, 166, 50, 14}, tab);
    return t;
}

CMptestSmB::CMptestSmB() : platform::Dialog(MotorPiezoTestTemplate())
{
    if (m_nStageLength == 1) m_fTravelLimit = 56000.0f;
    // The limits are enforced by UpdateData, so the handlers return before sending anything when a
    // field is out of range.
    Bind().Float(kIdMptestAbsolute, &m_fAbsolute, 0.0f, 28000.0f);
    Bind().Float(kIdMptestRelative, &m_fRelative, -28000.0f, 28000.0f);
    for (size_t k = 0; k < 3; ++k) Bind().Float(kIdMptestPiezo[k], &m_fPiezoV[k], 0.0f, 150.0f);
    // The bound value is 0 to 2; the handlers add 1 to get the device number in the chain.
    Bind().Radio(kIdMptestMotor1, &m_nMotor);
    OnCommand(kIdMptestMoveAbsolute, [this] { OnAbsoluteMove(); });
    OnCommand(kIdMptestMoveRelative, [this] { OnRelativeMove(); });
    OnCommand(kIdMptestReset, [this] { OnReset(); });
    OnCommand(kIdMptestSetPiezo, [this] { OnSetPiezo(); });
}

void CMptestSmB::ShowMotorError(int index)
{
    platform::Beep();
    platform::MessageBox(MotorTestErrorText(index), "Error", platform::MbButtons::Ok, platform::MbIcon::Warning);
}

int CMptestSmB::SendCommand(uint16_t code, std::initializer_list<int64_t> words)
{
    // Copied at each send because m_nModel is public and may be set after the dialog is
    // constructed.
    m_link.m_nModel = m_nModel;
    // The qrx:: prefix selects the free function; without it the name would mean this method. The
    // result is kept in m_bLinkOk for the handlers to test afterwards.
    m_bLinkOk = qrx::SendCommand(m_link, CommandSender::MotorTest, code, words);
    return m_bLinkOk;
}

// Builds the six bytes device, command and four data bytes, sends them as three words and waits
// for the answer. The handlers ignore the return value and judge by m_bLinkOk and
// m_bReplyReceived, so both must stay meaningful after each path.
bool CMptestSmB::StageCommand(int device, uint8_t command, float data)
{
    platform::SleepPumping(kAroundStageMs);
    m_nCommand = command;
    m_fData = data;
    m_sent = {static_cast<uint8_t>(device), command, 0, 0, 0, 0};
    // Renumbering is addressed to device 0 whatever device the caller names.
    if (command == STAGE_RENUMBER) m_sent[0] = 0;
    // Refused before anything is sent, so the link and reply flags keep their earlier values.
    if (!Allowed(command)) {
        ShowMotorError(2);
        return false;
    }
    const double v = static_cast<double>(m_fData);
    std::array<uint8_t, 4> bytes{};
    switch (command) {
    case STAGE_MOVE_ABSOLUTE:
    case STAGE_SET_POSITION:
        // The sign is dropped for absolute positions, in the stored value as well as in the bytes.
        m_fData = std::fabs(m_fData);
        bytes = StageDataBytes(StageMicrostepsOf(std::fabs(v)));
        break;
    case STAGE_MOVE_RELATIVE:
        // The distance is converted as a magnitude and its direction passed separately, so -1000
        // um has the same step count as 1000 um.
        bytes = StageDataBytes(static_cast<uint64_t>(StageMicrostepsOf(std::fabs(v))), v < 0);
        break;
    case STAGE_CONSTANT_SPEED:
    case STAGE_SET_MODE: bytes = StageDataBytes(static_cast<uint64_t>(Trunc32(std::fabs(v))), v < 0); break;
    case STAGE_SET_MAX_STEP_TIME:
    case STAGE_SET_MIN_STEP_TIME:
    // Values outside the range are moved to its nearest end and still sent: 0 becomes 1 and 300
    // becomes 255.
    case STAGE_SET_ACCELERATION: bytes = StageDataBytes(std::clamp<int64_t>(Trunc32(v), 1, 255)); break;
    case STAGE_SET_ALIAS: bytes = StageDataBytes(std::clamp<int64_t>(Trunc32(v), 0, 254)); break;
    case STAGE_RETURN_SETTING: bytes = StageDataBytes(std::clamp<int64_t>(Trunc32(v), 40, 45)); break;
    // The remaining commands take no value and send four zero bytes.
    default: break;
    }
    std::copy(bytes.begin(), bytes.end(), m_sent.begin() + 2);

    // A reply left over from an earlier instruction is dropped, not taken for this one's.
    m_link.m_nModel = m_nModel;
    // This comes before SendCommand, so the link is given its model here already.
    DropStaleStageBytes(m_link);
    StageInstruction in;
    in.device = m_sent[0];
    in.command = m_sent[1];
    std::copy(m_sent.begin() + 2, m_sent.end(), in.data.begin());
    const auto w = in.Words();
    // On a link failure m_bReplyReceived keeps its old value, which is why the handlers test
    // m_bLinkOk along with it.
    if (!SendCommand(CMD_STAGE_INSTRUCTION, {w[0], w[1], w[2]})) {
        ShowMotorError(1);
        return false;
    }
    bool ok = true;
    // A reset sends no answer; waiting for one would use up the whole timeout and then show error
    // 4. m_bReplyReceived is left alone in this case.
    if (command != STAGE_RESET) {
        const StageReply r = ReadStageReply(m_link, ReplyWaitMs());
        m_bReplyReceived = r.Complete() ? 1 : 0;
        if (r.Complete()) {
            m_reply = r.bytes;
            // Other replies carry different data in the same bytes, which must not overwrite the
            // known position.
            if (StageReplyHasPosition(command)) m_fPosition = static_cast<float>(r.PositionUm());
        } else {
            // No reply, or one cut short: the position stays as it was.
            ShowMotorError(4);
            ok = false;
        }
    }
    platform::SleepPumping(kAroundStageMs);
    return ok;
}

// Shows the stored value without asking the stage, so after a failed command the last known
// position remains on display.
void CMptestSmB::ShowPosition()
{
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(m_fPosition));
    SetItemText(kIdMptestPosition, buf);
}

bool CMptestSmB::OnInitDialog()
{
    // The base call comes first so that the controls exist before ShowPosition writes to one.
    platform::Dialog::OnInitDialog();
    StageCommand(m_nMotor + 1, STAGE_RETURN_POSITION, 0.0f);
    ShowPosition();
    return true;
}

void CMptestSmB::OnAbsoluteMove()
{
    if (!UpdateData(true)) return;
    // The query proves that the chosen stage answers before it is told to move. If it does not,
    // StageCommand has already shown the error and the handler just returns.
    StageCommand(m_nMotor + 1, STAGE_RETURN_POSITION, 0.0f);
    if (!m_bLinkOk || !m_bReplyReceived) return;
    {
        platform::WaitCursor busy;
        StageCommand(m_nMotor + 1, STAGE_MOVE_ABSOLUTE, m_fAbsolute);
    }
    ShowPosition();
}

void CMptestSmB::OnRelativeMove()
{
    if (!UpdateData(true)) return;
    StageCommand(m_nMotor + 1, STAGE_RETURN_POSITION, 0.0f);
    if (!m_bLinkOk || !m_bReplyReceived) return;
    // Uses the position just read. At 27500 um a step of 1000 gives 28500, above the default limit
    // of 28000, so error 5 is shown and nothing moves. Landing exactly on 0 or on the limit is
    // allowed.
    const float target = m_fPosition + m_fRelative;
    if (target < 0.0f || target > m_fTravelLimit) {
        ShowMotorError(5);
        return;
    }
    {
        platform::WaitCursor busy;
        StageCommand(m_nMotor + 1, STAGE_MOVE_RELATIVE, m_fRelative);
    }
    ShowPosition();
}

void CMptestSmB::OnReset()
{
    // Fetches the motor choice, so the reset goes to the stage now selected.
    if (!UpdateData(true)) return;
    if (platform::MessageBox("Stepper motor will reset. Please make sure there are no electrodes and tip on the "
                             "cell/sample holder.",
                             "Warning", platform::MbButtons::OkCancel,
                             platform::MbIcon::Question) != platform::MbResult::Ok)
        return;
    // A reset is not answered: the link decides whether to go on, and Renumber's own reply
    // whether Home follows.
    m_bReplyReceived = 0;
    StageCommand(m_nMotor + 1, STAGE_RESET, 0.0f);
    if (!m_bLinkOk) return;
    platform::WaitCursor busy;
    // Together with the pauses inside StageCommand, about 700 ms pass between the reset and the
    // renumbering.
    platform::SleepPumping(kResetStepMs);
    StageCommand(0, STAGE_RENUMBER, 0.0f);
    if (!m_bLinkOk || !m_bReplyReceived) return;
    platform::SleepPumping(kResetStepMs);
    // Homing comes last because it addresses the stage by its number, which the renumbering has to
    // settle first. The position shown next comes from this reply.
    StageCommand(m_nMotor + 1, STAGE_HOME, 0.0f);
    ShowPosition();
}

void CMptestSmB::OnSetPiezo()
{
    if (!UpdateData(true)) return;
    // All three words are computed before the first is sent, so only the sends and their pauses
    // lie between the axes.
    for (size_t k = 0; k < 3; ++k) m_nPiezoWord[k] = PiezoHighVoltageWord(m_fPiezoV[k]);
    if (m_nModel == kModelNumberSm00) {
        for (size_t k = 0; k < 3; ++k) {
            // With the 2 ms after each send, consecutive axes are at least 12 ms apart; the other
            // model's branch makes this 15 ms.
            if (k > 0) platform::SleepPumping(10);
            SendCommand(kPiezoCode[k], {m_nPiezoWord[k]});
            platform::SleepPumping(2);
        }
    } else if (m_nModel == kModelNumberSm10) {
        for (size_t k = 0; k < 3; ++k) {
            if (k > 0) platform::SleepPumping(10);
            SendCommand(kPiezoControlCode, {kPiezoControlAxis[k], 1, m_nPiezoWord[k], 0, 0});
            platform::SleepPumping(5);
        }
    } else {
        // For any other model nothing is sent, though the words have been computed and stored.
        return;
    }
    platform::SleepPumping(10);
}

} // namespace qrx
