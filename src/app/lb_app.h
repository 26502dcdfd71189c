// The application object: start-up (INI profile, options, document template, main frame,
// command line, first document, start-up action), exit, the application's commands (File New,
// File Open, Old Help, About), help routing, the recently-used file list and the documents
// with their windows.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/command_line_info.h"
#include "app/services/startup_services.h"
#include "document/program_version.h"
#include "link/instrument_search.h"
#include "platform/profile/profile.h"
#include "platform/ui/command.h"

namespace qrx {

class CLbDoc;
class CMainFrame;
struct DocWindow;

extern const int g_nInstrumentModel; // the model number of model Wk00
extern std::string g_strProgramBase; // the module path without its extension

inline constexpr const char* kAppSection = "CLbApp";
inline constexpr const char* kRecentFileSection = "Recent File List";
inline constexpr int kRecentFileCount = 8;
// A command that loads data while a circuit fit runs in the editor: the fit is asked to stop.
inline constexpr const char* kLoadDuringCircuitFitText =
    "The circuit fitting is being stopped. Please try again when it has ended.";

// The recently-used file list of eight entries ("File1".."File8" of "Recent File List").
class CRecentFileList {
public:
    void Add(const std::string& path);
    void Remove(int index);
    const std::vector<std::string>& Files() const { return files_; }
    void ReadList(platform::Profile& profile);
    void WriteList(platform::Profile& profile) const;

private:
    std::vector<std::string> files_;
};

class CLbApp : public platform::CommandTarget, public AutoScanOption {
public:
    CLbApp();
    ~CLbApp() override;
    CLbApp(const CLbApp&) = delete;
    CLbApp& operator=(const CLbApp&) = delete;

    // Start-up with the command-line arguments (without the program name); true when the
    // program goes on to its main loop.
    bool InitInstance(const std::vector<std::string>& args);
    // Writes the options back; the exit code.
    int ExitInstance(int exitCode = 0);
    // InitInstance, the host's main loop, ExitInstance.
    int Run(const std::vector<std::string>& args);

    // Profile.
    platform::Profile& Profile() { return m_profile; }
    void SetupProfile();
    void SyncInstrumentModel(bool writing);

    // Commands.
    void OnFileNew();
    void OnFileOpen();
    void OnOldHelp();
    void OnAppAbout();
    void OnFilePrintSetup();
    void OnOpenRecentFile(int index);
    // Window > New Window: a further window on the active document; nullptr without one.
    DocWindow* OnWindowNew();

    // Operations other parts call.
    int GetUseOldHelp() const { return m_bUseOldHelp; }
    std::string GetHelpFilePath() const { return m_strHelpFilePath; }
    std::string GetRetrieveFilePath() const;
    bool IsAutoScanEnabled() override { return m_bAutoScanDisabled == 0; }
    void SetAutoScanEnabled(bool enabled) override;
    void DetectInstrumentNow(int force, int showErrors);
    int ReopenComPort();
    CLbDoc* GetActiveLbDoc() const;
    int IsModelChanged() const { return m_bModelChanged; }
    int IsVersionChanged() const { return m_bVersionChanged; }
    int KeepsToolbarState() const { return m_bToolbarReset ? 0 : 1; }
    int IsInitialized() const { return m_bInitialized; }
    static std::string GetDefaultMacroText();

    // Documents.
    // A new document with its child frame and view; nullptr when it was refused.
    CLbDoc* OpenDocumentFile(const std::string& path);
    CLbDoc* NewDocument();
    // Closes one document's window through its close rule; true when it closed.
    bool CloseDocumentWindow(CLbDoc* doc);
    // Closes the documents one after the other (the main frame's close, File > Exit): a
    // document with unsaved data brings its window to the front, its tab shown, and asks;
    // the first answer that keeps a document ends the walk, so the windows not reached yet
    // are not asked about. True when none is left. At the end of an unattended macro nobody
    // can answer: the documents close without the question, and unsaved data are reported on
    // stderr.
    bool CloseAllDocuments();
    // Leaves the circuit editor before a command loads data (the editor's Exit, as the
    // simulation toolbar's Exit leaves it): the main toolbar comes back and the commands of
    // the ordinary mode work on what is loaded. False, with a word to the user, while a
    // circuit fit runs and the editor cannot go yet.
    bool LeaveCircuitEditorForLoad();
    std::vector<CLbDoc*> Documents() const;
    CMainFrame* MainFrame() const { return m_pMainFrame.get(); }
    const CRecentFileList& RecentFiles() const { return m_recentFiles; }

    // The parsed command line and the start-up action.
    const CCommandLineInfoQRX& CommandLine() const { return m_cmdInfo; }
    const std::string& RunMacroPath() const { return m_strRunMacroPath; }
    void StoreRunMacroPath(const CCommandLineInfoQRX& info);
    void StartUpAction();

    // The technique chooser and the macro settings in use; a null pointer keeps the present one.
    void SetTechniqueChooser(std::unique_ptr<TechniqueChooserService> chooser);
    void SetMacroService(std::unique_ptr<MacroService> macro);

    // Flags, public: the commands and dialogs read and set them directly.
    int m_bUseOldHelp = 0;
    int m_bVersionChanged = 1;
    int m_bModelChanged = 1;
    int m_bHidePinTip = 0;
    int m_bInitialized = 0;
    int m_bAutoScanDisabled = 0;
    int m_bToolbarReset = 1;
    int m_bUnattendedClose = 0; // the end of an unattended macro: nobody answers questions
    std::string m_strModulePath;
    std::string m_strRunMacroPath;

private:
    void RegisterCommands();
    void UpdateHelpPath();
    void RefreshRecentFileMenu();
    DocWindow* WindowOf(const CLbDoc* doc) const;
    // Brings the window to the front with its tab shown, before a question about its data.
    void ShowWindowForQuestion(DocWindow* w);
    DocWindow* CreateDocumentWindow(std::unique_ptr<CLbDoc> doc, const std::string& title);
    // Gives `w` (its document already set) a plot view and a child frame titled `title`.
    DocWindow* AttachWindow(DocWindow* w, const std::string& title);
    std::vector<DocWindow*> WindowsOf(const CLbDoc* doc) const;
    // Captions of the document's windows: the title, numbered when there are several.
    void SetWindowTitles(const CLbDoc* doc, const std::string& title);
    void DestroyDocumentWindow(DocWindow* window, bool removeChild);
    std::string NextUntitledName();

    platform::Profile m_profile;
    std::unique_ptr<platform::CProfileSection> m_pSection;
    std::unique_ptr<CMainFrame> m_pMainFrame;
    std::vector<std::unique_ptr<DocWindow>> m_windows;
    CRecentFileList m_recentFiles;
    CCommandLineInfoQRX m_cmdInfo;
    std::string m_strHelpFilePath;
    std::unique_ptr<TechniqueChooserService> m_pChooser;
    std::unique_ptr<MacroService> m_pMacro;
    int m_nUntitled = 0;
};

// The one application object (nullptr outside its lifetime).
CLbApp* GetLbApp();

} // namespace qrx
