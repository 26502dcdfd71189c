// A view surface without a window, for tests of view code: paints are driven by the test
// (Paint), deferred operations run when the test says so (RunDeferred), and everything
// drawn, through the paint or GetDC, lands in one RecordingBackend.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "platform/gfx/recording_backend.h"
#include "platform/gfx/view_surface.h"

namespace qrx::platform {

class RecordingViewSurface : public ViewSurface {
public:
    explicit RecordingViewSurface(Size client = {640, 480});

    void SetPaintHandler(PaintHandler handler) override { handler_ = std::move(handler); }
    void SetEraseBackground(bool erase, COLORREF color = RGB(255, 255, 255)) override;
    Size ClientSize() const override { return client_; }
    std::unique_ptr<DeviceContext> GetDC() override;
    void Invalidate() override { ++invalidations_; }
    void ShowDrawing() override { ++shows_; }
    void RequestDeferred(std::function<void()> op) override;
    bool InPaint() const override { return paintDepth_ > 0; }
    bool CopyToClipboard() override;
    void SetMouseHandler(MouseHandler handler) override { mouse_ = std::move(handler); }
    void SetCapture() override
    {
        captured_ = true;
        ++captures_;
    }
    void ReleaseCapture() override { captured_ = false; }
    bool HasCapture() const override { return captured_; }
    Point ClientToScreen(Point client) const override
    {
        return {client.x + screenOrigin_.x, client.y + screenOrigin_.y};
    }
    Point ScreenToClient(Point screen) const override
    {
        return {screen.x - screenOrigin_.x, screen.y - screenOrigin_.y};
    }

    // Delivers a mouse message as the window would: the handler first, then the default
    // handling (a right release left unhandled raises ContextMenu at its screen point).
    // Returns what the handler returned.
    bool Inject(const MouseEvent& event);
    // Shorthands for scripts: a message at a client point with key flags.
    bool Inject(MouseMessage message, Point client, unsigned keys = 0, int wheelDelta = 0);
    // The menu key: ContextMenu at (-1, -1).
    bool InjectMenuKey();
    // Where the client area's top-left lies on the screen (default (0, 0)).
    void SetScreenOrigin(Point origin) { screenOrigin_ = origin; }
    // Context-menu messages raised by the default handling, in order (screen points).
    const std::vector<Point>& ContextMenus() const { return contextMenus_; }
    int Captures() const { return captures_; }

    // The render child is only recorded: no window is made, so its window and interactor
    // stay null and CreateRenderChild answers false.
    struct RenderChildLog {
        int creates = 0, resizes = 0, repaints = 0, pictures = 0, destroys = 0;
        bool requested = false; // created and not destroyed since
        Size lastSize;
    };
    bool CreateRenderChild() override
    {
        ++renderChild_.creates;
        renderChild_.requested = true;
        return false;
    }
    void ResizeRenderChild(Size size) override
    {
        ++renderChild_.resizes;
        renderChild_.lastSize = size;
    }
    void RepaintRenderChild() override { ++renderChild_.repaints; }
    bool RenderChildPicture(RgbImage&) override
    {
        ++renderChild_.pictures;
        return false;
    }
    void DestroyRenderChild() override
    {
        ++renderChild_.destroys;
        renderChild_.requested = false;
    }
    const RenderChildLog& RenderChild() const { return renderChild_; }

    // A new client size; a zero width or height (a minimised window) keeps the last one.
    void Resize(Size client);
    // One paint: the erase (recorded as a fill) and the handler.
    void Paint();
    // Runs the deferred operations queued so far, in order; returns how many ran.
    size_t RunDeferred();
    size_t PendingDeferred() const { return deferred_.size(); }

    RecordingBackend& Recorder() { return recorder_; }
    int Invalidations() const { return invalidations_; }
    int Shows() const { return shows_; }
    int ClipboardCopies() const { return clipboardCopies_; }

private:
    RecordingBackend recorder_;
    PaintHandler handler_;
    Size client_;
    bool erase_ = true;
    COLORREF eraseColor_ = RGB(255, 255, 255);
    int paintDepth_ = 0;
    int invalidations_ = 0;
    int shows_ = 0;
    int clipboardCopies_ = 0;
    std::deque<std::function<void()>> deferred_;
    MouseHandler mouse_;
    bool captured_ = false;
    int captures_ = 0;
    Point screenOrigin_;
    std::vector<Point> contextMenus_;
    RenderChildLog renderChild_;
};

} // namespace qrx::platform
