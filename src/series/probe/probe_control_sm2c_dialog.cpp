// "SECM Probe Control" of model Sm20 (probe_control_sm2c_dialog.h).
#include "series/probe/probe_control_sm2c_dialog.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/clock/clock.h"
#include "platform/text/checked_number.h"
#include "platform/ui/command.h"
#include "platform/ui/message_box.h"
#include "run/secm/secm_positioners.h"
#include "series/probe/probe_control_dialog.h"

namespace qrx {

using platform::ControlKind;
using platform::MakeControl;
using platform::ScrollCode;

namespace {

// Builds the Sm20 probe window, with a stepper and a piezo stage side by side, and routes its
// controls to m_ctl and m_piezo. m_piezo works through a reference to m_ctl, so both halves share
// one link state and one busy flag. Commands that need typed values pass through UpdateData(true)
// first, and Refresh carries the state back to the window. A scroll event first records all six
// bars, then moves its own thumb, then carries out the stepper and after it the piezo differences.
// Opening runs m_piezo.Open before CheckStageAtOpen.
constexpr int kScrollMax = 25000;

// The format must hold exactly one floating-point conversion, such as "%.3f", since one double is
// passed. Text beyond the 48 bytes is cut.
std::string Fmt(const char* f, double v)
{
    char buf[48];
    std::snprintf(buf, sizeof buf, f, v);
    return buf;
}

} // namespace

// Draws both stages with one loop, so they keep the same layout. Offsets count from each column's
// x: the groups span 163 to 385 and 391 to 613, which fits the 620 units the Sm20 template is
// wide.
void AddStagePositionColumns(platform::DialogTemplate& t, const char* stepperTitle)
{
    auto add = [&t](int id, ControlKind kind, const std::string& caption, platform::DluRect r,
                    unsigned style = platform::kStyleNone) {
        t.controls.push_back(MakeControl(id, kind, caption, r, style));
    };
    const unsigned tab = platform::kStyleTabStop;
    const unsigned ro = platform::kStyleReadOnly | platform::kStyleTabStop;
    // The two stages side by side, one row of controls per axis.
    static const char* const kAxisNames[3] = {"X", "Y", "Z"};
    static const char* const kEnds[3][2] = {{"Left", "Right"}, {"Rear", "Front"}, {"Up", "Down"}};
    // Each pointer leads to a table of three ids in the order X, Y, Z, and the loop below indexes
    // it with 0 to 2. A shorter table would be read past its end.
    struct StageColumn {
        const char* title;
        int x;
        const int *absolute, *relative, *travel, *move, *zero, *scroll;
    };
    const StageColumn columns[2] = {
        {stepperTitle, 163, kIdSm2CStepperAbsolute, kIdSm2CStepperRelative, kIdSm2CStepperTravel, kIdSm2CStepperMove,
         kIdSm2CStepperZero, kIdSm2CStepperScroll},
        {"Piezo Stage Position", 391, kIdSm2CPiezoAbsolute, kIdSm2CPiezoRelative, kIdSm2CPiezoTravel, kIdSm2CPiezoMove,
         kIdSm2CPiezoZero, kIdSm2CPiezoScroll},
    };
    for (const StageColumn& c : columns) {
        const int x = c.x;
        add(-1, ControlKind::GroupBox, c.title, {x, 7, 222, 198});
        for (int a = 0; a < 3; ++a) {
            // Rows start at 19, 81 and 143; the last scroll bar ends at 143 + 34 + 11 = 188, above
            // the group's lower edge at 205.
            const int y = 19 + 62 * a;
            add(-1, ControlKind::Static, std::string(kAxisNames[a]) + ":", {x + 7, y + 2, 10, 8});
            add(-1, ControlKind::Static, "Absolute (um)", {x + 19, y + 2, 46, 8});
            add(c.absolute[a], ControlKind::Edit, "", {x + 67, y, 50, 12}, ro);
            add(-1, ControlKind::Static, "Relative (um)", {x + 121, y + 2, 46, 8});
            add(c.relative[a], ControlKind::Edit, "", {x + 167, y, 50, 12}, ro);
            add(-1, ControlKind::Static, "Travel (um)", {x + 19, y + 18, 64, 8});
            add(c.travel[a], ControlKind::Edit, "", {x + 85, y + 16, 50, 12}, tab);
            add(c.move[a], ControlKind::PushButton, "&Move", {x + 139, y + 16, 36, 13}, tab);
            add(c.zero[a], ControlKind::PushButton, "&Zero", {x + 179, y + 16, 36, 13}, tab);
            add(-1, ControlKind::Static, kEnds[a][0], {x + 7, y + 36, 22, 8});
            add(c.scroll[a], ControlKind::HScrollBar, "", {x + 31, y + 34, 160, 11}, tab);
            add(-1, ControlKind::Static, kEnds[a][1], {x + 195, y + 36, 24, 8});
        }
    }
}

platform::DialogTemplate ProbeControlSm2CTemplate()
{
    platform::DialogTemplate t;
    t.id = kProbeSm2CTemplateId;
    t.caption = "SECM Probe Control";
    t.width = 620;
    t.height = 270;
    auto add = [&t](int id, ControlKind kind, const std::string& caption, platform::DluRect r,
                    unsigned style = platform::kStyleNone) {
        t.controls.push_back(MakeControl(id, kind, caption, r, style));
    };
    const unsigned tab = platform::kStyleTabStop;
    const unsigned ro = platform::kStyleReadOnly | platform::kStyleTabStop;
    // The stepper column brings the speed, reset and stored-position ids of the Sm00 window, which
    // the constructor binds again here.
    AddStepperStageColumn(t, "Stepper Stage Moving Speed (um/sec)", "Stepper Stage Position Set and Relocate");
    AddStagePositionColumns(t, "Stepper Stage Position");
    static const char* const kAxisNames[3] = {"X", "Y", "Z"};
    // Piezo calibration.
    add(-1, ControlKind::GroupBox, "Piezo Stage Calibration", {163, 209, 222, 54});
    add(-1, ControlKind::Static, "Full Range (um)", {170, 222, 56, 8});
    static const char* const kCalib[3] = {"&X Calib", "&Y Calib", "&Z Calib"};
    // Each Calib button stands under its own range edit. The columns start at 228, 280 and 332,
    // and the last ends at 380, inside the group's right edge at 385.
    for (int a = 0; a < 3; ++a) {
        add(kIdSm2CRange[a], ControlKind::Edit, "", {228 + 52 * a, 220, 48, 12}, tab);
        add(kIdSm2CCalibrate[a], ControlKind::PushButton, kCalib[a], {228 + 52 * a, 235, 48, 13}, tab);
    }
    add(kIdSm2CSaveToDisk, ControlKind::PushButton, "Save to Disk", {170, 250, 56, 11}, tab);
    add(kIdSm2CLoadFromDisk, ControlKind::PushButton, "Load From Disk", {228, 250, 60, 11}, tab);
    add(kIdSm2CFixedCalibrateAll, ControlKind::PushButton, "Dummy Calib  X Y Z", {290, 250, 62, 11}, tab);
    for (int a = 0; a < 3; ++a)
        add(kIdSm2CFixedCalibrate[a], ControlKind::PushButton, kAxisNames[a], {354 + 10 * a, 250, 9, 11}, tab);
    // Right column.
    add(kIdSm2CScanPiezo, ControlKind::PushButton, "Scan Piezo", {398, 212, 56, 14}, tab);
    add(kIdSm2CClosedLoop, ControlKind::CheckBox, "Closed-loop Piezo", {462, 214, 80, 10}, tab);
    add(-1, ControlKind::Static, "Time Left (sec):", {10, 216, 56, 8});
    add(kIdProbeTimeLeft, ControlKind::Edit, "", {68, 214, 40, 12}, ro);
    add(kIdProbeStop, ControlKind::PushButton, "Stop", {116, 213, 40, 14}, tab);
    add(platform::IDOK, ControlKind::PushButton, "OK", {448, 246, 50, 14}, platform::kStyleDefault | tab);
    add(platform::IDCANCEL, ControlKind::PushButton, "Cancel", {502, 246, 50, 14}, tab);
    add(platform::ID_HELP, ControlKind::PushButton, "&Help", {556, 246, 50, 14}, tab);
    return t;
}

// m_piezo receives m_ctl by reference, so m_ctl must live at least as long as m_piezo does.
CProbeSm2C::CProbeSm2C() : platform::Dialog(ProbeControlSm2CTemplate()), m_piezo(m_ctl)
{
    m_ctl.m_bHasWindow = true;
    m_ctl.onRefresh = [this] { Refresh(); };
    m_ctl.onTimeLeft = [this](const std::string& t) { SetItemText(kIdProbeTimeLeft, t); };
    // A change of ranges needs the full Refresh, not just new range texts, because the piezo
    // thumbs are placed as a share of the range.
    m_piezo.onRangesChanged = [this] { Refresh(); };
    for (size_t a = 0; a < 3; ++a) {
        Bind().Double(kIdSm2CStepperTravel[a], &m_ctl.m_dTravel[a], -50000, 50000);
        // Piezo travels are limited to 100 um either way, against 50000 um for the stepper above.
        Bind().Float(kIdSm2CPiezoTravel[a], &m_piezo.m_fTravel[a], -100, 100);
    }
    Bind().Float(kIdProbeSpeed, &m_ctl.m_fSpeed, 0.001f, m_ctl.m_fMaxSpeed);
    Bind().Check(kIdProbeMaxSpeed, &m_ctl.m_bMaxSpeed);
    Bind().Radio(kIdProbeAxisX, &m_ctl.m_nAxisChoice);
    Bind().Check(kIdSm2CClosedLoop, &m_piezo.m_bClosedLoop);
    // The full ranges in the order X, Z, Y, as the exchange reads them.
    for (size_t a : {size_t{0}, size_t{2}, size_t{1}}) Bind().Float(kIdSm2CRange[a], &m_piezo.m_fRange[a], 50, 200);
    // Wraps a handler so that it runs only when every bound field is accepted. The check is for
    // the whole window: a full range of 40 in one edit also holds back a stepper move. The handler
    // is copied into the returned lambda, so it stays valid after the constructor ends.
    auto withData = [this](auto f) {
        return [this, f] {
            if (UpdateData(true)) f();
        };
    };
    OnCommand(kIdProbeReset, withData([this] { m_ctl.OnReset(); }));
    for (int p = 0; p < 4; ++p) {
        OnCommand(kIdProbeSet[p], [this, p] { m_ctl.OnSetPosition(p); });
        OnCommand(kIdProbeGoto[p], withData([this, p] { m_ctl.OnGotoPosition(p); }));
    }
    // Mind the two axis counts: stepper calls take 1 to 3 and piezo calls 0 to 2. For Y, a is 1,
    // so the stepper gets 2 and the piezo 1.
    for (int a = 0; a < 3; ++a) {
        OnCommand(kIdSm2CStepperZero[a], [this, a] { m_ctl.OnZeroStepper(a + 1); });
        OnCommand(kIdSm2CStepperMove[a], withData([this, a] { m_ctl.OnMoveStepper(a + 1); }));
        OnCommand(kIdSm2CPiezoZero[a], [this, a] { m_piezo.OnZeroPiezo(a); });
        OnCommand(kIdSm2CPiezoMove[a], withData([this, a] { m_piezo.OnMovePiezo(a); }));
        OnCommand(kIdSm2CCalibrate[a], withData([this, a] { m_piezo.OnCalibrate(a); }));
        OnCommand(kIdSm2CFixedCalibrate[a], [this, a] { m_piezo.OnFixedCalibrate(a); });
    }
    OnCommand(kIdSm2CFixedCalibrateAll, [this] { m_piezo.OnFixedCalibrateAll(); });
    OnCommand(kIdSm2CScanPiezo, [this] { m_piezo.OnScanPiezo(); });
    // Saving reads the edits first, so ranges just typed are in the members before the save
    // starts.
    OnCommand(kIdSm2CSaveToDisk, withData([this] { m_piezo.OnSaveToDisk(); }));
    // Loading does not check the fields, so an entry outside the limits cannot block it.
    OnCommand(kIdSm2CLoadFromDisk, [this] { m_piezo.OnLoadFromDisk(); });
    // Stop also goes straight through, so a bad entry cannot delay it.
    OnCommand(kIdProbeStop, [this] { m_ctl.OnStop(); });
    platform::Dialog::OnHScroll([this](int id, ScrollCode code, int pos) { OnHScroll(id, code, pos); });
}

void CProbeSm2C::Refresh()
{
    for (int a = 0; a < 3; ++a) {
        const auto k = static_cast<size_t>(a);
        SetItemText(kIdSm2CStepperAbsolute[a], Fmt("%.3f", StepperPositionOf(a + 1)));
        SetItemText(kIdSm2CStepperRelative[a], Fmt("%.3f", m_ctl.Relative(a + 1)));
        Item(kIdSm2CStepperScroll[a]).SetRange(0, kScrollMax);
        Item(kIdSm2CStepperScroll[a]).SetPos(m_ctl.m_nScrollPos[k]);
        // The thumb shows position over range in 25000ths: 21.25 um of 85 um gives 6250. The clamp
        // below holds a position outside the range at an end, so 90 um of 85 um gives 25000 and a
        // negative one 0.
        const float p = PiezoPositionOf(a), range = m_piezo.m_fRange[k];
        SetItemText(kIdSm2CPiezoAbsolute[a], Fmt("%.3f", p));
        // The relative value is the distance from the stored zero: at 30 um with the zero at 12.5
        // um it shows 17.500.
        SetItemText(kIdSm2CPiezoRelative[a], Fmt("%.3f", p - g_fPiezoZero[a]));
        SetItemText(kIdSm2CRange[a], Fmt("%.1f", range));
        // A range not known yet leaves the bar at its start.
        m_nPiezoScroll[k] = range > 0 ? std::clamp(platform::TruncHeld<int>(p / range * kScrollMax), 0, kScrollMax) : 0;
        // Both values are set alike, so a thumb placed by Refresh does not look like a request to
        // move at the next scroll event.
        m_nLastPiezoScroll[k] = m_nPiezoScroll[k];
        Item(kIdSm2CPiezoScroll[a]).SetRange(0, kScrollMax);
        Item(kIdSm2CPiezoScroll[a]).SetPos(m_nPiezoScroll[k]);
    }
    for (int p = 0; p < 4; ++p)
        for (int a = 0; a < 3; ++a)
            SetItemText(kIdProbeStoredFirst + 3 * p + a,
                        Fmt("%.3f", m_ctl.m_dStored[static_cast<size_t>(a)][static_cast<size_t>(p)]));
}

bool CProbeSm2C::OnInitDialog()
{
    platform::Dialog::OnInitDialog();
    // The fixed-range calibration buttons are in the template and have handlers, but are hidden
    // each time the window opens.
    for (int id :
         {kIdSm2CFixedCalibrateAll, kIdSm2CFixedCalibrate[0], kIdSm2CFixedCalibrate[1], kIdSm2CFixedCalibrate[2]})
        Item(id).Show(false);
    // Open reads the stage positions, controller and calibrations, so it has to come before the
    // stage check at the end.
    m_piezo.Open();
    for (int a = 0; a < 3; ++a)
        SetItemText(kIdSm2CStepperTravel[a], Fmt("%.3f", m_ctl.m_dTravel[static_cast<size_t>(a)]));
    SetItemText(kIdProbeTimeLeft, "0");
    m_ctl.CheckStageAtOpen();
    return true;
}

void CProbeSm2C::OnOK()
{
    // A refusal leaves the window open. m_ctl and m_piezo are members and go with the dialog, so
    // an operation on them must end first.
    if (m_ctl.Refuse()) return;
    platform::Dialog::OnOK();
}

void CProbeSm2C::OnCancel()
{
    if (m_ctl.Refuse()) return;
    platform::Dialog::OnCancel();
}

void CProbeSm2C::OnHScroll(int id, ScrollCode code, int pos)
{
    const bool stepperBar = std::find(std::begin(kIdSm2CStepperScroll), std::end(kIdSm2CStepperScroll), id) !=
                            std::end(kIdSm2CStepperScroll);
    const bool piezoBar =
        std::find(std::begin(kIdSm2CPiezoScroll), std::end(kIdSm2CPiezoScroll), id) != std::end(kIdSm2CPiezoScroll);
    // The handler hears the scroll events of the whole window; an id outside the two tables is
    // dropped here.
    if (!stepperBar && !piezoBar) return;
    // Refusing comes before the fields and bars are read, so a refused event changes neither the
    // members nor a thumb.
    if (m_ctl.Refuse()) return;
    if (!UpdateData(true)) return;
    // All six bars' positions first, then the event moves the thumb of its bar; a bar that
    // differs from its last position is carried out at the end-of-scroll notification.
    for (size_t k = 0; k < 3; ++k) {
        m_ctl.m_nScrollPos[k] = Item(kIdSm2CStepperScroll[k]).GetPos();
        m_nPiezoScroll[k] = Item(kIdSm2CPiezoScroll[k]).GetPos();
    }
    platform::Control bar = Item(id);
    const int line = kScrollMax / 100;
    // Only the arrows and a released thumb set a new position. Other codes, the end-of-scroll
    // notification among them, leave the thumb alone and go on to the moves below.
    switch (code) {
    case ScrollCode::LineLeft: bar.SetPos(std::max(0, bar.GetPos() - line)); break;
    case ScrollCode::LineRight: bar.SetPos(std::min(kScrollMax, bar.GetPos() + line)); break;
    case ScrollCode::ThumbPosition: bar.SetPos(pos); break;
    default: break;
    }
    // Refresh rewrites both member arrays from the actual positions and makes them equal. A
    // refresh during the moves below would thus wipe out the difference that asks for a move, so
    // the loop works on copies taken beforehand.
    const std::array<int, 3> piezo = m_nPiezoScroll, lastPiezo = m_nLastPiezoScroll;
    m_ctl.OnScrollEnd();
    // The stepper half is done at this point; the shared flag now marks the piezo moves as the
    // running operation.
    m_ctl.m_bBusy = 1;
    for (int a = 0; a < 3; ++a) {
        const auto k = static_cast<size_t>(a);
        // Turns the thumb back into um, the reverse of Refresh: 12500 with a range of 85 gives
        // 42.5 um, and one arrow click of 250 is 0.85 um. The float divisor avoids an integer
        // division that would give 0 below full scale. It must stay equal to kScrollMax.
        if (piezo[k] != lastPiezo[k]) m_piezo.SetPiezo(a, piezo[k] / 25000.0f * m_piezo.m_fRange[k]);
    }
    // Stored whether or not SetPiezo succeeded, so a refused target is not sent again by the next
    // event unless the bar has moved.
    m_nLastPiezoScroll = piezo;
    // The stop request is cleared along with the busy flag, so a Stop pressed during these moves
    // does not carry over to the next operation.
    m_ctl.m_bBusy = m_ctl.m_bStopRequested = 0;
}

} // namespace qrx
