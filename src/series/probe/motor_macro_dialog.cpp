// "Macro Command" of the motor macros (motor_macro_dialog.h).
#include "series/probe/motor_macro_dialog.h"

#include "platform/ui/command.h"
#include "platform/ui/ui_host.h"

namespace qrx {

using platform::ControlKind;
using platform::MakeControl;

platform::DialogTemplate MotmacroTemplate()
{
    platform::DialogTemplate t;
    t.id = 855;
    t.caption = "Macro Command";
    t.width = 300;
    t.height = 250;
    const unsigned tab = platform::kStyleTabStop;
    // Controls enter the template in the order of the calls. Captions that no code addresses share
    // the id -1; the others need their own ids, because the constructor and the macro's hooks
    // reach them that way.
    auto add = [&t](int id, ControlKind kind, const std::string& caption, platform::DluRect r,
                    unsigned style = platform::kStyleNone) {
        t.controls.push_back(MakeControl(id, kind, caption, r, style));
    };
    add(-1, ControlKind::Static, "Macro Command &Editor:", {7, 7, 120, 8});
    add(kIdMotmacroEditor, ControlKind::Edit, "", {7, 18, 220, 170},
        platform::kStyleMultiline | platform::kStyleVScroll | tab);
    add(-1, ControlKind::Static, "Execution Status: ", {7, 196, 64, 8});
    // Read-only because the running macro writes it through onStatus; the loops field below is
    // filled the same way through onLoopLeft.
    add(kIdMotmacroStatus, ControlKind::Edit, "", {72, 194, 155, 12}, platform::kStyleReadOnly);
    add(-1, ControlKind::Static, "For...Next:", {7, 214, 40, 8});
    add(-1, ControlKind::Static, "Loop Left:", {50, 214, 40, 8});
    add(kIdMotmacroLoops, ControlKind::Edit, "", {92, 212, 40, 12}, platform::kStyleReadOnly);
    add(platform::IDOK, ControlKind::PushButton, "OK", {236, 18, 56, 14}, platform::kStyleDefault | tab);
    add(platform::IDCANCEL, ControlKind::PushButton, "Cancel", {236, 36, 56, 14}, tab);
    add(kIdMotmacroHelp, ControlKind::PushButton, "&Help", {236, 54, 56, 14}, tab);
    add(kIdMotmacroRead, ControlKind::PushButton, "&Read", {236, 84, 56, 14}, tab);
    add(kIdMotmacroSave, ControlKind::PushButton, "&Save", {236, 102, 56, 14}, tab);
    add(kIdMotmacroRun, ControlKind::PushButton, "Run &Macro", {236, 132, 56, 14}, tab);
    add(kIdMotmacroStop, ControlKind::PushButton, "S&top Macro", {236, 150, 56, 14}, tab);
    return t;
}

// The hooks and handlers capture this dialog's address, and the binding holds the address of
// m_strText. A copy of the dialog would therefore still write to the original's controls.
CMotmacro::CMotmacro() : platform::Dialog(MotmacroTemplate())
{
    Bind().Text(kIdMotmacroEditor, &m_strText);
    m_macro.onStatus = [this](const std::string& t) { SetItemText(kIdMotmacroStatus, t); };
    m_macro.onLoopLeft = [this](const std::string& t) { SetItemText(kIdMotmacroLoops, t); };
    OnCommand(kIdMotmacroRun, [this] { OnRun(); });
    OnCommand(kIdMotmacroRead, [this] { OnRead(); });
    OnCommand(kIdMotmacroSave, [this] { OnSave(); });
    // Stop only sets a flag. The click arrives while OnRun is still on the stack, and the macro
    // ends at its next test of that flag.
    OnCommand(kIdMotmacroStop, [this] { m_macro.Stop(); });
}

bool CMotmacro::OnInitDialog()
{
    const bool r = platform::Dialog::OnInitDialog();
    // The editor accepts one unit more than the macro's 4095-byte limit. Run and SaveMacroFile cut
    // the text to the limit themselves.
    Item(kIdMotmacroEditor).SetLimitText(kMotorMacroTextLimit + 1);
    return r;
}

void CMotmacro::OnOK()
{
    // Run is still working with m_macro and its hooks into this dialog at that moment, so the
    // dialog must stay open until it returns.
    if (m_macro.m_bRunning) {
        m_macro.ReportError(25);
        return;
    }
    platform::Dialog::OnOK();
}

void CMotmacro::OnCancel()
{
    // Cancel does not stop the macro by itself; the user has to press Stop first and then close.
    if (m_macro.m_bRunning) {
        m_macro.ReportError(25);
        return;
    }
    platform::Dialog::OnCancel();
}

void CMotmacro::OnRun()
{
    // Tested before UpdateData, so a refused click leaves m_strText as it was.
    if (m_macro.m_bRunning) {
        m_macro.ReportError(25);
        return;
    }
    if (!UpdateData(true)) return;
    // Returns only when the macro has ended. Until then the other buttons are served by the
    // message pumping inside the run.
    m_macro.Run(m_strText);
}

void CMotmacro::OnRead()
{
    platform::FileDialogRequest r;
    r.filters = platform::ParseFilterString("Macro Files (*.mcr) |*.mcr|Text Files (*.txt)|*.txt||");
    r.fileMustExist = true;
    const platform::FileDialogResult f = platform::RunFileDialog(r);
    if (!f.ok) return;
    // A local string takes the file's text, so a failed read leaves the editor and m_strText
    // unchanged.
    std::string text;
    if (!m_macro.ReadMacroFile(f.Path(), text)) return;
    // Member and control are both set, which keeps them equal without another data exchange. A
    // macro already running is not affected, since Run works on its own list of lines.
    m_strText = text;
    SetItemText(kIdMotmacroEditor, text);
}

void CMotmacro::OnSave()
{
    if (m_macro.m_bRunning) {
        m_macro.ReportError(25);
        return;
    }
    // Fetches what is in the editor now; without it the text of the last exchange would be saved.
    if (!UpdateData(true)) return;
    platform::FileDialogRequest r;
    r.save = true;
    // Only ".mcr" is offered because SaveMacroFile refuses any other extension.
    r.filters = platform::ParseFilterString("Macro Files (*.mcr) |*.mcr||");
    r.initialFolder = m_strFolder;
    // The replacement question is the macro's own.
    r.overwritePrompt = false;
    const platform::FileDialogResult f = platform::RunFileDialog(r);
    if (!f.ok) return;
    // The result is not needed: SaveMacroFile shows its own error boxes, and the dialog stays open
    // either way.
    m_macro.SaveMacroFile(f.Path(), m_strText);
}

} // namespace qrx
