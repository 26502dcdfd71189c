// The Qt host of a VTK render window: an OpenGL widget whose context VTK renders into
// (through a generic OpenGL render window) and whose mouse and key input goes to a generic
// VTK interactor. A view surface makes one as its render child.
//
// VTK keeps a cache of the OpenGL state and renders into framebuffers of its own; the widget
// keeps the two in step: VTK's requests to make the context current are answered without
// rebinding the widget's framebuffer, the cache is reset whenever Qt may have changed the
// state, and after each render the picture is blitted into the widget's framebuffer with an
// opaque alpha channel (the compositor would otherwise show through).
#pragma once

#include <QOpenGLWidget>

class vtkGenericOpenGLRenderWindow;
class vtkGenericRenderWindowInteractor;
class vtkObject;

namespace qrx::platform {

// The default surface format VTK needs: OpenGL 3.2 core, a depth and a stencil buffer,
// no multisampling. It must be set before the application object is made, so that every
// OpenGL widget and its window share it.
void SetVtkDefaultSurfaceFormat();

class QtVtkRenderWidget : public QOpenGLWidget {
public:
    explicit QtVtkRenderWidget(QWidget* parent = nullptr);
    ~QtVtkRenderWidget() override;

    vtkGenericOpenGLRenderWindow* RenderWindow() const { return window_; }
    vtkGenericRenderWindowInteractor* Interactor() const { return interactor_; }

    // Releases VTK's graphics resources with the context current. The destructor does it as
    // well; calling it twice is harmless.
    void Finalize();

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    static void OnWindowEvent(vtkObject* caller, unsigned long eventId, void* clientData, void* callData);
    static void OnInteractorRender(vtkObject* caller, unsigned long eventId, void* clientData, void* callData);
    void MakeContextCurrent();
    // Sets the interactor's event position (device pixels, y up) and modifier keys.
    void SetEventPosition(const QPointF& point, Qt::KeyboardModifiers modifiers, int repeat = 0);

    vtkGenericOpenGLRenderWindow* window_ = nullptr;
    vtkGenericRenderWindowInteractor* interactor_ = nullptr;
    bool contextReady_ = false;
    bool finalized_ = false;
    bool inPaint_ = false;
    // The context going away (the widget moved to another window) takes VTK's resources.
    QMetaObject::Connection contextGone_;
};

} // namespace qrx::platform
