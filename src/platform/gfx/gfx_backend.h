// What a drawing backend receives from DeviceContext: primitives already in device space,
// each with the complete drawing state it needs. The drawing state machine (mapping, selected
// objects, current position, alignment, saved states) lives in DeviceContext only, so a
// backend never sees logical coordinates and has nothing to keep in step.
#pragma once

#include <cstddef>
#include <string>

#include "platform/gfx/gdi_types.h"
#include "platform/text/codec.h" // Utf8Length

namespace qrx::platform {

// A pen as the device draws it: width in device units (never below one).
struct DevicePen {
    int style = PS_SOLID; // PS_NULL draws nothing
    int width = 1;
    COLORREF color = 0;
    friend bool operator==(const DevicePen&, const DevicePen&) = default;
};

struct DeviceBrush {
    bool null = false;
    COLORREF color = 0xFFFFFF;
    friend bool operator==(const DeviceBrush&, const DeviceBrush&) = default;
};

// A font with its heights and width converted to device units (signs kept: negative
// height = character height, positive = cell height).
struct DeviceFont {
    LogFont desc;            // the description as selected (face name, weight, ...)
    int height = 0;          // device units
    int width = 0;           // device units, 0 = natural
    double angleDegrees = 0; // escapement, counterclockwise as seen on the device
    friend bool operator==(const DeviceFont&, const DeviceFont&) = default;
};

// Drawing state that accompanies every primitive.
struct DrawState {
    DevicePen pen;
    DeviceBrush brush;
    int rop2 = R2_COPYPEN;
    int polyFillMode = ALTERNATE;
    bool clipped = false;
    Rect clip; // device units, valid when `clipped`
};

// Device metrics of a font, in device units.
class FontMetricsProvider {
public:
    virtual ~FontMetricsProvider() = default;
    virtual TextMetrics Metrics(const DeviceFont& font) = 0;
    // Advance width of the UTF-8 text along its baseline.
    virtual int TextWidth(const DeviceFont& font, const std::string& text) = 0;
};

// Deterministic metrics for tests and headless hosts: the cell height is |height| (16 when
// 0), the ascent 80 % of it, the average character width half the cell height (or the
// font's width when given), every character one average width wide, the widest twice.
class SimpleFontMetrics : public FontMetricsProvider {
public:
    TextMetrics Metrics(const DeviceFont& font) override;
    int TextWidth(const DeviceFont& font, const std::string& text) override;
};

// A line of text placed on the device: the baseline starts at `origin` and runs at
// `font.angleDegrees`; `width`, `ascent` and `descent` come from the metrics provider.
struct DeviceText {
    double originX = 0;
    double originY = 0;
    std::string text;
    DeviceFont font;
    COLORREF color = 0;
    bool opaque = false; // fill the text box with `bkColor` first
    COLORREF bkColor = 0xFFFFFF;
    int width = 0;
    int ascent = 0;
    int descent = 0;
    // Where the caller anchored the text (device units) and how (TA_* flags); the origin
    // above already includes the alignment, backends need not look at these.
    Point reference;
    unsigned align = 0;
};

struct DeviceCaps {
    int width = 640;  // HORZRES
    int height = 480; // VERTRES
    int dpiX = 96;    // LOGPIXELSX
    int dpiY = 96;
    bool printer = false;
    // Device units per screen pixel: 1 on screens and images, dpi / 96 on printers and PDF.
    // Pen widths of one pixel and sizes given in pixels (MM_TEXT fonts) scale by it.
    double pixelScale = 1.0;
};

class GfxBackend {
public:
    virtual ~GfxBackend() = default;
    virtual DeviceCaps Caps() const = 0;
    virtual FontMetricsProvider& FontMetrics() = 0;

    // Called before each primitive with the logical points the caller gave (the corners
    // of a box, the points of a line, the reference point of a text). Only the recording
    // backend looks at them.
    virtual void LogicalPoints(const Point* pts, size_t count)
    {
        (void)pts;
        (void)count;
    }

    // An open line through the points, drawn with the pen (no fill).
    virtual void Polyline(const Point* pts, size_t count, const DrawState& st) = 0;
    // A closed polygon: filled with the brush by the fill mode, outlined with the pen.
    virtual void Polygon(const Point* pts, size_t count, const DrawState& st) = 0;
    // Rectangle and ellipse inside `box` (right/bottom exclusive): brush fill, pen outline.
    virtual void Rectangle(const Rect& box, const DrawState& st) = 0;
    virtual void Ellipse(const Rect& box, const DrawState& st) = 0;
    // An elliptic arc of the ellipse in `box`, starting at `startDegrees` and running
    // `sweepDegrees` (positive = counterclockwise as seen on the device); pen only.
    virtual void Arc(const Rect& box, double startDegrees, double sweepDegrees, const DrawState& st) = 0;
    virtual void SetPixel(const Point& p, COLORREF color, const DrawState& st) = 0;
    // Solid fill that ignores pen, brush and raster operation (clip applies).
    virtual void FillRect(const Rect& box, COLORREF color, const DrawState& st) = 0;
    virtual void Text(const DeviceText& text, const DrawState& st) = 0;
};

} // namespace qrx::platform
