#include "platform/gfx/recording_view_surface.h"

#include <utility>

namespace qrx::platform {

RecordingViewSurface::RecordingViewSurface(Size client)
{
    client_ = {client.cx > 0 ? client.cx : 1, client.cy > 0 ? client.cy : 1};
    DeviceCaps caps;
    caps.width = client_.cx;
    caps.height = client_.cy;
    recorder_.SetCaps(caps);
}

void RecordingViewSurface::SetEraseBackground(bool erase, COLORREF color)
{
    erase_ = erase;
    eraseColor_ = color;
}

std::unique_ptr<DeviceContext> RecordingViewSurface::GetDC() { return std::make_unique<DeviceContext>(recorder_); }

void RecordingViewSurface::RequestDeferred(std::function<void()> op)
{
    if (op) deferred_.push_back(std::move(op));
}

bool RecordingViewSurface::CopyToClipboard()
{
    if (client_.cx < 2 || client_.cy < 2) return false;
    ++clipboardCopies_;
    return true;
}

void RecordingViewSurface::Resize(Size client)
{
    if (client.cx <= 0 || client.cy <= 0) return;
    client_ = client;
    DeviceCaps caps = recorder_.Caps();
    caps.width = client.cx;
    caps.height = client.cy;
    recorder_.SetCaps(caps);
}

void RecordingViewSurface::Paint()
{
    DeviceContext dc(recorder_);
    if (erase_) {
        recorder_.FillRect(Rect{0, 0, client_.cx, client_.cy}, eraseColor_, DrawState{});
    }
    if (handler_) {
        ++paintDepth_;
        handler_(dc);
        --paintDepth_;
    }
}

size_t RecordingViewSurface::RunDeferred()
{
    std::deque<std::function<void()>> batch;
    batch.swap(deferred_);
    const size_t n = batch.size();
    for (auto& op : batch) op();
    return n;
}

bool RecordingViewSurface::Inject(const MouseEvent& event)
{
    const bool handled = mouse_ ? mouse_(event) : false;
    if (!handled && event.message == MouseMessage::RButtonUp) {
        MouseEvent menu;
        menu.message = MouseMessage::ContextMenu;
        menu.point = ClientToScreen(event.point);
        menu.keys = event.keys;
        contextMenus_.push_back(menu.point);
        if (mouse_) mouse_(menu);
    }
    return handled;
}

bool RecordingViewSurface::Inject(MouseMessage message, Point client, unsigned keys, int wheelDelta)
{
    MouseEvent e;
    e.message = message;
    e.point = client;
    e.keys = keys;
    e.wheelDelta = wheelDelta;
    return Inject(e);
}

bool RecordingViewSurface::InjectMenuKey()
{
    MouseEvent menu;
    menu.message = MouseMessage::ContextMenu;
    menu.point = {-1, -1};
    contextMenus_.push_back(menu.point);
    return mouse_ ? mouse_(menu) : false;
}

} // namespace qrx::platform
