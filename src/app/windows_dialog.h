// The "Windows" dialog of the main frame's window list: activate, close, minimize,
// cascade or tile the open child windows. Its Save button saves nothing and points the
// user to Save As.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/dialog.h"

namespace qrx {

namespace platform {
class MainFrame;
class ChildFrame;
} // namespace platform

// The MDI child windows as the dialog sees them; the shell implements it over its frame.
class MdiWindowList {
public:
    using Handle = std::uintptr_t;
    struct Window {
        Handle handle = 0;
        std::string title;
        bool showOnList = true; // the frame's can-show-on-windows-list answer
        bool readOnly = false;  // the frame says it is read-only
        bool hasSystemMenu = true;
        bool closeEnabled = true; // the system menu's Close item is usable
    };

    virtual ~MdiWindowList() = default;
    // In the MDI client's order.
    virtual std::vector<Window> Windows() const = 0;
    virtual Handle ActiveWindow() const = 0;
    // The window is still a child of the MDI client.
    virtual bool IsWindow(Handle handle) const = 0;
    virtual bool IsMinimized(Handle handle) const = 0;
    virtual void Restore(Handle handle) = 0;
    virtual void Minimize(Handle handle) = 0;
    virtual void Activate(Handle handle) = 0;
    // A close request; the window may refuse it.
    virtual void RequestClose(Handle handle) = 0;
    virtual void Cascade() = 0;
    virtual void TileHorizontally() = 0;
    virtual void TileVertically() = 0;
    // The main window's help for the dialog.
    virtual void ShowHelp() {}
    // False where a minimized window has no place of its own to go to (tabbed windows): there
    // minimizing only brings another window forward, so at least one listed window must stay.
    virtual bool KeepsMinimizedWindows() const { return true; }
};

// An MdiWindowList over the platform's main frame; handles are the child frames.
class FrameWindowList final : public MdiWindowList {
public:
    explicit FrameWindowList(platform::MainFrame& frame) : frame_(frame) {}
    std::vector<Window> Windows() const override;
    Handle ActiveWindow() const override;
    bool IsWindow(Handle handle) const override;
    bool IsMinimized(Handle handle) const override;
    void Restore(Handle handle) override;
    void Minimize(Handle handle) override;
    void Activate(Handle handle) override;
    void RequestClose(Handle handle) override;
    void Cascade() override;
    void TileHorizontally() override;
    void TileVertically() override;
    // The frame shows its children as tabs.
    bool KeepsMinimizedWindows() const override { return false; }

private:
    platform::ChildFrame* Find(Handle handle) const;
    void RestoreAll();

    platform::MainFrame& frame_;
    std::set<Handle> minimized_;
};

// Control ids of template 16927.
inline constexpr int kIdWindowsDialog = 16927;
inline constexpr int kIdWindowList = 16923;
inline constexpr int kIdActivate = 16920;
inline constexpr int kIdSaveWindow = 16921;
inline constexpr int kIdCloseWindows = 16922;
inline constexpr int kIdTileHorizontally = 16924;
inline constexpr int kIdMinimize = 16925;
inline constexpr int kIdCascade = 16926;
inline constexpr int kIdTileVertically = 16928;

inline constexpr const char* kUseSaveAsText = "Data not saved. Please use the Save As command.";

platform::DialogTemplate WindowsDialogTemplate();

class CMFCWindowsManagerDialogQRX : public platform::Dialog {
public:
    CMFCWindowsManagerDialogQRX(MdiWindowList& windows, bool showHelp);

    bool OnInitDialog() override;
    void OnHelp() override;

    // The list's extended selection.
    bool IsSelected(int position);
    int SelectedCount();
    MdiWindowList::Handle HandleAt(int position);

    int m_bMdiActions = 1;

private:
    void FillWindowList();
    void SelectActiveWindow();
    void UpdateButtons();
    void OnActivate();
    void OnSave();
    void OnCloseWindows();
    void OnMinimize();
    void OnArrange(int buttonId);
    bool InList(const std::vector<MdiWindowList::Handle>& list, MdiWindowList::Handle h) const;

    MdiWindowList& windows_;
    bool showHelp_;
    std::vector<MdiWindowList::Handle> closeDisabled_;
    std::vector<MdiWindowList::Handle> saveDisabled_;
};

} // namespace qrx
