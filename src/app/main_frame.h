// The program's main window: menu bar, the main and the simulation toolbar that take turns,
// the status bar with its message and technique panes, the document windows as tabs; the
// simulation-mode commands, the close rules, help routing and the saved bar layouts.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/toolbar_qrx.h"
#include "platform/profile/profile.h"
#include "platform/ui/command.h"
#include "platform/ui/frame.h"

namespace qrx {

inline constexpr const char* kMainCloseRefusal =
    "Please terminate the present experiment or simulation before closing the application.";

// HELP_CONTEXT, HELP_FINDER and HH_HELP_CONTEXT of the help calls.
inline constexpr unsigned kHelpContext = 1;
inline constexpr unsigned kHelpFinder = 11;
inline constexpr unsigned kHtmlHelpContext = 15;

// The names the File menu shows for the recently-used files, one per path: a path of at
// most `maxChars` characters whole; a longer one as its first folder, "...", and as many of
// its last folders as fit before the file name, which always stays whole
// ("/home/.../march/run1.bin"). Two paths that would read alike are shown whole. Each '&' is
// doubled, so that a name shows it rather than a mnemonic.
std::vector<std::string> RecentFileMenuNames(const std::vector<std::string>& paths, size_t maxChars = 40);

class CMainFrame : public platform::CommandTarget {
public:
    CMainFrame();
    ~CMainFrame() override;

    platform::MainFrame& Frame() { return m_frame; }

    // The creation sequence; 0 on success, -1 when a bar could not be made.
    int OnCreate();
    int CreateMainToolbar();
    void AdjustAspectRatio(int flag);
    void SwitchToolbars();
    void OnEnterSimulationMode();
    void OnLeaveSimulationMode();
    // The close rule; true when the program may end.
    bool OnClose();

    // Menus: the frame's own while no document is open, the document's otherwise, with the
    // recently-used files in place of the File menu's placeholder.
    void UpdateMenus(const std::vector<std::string>& recentFiles);

    void SaveBarsState();
    void LoadBarsState();

    // Help.
    void ShowHelpTopic(uint32_t contextId);
    // The help pointer of Shift+F1: while on, the next command shows its help topic.
    void SetHelpPointer(bool on);
    bool HelpPointer() const { return m_bHelpPointer; }
    void WinHelp(uint32_t data, unsigned command);
    void HtmlHelp(uint32_t data, unsigned command);
    // The help folder's page of the topic (or its index), or a box saying that no help pages
    // are installed.
    void ShowHelpPage(uint32_t contextId);

    // View > Toolbar > "Add or Remove Buttons...", and the end of a customisation session.
    void OnCustomizeToolbar();
    void OnToolbarCustomize(int started);

    void SendIdleUpdateCmdUI();
    void UpdatePauseButton();

    // What the frame needs of the application.
    std::function<platform::Profile&()> profile;
    std::function<bool()> useOldHelp;
    std::function<std::string()> helpFilePath;
    std::function<bool()> keepsToolbarState;
    std::function<bool()> versionChanged;
    std::function<bool()> closeAllDocuments; // true when no document is left

    // The window model first: the bars below refer to it.
    platform::MainFrame m_frame;
    CMFCToolBarQRX m_wndSimToolBar;
    CMFCMenuBarQRX m_wndMenuBar;
    CMFCToolBarQRX m_wndToolBar;
    bool m_bQuickCustomize = true;
    // The window's size before the circuit editor made it 8:5 (0 while the editor is not
    // shown): leaving the editor gives it back.
    int m_nWidthBeforeEditor = 0, m_nHeightBeforeEditor = 0;

private:
    void RegisterCommands();
    bool m_bHelpPointer = false;
};

} // namespace qrx
