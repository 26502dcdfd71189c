#include "platform/qt/qt_vtk_render_widget.h"
#include "platform/text/checked_number.h"

#include <vtkCallbackCommand.h>
#include <vtkCommand.h>
#include <vtkGenericOpenGLRenderWindow.h>
#include <vtkGenericRenderWindowInteractor.h>
#include <vtkInteractorStyleTrackballCamera.h>
#include <vtkOpenGLState.h>

#include <QCursor>
#include <QEnterEvent>
#include <QExposeEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QResizeEvent>
#include <QSurfaceFormat>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <functional>

namespace qrx::platform {

void SetVtkDefaultSurfaceFormat()
{
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(3, 2);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    format.setRedBufferSize(8);
    format.setGreenBufferSize(8);
    format.setBlueBufferSize(8);
    format.setAlphaBufferSize(8);
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    format.setSamples(0);
    QSurfaceFormat::setDefaultFormat(format);
}

namespace {

void AddObserver(vtkObject* subject, unsigned long eventId, void (*function)(vtkObject*, unsigned long, void*, void*),
                 void* clientData)
{
    vtkCallbackCommand* command = vtkCallbackCommand::New();
    command->SetCallback(function);
    command->SetClientData(clientData);
    subject->AddObserver(eventId, command);
    command->Delete();
}

} // namespace

// The native OpenGL window inside the widget: it owns the context, VTK's render window and
// interactor, draws a frame whenever it is exposed or asked to, and takes the input.
class QtVtkRenderSurface : public QWindow {
public:
    QtVtkRenderSurface();
    ~QtVtkRenderSurface() override;

    vtkGenericOpenGLRenderWindow* RenderWindow() const { return window_; }
    vtkGenericRenderWindowInteractor* Interactor() const { return interactor_; }
    QOpenGLContext* Context() const { return context_; }

    // Makes the context current and, the first time, ready for VTK; false when it cannot be.
    bool EnsureContext();
    // Renders the scene at `pixels` and blits it into the framebuffer `target`.
    void RenderInto(unsigned target, QSize pixels);
    // The scene rendered now at the logical `size`, in a framebuffer of its own.
    QImage Picture(QSize size);
    void Finalize();

    // Called after every frame that went to the screen.
    std::function<void()> onSwapped;

protected:
    bool event(QEvent* event) override;
    void exposeEvent(QExposeEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    static void OnWindowEvent(vtkObject* caller, unsigned long eventId, void* clientData, void* callData);
    static void OnInteractorRender(vtkObject* caller, unsigned long eventId, void* clientData, void* callData);
    void MakeContextCurrent();
    void PaintNow();
    QSize PixelSize(QSize logical) const;
    void SetVtkSize(QSize pixels);
    // Sets the interactor's event position (device pixels, y up) and modifier keys.
    void SetEventPosition(const QPointF& point, Qt::KeyboardModifiers modifiers, int repeat = 0);

    QOpenGLContext* context_ = nullptr;
    vtkGenericOpenGLRenderWindow* window_ = nullptr;
    vtkGenericRenderWindowInteractor* interactor_ = nullptr;
    bool contextReady_ = false;
    bool finalized_ = false;
    bool inRender_ = false;
};

QtVtkRenderSurface::QtVtkRenderSurface()
{
    setSurfaceType(QSurface::OpenGLSurface);
    setFormat(QSurfaceFormat::defaultFormat());
    // The native window exists from the start, so that the context can be made current on it
    // (and a picture rendered) before it is ever shown.
    create();
    context_ = new QOpenGLContext(this);
    context_->setFormat(requestedFormat());
    if (!context_->create()) {
        delete context_;
        context_ = nullptr;
    }

    window_ = vtkGenericOpenGLRenderWindow::New();
    window_->SetMultiSamples(0);
    // Until the context is ready, a render request is skipped.
    window_->SetReadyForRendering(false);
    window_->SetOwnContext(0);
    // The surface blits the picture itself, into the framebuffer it draws.
    window_->SetFrameBlitModeToNoBlit();
    AddObserver(window_, vtkCommand::WindowMakeCurrentEvent, &QtVtkRenderSurface::OnWindowEvent, this);
    AddObserver(window_, vtkCommand::WindowIsCurrentEvent, &QtVtkRenderSurface::OnWindowEvent, this);
    AddObserver(window_, vtkCommand::WindowIsDirectEvent, &QtVtkRenderSurface::OnWindowEvent, this);
    AddObserver(window_, vtkCommand::WindowSupportsOpenGLEvent, &QtVtkRenderSurface::OnWindowEvent, this);
    AddObserver(window_, vtkCommand::WindowFrameEvent, &QtVtkRenderSurface::OnWindowEvent, this);

    interactor_ = vtkGenericRenderWindowInteractor::New();
    interactor_->SetRenderWindow(window_);
    vtkInteractorStyleTrackballCamera* style = vtkInteractorStyleTrackballCamera::New();
    interactor_->SetInteractorStyle(style);
    style->Delete();
    // The interactor asks for renders; the surface renders in its own frame.
    interactor_->EnableRenderOff();
    AddObserver(interactor_, vtkCommand::RenderEvent, &QtVtkRenderSurface::OnInteractorRender, this);
    interactor_->Enable();
}

QtVtkRenderSurface::~QtVtkRenderSurface()
{
    Finalize();
    if (interactor_) {
        interactor_->RemoveAllObservers();
        interactor_->SetRenderWindow(nullptr);
        interactor_->Delete();
        interactor_ = nullptr;
    }
    if (window_) {
        window_->RemoveAllObservers();
        window_->Delete();
        window_ = nullptr;
    }
}

bool QtVtkRenderSurface::EnsureContext()
{
    if (!context_ || !window_ || !handle()) return false;
    if (!context_->makeCurrent(this)) return false;
    if (!contextReady_) {
        window_->OpenGLInitContext();
        // Qt may have set up state of its own in the context; VTK's cache must not believe its own.
        window_->GetState()->Reset();
        contextReady_ = true;
        finalized_ = false;
        window_->SetReadyForRendering(true);
    }
    return true;
}

void QtVtkRenderSurface::Finalize()
{
    if (finalized_ || !window_) return;
    finalized_ = true;
    // VTK frees its textures, buffers and framebuffers in the context they live in.
    if (contextReady_ && context_ && handle() && context_->makeCurrent(this)) {
        window_->Finalize();
        context_->doneCurrent();
    }
    window_->SetReadyForRendering(false);
    contextReady_ = false;
}

void QtVtkRenderSurface::MakeContextCurrent()
{
    // Always made current again: another render window of VTK (an offscreen one) makes its
    // own context current without Qt knowing, so Qt's idea of the current context may be stale.
    if (!context_ || !handle()) return;
    const bool switching = QOpenGLContext::currentContext() != context_;
    context_->makeCurrent(this);
    // Outside the surface's own render (a picture read back by the program), after other
    // contexts were current, VTK's cache may not match the context's state any more.
    if (switching && !inRender_ && contextReady_) window_->GetState()->Reset();
}

void QtVtkRenderSurface::OnWindowEvent(vtkObject*, unsigned long eventId, void* clientData, void* callData)
{
    auto* self = static_cast<QtVtkRenderSurface*>(clientData);
    switch (eventId) {
    case vtkCommand::WindowMakeCurrentEvent: self->MakeContextCurrent(); break;
    case vtkCommand::WindowIsCurrentEvent:
        if (callData)
            *static_cast<bool*>(callData) =
                self->context_ != nullptr && QOpenGLContext::currentContext() == self->context_;
        break;
    case vtkCommand::WindowIsDirectEvent:
        if (callData) *static_cast<int*>(callData) = 1;
        break;
    case vtkCommand::WindowSupportsOpenGLEvent:
        if (callData) *static_cast<int*>(callData) = 1;
        break;
    case vtkCommand::WindowFrameEvent:
        // A render made outside the surface's own (by the program) reaches the screen through one.
        if (!self->inRender_) self->requestUpdate();
        break;
    default: break;
    }
}

void QtVtkRenderSurface::OnInteractorRender(vtkObject*, unsigned long, void* clientData, void*)
{
    static_cast<QtVtkRenderSurface*>(clientData)->requestUpdate();
}

QSize QtVtkRenderSurface::PixelSize(QSize logical) const
{
    const qreal ratio = devicePixelRatio();
    return {std::max(1, platform::TruncHeld<int>(logical.width() * ratio)),
            std::max(1, platform::TruncHeld<int>(logical.height() * ratio))};
}

void QtVtkRenderSurface::SetVtkSize(QSize pixels)
{
    interactor_->UpdateSize(pixels.width(), pixels.height());
    window_->SetSize(pixels.width(), pixels.height());
}

void QtVtkRenderSurface::RenderInto(unsigned target, QSize pixels)
{
    if (!window_ || !EnsureContext()) return;
    inRender_ = true;
    SetVtkSize(pixels);
    vtkOpenGLState* state = window_->GetState();
    // Other code may have bound framebuffers or changed any state since VTK last rendered.
    state->Reset();
    window_->Render();

    // The picture goes into the target framebuffer, fully opaque.
    const int pw = pixels.width(), ph = pixels.height();
    state->vtkglBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
    state->vtkglViewport(0, 0, pw, ph);
    state->vtkglScissor(0, 0, pw, ph);
    state->vtkglDisable(GL_SCISSOR_TEST);
    window_->BlitDisplayFramebuffer();
    state->vtkglBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
    state->vtkglColorMask(false, false, false, true);
    state->vtkglClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    state->vtkglClear(GL_COLOR_BUFFER_BIT);
    state->vtkglColorMask(true, true, true, true);
    inRender_ = false;
}

QImage QtVtkRenderSurface::Picture(QSize size)
{
    if (!EnsureContext()) return {};
    const QSize pixels = PixelSize(size);
    QImage image;
    {
        QOpenGLFramebufferObject target(pixels);
        if (!target.isValid()) return {};
        RenderInto(target.handle(), pixels);
        image = target.toImage();
    }
    // VTK's cache must not keep the binding of a framebuffer that is gone.
    window_->GetState()->Reset();
    return image;
}

void QtVtkRenderSurface::PaintNow()
{
    if (!isExposed() || !context_) return;
    RenderInto(context_->defaultFramebufferObject(), PixelSize(size()));
    context_->swapBuffers(this);
    if (onSwapped) onSwapped();
}

bool QtVtkRenderSurface::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::UpdateRequest: PaintNow(); return true;
    case QEvent::Enter:
        if (interactor_) {
            auto* enter = static_cast<QEnterEvent*>(event);
            SetEventPosition(enter->position(), enter->modifiers());
            interactor_->EnterEvent();
        }
        return true;
    case QEvent::Leave:
        if (interactor_) interactor_->LeaveEvent();
        return true;
    default: return QWindow::event(event);
    }
}

void QtVtkRenderSurface::exposeEvent(QExposeEvent*)
{
    if (isExposed()) PaintNow();
}

void QtVtkRenderSurface::resizeEvent(QResizeEvent* event)
{
    if (window_) SetVtkSize(PixelSize(event->size()));
    requestUpdate();
}

void QtVtkRenderSurface::SetEventPosition(const QPointF& point, Qt::KeyboardModifiers modifiers, int repeat)
{
    const qreal ratio = devicePixelRatio();
    interactor_->SetEventInformationFlipY(
        platform::TruncHeld<int>(point.x() * ratio + 0.5), platform::TruncHeld<int>(point.y() * ratio + 0.5),
        (modifiers & Qt::ControlModifier) ? 1 : 0, (modifiers & Qt::ShiftModifier) ? 1 : 0, 0, repeat);
    interactor_->SetAltKey((modifiers & Qt::AltModifier) ? 1 : 0);
}

void QtVtkRenderSurface::mousePressEvent(QMouseEvent* event)
{
    // A click gives the scene the keyboard, as it does to a widget that takes focus.
    if (QGuiApplication::focusWindow() != this) requestActivate();
    if (!interactor_) return;
    SetEventPosition(event->position(), event->modifiers());
    switch (event->button()) {
    case Qt::LeftButton: interactor_->LeftButtonPressEvent(); break;
    case Qt::RightButton: interactor_->RightButtonPressEvent(); break;
    case Qt::MiddleButton: interactor_->MiddleButtonPressEvent(); break;
    default: break;
    }
}

void QtVtkRenderSurface::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!interactor_) return;
    // VTK counts the second press of a double click as a repeat.
    SetEventPosition(event->position(), event->modifiers(), 1);
    switch (event->button()) {
    case Qt::LeftButton: interactor_->LeftButtonPressEvent(); break;
    case Qt::RightButton: interactor_->RightButtonPressEvent(); break;
    case Qt::MiddleButton: interactor_->MiddleButtonPressEvent(); break;
    default: break;
    }
}

void QtVtkRenderSurface::mouseReleaseEvent(QMouseEvent* event)
{
    if (!interactor_) return;
    SetEventPosition(event->position(), event->modifiers());
    switch (event->button()) {
    case Qt::LeftButton: interactor_->LeftButtonReleaseEvent(); break;
    case Qt::RightButton: interactor_->RightButtonReleaseEvent(); break;
    case Qt::MiddleButton: interactor_->MiddleButtonReleaseEvent(); break;
    default: break;
    }
}

void QtVtkRenderSurface::mouseMoveEvent(QMouseEvent* event)
{
    if (!interactor_) return;
    SetEventPosition(event->position(), event->modifiers());
    interactor_->MouseMoveEvent();
}

void QtVtkRenderSurface::wheelEvent(QWheelEvent* event)
{
    if (!interactor_) return;
    SetEventPosition(event->position(), event->modifiers());
    const int delta = event->angleDelta().y();
    if (delta > 0) interactor_->MouseWheelForwardEvent();
    else if (delta < 0) interactor_->MouseWheelBackwardEvent();
    event->accept();
}

void QtVtkRenderSurface::keyPressEvent(QKeyEvent* event)
{
    if (!interactor_) return;
    const QString text = event->text();
    const char code = text.isEmpty() ? 0 : text.at(0).toLatin1();
    const QPointF at = mapFromGlobal(QCursor::pos());
    const qreal ratio = devicePixelRatio();
    interactor_->SetEventInformationFlipY(
        platform::TruncHeld<int>(at.x() * ratio), platform::TruncHeld<int>(at.y() * ratio),
        (event->modifiers() & Qt::ControlModifier) ? 1 : 0, (event->modifiers() & Qt::ShiftModifier) ? 1 : 0, code,
        event->isAutoRepeat() ? 1 : 0);
    interactor_->KeyPressEvent();
    if (code) interactor_->CharEvent();
}

void QtVtkRenderSurface::keyReleaseEvent(QKeyEvent* event)
{
    if (!interactor_) return;
    const QString text = event->text();
    const char code = text.isEmpty() ? 0 : text.at(0).toLatin1();
    interactor_->SetKeyCode(code);
    interactor_->KeyReleaseEvent();
}

// --- QtVtkRenderWidget ---------------------------------------------------------------------

QtVtkRenderWidget::QtVtkRenderWidget(QWidget* parent) : QWidget(parent)
{
    // Hidden until its first frame is ready (ShowWhenRendered).
    hide();
    surface_ = new QtVtkRenderSurface;
    surface_->onSwapped = [this] {
        if (isVisible()) frameShown_ = true;
    };
    container_ = QWidget::createWindowContainer(surface_, this);
    container_->setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(container_);
    container_->setGeometry(rect());
}

QtVtkRenderWidget::~QtVtkRenderWidget()
{
    // The container deletes the surface, which lets go of VTK's resources in its context.
    surface_->onSwapped = nullptr;
}

vtkGenericOpenGLRenderWindow* QtVtkRenderWidget::RenderWindow() const { return surface_->RenderWindow(); }

vtkGenericRenderWindowInteractor* QtVtkRenderWidget::Interactor() const { return surface_->Interactor(); }

QWindow* QtVtkRenderWidget::InputWindow() const { return surface_; }

void QtVtkRenderWidget::ShowWhenRendered()
{
    if (isVisible()) return;
    // The first frame where it is not seen, then the widget on screen.
    surface_->Picture(size());
    show();
    surface_->requestUpdate();
}

QImage QtVtkRenderWidget::Picture() { return surface_->Picture(size()); }

void QtVtkRenderWidget::RequestFrame() { surface_->requestUpdate(); }

QOpenGLContext* QtVtkRenderWidget::MakeCurrent() { return surface_->EnsureContext() ? surface_->Context() : nullptr; }

void QtVtkRenderWidget::DoneCurrent()
{
    if (surface_->Context()) surface_->Context()->doneCurrent();
}

void QtVtkRenderWidget::Finalize() { surface_->Finalize(); }

void QtVtkRenderWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    container_->setGeometry(rect());
}

} // namespace qrx::platform
