// Control > Macro Command: the macro editor on the document's last macro text and the data
// folder, the run of a macro the editor asks for, a macro file named on the command line, and
// the start-up replay's way into the interpreter.
#include <memory>
#include <string>

#include "commands/command_ids.h"
#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "document/startup_replay.h"
#include "document/ui_mode_flags.h"
#include "macro/macro_dialog.h"
#include "macro/macro_executor.h"
#include "macro/macro_unattended.h"
#include "platform/ui/command.h"
#include "platform/ui/message_box.h"
#include "run/run_executor.h"

namespace qrx {

namespace {

// After a macro that asked the program to close ("forcequit", a termination signal), the
// main window closes as File > Exit does.
void CloseProgramIfAsked(CLbDoc& doc)
{
    if (g_bMacroQuitRequested && doc.m_sendToMainFrame) doc.m_sendToMainFrame(ID_APP_EXIT);
}

} // namespace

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
    if (!dlg.m_bRunRequested) return;
    RunMacroText();
    CloseProgramIfAsked(*this);
}

void CLbDoc::RunMacroText() { RunMacro(*this); }

int CLbDoc::ExecuteMacroLine()
{
    MacroState(*this).m_strLine = m_strMacroLine;
    return qrx::ExecuteMacroLine(*this);
}

namespace {

// A macro file named on the command line: read with the editor's reader, checked with the
// editor's three passes (a failure shows its message and nothing runs), then run. The form
// is taken from the path's last three characters, so any name that does not end in "mcr" is
// read as plain text. -1 when nothing ran, 1 when the macro ran to its end or an "end"
// line, 0 when it was stopped or an experiment of it failed.
int ReadAndRunMacroFile(CLbDoc& doc, const std::string& path)
{
    CMacro reader;
    reader.m_strFolder = g_appSettings.g_strDataFolder;
    const std::string extension = path.size() >= 3 ? path.substr(path.size() - 3) : path;
    if (!reader.ReadMacroFile(path, extension, 0)) return -1;
    if (!reader.CheckMacro(reader.m_strMacroText)) return -1;
    g_appSettings.g_strMacroText = reader.m_strMacroText + "\n";
    const int finished = RunMacro(doc);
    const CMacroRunState& s = MacroState(doc);
    if (s.m_bRunFailed) return 0;
    return finished || s.m_bEndReached ? 1 : 0;
}

// The start-up replay's view of the interpreter: the plain For...Next loop and one line.
class DocumentStartupHost final : public StartupMacroHost {
public:
    explicit DocumentStartupHost(CLbDoc& doc) : doc_(doc) {}
    void ResetPlainLoop() override
    {
        CMacroRunState& s = MacroState(doc_);
        s.m_bLoopActive[0] = 0;
        lines_ = 0;
    }
    bool PlainLoopRecording() const override { return MacroState(doc_).m_bLoopRecord[0] != 0; }
    bool PlainLoopReplaying() const override
    {
        const CMacroRunState& s = MacroState(doc_);
        return s.m_bLoopReplay[0] && s.m_bLoopActive[0];
    }
    void CountLine() override { ++lines_; }
    int ExecuteMacroLine() override { return doc_.ExecuteMacroLine(); }
    void RunExperiment() override { OnRunExperiment(doc_); }

private:
    CLbDoc& doc_;
    int lines_ = 0;
};

} // namespace

void RegisterDocumentMacroCommands(platform::CommandTarget& target, CLbDoc& doc)
{
    CLbDoc* d = &doc;
    target.OnCommand(ID_MACRO_COMMAND, [d] { d->OnMacroCommand(); });
    doc.m_runMacroFile = [d](const std::string& path) {
        if (UnattendedMode()) InstallUnattendedMessageBoxes();
        const int result = ReadAndRunMacroFile(*d, path);
        if (UnattendedMode() && !g_bMacroQuitRequested) {
            // Nobody is at the screen: the program closes once the macro has stopped, and its
            // exit code tells whether the macro ran to its end.
            g_bMacroQuitRequested = 1;
            g_nMacroExitCode = result == 1 ? 0 : 1;
        }
        return result >= 0 ? 1 : 0;
    };
    // The interpreter also serves the start-up replay; its state keeps the host alive.
    CMacroRunState& state = MacroState(doc);
    state.m_startupHost = std::make_shared<DocumentStartupHost>(doc);
    doc.m_pStartupHost = state.m_startupHost.get();
}

} // namespace qrx
