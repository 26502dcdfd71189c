#include "platform/ui/dialog.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "platform/text/codec.h"
#include "platform/ui/ui_host.h"

namespace qrx::platform {

namespace {

bool IsEditLike(ControlKind k) { return k == ControlKind::Edit || k == ControlKind::Combo; }

bool EqualNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool LessNoCase(const std::string& a, const std::string& b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

bool Focusable(const ControlState& c)
{
    return c.enabled && c.visible && c.Kind() != ControlKind::Static && c.Kind() != ControlKind::GroupBox &&
           c.Kind() != ControlKind::Progress;
}

// Positions at or after `index` move by `delta` (items inserted or removed there).
void ShiftSelected(std::vector<int>& selected, int index, int delta)
{
    for (int& p : selected)
        if (p >= index) p += delta;
}

} // namespace

bool ControlState::IsExtendedList() const
{
    return tmpl.kind == ControlKind::ListBox && (tmpl.style & kStyleExtendedSel);
}

bool ControlState::IsList() const
{
    switch (tmpl.kind) {
    case ControlKind::DropList:
    case ControlKind::Combo:
    case ControlKind::ListBox:
    case ControlKind::ListView: return true;
    default: return false;
    }
}

// ---- Control --------------------------------------------------------------------------

ControlState* Control::State() const { return dialog_ ? dialog_->FindState(id_) : nullptr; }

bool Control::Exists() const { return State() != nullptr; }

ControlKind Control::Kind() const
{
    ControlState* s = State();
    return s ? s->Kind() : ControlKind::Static;
}

void Control::SetText(std::string text)
{
    ControlState* s = State();
    if (!s) return;
    s->text = std::move(text);
    s->textSelected = false;
    dialog_->Notify(id_, ControlChange::Text);
    // Setting an edit field's text notifies its change handler, as typing does.
    if (s->Kind() == ControlKind::Edit) dialog_->FireChange(id_);
}

void Control::SetLimitText(size_t maxChars)
{
    if (ControlState* s = State()) {
        s->maxChars = maxChars;
        dialog_->Notify(id_, ControlChange::Text);
    }
}

size_t Control::GetLimitText() const
{
    ControlState* s = State();
    return s ? s->maxChars : 0;
}

std::string Control::GetText() const
{
    ControlState* s = State();
    if (!s) return {};
    if (s->Kind() == ControlKind::DropList || s->Kind() == ControlKind::ListBox || s->Kind() == ControlKind::ListView) {
        return (s->selection >= 0 && s->selection < int(s->items.size())) ? s->items[s->selection] : std::string();
    }
    return s->text;
}

void Control::Enable(bool on)
{
    ControlState* s = State();
    if (!s || s->enabled == on) return;
    s->enabled = on;
    dialog_->Notify(id_, ControlChange::Enabled);
}

bool Control::IsEnabled() const
{
    ControlState* s = State();
    return s && s->enabled;
}

void Control::Show(bool on)
{
    ControlState* s = State();
    if (!s || s->visible == on) return;
    s->visible = on;
    dialog_->Notify(id_, ControlChange::Visible);
}

bool Control::IsVisible() const
{
    ControlState* s = State();
    return s && s->visible;
}

void Control::SetFillColor(uint32_t colorref)
{
    ControlState* s = State();
    if (!s) return;
    s->fillColor = int64_t(colorref & 0x00FFFFFFu);
    dialog_->Notify(id_, ControlChange::Text);
}

int64_t Control::GetFillColor() const
{
    const ControlState* s = State();
    return s ? s->fillColor : -1;
}

void Control::SetCheck(int state)
{
    ControlState* s = State();
    if (!s) return;
    if (state < 0 || state > 2) state = 0;
    s->check = state;
    dialog_->Notify(id_, ControlChange::Check);
}

int Control::GetCheck() const
{
    ControlState* s = State();
    return s ? s->check : 0;
}

int Control::GetCount() const
{
    ControlState* s = State();
    return (s && s->IsList()) ? int(s->items.size()) : 0;
}

std::string Control::GetItemText(int index) const
{
    ControlState* s = State();
    if (!s || !s->IsList() || index < 0 || index >= int(s->items.size())) return {};
    return s->items[index];
}

int Control::AddString(const std::string& text)
{
    ControlState* s = State();
    if (!s || !s->IsList()) return -1;
    int pos = int(s->items.size());
    if (s->tmpl.style & kStyleSort) {
        pos = int(std::upper_bound(s->items.begin(), s->items.end(), text, LessNoCase) - s->items.begin());
    }
    return InsertString(pos, text);
}

int Control::InsertString(int index, const std::string& text)
{
    ControlState* s = State();
    if (!s || !s->IsList()) return -1;
    if (index < 0 || index > int(s->items.size())) index = int(s->items.size());
    s->items.insert(s->items.begin() + index, text);
    s->itemData.insert(s->itemData.begin() + index, 0);
    s->subItems.insert(s->subItems.begin() + index, std::vector<std::string>());
    if (s->selection >= index) ++s->selection;
    ShiftSelected(s->selected, index, 1);
    dialog_->Notify(id_, ControlChange::Items);
    return index;
}

bool Control::DeleteString(int index)
{
    ControlState* s = State();
    if (!s || !s->IsList() || index < 0 || index >= int(s->items.size())) return false;
    s->items.erase(s->items.begin() + index);
    s->itemData.erase(s->itemData.begin() + index);
    s->subItems.erase(s->subItems.begin() + index);
    if (s->selection == index) s->selection = -1;
    else if (s->selection > index) --s->selection;
    s->selected.erase(std::remove(s->selected.begin(), s->selected.end(), index), s->selected.end());
    ShiftSelected(s->selected, index + 1, -1);
    dialog_->Notify(id_, ControlChange::Items);
    return true;
}

void Control::ResetContent()
{
    ControlState* s = State();
    if (!s) return;
    if (s->Kind() == ControlKind::Tree) {
        s->tree.clear();
        s->selection = 0;
    } else if (s->IsList()) {
        s->items.clear();
        s->itemData.clear();
        s->subItems.clear();
        s->selection = -1;
        s->selected.clear();
    } else {
        return;
    }
    dialog_->Notify(id_, ControlChange::Items);
}

void Control::SetItems(const std::vector<std::string>& items)
{
    ControlState* s = State();
    if (!s || !s->IsList()) return;
    ResetContent();
    for (const auto& t : items) AddString(t);
}

int Control::FindStringExact(const std::string& text) const
{
    ControlState* s = State();
    if (!s || !s->IsList()) return -1;
    for (size_t i = 0; i < s->items.size(); ++i)
        if (EqualNoCase(s->items[i], text)) return int(i);
    return -1;
}

void Control::SetItemData(int index, int64_t data)
{
    ControlState* s = State();
    if (!s || !s->IsList() || index < 0 || index >= int(s->itemData.size())) return;
    s->itemData[index] = data;
}

int64_t Control::GetItemData(int index) const
{
    ControlState* s = State();
    if (!s || !s->IsList() || index < 0 || index >= int(s->itemData.size())) return 0;
    return s->itemData[index];
}

int Control::GetCurSel() const
{
    ControlState* s = State();
    if (!s || !s->IsList()) return -1;
    return (s->selection >= 0 && s->selection < int(s->items.size())) ? s->selection : -1;
}

void Control::SetCurSel(int index)
{
    ControlState* s = State();
    if (!s || !s->IsList()) return;
    s->selection = (index >= 0 && index < int(s->items.size())) ? index : -1;
    if (s->IsExtendedList()) {
        s->selected.clear();
        if (s->selection >= 0) s->selected.push_back(s->selection);
    }
    if (s->Kind() == ControlKind::Combo) {
        s->text = s->selection >= 0 ? s->items[s->selection] : std::string();
        dialog_->Notify(id_, ControlChange::Text);
    }
    dialog_->Notify(id_, ControlChange::Selection);
}

std::vector<int> Control::GetSelectedIndices() const
{
    ControlState* s = State();
    if (!s || !s->IsList()) return {};
    if (s->IsExtendedList()) return s->selected;
    const int sel = GetCurSel();
    return sel >= 0 ? std::vector<int>{sel} : std::vector<int>{};
}

bool Control::IsItemSelected(int index) const
{
    const std::vector<int> sel = GetSelectedIndices();
    return std::binary_search(sel.begin(), sel.end(), index);
}

void Control::SetSelected(int index, bool on)
{
    ControlState* s = State();
    if (!s || !s->IsList() || index < -1 || index >= int(s->items.size())) return;
    if (!s->IsExtendedList()) {
        if (on && index >= 0) SetCurSel(index);
        else if (!on && (index == -1 || index == GetCurSel())) SetCurSel(-1);
        return;
    }
    std::vector<int>& sel = s->selected;
    if (index == -1) {
        sel.clear();
        if (on)
            for (int i = 0; i < int(s->items.size()); ++i) sel.push_back(i);
    } else {
        auto it = std::lower_bound(sel.begin(), sel.end(), index);
        const bool present = it != sel.end() && *it == index;
        if (on && !present) sel.insert(it, index);
        if (!on && present) sel.erase(it);
        s->selection = index; // the caret follows the item last set
    }
    dialog_->Notify(id_, ControlChange::Selection);
}

void Control::SetSubItem(int index, int column, const std::string& text)
{
    ControlState* s = State();
    if (!s || s->Kind() != ControlKind::ListView || index < 0 || index >= int(s->items.size()) || column < 0 ||
        column > 255)
        return;
    if (column == 0) {
        s->items[index] = text;
    } else {
        auto& row = s->subItems[index];
        if (int(row.size()) < column) row.resize(column);
        row[column - 1] = text;
    }
    dialog_->Notify(id_, ControlChange::Items);
}

std::string Control::GetSubItem(int index, int column) const
{
    ControlState* s = State();
    if (!s || !s->IsList() || index < 0 || index >= int(s->items.size()) || column < 0) return {};
    if (column == 0) return s->items[index];
    const auto& row = s->subItems[index];
    return column - 1 < int(row.size()) ? row[column - 1] : std::string();
}

int Control::InsertTreeItem(const std::string& text, int parent, int64_t data)
{
    ControlState* s = State();
    if (!s || s->Kind() != ControlKind::Tree) return 0;
    if (parent < 0 || parent > int(s->tree.size())) parent = 0;
    s->tree.push_back({text, parent, false, data});
    dialog_->Notify(id_, ControlChange::Items);
    return int(s->tree.size());
}

std::string Control::GetTreeItemText(int handle) const
{
    ControlState* s = State();
    if (!s || handle <= 0 || handle > int(s->tree.size())) return {};
    return s->tree[handle - 1].text;
}

int Control::GetTreeParent(int handle) const
{
    ControlState* s = State();
    if (!s || handle <= 0 || handle > int(s->tree.size())) return 0;
    return s->tree[handle - 1].parent;
}

std::vector<int> Control::GetTreeChildren(int handle) const
{
    std::vector<int> out;
    ControlState* s = State();
    if (!s) return out;
    for (size_t i = 0; i < s->tree.size(); ++i)
        if (s->tree[i].parent == handle) out.push_back(int(i) + 1);
    return out;
}

void Control::ExpandTreeItem(int handle, bool expand)
{
    ControlState* s = State();
    if (!s || handle <= 0 || handle > int(s->tree.size())) return;
    s->tree[handle - 1].expanded = expand;
    dialog_->Notify(id_, ControlChange::Items);
}

bool Control::IsTreeItemExpanded(int handle) const
{
    ControlState* s = State();
    return s && handle > 0 && handle <= int(s->tree.size()) && s->tree[handle - 1].expanded;
}

int64_t Control::GetTreeItemData(int handle) const
{
    ControlState* s = State();
    if (!s || handle <= 0 || handle > int(s->tree.size())) return 0;
    return s->tree[handle - 1].data;
}

void Control::SelectTreeItem(int handle)
{
    ControlState* s = State();
    if (!s || s->Kind() != ControlKind::Tree) return;
    s->selection = (handle > 0 && handle <= int(s->tree.size())) ? handle : 0;
    dialog_->Notify(id_, ControlChange::Selection);
}

int Control::GetSelectedTreeItem() const
{
    ControlState* s = State();
    if (!s || s->Kind() != ControlKind::Tree) return 0;
    return (s->selection > 0 && s->selection <= int(s->tree.size())) ? s->selection : 0;
}

namespace {
bool HasRange(ControlKind k) { return k == ControlKind::Progress || k == ControlKind::HScrollBar; }
} // namespace

void Control::SetRange(int low, int high)
{
    ControlState* s = State();
    if (!s || !HasRange(s->Kind())) return;
    s->rangeLow = low;
    s->rangeHigh = high;
    s->pos = std::clamp(s->pos, std::min(low, high), std::max(low, high));
    dialog_->Notify(id_, ControlChange::Progress);
}

int Control::GetRangeLow() const
{
    ControlState* s = State();
    return s && HasRange(s->Kind()) ? s->rangeLow : 0;
}

int Control::GetRangeHigh() const
{
    ControlState* s = State();
    return s && HasRange(s->Kind()) ? s->rangeHigh : 0;
}

void Control::SetPos(int pos)
{
    ControlState* s = State();
    if (!s || !HasRange(s->Kind())) return;
    s->pos = std::clamp(pos, std::min(s->rangeLow, s->rangeHigh), std::max(s->rangeLow, s->rangeHigh));
    dialog_->Notify(id_, ControlChange::Progress);
}

int Control::GetPos() const
{
    ControlState* s = State();
    return s && HasRange(s->Kind()) ? s->pos : 0;
}

void Control::SetFocus()
{
    if (!State()) return;
    dialog_->focusId_ = id_;
    if (dialog_->surface_) dialog_->surface_->FocusChanged(id_);
}

bool Control::HasFocus() const { return State() && dialog_->focusId_ == id_; }

void Control::SelectAll()
{
    ControlState* s = State();
    if (!s || !IsEditLike(s->Kind())) return;
    s->textSelected = true;
    dialog_->Notify(id_, ControlChange::TextSelection);
}

bool Control::IsTextSelected() const
{
    ControlState* s = State();
    return s && s->textSelected;
}

PixelRect Control::GetRect() const
{
    ControlState* s = State();
    return s ? s->pixels : PixelRect{};
}

void Control::SetRect(const PixelRect& rect)
{
    ControlState* s = State();
    if (!s) return;
    s->pixels = {rect.x, rect.y, std::max(0, rect.width), std::max(0, rect.height)};
    if (dialog_->surface_) dialog_->surface_->GeometryChanged(id_);
}

void Control::SetColumnWidth(int column, int width)
{
    ControlState* s = State();
    if (!s || s->Kind() != ControlKind::ListView || column < 0 || column > 255) return;
    if (s->columnWidths.size() <= size_t(column)) s->columnWidths.resize(size_t(column) + 1, -1);
    s->columnWidths[size_t(column)] = std::max(0, width);
    if (dialog_->surface_) dialog_->surface_->GeometryChanged(id_);
}

int Control::GetColumnWidth(int column) const
{
    ControlState* s = State();
    if (!s || column < 0 || size_t(column) >= s->columnWidths.size()) return -1;
    return s->columnWidths[size_t(column)];
}

// ---- Dialog ---------------------------------------------------------------------------

Dialog::Dialog(DialogTemplate tmpl) : template_(std::move(tmpl)), caption_(template_.caption) { ResetControls(); }

Dialog::~Dialog() { DestroyWindow(); }

void Dialog::ResetControls()
{
    controls_.clear();
    controls_.reserve(template_.controls.size());
    for (const auto& t : template_.controls) {
        ControlState s;
        s.tmpl = t;
        s.enabled = t.enabled;
        s.visible = !(t.style & kStyleHidden);
        switch (t.kind) {
        case ControlKind::Static:
        case ControlKind::PushButton:
        case ControlKind::CheckBox:
        case ControlKind::RadioButton:
        case ControlKind::GroupBox:
        case ControlKind::Progress: s.text = t.caption; break;
        case ControlKind::DropList:
        case ControlKind::Combo:
        case ControlKind::ListBox:
            // The dialog-init list.
            s.items = t.items;
            if (t.style & kStyleSort) std::stable_sort(s.items.begin(), s.items.end(), LessNoCase);
            s.itemData.assign(s.items.size(), 0);
            s.subItems.assign(s.items.size(), {});
            break;
        case ControlKind::ListView: // its template items are the column titles
        case ControlKind::Edit:
        case ControlKind::HScrollBar: // a range and a position, no text
        case ControlKind::Tree: break;
        }
        if (t.kind == ControlKind::Tree) s.selection = 0;
        controls_.push_back(std::move(s));
    }
    focusId_ = 0;
    PlaceFromTemplate();
}

void Dialog::PlaceFromTemplate()
{
    for (ControlState& s : controls_) {
        const DluRect& r = s.tmpl.rect;
        s.pixels = {DluToPixelX(r.x), DluToPixelY(r.y), std::max(0, DluToPixelX(r.width)),
                    std::max(0, DluToPixelY(r.height))};
    }
    windowRect_.width = std::max(1, DluToPixelX(template_.width));
    windowRect_.height = std::max(1, DluToPixelY(template_.height));
}

void Dialog::SetDialogUnitBase(int avgCharWidth, int charHeight)
{
    if (avgCharWidth <= 0 || charHeight <= 0) return;
    baseX_ = avgCharWidth;
    baseY_ = charHeight;
    PlaceFromTemplate();
}

void Dialog::SetWindowRect(const PixelRect& rect)
{
    windowRect_ = rect;
    windowRect_.width = std::max(1, rect.width);
    windowRect_.height = std::max(1, rect.height);
    if (surface_) surface_->GeometryChanged(0);
}

ControlState* Dialog::FindState(int id)
{
    if (id == 0 || id == -1) return nullptr; // unnamed labels are not addressable
    for (auto& c : controls_)
        if (c.tmpl.id == id) return &c;
    return nullptr;
}

const ControlState* Dialog::FindState(int id) const { return const_cast<Dialog*>(this)->FindState(id); }

int Dialog::DoModal()
{
    if (modelessHost_) return IDCANCEL; // shown modeless already
    UiHost* host = GetUiHost();
    ResetControls();
    caption_ = template_.caption;
    timers_.clear();
    lastFailure_ = {};
    result_ = IDCANCEL;
    if (!host) return IDCANCEL;
    open_ = true;
    int r = host->RunModalDialog(*this);
    // Whatever the host did, the dialog is closed now.
    if (open_) {
        open_ = false;
        result_ = r;
    }
    timers_.clear();
    surface_ = nullptr;
    return result_;
}

bool Dialog::Create()
{
    if (modelessHost_) return true;
    UiHost* host = GetUiHost();
    if (!host || open_) return false;
    ResetControls();
    caption_ = template_.caption;
    timers_.clear();
    lastFailure_ = {};
    result_ = IDCANCEL;
    open_ = true;
    modelessHost_ = host;
    if (!host->CreateModelessDialog(*this)) {
        modelessHost_ = nullptr;
        open_ = false;
        timers_.clear();
        surface_ = nullptr;
        return false;
    }
    return true;
}

bool Dialog::DestroyWindow()
{
    UiHost* host = modelessHost_;
    if (!host) return false;
    modelessHost_ = nullptr;
    open_ = false;
    timers_.clear();
    // The host takes its window (and the window's timers) down and detaches the surface.
    host->DestroyModelessDialog(*this);
    surface_ = nullptr;
    return true;
}

void Dialog::Initialize()
{
    if (!open_) return;
    if (OnInitDialog() && open_) {
        // The first control that takes input, passing over buttons that run a command of the
        // dialog's own ("Run Macro", "Reset"): a key typed on opening, a space or Enter, would
        // run it. Such a button is first only where nothing else can have the focus.
        auto runsCommand = [this](int id) {
            if (commandHandlers_.count(id)) return true;
            for (const auto& [low, high, handler] : rangeHandlers_)
                if (id >= low && id <= high) return true;
            return false;
        };
        const ControlState* first = nullptr;
        for (const auto& c : controls_) {
            if (!Focusable(c) || c.tmpl.id == 0 || c.tmpl.id == -1) continue;
            if (!first) first = &c;
            if (c.Kind() == ControlKind::PushButton && runsCommand(c.tmpl.id)) continue;
            first = &c;
            break;
        }
        if (first) {
            const int id = first->tmpl.id;
            Item(id).SetFocus();
            // A one-line field is selected, so typing replaces it; a text of many lines (a
            // macro) is not, so a key typed on opening does not wipe it.
            if (IsEditLike(first->Kind()) && !(first->tmpl.style & kStyleMultiline)) Item(id).SelectAll();
        }
    }
}

bool Dialog::OnInitDialog()
{
    UpdateData(false);
    return true;
}

void Dialog::OnOK()
{
    if (UpdateData(true)) EndDialog(IDOK);
}

void Dialog::OnCancel() { EndDialog(IDCANCEL); }

void Dialog::OnHelp() { RequestHelp(0x20000u + uint32_t(template_.id)); }

void Dialog::OnTimer(int timerId)
{
    auto it = timerHandlers_.find(timerId);
    if (it != timerHandlers_.end() && it->second) {
        auto h = it->second;
        h();
    }
}

void Dialog::OnCommand(int id, std::function<void()> handler) { commandHandlers_[id] = std::move(handler); }

void Dialog::OnCommandRange(int first, int last, std::function<void(int)> handler)
{
    rangeHandlers_.emplace_back(first, last, std::move(handler));
}

void Dialog::OnChange(int id, std::function<void()> handler) { changeHandlers_[id] = std::move(handler); }

void Dialog::OnDoubleClick(int id, std::function<void()> handler) { doubleClickHandlers_[id] = std::move(handler); }

void Dialog::OnTimerId(int timerId, std::function<void()> handler) { timerHandlers_[timerId] = std::move(handler); }

bool Dialog::UpdateData(bool save)
{
    lastFailure_ = {};
    return RunExchange(*this, bindings_, save, &lastFailure_);
}

std::vector<int> Dialog::RadioGroup(int id) const
{
    std::vector<int> out;
    int n = int(controls_.size());
    int i = 0;
    while (i < n && controls_[i].tmpl.id != id) ++i;
    if (i == n || controls_[i].Kind() != ControlKind::RadioButton) return out;
    // A group runs from the control that starts it (group style) to the next one that does;
    // other controls inside it, such as an edit field beside a button, take no position.
    int start = i;
    while (start > 0 && !(controls_[start].tmpl.style & kStyleGroup)) --start;
    const bool headed = controls_[start].Kind() == ControlKind::RadioButton;
    if (!headed) {
        // Nothing before the button starts its group: the group starts at the button's run.
        start = i;
        while (start > 0 && !(controls_[start].tmpl.style & kStyleGroup) &&
               controls_[start - 1].Kind() == ControlKind::RadioButton)
            --start;
    }
    for (int j = start; j < n; ++j) {
        if (j > start && (controls_[j].tmpl.style & kStyleGroup)) break;
        if (controls_[j].Kind() == ControlKind::RadioButton) out.push_back(controls_[j].tmpl.id);
        else if (!headed) break;
    }
    return out;
}

void Dialog::CheckRadioButton(int firstId, int lastId, int checkId)
{
    for (auto& c : controls_) {
        int id = c.tmpl.id;
        if (id >= firstId && id <= lastId && c.Kind() == ControlKind::RadioButton)
            Item(id).SetCheck(id == checkId ? 1 : 0);
    }
}

int Dialog::GetRadioIndex(int firstId) const
{
    auto group = RadioGroup(firstId);
    for (size_t i = 0; i < group.size(); ++i) {
        const ControlState* s = FindState(group[i]);
        if (s && s->check) return int(i);
    }
    return -1;
}

void Dialog::SetRadioIndex(int firstId, int index)
{
    auto group = RadioGroup(firstId);
    for (size_t i = 0; i < group.size(); ++i) Item(group[i]).SetCheck(int(i) == index ? 1 : 0);
}

void Dialog::SetCaption(const std::string& caption)
{
    caption_ = caption;
    if (surface_) surface_->CaptionChanged();
}

void Dialog::SetTimer(int timerId, unsigned intervalMs)
{
    if (intervalMs == 0) intervalMs = 1;
    timers_[timerId] = intervalMs;
    if (surface_) surface_->TimerChanged(timerId, intervalMs);
}

void Dialog::KillTimer(int timerId)
{
    if (timers_.erase(timerId) && surface_) surface_->TimerChanged(timerId, 0);
}

void Dialog::EndDialog(int result)
{
    if (!open_) return;
    open_ = false;
    result_ = result;
    for (const auto& t : timers_)
        if (surface_) surface_->TimerChanged(t.first, 0);
    timers_.clear();
    if (surface_) surface_->Ended(result);
}

void Dialog::Notify(int id, ControlChange what)
{
    if (surface_) surface_->ControlChanged(id, what);
}

void Dialog::FireChange(int id)
{
    // A change handler that changes its own control does not call itself again.
    if (changeRunning_.count(id)) return;
    auto it = changeHandlers_.find(id);
    if (it == changeHandlers_.end() || !it->second) return;
    auto h = it->second;
    changeRunning_.insert(id);
    h();
    changeRunning_.erase(id);
}

bool Dialog::Dispatch(int id)
{
    auto it = commandHandlers_.find(id);
    if (it != commandHandlers_.end() && it->second) {
        auto h = it->second;
        h();
        return true;
    }
    for (const auto& [first, last, handler] : rangeHandlers_) {
        if (id >= first && id <= last && handler) {
            auto h = handler;
            h(id);
            return true;
        }
    }
    if (id == IDOK) {
        OnOK();
        return true;
    }
    if (id == IDCANCEL) {
        OnCancel();
        return true;
    }
    if (id == ID_HELP) {
        OnHelp();
        return true;
    }
    return false;
}

bool Dialog::UserClick(int id)
{
    if (!open_) return false;
    ControlState* s = FindState(id);
    if (!s) {
        if (id != IDOK && id != IDCANCEL) return false;
        Dispatch(id);
        return true;
    }
    if (!s->enabled || !s->visible) return false;
    if (s->Kind() == ControlKind::CheckBox && (s->tmpl.style & kStyleProgramCheck)) {
        // The handler sets the state; the host is told the state stands, in case its own
        // widget toggled itself.
        Notify(id, ControlChange::Check);
    } else if (s->Kind() == ControlKind::CheckBox) {
        int next = s->check == 0 ? 1 : (s->check == 1 && (s->tmpl.style & kStyleTriState) ? 2 : 0);
        Item(id).SetCheck(next);
    } else if (s->Kind() == ControlKind::RadioButton) {
        for (int other : RadioGroup(id)) Item(other).SetCheck(other == id ? 1 : 0);
    }
    Dispatch(id);
    return true;
}

bool Dialog::UserSetText(int id, const std::string& text)
{
    if (!open_) return false;
    ControlState* s = FindState(id);
    if (!s || !s->enabled || !s->visible || !IsEditLike(s->Kind()) || (s->tmpl.style & kStyleReadOnly)) return false;
    s->text = s->maxChars ? Utf8Prefix(text, s->maxChars) : text;
    s->textSelected = false;
    if (s->Kind() == ControlKind::Combo) s->selection = Item(id).FindStringExact(s->text);
    Notify(id, ControlChange::Text);
    FireChange(id);
    return true;
}

bool Dialog::UserSelect(int id, int index)
{
    if (!open_) return false;
    ControlState* s = FindState(id);
    if (!s || !s->enabled || !s->visible) return false;
    if (s->Kind() == ControlKind::Tree) {
        Item(id).SelectTreeItem(index);
    } else {
        if (!s->IsList() || index < 0 || index >= int(s->items.size())) return false;
        Item(id).SetCurSel(index);
    }
    FireChange(id);
    return true;
}

bool Dialog::UserSelectText(int id, const std::string& itemText)
{
    int index = Item(id).FindStringExact(itemText);
    return index >= 0 && UserSelect(id, index);
}

bool Dialog::UserSelectItems(int id, const std::vector<int>& positions)
{
    if (!open_) return false;
    ControlState* s = FindState(id);
    if (!s || !s->enabled || !s->visible || !s->IsList()) return false;
    for (int p : positions)
        if (p < 0 || p >= int(s->items.size())) return false;
    if (!s->IsExtendedList()) {
        if (positions.size() > 1) return false;
        Item(id).SetCurSel(positions.empty() ? -1 : positions.front());
        FireChange(id);
        return true;
    }
    std::vector<int> sel = positions;
    std::sort(sel.begin(), sel.end());
    sel.erase(std::unique(sel.begin(), sel.end()), sel.end());
    // The caret stays on its item while that stays selected.
    if (!std::binary_search(sel.begin(), sel.end(), s->selection)) s->selection = sel.empty() ? -1 : sel.front();
    s->selected = std::move(sel);
    Notify(id, ControlChange::Selection);
    FireChange(id);
    return true;
}

void Dialog::UserClose()
{
    if (open_) Dispatch(IDCANCEL);
}

bool Dialog::UserDoubleClick(int id)
{
    if (!open_) return false;
    ControlState* s = FindState(id);
    if (!s || !s->enabled || !s->visible) return false;
    auto it = doubleClickHandlers_.find(id);
    if (it != doubleClickHandlers_.end() && it->second) {
        auto h = it->second;
        h();
    }
    return true;
}

bool Dialog::UserScroll(int id, ScrollCode code, int pos)
{
    if (!open_) return false;
    ControlState* s = FindState(id);
    if (!s || s->Kind() != ControlKind::HScrollBar || !s->enabled || !s->visible) return false;
    if (hScrollHandler_) {
        auto h = hScrollHandler_;
        h(id, code, pos);
    }
    return true;
}

bool Dialog::TimerFired(int timerId)
{
    if (!open_ || !timers_.count(timerId)) return false;
    OnTimer(timerId);
    return true;
}

} // namespace qrx::platform
