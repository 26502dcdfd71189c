// The widget that hosts a view: it keeps a backing image that program code draws into
// through DeviceContext, calls the program's paint handler for every paint and shows the
// image; it runs the long operations that a paint requests right after that paint, on the
// same thread (see ViewSurface).
#pragma once

#include <QImage>
#include <QWidget>

#include <deque>
#include <functional>
#include <memory>

#include "platform/gfx/view_surface.h"

namespace qrx::platform {

class QtViewCanvas;
class QtVtkRenderWidget;

class QtViewHost : public QWidget, public ViewSurface {
    Q_OBJECT
public:
    explicit QtViewHost(QWidget* parent = nullptr);
    ~QtViewHost() override;

    void SetPaintHandler(PaintHandler handler) override;
    void SetEraseBackground(bool erase, COLORREF color = RGB(255, 255, 255)) override;
    Size ClientSize() const override;
    std::unique_ptr<DeviceContext> GetDC() override;
    void Invalidate() override;
    void ShowDrawing() override;
    void RequestDeferred(std::function<void()> op) override;
    bool InPaint() const override { return paintDepth_ > 0; }
    bool CopyToClipboard() override;
    void SetMouseHandler(MouseHandler handler) override;
    void SetCapture() override;
    void ReleaseCapture() override;
    // A popup menu or a dialog taking the mouse ends the capture.
    bool HasCapture() const override;
    Point ClientToScreen(Point client) const override;
    Point ScreenToClient(Point screen) const override;

    // The render child: a native OpenGL window over the client area, shown once its first
    // frame is ready. None is made on a platform without a display (offscreen), where OpenGL
    // surfaces cannot exist.
    bool CreateRenderChild() override;
    bool HasRenderChild() const override { return renderChild_ != nullptr; }
    vtkRenderWindow* RenderChildWindow() const override;
    vtkRenderWindowInteractor* RenderChildInteractor() const override;
    void ResizeRenderChild(Size size) override;
    void RepaintRenderChild() override;
    bool RenderChildPicture(RgbImage& picture) override;
    void DestroyRenderChild() override;
    // The child widget itself (tests send its window input); null without one.
    QtVtkRenderWidget* RenderChildWidget() const;

    // The backing image (what the window shows and the clipboard gets).
    const QImage& BackingImage() const;
    // Runs the paint handler into the backing image now, as a paint would, without
    // putting it on screen (printing previews and tests use it).
    void RenderNow();
    // Deferred operations waiting for their queued call.
    size_t PendingDeferred() const { return deferred_.size(); }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void RunPaintHandler();
    void ApplyPendingResize();
    void ScheduleDeferred();
    void RunDeferred();
    bool Deliver(MouseMessage message, QPoint client, unsigned keys, int wheelDelta = 0);

    std::shared_ptr<QtViewCanvas> canvas_;
    PaintHandler handler_;
    bool erase_ = true;
    COLORREF eraseColor_ = RGB(255, 255, 255);
    Size lastSize_;
    bool resizePending_ = false;
    bool invalidated_ = false;
    bool showOnly_ = false;
    bool painted_ = false; // a paint has drawn the picture once
    int paintDepth_ = 0;
    bool deferredScheduled_ = false;
    std::deque<std::function<void()>> deferred_;
    MouseHandler mouse_;
    bool captured_ = false;
    QtVtkRenderWidget* renderChild_ = nullptr;
};

} // namespace qrx::platform
