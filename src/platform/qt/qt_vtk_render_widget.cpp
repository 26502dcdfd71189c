#include "platform/qt/qt_vtk_render_widget.h"

#include <vtkCallbackCommand.h>
#include <vtkCommand.h>
#include <vtkGenericOpenGLRenderWindow.h>
#include <vtkGenericRenderWindowInteractor.h>
#include <vtkInteractorStyleTrackballCamera.h>
#include <vtkOpenGLState.h>

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QSurfaceFormat>
#include <QWheelEvent>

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

QtVtkRenderWidget::QtVtkRenderWidget(QWidget* parent) : QOpenGLWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setUpdateBehavior(QOpenGLWidget::NoPartialUpdate);

    window_ = vtkGenericOpenGLRenderWindow::New();
    window_->SetMultiSamples(0);
    // Until the widget has its context, a render request is skipped.
    window_->SetReadyForRendering(false);
    window_->SetOwnContext(0);
    // The widget blits the picture itself, into its own framebuffer.
    window_->SetFrameBlitModeToNoBlit();
    AddObserver(window_, vtkCommand::WindowMakeCurrentEvent, &QtVtkRenderWidget::OnWindowEvent, this);
    AddObserver(window_, vtkCommand::WindowIsCurrentEvent, &QtVtkRenderWidget::OnWindowEvent, this);
    AddObserver(window_, vtkCommand::WindowIsDirectEvent, &QtVtkRenderWidget::OnWindowEvent, this);
    AddObserver(window_, vtkCommand::WindowSupportsOpenGLEvent, &QtVtkRenderWidget::OnWindowEvent, this);
    AddObserver(window_, vtkCommand::WindowFrameEvent, &QtVtkRenderWidget::OnWindowEvent, this);

    interactor_ = vtkGenericRenderWindowInteractor::New();
    interactor_->SetRenderWindow(window_);
    vtkInteractorStyleTrackballCamera* style = vtkInteractorStyleTrackballCamera::New();
    interactor_->SetInteractorStyle(style);
    style->Delete();
    // The interactor asks for renders; the widget renders in its own paint.
    interactor_->EnableRenderOff();
    AddObserver(interactor_, vtkCommand::RenderEvent, &QtVtkRenderWidget::OnInteractorRender, this);
    interactor_->Enable();
}

QtVtkRenderWidget::~QtVtkRenderWidget()
{
    QObject::disconnect(contextGone_);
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

void QtVtkRenderWidget::Finalize()
{
    if (finalized_ || !window_) return;
    finalized_ = true;
    // VTK frees its textures, buffers and framebuffers in the context they live in.
    if (contextReady_ && context()) {
        makeCurrent();
        window_->Finalize();
        doneCurrent();
    }
    window_->SetReadyForRendering(false);
    contextReady_ = false;
}

void QtVtkRenderWidget::MakeContextCurrent()
{
    // The context's own makeCurrent: the widget's makeCurrent would also rebind its
    // framebuffer behind VTK's cache of the bindings, and VTK would then draw into the
    // wrong one (a black widget).
    // Always made current again: another render window of VTK (an offscreen one) makes its
    // own context current without Qt knowing, so Qt's idea of the current context may be stale.
    QOpenGLContext* ctx = context();
    if (!ctx) return;
    const bool switching = QOpenGLContext::currentContext() != ctx;
    ctx->makeCurrent(ctx->surface());
    // Outside the widget's paint (a picture read back by the program), after other contexts
    // were current, VTK's cache may not match the context's state any more.
    if (switching && !inPaint_ && contextReady_) window_->GetState()->Reset();
}

void QtVtkRenderWidget::OnWindowEvent(vtkObject*, unsigned long eventId, void* clientData, void* callData)
{
    auto* self = static_cast<QtVtkRenderWidget*>(clientData);
    switch (eventId) {
    case vtkCommand::WindowMakeCurrentEvent: self->MakeContextCurrent(); break;
    case vtkCommand::WindowIsCurrentEvent:
        if (callData)
            *static_cast<bool*>(callData) =
                self->context() != nullptr && QOpenGLContext::currentContext() == self->context();
        break;
    case vtkCommand::WindowIsDirectEvent:
        if (callData) *static_cast<int*>(callData) = 1;
        break;
    case vtkCommand::WindowSupportsOpenGLEvent:
        if (callData) *static_cast<int*>(callData) = 1;
        break;
    case vtkCommand::WindowFrameEvent:
        // A render made outside the paint (by the program) reaches the screen through one.
        if (!self->inPaint_) self->update();
        break;
    default: break;
    }
}

void QtVtkRenderWidget::OnInteractorRender(vtkObject*, unsigned long, void* clientData, void*)
{
    static_cast<QtVtkRenderWidget*>(clientData)->update();
}

void QtVtkRenderWidget::initializeGL()
{
    if (!window_) return;
    // A new context (the first, or after the widget moved to another window).
    window_->SetReadyForRendering(false);
    QObject::disconnect(contextGone_);
    contextGone_ = connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] { Finalize(); });
    window_->OpenGLInitContext();
    // Qt has set up its own state in the context; VTK's cache must not believe its own.
    window_->GetState()->Reset();
    contextReady_ = true;
    finalized_ = false;
    window_->SetReadyForRendering(true);
    const qreal ratio = devicePixelRatioF();
    interactor_->UpdateSize(int(width() * ratio), int(height() * ratio));
}

void QtVtkRenderWidget::resizeGL(int w, int h)
{
    if (!window_) return;
    const qreal ratio = devicePixelRatioF();
    const int pw = std::max(1, int(w * ratio));
    const int ph = std::max(1, int(h * ratio));
    interactor_->UpdateSize(pw, ph);
    window_->SetSize(pw, ph);
}

void QtVtkRenderWidget::paintGL()
{
    if (!window_ || !contextReady_) return;
    inPaint_ = true;
    vtkOpenGLState* state = window_->GetState();
    // Qt bound its framebuffer and may have changed any state since VTK last rendered.
    state->Reset();
    window_->Render();

    // The picture goes into the widget's framebuffer, fully opaque.
    const qreal ratio = devicePixelRatioF();
    const int pw = std::max(1, int(width() * ratio));
    const int ph = std::max(1, int(height() * ratio));
    state->vtkglBindFramebuffer(GL_DRAW_FRAMEBUFFER, defaultFramebufferObject());
    state->vtkglViewport(0, 0, pw, ph);
    state->vtkglScissor(0, 0, pw, ph);
    state->vtkglDisable(GL_SCISSOR_TEST);
    window_->BlitDisplayFramebuffer();
    state->vtkglBindFramebuffer(GL_DRAW_FRAMEBUFFER, defaultFramebufferObject());
    state->vtkglColorMask(false, false, false, true);
    state->vtkglClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    state->vtkglClear(GL_COLOR_BUFFER_BIT);
    state->vtkglColorMask(true, true, true, true);
    inPaint_ = false;
}

void QtVtkRenderWidget::SetEventPosition(const QPointF& point, Qt::KeyboardModifiers modifiers, int repeat)
{
    const qreal ratio = devicePixelRatioF();
    interactor_->SetEventInformationFlipY(int(point.x() * ratio + 0.5), int(point.y() * ratio + 0.5),
                                          (modifiers & Qt::ControlModifier) ? 1 : 0,
                                          (modifiers & Qt::ShiftModifier) ? 1 : 0, 0, repeat);
    interactor_->SetAltKey((modifiers & Qt::AltModifier) ? 1 : 0);
}

void QtVtkRenderWidget::mousePressEvent(QMouseEvent* event)
{
    if (!interactor_) return;
    SetEventPosition(event->position(), event->modifiers());
    switch (event->button()) {
    case Qt::LeftButton: interactor_->LeftButtonPressEvent(); break;
    case Qt::RightButton: interactor_->RightButtonPressEvent(); break;
    case Qt::MiddleButton: interactor_->MiddleButtonPressEvent(); break;
    default: break;
    }
}

void QtVtkRenderWidget::mouseDoubleClickEvent(QMouseEvent* event)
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

void QtVtkRenderWidget::mouseReleaseEvent(QMouseEvent* event)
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

void QtVtkRenderWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (!interactor_) return;
    SetEventPosition(event->position(), event->modifiers());
    interactor_->MouseMoveEvent();
}

void QtVtkRenderWidget::wheelEvent(QWheelEvent* event)
{
    if (!interactor_) return;
    SetEventPosition(event->position(), event->modifiers());
    const int delta = event->angleDelta().y();
    if (delta > 0) interactor_->MouseWheelForwardEvent();
    else if (delta < 0) interactor_->MouseWheelBackwardEvent();
    event->accept();
}

void QtVtkRenderWidget::keyPressEvent(QKeyEvent* event)
{
    if (!interactor_) return;
    const QString text = event->text();
    const char code = text.isEmpty() ? 0 : text.at(0).toLatin1();
    const QPointF at = mapFromGlobal(QCursor::pos());
    const qreal ratio = devicePixelRatioF();
    interactor_->SetEventInformationFlipY(
        int(at.x() * ratio), int(at.y() * ratio), (event->modifiers() & Qt::ControlModifier) ? 1 : 0,
        (event->modifiers() & Qt::ShiftModifier) ? 1 : 0, code, event->isAutoRepeat() ? 1 : 0);
    interactor_->KeyPressEvent();
    if (code) interactor_->CharEvent();
}

void QtVtkRenderWidget::keyReleaseEvent(QKeyEvent* event)
{
    if (!interactor_) return;
    const QString text = event->text();
    const char code = text.isEmpty() ? 0 : text.at(0).toLatin1();
    interactor_->SetKeyCode(code);
    interactor_->KeyReleaseEvent();
}

void QtVtkRenderWidget::enterEvent(QEnterEvent* event)
{
    if (!interactor_) return;
    SetEventPosition(event->position(), event->modifiers());
    interactor_->EnterEvent();
}

void QtVtkRenderWidget::leaveEvent(QEvent*)
{
    if (interactor_) interactor_->LeaveEvent();
}

} // namespace qrx::platform
