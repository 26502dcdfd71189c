// "Probe Status" of generation B (xyz_smb_dialog.h).
#include "series/probe/xyz_smb_dialog.h"

#include <string>

#include "platform/text/format.h"
#include "run/secm/dialogs/stepper_control.h"
#include "run/secm/secm_positioners.h"
#include "series/probe/inchworm_motor.h"
#include "series/probe/inchworm_probe_dialog.h"
#include "series/probe/probe_control_sm2c_dialog.h"

namespace qrx {

using platform::ControlKind;
using platform::MakeControl;

// Builds the layout in code. Both position groups come from one loop over `groups`, so the stepper
// and piezo blocks differ only in title, top edge and control ids. The id arrays are indexed by
// axis, X 0 to Z 2, and the constructor and Refresh use the same index; reordering one breaks the
// pairing of button, read-out and axis.
platform::DialogTemplate XyzSmBTemplate()
{
    platform::DialogTemplate t;
    t.id = kXyzSmBTemplateId;
    t.caption = "Probe Status";
    t.width = 200;
    t.height = 196;
    auto add = [&t](int id, ControlKind kind, const std::string& caption, platform::DluRect r,
                    unsigned style = platform::kStyleNone) {
        t.controls.push_back(MakeControl(id, kind, caption, r, style));
    };
    const unsigned ro = platform::kStyleReadOnly | platform::kStyleTabStop;
    struct Group {
        const char* title;
        int y;
        const int *absolute, *relative, *zero;
    };
    const Group groups[2] = {
        {"Stepper Motor Position", 4, kIdSm2CStepperAbsolute, kIdSm2CStepperRelative, kIdSm2CStepperZero},
        {"Piezo Stage Position", 76, kIdSm2CPiezoAbsolute, kIdSm2CPiezoRelative, kIdSm2CPiezoZero},
    };
    static const char* const kRows[3] = {"X:", "Y:", "Z:"};
    for (const Group& g : groups) {
        add(-1, ControlKind::GroupBox, g.title, {6, g.y, 188, 68});
        add(-1, ControlKind::Static, "Absolute (um)", {24, g.y + 12, 52, 8});
        add(-1, ControlKind::Static, "Relative (um)", {82, g.y + 12, 52, 8});
        for (int a = 0; a < 3; ++a) {
            // Rows step by 15 from 22 below the group's top: the piezo Z row lands at 76 + 22 + 30
            // = 128, and its 12-high edit ends at 140, inside the box that ends at 144.
            const int y = g.y + 22 + 15 * a;
            add(-1, ControlKind::Static, kRows[a], {12, y + 2, 10, 8});
            add(g.absolute[a], ControlKind::Edit, "", {24, y, 54, 12}, ro);
            add(g.relative[a], ControlKind::Edit, "", {82, y, 54, 12}, ro);
            add(g.zero[a], ControlKind::PushButton, "&Zero", {142, y, 44, 13}, platform::kStyleTabStop);
        }
    }
    add(-1, ControlKind::Static, "Probe i (A)", {12, 154, 56, 8});
    add(kIdXyzSmBProbeCurrent, ControlKind::Edit, "", {70, 152, 70, 12}, ro);
    add(-1, ControlKind::Static, "Substr i (A)", {12, 172, 56, 8});
    add(kIdXyzSmBSubstrateCurrent, ControlKind::Edit, "", {70, 170, 70, 12}, ro);
    return t;
}

CXyzSmB::CXyzSmB() : platform::Dialog(XyzSmBTemplate())
{
    for (int a = 0; a < 3; ++a) {
        // `a` is captured by value because the handler runs long after the loop has ended.
        OnCommand(kIdSm2CStepperZero[a], [this, a] {
            // StepperPositionOf counts axes from 1, while PiezoPositionOf and both zero arrays
            // count from 0.
            g_dProbeZero[a] = StepperPositionOf(a + 1);
            Refresh();
        });
        OnCommand(kIdSm2CPiezoZero[a], [this, a] {
            g_fPiezoZero[a] = PiezoPositionOf(a);
            Refresh();
        });
    }
}

bool CXyzSmB::OnInitDialog()
{
    platform::Dialog::OnInitDialog();
    // Filling the fields before the timer starts keeps them from staying blank until the first
    // tick.
    Refresh();
    SetTimer(kInchwormTimer, kInchwormTimerMs);
    return true;
}

void CXyzSmB::OnTimer(int timerId)
{
    platform::Dialog::OnTimer(timerId);
    Refresh();
}

// Re-reads the shared positions and zeros on each call and caches nothing, so a zero changed
// elsewhere shows at the next tick.
void CXyzSmB::Refresh()
{
    for (int a = 0; a < 3; ++a) {
        const double p = StepperPositionOf(a + 1), zero = g_dProbeZero[a];
        SetItemText(kIdSm2CStepperAbsolute[a], platform::Format("%.1f", p));
        // Z counts the other way, as in the probe control.
        SetItemText(kIdSm2CStepperRelative[a], platform::Format("%.1f", a == 2 ? zero - p : p - zero));
        const double pz = PiezoPositionOf(a);
        SetItemText(kIdSm2CPiezoAbsolute[a], platform::Format("%.3f", pz));
        SetItemText(kIdSm2CPiezoRelative[a], platform::Format("%.3f", pz - static_cast<double>(g_fPiezoZero[a])));
    }
    SetItemText(kIdXyzSmBProbeCurrent, InchwormCurrentText(g_bProbeCellOn, g_fProbeCurrent));
    SetItemText(kIdXyzSmBSubstrateCurrent, InchwormCurrentText(g_bSubstrateCellOn, g_fSubstrateCurrent));
}

} // namespace qrx
