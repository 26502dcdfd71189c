#include "app/main_frame.h"

#include <algorithm>

#include "app/customize_dlg.h"
#include "app/toolbar_images.h"
#include "commands/command_ids.h"
#include "commands/menus.h"
#include "commands/toolbars.h"
#include "document/file_io.h"
#include "document/ui_mode_flags.h"
#include "platform/paths/paths.h"
#include "platform/text/codec.h"
#include "platform/text/cut_text.h"
#include "platform/ui/message_box.h"
#include "platform/ui/ui_host.h"
#include "techniques/technique_id.h"

namespace qrx {

using platform::MbButtons;
using platform::MbIcon;

CMainFrame::CMainFrame()
    : m_wndSimToolBar(m_frame, kSimulationToolbarId), m_wndMenuBar(m_frame), m_wndToolBar(m_frame, kMainToolbarId)
{
    RegisterCommands();
}

CMainFrame::~CMainFrame() = default;

void CMainFrame::RegisterCommands()
{
    OnCommand(ID_ENTER_SIMULATION_MODE, [this] { OnEnterSimulationMode(); });
    OnCommand(ID_LEAVE_SIMULATION_MODE, [this] { OnLeaveSimulationMode(); });
    OnCommand(ID_SWITCH_TOOLBARS, [this] { SwitchToolbars(); });
    OnCommand(ID_NEXT_WINDOW, [this] { m_frame.ActivateNext(); });
    OnCommand(ID_PREVIOUS_WINDOW, [this] { m_frame.ActivatePrevious(); });
    // Moving between windows needs a second window; the simulation toolbar's own button is
    // there only while that toolbar is shown.
    OnUpdate(ID_NEXT_WINDOW, [this](platform::CmdUI& ui) { ui.Enable(m_frame.Children().size() > 1); });
    OnUpdate(ID_PREVIOUS_WINDOW, [this](platform::CmdUI& ui) { ui.Enable(m_frame.Children().size() > 1); });
    OnUpdate(ID_SWITCH_TOOLBARS, [](platform::CmdUI& ui) { ui.Enable(g_bSimToolbarShown != 0); });
    OnUpdate(ID_VIEW_TOOLBAR, [](platform::CmdUI& ui) {
        ui.SetCheck(1);
        ui.Enable(false);
    });
    OnUpdate(ID_VIEW_STATUS_BAR, [](platform::CmdUI& ui) {
        ui.SetCheck(1);
        ui.Enable(false);
    });
    // Help: F1 and Help Topics open the help. Shift+F1 (the help button) turns on the help
    // pointer: the next command chosen from a menu, toolbar or key shows its help topic
    // instead of running; choosing the help button again turns the pointer off.
    OnCommand(ID_HELP_FINDER, [this] { HtmlHelp(0, kHtmlHelpContext); });
    OnCommand(ID_DEFAULT_HELP, [this] { HtmlHelp(0, kHtmlHelpContext); });
    OnCommand(ID_HELP, [this] { ShowHelpTopic(0); });
    OnCommand(ID_CONTEXT_HELP, [this] { SetHelpPointer(!m_bHelpPointer); });
    m_frame.beforeCommand = [this](int id) {
        if (!m_bHelpPointer || id == ID_CONTEXT_HELP) return false;
        SetHelpPointer(false);
        ShowHelpTopic(uint32_t(CommandHelpContext(id)));
        return true;
    };
    OnUpdate(ID_CONTEXT_HELP, [](platform::CmdUI& ui) { ui.Enable(true); });
    OnCommand(ID_CUSTOMIZE_TOOLBAR, [this] { OnCustomizeToolbar(); });
    OnUpdate(ID_CUSTOMIZE_TOOLBAR, [](platform::CmdUI& ui) { ui.Enable(g_bSimToolbarShown == 0); });
}

namespace {

// The toolbar's button images: the drawn strips installed with the program (beside the
// executable, in ../share/qrx, or in the source tree of a development build); without them a
// strip of lettered images is drawn into the program base.
void PrepareImages(platform::Toolbar& bar, const char* fallbackName)
{
    const std::string name = bar.imageStrip;
    const std::string exe = platform::ExecutableFolder();
    std::vector<std::string> candidates = {platform::ProgramBase() + "/toolbars/" + name};
    if (!exe.empty()) {
        candidates.push_back(exe + "/resources/toolbars/" + name);
        candidates.push_back(exe + "/../share/qrx/toolbars/" + name);
    }
#ifdef QRX_RESOURCE_DIR
    candidates.push_back(std::string(QRX_RESOURCE_DIR) + "/toolbars/" + name);
#endif
    for (const std::string& path : candidates) {
        if (!name.empty() && FileExists(path)) {
            bar.imageStrip = path;
            return;
        }
    }
    const std::string path = platform::ProgramBase() + "/" + fallbackName;
    bar.imageStrip = WriteToolbarImageStrip(bar, path) ? path : std::string();
}

} // namespace

namespace {

// A path's parts between its '/'s; an absolute path's first part is empty.
std::vector<std::string> PathParts(const std::string& path)
{
    std::vector<std::string> parts;
    for (size_t start = 0;;) {
        const size_t sep = path.find('/', start);
        parts.push_back(path.substr(start, sep == std::string::npos ? std::string::npos : sep - start));
        if (sep == std::string::npos) break;
        start = sep + 1;
    }
    return parts;
}

// The head of a path: "/first" for an absolute path, "first" otherwise; `first` is the index
// of that part.
std::string PathHead(const std::vector<std::string>& parts, size_t& first)
{
    first = parts.front().empty() ? 1 : 0;
    return (first ? "/" : "") + parts[first];
}

// A path cut to about `maxChars` characters in the middle, keeping its head and its file name.
std::string AbbreviatePath(const std::string& path, size_t maxChars)
{
    if (platform::Utf8Length(path) <= maxChars) return path;
    const std::vector<std::string> parts = PathParts(path);
    size_t first = 0;
    const std::string head = PathHead(parts, first);
    if (parts.size() <= first + 2) return path; // nothing between head and name to leave out
    std::string tail = "/" + parts.back();
    if (platform::Utf8Length(head + "/..." + tail) > maxChars) return "..." + tail;
    // Folders from the end while they fit; with all of them the path is shown whole.
    for (size_t k = parts.size() - 1; k-- > first + 1;) {
        const std::string longer = "/" + parts[k] + tail;
        if (platform::Utf8Length(head + "/..." + longer) > maxChars) return head + "/..." + tail;
        tail = longer;
    }
    return path;
}

std::string DoubledAmpersands(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '&') out += '&';
        out += c;
    }
    return out;
}

// A path that would read as another one when shortened: its head, "...", and the folders
// from the last one in which it differs from any of `others` on to its name, so that each
// reads apart from the others; the whole path when nothing would be left out.
std::string AbbreviateApart(const std::string& path, const std::vector<std::string>& others)
{
    const std::vector<std::string> parts = PathParts(path);
    size_t keep = 1; // parts kept from the end: at least the name
    for (const std::string& other : others) {
        const std::vector<std::string> theirs = PathParts(other);
        size_t same = 0;
        while (same < parts.size() && same < theirs.size() &&
               parts[parts.size() - 1 - same] == theirs[theirs.size() - 1 - same])
            ++same;
        keep = std::max(keep, std::min(same + 1, parts.size()));
    }
    size_t first = 0;
    const std::string head = PathHead(parts, first);
    if (keep + first + 1 >= parts.size()) return path;
    std::string tail;
    for (size_t k = parts.size() - keep; k < parts.size(); ++k) tail += "/" + parts[k];
    return head + "/..." + tail;
}

} // namespace

std::vector<std::string> RecentFileMenuNames(const std::vector<std::string>& paths, size_t maxChars)
{
    std::vector<std::string> shortened;
    for (const std::string& path : paths) shortened.push_back(AbbreviatePath(path, maxChars));
    std::vector<std::string> names;
    for (size_t i = 0; i < paths.size(); ++i) {
        std::vector<std::string> alike;
        for (size_t j = 0; j < paths.size(); ++j)
            if (j != i && shortened[j] == shortened[i] && paths[j] != paths[i]) alike.push_back(paths[j]);
        const std::string name = alike.empty() ? shortened[i] : AbbreviateApart(paths[i], alike);
        // No name widens the menu past twice the length asked for, however long its parts.
        names.push_back(DoubledAmpersands(platform::CutInTheMiddle(name, 2 * maxChars)));
    }
    return names;
}

int CMainFrame::OnCreate()
{
    // A first window of 8:5 that fits a small screen.
    m_frame.SetSize(1120, 700);
    AdjustAspectRatio(0);

    // The main toolbar: built from its layout, then the reset rule as after every load.
    platform::Toolbar main = MainToolbarLayout();
    main.visible = true;
    PrepareImages(main, "toolbar_main.bmp");
    m_frame.AddToolbar(main);
    m_wndToolBar.OnReset();
    if (!CreateMainToolbar()) return -1;

    m_frame.SetStatusPaneCount(2);
    m_frame.SetStatusBarVisible(true);

    platform::Toolbar sim = SimulationToolbarLayout();
    sim.title = kSimulationToolbarTitle;
    sim.visible = false;
    PrepareImages(sim, "toolbar_simulation.bmp");
    m_frame.AddToolbar(sim);
    m_wndSimToolBar.OnReset();
    g_bSimToolbarShown = 0;
    return 0;
}

int CMainFrame::CreateMainToolbar()
{
    if (platform::Toolbar* bar = m_frame.FindToolbar(kMainToolbarId)) bar->title = kMainToolbarTitle;
    m_bQuickCustomize = true;
    m_frame.SetMenuBar(MainFrameMenu());
    m_frame.SetAccelerators(FrameAccelerators());
    m_frame.ToolbarsChanged();
    return 1;
}

void CMainFrame::UpdateMenus(const std::vector<std::string>& recentFiles)
{
    platform::Menu menu = m_frame.Children().empty() ? MainFrameMenu() : DocumentMenu();
    // The placeholder of the recently-used list becomes one item per file ("&1 path").
    for (platform::MenuItem& top : menu) {
        auto& items = top.items;
        for (size_t i = 0; i < items.size(); ++i) {
            if (items[i].type != platform::MenuItem::Type::Command || items[i].id != ID_FILE_MRU_FILE1) continue;
            if (recentFiles.empty()) break; // the placeholder stays, greyed
            std::vector<platform::MenuItem> files;
            const std::vector<std::string> names = RecentFileMenuNames(recentFiles);
            for (size_t k = 0; k < recentFiles.size() && int(k) < kMruFileCount; ++k)
                files.push_back(platform::MenuItem::Command(ID_FILE_MRU_FILE1 + int(k),
                                                            "&" + std::to_string(k + 1) + " " + names[k]));
            items.erase(items.begin() + long(i));
            items.insert(items.begin() + long(i), files.begin(), files.end());
            break;
        }
    }
    m_frame.SetMenuBar(std::move(menu));
}

void CMainFrame::AdjustAspectRatio(int flag)
{
    const int w = m_frame.Width();
    const int h = m_frame.Height();
    if (h > w) m_frame.SetSize(w, w * 5 / 8);
    else if (flag) m_frame.SetSize(h * 8 / 5, h);
}

void CMainFrame::SwitchToolbars()
{
    g_bReapplyToolbars = 0;
    const ToolbarMode mode = ToolbarModeFor(g_bSimToolbarShown != 0);
    m_frame.ShowToolbar(kMainToolbarId, mode.mainToolbarVisible);
    m_frame.ShowToolbar(kSimulationToolbarId, mode.simulationToolbarVisible);
    m_bQuickCustomize = mode.quickCustomize;
    if (g_bSimToolbarShown) {
        if (platform::ChildFrame* child = m_frame.ActiveChild()) child->SetMaximized(true);
        if (m_nWidthBeforeEditor == 0) {
            m_nWidthBeforeEditor = m_frame.Width();
            m_nHeightBeforeEditor = m_frame.Height();
        }
        AdjustAspectRatio(1);
    } else if (m_nWidthBeforeEditor > 0) {
        // The window as it was before the simulation toolbar: its 8:5 was for the circuit.
        m_frame.SetSize(m_nWidthBeforeEditor, m_nHeightBeforeEditor);
        m_nWidthBeforeEditor = m_nHeightBeforeEditor = 0;
    }
    m_frame.Notify(platform::FrameChange::Toolbars);
}

void CMainFrame::OnEnterSimulationMode()
{
    switch (g_nCurrentTechnique) {
    case TECH_CV:
    case TECH_LSV: g_bCvMechanismRequest = 1; break;
    case TECH_IMP:
        g_bCircuitEditorMode = 1;
        g_bSimToolbarShown = 1;
        SwitchToolbars();
        break;
    default: break;
    }
}

void CMainFrame::OnLeaveSimulationMode()
{
    if (g_nCurrentTechnique == TECH_IMP && g_bImpFitRunning) {
        g_bImpFitRunning = 0;
        g_bImpFitStopRequest = 1;
        return;
    }
    g_bSimToolbarShown = 0;
    SwitchToolbars();
    g_bCircuitEditorMode = 0;
    g_bReplotRequest = 1;
}

bool CMainFrame::OnClose()
{
    if (!g_bSimToolbarShown) SaveBarsState();
    if (g_bRunning) {
        platform::MessageBox(kMainCloseRefusal, "Warning", MbButtons::Ok, MbIcon::None);
        return false;
    }
    if (g_nCurrentTechnique == TECH_IMP && g_bSimToolbarShown == 1) OnLeaveSimulationMode();
    // A circuit fit must have returned before its document goes: the close waits for it.
    if (g_bImpFitRunning) {
        g_bImpFitStopRequest = 1;
        return false;
    }
    if (g_nCurrentTechnique == TECH_CV && g_nCvFitDepth > 0) {
        m_frame.ExecuteCommand(ID_STOP_RUN);
        return false;
    }
    if (closeAllDocuments && !closeAllDocuments()) return false;
    if (g_nViewCount > 0) return false;
    return true;
}

void CMainFrame::SaveBarsState()
{
    // Only the main toolbar shown on its own is the state kept for the next start: never the
    // simulation toolbar in its place, nor a hidden main toolbar. (OnClose saves the bars only
    // outside the simulation mode.)
    if (!profile || m_frame.IsToolbarVisible(kSimulationToolbarId) || !m_frame.IsToolbarVisible(kMainToolbarId)) return;
    platform::Profile& p = profile();
    CMFCToolBarQRX::SaveParameters(p, kBarsProfileName);
    m_wndToolBar.SaveState(p, kBarsProfileName, -1, -1);
    m_wndMenuBar.SaveState(p, kBarsProfileName, -1, -1);
}

void CMainFrame::LoadBarsState()
{
    if (!profile) return;
    platform::Profile& p = profile();
    CMFCToolBarQRX::LoadParameters(p, kBarsProfileName);
    if (!keepsToolbarState || keepsToolbarState()) m_wndToolBar.LoadState(p, kBarsProfileName, -1, -1);
    // The main toolbar is always shown (View > Toolbar cannot hide it): a profile that kept it
    // hidden would leave the user without it.
    m_frame.ShowToolbar(kMainToolbarId, true);
    if (!versionChanged || !versionChanged()) m_wndMenuBar.LoadState(p, kBarsProfileName, -1, -1);
}

void CMainFrame::SetHelpPointer(bool on)
{
    m_bHelpPointer = on;
    platform::SetCursor(on ? platform::CursorShape::Help : platform::CursorShape::Arrow);
    m_frame.SetPaneText(0, on ? "Choose a command, button or menu item to see its help" : "Ready");
}

void CMainFrame::ShowHelpTopic(uint32_t contextId)
{
    if (useOldHelp && useOldHelp()) WinHelp(contextId, kHelpContext);
    else HtmlHelp(contextId, kHtmlHelpContext);
}

void CMainFrame::WinHelp(uint32_t data, unsigned command)
{
    if (!useOldHelp || !useOldHelp()) {
        platform::MessageBox("Error - CMainFrame::WinHelp redirected to htmlhelp\n", "", MbButtons::Ok);
        HtmlHelp(data, command);
        return;
    }
    if (command == kHelpContext && IsMainMenuHelpContext(data)) {
        data = 0;
        command = kHelpFinder;
    }
    const std::string file = helpFilePath ? helpFilePath() : std::string();
    if (!FileExists(file)) {
        platform::MessageBox("Cannot find the " + file +
                                 " Help file. Check to see that the file exists on your disk. "
                                 "If it doesn't, you need to reinstall it.",
                             "Help", MbButtons::Ok);
        return;
    }
    ShowHelpPage(command == kHelpFinder ? 0 : data);
}

void CMainFrame::HtmlHelp(uint32_t data, unsigned command)
{
    if (useOldHelp && useOldHelp()) {
        platform::MessageBox("Error - CMainFrame::HtmlHelp redirected to WinHelp", "", MbButtons::Ok);
        WinHelp(data, command);
        return;
    }
    // The help is the pages of the help folder; without them the user is told so plainly
    // rather than sent looking for a help file of another system.
    ShowHelpPage(data);
}

void CMainFrame::ShowHelpPage(uint32_t contextId)
{
    const std::string page = platform::HelpPagePath(contextId);
    if (!page.empty()) {
        if (!platform::ShowHelpTopic(contextId))
            platform::MessageBox("The help page " + page + " could not be shown.", "Help", MbButtons::Ok);
        return;
    }
    std::string folder = platform::ActiveHelpFolder();
    if (folder.empty()) folder = platform::HelpFolder();
    platform::MessageBox("No help pages are installed.\n\nThe help pages (index.html and the pages of the topics) "
                         "are looked for in " +
                             folder + ".",
                         "Help", MbButtons::Ok, platform::MbIcon::Information);
}

void CMainFrame::OnCustomizeToolbar()
{
    CCustomizeToolbarDlg dialog(m_wndToolBar);
    dialog.DoModal();
    OnToolbarCustomize(0);
}

void CMainFrame::OnToolbarCustomize(int started)
{
    // The end of a session: the main toolbar's button styles, then a fresh layout of the bars.
    if (!started) m_wndToolBar.ApplyButtonStyles();
    m_frame.Notify(platform::FrameChange::Toolbars);
}

void CMainFrame::SendIdleUpdateCmdUI() { m_frame.SendIdleUpdate(); }

void CMainFrame::UpdatePauseButton()
{
    if (platform::Toolbar* bar = m_frame.FindToolbar(kMainToolbarId))
        if (bar->IndexOf(ID_PAUSE_RESUME) >= 0) m_frame.SendIdleUpdate();
}

} // namespace qrx
