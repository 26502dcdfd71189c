// What program code sees of a view window: a backing image it draws into through a
// DeviceContext, a paint handler that the host calls for every paint, and the way to run a
// long operation that a paint asks for.
//
// Some operations (an experiment, a simulation) are started by a paint and draw their live
// plot while they run, pumping events so the window stays alive. Running them inside the
// paint itself would nest a whole run in a paint event, so the paint handler only calls
// RequestDeferred(op); the host runs `op` on the same thread right after the paint returns
// (a queued call), and the operation draws through GetDC() and calls ShowDrawing() to put
// what it drew on screen. Paints that arrive meanwhile call the handler again as usual.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/gfx/device_context.h"
#include "platform/gfx/gdi_types.h"

// The render child's VTK objects; only plot3d/ and the toolkit host see their classes.
class vtkRenderWindow;
class vtkRenderWindowInteractor;

namespace qrx::platform {

// A picture as 8-bit RGB triples, rows from the top.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb; // width * height * 3 bytes
};

// Mouse messages of a view window, in client pixels (y down).
enum class MouseMessage {
    LButtonDown,
    LButtonUp,
    LButtonDblClk,
    RButtonDown,
    RButtonUp,
    RButtonDblClk,
    MouseMove,
    MouseWheel,
    // Raised by the surface after a right release that the handler left to the default
    // handling, and by the menu key; its point is in screen pixels, (-1, -1) from the key.
    ContextMenu,
};

// Key flags of a mouse message: the buttons held and the modifier keys down.
inline constexpr unsigned MK_LBUTTON = 0x0001;
inline constexpr unsigned MK_RBUTTON = 0x0002;
inline constexpr unsigned MK_SHIFT = 0x0004;
inline constexpr unsigned MK_CONTROL = 0x0008;
inline constexpr unsigned MK_MBUTTON = 0x0010;

// One wheel notch.
inline constexpr int WHEEL_DELTA = 120;

struct MouseEvent {
    MouseMessage message = MouseMessage::MouseMove;
    Point point;        // client pixels; ContextMenu: screen pixels or (-1, -1)
    unsigned keys = 0;  // MK_* flags at the time of the message
    int wheelDelta = 0; // MouseWheel: multiples of WHEEL_DELTA, away from the user > 0
};

class ViewSurface {
public:
    using PaintHandler = std::function<void(DeviceContext& dc)>;

    virtual ~ViewSurface() = default;

    // Called for every paint with a DC on the backing image (MM_TEXT, device = client
    // pixels, background already erased to the erase colour when erasing is on).
    virtual void SetPaintHandler(PaintHandler handler) = 0;
    // Whether a paint erases the backing image before calling the handler (default on).
    virtual void SetEraseBackground(bool erase, COLORREF color = RGB(255, 255, 255)) = 0;

    // Client size in pixels. When the window becomes zero-sized (minimised) it keeps the
    // last non-zero size.
    virtual Size ClientSize() const = 0;

    // A DC that draws into the backing image outside a paint (the window DC of mouse marks
    // and running operations). Several may be open at once, also during a paint.
    virtual std::unique_ptr<DeviceContext> GetDC() = 0;

    // Asks for a paint: the handler runs again from the event loop.
    virtual void Invalidate() = 0;
    // Shows the backing image as it is, without calling the handler (after drawing
    // through GetDC()).
    virtual void ShowDrawing() = 0;

    // From inside the paint handler: run `op` right after this paint, on the same thread.
    // Requests made outside a paint are also queued. Operations run in request order.
    virtual void RequestDeferred(std::function<void()> op) = 0;
    // True while the paint handler is running.
    virtual bool InPaint() const = 0;

    // Puts a copy of the backing image on the clipboard as a bitmap; false when it cannot.
    virtual bool CopyToClipboard() = 0;

    // --- mouse ---------------------------------------------------------------------------
    // Called for every mouse message. The handler returns true when it dealt with the
    // message; a right release it returns false for goes on to the default handling, which
    // raises ContextMenu at the release point (screen pixels).
    using MouseHandler = std::function<bool(const MouseEvent& event)>;
    virtual void SetMouseHandler(MouseHandler handler) = 0;
    // While captured, the window receives the mouse messages also when the pointer is
    // outside it (coordinates may then be negative or beyond the client size). A popup
    // menu or a dialog taking the mouse ends the capture (HasCapture turns false).
    virtual void SetCapture() = 0;
    virtual void ReleaseCapture() = 0;
    virtual bool HasCapture() const = 0;
    // The client point in screen pixels, and back.
    virtual Point ClientToScreen(Point client) const = 0;
    virtual Point ScreenToClient(Point screen) const = 0;

    // --- render child --------------------------------------------------------------------
    // A child window over the whole client area in which VTK renders (the interactive 3-D
    // plot). It has its own render window and interactor, which take the mouse while the
    // child exists; the view's paint handler is not called for what the child covers.
    // CreateRenderChild returns false when the surface cannot host one (no OpenGL, a host
    // without a display); it is harmless when the child exists already.
    virtual bool CreateRenderChild() { return false; }
    virtual bool HasRenderChild() const { return false; }
    // The child's render window and interactor; null without a child.
    virtual vtkRenderWindow* RenderChildWindow() const { return nullptr; }
    virtual vtkRenderWindowInteractor* RenderChildInteractor() const { return nullptr; }
    // The child follows a new client size (pixels).
    virtual void ResizeRenderChild(Size) {}
    // Renders the child's scene again and shows it.
    virtual void RepaintRenderChild() {}
    // What the child shows now, for a printed page; false without a child.
    virtual bool RenderChildPicture(RgbImage&) { return false; }
    // Finalizes the render window and removes the child; harmless without one.
    virtual void DestroyRenderChild() {}
};

// A device context on a printer page: `nativePrinter` is what the print target hands out
// (PrintTarget::NativePrinter()). The toolkit host installs the factory; without one, or
// for a null printer, the result is nullptr. Line widths and pixel-sized fonts are scaled
// to the printer's resolution (see DeviceCaps::pixelScale).
using PrinterDcFactory = std::function<std::unique_ptr<DeviceContext>(void* nativePrinter)>;
void SetPrinterDcFactory(PrinterDcFactory factory);
// The factory installed now (empty when none), so a host can chain to it.
PrinterDcFactory CurrentPrinterDcFactory();
std::unique_ptr<DeviceContext> CreatePrinterDC(void* nativePrinter);

} // namespace qrx::platform
