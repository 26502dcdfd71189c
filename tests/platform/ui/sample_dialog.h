// A small parameter dialog used by the tests of the dialog engine and of the hosts.
#pragma once

#include <string>

#include "platform/ui/dialog.h"

namespace qrx::platform::testing {

enum SampleIds {
    kSampleDialogId = 130,
    kIdInitE = 1001,    // float, 0.001 .. 10
    kIdSegments = 1002, // int, 1 .. 100
    kIdQuiet = 1003,    // float, no range
    kIdSens = 1004,     // drop list, filled in OnInitDialog
    kIdAuto = 1005,     // check box
    kIdMode0 = 201,     // radio group 201..203
    kIdMode1 = 202,
    kIdMode2 = 203,
    kIdLocked = 1006, // float, -10 .. 10, disabled by OnInitDialog
    kIdUnits = 1007,  // combo with a dialog-init list
    kIdNote = 1008,   // text
};

inline DialogTemplate SampleTemplate()
{
    DialogTemplate t;
    t.id = kSampleDialogId;
    t.caption = "Sample Parameters";
    t.width = 200;
    t.height = 160;
    auto add = [&](int id, ControlKind kind, std::string caption, DluRect r, unsigned style = 0,
                   std::vector<std::string> items = {}) {
        t.controls.push_back({id, kind, std::move(caption), r, style, std::move(items), true});
    };
    add(-1, ControlKind::Static, "Init E (V)..........", {7, 7, 70, 8});
    add(kIdInitE, ControlKind::Edit, "", {80, 5, 50, 12}, kStyleTabStop);
    add(-1, ControlKind::Static, "Segments..........", {7, 22, 70, 8});
    add(kIdSegments, ControlKind::Edit, "", {80, 20, 50, 12}, kStyleTabStop);
    add(kIdQuiet, ControlKind::Edit, "", {80, 35, 50, 12}, kStyleTabStop);
    add(kIdSens, ControlKind::DropList, "", {80, 50, 60, 80}, kStyleTabStop);
    add(kIdAuto, ControlKind::CheckBox, "&Auto Sens", {7, 65, 60, 10}, kStyleTabStop);
    add(-1, ControlKind::GroupBox, "Mode", {7, 78, 120, 40});
    add(kIdMode0, ControlKind::RadioButton, "&Off", {12, 88, 40, 10}, kStyleGroup | kStyleTabStop);
    add(kIdMode1, ControlKind::RadioButton, "&Scan", {12, 98, 40, 10});
    add(kIdMode2, ControlKind::RadioButton, "&Diff", {12, 108, 40, 10});
    add(kIdLocked, ControlKind::Edit, "", {140, 88, 50, 12}, kStyleGroup | kStyleTabStop);
    add(kIdUnits, ControlKind::Combo, "", {140, 5, 50, 60}, kStyleTabStop, {"V", "mV"});
    add(kIdNote, ControlKind::Edit, "", {140, 20, 50, 12}, kStyleTabStop);
    add(IDOK, ControlKind::PushButton, "OK", {20, 140, 50, 14}, kStyleDefault | kStyleTabStop);
    add(IDCANCEL, ControlKind::PushButton, "Cancel", {80, 140, 50, 14}, kStyleTabStop);
    add(ID_HELP, ControlKind::PushButton, "&Help", {140, 140, 50, 14}, kStyleTabStop);
    return t;
}

class SampleDialog : public Dialog {
public:
    SampleDialog() : Dialog(SampleTemplate())
    {
        Bind()
            .Float(kIdInitE, &m_fInitE, 0.001f, 10.0f)
            .Int(kIdSegments, &m_nSegments, 1, 100)
            .Float(kIdQuiet, &m_fQuiet)
            .ComboIndex(kIdSens, &m_nSens)
            .Check(kIdAuto, &m_bAuto)
            .Radio(kIdMode0, &m_nMode)
            .Float(kIdLocked, &m_fLocked, -10.0f, 10.0f)
            .ComboText(kIdUnits, &m_strUnits)
            .Text(kIdNote, &m_strNote);
        OnCommandRange(kIdMode0, kIdMode2, [this](int id) { lastRadioClick = id; });
    }

    bool OnInitDialog() override
    {
        Dialog::OnInitDialog();
        for (const char* s : {"1.e-001", "1.e-002", "1.e-003", "1.e-004", "1.e-005", "1.e-006", "1.e-007", "1.e-008",
                              "1.e-009", "1.e-010", "1.e-011", "1.e-012"})
            Item(kIdSens).AddString(s);
        Item(kIdSens).SetCurSel(m_nSens);
        EnableItem(kIdLocked, false);
        return true;
    }

    float m_fInitE = 0;
    int m_nSegments = 0;
    float m_fQuiet = 0;
    int m_nSens = -1;
    int m_bAuto = 0;
    int m_nMode = -1;
    float m_fLocked = 0;
    std::string m_strUnits;
    std::string m_strNote;
    int lastRadioClick = 0;
};

} // namespace qrx::platform::testing
