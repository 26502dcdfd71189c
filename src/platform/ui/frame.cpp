#include "platform/ui/frame.h"
#include "platform/ui/ui_host.h"

#include <algorithm>
#include <utility>

namespace qrx::platform {

MenuItem MenuItem::Command(int id, std::string text, std::string accelerator, std::string prompt)
{
    MenuItem m;
    m.type = Type::Command;
    m.id = id;
    m.text = std::move(text);
    m.accelerator = std::move(accelerator);
    m.prompt = std::move(prompt);
    return m;
}

MenuItem MenuItem::Separator()
{
    MenuItem m;
    m.type = Type::Separator;
    return m;
}

MenuItem MenuItem::Popup(std::string text, std::vector<MenuItem> items)
{
    MenuItem m;
    m.type = Type::Popup;
    m.text = std::move(text);
    m.items = std::move(items);
    return m;
}

const MenuItem* FindMenuItem(const Menu& menu, int id)
{
    for (const auto& m : menu) {
        if (m.type == MenuItem::Type::Command && m.id == id) return &m;
        if (m.type == MenuItem::Type::Popup)
            if (const MenuItem* found = FindMenuItem(m.items, id)) return found;
    }
    return nullptr;
}

std::vector<int> MenuCommandIds(const Menu& menu)
{
    std::vector<int> out;
    for (const auto& m : menu) {
        if (m.type == MenuItem::Type::Command) out.push_back(m.id);
        if (m.type == MenuItem::Type::Popup) {
            auto sub = MenuCommandIds(m.items);
            out.insert(out.end(), sub.begin(), sub.end());
        }
    }
    return out;
}

int Toolbar::IndexOf(int commandId) const
{
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i].id == commandId && commandId != 0) return int(i);
    return -1;
}

// ---- ChildFrame -----------------------------------------------------------------------

ChildFrame::ChildFrame(MainFrame& owner, std::string title) : owner_(owner), title_(std::move(title)) {}

void ChildFrame::SetTitle(const std::string& title)
{
    title_ = title;
    owner_.Notify(FrameChange::Children);
}

void ChildFrame::SetMaximized(bool on)
{
    maximized_ = on;
    owner_.Notify(FrameChange::Children);
}

void ChildFrame::Invalidate()
{
    if (owner_.Surface()) owner_.Surface()->InvalidateChild(*this);
}

void ChildFrame::HostResized(int width, int height)
{
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    if (onSize) onSize(width_, height_);
}

// ---- MainFrame ------------------------------------------------------------------------

MainFrame::MainFrame() = default;
MainFrame::~MainFrame()
{
    // A host that shows this frame must not reach it afterwards.
    if (UiHost* host = GetUiHost()) host->MainFrameDestroyed(*this);
}

void MainFrame::Notify(FrameChange what)
{
    if (!surface_) return;
    // A rebuild of the bars keeps the sides the user dragged them to.
    if (what == FrameChange::Toolbars) surface_->ReportToolbarDocks();
    surface_->FrameChanged(what);
}

void MainFrame::SetTitle(const std::string& title)
{
    if (title == title_) return;
    title_ = title;
    Notify(FrameChange::Title);
}

void MainFrame::SetMenuBar(Menu menu)
{
    menu_ = std::move(menu);
    Notify(FrameChange::Menus);
}

void MainFrame::SetAccelerators(std::vector<Accelerator> accelerators)
{
    accelerators_ = std::move(accelerators);
    Notify(FrameChange::Menus);
}

Toolbar& MainFrame::AddToolbar(Toolbar toolbar)
{
    toolbars_.push_back(std::move(toolbar));
    Notify(FrameChange::Toolbars);
    return toolbars_.back();
}

Toolbar* MainFrame::FindToolbar(int id)
{
    for (auto& t : toolbars_)
        if (t.id == id) return &t;
    return nullptr;
}

void MainFrame::ShowToolbar(int id, bool show)
{
    Toolbar* t = FindToolbar(id);
    if (!t || t->visible == show) return;
    t->visible = show;
    Notify(FrameChange::Toolbars);
}

uint32_t DockSideAlignment(DockSide side)
{
    switch (side) {
    case DockSide::Left: return 0x1000;
    case DockSide::Right: return 0x4000;
    case DockSide::Bottom: return 0x8000;
    case DockSide::Top: break;
    }
    return 0x2000;
}

DockSide DockSideFromAlignment(uint32_t alignment)
{
    if (alignment & 0x2000) return DockSide::Top;
    if (alignment & 0x8000) return DockSide::Bottom;
    if (alignment & 0x1000) return DockSide::Left;
    if (alignment & 0x4000) return DockSide::Right;
    return DockSide::Top;
}

DockSide MainFrame::ToolbarDock(int id)
{
    if (surface_) surface_->ReportToolbarDocks();
    const Toolbar* t = FindToolbar(id);
    return t ? t->dock : DockSide::Top;
}

void MainFrame::SetToolbarDock(int id, DockSide side)
{
    if (surface_) surface_->ReportToolbarDocks();
    Toolbar* t = FindToolbar(id);
    if (!t || t->dock == side) return;
    t->dock = side;
    if (surface_) surface_->FrameChanged(FrameChange::Toolbars);
}

void MainFrame::NoteToolbarDock(int id, DockSide side)
{
    if (Toolbar* t = FindToolbar(id)) t->dock = side;
}

bool MainFrame::IsToolbarVisible(int id) const
{
    for (const auto& t : toolbars_)
        if (t.id == id) return t.visible;
    return false;
}

bool MainFrame::RemoveButton(int toolbarId, int index)
{
    Toolbar* t = FindToolbar(toolbarId);
    if (!t || index < 0 || index >= int(t->buttons.size())) return false;
    t->buttons.erase(t->buttons.begin() + index);
    Notify(FrameChange::Toolbars);
    return true;
}

bool MainFrame::InsertButton(int toolbarId, int index, ToolbarButton button)
{
    Toolbar* t = FindToolbar(toolbarId);
    if (!t) return false;
    if (index < 0 || index > int(t->buttons.size())) index = int(t->buttons.size());
    t->buttons.insert(t->buttons.begin() + index, std::move(button));
    Notify(FrameChange::Toolbars);
    return true;
}

bool MainFrame::ReplaceButton(int toolbarId, int index, ToolbarButton button)
{
    Toolbar* t = FindToolbar(toolbarId);
    if (!t || index < 0 || index >= int(t->buttons.size())) return false;
    t->buttons[index] = std::move(button);
    Notify(FrameChange::Toolbars);
    return true;
}

void MainFrame::ToolbarsChanged() { Notify(FrameChange::Toolbars); }

void MainFrame::SetStatusPaneCount(int count)
{
    panes_.resize(size_t(std::clamp(count, 1, 64)));
    Notify(FrameChange::StatusBar);
}

void MainFrame::SetPaneText(int index, const std::string& text)
{
    if (index < 0 || index >= int(panes_.size()) || panes_[index] == text) return;
    panes_[index] = text;
    Notify(FrameChange::StatusBar);
}

std::string MainFrame::PaneText(int index) const
{
    return (index >= 0 && index < int(panes_.size())) ? panes_[index] : std::string();
}

void MainFrame::SetStatusBarVisible(bool on)
{
    statusVisible_ = on;
    Notify(FrameChange::StatusBar);
}

void MainFrame::SetSize(int width, int height)
{
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    Notify(FrameChange::Geometry);
}

void MainFrame::SetMinimized(bool on)
{
    if (minimized_ == on) return;
    minimized_ = on;
    Notify(FrameChange::WindowState);
}

void MainFrame::HostResized(int width, int height)
{
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    if (onSize) onSize(width_, height_);
}

ChildFrame& MainFrame::CreateChild(const std::string& title)
{
    children_.push_back(std::make_unique<ChildFrame>(*this, title));
    active_ = children_.back().get();
    Notify(FrameChange::Children);
    return *children_.back();
}

ChildFrame* MainFrame::ActiveChild() const { return active_; }

void MainFrame::Activate(ChildFrame* child)
{
    for (const auto& c : children_) {
        if (c.get() == child) {
            if (active_ == child) return;
            active_ = child;
            Notify(FrameChange::ActiveChild);
            if (child->onActivate) child->onActivate();
            return;
        }
    }
}

void MainFrame::ActivateNext()
{
    if (children_.size() < 2) return;
    size_t i = 0;
    while (i < children_.size() && children_[i].get() != active_) ++i;
    Activate(children_[(i + 1) % children_.size()].get());
}

void MainFrame::ActivatePrevious()
{
    if (children_.size() < 2) return;
    size_t i = 0;
    while (i < children_.size() && children_[i].get() != active_) ++i;
    if (i == children_.size()) i = 0;
    Activate(children_[(i + children_.size() - 1) % children_.size()].get());
}

bool MainFrame::RequestCloseChild(ChildFrame* child)
{
    auto it = std::find_if(children_.begin(), children_.end(), [child](const auto& c) { return c.get() == child; });
    if (it == children_.end()) return false;
    if (child->onCloseRequest && !child->onCloseRequest()) return false;
    DestroyChild(child);
    return true;
}

void MainFrame::DestroyChild(ChildFrame* child)
{
    auto it = std::find_if(children_.begin(), children_.end(), [child](const auto& c) { return c.get() == child; });
    if (it == children_.end()) return;
    size_t index = size_t(it - children_.begin());
    std::unique_ptr<ChildFrame> keep = std::move(*it);
    children_.erase(it);
    if (active_ == child)
        active_ = children_.empty() ? nullptr : children_[std::min(index, children_.size() - 1)].get();
    Notify(FrameChange::Children);
}

bool MainFrame::ExecuteCommand(int id)
{
    if (beforeCommand && beforeCommand(id)) return true;
    return router_.Route(id);
}

void MainFrame::SendIdleUpdate()
{
    if (surface_) surface_->UpdateCommandStates();
}

bool MainFrame::RequestClose() { return !onCloseRequest || onCloseRequest(); }

void MainFrame::HostIdle()
{
    if (onIdle) onIdle();
}

} // namespace qrx::platform
