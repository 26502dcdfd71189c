/*
 * Lays out the controller's service dialog, ties its fields to members and turns each button into
 * a short series of command frames. A handler that needs typed values first takes them over with
 * UpdateData(true), then calls CheckController, and only then sends. Every frame goes through
 * Send, which fills the shared m_frame, and SendCommand, which puts it on m_link; answers are read
 * back from the same link. A handler ends at the first failure, after the user has been told, so
 * frames already sent stay in effect. The pauses between frames are blocking sleeps.
 */
#include "run/secm/dialogs/closed_loop_dialog.h"

#include <cmath>

#include "link/command_frame.h"
#include "platform/clock/clock.h"
#include "platform/text/checked_number.h"
#include "platform/ui/message_box.h"

namespace qrx {

using platform::ControlKind;
using platform::MakeControl;

namespace {

// One code for each line of the data rate list, in the same order. Changing that order means
// changing this table and the cases of PiezoDataRatePauseMs with it.
constexpr int kRateCodes[16] = {240, 224, 208, 192, 176, 161, 146, 130, 114, 99, 83, 67, 51, 35, 19, 3};
constexpr uint32_t kSensorByteDeadlineMs = 1000;
// Model Sm10's controller answers the query with the code itself.
constexpr int kPresentAnswers[2] = {kPiezoControllerPresent, 90};

} // namespace

// An index outside the table takes the nearest end: -1 gives 240 and 20 gives 3.
int PiezoDataRateCode(int index) { return kRateCodes[std::clamp(index, 0, 15)]; }

uint32_t PiezoDataRatePauseMs(int index)
{
    switch (index) {
    case 11: return 120;
    case 12: return 180;
    case 13: return 300;
    case 14: return 600;
    case 15: return 1200;
    default: return 100;
    }
}

// The three bytes form a 24-bit number with zero volts at its middle, 8388608, and a span of -2 V
// to just under +2 V. Bytes 0, 0, 128 give 0 V; 0, 0, 192 give 12582912 and so 1 V.
double PiezoSensorVolts(int a, int b, int c)
{
    const double raw = c * 65536.0 + b * 256.0 + a;
    return (raw - 8388608.0) * 2.0 / 8388608.0;
}

platform::DialogTemplate ClosedLoopDialogTemplate()
{
    platform::DialogTemplate t;
    t.id = kClosedLoopDialogId;
    t.caption = "Closed Loop Controller";
    auto& c = t.controls;
    auto box = [&](const char* caption, int x, int y, int w, int h) {
        c.push_back(MakeControl(-1, ControlKind::GroupBox, caption, {x, y, w, h}));
    };
    // A style passed in replaces the default instead of adding to it, so the read-only fields
    // below have no tab stop.
    auto field = [&](int id, const char* label, int x, int y, unsigned style = platform::kStyleTabStop) {
        c.push_back(MakeControl(-1, ControlKind::Static, label, {x, y + 2, 12, 8}));
        c.push_back(MakeControl(id, ControlKind::Edit, "", {x + 14, y, 44, 12}, style));
    };
    auto button = [&](int id, const char* caption, int x, int y, int w = 58) {
        c.push_back(MakeControl(id, ControlKind::PushButton, caption, {x, y, w, 14}, platform::kStyleTabStop));
    };
    box("XYZ Position Track", 7, 7, 72, 96);
    field(kIdLoopTrackX, "X:", 13, 20);
    field(kIdLoopTrackY, "Y:", 13, 36);
    field(kIdLoopTrackZ, "Z:", 13, 52);
    button(kIdLoopTrack, "Track", 13, 68);
    button(kIdLoopStop, "Stop", 13, 85);
    box("DACs Direct Set", 85, 7, 72, 96);
    field(kIdLoopDacX, "X:", 91, 20);
    field(kIdLoopDacY, "Y:", 91, 36);
    field(kIdLoopDacZ, "Z:", 91, 52);
    field(kIdLoopDacU, "U:", 91, 68);
    button(kIdLoopSetDacs, "Se&t", 91, 85);
    box("ADS1256 Reading", 163, 7, 72, 96);
    field(kIdLoopReadX, "X:", 169, 20, platform::kStyleReadOnly);
    field(kIdLoopReadY, "Y:", 169, 36, platform::kStyleReadOnly);
    field(kIdLoopReadZ, "Z:", 169, 52, platform::kStyleReadOnly);
    button(kIdLoopRead, "&Read", 169, 85);
    box("Data Rate and Gain", 7, 109, 228, 50);
    c.push_back(MakeControl(-1, ControlKind::Static, "Data Rate (Hz):", {13, 124, 52, 8}));
    auto rate = MakeControl(kIdLoopDataRate, ControlKind::DropList, "", {66, 122, 50, 12}, platform::kStyleTabStop);
    rate.items = {"30,000", "15,000", "7,500", "3,750", "2,000", "1,000", "500", "100",
                  "60",     "50",     "30",    "25",    "15",    "10",    "5",   "2.5"};
    c.push_back(rate);
    c.push_back(MakeControl(-1, ControlKind::Static, "Gain:", {124, 124, 22, 8}));
    auto gain = MakeControl(kIdLoopGain, ControlKind::DropList, "", {148, 122, 40, 12}, platform::kStyleTabStop);
    // The list index itself is sent as the gain value, so the order of the items matters: "16"
    // goes out as 4.
    gain.items = {"1", "2", "4", "8", "16", "32", "64", "64"};
    c.push_back(gain);
    c.push_back(MakeControl(kIdLoopHvFilter, ControlKind::CheckBox, "HV Filter On", {13, 141, 70, 10},
                            platform::kStyleTabStop));
    button(kIdLoopSetRate, "&Set", 148, 139, 40);
    c.push_back(MakeControl(platform::IDOK, ControlKind::PushButton, "OK", {124, 166, 52, 14},
                            platform::kStyleTabStop | platform::kStyleDefault));
    c.push_back(MakeControl(platform::IDCANCEL, ControlKind::PushButton, "Cancel", {183, 166, 52, 14},
                            platform::kStyleTabStop));
    t.width = 242;
    t.height = 187;
    return t;
}

CCloseLp::CCloseLp() : platform::Dialog(ClosedLoopDialogTemplate())
{
    // The bindings hold pointers to members, and UpdateData moves values between these and the
    // controls. Readings are output, so they carry no limits.
    platform::Bindings& b = Bind();
    const int track[3] = {kIdLoopTrackX, kIdLoopTrackY, kIdLoopTrackZ};
    for (size_t k = 0; k < 3; ++k) b.Float(track[k], &m_fTrack[k], 0.0f, 100.0f);
    const int dac[4] = {kIdLoopDacX, kIdLoopDacY, kIdLoopDacZ, kIdLoopDacU};
    for (size_t k = 0; k < 4; ++k) b.Float(dac[k], &m_fDac[k], 0.0f, 10.0f);
    const int read[3] = {kIdLoopReadX, kIdLoopReadY, kIdLoopReadZ};
    for (size_t k = 0; k < 3; ++k) b.Float(read[k], &m_fReading[k]);
    b.Check(kIdLoopHvFilter, &m_bHvFilter);
    b.ComboIndex(kIdLoopDataRate, &m_nDataRate);
    b.ComboIndex(kIdLoopGain, &m_nGain);
    OnCommand(kIdLoopTrack, [this] { OnTrack(); });
    OnCommand(kIdLoopStop, [this] { OnStop(); });
    OnCommand(kIdLoopSetDacs, [this] { OnSetDacs(); });
    OnCommand(kIdLoopRead, [this] { OnReadSensors(); });
    OnCommand(kIdLoopSetRate, [this] { OnSetRateAndGain(); });
}

void CCloseLp::ShowError(int code)
{
    platform::Beep();
    platform::MessageBox(code == 1 ? "Link failed." : "Closed loop controller does not exist.", "Error",
                         platform::MbButtons::Ok, platform::MbIcon::Warning);
}

// Only the piezo control code carries words; any other code goes out alone. The model is copied to
// the link on each call because m_nModel can be changed from outside after construction.
int CCloseLp::SendCommand(int code)
{
    m_link.m_nModel = m_nModel;
    InstrCommandFrame f;
    f.code = static_cast<uint16_t>(code);
    if (code == kCmdPiezoControl) {
        f.hasCount = true;
        // Send sets only the first value, so the other two go out as they stand in m_frame.
        f.words = {WireWord(m_frame.subCode), WireWord(m_frame.flag), WireWord(m_frame.values[0]),
                   WireWord(m_frame.values[1]), WireWord(m_frame.values[2])};
    }
    // One link check, no retries, as every service dialog does.
    m_bLinkOk = SendFrame(m_link, CommandSender::Stepper, f);
    return m_bLinkOk;
}

// Reports a failed link itself, so callers just return on false and must not show a second
// message.
bool CCloseLp::Send(int subCode, int flag, int value)
{
    m_frame.subCode = subCode;
    m_frame.flag = flag;
    m_frame.values[0] = value;
    if (SendCommand(kCmdPiezoControl)) return true;
    ShowError(1);
    return false;
}

// Asks for the controller until it has answered once; after that only the link is tested. A wrong
// answer leaves the flag at 0, so the next command asks again.
bool CCloseLp::CheckController()
{
    if (m_bControllerPresent) {
        // The link is checked by every command: a controller that answered once may since have
        // lost its link, and the user is told so.
        m_link.m_nModel = m_nModel;
        m_bLinkOk = m_link.Link();
        if (!m_bLinkOk) ShowError(1);
        return m_bLinkOk != 0;
    }
    if (!Send(kPiezoQueryController)) return false;
    const int answer = m_link.ReadByteTimed(kPiezoPresenceAnswerMs);
    m_bControllerPresent = (answer == kPresentAnswers[0] || answer == kPresentAnswers[1]) ? 1 : 0;
    if (!m_bControllerPresent) ShowError(2);
    platform::GetClock().Sleep(100);
    return m_bControllerPresent != 0;
}

// Sends the three targets and starts tracking only when all have gone out, so a link failure
// midway never starts a move to a partly updated position.
void CCloseLp::OnTrack()
{
    if (!UpdateData(true) || !CheckController()) return;
    for (int k = 0; k < 3; ++k) {
        const auto value =
            platform::TruncHeld<int>(std::trunc(static_cast<double>(m_fTrack[static_cast<size_t>(k)]) * 1000.0 / 2.0));
        // Adding k to the sub-code relies on X, Y and Z having consecutive numbers; the DAC and
        // sensor loops do the same.
        if (!Send(kPiezoTrackX + k, 1, value)) return;
        platform::GetClock().Sleep(60);
    }
    Send(kPiezoStartTracking);
}

void CCloseLp::OnStop()
{
    if (!CheckController()) return;
    Send(kPiezoStopTracking);
}

void CCloseLp::OnSetDacs()
{
    if (!UpdateData(true) || !CheckController()) return;
    for (int k = 0; k < 3; ++k) {
        const auto value =
            platform::TruncHeld<int>(std::trunc(static_cast<double>(m_fDac[static_cast<size_t>(k)]) * 65535.0 / 10.0));
        if (!Send(kPiezoDacX + k, 1, value)) return;
        platform::GetClock().Sleep(100);
    }
}

// Reads the axes one after another, three bytes each. The fields are refreshed only after the last
// axis, so a timeout leaves the old readings on screen even though m_fReading may already be
// partly new.
void CCloseLp::OnReadSensors()
{
    if (!CheckController()) return;
    for (int k = 0; k < 3; ++k) {
        if (!Send(kPiezoReadX + k)) return;
        for (int& byte : m_nRaw) {
            byte = m_link.ReadByteTimed(kSensorByteDeadlineMs);
            if (byte == kTimedReadFailed) {
                ShowError(1);
                return;
            }
        }
        m_fReading[static_cast<size_t>(k)] =
            static_cast<float>(PiezoSensorVolts(m_nRaw[0], m_nRaw[1], m_nRaw[2]) * m_fReadingScale / 2.0f);
        platform::GetClock().Sleep(100);
    }
    UpdateData(false);
}

void CCloseLp::OnSetRateAndGain()
{
    if (!UpdateData(true) || !CheckController()) return;
    // Must follow UpdateData, so that the pause belongs to the newly chosen rate.
    const uint32_t settle = PiezoDataRatePauseMs(m_nDataRate);
    if (!Send(kPiezoDataRate, 1, PiezoDataRateCode(m_nDataRate))) return;
    platform::GetClock().Sleep(settle);
    if (!Send(kPiezoGain, 1, m_nGain)) return;
    platform::GetClock().Sleep(100);
    // The rate's pause is repeated after the gain change. At 2.5 Hz the handler sleeps 1200, 1300
    // and 100 ms, 2.6 s in all.
    platform::GetClock().Sleep(settle);
    if (!Send(kPiezoHvFilter, 1, m_bHvFilter)) return;
    platform::GetClock().Sleep(100);
}

} // namespace qrx
