// "SECM Probe Control" of the first scanning-probe generation (inchworm_probe_dialog.h).
#include "series/probe/inchworm_probe_dialog.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "link/command_frame.h"
#include "link/protocol_constants.h"
#include "platform/clock/clock.h"
#include "platform/text/checked_number.h"
#include "platform/text/format.h"
#include "platform/ui/message_box.h"
#include "platform/ui/ui_host.h"
#include "run/secm/dialogs/stepper_control.h"
#include "series/probe/inchworm_motor.h"

namespace qrx {

using platform::ControlKind;
using platform::MakeControl;

namespace {

// Written on its own, outside any command frame, to stop what the instrument is running: on Stop,
// on closing the dialog and after a lost answer.
constexpr uint8_t kEsc = 27;
// Converter setup words: input 0xE220 (0xE221 the second input), then the conversion words of
// a cell setting (5208.4375 + 32768) and of the offset test (7812.5 + 16384), truncated.
constexpr int kInputFirst = 0xE220, kInputSecond = 0xE221, kCellConversion = 37976, kTestConversion = 24196;
// These go out unchanged as the first six words of every move command, so their order is part of
// the frame.
constexpr int kDriveWords[6] = {54, 25, 118, 40, 180, 10};
constexpr float kOffsetTolerance = 0.05f;
constexpr int kStatusPassed = 8, kStatusFailed = 9;
// Both the click count asked of the instrument in the first calibration run and the bound of the
// loop that reads its answers, so the two have to stay equal.
constexpr int kCalibrationReverseClicks = 50000;
const char* const kAxisNames[3] = {"X", "Y", "Z"};

} // namespace

// An index without a text gives an empty string, so a new error number used with ShowError needs
// its case here.
std::string InchwormProbeErrorText(int index)
{
    switch (index) {
    case 1: return "Link failed.";
    case 2: return "There is an error in calibration.\nPlease check if motor moves back.";
    case 3: return "There is an error in calibration.\nMotor should not move forward.";
    case 4: return "There is an error in calibration.\nReverse limit hit.";
    case 5: return "There is an error in calibration.\nforward limit hit.";
    case 6: return "The previous move is not finished. Please wait.";
    default: return {};
    }
}

// The current of the last move stays in the shared state after the cell is switched off; the six
// blanks keep it from being shown as a present reading.
std::string InchwormCurrentText(int cellOn, float amps)
{
    return cellOn ? platform::Format("%.3e", static_cast<double>(amps)) : std::string(6, ' ');
}

platform::DialogTemplate InchwormProbeTemplate()
{
    platform::DialogTemplate t;
    t.id = 302;
    t.caption = "SECM Probe Control";
    t.width = 530;
    t.height = 250;
    // Collects the controls in t in the order of the calls. Labels and frames carry the id -1,
    // since nothing looks them up later.
    auto add = [&t](int id, ControlKind kind, const std::string& caption, platform::DluRect r,
                    unsigned style = platform::kStyleNone) {
        t.controls.push_back(MakeControl(id, kind, caption, r, style));
    };
    const unsigned tab = platform::kStyleTabStop;
    const unsigned ro = platform::kStyleReadOnly | platform::kStyleTabStop;
    // Left column: calibration, the two electrodes, radius and ratios.
    add(-1, ControlKind::GroupBox, "Inchworm Motor Calibration", {7, 7, 220, 80});
    add(-1, ControlKind::Static, "Number of Clicks", {24, 18, 58, 8});
    add(-1, ControlKind::Static, "Distance (um)", {86, 18, 50, 8});
    // One row per axis, 18 units apart (29, 47, 65). The ids come from arrays indexed by axis, so
    // the constructor can attach its handlers with the same index.
    for (int a = 0; a < 3; ++a) {
        const int y = 29 + 18 * a;
        add(-1, ControlKind::Static, std::string(kAxisNames[a]) + ":", {12, y + 2, 12, 8});
        add(kIdInchwormClicks[a], ControlKind::Edit, "", {26, y, 50, 12}, tab);
        add(kIdInchwormDistance[a], ControlKind::Edit, "", {86, y, 50, 12}, tab);
        add(kIdInchwormCalib[a], ControlKind::PushButton, std::string("&Calib ") + kAxisNames[a] + " Motor",
            {142, y, 62, 13}, tab);
    }
    add(-1, ControlKind::GroupBox, "Probe Electrode", {7, 92, 220, 46});
    add(-1, ControlKind::Static, "Probe &E (V) .........", {12, 104, 70, 8});
    add(kIdInchwormProbeE, ControlKind::Edit, "", {84, 102, 50, 12}, tab);
    add(kIdInchwormProbeOn, ControlKind::CheckBox, "Probe E &On", {142, 103, 70, 10}, tab);
    add(-1, ControlKind::Static, "&Sensitivity (A/V) ...", {12, 120, 70, 8});
    add(kIdInchwormProbeSens, ControlKind::DropList, "", {84, 118, 50, 100}, tab);
    add(-1, ControlKind::GroupBox, "Substrate Electrode", {7, 142, 220, 46});
    add(-1, ControlKind::Static, "S&ubstrate E (V) ........", {12, 154, 70, 8});
    add(kIdInchwormSubstrateE, ControlKind::Edit, "", {84, 152, 50, 12}, tab);
    add(kIdInchwormSubstrateOn, ControlKind::CheckBox, "Substrate E O&n", {142, 153, 70, 10}, tab);
    add(-1, ControlKind::Static, "Sensiti&vity (A/V) ......", {12, 170, 70, 8});
    add(kIdInchwormSubstrateSens, ControlKind::DropList, "", {84, 168, 50, 100}, tab);
    add(-1, ControlKind::Static, "Probe &Radius (um) .....", {12, 196, 70, 8});
    add(kIdInchwormRadius, ControlKind::Edit, "", {84, 194, 50, 12}, tab);
    add(-1, ControlKind::GroupBox, "Forward and Reverse Distance Ratio", {7, 212, 220, 30});
    add(-1, ControlKind::Static, "&X Direction:", {12, 225, 44, 8});
    add(kIdInchwormRatio[0], ControlKind::Edit, "", {56, 223, 40, 12}, tab);
    add(-1, ControlKind::Static, "&Y Direction:", {110, 225, 44, 8});
    add(kIdInchwormRatio[1], ControlKind::Edit, "", {154, 223, 40, 12}, tab);
    // Right column: per axis the read-out with its Zero, then travel, rate, Move and Stop.
    for (int a = 0; a < 3; ++a) {
        const int y = 10 + 38 * a;
        add(-1, ControlKind::Static, std::string(kAxisNames[a]) + ":", {234, y + 2, 10, 8});
        add(-1, ControlKind::Static, "Absolute (um)", {248, y + 2, 46, 8});
        add(kIdInchwormAbsolute[a], ControlKind::Edit, "", {296, y, 52, 12}, ro);
        add(-1, ControlKind::Static, "Relative (um)", {352, y + 2, 46, 8});
        add(kIdInchwormRelative[a], ControlKind::Edit, "", {398, y, 52, 12}, ro);
        add(kIdInchwormZero[a], ControlKind::PushButton, "&Zero", {456, y, 32, 13}, tab);
        add(-1, ControlKind::Static, "Travel (um)", {248, y + 18, 46, 8});
        add(kIdInchwormTravel[a], ControlKind::Edit, "", {296, y + 16, 52, 12}, tab);
        add(-1, ControlKind::Static, "Rate (um/s)", {352, y + 18, 46, 8});
        add(kIdInchwormRate[a], ControlKind::Edit, "", {398, y + 16, 52, 12}, tab);
        add(kIdInchwormMove[a], ControlKind::PushButton, "&Move", {456, y + 16, 32, 13}, tab);
        add(kIdInchwormStop[a], ControlKind::PushButton, "S&top", {492, y + 16, 32, 13}, tab);
    }
    add(-1, ControlKind::GroupBox, "Current Reading", {232, 126, 292, 46});
    add(-1, ControlKind::Static, "Probe i (A) ..............", {240, 138, 80, 8});
    add(kIdInchwormProbeCurrent, ControlKind::Edit, "", {322, 136, 70, 12}, ro);
    add(-1, ControlKind::Static, "Substrate i (A) ........", {240, 154, 80, 8});
    add(kIdInchwormSubstrateCurrent, ControlKind::Edit, "", {322, 152, 70, 12}, ro);
    add(platform::IDOK, ControlKind::PushButton, "OK", {362, 228, 50, 14}, platform::kStyleDefault | tab);
    add(platform::IDCANCEL, ControlKind::PushButton, "Cancel", {418, 228, 50, 14}, tab);
    add(platform::ID_HELP, ControlKind::PushButton, "&Help", {474, 228, 50, 14}, tab);
    return t;
}

// Connects each edit field and check box to a member together with its limits. UpdateData(true)
// then refuses a move while a field is out of range, and the members are current only after that
// call.
CProbe::CProbe() : platform::Dialog(InchwormProbeTemplate()), m_nModel(kModelNumberSm00)
{
    // The calibration fields start from the motors' calibration, so a fresh dialog moves at once.
    for (int a = 0; a < 3; ++a) {
        m_fDistance[a] = g_fInchwormDistance[a];
        m_fClicks[a] = g_fInchwormClicks[a];
    }
    for (int a = 0; a < 3; ++a) {
        Bind().Float(kIdInchwormTravel[a], &m_fTravel[a], -50000.0f, 50000.0f);
        Bind().Float(kIdInchwormRate[a], &m_fRate[a], 0.001f, 200.0f);
    }
    Bind().Float(kIdInchwormProbeE, &m_fProbeE, -3.276f, 3.276f);
    Bind().Float(kIdInchwormSubstrateE, &m_fSubstrateE, -3.276f, 3.276f);
    for (int a = 0; a < 3; ++a) Bind().Float(kIdInchwormDistance[a], &m_fDistance[a], 1000.0f, 50000.0f);
    Bind().Check(kIdInchwormProbeOn, &m_bProbeOn);
    Bind().Check(kIdInchwormSubstrateOn, &m_bSubstrateOn);
    Bind().Float(kIdInchwormRadius, &m_fRadius, 0.001f, 100.0f);
    for (int k = 0; k < 2; ++k) Bind().Float(kIdInchwormRatio[k], &m_fRatio[k], 0.9f, 1.1f);
    for (int a = 0; a < 3; ++a) Bind().Float(kIdInchwormClicks[a], &m_fClicks[a], 1000.0f, 50000.0f);

    // The axis is captured by value because the handlers run long after the loop has ended. Stop
    // needs no axis, as one move at most is running.
    for (int a = 0; a < 3; ++a) {
        OnCommand(kIdInchwormMove[a], [this, a] { OnMove(a); });
        OnCommand(kIdInchwormStop[a], [this] { OnStop(); });
        OnCommand(kIdInchwormZero[a], [this, a] { OnZero(a); });
        OnCommand(kIdInchwormCalib[a], [this, a] { OnCalibrate(a); });
    }
    // The two sensitivity lists are not bound like the edit fields, so their position is stored at
    // the moment it changes; ApplyCellSettings reads these members and not the lists.
    OnChange(kIdInchwormProbeSens, [this] { m_nProbeSens = Item(kIdInchwormProbeSens).GetCurSel(); });
    OnChange(kIdInchwormSubstrateSens, [this] { m_nSubstrateSens = Item(kIdInchwormSubstrateSens).GetCurSel(); });
}

bool CProbe::OnInitDialog()
{
    platform::Dialog::OnInitDialog();
    // The position in this list is the sensitivity index: entry k must read 10^-(k+3), the scale
    // InchwormSensitivityToCode gives for k. Reordering the texts would set another sensitivity
    // than the one shown.
    static const std::vector<std::string> kScales = {"1.e-003", "1.e-004", "1.e-005", "1.e-006", "1.e-007",
                                                     "1.e-008", "1.e-009", "1.e-010", "1.e-011", "1.e-012"};
    Item(kIdInchwormProbeSens).SetItems(kScales);
    Item(kIdInchwormSubstrateSens).SetItems(kScales);
    Item(kIdInchwormProbeSens).SetCurSel(m_nProbeSens);
    Item(kIdInchwormSubstrateSens).SetCurSel(m_nSubstrateSens);
    for (int a = 0; a < 3; ++a) {
        SetItemText(kIdInchwormTravel[a], platform::Format("%.1f", static_cast<double>(m_fTravel[a])));
        SetItemText(kIdInchwormRate[a], platform::Format("%.1f", static_cast<double>(m_fRate[a])));
    }
    link_.m_nModel = m_nModel;
    // Fills the read-out at once, so that it is not empty until the first timer tick.
    UpdateReadout();
    SetTimer(kInchwormTimer, kInchwormTimerMs);
    return true;
}

// Also arrives during a move, because RunMove serves events while it waits; this is how the
// position on screen follows the motor.
void CProbe::OnTimer(int timerId)
{
    platform::Dialog::OnTimer(timerId);
    UpdateReadout();
}

// The dialog can be closed from inside a running move, whose loop is then still on the stack. The
// ESC stops the instrument and the flag lets that loop leave at its next check.
void CProbe::OnOK()
{
    link_.WriteByte(kEsc);
    m_bStopRequested = 1;
    platform::Dialog::OnOK();
}

void CProbe::OnCancel()
{
    link_.WriteByte(kEsc);
    m_bStopRequested = 1;
    platform::Dialog::OnCancel();
}

void CProbe::ShowError(int index)
{
    platform::Beep();
    platform::MessageBox(InchwormProbeErrorText(index), "Error", platform::MbButtons::Ok, platform::MbIcon::Warning);
}

void CProbe::LinkFailedBox()
{
    platform::Beep();
    platform::MessageBox("Link Failed.", "Error");
}

void CProbe::Inform(const std::string& text)
{
    platform::MessageBox(text, "Inform", platform::MbButtons::Ok, platform::MbIcon::Information);
}

int CProbe::SendCommand(uint16_t code, std::initializer_list<int64_t> words)
{
    // What the instrument still sent after an ESC goes before the next frame, so no answer is
    // taken for another's.
    ComPortDevice().Purge();
    // Set before each frame, so a model changed after the dialog opened still reaches the link.
    link_.m_nModel = m_nModel;
    // The qualification is needed, since the member function of the same name hides the free one.
    // The result is kept in m_bLinkOk, which OnMove reads afterwards to decide whether a failed
    // switch-off is reported.
    m_bLinkOk = qrx::SendCommand(link_, CommandSender::ProbeControlA, code, words);
    return m_bLinkOk;
}

// Returns the byte read, -1 when the time is up (the link is then marked as timed out) or -2 when
// a stop was requested during a pumping wait. Callers that do not pump can treat any negative
// result as a lost link; RunMove has to tell the two apart.
int CProbe::ReadAnswer(uint32_t ms, bool pumping)
{
    const uint32_t t0 = platform::GetClock().TickCount();
    for (;;) {
        // The time is measured from the start of the whole wait, not per slice, so a 100 ms wait
        // stays 100 ms however many slices of at most 20 ms it takes.
        const uint32_t waited = platform::TicksSince(t0);
        if (waited >= ms) {
            link_.m_bTimedOut = 1;
            return -1;
        }
        // A long wait is cut into slices, so that Stop and the read-out keep working.
        const uint32_t slice = pumping ? std::min<uint32_t>(ms - waited, 20) : ms - waited;
        const int b = link_.ReadByteTimed(slice);
        if (b != kTimedReadFailed) return b;
        // The flag is looked at right after the events, because it is the Stop handler run by them
        // that sets it.
        if (pumping) {
            platform::PumpEvents();
            if (m_bStopRequested) return -2;
        }
    }
}

// False means only that the command could not be sent. An instrument that stays silent for the 55
// ms still gives true, so the poll does not prove that anything answered.
bool CProbe::SendPoll()
{
    if (!SendCommand(99)) return false;
    // Whatever comes within 55 ms up to the first 0 or 1; its value is not used.
    const uint32_t t0 = platform::GetClock().TickCount();
    while (platform::TicksSince(t0) < 55) {
        const int b = link_.ReadByteTimed(55 - platform::TicksSince(t0));
        if (b == 0 || b == 1) break;
    }
    return true;
}

// On failure volts keeps the caller's value. A float holds every 24-bit count exactly, so nothing
// is lost before the conversion.
bool CProbe::ReadVolts(double& volts)
{
    bool failed = false;
    const float r = link_.ReadUInt24Timed(kInchwormAnswerMs, &failed);
    if (failed) return false;
    volts = InchwormAdcVolts(r);
    return true;
}

// Takes one reading in two exchanges: the setup command selects the input and must be answered
// before the read command asks for the three bytes. Setup 6 goes with read 14 and setup 7 with
// read 15.
bool CProbe::ReadConverter(uint16_t setupCommand, uint16_t readCommand, int input, double& volts)
{
    if (!SendCommand(setupCommand, {input, kTestConversion}) || ReadAnswer(kInchwormAnswerMs) < 0) return false;
    if (!SendCommand(readCommand)) return false;
    return ReadVolts(volts);
}

// The codes are stored before they are sent, so after a failure the members hold the requested
// setting and not a confirmed one. The wait of 100 ms serves events and is part of the call, so
// callers can go on to a reading directly.
bool CProbe::SetSensitivities(int probeCode, int substrateCode)
{
    m_nProbeCode = probeCode;
    m_nSubstrateCode = substrateCode;
    if (!SendCommand(0, {probeCode}) || !SendCommand(8, {substrateCode})) return false;
    platform::SleepPumping(100);
    return true;
}

// Measures the offsets at 0 V, then the gains at 3.0 V, and puts the probe back to 0 V. Returns 1
// when passed, 0 when an offset is out of tolerance and -1 when the link fails; only -1 stops a
// move, since after 0 the neutral offsets and gains are in place.
int CProbe::TestAdcOffsets()
{
    using inchworm::g_fAdcGain;
    using inchworm::g_fAdcOffset;
    m_nProbeWord = InchwormPotentialToCode(0.0f);
    if (!SendCommand(3, {m_nProbeWord})) return -1;
    if (!SetSensitivities(0, 0)) return -1;
    m_nProbeExtra = m_nSubstrateExtra = 0;
    if (!SendCommand(63, {0, 0}) || !SendCommand(1)) return -1;
    platform::SleepPumping(100);
    double v1 = 0, v2 = 0, v3 = 0;
    if (!ReadConverter(6, 14, kInputFirst, v1) || !ReadConverter(7, 15, kInputFirst, v2) ||
        !ReadConverter(6, 14, kInputSecond, v3))
        return -1;
    g_fAdcOffset[0] = static_cast<float>(v1);
    g_fAdcOffset[1] = static_cast<float>(v2);
    g_fAdcOffset[2] = static_cast<float>(v3);
    // Gains at 3.0 V on the probe.
    m_nProbeWord = InchwormPotentialToCode(3.0f);
    if (!SendCommand(3, {m_nProbeWord}) || !SetSensitivities(3, 3)) return -1;
    double a = 0, b = 0;
    if (!ReadConverter(6, 14, kInputFirst, a) || !ReadConverter(6, 14, kInputSecond, b)) return -1;
    // The offset has to be taken off first: a reading of 3.04 V with an offset of 0.01 V gives a
    // gain of 1.01. The second input selection reads with the opposite sign, so -2.98 V with an
    // offset of 0.02 V gives 1.0.
    g_fAdcGain[0] = static_cast<float>((a - g_fAdcOffset[0]) / 3.0);
    g_fAdcGain[1] = static_cast<float>(-(b - g_fAdcOffset[2]) / 3.0);
    m_nProbeWord = InchwormPotentialToCode(0.0f);
    if (!SendCommand(3, {m_nProbeWord}) || !SetSensitivities(0, 0)) return -1;
    // Only the first two offsets decide the result; the third offset and both gains are stored
    // without a limit.
    const bool passed =
        std::fabs(g_fAdcOffset[0]) <= kOffsetTolerance && std::fabs(g_fAdcOffset[1]) <= kOffsetTolerance;
    m_nStatusWord = passed ? kStatusPassed : kStatusFailed;
    if (!SendCommand(49, {m_nStatusWord})) return -1;
    if (passed) return 1;
    // An offset of zero also marks the test as not done, so ApplyCellSettings runs it again before
    // the next move with a cell on.
    g_fAdcOffset[0] = g_fAdcOffset[1] = g_fAdcOffset[2] = 0.0f;
    g_fAdcGain[0] = g_fAdcGain[1] = 1.0f;
    platform::MessageBox("ADC offset test error!\n Turn off the instrument and turn on again.", "Error",
                         platform::MbButtons::Ok, platform::MbIcon::Warning);
    return 0;
}

// Brings the converters, gains and potentials to the dialog's values and switches the cells on
// last. Each failure has already been shown when it returns false, and a cell may then be on;
// OnMove looks at the two cell flags to clean up.
bool CProbe::ApplyCellSettings()
{
    if (!UpdateData(true)) return false;
    if (!SendPoll()) {
        LinkFailedBox();
        return false;
    }
    // A lost link inside the offset test or the settings stops the move: the cell is not set.
    auto failed = [this] {
        ShowError(1);
        return false;
    };
    // The offsets are process-wide, so a measured non-zero value spares later moves and later
    // dialogs the test.
    if (inchworm::g_fAdcOffset[0] == 0.0f && TestAdcOffsets() < 0) return failed();
    if (m_bProbeOn || m_bSubstrateOn) {
        if (!SendCommand(94, {1}) || !SendCommand(93, {1})) return failed();
    }
    if (!SendCommand(6, {kInputFirst, kCellConversion}) || ReadAnswer(kInchwormAnswerMs) < 0) return failed();
    if (!SendCommand(7, {kInputFirst, kCellConversion}) || ReadAnswer(kInchwormAnswerMs) < 0) return failed();
    // List position 7 (1.e-010) gives code 6, one extra stage and a scale of 1e-10 A/V. Both calls
    // write m_fScale, so the probe's scale must be copied before the second one.
    InchwormSensitivityToCode(m_nProbeSens, m_nProbeCode, m_nProbeExtra, m_fScale);
    m_fProbeScale = m_fScale;
    InchwormSensitivityToCode(m_nSubstrateSens, m_nSubstrateCode, m_nSubstrateExtra, m_fScale);
    m_fSubstrateScale = m_fScale;
    m_nExtraGain = m_nSubstrateExtra;
    platform::SleepPumping(55);
    if (!SetSensitivities(m_nProbeCode, m_nSubstrateCode)) return failed();
    m_nProbeWord = InchwormPotentialToCode(m_fProbeE);
    m_nSubstrateWord = InchwormPotentialToCode(m_fSubstrateE);
    if (!SendCommand(63, {m_nProbeExtra, m_nSubstrateExtra}) || !SendCommand(3, {m_nProbeWord}) ||
        !SendCommand(4, {m_nSubstrateWord}))
        return failed();
    // The cells are connected only now, with gains and potentials already set, so an electrode
    // does not see an earlier potential. Each flag is raised after its command went out, which
    // lets the caller know what has to be switched off.
    if (m_bProbeOn) {
        if (!SendCommand(91, {1})) return failed();
        g_bProbeCellOn = 1;
    }
    if (m_bSubstrateOn) {
        if (!SendCommand(92, {1})) return failed();
        g_bSubstrateCellOn = 1;
    }
    return true;
}

// The flags are cleared before the link is tried, so the read-out blanks the currents even when
// the instrument cannot be reached. With report false a failed poll stays silent, for callers that
// have already shown a box.
void CProbe::CellsOff(bool report)
{
    g_bProbeCellOn = g_bSubstrateCellOn = 0;
    if (SendPoll()) SendCommand(1);
    else if (report) LinkFailedBox();
}

void CProbe::OnMove(int axis)
{
    // Needed because a running move serves events: a click on another axis's Move arrives here
    // while RunMove is still on the stack, and would send its frames into that move's answers.
    if (m_bBusy) {
        ShowError(6);
        return;
    }
    if (!UpdateData(true)) return;
    float& rate = m_fRate[axis];
    const float travel = m_fTravel[axis];
    if (travel == 0.0f || rate == 0.0f) return;
    // A rate that would finish the travel in under half a second is lowered to one second's worth:
    // 10 um at 50 um/s becomes 10 um/s, while 15 um/s stays. As rate is a reference to the member,
    // UpdateData(false) shows the new value.
    if (rate > std::fabs(2.0f * travel)) {
        rate = std::fabs(travel);
        UpdateData(false);
    }
    if (!SendPoll()) {
        LinkFailedBox();
        return;
    }
    const bool cells = m_bProbeOn || m_bSubstrateOn;
    if (cells && !ApplyCellSettings()) {
        // Only a cell that was really switched on is switched off, and without a box, since
        // ApplyCellSettings has shown its own.
        if (g_bProbeCellOn || g_bSubstrateCellOn) CellsOff(false);
        return;
    }
    // The drive is set to the code where this axis's waveform last stood, which is also where
    // RunMove starts following it.
    m_nMotorWord[axis] = g_nInchwormDacPos[axis];
    if (!SendCommand(static_cast<uint16_t>(50 + axis), {m_nMotorWord[axis]})) ShowError(1);
    else RunMove(rate, travel, axis);
    // After a lost link the cells are switched off without a second box.
    if (cells) CellsOff(m_bLinkOk != 0);
}

// Starts the move on the instrument and follows it answer by answer, writing each new position to
// the shared state that the read-out takes it from. Needs a non-zero rate and travel, which OnMove
// has checked.
void CProbe::RunMove(float rate, float travel, int axis)
{
    m_bStopRequested = 0;
    m_bBusy = 1;
    m_nDirection = travel >= 0 ? 1 : 0;
    const double distance = std::fabs(travel);
    m_nStrokeEnd = InchwormStrokeEnd(axis, m_nDirection, axis < 2 ? m_fRatio[axis] : 1.0f);
    // Stored for InchwormPositionUm, which must measure the fraction of a click against the same
    // turning point as the move.
    if (axis < 2) g_nInchwormStrokeEnd[axis] = m_nStrokeEnd;
    m_nStrokeLength = m_nStrokeEnd - g_nInchwormDacLow;
    const double u = InchwormUmPerClick(axis);
    m_nStep = InchwormStep(m_nStrokeLength, rate, u);
    m_nAnswersLeft = InchwormAnswers(m_nStrokeLength, distance, u, m_nStep);
    // The time of one answer: its share of a click at the rate, the turn at the click's end, and
    // a margin for the line.
    const double clicksPerSecond = rate / u;
    // With a step of 522, a stroke of 47000 and 10 clicks per second an answer takes about 1.1 ms,
    // so the wait is 11 ms plus the margin. The cap of one hour keeps the value inside the integer
    // range for very slow rates.
    const double answerMs = 1000.0 * m_nStep / (m_nStrokeLength * clicksPerSecond) + 10.0;
    const uint32_t deadline = platform::TruncHeld<uint32_t>(std::min(answerMs, 3.6e6)) + kInchwormMarginMs;

    // Every way out below goes through here, so the busy flag cannot stay set. A missing answer is
    // not a failed send, so m_bLinkOk is cleared by hand; otherwise OnMove would show a second box
    // when switching the cells off.
    auto end = [this](bool linkLost) {
        if (linkLost) {
            link_.WriteByte(kEsc);
            m_bLinkOk = 0;
            ShowError(1);
        }
        m_bStopRequested = 0;
        m_bBusy = 0;
        platform::SleepPumping(55);
        platform::Beep();
    };
    if (!SendCommand(static_cast<uint16_t>(73 + axis), {g_nInchwormPhase[axis]}) || ReadAnswer(kInchwormAnswerMs) < 0)
        return end(true);
    // The waveform rises in phase 1 when going forward and in phase 0 when going back. A wrong
    // start here would make the followed position run against the motor.
    m_nRising = m_nDirection == g_nInchwormPhase[axis] ? 1 : 0;
    // The answer count is split into two 16-bit words, the low one first: 100000 goes out as 34464
    // and 1.
    if (!SendCommand(static_cast<uint16_t>(70 + axis),
                     {kDriveWords[0], kDriveWords[1], kDriveWords[2], kDriveWords[3], kDriveWords[4], kDriveWords[5],
                      m_nStep, m_nRising, m_nDirection, m_nAnswersLeft & 0xFFFF, (m_nAnswersLeft >> 16) & 0xFFFF,
                      m_nStrokeEnd}))
        return end(true);
    InchwormWave w{g_nInchwormDacPos[axis], g_nInchwormPhase[axis], g_nInchwormClickCount[axis], m_nRising};
    platform::PacedPump pump;
    for (;;) {
        const int b = ReadAnswer(deadline, true);
        // A stop asked for by the user is a normal end: its handler has already sent the ESC, so
        // no link error is shown.
        if (b == -2) break;
        if (b < 0) return end(true);
        // Answer 0 stands for one step done. The state is written back each time and not at the
        // end, so a stop or a lost link leaves the position of the last answered step.
        if (b == 0) {
            InchwormAdvance(w, m_nStep, m_nStrokeEnd, g_nInchwormDacLow, m_nDirection);
            g_nInchwormDacPos[axis] = w.pos;
            g_nInchwormPhase[axis] = w.phase;
            g_nInchwormClickCount[axis] = w.clicks;
            m_nRising = w.rising;
            --m_nAnswersLeft;
        } else if (b == 1) {
            // Two 3-byte readings follow this answer, and both have to be taken even if one were
            // not needed, or their bytes would be read as the next answers.
            double v1 = 0, v2 = 0;
            if (!ReadVolts(v1) || !ReadVolts(v2)) return end(true);
            using inchworm::g_fAdcGain;
            using inchworm::g_fAdcOffset;
            // The offset comes off before the gain divides, and the sign is turned: 0.5 V with
            // offset 0, gain 1 and 1e-9 A/V reads -5e-10 A.
            g_fProbeCurrent = static_cast<float>(-((v1 - g_fAdcOffset[0]) / g_fAdcGain[0]) * m_fProbeScale);
            g_fSubstrateCurrent = static_cast<float>(-((-v2 - g_fAdcOffset[1]) / g_fAdcGain[0]) * m_fSubstrateScale);
        } else if (b == 2) {
            Inform("Reverse limit hit!");
            // The reverse limit becomes the origin of the click count. The forward limit below
            // only ends the move and keeps the position.
            g_nInchwormClickCount[axis] = 0;
            g_nInchwormDacPos[axis] = g_nInchwormDacLow;
            break;
        } else if (b == 3) {
            Inform("Forward limit hit!");
            break;
        } else if (b == 4) {
            break;
        }
        // Only step answers lower the count, so current readings do not shorten a move. The loop
        // also ends here when no closing answer 4 follows the last step.
        if (m_nAnswersLeft <= 0) break;
        // Answers come every millisecond or so: the events are served at the pump's pace, so
        // that the read-out and Stop keep working without the pump slowing the stream down.
        pump.Poll();
        if (m_bStopRequested) break;
    }
    end(false);
}

// Runs from the events served inside RunMove, so it must not wait for the move to end; it sends
// the ESC, sets the flag and returns. With nothing running it does nothing.
void CProbe::OnStop()
{
    if (!m_bBusy) return;
    link_.WriteByte(kEsc);
    m_bStopRequested = 1;
    if (m_bProbeOn || m_bSubstrateOn) CellsOff();
}

void CProbe::OnZero(int axis)
{
    // The zero is the position last shown by the read-out, not a fresh one. Zeroed at 125.5 um, a
    // later 130.0 um reads 4.5 relative.
    g_dProbeZero[axis] = m_fAbsolute[axis];
    SetItemText(kIdInchwormRelative[axis], platform::Format("%.4f", m_fAbsolute[axis] - g_dProbeZero[axis]));
}

void CProbe::UpdateReadout()
{
    for (int a = 0; a < 3; ++a) {
        m_fAbsolute[a] = static_cast<float>(InchwormPositionUm(a));
        SetItemText(kIdInchwormAbsolute[a], platform::Format("%.4f", static_cast<double>(m_fAbsolute[a])));
        SetItemText(kIdInchwormRelative[a], platform::Format("%.4f", m_fAbsolute[a] - g_dProbeZero[a]));
    }
    SetItemText(kIdInchwormProbeCurrent, InchwormCurrentText(g_bProbeCellOn, g_fProbeCurrent));
    SetItemText(kIdInchwormSubstrateCurrent, InchwormCurrentText(g_bSubstrateCellOn, g_fSubstrateCurrent));
}

// Runs the motor back to its reverse limit, lets the user measure position 1, then runs it forward
// by the calibration's clicks and asks for position 2. The limit gives the click count a known
// origin, so the first run has to succeed before the second starts.
void CProbe::OnCalibrate(int axis)
{
    if (m_bBusy) {
        ShowError(6);
        return;
    }
    if (!SendPoll()) {
        LinkFailedBox();
        return;
    }
    m_nMotorWord[axis] = InchwormMotorVoltsToCode(1.0f);
    // The three commands are numbered by axis: for Y they are 51, 74 and 77.
    const uint16_t motor = static_cast<uint16_t>(50 + axis), phaseQuery = static_cast<uint16_t>(73 + axis),
                   run = static_cast<uint16_t>(76 + axis);
    const bool sent = SendCommand(motor, {m_nMotorWord[axis]});
    platform::SleepPumping(55);
    if (!sent) {
        ShowError(1);
        return;
    }
    const std::string name = kAxisNames[axis];
    // A calibration click is a whole stroke; its answer may take a click's time plus the margin.
    const uint32_t clickMs = kInchwormAnswerMs + kInchwormMarginMs;
    m_bBusy = 1;
    m_bStopRequested = 0;
    // Restores the cursor and the busy flag before the box opens. The ESC is left out where the
    // instrument itself reported a limit.
    auto fail = [this](int error, bool escape) {
        platform::SetCursor(platform::CursorShape::Arrow);
        if (escape) link_.WriteByte(kEsc);
        m_bBusy = 0;
        ShowError(error);
    };
    platform::SetCursor(platform::CursorShape::Wait);
    // The step is the full stroke, 47000 codes at the start values, so one answer is one click and
    // no position inside a stroke has to be followed.
    m_nStep = g_nInchwormDacHigh - g_nInchwormDacLow;
    if (!SendCommand(phaseQuery, {g_nInchwormPhase[axis]}) || ReadAnswer(kInchwormAnswerMs) < 0) return fail(1, true);
    m_nDirection = 0;
    m_nRising = g_nInchwormPhase[axis] == 0 ? 1 : 0;
    m_nClicksToRun = kCalibrationReverseClicks;
    if (!SendCommand(run, {m_nStep, m_nRising, m_nDirection, m_nClicksToRun, g_nInchwormDacHigh})) return fail(1, true);
    // First run: back to the reverse limit.
    bool atLimit = false;
    // Answers 0 and 1 report the phase after each click, and 2 is the limit this run is looking
    // for. A forward limit (3) or a finished run without a limit (4) means that the motor did not
    // go back as asked.
    for (int64_t n = 0; n < kCalibrationReverseClicks && !atLimit; ++n) {
        const int b = ReadAnswer(clickMs);
        if (b < 0) return fail(1, true);
        if (b == 0 || b == 1) g_nInchwormPhase[axis] = b;
        else if (b == 2) atLimit = true;
        else if (b == 3) return fail(3, false);
        else if (b == 4) return fail(2, true);
    }
    if (!atLimit) return fail(2, true);
    platform::SetCursor(platform::CursorShape::Arrow);
    Inform("Please measure the " + name + " motor position 1.");
    // Position 1 is the origin: no clicks, the drive at its low code and phase 0. The instrument
    // is told the same drive code and phase before the second run, so both sides start alike.
    g_nInchwormClickCount[axis] = 0;
    g_nInchwormDacPos[axis] = g_nInchwormDacLow;
    m_nMotorWord[axis] = g_nInchwormDacLow;
    if (!SendCommand(motor, {m_nMotorWord[axis]})) return fail(1, true);
    g_nInchwormPhase[axis] = 0;
    if (!SendCommand(phaseQuery, {0}) || ReadAnswer(kInchwormAnswerMs) < 0) return fail(1, true);
    platform::SetCursor(platform::CursorShape::Wait);
    if (!SendCommand(phaseQuery, {0}) || ReadAnswer(kInchwormAnswerMs) < 0) return fail(1, true);
    m_nDirection = 1;
    m_nRising = g_nInchwormPhase[axis] == 0 ? 0 : 1;
    // The count is kept as a float, and the small addition keeps a value just under a whole number
    // from losing a click in the truncation.
    m_nClicksToRun = platform::TruncHeld<int64_t>(g_fInchwormClicks[axis] + 0.001);
    if (!SendCommand(run, {m_nStep, m_nRising, m_nDirection, m_nClicksToRun, g_nInchwormDacHigh})) return fail(1, true);
    // Second run: forward by the clicks of the calibration; every answer counts a click. An
    // instrument that answers beyond the clicks asked for is stopped.
    for (int64_t n = 0; n < m_nClicksToRun + kInchwormExtraAnswers; ++n) {
        const int b = ReadAnswer(clickMs);
        if (b < 0) return fail(1, true);
        ++g_nInchwormClickCount[axis];
        // After a whole stroke the waveform stands at a turning point, the low one for phase 0 and
        // the high one for phase 1, so the code follows from the answer.
        if (b == 0) {
            g_nInchwormPhase[axis] = 0;
            g_nInchwormDacPos[axis] = g_nInchwormDacLow;
        } else if (b == 1) {
            g_nInchwormPhase[axis] = 1;
            g_nInchwormDacPos[axis] = g_nInchwormDacHigh;
        } else if (b == 2) {
            return fail(4, false);
        } else if (b == 3) {
            return fail(5, false);
        } else if (b == 4) {
            // Answer 4 is the only successful end. It leaves without fail, so the busy flag and
            // the cursor are put back here.
            platform::SetCursor(platform::CursorShape::Arrow);
            m_bBusy = 0;
            Inform("Please measure the " + name + " motor position 2.\nEnter the motor moving distance to the " + name +
                   " edit box on the left.");
            return;
        }
    }
    // Reached when the instrument went on past the clicks asked for and the extra answers allowed;
    // it is stopped with an ESC and reported as a link failure.
    fail(1, true);
}

} // namespace qrx
