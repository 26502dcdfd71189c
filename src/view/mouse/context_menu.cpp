// The plot view's context menu: menu 861's six sub-menus as data, the conditions under
// which no menu opens, the builders that pick a sub-menu by the document's state and add
// the items of the moment, and the five commands the view handles itself. Items added at
// run time go before the Help item; the chosen command goes through the command router,
// whose update handlers grey the items of commands that cannot act.
#include <algorithm>
#include <string>
#include <utility>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "platform/ui/message_box.h"
#include "platform/ui/ui_host.h"
#include "techniques/technique_id.h"
#include "view/mouse/axis_options.h"
#include "view/mouse/menu_images.h"
#include "view/plot/lb_view.h"

namespace qrx {

using platform::Menu;
using platform::MenuItem;
using platform::Point;

namespace {

// SubMenuOf writes its ids as plain numbers, so these constants must stay equal to them: Remove,
// Find and InsertBeforeHelp match by id alone. If 33120 changed in one place only, the run-time
// items would land after Help instead of before it.
constexpr int kCmdContextHelp = 33120;
constexpr int kCmdAxisOptions = 33121;
constexpr int kCmdRescaleAxis = 33122;
constexpr int kCmdInsertText = 33123;
constexpr int kCmdExitCursorLock = 33124;
constexpr int kCmdGraphOptions = 32819;
constexpr int kCmdExit = 32807;

// Added to m_nMenuHelpId to form the help context, so 32813 becomes 65536 + 32813 = 98349.
constexpr uint32_t kMenuHelpBase = 0x10000;

enum SubMenu { kDefault = 0, kBeforeRun = 1, kDuringRun = 2, kAfterRun = 3, kParallel = 4, kExitOnly = 5 };

// An item from the resource's text: "Open...\tCtrl+O" keeps the accelerator apart.
MenuItem Item(int id, const std::string& text)
{
    // Splits at the first tab: "Open...\tCtrl+O" gives the text "Open..." and the accelerator
    // "Ctrl+O". Text without a tab is used whole and gets no accelerator.
    const size_t tab = text.find('\t');
    if (tab == std::string::npos) return MenuItem::Command(id, text);
    return MenuItem::Command(id, text.substr(0, tab), text.substr(tab + 1));
}

// Menu resource 861.
Menu SubMenuOf(int position)
{
    // Each call builds a new menu, so the builder can rename, insert and remove items without
    // affecting the next one. An unknown position gives an empty menu, which OnContextMenu does
    // not open.
    switch (position) {
    case kDefault:
        return {MenuItem::Popup("File", {Item(57600, "New...\tCtrl+N"), Item(57601, "Open...\tCtrl+O"),
                                         Item(57604, "Save As...\tCtrl+S")}),
                MenuItem::Separator(), Item(32819, "Graph Options..."), Item(33120, "Help\tF1")};
    case kBeforeRun:
        return {Item(57601, "Open...\tCtrl+O"), Item(32799, "Macro Command..."), MenuItem::Separator(),
                Item(32789, "Technique..."),    Item(32790, "Parameters..."),    Item(32792, "Hardware Test"),
                MenuItem::Separator(),          Item(32793, "Run Experiment")};
    case kDuringRun:
        return {Item(32793, "Skip Quiet/Precond/Deposit Time"), Item(32794, "Pause / Resume"),
                Item(32795, "Stop Run (use toolbar for real-time)"), Item(33120, "Help\tF1")};
    case kAfterRun: return {Item(32807, "Finish Experiment")};
    case kParallel:
        return {Item(32819, "Graph Options..."), Item(33119, "Manage Data Series..."),
                Item(32807, "Exit Parallel Mode"), MenuItem::Separator(), Item(33120, "Help\tF1")};
    case kExitOnly: return {Item(32807, "Exit"), Item(33120, "Help\tF1")};
    default: return {};
    }
}

// Searches depth first, going into popups, and returns the first command with the id, or null. The
// pointer refers to an item inside the menu, so use it before the next insertion or removal.
MenuItem* Find(Menu& menu, int id)
{
    for (MenuItem& m : menu) {
        if (m.type == MenuItem::Type::Command && m.id == id) return &m;
        if (m.type == MenuItem::Type::Popup)
            if (MenuItem* inner = Find(m.items, id)) return inner;
    }
    return nullptr;
}

// The item's picture as its unchecked image.
void SetItemImage(Menu& menu, int id)
{
    // Does nothing when the id is not in the menu, so an item added at run time must be inserted
    // before its image is set.
    if (MenuItem* m = Find(menu, id)) m->image = MenuImageOfCommand(id);
}

// The item's picture as its checked image only.
void SetItemCheckImage(Menu& menu, int id)
{
    if (MenuItem* m = Find(menu, id)) m->checkedImage = MenuImageOfCommand(id);
}

// Inserts before the Help item (at the end when the sub-menu has none).
void InsertBeforeHelp(Menu& menu, MenuItem item)
{
    // Only the top level is searched for Help. Each new item goes directly in front of it and so
    // after the ones inserted earlier: the order of the calls is the order on screen.
    auto at = std::find_if(menu.begin(), menu.end(), [](const MenuItem& m) {
        return m.type == MenuItem::Type::Command && m.id == kCmdContextHelp;
    });
    menu.insert(at, std::move(item));
}

// Removes every top-level command with this id; unlike Find it does not look into popups.
void Remove(Menu& menu, int id)
{
    menu.erase(std::remove_if(menu.begin(), menu.end(),
                              [id](const MenuItem& m) { return m.type == MenuItem::Type::Command && m.id == id; }),
               menu.end());
}

} // namespace

void CLbView::InstallContextCommands()
{
    OnCommand(kCmdContextHelp, [this] { OnContextHelp(); });
    OnCommand(kCmdAxisOptions, [this] { OnAxisOptions(); });
    OnCommand(kCmdRescaleAxis, [this] { OnRescaleAxis(); });
    OnCommand(kCmdInsertText, [this] { OnInsertText(); });
    // Setting this hook is also what enables Insert Text, since the update handler below tests
    // whether it is set.
    m_insertTextAt = [this](Point lp) { InsertTextAt(lp.x, lp.y); };
    OnCommand(kCmdExitCursorLock, [this] { OnExitCursorLock(); });
    // Axis Options waits for its dialog (and an axis under the click, outside the marking
    // modes), Insert Text for the annotations; Exit Cursor Lock needs the lock on.
    CommandTarget::OnUpdate(kCmdAxisOptions, [this](platform::CmdUI& ui) {
        ui.Enable(HasAxisOptionsDialog() && (m_bOverXAxis || m_bOverYAxis) && !doc_.m_bBaselineMode &&
                  !doc_.m_bPointModifyMode);
    });
    CommandTarget::OnUpdate(kCmdInsertText,
                            [this](platform::CmdUI& ui) { ui.Enable(static_cast<bool>(m_insertTextAt)); });
    CommandTarget::OnUpdate(kCmdExitCursorLock,
                            [](platform::CmdUI& ui) { ui.Enable(g_appSettings.g_bCursorLocked != 0); });
}

bool CLbView::IsContextMenuBlocked() const
{
    const CLbDoc& doc = doc_;
    const int tech = doc.m_presentParams.m_nTechnique;
    const CAppSettings& s = g_appSettings;
    if (g_nCvFitDepth > 0 || doc.m_bCvFitRunning || g_bImpFitRunning || g_bSimToolbarShown || doc.m_nPlotMode == 3)
        return true;
    if (tech == TECH_IMP && doc.m_bCircuitEditorOn) return true;
    // These modes block the menu only while the cursor is in the plot frame. Outside it the menu
    // still opens, which is how the exit item for a marking mode or for the cursor lock is
    // reached.
    if (m_bCursorInFrame && (doc.m_bBaselineMode || doc.m_bPointModifyMode || s.g_bCursorLocked)) return true;
    // For this technique the menu opens only with no points and no run in progress; one displayed
    // point or a running experiment blocks it.
    if (tech == TECH_SPC && !(doc.m_displayedParams.m_nPointCount < 1 && !doc.m_bRunning)) return true;
    if (doc.m_displayedParams.m_nTechnique == TECH_SECM) return true;
    if (m_vtkZplot.isBuilt && m_vtkZplot.isBuilt()) return true;
    return false;
}

Menu CLbView::BuildContextMenu(Point screen)
{
    CLbDoc& doc = doc_;
    const CAppSettings& s = g_appSettings;
    // Cleared first because the before-run and after-run menus set no topic and would otherwise
    // keep that of the menu shown before.
    m_nMenuHelpId = 0;
    Menu menu;
    // The order of the tests matters: a run in progress wins over everything, then a started run
    // whose plot is not ready, then an empty plot. The mode menus are considered only once there
    // are points to show.
    if (doc.m_bRunning) {
        // During a run: the run controls.
        menu = SubMenuOf(kDuringRun);
        SetItemImage(menu, 32793);
        SetItemImage(menu, 32794);
        SetItemImage(menu, 32795);
        if (doc.CanReverseScan()) {
            InsertBeforeHelp(menu, MenuItem::Command(32796, "&Reverse Scan"));
            SetItemImage(menu, 32796);
        }
        if (doc.CanZeroCurrentOrTime()) {
            InsertBeforeHelp(menu, MenuItem::Command(32981, "Zero &Current"));
            SetItemImage(menu, 32981);
            InsertBeforeHelp(menu, MenuItem::Command(32984, "Zero &Time"));
        }
        InsertBeforeHelp(menu, MenuItem::Separator());
        m_nMenuHelpId = 32793;
    } else if (doc.m_bRunStarted && !doc.m_bPlotReady) {
        menu = SubMenuOf(kAfterRun);
        SetItemImage(menu, 32807);
    } else if (doc.m_displayedParams.m_nPointCount < 1) {
        menu = SubMenuOf(kBeforeRun);
        for (int id : {57601, 32799, 32789, 32790, 32793}) SetItemImage(menu, id);
    } else if (doc.m_nPlotMode == 2) {
        menu = SubMenuOf(kParallel);
        SetItemImage(menu, 32807);
        SetItemImage(menu, 32819);
        m_nMenuHelpId = 32809;
    } else if (doc.m_bBaselineMode || doc.m_bPointModifyMode) {
        menu = SubMenuOf(kExitOnly);
        const char* name = doc.m_bBaselineMode ? "Linear Baseline Correction" : "Data Point Modifying";
        m_nMenuHelpId = doc.m_bBaselineMode ? 32828 : 32830;
        // Turns "Exit" into, for example, "Exit Linear Baseline Correction Mode". The baseline
        // name is used if both flags are set.
        if (MenuItem* exit = Find(menu, kCmdExit)) exit->text = exit->text + " " + name + " Mode";
        SetItemImage(menu, kCmdExit);
    } else {
        // The plot: the clicked point decides the axis and text items.
        menu = SubMenuOf(kDefault);
        m_nMenuHelpId = 32807;
        const Point client = surface_ ? surface_->ScreenToClient(screen) : screen;
        const Point lp = ClientToLogical(client);
        for (int id : {57600, 57601, 57604}) SetItemImage(menu, id);
        // On an axis, Axis Options takes the place of Graph Options. Rescale Axis is left out
        // while the cursor is locked or a zoom or manual results mode is on.
        if (HitTestAxes(lp) != 0) {
            Remove(menu, kCmdGraphOptions);
            InsertBeforeHelp(menu, MenuItem::Command(kCmdAxisOptions, "&Axis Options..."));
            if (!s.g_bCursorLocked && !doc.m_bZoomMode && !doc.m_bManualResultsMode)
                InsertBeforeHelp(menu, MenuItem::Command(kCmdRescaleAxis, "&Rescale Axis"));
        } else {
            SetItemImage(menu, kCmdGraphOptions);
        }
        if (m_bCursorInFrame) {
            if (!s.g_bCursorLocked && !doc.m_bBaselineMode && !doc.m_bPointModifyMode) {
                InsertBeforeHelp(menu, MenuItem::Command(kCmdInsertText, "&Insert Text..."));
                // The command runs after the menu has closed and carries no position, so the
                // clicked logical point is kept here for OnInsertText.
                m_ptInsertText = lp;
            }
        } else if (s.g_bCursorLocked) {
            InsertBeforeHelp(menu, MenuItem::Command(kCmdExitCursorLock, "&Exit Cursor Lock (Graph Options)"));
        }
        if (doc.m_nPlotMode == 1) {
            InsertBeforeHelp(menu, MenuItem::Command(33117, "&Manage Data Series..."));
            // Shares its id with "Finish Experiment" and "Exit Parallel Mode"; only the text
            // differs with the state.
            InsertBeforeHelp(menu, MenuItem::Command(kCmdExit, "&Exit Overlay Mode"));
            SetItemImage(menu, kCmdExit);
        }
        // Zoom mode is tested first, so with both modes on only its exit item and help topic
        // appear.
        if (doc.m_bZoomMode) {
            InsertBeforeHelp(menu, MenuItem::Command(32813, "&Exit Zoom Mode"));
            SetItemCheckImage(menu, 32813);
            m_nMenuHelpId = 32813;
        } else if (doc.m_bManualResultsMode) {
            InsertBeforeHelp(menu, MenuItem::Command(32814, "&Exit Manual Results Mode"));
            SetItemCheckImage(menu, 32814);
            m_nMenuHelpId = 32814;
            InsertBeforeHelp(menu, MenuItem::Command(32815, "&Peak Definition..."));
            SetItemImage(menu, 32815);
        }
        // Comes last so that it stands directly above Help. A click inside the frame in zoom mode,
        // off the axes and without overlay, gives File, separator, Graph Options, Insert Text,
        // Exit Zoom Mode, separator, Help.
        InsertBeforeHelp(menu, MenuItem::Separator());
    }
    return menu;
}

void CLbView::OnContextMenu(Point screen)
{
    if (IsContextMenuBlocked()) return;
    if (screen.x == -1 && screen.y == -1) {
        // The menu key: just inside the view's top-left corner.
        const Point origin = surface_ ? surface_->ClientToScreen({0, 0}) : Point{0, 0};
        screen = {origin.x + 4, origin.y + 4};
    }
    // Building also stores the help topic and the insertion point, so it has to precede the
    // command chosen from the menu.
    const Menu menu = BuildContextMenu(screen);
    if (menu.empty()) return;
    const int id = platform::TrackPopupMenu(menu, screen.x, screen.y, m_pCommandRouter);
    if (id != 0) RunMenuCommand(id);
}

void CLbView::RunMenuCommand(int id)
{
    // With a router, the command's update handlers are asked first and a disabled command is
    // dropped silently. Without one, the view executes the id directly, with no such check here.
    if (m_pCommandRouter) {
        // A greyed command is never run, also when a script names it.
        if (m_pCommandRouter->Update(id).Enabled()) m_pCommandRouter->Route(id);
        return;
    }
    ExecuteCommand(id);
}

// --- The view's context commands ---------------------------------------------------------------

void CLbView::OnContextHelp()
{
    // A help handler installed on the view takes precedence over the platform's help. With no
    // topic set, the context is the bare base, 65536.
    const uint32_t context = kMenuHelpBase + uint32_t(m_nMenuHelpId);
    if (m_showHelpContext) m_showHelpContext(context);
    else platform::ShowHelpTopic(context);
}

void CLbView::OnAxisOptions()
{
    // The X axis wins if both flags are set. The argument follows the dialog's axis numbering, 1
    // for X and 2 for Y.
    if (m_bOverXAxis) EditAxisOptions(1);
    else if (m_bOverYAxis) EditAxisOptions(2);
}

// Only tells the user how to rescale by dragging; no axis range is changed here.
void CLbView::OnRescaleAxis()
{
    platform::MessageBox(
        "Left-click and drag this axis to rescale it (the mouse cursor will become a double-headed arrow).", "",
        platform::MbButtons::Ok);
}

void CLbView::OnInsertText()
{
    if (m_insertTextAt) m_insertTextAt(m_ptInsertText);
}

void CLbView::OnExitCursorLock()
{
    // Cleared before saving so that the configuration is written with the lock off. InsertTextAt
    // returns at once while this flag is set, so clearing it also lets text be inserted again.
    g_appSettings.g_bCursorLocked = 0;
    doc_.SaveConfiguration(0);
}

} // namespace qrx
