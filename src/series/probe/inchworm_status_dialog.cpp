// "Probe Status" of the first scanning-probe generation (inchworm_status_dialog.h).
#include "series/probe/inchworm_status_dialog.h"

#include <cstdio>
#include <string>

#include "platform/text/format.h"
#include "run/secm/dialogs/stepper_control.h"
#include "series/probe/inchworm_motor.h"
#include "series/probe/inchworm_probe_dialog.h"

namespace qrx {

using platform::ControlKind;
using platform::MakeControl;

namespace {

std::string F4(double v) { return platform::Format("%.4f", v); }

} // namespace

platform::DialogTemplate InchwormStatusTemplate()
{
    platform::DialogTemplate t;
    t.id = 297;
    t.caption = "Probe Status";
    t.width = 196;
    t.height = 106;
    auto add = [&t](int id, ControlKind kind, const std::string& caption, platform::DluRect r,
                    unsigned style = platform::kStyleNone) {
        t.controls.push_back(MakeControl(id, kind, caption, r, style));
    };
    const unsigned ro = platform::kStyleReadOnly | platform::kStyleTabStop;
    add(-1, ControlKind::Static, "Absolute (um)", {22, 6, 52, 8});
    add(-1, ControlKind::Static, "Relative (um)", {80, 6, 52, 8});
    static const char* const kRows[3] = {"X:", "Y:", "Z:"};
    // Row tops fall at 17, 33 and 49 dialog units, so the last 12-unit box ends at 61, clear of
    // the current boxes that start at 68.
    for (int a = 0; a < 3; ++a) {
        const int y = 17 + 16 * a;
        add(-1, ControlKind::Static, kRows[a], {8, y + 2, 12, 8});
        add(kIdXyzAbsolute[a], ControlKind::Edit, "", {22, y, 54, 12}, ro);
        add(kIdXyzRelative[a], ControlKind::Edit, "", {80, y, 54, 12}, ro);
        add(kIdXyzZero[a], ControlKind::PushButton, "Zero", {140, y, 44, 13}, platform::kStyleTabStop);
    }
    add(-1, ControlKind::Static, "Probe i (A)", {8, 70, 56, 8});
    add(kIdXyzProbeCurrent, ControlKind::Edit, "", {66, 68, 68, 12}, ro);
    add(-1, ControlKind::Static, "Substr i (A)", {8, 86, 56, 8});
    add(kIdXyzSubstrateCurrent, ControlKind::Edit, "", {66, 84, 68, 12}, ro);
    return t;
}

CXyz::CXyz() : platform::Dialog(InchwormStatusTemplate())
{
    // The axis is captured by value because the loop variable is gone by the time a button is
    // pressed.
    for (int a = 0; a < 3; ++a) OnCommand(kIdXyzZero[a], [this, a] { OnZero(a); });
}

bool CXyz::OnInitDialog()
{
    platform::Dialog::OnInitDialog();
    // Fills the boxes at once; otherwise they would stay blank until the first timer tick.
    Refresh();
    SetTimer(kInchwormTimer, kInchwormTimerMs);
    return true;
}

void CXyz::OnTimer(int timerId)
{
    platform::Dialog::OnTimer(timerId);
    Refresh();
}

void CXyz::Refresh()
{
    for (int a = 0; a < 3; ++a) {
        m_fAbsolute[a] = static_cast<float>(InchwormPositionUm(a));
        // The zero is subtracted from the rounded float, the same value OnZero stores, so an axis
        // that has not moved since reads exactly 0.0000. With a zero at 12.5, a position of 15
        // shows 2.5.
        m_fRelative[a] = static_cast<float>(m_fAbsolute[a] - g_dProbeZero[a]);
        SetItemText(kIdXyzAbsolute[a], F4(m_fAbsolute[a]));
        SetItemText(kIdXyzRelative[a], F4(m_fRelative[a]));
    }
    SetItemText(kIdXyzProbeCurrent, InchwormCurrentText(g_bProbeCellOn, g_fProbeCurrent));
    SetItemText(kIdXyzSubstrateCurrent, InchwormCurrentText(g_bSubstrateCellOn, g_fSubstrateCurrent));
}

void CXyz::OnZero(int axis)
{
    // Takes the position last shown, not a fresh reading, so travel since the last Refresh appears
    // as a relative offset at the next tick. The zero is kept outside the dialog and therefore
    // outlives it.
    g_dProbeZero[axis] = m_fAbsolute[axis];
    m_fRelative[axis] = static_cast<float>(m_fAbsolute[axis] - g_dProbeZero[axis]);
    // Only the relative box is rewritten, since zeroing leaves the absolute position unchanged.
    SetItemText(kIdXyzRelative[axis], F4(m_fRelative[axis]));
}

} // namespace qrx
