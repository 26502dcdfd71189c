// "Zaber Motor Test Panel" (stage_panel_dialog.h).
#include "series/probe/stage_panel_dialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/text/checked_number.h"
#include "platform/ui/message_box.h"
#include "platform/ui/ui_host.h"

namespace qrx {

using platform::ControlKind;
using platform::MakeControl;

// Sends single instructions to the chained stages and shows the bytes in both directions. This
// table drives the panel: the drop list is filled in the same order, so the selected index finds
// the command, and the entry then tells how many reply bytes to show and whether they carry a
// position. OnSendInstruction reads the controls, builds m_sent, clears the line of old bytes and
// sends; ReadReply then fills the reply texts. Reordering the entries changes which command the
// initial index 4 selects.
const std::array<StagePanelCommand, kStagePanelCommands> kStagePanelCommandList = {{
    {"0:   Reset", STAGE_RESET, 0, false},
    {"1:   Home", STAGE_HOME, 1, false},
    {"2:   Renumber", STAGE_RENUMBER, 1, false},
    {"20: Move Absolute", STAGE_MOVE_ABSOLUTE, 6, true},
    {"21: Move Relative", STAGE_MOVE_RELATIVE, 6, true},
    {"22: Constant Speed", STAGE_CONSTANT_SPEED, 6, false},
    {"23: Stop", STAGE_STOP, 6, true},
    {"36: Restore Factory Default", STAGE_RESTORE_DEFAULTS, 6, true},
    {"40: Set Mode", STAGE_SET_MODE, 6, false},
    {"41: Set Max Step Time", STAGE_SET_MAX_STEP_TIME, 3, false},
    {"42: Set Min Step Time", STAGE_SET_MIN_STEP_TIME, 3, false},
    {"43: Set Acceleration Rate", STAGE_SET_ACCELERATION, 3, false},
    {"44: Set Max Extension Lim", STAGE_SET_MAX_EXTENSION, 0, false},
    {"45: Set Position", STAGE_SET_POSITION, 6, true},
    {"48: Set Alias", STAGE_SET_ALIAS, 3, false},
    {"50: Return Device ID", STAGE_RETURN_DEVICE_ID, 6, false},
    {"51: Return Firmware Version", STAGE_RETURN_FIRMWARE, 6, false},
    {"52: Return Power Sup Volt", STAGE_RETURN_SUPPLY, 6, false},
    {"53: Return Setting", STAGE_RETURN_SETTING, 3, false},
    {"60: Return Position", STAGE_RETURN_POSITION, 6, true},
}};

namespace {

std::string Int(int64_t v) { return std::to_string(v); }

std::string F2(double v)
{
    char buf[48];
    // snprintf cuts a very long number at the buffer's end instead of writing past it.
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

// trunc(v) held to what 32 bits carry, so that no value wraps into another.
int64_t Trunc32(double v)
{
    // Only NaN differs from itself, and it must be caught here because clamping would not bring it
    // into range.
    if (!(v == v)) return 0;
    // The fraction is dropped toward zero, then the limits apply: -3.7 gives -3 and 3000000000
    // gives 2147483647.
    return platform::TruncHeld<int64_t>(std::clamp(std::trunc(v), -2147483647.0, 2147483647.0));
}

// Returns a pointer into the static table, or null for a command that is not listed.
const StagePanelCommand* CommandEntry(uint8_t command)
{
    for (const StagePanelCommand& c : kStagePanelCommandList)
        if (c.command == command) return &c;
    return nullptr;
}

} // namespace

std::string StagePanelErrorText(int index)
{
    switch (index) {
    case 1: return "Link failed.";
    case 2: return "Not a valid Command.";
    case 3: return "Change maximum extension limit is not allowed.";
    case 4:
        return "Stepper motor does not respond.\nPlease check if the stepper motor is powered and connected properly";
    default: return {};
    }
}

platform::DialogTemplate StagePanelTemplate()
{
    platform::DialogTemplate t;
    t.id = 540;
    t.caption = "Zaber Motor Test Panel";
    t.width = 316;
    t.height = 196;
    auto add = [&t](int id, ControlKind kind, const std::string& caption, platform::DluRect r,
                    unsigned style = platform::kStyleNone) {
        // The returned pointer is good for use right away; a later add may move the controls, so
        // it should not be kept.
        t.controls.push_back(MakeControl(id, kind, caption, r, style));
        return &t.controls.back();
    };
    const unsigned tab = platform::kStyleTabStop;
    const unsigned ro = platform::kStyleReadOnly | platform::kStyleTabStop;
    add(-1, ControlKind::Static, "Command:", {7, 9, 34, 8});
    auto* combo = add(kIdStageCommand, ControlKind::DropList, "", {44, 7, 120, 120}, tab);
    // Items go in by table order, which is what lets OnSendInstruction index the table with the
    // combo's selection.
    for (const StagePanelCommand& c : kStagePanelCommandList) combo->items.emplace_back(c.text);
    add(kIdStageSend, ControlKind::PushButton, "Send Instruction", {172, 6, 70, 14}, tab);
    add(-1, ControlKind::GroupBox, "Motor Number", {7, 26, 235, 26});
    static const char* const kMotors[4] = {"All", "Motor 1", "Motor 2", "Motor 3"};
    // The group's index is used directly as the device number, so "All" must stay first: it yields
    // device 0.
    for (int k = 0; k < 4; ++k)
        add(kIdStageMotorAll + k, ControlKind::RadioButton, kMotors[k], {14 + 56 * k, 37, 50, 10},
            k == 0 ? (platform::kStyleGroup | tab) : platform::kStyleNone);
    add(-1, ControlKind::Static, "Data:", {7, 61, 34, 8});
    add(kIdStageData, ControlKind::Edit, "", {44, 59, 70, 12}, tab);
    add(kIdStageUnitUm, ControlKind::RadioButton, "um", {122, 60, 30, 10}, platform::kStyleGroup | tab);
    add(kIdStageUnitUm + 1, ControlKind::RadioButton, "bits/microstep", {156, 60, 70, 10});
    add(-1, ControlKind::GroupBox, "Instruction Bytes Sent", {7, 78, 302, 28});
    add(-1, ControlKind::GroupBox, "Reply Bytes Received", {7, 110, 302, 28});
    for (int k = 0; k < 6; ++k) {
        add(kIdStageSent[k], ControlKind::Edit, "", {14 + 49 * k, 89, 44, 12}, ro);
        add(kIdStageReceived[k], ControlKind::Edit, "", {14 + 49 * k, 121, 44, 12}, ro);
    }
    add(-1, ControlKind::GroupBox, "Reply Data", {7, 142, 302, 28});
    add(-1, ControlKind::Static, "Reply data (bit / microsteps) :", {14, 155, 104, 8});
    add(kIdStageReplySteps, ControlKind::Edit, "", {118, 153, 56, 12}, ro);
    add(-1, ControlKind::Static, "Reply data (um) :", {182, 155, 60, 8});
    add(kIdStageReplyUm, ControlKind::Edit, "", {244, 153, 58, 12}, ro);
    add(platform::IDOK, ControlKind::PushButton, "OK", {200, 176, 50, 14}, platform::kStyleDefault | tab);
    add(platform::IDCANCEL, ControlKind::PushButton, "Cancel", {258, 176, 50, 14}, tab);
    return t;
}

CZaber::CZaber() : platform::Dialog(StagePanelTemplate())
{
    Bind().Radio(kIdStageUnitUm, &m_nDataUnit);
    // Both rows share m_str, with the reply texts six places after the sent ones; box 2 of the
    // reply is m_str[8].
    for (int k = 0; k < 6; ++k) {
        Bind().Text(kIdStageSent[k], &m_str[static_cast<size_t>(k)]);
        Bind().Text(kIdStageReceived[k], &m_str[static_cast<size_t>(6 + k)]);
    }
    Bind().Text(kIdStageReplySteps, &m_str[12]);
    Bind().Text(kIdStageReplyUm, &m_str[13]);
    Bind().Double(kIdStageData, &m_dData);
    Bind().ComboIndex(kIdStageCommand, &m_nCommandIndex);
    Bind().Radio(kIdStageMotorAll, &m_nMotor);
    OnCommand(kIdStageSend, [this] { OnSendInstruction(); });
}

void CZaber::ShowError(int index)
{
    platform::Beep();
    platform::MessageBox(StagePanelErrorText(index), "Error", platform::MbButtons::Ok, platform::MbIcon::Warning);
}

// Checks and builds the instruction, displays it, then sends it and reads the answer. A refused
// command returns before the link is touched.
void CZaber::OnSendInstruction()
{
    if (!UpdateData(true)) return;
    // With no valid selection m_nCommand keeps its earlier value, which the table lookup below
    // still checks.
    if (m_nCommandIndex >= 0 && m_nCommandIndex < kStagePanelCommands)
        m_nCommand = kStagePanelCommandList[static_cast<size_t>(m_nCommandIndex)].command;
    // The data bytes start at zero, so instructions without data go out with four zero bytes.
    m_sent = {static_cast<uint8_t>(m_nMotor), static_cast<uint8_t>(m_nCommand), 0, 0, 0, 0};
    // All fourteen texts are emptied first, so a refused or unanswered instruction cannot leave an
    // older reply on screen.
    for (std::string& s : m_str) s.clear();
    // The command is in the list but is refused here, before any byte is sent.
    if (m_nCommand == STAGE_SET_MAX_EXTENSION) {
        UpdateData(false);
        ShowError(3);
        return;
    }
    const StagePanelCommand* entry = CommandEntry(static_cast<uint8_t>(m_nCommand));
    if (!entry) {
        UpdateData(false);
        ShowError(2);
        return;
    }
    // Renumber addresses the whole chain, whichever motor is selected.
    if (m_nCommand == STAGE_RENUMBER) m_sent[0] = 0;

    // The data bytes.
    auto asPosition = [this](double v) -> int64_t { return m_nDataUnit == 0 ? StageMicrostepsOf(v) : Trunc32(v); };
    // Counts the sent boxes to fill: two for device and command, three with a one-byte value, six
    // with full data. All six bytes go out in each case.
    int filled = 2;
    std::array<uint8_t, 4> data{};
    switch (m_nCommand) {
    case STAGE_MOVE_ABSOLUTE:
    case STAGE_SET_POSITION:
        // The absolute value is stored back, so the edit shows it too: -500 becomes 500.
        m_dData = std::fabs(m_dData);
        data = StageDataBytes(asPosition(m_dData));
        filled = 6;
        break;
    case STAGE_MOVE_RELATIVE:
        // Size and sign are passed separately, so the unit conversion sees only a non-negative
        // number.
        data = StageDataBytes(static_cast<uint64_t>(asPosition(std::fabs(m_dData))), m_dData < 0);
        filled = 6;
        break;
    case STAGE_CONSTANT_SPEED:
    case STAGE_SET_MODE:
        data = StageDataBytes(static_cast<uint64_t>(Trunc32(std::fabs(m_dData))), m_dData < 0);
        filled = 6;
        break;
    case STAGE_SET_MAX_STEP_TIME:
    case STAGE_SET_MIN_STEP_TIME:
    case STAGE_SET_ACCELERATION:
        // The value is held to one byte and to at least 1: 300 is sent as 255 and 0 as 1.
        data = StageDataBytes(std::clamp<int64_t>(Trunc32(m_dData), 1, 255));
        filled = 3;
        break;
    case STAGE_SET_ALIAS:
        data = StageDataBytes(std::clamp<int64_t>(Trunc32(m_dData), 0, 254));
        filled = 3;
        break;
    case STAGE_RETURN_SETTING:
        // The data here is the number of a setting, held to 40 to 45; 12 is sent as 40.
        data = StageDataBytes(std::clamp<int64_t>(Trunc32(m_dData), 40, 45));
        filled = 3;
        break;
    default: break;
    }
    std::copy(data.begin(), data.end(), m_sent.begin() + 2);
    // The boxes show the bytes that go out (device 0 for Renumber).
    for (int k = 0; k < filled; ++k) m_str[static_cast<size_t>(k)] = Int(m_sent[static_cast<size_t>(k)]);
    // Shown before sending, so the intended bytes remain visible when the link fails.
    UpdateData(false);

    // What an earlier instruction left on the line (Reset's late answer, the extra answers of
    // an instruction to every stage) must not pass for this one's reply.
    m_link.m_nModel = m_nModel;
    DropStaleStageBytes(m_link);
    m_bLinkOk = SendStageInstruction(m_link, CMD_STAGE_INSTRUCTION, m_sent);
    if (!m_bLinkOk) {
        ShowError(1);
        return;
    }
    {
        platform::WaitCursor busy;
        // An entry with no reply boxes, such as Reset, is not waited for.
        if (entry->replyBoxes > 0) ReadReply(entry->replyBoxes, entry->showsPosition);
    }
    // Brings the reply texts to the screen; after a failed read those boxes are blank.
    UpdateData(false);
}

// Reads one reply and turns it into text, leaving the display itself to the caller's
// UpdateData(false).
void CZaber::ReadReply(int boxes, bool showsPosition)
{
    const StageReply r = ReadStageReply(m_link, kStageReplyWaitMs);
    if (!r.Complete()) {
        // No reply, or one cut short: nothing of it is shown.
        ShowError(4);
        return;
    }
    // All six bytes are kept in m_reply even when fewer are shown.
    m_reply = r.bytes;
    for (int k = 0; k < boxes && k < 6; ++k) m_str[static_cast<size_t>(6 + k)] = Int(m_reply[static_cast<size_t>(k)]);
    // Only position replies fill the last two texts, since for other commands the data is no
    // distance.
    if (showsPosition) {
        m_str[12] = Int(r.Data());
        m_str[13] = F2(r.PositionUm());
    }
}

} // namespace qrx
