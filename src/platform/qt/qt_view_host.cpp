#include "platform/qt/qt_view_host.h"

#include <vtkGenericOpenGLRenderWindow.h>
#include <vtkGenericRenderWindowInteractor.h>

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QWheelEvent>

#include <utility>

#include "platform/qt/qt_gfx_painter_backend.h"
#include "platform/qt/qt_gfx_surface.h"
#include "platform/qt/qt_vtk_render_widget.h"
#include "platform/ui/ui_host.h"

namespace qrx::platform {

// The backing image with one painter shared by every DC open on it: a paint may arrive
// while a running operation holds a DC, and an image accepts only one active painter.
// Each primitive sets its complete state, so the DCs do not disturb one another.
class QtViewCanvas {
public:
    explicit QtViewCanvas(QSize size) : image_(size, QImage::Format_RGB32) { image_.fill(Qt::white); }
    QPainter& Acquire()
    {
        if (users_++ == 0) painter_.begin(&image_);
        return painter_;
    }
    void Release()
    {
        if (users_ > 0 && --users_ == 0) painter_.end();
    }
    bool Busy() const { return users_ > 0; }
    QImage& Image() { return image_; }

    // A new image of the new size, the old content kept at the top left.
    void Resize(QSize size, QColor fill)
    {
        if (Busy() || size == image_.size()) return;
        QImage resized(size, QImage::Format_RGB32);
        resized.fill(fill);
        QPainter p(&resized);
        p.drawImage(0, 0, image_);
        p.end();
        image_ = std::move(resized);
    }

private:
    QImage image_;
    QPainter painter_;
    int users_ = 0;
};

namespace {

struct CanvasBackendHolder {
    CanvasBackendHolder(std::shared_ptr<QtViewCanvas> c)
        : canvas(std::move(c)),
          backend(canvas->Acquire(), DeviceCaps{canvas->Image().width(), canvas->Image().height(), 96, 96, false, 1.0},
                  true)
    {}
    std::shared_ptr<QtViewCanvas> canvas;
    QtPainterBackend backend;
};

// A DC on the backing image; it keeps the canvas alive and releases its painter share.
class CanvasDC : private CanvasBackendHolder, public DeviceContext {
public:
    explicit CanvasDC(std::shared_ptr<QtViewCanvas> c) : CanvasBackendHolder(std::move(c)), DeviceContext(backend) {}
    ~CanvasDC() override { canvas->Release(); }
};

} // namespace

QtViewHost::QtViewHost(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Moves without a button held reach the view too (the cursor readout follows them).
    setMouseTracking(true);
    const QSize initial = size().isEmpty() ? QSize(1, 1) : size();
    canvas_ = std::make_shared<QtViewCanvas>(initial);
    if (!size().isEmpty()) lastSize_ = {width(), height()};
}

QtViewHost::~QtViewHost() { DestroyRenderChild(); }

void QtViewHost::SetPaintHandler(PaintHandler handler)
{
    handler_ = std::move(handler);
    invalidated_ = true; // the next paint draws with the new handler
}

void QtViewHost::SetEraseBackground(bool erase, COLORREF color)
{
    erase_ = erase;
    eraseColor_ = color;
}

Size QtViewHost::ClientSize() const { return lastSize_; }

std::unique_ptr<DeviceContext> QtViewHost::GetDC() { return std::make_unique<CanvasDC>(canvas_); }

void QtViewHost::Invalidate()
{
    invalidated_ = true;
    update();
}

void QtViewHost::ShowDrawing()
{
    showOnly_ = true;
    update();
}

const QImage& QtViewHost::BackingImage() const { return canvas_->Image(); }

void QtViewHost::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QSize s = event->size();
    // A minimised or collapsed window reports a zero size: keep the last real one, so
    // that code sizing drawings from the client area never divides by zero.
    if (s.width() <= 0 || s.height() <= 0) return;
    lastSize_ = {s.width(), s.height()};
    if (renderChild_) renderChild_->setGeometry(rect());
    resizePending_ = true;
    invalidated_ = true;
    ApplyPendingResize();
    // The whole picture depends on the size: the next paint draws it anew at this size.
    update();
}

void QtViewHost::ApplyPendingResize()
{
    if (!resizePending_ || canvas_->Busy()) return;
    canvas_->Resize(QSize(lastSize_.cx, lastSize_.cy), ToQColor(eraseColor_));
    resizePending_ = false;
}

void QtViewHost::RunPaintHandler()
{
    ApplyPendingResize();
    CanvasDC dc(canvas_);
    if (erase_) {
        DrawState none;
        dc.Backend().FillRect(Rect{0, 0, canvas_->Image().width(), canvas_->Image().height()}, eraseColor_, none);
    }
    if (handler_) {
        ++paintDepth_;
        handler_(dc);
        --paintDepth_;
    }
}

void QtViewHost::RenderNow()
{
    RunPaintHandler();
    ScheduleDeferred();
}

bool QtViewHost::event(QEvent* event)
{
    // The window becoming active or inactive (a popup menu opening, another window taking
    // the focus) changes nothing the view shows: no repaint, so marks drawn into the
    // picture (the cursor readout, a rubber band) stay on screen.
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate) {
        // A dialog or message box taking over cancels the capture, so that it gets the mouse.
        if (event->type() == QEvent::WindowDeactivate) ReleaseCapture();
        QEvent change(QEvent::ActivationChange);
        changeEvent(&change);
        return true;
    }
    return QWidget::event(event);
}

void QtViewHost::paintEvent(QPaintEvent* event)
{
    // Only a paint asked for (Invalidate, a new size, the first one) draws everything
    // again. Any other paint (showing what an operation or a mouse mark drew, the window
    // uncovered, a parent window repainted) shows the picture as it is: it is complete,
    // and marks drawn into it stay on screen until the program asks for a redraw.
    const bool showOnly = !invalidated_ && painted_;
    painted_ = true;
    showOnly_ = false;
    invalidated_ = false;
    if (!showOnly) RunPaintHandler();
    QPainter p(this);
    // While a running operation holds the image, a resize waits; the part of the window
    // the image does not cover yet shows the erase colour.
    if (canvas_->Image().size() != size()) p.fillRect(event->rect(), ToQColor(eraseColor_));
    const QRect shown = event->rect().intersected(canvas_->Image().rect());
    p.drawImage(shown, canvas_->Image(), shown);
    p.end();
    ScheduleDeferred();
}

void QtViewHost::RequestDeferred(std::function<void()> op)
{
    if (!op) return;
    deferred_.push_back(std::move(op));
    // Inside a paint the call is queued when the paint ends; outside, at once.
    if (paintDepth_ == 0) ScheduleDeferred();
}

void QtViewHost::ScheduleDeferred()
{
    if (deferred_.empty() || deferredScheduled_ || paintDepth_ > 0) return;
    deferredScheduled_ = true;
    QMetaObject::invokeMethod(
        this, [this] { RunDeferred(); }, Qt::QueuedConnection);
}

void QtViewHost::RunDeferred()
{
    deferredScheduled_ = false;
    // Operations run in request order; one that pumps events may let later paints
    // request more, which get their own queued call.
    std::deque<std::function<void()>> batch;
    batch.swap(deferred_);
    QPointer<QtViewHost> self(this);
    while (!batch.empty()) {
        std::function<void()> op = std::move(batch.front());
        batch.pop_front();
        op();
        if (self.isNull()) return; // the window closed while the operation ran
    }
}

bool QtViewHost::CopyToClipboard()
{
    const QImage& image = canvas_->Image();
    if (image.width() < 2 || image.height() < 2) return false;
    return CopyImageToClipboard(QtClipboardImage(image.copy()));
}

// --- mouse ---------------------------------------------------------------------------------

namespace {

unsigned KeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    unsigned keys = 0;
    if (buttons & Qt::LeftButton) keys |= MK_LBUTTON;
    if (buttons & Qt::RightButton) keys |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton) keys |= MK_MBUTTON;
    if (modifiers & Qt::ShiftModifier) keys |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier) keys |= MK_CONTROL;
    return keys;
}

} // namespace

void QtViewHost::SetMouseHandler(MouseHandler handler) { mouse_ = std::move(handler); }

void QtViewHost::SetCapture()
{
    captured_ = true;
    if (QWidget::mouseGrabber() != this) grabMouse();
}

void QtViewHost::ReleaseCapture()
{
    captured_ = false;
    if (QWidget::mouseGrabber() == this) releaseMouse();
}

bool QtViewHost::HasCapture() const { return captured_ && QWidget::mouseGrabber() == this; }

Point QtViewHost::ClientToScreen(Point client) const
{
    const QPoint g = mapToGlobal(QPoint(client.x, client.y));
    return {g.x(), g.y()};
}

Point QtViewHost::ScreenToClient(Point screen) const
{
    const QPoint c = mapFromGlobal(QPoint(screen.x, screen.y));
    return {c.x(), c.y()};
}

bool QtViewHost::Deliver(MouseMessage message, QPoint client, unsigned keys, int wheelDelta)
{
    if (!mouse_) return false;
    MouseEvent e;
    e.message = message;
    e.point = {client.x(), client.y()};
    e.keys = keys;
    e.wheelDelta = wheelDelta;
    // The handler may close the window (a command from the menu): keep a guard.
    MouseHandler handler = mouse_;
    return handler(e);
}

void QtViewHost::mousePressEvent(QMouseEvent* event)
{
    const unsigned keys = KeyFlags(event->buttons(), event->modifiers());
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton) Deliver(MouseMessage::LButtonDown, at, keys);
    else if (event->button() == Qt::RightButton) Deliver(MouseMessage::RButtonDown, at, keys);
    event->accept();
}

void QtViewHost::mouseReleaseEvent(QMouseEvent* event)
{
    const unsigned keys = KeyFlags(event->buttons(), event->modifiers());
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        Deliver(MouseMessage::LButtonUp, at, keys);
    } else if (event->button() == Qt::RightButton) {
        QPointer<QtViewHost> self(this);
        const bool handled = Deliver(MouseMessage::RButtonUp, at, keys);
        // The default handling of a right release: the context menu at the release point.
        if (!handled && !self.isNull()) {
            const QPoint g = event->globalPosition().toPoint();
            Deliver(MouseMessage::ContextMenu, QPoint(g.x(), g.y()), keys);
        }
    }
    event->accept();
}

void QtViewHost::mouseDoubleClickEvent(QMouseEvent* event)
{
    const unsigned keys = KeyFlags(event->buttons(), event->modifiers());
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton) Deliver(MouseMessage::LButtonDblClk, at, keys);
    else if (event->button() == Qt::RightButton) Deliver(MouseMessage::RButtonDblClk, at, keys);
    event->accept();
}

void QtViewHost::mouseMoveEvent(QMouseEvent* event)
{
    Deliver(MouseMessage::MouseMove, event->position().toPoint(), KeyFlags(event->buttons(), event->modifiers()));
    event->accept();
}

void QtViewHost::wheelEvent(QWheelEvent* event)
{
    const QPoint at = event->position().toPoint();
    Deliver(MouseMessage::MouseWheel, at, KeyFlags(event->buttons(), event->modifiers()), event->angleDelta().y());
    event->accept();
}

void QtViewHost::contextMenuEvent(QContextMenuEvent* event)
{
    // The mouse's context menu comes from the right release above; only the menu key
    // (and the keyboard shortcut) raise one here, at (-1, -1) as that key does.
    if (event->reason() == QContextMenuEvent::Keyboard) Deliver(MouseMessage::ContextMenu, QPoint(-1, -1), 0);
    event->accept();
}

bool QtViewHost::CreateRenderChild()
{
    if (renderChild_) return true;
    // Without a display there is no OpenGL, and the offscreen platform fails as soon as an
    // OpenGL surface exists.
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) return false;
    // The child stays hidden while the caller builds its scene; a queued call renders the first
    // frame where it is not seen and only then shows it, so the view keeps its picture meanwhile.
    renderChild_ = new QtVtkRenderWidget(this);
    renderChild_->setGeometry(rect());
    QPointer<QtVtkRenderWidget> child(renderChild_);
    QMetaObject::invokeMethod(
        this,
        [child] {
            if (child) child->ShowWhenRendered();
        },
        Qt::QueuedConnection);
    return true;
}

vtkRenderWindow* QtViewHost::RenderChildWindow() const { return renderChild_ ? renderChild_->RenderWindow() : nullptr; }

vtkRenderWindowInteractor* QtViewHost::RenderChildInteractor() const
{
    return renderChild_ ? renderChild_->Interactor() : nullptr;
}

QtVtkRenderWidget* QtViewHost::RenderChildWidget() const { return renderChild_; }

void QtViewHost::ResizeRenderChild(Size size)
{
    if (!renderChild_) return;
    if (size.cx > 0 && size.cy > 0) renderChild_->setGeometry(0, 0, size.cx, size.cy);
}

void QtViewHost::RepaintRenderChild()
{
    if (renderChild_) renderChild_->RequestFrame();
}

bool QtViewHost::RenderChildPicture(RgbImage& picture)
{
    if (!renderChild_) return false;
    const QImage image = renderChild_->Picture().convertToFormat(QImage::Format_RGB888);
    if (image.isNull()) return false;
    picture.width = image.width();
    picture.height = image.height();
    picture.rgb.resize(size_t(picture.width) * size_t(picture.height) * 3);
    const size_t row = size_t(picture.width) * 3;
    for (int y = 0; y < picture.height; ++y)
        std::copy_n(image.constScanLine(y), row, picture.rgb.data() + size_t(y) * row);
    return true;
}

void QtViewHost::DestroyRenderChild()
{
    if (!renderChild_) return;
    QtVtkRenderWidget* child = renderChild_;
    renderChild_ = nullptr;
    // VTK lets go of its OpenGL resources while the context still exists.
    child->Finalize();
    delete child;
}

} // namespace qrx::platform
