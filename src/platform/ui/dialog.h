// A dialog object: the state of every control of its template (text, check, list items,
// selection, enabled, visible, focus), the handlers its class really has, timers, and the
// data exchange table. Hosts show the state and report the user's actions back through
// the User* operations; the scripted host drives the same operations from a script.
//
// Every access by control id is harmless: an id that no control has reads as empty, 0 or
// -1 and ignores writes; out-of-range indexes select nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/ui/command.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/dialog_template.h"

namespace qrx::platform {

// A rectangle in pixels: a control's in the dialog's client area, or the dialog window's
// client area on the screen.
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    int Right() const { return x + width; }
    int Bottom() const { return y + height; }
    bool operator==(const PixelRect&) const = default;
};

struct TreeNode {
    std::string text;
    int parent = 0; // handle of the parent, 0 for a root node
    bool expanded = false;
    int64_t data = 0;
};

// The live state of one control.
struct ControlState {
    ControlTemplate tmpl;
    std::string text;               // caption, edit text, editable combo's text
    int check = 0;                  // check boxes and radio buttons
    std::vector<std::string> items; // combo, list box; first column of a list view
    std::vector<int64_t> itemData;
    std::vector<std::vector<std::string>> subItems; // list view: columns 1.. of each row
    std::vector<TreeNode> tree;                     // tree: node handle = index + 1
    int selection = -1;                             // list position, or tree node handle (0 none);
                                                    // the caret item of an extended list box
    std::vector<int> selected;                      // extended list box: selected positions, ascending
    int rangeLow = 0;                               // progress bar
    int rangeHigh = 100;
    int pos = 0;
    bool enabled = true;
    bool visible = true;
    bool textSelected = false;     // the whole edit text is selected
    size_t maxChars = 0;           // edit: most characters the user can type (0 any)
    PixelRect pixels;              // placement in pixels (the template's at start)
    std::vector<int> columnWidths; // list view: pixel widths set by the program
    int64_t fillColor = -1;        // static: painted as a solid colour swatch (COLORREF), -1 none

    int Id() const { return tmpl.id; }
    ControlKind Kind() const { return tmpl.kind; }
    bool IsList() const;         // combo, drop list, list box, list view
    bool IsExtendedList() const; // list box with the extended-selection style
};

enum class ControlChange { Text, Check, Items, Selection, Enabled, Visible, TextSelection, Progress };

// What the user did to a horizontal scroll bar (WM_HSCROLL's codes). After every action the
// host sends EndScroll, the notification at which a dialog usually carries the move out.
enum class ScrollCode { LineLeft, LineRight, PageLeft, PageRight, ThumbPosition, ThumbTrack, Left, Right, EndScroll };

// The host side of an open dialog: told about every change of the state so it can mirror
// it in its widgets. The scripted host needs none.
class DialogSurface {
public:
    virtual ~DialogSurface() = default;
    virtual void ControlChanged(int controlId, ControlChange what) = 0;
    virtual void FocusChanged(int controlId) = 0;
    virtual void CaptionChanged() = 0;
    virtual void TimerChanged(int timerId, unsigned intervalMs) = 0; // 0: killed
    virtual void Ended(int result) = 0;
    // A control (or, for id 0, the dialog window) was moved or resized, or a list view's
    // column width was set. Hosts that place nothing ignore it.
    virtual void GeometryChanged(int /*controlId*/) {}
};

class Dialog;
class UiHost;

// GetDlgItem-style access to one control. Cheap to copy; valid while the dialog lives.
class Control {
public:
    Control(Dialog* dialog, int id) : dialog_(dialog), id_(id) {}

    bool Exists() const;
    int Id() const { return id_; }
    ControlKind Kind() const;

    // Takes the text over: a long one handed in as a temporary is not copied.
    void SetText(std::string text);
    std::string GetText() const;
    // Edits: the most characters (UTF-8 code points) the user can type; 0 for no limit. The
    // program's own SetText is not cut.
    void SetLimitText(size_t maxChars);
    size_t GetLimitText() const;
    void Enable(bool on = true);
    bool IsEnabled() const;
    void Show(bool on = true);
    bool IsVisible() const;
    void SetCheck(int state);
    int GetCheck() const;
    // Statics: fills the control with a solid colour (COLORREF) with a border, as a colour
    // swatch; GetFillColor answers -1 until then.
    void SetFillColor(uint32_t colorref);
    int64_t GetFillColor() const;

    // Lists (combo, drop list, list box, list view).
    int GetCount() const;
    std::string GetItemText(int index) const;             // "" out of range
    int AddString(const std::string& text);               // index, -1 when no list
    int InsertString(int index, const std::string& text); // -1: at the end
    bool DeleteString(int index);
    void ResetContent();
    void SetItems(const std::vector<std::string>& items);
    int FindStringExact(const std::string& text) const; // case-insensitive, -1
    void SetItemData(int index, int64_t data);
    int64_t GetItemData(int index) const;
    int GetCurSel() const;
    void SetCurSel(int index); // out of range: nothing selected
    // Several selected items (extended list boxes). Other lists answer with their one
    // selection and take SetSelected(i, true) as SetCurSel(i). Index -1: every item.
    std::vector<int> GetSelectedIndices() const; // ascending
    bool IsItemSelected(int index) const;
    void SetSelected(int index, bool on = true);
    // List view cells: column 0 is the item text.
    void SetSubItem(int index, int column, const std::string& text);
    std::string GetSubItem(int index, int column) const;

    // Trees: handles are 1-based; 0 is "no node" (and the root as parent).
    int InsertTreeItem(const std::string& text, int parent = 0, int64_t data = 0);
    std::string GetTreeItemText(int handle) const;
    int GetTreeParent(int handle) const;
    std::vector<int> GetTreeChildren(int handle) const;
    void ExpandTreeItem(int handle, bool expand = true);
    bool IsTreeItemExpanded(int handle) const;
    int64_t GetTreeItemData(int handle) const;
    void SelectTreeItem(int handle);
    int GetSelectedTreeItem() const;

    // Progress bars and scroll bars: the position is kept inside the range.
    void SetRange(int low, int high);
    int GetRangeLow() const;
    int GetRangeHigh() const;
    void SetPos(int pos);
    int GetPos() const;

    // Placement in pixels, in the dialog's client area (MoveWindow / GetWindowRect after
    // ScreenToClient). A missing control reads as an empty rectangle.
    PixelRect GetRect() const;
    void SetRect(const PixelRect& rect);
    // List views: the pixel width of a column; -1 while the program has set none.
    void SetColumnWidth(int column, int width);
    int GetColumnWidth(int column) const;

    void SetFocus();
    bool HasFocus() const;
    // Selects the whole text of an edit field (or an editable combo's edit).
    void SelectAll();
    bool IsTextSelected() const;

private:
    ControlState* State() const;
    Dialog* dialog_;
    int id_;
};

class Dialog {
public:
    explicit Dialog(DialogTemplate tmpl);
    virtual ~Dialog();
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    // Shows the dialog modally through the installed host; IDOK (1) or IDCANCEL (2), or the
    // value given to EndDialog. Without a host nothing is shown and the result is IDCANCEL.
    int DoModal();

    // Shows the dialog modeless through the installed host and returns at once; true when
    // it is shown (false without a host, or while it runs modally). Control changes show
    // when events are pumped. A second Create of a shown dialog does nothing.
    bool Create();
    // Closes the modeless window (also done by the destructor); false when none is shown.
    bool DestroyWindow();
    bool IsModeless() const { return modelessHost_ != nullptr; }

    const DialogTemplate& Template() const { return template_; }
    int TemplateId() const { return template_.id; }

    // Overridables, called on the user-interface thread.
    // Base: load exchange; true lets the first tab stop take the focus.
    virtual bool OnInitDialog();
    // Base: save exchange, then EndDialog(IDOK) if it succeeded.
    virtual void OnOK();
    // Base: EndDialog(IDCANCEL), no exchange.
    virtual void OnCancel();
    // Base: help topic 0x20000 + the template id.
    virtual void OnHelp();
    // Base: runs the timer handler registered for the id.
    virtual void OnTimer(int timerId);

    // Message map of the class: clicks (buttons, check boxes, radio buttons) and changes
    // (edit text, list selection) by control id. A click handler of IDOK, IDCANCEL or
    // ID_HELP replaces OnOK, OnCancel or OnHelp.
    void OnCommand(int id, std::function<void()> handler);
    void OnCommandRange(int first, int last, std::function<void(int id)> handler);
    void OnChange(int id, std::function<void()> handler);
    void OnDoubleClick(int id, std::function<void()> handler);
    void OnTimerId(int timerId, std::function<void()> handler);
    // Horizontal scroll bars, all of them (OnHScroll): the bar's id, the code and, for the
    // thumb codes, the position the user dragged to. The bar does not move by itself.
    void OnHScroll(std::function<void(int id, ScrollCode code, int pos)> handler)
    {
        hScrollHandler_ = std::move(handler);
    }

    // Data exchange: the table, and one run of it (true: controls -> members).
    Bindings& Bind() { return bindings_; }
    const Bindings& GetBindings() const { return bindings_; }
    virtual bool UpdateData(bool save = true);
    const ExchangeFailure& LastFailure() const { return lastFailure_; }

    // Control access.
    Control Item(int id) { return Control(this, id); }
    bool HasControl(int id) const { return FindState(id) != nullptr; }
    void SetItemText(int id, std::string text) { Item(id).SetText(std::move(text)); }
    std::string GetItemText(int id) { return Item(id).GetText(); }
    void EnableItem(int id, bool on = true) { Item(id).Enable(on); }
    void CheckItem(int id, int state) { Item(id).SetCheck(state); }
    void CheckRadioButton(int firstId, int lastId, int checkId);
    // Position of the checked button of the radio group that starts at `firstId`; -1 none.
    int GetRadioIndex(int firstId) const;
    void SetRadioIndex(int firstId, int index);
    // Ids of the radio buttons of the group that holds `id`, in order.
    std::vector<int> RadioGroup(int id) const;
    int FocusedId() const { return focusId_; }

    // The dialog window's client area in pixels: its position on the screen (as the host
    // last reported it; 0, 0 until then) and its size. Setting it asks the host to move and
    // resize the window.
    PixelRect GetWindowRect() const { return windowRect_; }
    void SetWindowRect(const PixelRect& rect);
    // Dialog units to pixels with the font the host shows this dialog in (6 by 13 pixels per
    // average character until a host says otherwise).
    int DluToPixelX(int dlu) const { return DluToPixelsX(dlu, baseX_); }
    int DluToPixelY(int dlu) const { return DluToPixelsY(dlu, baseY_); }

    void SetCaption(const std::string& caption);
    const std::string& Caption() const { return caption_; }

    // Timers: a second SetTimer with the same id restarts it; ms 0 is taken as 1.
    void SetTimer(int timerId, unsigned intervalMs);
    void KillTimer(int timerId);
    bool HasTimer(int timerId) const { return timers_.count(timerId) != 0; }
    const std::map<int, unsigned>& Timers() const { return timers_; }

    void EndDialog(int result);
    bool IsOpen() const { return open_; }
    int Result() const { return result_; }

    // --- For hosts -------------------------------------------------------------------
    // Rebuilds the control states from the template (every DoModal starts with it).
    void ResetControls();
    // Runs OnInitDialog and the initial focus. Call after the surface is attached.
    void Initialize();
    void AttachSurface(DialogSurface* surface) { surface_ = surface; }
    DialogSurface* Surface() const { return surface_; }
    std::vector<ControlState>& Controls() { return controls_; }
    const std::vector<ControlState>& Controls() const { return controls_; }
    ControlState* FindState(int id);
    const ControlState* FindState(int id) const;

    // The user's actions. Each returns false when the control is missing, disabled or
    // hidden, or the dialog is closed (nothing happens then).
    // A click: push buttons run their command; check boxes toggle; radio buttons check
    // themselves and clear the rest of the group; then the click handler runs. IDOK and
    // IDCANCEL work without a control too (Enter and Escape).
    bool UserClick(int id);
    // Typing into an edit field or an editable combo (the change handler runs); characters
    // beyond the edit's text limit are not taken.
    bool UserSetText(int id, const std::string& text);
    // Picking a list position (the change handler runs).
    bool UserSelect(int id, int index);
    bool UserSelectText(int id, const std::string& itemText);
    // Selecting several positions of an extended list box at once (the change handler runs
    // once). Other lists take one position or none. False when a position is out of range.
    bool UserSelectItems(int id, const std::vector<int>& positions);
    // The close box or Escape: OnCancel.
    void UserClose();
    // A timer fired: OnTimer when the timer is set.
    bool TimerFired(int timerId);
    // A double click on a list, list view or tree item (after its selection).
    bool UserDoubleClick(int id);
    // An action on a horizontal scroll bar (the hosts send EndScroll after each).
    bool UserScroll(int id, ScrollCode code, int pos = 0);
    // The host moved the focus (the user tabbed or clicked): no notice goes back.
    void HostFocus(int id) { focusId_ = FindState(id) ? id : 0; }
    // The host's dialog unit base (average character width and height in pixels of the
    // dialog's font): the pixel placements of the window and of every control are taken
    // from the template again. Call before Initialize.
    void SetDialogUnitBase(int avgCharWidth, int charHeight);
    // The host tells where the window is now (moved by the user or the window manager): no
    // notice goes back.
    void HostWindowRect(const PixelRect& rect) { windowRect_ = rect; }
    // The host tells where it actually put a control (its own layout may differ from the
    // template's): no notice goes back.
    void HostControlRect(int id, const PixelRect& rect)
    {
        if (ControlState* s = FindState(id)) s->pixels = rect;
    }

private:
    friend class Control;
    void Notify(int id, ControlChange what);
    void PlaceFromTemplate();
    void FireChange(int id);
    bool Dispatch(int id);

    DialogTemplate template_;
    std::string caption_;
    std::vector<ControlState> controls_;
    Bindings bindings_;
    ExchangeFailure lastFailure_;
    std::map<int, std::function<void()>> commandHandlers_;
    std::vector<std::tuple<int, int, std::function<void(int)>>> rangeHandlers_;
    std::map<int, std::function<void()>> changeHandlers_;
    std::map<int, std::function<void()>> doubleClickHandlers_;
    std::function<void(int, ScrollCode, int)> hScrollHandler_;
    std::map<int, std::function<void()>> timerHandlers_;
    std::map<int, unsigned> timers_;
    std::set<int> changeRunning_;
    DialogSurface* surface_ = nullptr;
    UiHost* modelessHost_ = nullptr; // the host showing the modeless window
    int focusId_ = 0;
    int baseX_ = 6;
    int baseY_ = 13;
    PixelRect windowRect_;
    bool open_ = false;
    int result_ = IDCANCEL;
};

} // namespace qrx::platform
