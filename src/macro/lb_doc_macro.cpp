// Control > Macro Command: the macro editor on the document's last macro text and the data
// folder, and the run of a macro the editor asks for.
#include <string>

#include "commands/command_ids.h"
#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "macro/macro_dialog.h"
#include "platform/ui/command.h"
#include "platform/ui/message_box.h"

namespace qrx {

void CLbDoc::OnMacroCommand()
{
    if (m_bRunning || g_bCircuitEditorMode) return;
    g_bStopRequest = 0;
    m_bRunFailed = 0;
    m_bStopRequested = 0;
    m_bMacroTestMode = 0;

    CMacro dlg;
    dlg.m_strMacroText = g_appSettings.g_strMacroText;
    dlg.m_strFolder = g_appSettings.g_strDataFolder;
    if (dlg.DoModal() != platform::IDOK) return; // Cancel keeps everything as it was

    g_appSettings.g_strMacroText = dlg.m_strMacroText + "\n";
    g_appSettings.g_strDataFolder = dlg.m_strFolder;
    if (dlg.m_bRunRequested) RunMacroText();
}

void CLbDoc::RunMacroText()
{
    // The macro interpreter is not part of this build: say so instead of pretending to run.
    platform::MessageBox(kMacroCannotRunYet, "Macro Command", platform::MbButtons::Ok, platform::MbIcon::Information);
}

namespace {

// A macro file named on the command line: read with the editor's reader, without the checks
// (they work on the editor's text), and run. The form is taken from the path's last three
// characters, so any name that does not end in "mcr" is read as plain text. A file that
// cannot be read leaves the last macro text as it was and runs nothing.
int ReadAndRunMacroFile(CLbDoc& doc, const std::string& path)
{
    CMacro reader;
    const std::string extension = path.size() >= 3 ? path.substr(path.size() - 3) : path;
    if (!reader.ReadMacroFile(path, extension, 0)) return 0;
    g_appSettings.g_strMacroText = reader.m_strMacroText + "\n";
    doc.RunMacroText();
    return 1;
}

} // namespace

void RegisterDocumentMacroCommands(platform::CommandTarget& target, CLbDoc& doc)
{
    CLbDoc* d = &doc;
    target.OnCommand(ID_MACRO_COMMAND, [d] { d->OnMacroCommand(); });
    doc.m_runMacroFile = [d](const std::string& path) { return ReadAndRunMacroFile(*d, path); };
}

} // namespace qrx
