/*
 * Builds the layout of the approach-curve settings dialog and binds its controls to the five
 * public members. The constructor hands the finished template to the base class and then registers
 * the bindings, so a control id must agree in both places. Callers set the members before DoModal
 * and read them afterwards.
 */
#include "run/secm/dialogs/pac_fit_dialog.h"

#include "platform/ui/command.h"

namespace qrx {

platform::DialogTemplate PacFitDialogTemplate()
{
    using platform::ControlKind;
    using platform::MakeControl;
    platform::DialogTemplate t;
    t.id = kPacFitDialogId;
    t.caption = "Probe Approach Curve Simulation and Fitting";
    auto& c = t.controls;
    const unsigned tab = platform::kStyleTabStop;
    // Label and edit box share one y; the label sits 2 units lower to line up with the text in the
    // box.
    auto field = [&](int id, const char* label, int y) {
        c.push_back(MakeControl(-1, ControlKind::Static, label, {14, y + 2, 110, 8}));
        c.push_back(MakeControl(id, ControlKind::Edit, "", {128, y, 60, 12}, tab));
    };
    c.push_back(MakeControl(-1, ControlKind::GroupBox, "Tip Property", {7, 7, 190, 48}));
    field(kIdPacTipRadius, "Tip Radius (um): ", 20);
    field(kIdPacRgRatio, "Tip RG Ratio: ", 36);
    c.push_back(MakeControl(-1, ControlKind::GroupBox, "Substrate Property", {7, 60, 190, 30}));
    // The group style opens the radio group here, and Conductor goes without it to stay in the
    // same group. The same style on the current field below ends the group.
    c.push_back(MakeControl(kIdPacInsulator, ControlKind::RadioButton, "Insulator", {14, 73, 60, 10},
                            tab | platform::kStyleGroup));
    c.push_back(MakeControl(kIdPacConductor, ControlKind::RadioButton, "Conductor", {90, 73, 60, 10}));
    c.push_back(MakeControl(-1, ControlKind::Static, "Current at Infinite Dist io (A) :  ", {14, 100, 110, 8}));
    c.push_back(
        MakeControl(kIdPacCurrentAtInfinity, ControlKind::Edit, "", {128, 98, 60, 12}, tab | platform::kStyleGroup));
    c.push_back(
        MakeControl(kIdPacDimensionless, ControlKind::CheckBox, "Dimensionless Current", {14, 118, 110, 10}, tab));
    c.push_back(MakeControl(platform::IDOK, ControlKind::PushButton, "OK", {7, 138, 56, 14},
                            tab | platform::kStyleDefault | platform::kStyleGroup));
    c.push_back(MakeControl(platform::IDCANCEL, ControlKind::PushButton, "Cancel", {74, 138, 56, 14}, tab));
    c.push_back(MakeControl(platform::ID_HELP, ControlKind::PushButton, "&Help", {141, 138, 56, 14}, tab));
    t.width = 204;
    t.height = 159;
    return t;
}

CPacFit::CPacFit() : platform::Dialog(PacFitDialogTemplate())
{
    // The radio binding names only the first button, so m_nSubstrate counts from Insulator as 0.
    // The limits are in the units of the labels, um and A, and the defaults in the class must lie
    // inside them.
    Bind()
        .Float(kIdPacTipRadius, &m_fTipRadius, 0.01f, 500.0f)
        .Float(kIdPacRgRatio, &m_fTipRgRatio, 1.1f, 10.0f)
        .Radio(kIdPacInsulator, &m_nSubstrate)
        .Float(kIdPacCurrentAtInfinity, &m_fCurrentAtInfinity, 1e-12f, 1e-7f)
        .Check(kIdPacDimensionless, &m_bDimensionlessCurrent);
}

} // namespace qrx
