#include "app/lb_app.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "app/about_dlg.h"
#include "app/doc_window.h"
#include "app/main_frame.h"
#include "app/windows_dialog.h"
#include "commands/command_ids.h"
#include "document/app_settings.h"
#include "document/command_states.h"
#include "document/doc_messages.h"
#include "document/file_io.h"
#include "document/idle_update.h"
#include "document/new_data_set.h"
#include "document/system_dialog.h"
#include "document/ui_mode_flags.h"
#include "files/data_file_doc.h"
#include "graphopts/dialogs/look_dialogs.h"
#include "link/serial_link.h"
#include "macro/macro_executor.h"
#include "macro/macro_unattended.h"
#include "platform/clock/clock.h"
#include "platform/memory/allocator.h"
#include "platform/paths/paths.h"
#include "platform/ui/long_text_copy.h"
#include "platform/ui/message_box.h"
#include "platform/ui/ui_host.h"
#include "plot3d/vtk_zplot_source.h"
#include "processing/analysis/report_dialogs.h"
#include "repetitive/repetitive_commands.h"
#include "run/secm/dialogs/pac_fit_dialog.h"
#include "run/secm/dialogs/positioner_dialogs.h"
#include "sim/cv/cv_sim_commands.h"
#include "sim/cv/dialogs/sim_dlg.h"
#include "sim/cv/sim_file.h"
#include "sim/impedance/circuit_record_conversion.h"
#include "techniques/param_edit_driver.h"
#include "techniques/technique_chooser.h"

namespace qrx {

const int g_nInstrumentModel = kModelNumberWk00;
std::string g_strProgramBase;

namespace {

CLbApp* g_pApp = nullptr;

// The per-port device entries of the profile: section "ComPorts", entries "COM1".."COM12".
constexpr const char* kComPortSection = "ComPorts";

std::string FileNameOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A constructed document that carries the simulation blocks of data files (the mechanism of
// simulated CV data, the circuit of simulated or fitted impedance data) from the start: a
// file read before the document has a window keeps them through a later save.
// A document for a new window; `takeLastRun`: it takes the last run back when the options
// say so (File > New, the start), not when it is made to read a file.
std::unique_ptr<CLbDoc> MakeDocument(bool takeLastRun = true)
{
    auto doc = std::make_unique<CLbDoc>();
    doc->Construct(takeLastRun);
    InstallMechanismFileBlock(*doc);
    InstallCircuitFileBlock(*doc);
    return doc;
}

// The technique chooser's options (profile section "CMWk60") and Setup > Technique on a
// document, for the start-up and File New options.
class TechniqueChooser final : public TechniqueChooserService {
public:
    void LoadSettings(platform::Profile& profile) override { CMWk60::LoadSettings(profile); }
    void SaveSettings(platform::Profile& profile) override { CMWk60::SaveSettings(profile); }
    bool ShowOnStartup() const override { return CMWk60::GetShowOnStartup() != 0; }
    bool ShowOnNewDocument() const override { return CMWk60::GetShowOnNewDocument() != 0; }
    void DoTechniqueCommand(CLbDoc& doc) override { doc.DoTechniqueCommand(); }
};

// Setup > System's way to the application's detection option and port operations.
class AppPortServices final : public SystemPortServices {
public:
    CLbApp* app = nullptr;
    bool IsAutoScanEnabled() override { return app->IsAutoScanEnabled(); }
    void SetAutoScanEnabled(bool enabled) override { app->SetAutoScanEnabled(enabled); }
    void DetectInstrumentNow(int force, int showErrors) override { app->DetectInstrumentNow(force, showErrors); }
    int ReopenComPort() override { return app->ReopenComPort(); }
};
AppPortServices g_appPortServices;

} // namespace

CLbApp* GetLbApp() { return g_pApp; }

// ---------------------------------------------------------------- recently-used files

void CRecentFileList::Add(const std::string& path)
{
    if (path.empty()) return;
    files_.erase(std::remove(files_.begin(), files_.end(), path), files_.end());
    files_.insert(files_.begin(), path);
    if (files_.size() > size_t(kRecentFileCount)) files_.resize(kRecentFileCount);
}

void CRecentFileList::Remove(int index)
{
    if (index >= 0 && size_t(index) < files_.size()) files_.erase(files_.begin() + index);
}

void CRecentFileList::ReadList(platform::Profile& profile)
{
    files_.clear();
    for (int i = 1; i <= kRecentFileCount; ++i) {
        std::string path = profile.GetProfileString(kRecentFileSection, "File" + std::to_string(i), "");
        if (!path.empty()) files_.push_back(std::move(path));
    }
}

void CRecentFileList::WriteList(platform::Profile& profile) const
{
    profile.WriteProfileString(kRecentFileSection, std::nullopt, std::nullopt);
    for (size_t i = 0; i < files_.size(); ++i)
        profile.WriteProfileString(kRecentFileSection, "File" + std::to_string(i + 1), files_[i]);
}

// ---------------------------------------------------------------- construction

CLbApp::CLbApp()
{
    g_pApp = this;
    m_strModulePath = platform::ModulePath();
    m_profile.SetPath(platform::IniPath());
    m_pSection = std::make_unique<platform::CProfileSection>(m_profile, kAppSection);
    m_pChooser = std::make_unique<TechniqueChooser>();
    InstallTechniqueParamEditor();
    InstallRetrieveReader();
    InstallPositionerDialogs();
    InstallAxisOptionsDialog();
    InstallSimDlg(); // the mechanism edit's Digital Simulation dialog
    InstallVtkZplotSource();
    CMWk60::s_isHelpUnavailable = [this] { return m_bUseOldHelp != 0 || !FileExists(m_strHelpFilePath); };
    m_pMacro = MakeMacroSettingsService();
    SetAutoScanOption(this);
    g_appPortServices.app = this;
    SetSystemPortServices(&g_appPortServices);
    SetComPortLookup(
        [this](int port) { return m_profile.GetProfileString(kComPortSection, "COM" + std::to_string(port), ""); });
    RegisterCommands();
}

CLbApp::~CLbApp()
{
    // Windows and documents go before the frame they live in.
    while (!m_windows.empty()) DestroyDocumentWindow(m_windows.back().get(), true);
    m_pMainFrame.reset();
    platform::SetHelpRequestHandler(nullptr);
    if (GetAutoScanOption() == this) SetAutoScanOption(nullptr);
    if (g_appPortServices.app == this) {
        SetSystemPortServices(nullptr);
        g_appPortServices.app = nullptr;
    }
    CMWk60::s_isHelpUnavailable = nullptr;
    SetComPortLookup({});
    if (g_pApp == this) g_pApp = nullptr;
}

void CLbApp::SetTechniqueChooser(std::unique_ptr<TechniqueChooserService> chooser)
{
    if (chooser) m_pChooser = std::move(chooser);
}

void CLbApp::SetMacroService(std::unique_ptr<MacroService> macro)
{
    if (macro) m_pMacro = std::move(macro);
}

void CLbApp::RegisterCommands()
{
    OnCommand(ID_FILE_NEW, [this] { OnFileNew(); });
    OnUpdate(ID_FILE_NEW, [](platform::CmdUI& ui) { ui.Enable(true); });
    OnCommand(ID_FILE_OPEN, [this] { OnFileOpen(); });
    OnCommand(ID_OLD_HELP, [this] { OnOldHelp(); });
    OnUpdate(ID_OLD_HELP, [this](platform::CmdUI& ui) { ui.SetCheck(m_bUseOldHelp ? 1 : 0); });
    OnCommand(ID_APP_ABOUT, [this] { OnAppAbout(); });
    OnCommand(ID_FILE_PRINT_SETUP, [this] { OnFilePrintSetup(); });
    OnCommand(ID_APP_EXIT, [this] {
        if (m_pMainFrame && m_pMainFrame->Frame().RequestClose())
            if (platform::UiHost* host = platform::GetUiHost()) host->Quit(0);
    });
    OnCommandRange(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE8, [this](int id) { OnOpenRecentFile(id - ID_FILE_MRU_FILE1); });
    OnUpdateRange(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE8, [this](platform::CmdUI& ui) {
        ui.Enable(size_t(ui.Id() - ID_FILE_MRU_FILE1) < m_recentFiles.Files().size());
    });
}

// ---------------------------------------------------------------- profile

void CLbApp::SetupProfile()
{
    m_profile.SetPath(platform::IniPath());
    if (!m_profile.Exists() && !m_profile.CreateIfMissing()) {
        // The file could not be made: start-up goes on, and the first write creates it.
    }
    m_bUseOldHelp = 0;
    const int stored = m_pSection->GetInt("ProgramVersion", 0);
    m_bVersionChanged = stored != g_nProgramVersion ? 1 : 0;
    m_bToolbarReset = m_bVersionChanged;
    m_bUseOldHelp = m_pSection->GetInt("UseOldHelp", 0) ? 1 : 0;
    UpdateHelpPath();
    m_pChooser->LoadSettings(m_profile);
    m_pMacro->LoadSettings(m_profile);
}

void CLbApp::UpdateHelpPath()
{
    const std::string hlp = platform::HelpPath(".hlp");
    const std::string chm = platform::HelpPath(".chm");
    if (!FileExists(hlp)) m_bUseOldHelp = 0;
    m_strHelpFilePath = m_bUseOldHelp ? hlp : chm;
    // The help pages are looked for in the help folder (the program base's, else the one
    // installed beside the program).
    platform::SetHelpFolder(platform::HelpFolder());
}

void CLbApp::SyncInstrumentModel(bool writing)
{
    if (writing) {
        m_pSection->WriteInt("InstrumentModel", g_nInstrumentModel);
        m_pSection->WriteInt("InstrumentModelExt", g_nInstrumentModelExt);
        return;
    }
    m_bModelChanged = 1;
    auto read = [this](const char* entry, int& value) {
        value = m_pSection->GetInt(entry, 30359);
        if (value != 30359) return true;
        value = m_pSection->GetInt(entry, 30360);
        return value != 30360;
    };
    int model = 0, ext = 0;
    const bool haveModel = read("InstrumentModel", model);
    const bool haveExt = read("InstrumentModelExt", ext);
    if (haveModel && haveExt) m_bModelChanged = (model != g_nInstrumentModel || ext != g_nInstrumentModelExt) ? 1 : 0;
}

std::string CLbApp::GetRetrieveFilePath() const { return platform::ReplaceExtension(m_strModulePath, ".tmp"); }

void CLbApp::SetAutoScanEnabled(bool enabled)
{
    m_bAutoScanDisabled = enabled ? 0 : 1;
    m_pSection->WriteInt("AutoscanDisabledOnStartup", m_bAutoScanDisabled);
}

std::string CLbApp::GetDefaultMacroText() { return DefaultMacroText(); }

// ---------------------------------------------------------------- start-up and exit

bool CLbApp::InitInstance(const std::vector<std::string>& args)
{
    // How freed memory is kept, before the first file is read.
    platform::SetUpAllocator();
    g_strProgramBase = platform::ModuleStem();
    SetAppInitialized(false);
    m_bInitialized = 0;
    platform::SetApplicationTitle("QRX");
    // A Data List too long for the clipboard is written whole to a text file instead.
    platform::SetLongCopyAdvice("To have the whole listing as a text file, use File > Convert to Text, or check "
                                "\"Save Text File As Well\" in Setup > System and save the data.");

    SetupProfile();
    m_bAutoScanDisabled = m_pSection->GetInt("AutoscanDisabledOnStartup", 0) ? 1 : 0;
    m_recentFiles.ReadList(m_profile);

    m_pMainFrame = std::make_unique<CMainFrame>();
    CMainFrame& main = *m_pMainFrame;
    main.profile = [this]() -> platform::Profile& { return m_profile; };
    main.useOldHelp = [this] { return m_bUseOldHelp != 0; };
    main.helpFilePath = [this] { return m_strHelpFilePath; };
    // The Help buttons of dialogs ask the main frame, which says so when the help file is missing.
    platform::SetHelpRequestHandler([this](uint32_t contextId) {
        if (m_pMainFrame) m_pMainFrame->ShowHelpTopic(contextId);
        else platform::ShowHelpTopic(contextId);
    });
    main.keepsToolbarState = [this] { return KeepsToolbarState() != 0; };
    main.versionChanged = [this] { return m_bVersionChanged != 0; };
    main.closeAllDocuments = [this] { return CloseAllDocuments(); };
    platform::MainFrame& frame = main.Frame();
    frame.SetTitle("QRX");
    frame.Router().SetChainProvider([this]() {
        std::vector<platform::CommandTarget*> chain;
        if (m_pMainFrame)
            if (platform::ChildFrame* active = m_pMainFrame->Frame().ActiveChild())
                for (const auto& w : m_windows)
                    if (w->frame->Window() == active) {
                        chain.push_back(w->view.get());
                        chain.push_back(w->docTarget.get());
                    }
        if (m_pMainFrame) chain.push_back(m_pMainFrame.get());
        chain.push_back(this);
        return chain;
    });
    frame.onCloseRequest = [this] { return m_pMainFrame->OnClose(); };
    frame.onIdle = [this] {
        // Windows whose document closed itself by a command go now, outside that command.
        for (size_t i = m_windows.size(); i-- > 0;)
            if (m_windows[i]->closePending) DestroyDocumentWindow(m_windows[i].get(), true);
    };
    if (main.OnCreate() != 0) {
        m_pMainFrame.reset();
        return false;
    }
    main.OnCommand(ID_WINDOW_NEW, [this] { OnWindowNew(); });
    main.OnCommand(ID_WINDOW_LIST, [this] {
        FrameWindowList list(m_pMainFrame->Frame());
        CMFCWindowsManagerDialogQRX dialog(list, false);
        dialog.DoModal();
    });
    RefreshRecentFileMenu();

    g_appSettings.g_strMacroText = DefaultMacroText();

    m_cmdInfo = CCommandLineInfoQRX();
    m_cmdInfo.ParseCommandLine(args);
    StoreRunMacroPath(m_cmdInfo);

    CLbDoc* first = m_cmdInfo.m_nShellCommand == CCommandLineInfoQRX::ShellCommand::FileOpen
                        ? OpenDocumentFile(m_cmdInfo.m_strFileName)
                        : NewDocument();
    // A file named on the command line that cannot be opened has had its message; the
    // program starts with a new document instead of quitting.
    if (!first && m_cmdInfo.m_nShellCommand == CCommandLineInfoQRX::ShellCommand::FileOpen) first = NewDocument();
    if (!first) return false;

    SyncInstrumentModel(false);
    if (!m_bModelChanged) main.LoadBarsState();

    if (platform::UiHost* host = platform::GetUiHost()) host->ShowMainFrame(frame);
    // The host made the windows' drawing surfaces: the views take them over.
    for (const auto& w : m_windows)
        if (w->frame->Window()) w->view->Attach(w->frame->Window()->View());

    StartUpAction();
    m_bInitialized = 1;
    SetAppInitialized(true);
    return true;
}

void CLbApp::StoreRunMacroPath(const CCommandLineInfoQRX& info)
{
    if (info.m_bRunMacro && info.m_nShellCommand != CCommandLineInfoQRX::ShellCommand::FileOpen)
        m_strRunMacroPath = info.m_strMacroPath;
}

void CLbApp::StartUpAction()
{
    CLbDoc* doc = GetActiveLbDoc();
    if (!doc) return;
    if (m_cmdInfo.m_nShellCommand == CCommandLineInfoQRX::ShellCommand::FileOpen) return;
    if (!m_strRunMacroPath.empty()) doc->RunMacroFile(m_strRunMacroPath);
    else if (m_pChooser->ShowOnStartup()) m_pChooser->DoTechniqueCommand(*doc);
    platform::PumpEvents();
}

int CLbApp::ExitInstance(int exitCode)
{
    m_pSection->WriteInt("UseOldHelp", m_bUseOldHelp);
    m_pSection->WriteInt("ProgramVersion", g_nProgramVersion);
    SyncInstrumentModel(true);
    m_pSection->WriteInt("HideWin8PinTipOnStartup", m_bHidePinTip);
    m_pSection->WriteInt("AutoscanDisabledOnStartup", m_bAutoScanDisabled);
    m_pChooser->SaveSettings(m_profile);
    m_pMacro->SaveSettings(m_profile);
    m_recentFiles.WriteList(m_profile);
    return exitCode;
}

int CLbApp::Run(const std::vector<std::string>& args)
{
    // Nobody at the screen: every message box is written to stderr and takes its default.
    if (UnattendedMode()) InstallUnattendedMessageBoxes();
    if (!InitInstance(args)) {
        // The program quits without a main window; its options are written as at any exit.
        CloseAllDocuments();
        ExitInstance(1);
        return 1;
    }
    int code = 0;
    if (g_bMacroQuitRequested) {
        // The macro named on the command line ended the program ("forcequit", the end of an
        // unattended series, a termination signal): it closes in order without waiting.
        code = g_nMacroExitCode;
        m_bUnattendedClose = UnattendedMode() ? 1 : 0;
        if (m_pMainFrame) m_pMainFrame->Frame().RequestClose();
    } else if (platform::UiHost* host = platform::GetUiHost()) {
        code = host->RunEventLoop();
    }
    // The main window may have been closed by the window system without its close rule
    // having closed the documents: they close now, writing their configuration.
    CloseAllDocuments();
    return ExitInstance(code);
}

// ---------------------------------------------------------------- documents

std::string CLbApp::NextUntitledName() { return "Untitled" + std::to_string(++m_nUntitled); }

DocWindow* CLbApp::WindowOf(const CLbDoc* doc) const
{
    for (const auto& w : m_windows)
        if (w->doc.get() == doc) return w.get();
    return nullptr;
}

void CLbApp::ShowWindowForQuestion(DocWindow* w)
{
    if (!m_pMainFrame) return;
    m_pMainFrame->Frame().SetMinimized(false);
    if (!w || !w->frame->Window()) return;
    m_pMainFrame->Frame().Activate(w->frame->Window());
    // The tab and the window's drawing are up before the box that asks about them.
    platform::PumpEvents();
}

bool CLbApp::LeaveCircuitEditorForLoad()
{
    if (!g_bCircuitEditorMode && !g_bSimToolbarShown) return true;
    for (const auto& w : m_windows)
        if (w->doc->m_bCircuitEditorOn) w->doc->EndEditorForClose();
    // The mode without a document in the editor (its technique changed under it) goes too.
    if (!g_bImpFitRunning && (g_bCircuitEditorMode || g_bSimToolbarShown) && m_pMainFrame) {
        g_bCircuitEditorMode = 0;
        m_pMainFrame->OnLeaveSimulationMode();
    }
    if (!g_bCircuitEditorMode) return true;
    platform::MessageBox(kLoadDuringCircuitFitText, "QRX", platform::MbButtons::Ok, platform::MbIcon::Information);
    return false;
}

std::vector<CLbDoc*> CLbApp::Documents() const
{
    std::vector<CLbDoc*> docs;
    for (const auto& w : m_windows)
        if (std::find(docs.begin(), docs.end(), w->doc.get()) == docs.end()) docs.push_back(w->doc.get());
    return docs;
}

std::vector<DocWindow*> CLbApp::WindowsOf(const CLbDoc* doc) const
{
    std::vector<DocWindow*> windows;
    for (const auto& w : m_windows)
        if (w->doc.get() == doc) windows.push_back(w.get());
    return windows;
}

void CLbApp::SetWindowTitles(const CLbDoc* doc, const std::string& title)
{
    // One window shows the document's title; several are numbered ":1", ":2", ... in the
    // order they were opened.
    const std::vector<DocWindow*> windows = WindowsOf(doc);
    for (size_t i = 0; i < windows.size(); ++i) {
        DocWindow* w = windows[i];
        const std::string caption = windows.size() > 1 ? title + ":" + std::to_string(i + 1) : title;
        if (w->frame->Window()) w->frame->Window()->SetTitle(caption);
        if (w->view) w->view->Invalidate();
    }
}

CLbDoc* CLbApp::GetActiveLbDoc() const
{
    if (!m_pMainFrame) return nullptr;
    platform::ChildFrame* active = m_pMainFrame->Frame().ActiveChild();
    for (const auto& w : m_windows)
        if (w->frame->Window() == active) return w->doc.get();
    return nullptr;
}

DocWindow* CLbApp::CreateDocumentWindow(std::unique_ptr<CLbDoc> doc, const std::string& title)
{
    platform::MainFrame& frame = m_pMainFrame->Frame();
    auto window = std::make_unique<DocWindow>();
    DocWindow* w = window.get();
    w->doc = std::move(doc);
    w->doc->SetTitle(title);
    CLbDoc* d = w->doc.get();
    w->docTarget = MakeDocumentCommandTarget(
        *w->doc, [this](int id) { return m_pMainFrame && m_pMainFrame->Frame().Router().HasHandler(id); },
        [this] { return LeaveCircuitEditorForLoad(); });
    RegisterDocumentTechniqueCommands(*w->docTarget, *w->doc);
    RegisterDocumentSystemCommands(*w->docTarget, *w->doc);
    RegisterDocumentFileSaveCommands(*w->docTarget, *w->doc);
    RegisterDocumentFileListCommands(*w->docTarget, *w->doc);
    RegisterDocumentRetrieveCommands(*w->docTarget, *w->doc);
    RegisterDocumentMacroCommands(*w->docTarget, *w->doc);
    RegisterDocumentPlotCommands(*w->docTarget, *w->doc);
    RegisterDocumentHardwareTestCommands(*w->docTarget, *w->doc);
    RegisterDocumentVtkZplotCommands(*w->docTarget, *w->doc);
    RegisterDocumentGraphOptionsCommands(*w->docTarget, *w->doc);
    RegisterDocumentCircuitCommands(*w->docTarget, *w->doc);
    RegisterDocumentCvFitCommands(*w->docTarget, *w->doc);
    RegisterDocumentPeakCommands(*w->docTarget, *w->doc);
    RegisterDocumentAnalysisCommands(*w->docTarget, *w->doc);
    RegisterDocumentReportCommands(*w->docTarget, *w->doc);
    RegisterDocumentDataProcCommands(*w->docTarget, *w->doc);
    RegisterDocumentCellCommands(*w->docTarget, *w->doc);
    RegisterDocumentSeriesCommands(*w->docTarget, *w->doc);
    RegisterDocumentProbeCommands(*w->docTarget, *w->doc);
    InstallPacFitDialog(*w->doc);
    RegisterDocumentCvSimCommands(*w->docTarget, *w->doc);
    // A saved file heads the recently-used list at once, in the menu too.
    w->doc->m_onDataFileSaved = [this](const std::string& path) {
        m_recentFiles.Add(path);
        RefreshRecentFileMenu();
    };
    auto link = std::make_shared<MainFrameDocLink>(frame);
    link->onDocumentTitle = [this, d](const std::string& t) { SetWindowTitles(d, t); };
    // Every question about the document's unsaved data (a close, Exit, a termination signal,
    // a command that replaces the data) comes up over its window.
    link->onShowForQuestion = [this, d] { ShowWindowForQuestion(WindowOf(d)); };
    w->frameLink = std::move(link);
    w->doc->m_pFrameLink = w->frameLink.get();
    // Every window on the document repaints on a change; what a running operation drew goes
    // on screen in each of them.
    w->doc->m_hooks.updateAllViews = [this, d] {
        for (DocWindow* each : WindowsOf(d)) each->view->OnUpdate();
    };
    w->doc->m_hooks.showDrawing = [this, d] {
        for (DocWindow* each : WindowsOf(d)) each->view->ShowDrawing();
    };
    w->doc->m_hooks.runIdlePass = [this] {
        if (m_pMainFrame) m_pMainFrame->Frame().SendIdleUpdate();
    };
    w->doc->m_hooks.updatePauseButton = [this] {
        if (m_pMainFrame) m_pMainFrame->UpdatePauseButton();
    };
    w->doc->m_stateHooks.closeDocument = [this, d] {
        for (DocWindow* each : WindowsOf(d)) each->closePending = true;
    };
    m_windows.push_back(std::move(window));
    return AttachWindow(w, title);
}

DocWindow* CLbApp::AttachWindow(DocWindow* w, const std::string& title)
{
    platform::MainFrame& frame = m_pMainFrame->Frame();
    w->view = std::make_unique<CLbView>(*w->doc);
    w->view->m_sendToMainFrame = [this](int id) {
        if (m_pMainFrame) m_pMainFrame->Frame().ExecuteCommand(id);
    };
    // The context menu's commands go through the main frame's router, which greys them.
    w->view->m_pCommandRouter = &frame.Router();
    w->view->m_showHelpContext = [this](uint32_t contextId) {
        if (m_pMainFrame) m_pMainFrame->ShowHelpTopic(contextId);
    };
    w->doc->m_sendToMainFrame = w->view->m_sendToMainFrame;
    InstallCircuitEditorView(*w->view, *w->doc);
    InstallSurfacePlotView(*w->view);
    InstallVtkZplotView(*w->view, *w->doc);
    InstallPlot3DView(*w->view);
    w->frame = std::make_unique<CChildFrame>(frame);

    platform::ChildFrame& child = frame.CreateChild(title);
    child.onSize = [w](int width, int height) { w->frame->OnSize(width, height); };
    child.onKeyDown = [w](const platform::KeyEvent& key) { w->view->OnKeyDown(key); };
    child.onCloseRequest = [this, w] {
        // The last window of a document that shows the circuit editor: the close leaves the
        // editor, with the program-wide mode and toolbar, and the window stays. Asked of the
        // window's own document, which need not be the active one.
        if (WindowsOf(w->doc.get()).size() == 1 && w->doc->EndEditorForClose()) return false;
        if (!w->frame->OnClose()) return false;
        // Another window stays on the document: only this window goes.
        if (WindowsOf(w->doc.get()).size() > 1) {
            DestroyDocumentWindow(w, false);
            return true;
        }
        // A tab closed while another window is in front: its question comes up over it.
        if (!w->doc->CanCloseDocument()) return false;
        // The platform removes the child window itself once this returns true.
        DestroyDocumentWindow(w, false);
        return true;
    };
    w->frame->Create(child);
    w->view->Attach(child.View());
    frame.Activate(&child);
    RefreshRecentFileMenu();
    return w;
}

void CLbApp::DestroyDocumentWindow(DocWindow* window, bool removeChild)
{
    auto it = std::find_if(m_windows.begin(), m_windows.end(), [window](const auto& w) { return w.get() == window; });
    if (it == m_windows.end()) return;
    std::unique_ptr<DocWindow> keep = std::move(*it);
    m_windows.erase(it);
    const bool lastWindow = WindowsOf(keep->doc.get()).empty();
    if (lastWindow) keep->doc->EndStartupReplay();
    // Whatever closes the document (a close, Exit, the end of a macro), the modes it set for
    // the whole program go with it.
    if (lastWindow) keep->doc->EndEditorForClose();
    keep->view.reset();
    platform::ChildFrame* child = keep->frame->Window();
    if (removeChild && m_pMainFrame && child) {
        child->onCloseRequest = nullptr;
        child->onSize = nullptr;
        child->onKeyDown = nullptr;
    }
    if (lastWindow) {
        keep->doc.reset(); // frees the arrays and writes the configuration
    } else {
        // The document's output goes to the windows that stay on it.
        const std::vector<DocWindow*> others = WindowsOf(keep->doc.get());
        keep->doc->m_sendToMainFrame = others.front()->view->m_sendToMainFrame;
        SetWindowTitles(keep->doc.get(), keep->doc->GetTitle());
    }
    if (removeChild && m_pMainFrame && child) m_pMainFrame->Frame().DestroyChild(child);
    RefreshRecentFileMenu();
}

DocWindow* CLbApp::OnWindowNew()
{
    CLbDoc* doc = GetActiveLbDoc();
    DocWindow* first = WindowOf(doc);
    if (!first || !m_pMainFrame || doc->m_bRunning) return nullptr;
    auto window = std::make_unique<DocWindow>();
    DocWindow* w = window.get();
    w->doc = first->doc;
    w->docTarget = first->docTarget;
    w->frameLink = first->frameLink;
    m_windows.push_back(std::move(window));
    AttachWindow(w, doc->GetTitle());
    SetWindowTitles(doc, doc->GetTitle());
    return w;
}

CLbDoc* CLbApp::NewDocument()
{
    // The circuit editor refuses new documents; the document is still made and destroyed
    // again, which writes the configuration back.
    auto doc = MakeDocument();
    if (g_bCircuitEditorMode) return nullptr;
    // A new document that took the last run's data back at once is named after those data.
    const std::string title =
        doc->m_strTitleText == kRetrievedTitle ? std::string(kRetrievedTitle) : NextUntitledName();
    return CreateDocumentWindow(std::move(doc), title)->doc.get();
}

namespace {

// Two names of one file: the same path once "..", "." and links are resolved.
bool SameFile(const std::string& a, const std::string& b)
{
    if (a.empty() || b.empty()) return false;
    std::error_code ea, eb;
    const std::filesystem::path ca = std::filesystem::weakly_canonical(a, ea);
    const std::filesystem::path cb = std::filesystem::weakly_canonical(b, eb);
    return ea || eb ? a == b : ca == cb;
}

} // namespace

CLbDoc* CLbApp::OpenDocumentFile(const std::string& path)
{
    // A file that a window already shows is not read a second time: that window comes to
    // the front.
    for (const auto& w : m_windows) {
        if (!SameFile(w->doc->m_strFilePath, path) || !w->frame->Window() || !m_pMainFrame) continue;
        m_pMainFrame->Frame().Activate(w->frame->Window());
        m_recentFiles.Add(path);
        RefreshRecentFileMenu();
        return w->doc.get();
    }
    // The circuit editor's mode and toolbar are the whole program's: the data opened are
    // shown in the ordinary mode.
    if (!LeaveCircuitEditorForLoad()) return nullptr;
    // The file goes into a window of its own and replaces nothing on display: the new document
    // holds no data that a question would be about (not even the last run's).
    auto doc = MakeDocument(false);
    // The document reads the file itself; it is kept only when data were taken in (a file
    // that could not be read has had its message and makes no window).
    if (!doc->OnOpenDocument(path)) return nullptr;
    doc->m_strFilePath = path;
    m_recentFiles.Add(path);
    return CreateDocumentWindow(std::move(doc), FileNameOf(path))->doc.get();
}

bool CLbApp::CloseDocumentWindow(CLbDoc* doc)
{
    DocWindow* w = WindowOf(doc);
    if (!w || !m_pMainFrame || !w->frame->Window()) return false;
    // A document's further windows close first; the last one asks the document.
    for (DocWindow* each : WindowsOf(doc))
        if (WindowsOf(doc).size() > 1 && each->frame->Window() &&
            !m_pMainFrame->Frame().RequestCloseChild(each->frame->Window()))
            return false;
    w = WindowOf(doc);
    if (!w || !w->frame->Window()) return false;
    return m_pMainFrame->Frame().RequestCloseChild(w->frame->Window());
}

bool CLbApp::CloseAllDocuments()
{
    // The framework's close of all documents: each is asked whether it may close.
    for (size_t i = m_windows.size(); i-- > 0;) {
        if (i >= m_windows.size()) continue;
        DocWindow* w = m_windows[i].get();
        // The further windows of a document go with it; the document is asked once. At the end
        // of an unattended macro nobody can answer, so unsaved data are only noted.
        if (m_bUnattendedClose) {
            if (!w->doc->m_bDataSaved && !w->doc->HasNoData())
                std::fprintf(stderr, "%s: the data of this window were not saved by the macro and are discarded.\n",
                             w->frame->Window() ? w->frame->Window()->Title().c_str() : "QRX");
        } else if (WindowsOf(w->doc.get()).size() == 1) {
            // The editor ends before the question: a document kept open is then in the
            // ordinary mode, with the main toolbar, and Save works on it.
            w->doc->EndEditorForClose();
            // The question comes up over the window whose data it is about, the main window
            // restored when minimised. No or Cancel keeps this document and ends the close:
            // the other windows are not asked about.
            if (!w->doc->CanCloseDocument()) return false;
        }
        DestroyDocumentWindow(w, true);
    }
    return m_windows.empty();
}

void CLbApp::RefreshRecentFileMenu()
{
    if (m_pMainFrame) m_pMainFrame->UpdateMenus(m_recentFiles.Files());
}

// ---------------------------------------------------------------- commands

void CLbApp::OnFileNew()
{
    CLbDoc* doc = NewDocument();
    if (doc && m_bInitialized && m_pChooser->ShowOnNewDocument()) m_pChooser->DoTechniqueCommand(*doc);
}

void CLbApp::OnFileOpen()
{
    platform::FileDialogRequest request;
    request.title = "Open";
    request.multiSelect = true;
    request.fileMustExist = false;
    // A typed name that names no file takes the chosen type's extension; with all files,
    // the data file's.
    request.filters = {
        {"QRX binary data files (*.bin)", "*.bin", "bin"},
        {"Text files (*.txt)", "*.txt", "txt"},
        {"Excel Comma Separated Values (*.csv)", "*.csv", "csv"},
        {"All Files (*.*)", "*.*", ""},
    };
    request.defaultExtension = "bin";
    // The data folder, which follows the last file opened or saved, rather than wherever the
    // program was started from.
    request.initialFolder = platform::DataFolderOrDefault(g_appSettings.g_strDataFolder);
    const platform::FileDialogResult result = platform::RunFileDialog(request);
    if (!result.ok) return;
    if (result.paths.empty()) {
        platform::MessageBox("Buffer overflow - directory/file name(s) too long or too many files selected.", "",
                             platform::MbButtons::Ok);
        return;
    }
    for (std::string path : result.paths) {
        if (!FileExists(path)) path += "." + platform::DefaultExtensionFor(request, result.filterIndex);
        OpenDocumentFile(path);
    }
}

void CLbApp::OnOpenRecentFile(int index)
{
    if (index < 0 || size_t(index) >= m_recentFiles.Files().size()) return;
    const std::string path = m_recentFiles.Files()[size_t(index)];
    if (!OpenDocumentFile(path)) {
        m_recentFiles.Remove(index);
        RefreshRecentFileMenu();
    }
}

void CLbApp::OnOldHelp()
{
    m_bUseOldHelp = m_bUseOldHelp ? 0 : 1;
    const std::string hlp = platform::HelpPath(".hlp");
    if (!FileExists(hlp)) {
        if (m_bUseOldHelp) platform::MessageBox(hlp, "Error: File Not Found", platform::MbButtons::Ok);
        m_bUseOldHelp = 0;
    }
    UpdateHelpPath();
}

void CLbApp::OnAppAbout()
{
    CAboutDlg dialog;
    dialog.DoModal();
}

void CLbApp::OnFilePrintSetup() { platform::RunPrinterSetup(); }

// ---------------------------------------------------------------- port

void CLbApp::DetectInstrumentNow(int force, int showErrors)
{
    CLbDoc* doc = GetActiveLbDoc();
    if (!doc) return;
    const bool remembered = IsAutoScanEnabled();
    m_bAutoScanDisabled = 0;
    // An explicit request: the one-shot skip of a new window must not swallow it.
    g_bSkipNextPortOpen = 0;
    doc->AutoDetectInstrument(force, showErrors);
    SetAutoScanEnabled(remembered);
}

int CLbApp::ReopenComPort()
{
    CLbDoc* doc = GetActiveLbDoc();
    if (!doc) return 0;
    // The user asked for this port: it opens even right after a new window was made.
    g_bSkipNextPortOpen = 0;
    return doc->OpenComPort();
}

} // namespace qrx
