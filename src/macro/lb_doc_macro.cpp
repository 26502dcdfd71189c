// Control > Macro Command: the macro editor on the document's last macro text and the data
// folder, and the run of a macro the editor asks for.
#include <string>

#include "app/commands/command_ids.h"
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
    if (dlg.DoModal() != platform::IDOK) return;   // Cancel keeps everything as it was

    g_appSettings.g_strMacroText = dlg.m_strMacroText + "\n";
    g_appSettings.g_strDataFolder = dlg.m_strFolder;
    if (dlg.m_bRunRequested) RunMacroText();
}

void CLbDoc::RunMacroText()
{
    // The macro interpreter is not part of this build: say so instead of pretending to run.
    platform::MessageBox(kMacroCannotRunYet, "Macro Command", platform::MbButtons::Ok,
                         platform::MbIcon::Information);
}

void RegisterDocumentMacroCommands(platform::CommandTarget& target, CLbDoc& doc)
{
    CLbDoc* d = &doc;
    target.OnCommand(ID_MACRO_COMMAND, [d] { d->OnMacroCommand(); });
}

} // namespace qrx
