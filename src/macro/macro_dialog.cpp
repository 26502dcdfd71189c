#include "macro/macro_dialog.h"

#include "document/file_io.h"
#include "platform/paths/paths.h"
#include "platform/text/codec.h"
#include "platform/ui/message_box.h"
#include "platform/ui/ui_host.h"

namespace qrx {

int32_t g_bMacroRunOnOK = 0;

namespace {

using platform::ControlKind;

constexpr const char* kProfileSection = "CMacro";
constexpr const char* kProfileRunOnOK = "RunOnOK";

// The editor keeps LF line ends; a text handed in with CR LF lines is shown the same way.
std::string EditorForm(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i];
    }
    return out;
}

} // namespace

platform::DialogTemplate MacroDialogTemplate()
{
    platform::DialogTemplate t;
    t.id = IDD_MACRO;
    t.caption = "Macro Command";
    t.width = 423;
    t.height = 313;
    auto add = [&t](int id, ControlKind kind, const char* caption, platform::DluRect r, unsigned style = 0) {
        t.controls.push_back(platform::MakeControl(id, kind, caption, r, style));
    };
    add(kIdRunMacro, ControlKind::PushButton, "Run &Macro", {356, 18, 60, 14}, platform::kStyleTabStop);
    add(-1, ControlKind::Static, "Macro Command &Editor:", {7, 7, 120, 8});
    add(kIdMacroEdit, ControlKind::Edit, "", {7, 18, 340, 288},
        platform::kStyleMultiline | platform::kStyleVScroll | platform::kStyleHScroll | platform::kStyleTabStop);
    add(platform::IDOK, ControlKind::PushButton, "OK", {356, 40, 60, 14},
        platform::kStyleDefault | platform::kStyleTabStop);
    add(platform::IDCANCEL, ControlKind::PushButton, "Cancel", {356, 58, 60, 14}, platform::kStyleTabStop);
    add(platform::ID_HELP, ControlKind::PushButton, "&Help", {356, 76, 60, 14}, platform::kStyleTabStop);
    add(kIdMacroRead, ControlKind::PushButton, "&Read", {356, 104, 60, 14}, platform::kStyleTabStop);
    add(kIdMacroSave, ControlKind::PushButton, "&Save", {356, 122, 60, 14}, platform::kStyleTabStop);
    add(kIdMacroTest, ControlKind::PushButton, "&Test", {356, 150, 60, 14}, platform::kStyleTabStop);
    add(kIdRunOnOK, ControlKind::CheckBox, "R&un on OK", {356, 172, 62, 10}, platform::kStyleTabStop);
    return t;
}

CMacro::CMacro(MacroFileProbe* probe) : platform::Dialog(MacroDialogTemplate()), CMacroChecker(probe)
{
    Bind().Text(kIdMacroEdit, &m_strMacroText).Check(kIdRunOnOK, &g_bMacroRunOnOK);
    OnCommand(kIdRunMacro, [this] { OnRunMacro(); });
    OnCommand(kIdMacroRead, [this] { OnReadFile(); });
    OnCommand(kIdMacroSave, [this] { OnSaveFile(); });
    OnCommand(kIdMacroTest, [this] { OnTest(); });
    OnChange(kIdMacroEdit, [this] { LimitEditorText(); });
}

bool CMacro::OnInitDialog()
{
    m_strMacroText = EditorForm(m_strMacroText);
    const bool result = platform::Dialog::OnInitDialog();
    LimitEditorText();
    return result;
}

void CMacro::LimitEditorText()
{
    const std::string text = GetItemText(kIdMacroEdit);
    if (Utf8Length(text) > kMacroEditLimit) SetItemText(kIdMacroEdit, Utf8Prefix(text, kMacroEditLimit));
}

int CMacro::CheckEditorText() { return CheckMacro(GetItemText(kIdMacroEdit)); }

void CMacro::OnOK()
{
    if (Item(kIdRunOnOK).GetCheck()) {
        if (!CheckEditorText()) return;
        m_bRunRequested = 1;
    }
    platform::Dialog::OnOK();
}

void CMacro::OnRunMacro()
{
    if (!CheckEditorText()) return;
    m_bRunRequested = 1;
    OnOK();
}

void CMacro::OnTest()
{
    if (!CheckEditorText()) return;
    platform::MessageBox(kMacroTestSucceeded, "", platform::MbButtons::Ok, platform::MbIcon::Information);
}

void CMacro::OnReadFile()
{
    platform::FileDialogRequest request;
    request.filters = platform::ParseFilterString(kMacroFileFilter);
    request.fileMustExist = true;
    const platform::FileDialogResult chosen = platform::RunFileDialog(request);
    if (!chosen.ok) return;
    const std::string extension = PathExtension(chosen.Path());
    if (!IsMacroExtension(extension)) {
        ReportError(7);
        return;
    }
    ReadMacroFile(chosen.Path(), extension, 1);
}

int CMacro::ReadMacroFile(const std::string& path, const std::string& extension, int toEditor)
{
    const bool mcr = IsMcrExtension(extension);
    // An ".mcr" is read to one byte past the largest count it may hold, so that a count
    // beyond the file is seen; a text file is cut at the stored limit.
    const auto bytes = ReadFileBytes(path, mcr ? 4 + kMacroFileTextLimit + 1 : kMacroFileTextLimit);
    if (!bytes) {
        platform::MessageBox(kCannotOpenForRead, "Error");
        return 0;
    }
    std::string text;
    if (DecodeMacroFile(*bytes, mcr, text) != MacroFileStatus::Ok) {
        ReportError(7);
        return 0;
    }
    if (toEditor) {
        SetItemText(kIdMacroEdit, text);
        LimitEditorText();
        Item(kIdMacroEdit).SetFocus();
    } else {
        m_strMacroText = std::move(text);
    }
    return 1;
}

void CMacro::OnSaveFile()
{
    const std::string text = Utf8Prefix(GetItemText(kIdMacroEdit), kMacroFileTextLimit);
    // The file holds each line end as CR LF: a text of many lines may not fit even though
    // the editor holds it. It is refused whole rather than saved without its end.
    bool lossy = false;
    const std::string ansi = MacroTextToAnsi(text, lossy);
    if (ansi.size() > kMacroFileTextLimit) {
        platform::MessageBox(kMacroTooLongToSave, "Error", platform::MbButtons::Ok, platform::MbIcon::Warning);
        return;
    }

    platform::FileDialogRequest request;
    request.save = true;
    request.filters = platform::ParseFilterString(kMacroFileFilter);
    request.initialFolder = MacroPathToSystemPath(m_strFolder);
    request.overwritePrompt = true;
    const platform::FileDialogResult chosen = platform::RunFileDialog(request);
    if (!chosen.ok) return;

    std::string path = chosen.Path();
    std::string extension = PathExtension(path);
    if (extension.empty()) {
        // A name typed without an extension takes the chosen filter's; a file of that name
        // was not offered for replacing, so it is not replaced.
        extension = chosen.filterIndex == 1 ? "txt" : "mcr";
        if (path.empty() || path.back() != '.') path += '.';
        path += extension;
        if (FileExists(path)) {
            ReportError(9);
            return;
        }
    } else if (!IsMacroExtension(extension)) {
        ReportError(8);
        return;
    }

    if (lossy) {
        const platform::MbResult answer =
            platform::MessageBox("The macro holds characters that a macro file cannot store.\n"
                                 "They will be saved as \"?\". Save anyway?",
                                 "Warning", platform::MbButtons::YesNo, platform::MbIcon::Warning, 1);
        if (answer != platform::MbResult::Yes) return;
    }

    m_file = MacroByteTransfer{};
    m_file.m_bLoading = 0;
    m_file.bytes = EncodeMacroFile(ansi, IsMcrExtension(extension));
    if (int error = 0; !WriteFileAtomically(path, m_file.bytes, &error)) {
        platform::MessageBox(platform::SaveRefusalText(kCannotOpenForWrite, path, error), "Error");
        return;
    }
    Item(kIdMacroEdit).SetFocus();
}

void CMacro::LoadSettings(platform::Profile& profile)
{
    g_bMacroRunOnOK = profile.GetProfileInt(kProfileSection, kProfileRunOnOK, g_bMacroRunOnOK);
}

void CMacro::SaveSettings(platform::Profile& profile)
{
    profile.WriteProfileInt(kProfileSection, kProfileRunOnOK, g_bMacroRunOnOK);
}

} // namespace qrx
