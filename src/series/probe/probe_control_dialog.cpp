// "SECM Probe Control" of model Sm00 (probe_control_dialog.h).
#include "series/probe/probe_control_dialog.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/clock/clock.h"
#include "platform/ui/command.h"
#include "platform/ui/message_box.h"
#include "run/secm/secm_positioners.h"

namespace qrx {

using platform::ControlKind;
using platform::MakeControl;
using platform::ScrollCode;

namespace {

// Builds the Sm00 probe window and ties its controls to the stepper control m_ctl, which carries
// out the stage work. Input goes in through UpdateData(true), which moves the bound edits, check
// box and radio choice into the members before a command that needs them. Results come back
// through onRefresh, where Refresh rewrites the read-outs, stored positions and scroll bars.
// OnInitDialog reads the stage positions before CheckStageAtOpen runs, and OK and Cancel are
// turned down while m_ctl is busy. AddStepperStageColumn also serves the Sm20 window, so its
// control ids are common to both.
constexpr int kScrollMax = 25000;

// Rounds to three decimals, so 1234.5678 gives "1234.568". snprintf keeps within the 48 bytes and
// ends the text, so a longer result would be cut rather than overrun the buffer.
std::string F3(double v)
{
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    return buf;
}

} // namespace

// Only appends controls; the caller sets the template's id, caption and size. The column spans x 7
// to 157, and both callers start their next group at 163, so a wider column would run into it.
void AddStepperStageColumn(platform::DialogTemplate& t, const char* speedCaption, const char* positionsCaption)
{
    // Group boxes and captions get the id -1 because no code addresses them later.
    auto add = [&t](int id, ControlKind kind, const std::string& caption, platform::DluRect r,
                    unsigned style = platform::kStyleNone) {
        t.controls.push_back(MakeControl(id, kind, caption, r, style));
    };
    const unsigned tab = platform::kStyleTabStop;
    const unsigned ro = platform::kStyleReadOnly | platform::kStyleTabStop;
    // Left column: home and reset, speed, stored positions.
    add(-1, ControlKind::GroupBox, "Stage Home and Reset", {7, 7, 150, 40});
    static const char* const kAxes[4] = {"X", "Y", "Z", "All"};
    // Only the first button carries the group style, so the four form one choice, bound through
    // the first id alone. The ids must therefore run on without a gap, 201 to 204.
    for (int k = 0; k < 4; ++k)
        add(kIdProbeAxisX + k, ControlKind::RadioButton, kAxes[k], {14 + 26 * k, 19, 24, 10},
            k == 0 ? (platform::kStyleGroup | tab) : platform::kStyleNone);
    add(kIdProbeReset, ControlKind::PushButton, "&Reset", {14, 31, 50, 13}, tab);
    add(-1, ControlKind::GroupBox, speedCaption, {7, 51, 150, 30});
    add(kIdProbeSpeed, ControlKind::Edit, "", {14, 63, 60, 12}, tab);
    add(kIdProbeMaxSpeed, ControlKind::CheckBox, "Max Speed", {84, 64, 60, 10}, tab);
    // Each stored position: its X, Y and Z across the group, wide enough for any position of
    // the travel ("-1000.000" to "50000.000"), and under them its name, Set and Goto.
    add(-1, ControlKind::GroupBox, positionsCaption, {7, 85, 150, 120});
    static const char* const kColumns[3] = {"X", "Y", "Z"};
    for (int a = 0; a < 3; ++a)
        add(-1, ControlKind::Static, kColumns[a], {12 + 46 * a, 95, 44, 8});
    // Each position takes 24 units: the fourth starts at 105 + 24 x 3 = 177 and its buttons end at
    // 200, inside the group's lower edge at 205. The edit ids fill 1471 to 1482 and stop right
    // before 1483, the first Set button, so a fifth position would need ids from elsewhere.
    for (int p = 0; p < 4; ++p) {
        const int y = 105 + 24 * p;
        for (int a = 0; a < 3; ++a)
            add(kIdProbeStoredFirst + 3 * p + a, ControlKind::Edit, "", {12 + 46 * a, y, 44, 12}, ro);
        add(-1, ControlKind::Static, "Position " + std::to_string(p + 1), {12, y + 14, 40, 8});
        add(kIdProbeSet[p], ControlKind::PushButton, "Set", {58, y + 13, 40, 10}, tab);
        add(kIdProbeGoto[p], ControlKind::PushButton, "Goto", {104, y + 13, 44, 10}, tab);
    }
}

platform::DialogTemplate ProbeControlSmCTemplate()
{
    platform::DialogTemplate t;
    t.id = 703;
    t.caption = "SECM Probe Control";
    t.width = 392;
    t.height = 262;
    auto add = [&t](int id, ControlKind kind, const std::string& caption, platform::DluRect r,
                    unsigned style = platform::kStyleNone) {
        t.controls.push_back(MakeControl(id, kind, caption, r, style));
    };
    const unsigned tab = platform::kStyleTabStop;
    const unsigned ro = platform::kStyleReadOnly | platform::kStyleTabStop;
    AddStepperStageColumn(t, "Moving Speed (um/sec)", "Position Set and Relocate");
    // Right column: the stage position per axis.
    add(-1, ControlKind::GroupBox, "Stage Position", {163, 7, 222, 198});
    static const char* const kAxisNames[3] = {"X", "Y", "Z"};
    static const char* const kEnds[3][2] = {{"Left", "Right"}, {"Rear", "Front"}, {"Up", "Down"}};
    // An axis takes 62 units, so the rows start at 19, 81 and 143, and the Z scroll bar ends at
    // 188, inside the group. The ids come from tables because they do not run in sequence:
    // Absolute is 1004 for X but 351 for Y.
    for (int a = 0; a < 3; ++a) {
        const int y = 19 + 62 * a;
        add(-1, ControlKind::Static, std::string(kAxisNames[a]) + ":", {170, y + 2, 10, 8});
        add(-1, ControlKind::Static, "Absolute (um)", {182, y + 2, 46, 8});
        add(kIdProbeAbsolute[a], ControlKind::Edit, "", {230, y, 50, 12}, ro);
        add(-1, ControlKind::Static, "Relative (um)", {284, y + 2, 46, 8});
        add(kIdProbeRelative[a], ControlKind::Edit, "", {330, y, 50, 12}, ro);
        add(-1, ControlKind::Static, "Relative Move (um)", {182, y + 18, 64, 8});
        add(kIdProbeTravel[a], ControlKind::Edit, "", {248, y + 16, 50, 12}, tab);
        add(kIdProbeMove[a], ControlKind::PushButton, "&Move", {302, y + 16, 36, 13}, tab);
        add(kIdProbeZero[a], ControlKind::PushButton, "&Zero", {342, y + 16, 36, 13}, tab);
        add(-1, ControlKind::Static, kEnds[a][0], {170, y + 36, 22, 8});
        add(kIdProbeScroll[a], ControlKind::HScrollBar, "", {194, y + 34, 160, 11}, tab);
        add(-1, ControlKind::Static, kEnds[a][1], {358, y + 36, 24, 8});
    }
    // Bottom row.
    add(-1, ControlKind::Static, "Time Left (sec):", {10, 216, 56, 8});
    add(kIdProbeTimeLeft, ControlKind::Edit, "", {68, 214, 40, 12}, ro);
    add(kIdProbeStop, ControlKind::PushButton, "Stop", {116, 213, 44, 14}, tab);
    add(platform::IDOK, ControlKind::PushButton, "OK", {222, 240, 50, 14}, platform::kStyleDefault | tab);
    add(platform::IDCANCEL, ControlKind::PushButton, "Cancel", {278, 240, 50, 14}, tab);
    add(platform::ID_HELP, ControlKind::PushButton, "&Help", {334, 240, 50, 14}, tab);
    return t;
}

// The callbacks and handlers capture this. As m_ctl is a member, it cannot outlive the window they
// write to.
CProbeSmC::CProbeSmC() : platform::Dialog(ProbeControlSmCTemplate())
{
    m_ctl.m_bHasWindow = true;
    m_ctl.onRefresh = [this] { Refresh(); };
    m_ctl.onTimeLeft = [this](const std::string& t) { SetItemText(kIdProbeTimeLeft, t); };
    for (int a = 0; a < 3; ++a)
        Bind().Double(kIdProbeTravel[a], &m_ctl.m_dTravel[static_cast<size_t>(a)], -50000, 50000);
    // The lower limit makes UpdateData(true) fail on a zero or negative speed, so no command that
    // depends on it starts.
    Bind().Float(kIdProbeSpeed, &m_ctl.m_fSpeed, 0.001f, m_ctl.m_fMaxSpeed);
    Bind().Check(kIdProbeMaxSpeed, &m_ctl.m_bMaxSpeed);
    Bind().Radio(kIdProbeAxisX, &m_ctl.m_nAxisChoice);
    // Reset uses the axis choice and speed, so it runs only after the fields have been read and
    // accepted.
    OnCommand(kIdProbeReset, [this] {
        if (UpdateData(true)) m_ctl.OnReset();
    });
    // Set reads no edits, so a bad entry elsewhere does not hold it back; Goto starts a move and
    // needs the accepted fields.
    for (int p = 0; p < 4; ++p) {
        OnCommand(kIdProbeSet[p], [this, p] { m_ctl.OnSetPosition(p); });
        OnCommand(kIdProbeGoto[p], [this, p] {
            if (UpdateData(true)) m_ctl.OnGotoPosition(p);
        });
    }
    // The control tables count axes from 0, the stepper control from 1, hence a + 1 in the calls.
    for (int a = 0; a < 3; ++a) {
        OnCommand(kIdProbeZero[a], [this, a] { m_ctl.OnZeroStepper(a + 1); });
        OnCommand(kIdProbeMove[a], [this, a] {
            if (UpdateData(true)) m_ctl.OnMoveStepper(a + 1);
        });
    }
    // Stop skips the field check on purpose of use: a half-typed number must not keep a move from
    // being stopped.
    OnCommand(kIdProbeStop, [this] { m_ctl.OnStop(); });
    // The qualified name is needed: this class's own OnHScroll hides the base method that
    // registers the handler.
    platform::Dialog::OnHScroll([this](int id, ScrollCode code, int pos) { OnHScroll(id, code, pos); });
}

void CProbeSmC::Refresh()
{
    for (int a = 0; a < 3; ++a) {
        SetItemText(kIdProbeAbsolute[a], F3(StepperPositionOf(a + 1)));
        SetItemText(kIdProbeRelative[a], F3(m_ctl.Relative(a + 1)));
        // The range goes in before the position, so that a position up to 25000 is not held to a
        // narrower earlier range.
        Item(kIdProbeScroll[a]).SetRange(0, kScrollMax);
        Item(kIdProbeScroll[a]).SetPos(m_ctl.m_nScrollPos[static_cast<size_t>(a)]);
    }
    // The ids run position by position, but m_dStored is indexed axis first: Y of position 3 is id
    // 1471 + 3 x 2 + 1 = 1478 and m_dStored[1][2].
    for (int p = 0; p < 4; ++p)
        for (int a = 0; a < 3; ++a)
            SetItemText(kIdProbeStoredFirst + 3 * p + a,
                        F3(m_ctl.m_dStored[static_cast<size_t>(a)][static_cast<size_t>(p)]));
}

bool CProbeSmC::OnInitDialog()
{
    platform::Dialog::OnInitDialog();
    // The stage's positions, then the read-outs.
    platform::SleepPumping(10);
    for (int axis = 1; axis <= 3; ++axis) {
        platform::SleepPumping(10);
        m_ctl.ReadStepperPosition(axis);
        // The first failed link or invalid position ends the loop, so the remaining axes are not
        // asked.
        if (!m_ctl.m_bLinkOk || !m_ctl.m_bPositionValid) break;
    }
    platform::SleepPumping(10);
    // Refresh does not write the travel edits, so they get their three-decimal text here.
    for (int a = 0; a < 3; ++a) SetItemText(kIdProbeTravel[a], F3(m_ctl.m_dTravel[static_cast<size_t>(a)]));
    SetItemText(kIdProbeTimeLeft, "0");
    m_ctl.CheckStageAtOpen();
    return true;
}

void CProbeSmC::OnOK()
{
    // Closing would end the life of m_ctl and of the window its callbacks write to, so it has to
    // wait until the operation is over.
    if (m_ctl.m_bBusy) {
        m_ctl.ShowMotorError(kStepperErrorBusy);
        return;
    }
    platform::Dialog::OnOK();
}

void CProbeSmC::OnCancel()
{
    // Cancel does not break off a move: it follows the same rule as OK.
    if (m_ctl.m_bBusy) {
        m_ctl.ShowMotorError(kStepperErrorBusy);
        return;
    }
    platform::Dialog::OnCancel();
}

void CProbeSmC::OnHScroll(int id, ScrollCode code, int pos)
{
    // The bar's event moves its thumb; the end-of-scroll notification that follows carries
    // the moves out.
    if (std::find(std::begin(kIdProbeScroll), std::end(kIdProbeScroll), id) == std::end(kIdProbeScroll)) return;
    // The bars' positions first, as the exchange reads them; then the event moves the thumb
    // of its bar. A member that differs from its last scroll position moves the stage, so a
    // click is carried out at the end-of-scroll notification that follows it.
    if (!UpdateData(true)) return;
    // With a bar at 10000, LineRight stores 10000 here and then sets the thumb to 10250, so the
    // new place first reaches m_nScrollPos when the next event reads the bars.
    for (size_t k = 0; k < 3; ++k) m_ctl.m_nScrollPos[k] = Item(kIdProbeScroll[k]).GetPos();
    platform::Control bar = Item(id);
    // One arrow click is a hundredth of the bar, 250 counts. The max and min below hold the ends:
    // from 24900 a click to the right gives 25000, not 25150.
    const int line = kScrollMax / 100;
    switch (code) {
    case ScrollCode::LineLeft: bar.SetPos(std::max(0, bar.GetPos() - line)); break;
    case ScrollCode::LineRight: bar.SetPos(std::min(kScrollMax, bar.GetPos() + line)); break;
    case ScrollCode::ThumbPosition: bar.SetPos(pos); break;
    default: break;
    }
    // Runs after every accepted event, whatever its code; the stored positions decide whether
    // anything moves.
    m_ctl.OnScrollEnd();
    (void)pos;
}

} // namespace qrx
