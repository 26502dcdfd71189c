// The drawing backend over a QPainter: the view's backing image, a printer page or a PDF
// page. Lines and shapes are drawn without antialiasing, so
// raster operations such as R2_NOT invert exactly the pixels the mark covers and a mark
// drawn twice leaves the image as it was.
#pragma once

#include <QPainter>

#include "platform/gfx/gfx_backend.h"
#include "platform/gfx/image_drawing.h"
#include "platform/qt/qt_gfx_font.h"

class QPaintDevice;

namespace qrx::platform {

// The capabilities of a paint device: its size in device units and its resolution; on a
// printer (or PDF writer) one screen pixel is dpi / 96 device units.
DeviceCaps CapsOfPaintDevice(const QPaintDevice& device, bool printer);

class QtPainterBackend : public GfxBackend, public ImageBackend {
public:
    // The painter is not owned and must be active while primitives arrive. `rasterOps`:
    // the device supports raster operations (images do; printers and PDF do not, and
    // there marks drawn with R2_NOT, R2_XORPEN or R2_NOTXORPEN are left out).
    QtPainterBackend(QPainter& painter, const DeviceCaps& caps, bool rasterOps);

    DeviceCaps Caps() const override { return caps_; }
    FontMetricsProvider& FontMetrics() override { return metrics_; }
    QPainter& Painter() { return *painter_; }

    void Polyline(const Point* pts, size_t count, const DrawState& st) override;
    void Polygon(const Point* pts, size_t count, const DrawState& st) override;
    void Rectangle(const Rect& box, const DrawState& st) override;
    void Ellipse(const Rect& box, const DrawState& st) override;
    void Arc(const Rect& box, double startDegrees, double sweepDegrees, const DrawState& st) override;
    void SetPixel(const Point& p, COLORREF color, const DrawState& st) override;
    void FillRect(const Rect& box, COLORREF color, const DrawState& st) override;
    void Text(const DeviceText& text, const DrawState& st) override;
    void Image(const Rect& box, const RgbImage& image, const DrawState& st) override;

    // The QPen the last line or shape was drawn with (for tests of printer scaling).
    const QPen& LastPen() const { return lastPen_; }

private:
    // Sets pen, brush, clip and composition for a primitive; false when the raster
    // operation draws nothing on this device.
    bool Apply(const DrawState& st, bool usePen, bool useBrush);
    void ApplyClip(const DrawState& st);

    QPainter* painter_;
    DeviceCaps caps_;
    bool rasterOps_;
    QtFontMetrics metrics_;
    QPen lastPen_;
};

// COLORREF (0x00BBGGRR) to QColor and back.
QColor ToQColor(COLORREF c);
COLORREF FromQColor(const QColor& c);

} // namespace qrx::platform
