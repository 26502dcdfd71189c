// The main window as data: a main frame with a menu bar, toolbars, a status bar and MDI
// child frames. Menus and toolbars are built from tables; commands go through the frame's
// command router, and hosts ask the router for the state of every item they show (when a
// menu opens and when the program is idle). Hosts mirror the model through FrameSurface.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/command.h"
#include "platform/ui/keys.h"

namespace qrx::platform {

// A small picture beside a menu item: width x height pixels, row by row, 0xAARRGGBB
// (alpha 0 is transparent). Empty: no picture.
struct MenuImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> argb;
    bool Empty() const { return width <= 0 || height <= 0 || argb.size() < size_t(width) * size_t(height); }
};

struct MenuItem {
    enum class Type { Command, Separator, Popup };
    Type type = Type::Command;
    int id = 0;
    std::string text;        // "&" marks the mnemonic
    std::string accelerator; // shown beside the text: "Ctrl+O", "F1"
    std::string prompt;      // status-bar text while the item is highlighted
    std::vector<MenuItem> items;
    // Pictures beside the item: shown while it is unchecked, and while it is checked (in
    // place of the check mark). Either may be empty.
    MenuImage image;
    MenuImage checkedImage;

    static MenuItem Command(int id, std::string text, std::string accelerator = {}, std::string prompt = {});
    static MenuItem Separator();
    static MenuItem Popup(std::string text, std::vector<MenuItem> items);
};
using Menu = std::vector<MenuItem>;

// Finds the item of a command id in a menu tree (nullptr when none).
const MenuItem* FindMenuItem(const Menu& menu, int id);
// Every command id of a menu tree, in order.
std::vector<int> MenuCommandIds(const Menu& menu);

struct ToolbarButton {
    int id = 0;     // 0: separator
    int image = -1; // index into the toolbar's image strip; -1 none
    std::string tooltip;
    std::string prompt;      // status-bar text
    std::string text;        // shown when textButton is set
    bool textButton = false; // text instead of the image
    Menu dropDown;           // non-empty: the button opens this menu

    static ToolbarButton Separator() { return {}; }
};

// The side of the main window a toolbar is docked to.
enum class DockSide { Top, Bottom, Left, Right };
// A dock side as the alignment bits the bar state stores ("RecentFrameAlignment": left
// 0x1000, top 0x2000, right 0x4000, bottom 0x8000), and back; bits naming no side give top.
uint32_t DockSideAlignment(DockSide side);
DockSide DockSideFromAlignment(uint32_t alignment);

struct Toolbar {
    int id = 0; // control id
    DockSide dock = DockSide::Top;
    std::string title; // window text ("Main Toolbar")
    std::vector<ToolbarButton> buttons;
    std::string imageStrip; // image file with the button images side by side
    int imageWidth = 16;
    int imageHeight = 15;
    bool visible = true;
    std::vector<int> lockedCommands; // buttons the user cannot move or remove

    int IndexOf(int commandId) const; // -1 when no button has it
};

// One accelerator: key in the portable text form ("Ctrl+PgDown", "F1", "Shift+F1").
struct Accelerator {
    std::string key;
    int command = 0;
};

enum class FrameChange { Title, Menus, Toolbars, StatusBar, Children, ActiveChild, Geometry, Cursor, WindowState };

class FrameSurface {
public:
    virtual ~FrameSurface() = default;
    virtual void FrameChanged(FrameChange what) = 0;
    // The host refreshes the states of its toolbar buttons and status panes now.
    virtual void UpdateCommandStates() = 0;
    // Repaints the child's content.
    virtual void InvalidateChild(class ChildFrame& child) = 0;
    // Tells the frame (NoteToolbarDock) the side each toolbar is docked to now, after the
    // user may have dragged it elsewhere.
    virtual void ReportToolbarDocks() {}
};

class MainFrame;
class ViewSurface; // platform/gfx/view_surface.h

// Content of a child frame, supplied by the program (the plot view); opaque to the frame
// and known to the host through its widget factory.
class ChildContent {
public:
    virtual ~ChildContent() = default;
};

class ChildFrame {
public:
    ChildFrame(MainFrame& owner, std::string title);

    const std::string& Title() const { return title_; }
    void SetTitle(const std::string& title);
    int ClientWidth() const { return width_; }
    int ClientHeight() const { return height_; }
    bool Maximized() const { return maximized_; }
    void SetMaximized(bool on);
    ChildContent* Content() const { return content_.get(); }
    void SetContent(std::unique_ptr<ChildContent> content) { content_ = std::move(content); }
    void Invalidate();
    // The drawing surface of the child's view, made by the host when the window is
    // created (nullptr in hosts without windows, until a test sets one).
    ViewSurface* View() const { return view_; }

    // Asked before the window closes; false keeps it open. Default: close.
    std::function<bool()> onCloseRequest;
    // Called after every size change with the new client size (0 x 0 when minimised).
    std::function<void(int width, int height)> onSize;
    std::function<void(const KeyEvent&)> onKeyDown;
    std::function<void()> onActivate;

    // For hosts.
    void HostResized(int width, int height);
    void HostSetView(ViewSurface* view) { view_ = view; }
    MainFrame& Owner() { return owner_; }

private:
    MainFrame& owner_;
    std::string title_;
    int width_ = 0;
    int height_ = 0;
    bool maximized_ = true;
    std::unique_ptr<ChildContent> content_;
    ViewSurface* view_ = nullptr;
};

class MainFrame {
public:
    MainFrame();
    ~MainFrame();
    MainFrame(const MainFrame&) = delete;
    MainFrame& operator=(const MainFrame&) = delete;

    void SetTitle(const std::string& title);
    const std::string& Title() const { return title_; }

    void SetMenuBar(Menu menu);
    const Menu& MenuBar() const { return menu_; }
    void SetAccelerators(std::vector<Accelerator> accelerators);
    const std::vector<Accelerator>& Accelerators() const { return accelerators_; }

    // Toolbars, by control id.
    Toolbar& AddToolbar(Toolbar toolbar);
    Toolbar* FindToolbar(int id);
    const std::vector<Toolbar>& Toolbars() const { return toolbars_; }
    void ShowToolbar(int id, bool show);
    bool IsToolbarVisible(int id) const;
    // The side a toolbar is docked to (asked of the host first; Top for an unknown id), and
    // a new side for it. NoteToolbarDock only records what the host reports.
    DockSide ToolbarDock(int id);
    void SetToolbarDock(int id, DockSide side);
    void NoteToolbarDock(int id, DockSide side);
    bool RemoveButton(int toolbarId, int index);
    bool InsertButton(int toolbarId, int index, ToolbarButton button); // -1: at the end
    bool ReplaceButton(int toolbarId, int index, ToolbarButton button);
    // Tells the host that a toolbar's buttons were changed in place.
    void ToolbarsChanged();

    // Status bar: pane 0 is the message pane (command prompts).
    void SetStatusPaneCount(int count);
    int StatusPaneCount() const { return int(panes_.size()); }
    void SetPaneText(int index, const std::string& text); // ignored out of range
    std::string PaneText(int index) const;
    void SetStatusBarVisible(bool on);
    bool StatusBarVisible() const { return statusVisible_; }

    // Size of the whole window in pixels.
    void SetSize(int width, int height);
    int Width() const { return width_; }
    int Height() const { return height_; }
    // Minimised to an icon, or shown; the host reports the user's own changes (HostMinimized).
    void SetMinimized(bool on);
    bool Minimized() const { return minimized_; }

    // MDI children.
    ChildFrame& CreateChild(const std::string& title);
    const std::vector<std::unique_ptr<ChildFrame>>& Children() const { return children_; }
    ChildFrame* ActiveChild() const;
    void Activate(ChildFrame* child);
    void ActivateNext();
    void ActivatePrevious();
    // Asks the child's close rule; closes it when allowed. True when it closed.
    bool RequestCloseChild(ChildFrame* child);
    // Closes the child without asking.
    void DestroyChild(ChildFrame* child);

    // Commands.
    CommandRouter& Router() { return router_; }
    bool ExecuteCommand(int id);
    // Sees every command chosen from a menu, toolbar or accelerator before it is routed; true
    // takes the command (context help then shows the command's help instead of running it).
    std::function<bool(int id)> beforeCommand;
    CmdUI CommandState(int id) { return router_.Update(id); }
    // Refreshes toolbar and status-bar command states now (the idle update).
    void SendIdleUpdate();

    // Close of the whole window: asks onCloseRequest; true when the window may close.
    bool RequestClose();
    std::function<bool()> onCloseRequest;
    // Called by the host whenever the event loop becomes idle.
    std::function<void()> onIdle;
    std::function<void(int width, int height)> onSize;

    // For hosts.
    void AttachSurface(FrameSurface* surface) { surface_ = surface; }
    FrameSurface* Surface() const { return surface_; }
    void HostResized(int width, int height);
    void HostMinimized(bool on) { minimized_ = on; }
    void HostIdle();
    void Notify(FrameChange what);

private:
    std::string title_;
    Menu menu_;
    std::vector<Accelerator> accelerators_;
    std::vector<Toolbar> toolbars_;
    std::vector<std::string> panes_{std::string()};
    bool statusVisible_ = true;
    int width_ = 800;
    int height_ = 500;
    bool minimized_ = false;
    std::vector<std::unique_ptr<ChildFrame>> children_;
    ChildFrame* active_ = nullptr;
    CommandRouter router_;
    FrameSurface* surface_ = nullptr;
};

} // namespace qrx::platform
