// "SECM Probe Control" of generation B (probe_control_smb_dialog.h).
#include "series/probe/probe_control_smb_dialog.h"

#include <algorithm>
#include <string>

#include "link/protocol_constants.h"
#include "platform/text/format.h"
#include "run/secm/secm_positioners.h"
#include "series/probe/motor_piezo_test_dialog.h"
#include "series/probe/probe_control_sm2c_dialog.h"

namespace qrx {

using platform::ControlKind;
using platform::MakeControl;
using platform::ScrollCode;

namespace {

// Presents the generation-B probe control as a dialog, while the device work and the state stay in
// m_ctl, a StageProbeControl. The constructor ties edits, radio groups and the check box to fields
// of m_ctl and its pz, then attaches the buttons to m_ctl's handlers. Values flow in through
// UpdateData(true) before a handler that needs them, and flow out through the onRefresh callback,
// which rewrites read-outs and scroll bars. OnInitDialog must run the base class first and
// m_ctl.Open() before the dialog is used, because Open sets the travel limits and reads the stage
// positions.
constexpr int kScrollMax = 25000;

std::string F1(double v) { return platform::Format("%.1f", v); }
std::string F3(double v) { return platform::Format("%.3f", v); }

} // namespace

platform::DialogTemplate ProbeControlSmBTemplate()
{
    platform::DialogTemplate t;
    t.id = kProbeSmBTemplateId;
    t.caption = "SECM Probe Control";
    t.width = 620;
    t.height = 262;
    auto add = [&t](int id, ControlKind kind, const std::string& caption, platform::DluRect r,
                    unsigned style = platform::kStyleNone) {
        t.controls.push_back(MakeControl(id, kind, caption, r, style));
    };
    const unsigned tab = platform::kStyleTabStop;
    // Left column: calibration, home and reset, motor length.
    add(-1, ControlKind::GroupBox, "Piezo Stage Calibration", {7, 7, 150, 96});
    add(-1, ControlKind::Static, "Full Range (um)", {14, 19, 60, 8});
    static const char* const kAxes[3] = {"X", "Y", "Z"};
    static const char* const kCalib[3] = {"&X Calib", "&Y Calib", "&Z Calib"};
    // Rows are 16 units apart, so the edits for X, Y and Z sit at heights 30, 46 and 62.
    for (int a = 0; a < 3; ++a) {
        add(-1, ControlKind::Static, std::string(kAxes[a]) + ":", {14, 32 + 16 * a, 10, 8});
        add(kIdSm2CRange[a], ControlKind::Edit, "", {26, 30 + 16 * a, 50, 12}, tab);
        add(kIdSm2CCalibrate[a], ControlKind::PushButton, kCalib[a], {84, 29 + 16 * a, 50, 13}, tab);
    }
    add(kIdSm2CSaveToDisk, ControlKind::PushButton, "Save to Disk", {14, 82, 56, 13}, tab);
    add(kIdSm2CLoadFromDisk, ControlKind::PushButton, "Load from Disk", {74, 82, 60, 13}, tab);
    add(kIdSmBDummyCalib, ControlKind::PushButton, "Dummy Calib", {136, 82, 18, 13}, tab);
    add(-1, ControlKind::GroupBox, "Stepper Motor Home and Reset", {7, 107, 150, 44});
    static const char* const kChoice[4] = {"X", "Y", "Z", "All"};
    // The four ids run on from kIdSmBAxisX (203 to 206) and only the first carries the group
    // style, so they act as one group. Its index lands in m_nAxisChoice: 0 to 2 pick one axis, and
    // 3 means all of them.
    for (int k = 0; k < 4; ++k)
        add(kIdSmBAxisX + k, ControlKind::RadioButton, kChoice[k], {14 + 30 * k, 119, 28, 10},
            k == 0 ? (platform::kStyleGroup | tab) : platform::kStyleNone);
    add(kIdSmBRetract, ControlKind::PushButton, "Re&tract", {14, 133, 50, 13}, tab);
    add(kIdSmBReset, ControlKind::PushButton, "&Reset", {70, 133, 50, 13}, tab);
    add(-1, ControlKind::GroupBox, "Stepper Motor Length", {7, 155, 150, 28});
    add(kIdSmBLength25, ControlKind::RadioButton, "&25 mm", {14, 167, 50, 10}, platform::kStyleGroup | tab);
    add(kIdSmBLength50, ControlKind::RadioButton, "&50 mm", {70, 167, 50, 10});
    // These columns use the kIdSm2C ids, which is why the constructor and Refresh address steppers
    // and piezos by those names.
    AddStagePositionColumns(t, "Stepper Motor Position");
    // Bottom row.
    add(kIdSm2CClosedLoop, ControlKind::CheckBox, "Closed-loop Piezo", {14, 190, 80, 10}, tab);
    add(kIdSm2CScanPiezo, ControlKind::PushButton, "Scan Piezo", {163, 214, 56, 14}, tab);
    add(kIdSmBMotorTest, ControlKind::PushButton, "Motor Test", {225, 214, 56, 14}, tab);
    add(platform::IDOK, ControlKind::PushButton, "OK", {448, 238, 50, 14}, platform::kStyleDefault | tab);
    add(platform::IDCANCEL, ControlKind::PushButton, "Cancel", {502, 238, 50, 14}, tab);
    add(platform::ID_HELP, ControlKind::PushButton, "&Help", {556, 238, 50, 14}, tab);
    return t;
}

CProbeSmB::CProbeSmB(int model) : platform::Dialog(ProbeControlSmBTemplate())
{
    // The stepper control keeps its own model number, so both copies are set before anything is
    // sent.
    m_ctl.m_nModel = model;
    m_ctl.st.m_nModel = model;
    m_ctl.onRefresh = [this] { Refresh(); };
    // k is 0 for 25 mm and 1 for 50 mm, so the two length ids must stay consecutive.
    m_ctl.onLengthChecked = [this](int k) { CheckRadioButton(kIdSmBLength25, kIdSmBLength50, kIdSmBLength25 + k); };
    for (size_t a = 0; a < 3; ++a) {
        // These limits only check the typed number. Whether a move fits the stage is decided later
        // in m_ctl from the current position.
        Bind().Float(kIdSm2CStepperTravel[a], &m_ctl.m_fStepperTravel[a], -50000, 50000);
        Bind().Float(kIdSm2CPiezoTravel[a], &m_ctl.pz.m_fTravel[a], -100, 100);
        Bind().Float(kIdSm2CRange[a], &m_ctl.pz.m_fRange[a], 5, 150);
    }
    Bind().Radio(kIdSmBAxisX, &m_ctl.m_nAxisChoice);
    Bind().Check(kIdSm2CClosedLoop, &m_ctl.pz.m_bClosedLoop);
    // Wraps a handler so that it runs only after the edits have been read successfully; a value
    // out of its limits leaves the device untouched. Handlers attached without it use no typed
    // value.
    auto withData = [this](auto f) {
        return [this, f] {
            if (UpdateData(true)) f();
        };
    };
    for (int a = 0; a < 3; ++a) {
        OnCommand(kIdSm2CStepperMove[a], withData([this, a] { m_ctl.OnMoveStepper(a); }));
        OnCommand(kIdSm2CStepperZero[a], [this, a] { m_ctl.OnZeroStepper(a); });
        OnCommand(kIdSm2CPiezoMove[a], withData([this, a] { m_ctl.OnMovePiezo(a); }));
        OnCommand(kIdSm2CPiezoZero[a], [this, a] { m_ctl.OnZeroPiezo(a); });
        OnCommand(kIdSm2CCalibrate[a], withData([this, a] { m_ctl.OnCalibrate(a); }));
    }
    OnCommand(kIdSmBDummyCalib, [this] { m_ctl.OnFixedCalibrate(); });
    OnCommand(kIdSmBReset, withData([this] { m_ctl.OnReset(); }));
    OnCommand(kIdSmBRetract, withData([this] { m_ctl.OnRetract(); }));
    OnCommand(kIdSmBLength25, [this] { m_ctl.OnLength25(); });
    OnCommand(kIdSmBLength50, [this] { m_ctl.OnLength50(); });
    OnCommand(kIdSmBMotorTest, [this] { OnMotorTest(); });
    OnCommand(kIdSm2CScanPiezo, [this] { m_ctl.OnScanPiezo(); });
    OnCommand(kIdSm2CSaveToDisk, withData([this] { m_ctl.pz.OnSaveToDisk(); }));
    OnCommand(kIdSm2CLoadFromDisk, [this] { m_ctl.pz.OnLoadFromDisk(); });
    platform::Dialog::OnHScroll([this](int id, ScrollCode code, int pos) { OnHScroll(id, code, pos); });
}

// Shows what m_ctl holds without asking the device. It uses the stored m_nLastScroll values, so
// they must be current; StageProbeControl::Refresh recomputes them before it calls back here.
void CProbeSmB::Refresh()
{
    for (int a = 0; a < 3; ++a) {
        const auto k = static_cast<size_t>(a);
        SetItemText(kIdSm2CStepperAbsolute[a], F1(m_ctl.StepperAbsolute(a)));
        SetItemText(kIdSm2CStepperRelative[a], F1(m_ctl.StepperRelative(a)));
        const float p = PiezoPositionOf(a);
        SetItemText(kIdSm2CPiezoAbsolute[a], F3(p));
        SetItemText(kIdSm2CPiezoRelative[a], F3(p - g_fPiezoZero[a]));
        SetItemText(kIdSm2CRange[a], F1(m_ctl.pz.m_fRange[k]));
        Item(kIdSm2CStepperScroll[a]).SetRange(0, kScrollMax);
        // Entries 0 to 2 of m_nLastScroll belong to the steppers and 3 to 5 to the piezos.
        Item(kIdSm2CStepperScroll[a]).SetPos(m_ctl.m_nLastScroll[k]);
        Item(kIdSm2CPiezoScroll[a]).SetRange(0, kScrollMax);
        Item(kIdSm2CPiezoScroll[a]).SetPos(m_ctl.m_nLastScroll[k + 3]);
    }
}

bool CProbeSmB::OnInitDialog()
{
    platform::Dialog::OnInitDialog();
    Item(kIdSmBDummyCalib).Show(false);
    // The length is ticked before Open, which turns the same m_nLength into travel range and
    // reference positions.
    CheckRadioButton(kIdSmBLength25, kIdSmBLength50, kIdSmBLength25 + m_ctl.m_nLength);
    m_ctl.Open();
    if (m_ctl.m_nModel == kModelNumberSm00) Item(kIdSm2CClosedLoop).Show(false);
    m_ctl.Refresh();
    return true;
}

// Moves the bar that was used, then lets m_ctl compare all six bars with their last known
// positions. Ids that belong to neither array are ignored.
void CProbeSmB::OnHScroll(int id, ScrollCode code, int pos)
{
    auto index = [id](const int(&ids)[3]) {
        const auto it = std::find(std::begin(ids), std::end(ids), id);
        return it == std::end(ids) ? -1 : static_cast<int>(it - std::begin(ids));
    };
    const int stepper = index(kIdSm2CStepperScroll), piezo = index(kIdSm2CPiezoScroll);
    if (stepper < 0 && piezo < 0) return;
    // A piezo bar is scaled by the full range, so a range typed just before scrolling must be read
    // first.
    if (!UpdateData(true)) return;
    platform::Control bar = Item(id);
    // One arrow click is 250 of 25000, or 1 % of the range: 280 um on a stage with 28000 um of
    // travel.
    const int line = kScrollMax / 100;
    switch (code) {
    case ScrollCode::LineLeft: bar.SetPos(std::max(0, bar.GetPos() - line)); break;
    case ScrollCode::LineRight: bar.SetPos(std::min(kScrollMax, bar.GetPos() + line)); break;
    case ScrollCode::ThumbPosition: bar.SetPos(pos); break;
    default: break;
    }
    // A bar whose position equals its stored value returns at once, so unmoved axes send nothing.
    for (int a = 0; a < 3; ++a) {
        m_ctl.OnStepperScroll(a, Item(kIdSm2CStepperScroll[a]).GetPos());
        m_ctl.OnPiezoScroll(a, Item(kIdSm2CPiezoScroll[a]).GetPos());
    }
    Refresh();
}

// Hands the link over to the motor test only if it answers, and gives the test the same model and
// length. AfterMotorTest follows however the dialog was closed, because the test may have moved
// stages and piezos behind m_ctl's stored positions.
void CProbeSmB::OnMotorTest()
{
    CMptestSmB test;
    CSerialLink& link = m_ctl.st.Link();
    link.m_nModel = m_ctl.m_nModel;
    if (!link.Link()) {
        m_ctl.ShowMotorError(kSmBErrorLink);
        return;
    }
    test.m_nModel = m_ctl.m_nModel;
    test.m_nStageLength = m_ctl.m_nLength;
    test.DoModal();
    m_ctl.AfterMotorTest();
}

} // namespace qrx
