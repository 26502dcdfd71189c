// The Qt host of a VTK render window: a native OpenGL child window whose context VTK renders
// into (through a generic OpenGL render window) and whose mouse and key input goes to a
// generic VTK interactor, in a widget that a view surface makes as its render child.
//
// The OpenGL surface is a window of its own inside the view (a window container), not a
// texture composed into the main window: a main window whose first OpenGL widget appears
// switches its whole composition to OpenGL, which recreates its native window and leaves it
// black until every part of it (the scene's first frame among them) has been drawn again.
// With a native child only the child's own area is OpenGL; the rest of the window keeps its
// pixels.
//
// VTK keeps a cache of the OpenGL state and renders into framebuffers of its own; the window
// keeps the two in step: VTK's requests to make the context current are answered without
// rebinding a framebuffer, the cache is reset whenever other code may have changed the state,
// and after each render the picture is blitted into the target framebuffer with an opaque
// alpha channel (a compositor would otherwise show through).
#pragma once

#include <QImage>
#include <QWidget>

class QOpenGLContext;
class QWindow;
class vtkGenericOpenGLRenderWindow;
class vtkGenericRenderWindowInteractor;

namespace qrx::platform {

// The default surface format VTK needs: OpenGL 3.2 core, a depth and a stencil buffer,
// no multisampling. It must be set before the application object is made, so that every
// OpenGL surface and its window share it.
void SetVtkDefaultSurfaceFormat();

class QtVtkRenderSurface;

class QtVtkRenderWidget : public QWidget {
    Q_OBJECT
public:
    // Made hidden: ShowWhenRendered shows it once its first frame is ready.
    explicit QtVtkRenderWidget(QWidget* parent = nullptr);
    ~QtVtkRenderWidget() override;

    vtkGenericOpenGLRenderWindow* RenderWindow() const;
    vtkGenericRenderWindowInteractor* Interactor() const;

    // Renders the scene once where it is not seen (this first frame compiles VTK's shaders,
    // the slow part), then shows the widget, whose first frame on screen follows at once.
    // Until then the view beneath keeps its picture.
    void ShowWhenRendered();
    // A frame of the scene has reached the screen since the widget was shown.
    bool FrameShown() const { return frameShown_; }

    // The scene rendered now at the widget's size, whether shown or not.
    QImage Picture();
    // Asks for a new frame on screen.
    void RequestFrame();

    // The native window that receives the mouse and the keys.
    QWindow* InputWindow() const;
    // Makes the child's OpenGL context current (null when it cannot be); DoneCurrent releases it.
    QOpenGLContext* MakeCurrent();
    void DoneCurrent();

    // Releases VTK's graphics resources with the context current. The destructor does it as
    // well; calling it twice is harmless.
    void Finalize();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QtVtkRenderSurface* surface_ = nullptr; // owned by the container
    QWidget* container_ = nullptr;
    bool frameShown_ = false;
};

} // namespace qrx::platform
