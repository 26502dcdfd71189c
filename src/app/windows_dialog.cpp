// The "Windows" dialog (template 16927) and the window list over the platform's frame.
#include "app/windows_dialog.h"

#include <algorithm>

#include "platform/ui/frame.h"
#include "platform/ui/message_box.h"
#include "platform/ui/ui_host.h"

namespace qrx {

using platform::ControlKind;
using platform::ControlTemplate;
using Handle = MdiWindowList::Handle;

// ---- The window list over the platform's main frame ------------------------------------------

platform::ChildFrame* FrameWindowList::Find(Handle handle) const
{
    // A handle is the child's address as a number, so the lookup compares it with the frame's
    // present children and never dereferences it. A handle that matches none gives null, which is
    // how the other methods notice that a window has gone.
    for (const auto& child : frame_.Children())
        if (reinterpret_cast<Handle>(child.get()) == handle) return child.get();
    return nullptr;
}

std::vector<MdiWindowList::Window> FrameWindowList::Windows() const
{
    // Only handle and title are filled in. The flags keep their defaults, so windows from this
    // list are shown, not read-only, and closable.
    std::vector<Window> list;
    for (const auto& child : frame_.Children()) {
        Window w;
        w.handle = reinterpret_cast<Handle>(child.get());
        w.title = child->Title();
        list.push_back(w);
    }
    return list;
}

Handle FrameWindowList::ActiveWindow() const { return reinterpret_cast<Handle>(frame_.ActiveChild()); }
bool FrameWindowList::IsWindow(Handle handle) const { return Find(handle) != nullptr; }
// The minimized state lives in this set alone; the frame is not asked.
bool FrameWindowList::IsMinimized(Handle handle) const { return minimized_.count(handle) != 0; }

// Drops the mark and brings nothing forward; the dialog follows with Activate or an arrangement.
void FrameWindowList::Restore(Handle handle) { minimized_.erase(handle); }

void FrameWindowList::Minimize(Handle handle)
{
    platform::ChildFrame* child = Find(handle);
    // Returning before the insert keeps handles of unknown windows out of the set.
    if (!child) return;
    child->SetMaximized(false);
    minimized_.insert(handle);
    // The tabs leave no room for a window put aside: minimizing the window in front brings
    // the next one that is not minimized forward, or else simply the next one, which is then
    // restored. A minimized window comes back through Activate, or as any tab does.
    if (frame_.ActiveChild() != child) return;
    const auto& children = frame_.Children();
    // A single child stays in front although it is now marked as minimized.
    if (children.size() < 2) return;
    size_t at = 0;
    while (at < children.size() && children[at].get() != child) ++at;
    // The fallback is the next tab, wrapping round: with 3 children and the window at 2, (2 + 1) %
    // 3 gives 0. The loop then tries 0 and 1, so it meets each other child once and never the
    // window itself.
    platform::ChildFrame* next = children[(at + 1) % children.size()].get();
    for (size_t k = 1; k < children.size(); ++k) {
        platform::ChildFrame* candidate = children[(at + k) % children.size()].get();
        if (!IsMinimized(reinterpret_cast<Handle>(candidate))) {
            next = candidate;
            break;
        }
    }
    // In the fallback case the window brought forward is itself marked, and a window in front must
    // not count as minimized. Otherwise the erase changes nothing.
    minimized_.erase(reinterpret_cast<Handle>(next));
    frame_.Activate(next);
}

void FrameWindowList::Activate(Handle handle)
{
    // Leaves the minimized mark as it is, which is why OnActivate calls Restore first.
    if (platform::ChildFrame* child = Find(handle)) frame_.Activate(child);
}

void FrameWindowList::RequestClose(Handle handle)
{
    if (platform::ChildFrame* child = Find(handle)) {
        // The mark goes before the request, because the child may be destroyed by it and a later
        // child could get the same address. A window that refuses to close loses its mark too.
        minimized_.erase(handle);
        frame_.RequestCloseChild(child);
    }
}

void FrameWindowList::RestoreAll()
{
    for (const auto& child : frame_.Children())
        if (!IsMinimized(reinterpret_cast<Handle>(child.get()))) child->SetMaximized(false);
}

// The frame shows tabs, so the three arrangements have the same effect: each takes the windows
// that are not minimized out of the maximized state.
void FrameWindowList::Cascade() { RestoreAll(); }
void FrameWindowList::TileHorizontally() { RestoreAll(); }
void FrameWindowList::TileVertically() { RestoreAll(); }

// ---- The dialog ----------------------------------------------------------------------------------

platform::DialogTemplate WindowsDialogTemplate()
{
    platform::DialogTemplate t;
    t.id = kIdWindowsDialog;
    t.caption = "Windows";
    t.width = 253;
    t.height = 159;
    // Buttons share a column at x 188, 17 units apart: the first at y 7, the last at 143, ending
    // at 157 within the height of 159.
    auto button = [](int id, const char* text, int y, unsigned style = platform::kStyleTabStop) {
        return platform::MakeControl(id, ControlKind::PushButton, text, {188, y, 58, 14}, style);
    };
    ControlTemplate label;
    label.id = -1;
    label.caption = "Select &window:";
    label.rect = {7, 7, 150, 8};
    ControlTemplate list;
    list.id = kIdWindowList;
    list.kind = ControlKind::ListBox;
    list.rect = {7, 17, 174, 135};
    // Sorting means that a position in the box says nothing about the frame's order, so each item
    // carries its handle as item data.
    list.style = platform::kStyleSort | platform::kStyleTabStop | platform::kStyleVScroll | platform::kStyleExtendedSel;
    t.controls = {
        label,
        list,
        button(kIdActivate, "&Activate", 7, platform::kStyleTabStop | platform::kStyleDefault),
        button(platform::IDOK, "&OK", 24),
        button(kIdSaveWindow, "&Save", 41),
        button(kIdCloseWindows, "&Close Window(s)", 58),
        button(kIdCascade, "Cascade", 75),
        button(kIdTileHorizontally, "Tile &Horizontally", 92),
        button(kIdTileVertically, "Tile &Vertically", 109),
        button(kIdMinimize, "&Minimize", 126),
        button(platform::ID_HELP, "&Help", 143),
    };
    return t;
}

CMFCWindowsManagerDialogQRX::CMFCWindowsManagerDialogQRX(MdiWindowList& windows, bool showHelp)
    : platform::Dialog(WindowsDialogTemplate()), windows_(windows), showHelp_(showHelp)
{
    // The button and a double click share one handler, which therefore has to check the selection
    // itself.
    OnCommand(kIdActivate, [this] { OnActivate(); });
    OnDoubleClick(kIdWindowList, [this] { OnActivate(); });
    OnCommand(kIdSaveWindow, [this] { OnSave(); });
    OnCommand(kIdCloseWindows, [this] { OnCloseWindows(); });
    OnCommand(kIdMinimize, [this] { OnMinimize(); });
    OnCommand(kIdCascade, [this] { OnArrange(kIdCascade); });
    OnCommand(kIdTileHorizontally, [this] { OnArrange(kIdTileHorizontally); });
    OnCommand(kIdTileVertically, [this] { OnArrange(kIdTileVertically); });
    OnChange(kIdWindowList, [this] { UpdateButtons(); });
}

bool CMFCWindowsManagerDialogQRX::OnInitDialog()
{
    // Filling comes first: it decides m_bMdiActions and creates the items that the selection and
    // the buttons depend on.
    FillWindowList();
    if (!m_bMdiActions) {
        for (int id : {kIdTileHorizontally, kIdTileVertically, kIdCascade, kIdMinimize}) Item(id).Show(false);
    }
    SelectActiveWindow();
    UpdateButtons();
    Item(platform::ID_HELP).Show(showHelp_);
    return true;
}

void CMFCWindowsManagerDialogQRX::OnHelp() { windows_.ShowHelp(); }

// A position is good only until the next FillWindowList, which rebuilds and sorts the box again.
Handle CMFCWindowsManagerDialogQRX::HandleAt(int position) { return Handle(Item(kIdWindowList).GetItemData(position)); }

bool CMFCWindowsManagerDialogQRX::IsSelected(int position) { return Item(kIdWindowList).IsItemSelected(position); }

int CMFCWindowsManagerDialogQRX::SelectedCount() { return int(Item(kIdWindowList).GetSelectedIndices().size()); }

bool CMFCWindowsManagerDialogQRX::InList(const std::vector<Handle>& list, Handle h) const
{
    return std::find(list.begin(), list.end(), h) != list.end();
}

void CMFCWindowsManagerDialogQRX::FillWindowList()
{
    platform::Control list = Item(kIdWindowList);
    list.ResetContent();
    // Starts at 1 for each fill; one listed window without a system menu turns the arranging and
    // minimizing actions off for the whole dialog.
    m_bMdiActions = 1;
    closeDisabled_.clear();
    saveDisabled_.clear();
    for (const MdiWindowList::Window& w : windows_.Windows()) {
        if (!w.showOnList) continue;
        // AddString returns the place the sorted box chose, and the handle must be stored at that
        // place, not at the end.
        const int pos = list.AddString(w.title.substr(0, 255));
        list.SetItemData(pos, int64_t(w.handle));
        if (w.readOnly) saveDisabled_.push_back(w.handle);
        if (!w.hasSystemMenu) m_bMdiActions = 0;
        else if (!w.closeEnabled) closeDisabled_.push_back(w.handle);
    }
}

void CMFCWindowsManagerDialogQRX::SelectActiveWindow()
{
    platform::Control list = Item(kIdWindowList);
    const int count = list.GetCount();
    if (count == 0) return;
    // Position -1 addresses all items, as in a Win32 list box, so the active window ends up as the
    // only selection. If it is not listed, nothing is selected.
    list.SetSelected(-1, false);
    const Handle active = windows_.ActiveWindow();
    for (int i = 0; i < count; ++i) {
        if (HandleAt(i) == active) {
            list.SetSelected(i);
            break;
        }
    }
}

void CMFCWindowsManagerDialogQRX::UpdateButtons()
{
    const std::vector<int> selected = Item(kIdWindowList).GetSelectedIndices();
    const int n = int(selected.size());
    // Close needs a selection in which no window has its Close item disabled.
    bool closeAllowed = n > 0;
    bool saveAllowed = false;
    for (size_t k = 0; k < selected.size() && closeAllowed; ++k) {
        const Handle h = HandleAt(selected[k]);
        if (InList(closeDisabled_, h)) closeAllowed = false;
        if (!InList(saveDisabled_, h)) saveAllowed = true;
    }
    EnableItem(kIdCloseWindows, closeAllowed);
    EnableItem(kIdSaveWindow, saveAllowed);
    EnableItem(kIdTileHorizontally, m_bMdiActions && n >= 2);
    EnableItem(kIdTileVertically, m_bMdiActions && n >= 2);
    EnableItem(kIdCascade, m_bMdiActions && n >= 2);
    // With tabbed windows one window must stay in front.
    const bool minimizeAll = windows_.KeepsMinimizedWindows() || n < Item(kIdWindowList).GetCount();
    // With 3 windows listed on a tabbed frame, 2 selected ones may be minimized but not all 3.
    EnableItem(kIdMinimize, m_bMdiActions && n >= 1 && minimizeAll);
    EnableItem(kIdActivate, n == 1);
}

void CMFCWindowsManagerDialogQRX::OnActivate()
{
    const std::vector<int> selected = Item(kIdWindowList).GetSelectedIndices();
    if (selected.size() != 1) return;
    const Handle h = HandleAt(selected.front());
    // The window may have gone since the list was filled; the dialog then stays open.
    if (!windows_.IsWindow(h)) return;
    if (windows_.IsMinimized(h)) windows_.Restore(h);
    windows_.Activate(h);
    EndDialog(platform::IDOK);
}

void CMFCWindowsManagerDialogQRX::OnSave()
{
    platform::MessageBox(kUseSaveAsText, "Error", platform::MbButtons::Ok, platform::MbIcon::Error);
}

void CMFCWindowsManagerDialogQRX::OnCloseWindows()
{
    const int count = Item(kIdWindowList).GetCount();
    if (count > 0) {
        // The box is not touched during the walk, so positions and handles still match while
        // windows close.
        for (int i = count - 1; i >= 0; --i) {
            if (!IsSelected(i)) continue;
            const Handle h = HandleAt(i);
            windows_.RequestClose(h);
            // A window that refused (unsaved data, a run under way) stops the walk.
            if (windows_.IsWindow(h)) break;
        }
    }
    // The refill drops the closed windows and the old selection; the active window becomes the
    // selection and the buttons follow it.
    FillWindowList();
    SelectActiveWindow();
    UpdateButtons();
}

void CMFCWindowsManagerDialogQRX::OnMinimize()
{
    const int count = Item(kIdWindowList).GetCount();
    if (count > 0) {
        // Minimizing the front tab may bring forward another selected window, which is then
        // minimized when its turn comes.
        for (int i = count - 1; i >= 0; --i)
            if (IsSelected(i)) windows_.Minimize(HandleAt(i));
    }
    FillWindowList();
    SelectActiveWindow();
    UpdateButtons();
}

void CMFCWindowsManagerDialogQRX::OnArrange(int buttonId)
{
    platform::WaitCursor wait;
    const int count = Item(kIdWindowList).GetCount();
    if (count == 0) return;
    // Marks must be settled before the arrangement, since FrameWindowList's RestoreAll skips
    // minimized windows. With 0 and 2 of three selected, 2 is restored, 1 minimized and 0
    // restored.
    for (int i = count - 1; i >= 0; --i) {
        if (IsSelected(i)) windows_.Restore(HandleAt(i));
        else windows_.Minimize(HandleAt(i));
    }
    if (buttonId == kIdCascade) windows_.Cascade();
    else if (buttonId == kIdTileHorizontally) windows_.TileHorizontally();
    else windows_.TileVertically();
}

} // namespace qrx
