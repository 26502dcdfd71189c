#include "app/about_dlg.h"

#include "app/lb_app.h"
#include "platform/text/format.h"

namespace qrx {

using platform::ControlKind;
using platform::ControlTemplate;
using platform::MakeControl;

namespace {} // namespace

platform::DialogTemplate AboutDialogTemplate()
{
    platform::DialogTemplate t;
    t.id = IDD_ABOUTBOX;
    t.caption = "About QRX";
    t.width = 235;
    t.height = 120;
    t.controls = {
        MakeControl(IDC_ABOUT_VERSION, ControlKind::Static, "", {40, 10, 185, 8}),
        MakeControl(IDC_ABOUT_OWNER, ControlKind::Static, "", {40, 22, 185, 8}),
        MakeControl(-1, ControlKind::Static, "QRX Instruments", {40, 40, 185, 8}),
        MakeControl(-1, ControlKind::Static, "Workstation software for electrochemistry", {40, 50, 185, 8}),
        MakeControl(-1, ControlKind::Static, "Telephone and fax: see the instrument's manual", {40, 60, 185, 8}),
        MakeControl(-1, ControlKind::Static, "E-mail: support@qrx.invalid", {40, 70, 185, 8}),
        MakeControl(-1, ControlKind::Static, "Web: https://qrx.invalid", {40, 80, 185, 8}),
        MakeControl(platform::IDOK, ControlKind::PushButton, "OK", {178, 98, 50, 14},
                    platform::kStyleDefault | platform::kStyleTabStop | platform::kStyleGroup),
    };
    return t;
}

std::string AboutVersionLine()
{
    return platform::Format("QRX Version %02d.%02d revised on %d/%d/%d", g_nProgramVersion / 100,
                            g_nProgramVersion % 100, 4, 19, 2018);
}

CAboutDlg::CAboutDlg() : platform::Dialog(AboutDialogTemplate()) {}

bool CAboutDlg::OnInitDialog()
{
    const bool focus = platform::Dialog::OnInitDialog();
    SetItemText(IDC_ABOUT_VERSION, AboutVersionLine());
    SetItemText(IDC_ABOUT_OWNER, "Copyright (C) the QRX developers. All rights reserved.");
    return focus;
}

} // namespace qrx
