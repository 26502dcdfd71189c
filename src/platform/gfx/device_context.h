// A device context: mapping modes with
// window and viewport origins and extents, selected pen, brush and font, text colour and
// alignment, current position, raster operation, clip rectangle and a stack of saved
// states. It converts everything to device space and hands primitives to a GfxBackend
// (QPainter on an image, a printer or PDF page; the recording backend in tests).
#pragma once

#include <string>
#include <vector>

#include "platform/gfx/gdi_types.h"
#include "platform/gfx/gfx_backend.h"

namespace qrx::platform {

// The cell a line of text fills on the device: a rectangle turned by the font's escapement,
// its corners in device units in the order start of the baseline's top edge, end of the top
// edge, end of the bottom edge, start of the bottom edge.
struct TextCell {
    double x[4] = {0, 0, 0, 0};
    double y[4] = {0, 0, 0, 0};
};

class DeviceContext {
public:
    // The backend is not owned and must outlive the DC.
    explicit DeviceContext(GfxBackend& backend);
    virtual ~DeviceContext() = default;
    DeviceContext(const DeviceContext&) = delete;
    DeviceContext& operator=(const DeviceContext&) = delete;

    GfxBackend& Backend() { return *backend_; }
    bool IsPrinting() const;
    int GetDeviceCaps(int index) const;

    // --- Mapping ---------------------------------------------------------------------------
    int SetMapMode(int mode); // returns the previous mode, 0 if invalid
    int GetMapMode() const { return st_.mapMode; }
    Point SetWindowOrg(int x, int y); // each setter returns the previous value
    Point SetViewportOrg(int x, int y);
    // Extents are ignored outside MM_ISOTROPIC / MM_ANISOTROPIC (previous value returned);
    // zero extents are refused (the previous value stays, {0,0} is returned).
    Size SetWindowExt(int cx, int cy);
    Size SetViewportExt(int cx, int cy);
    Point GetWindowOrg() const { return st_.windowOrg; }
    Point GetViewportOrg() const { return st_.viewportOrg; }
    Size GetWindowExt() const { return st_.windowExt; }
    Size GetViewportExt() const { return st_.viewportExt; }
    void LPtoDP(Point* pts, int count = 1) const;
    void DPtoLP(Point* pts, int count = 1) const;
    void LPtoDP(Rect* rc) const;
    void DPtoLP(Rect* rc) const;
    Point LPtoDP(Point p) const;
    Point DPtoLP(Point p) const;
    // Device units per logical unit along x and y (signed: negative where the axes turn).
    double ScaleX() const;
    double ScaleY() const;

    // --- Objects ---------------------------------------------------------------------------
    // Each returns the object selected before; an invalid object is not selected and an
    // invalid object is returned.
    Pen SelectObject(const Pen& pen);
    Brush SelectObject(const Brush& brush);
    Font SelectObject(const Font& font);
    const Pen& GetCurrentPen() const { return st_.pen; }
    const Brush& GetCurrentBrush() const { return st_.brush; }
    const Font& GetCurrentFont() const { return st_.font; }

    // --- Attributes ------------------------------------------------------------------------
    COLORREF SetTextColor(COLORREF c);
    COLORREF GetTextColor() const { return st_.textColor; }
    COLORREF SetBkColor(COLORREF c);
    COLORREF GetBkColor() const { return st_.bkColor; }
    int SetBkMode(int mode);
    int GetBkMode() const { return st_.bkMode; }
    unsigned SetTextAlign(unsigned align);
    unsigned GetTextAlign() const { return st_.textAlign; }
    int SetROP2(int rop);
    int GetROP2() const { return st_.rop2; }
    int SetPolyFillMode(int mode);
    int GetPolyFillMode() const { return st_.polyFillMode; }

    // --- Clip ------------------------------------------------------------------------------
    // Narrows the clip area to the logical rectangle.
    void IntersectClipRect(int left, int top, int right, int bottom);
    void IntersectClipRect(const Rect& rc) { IntersectClipRect(rc.left, rc.top, rc.right, rc.bottom); }
    // Removes the clip (SelectClipRgn with no region).
    void ResetClip();
    // The clip area (or the whole device) in logical units.
    Rect GetClipBox() const;

    // --- Saved states ----------------------------------------------------------------------
    int SaveDC();              // returns the new level (1, 2, ...)
    bool RestoreDC(int level); // negative: relative to the top (-1 = the last save)

    // --- Drawing ---------------------------------------------------------------------------
    Point MoveTo(int x, int y); // returns the previous current position
    Point MoveTo(Point p) { return MoveTo(p.x, p.y); }
    bool LineTo(int x, int y);
    bool LineTo(Point p) { return LineTo(p.x, p.y); }
    Point GetCurrentPosition() const { return st_.cp; }
    bool Polyline(const Point* pts, int count);
    bool Polygon(const Point* pts, int count);
    bool Rectangle(int left, int top, int right, int bottom);
    bool Rectangle(const Rect& rc) { return Rectangle(rc.left, rc.top, rc.right, rc.bottom); }
    bool Ellipse(int left, int top, int right, int bottom);
    bool Ellipse(const Rect& rc) { return Ellipse(rc.left, rc.top, rc.right, rc.bottom); }
    // Arc of the ellipse in the box, counterclockwise from the ray through (xs, ys) to the
    // ray through (xe, ye); equal rays draw the whole ellipse.
    bool Arc(int left, int top, int right, int bottom, int xs, int ys, int xe, int ye);
    COLORREF SetPixel(int x, int y, COLORREF color);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF color);
    void FillSolidRect(const Rect& rc, COLORREF color);

    // --- Text ------------------------------------------------------------------------------
    bool TextOut(int x, int y, const std::string& text);
    Size GetTextExtent(const std::string& text); // logical units
    bool GetTextMetrics(TextMetrics* tm);        // logical units
    // The cell that TextOut (x, y, text) would fill with the selected font and alignment
    // (from the current position under TA_UPDATECP), measured by the backend that draws.
    TextCell GetTextCell(int x, int y, const std::string& text);

    // The selected font in device units (what the backend receives).
    DeviceFont CurrentDeviceFont() const;
    // The selected pen in device units.
    DevicePen CurrentDevicePen() const;

private:
    struct State {
        int mapMode = MM_TEXT;
        Point windowOrg;
        Point viewportOrg;
        Size windowExt{1, 1};
        Size viewportExt{1, 1};
        Pen pen;
        Brush brush;
        Font font;
        COLORREF textColor = 0;
        COLORREF bkColor = 0xFFFFFF;
        int bkMode = OPAQUE;
        unsigned textAlign = TA_LEFT | TA_TOP;
        int rop2 = R2_COPYPEN;
        int polyFillMode = ALTERNATE;
        bool clipped = false;
        Rect clip; // device units
        Point cp;  // logical units
    };

    void FixIsotropic();
    // The text placed as TextOut places it at the logical reference point, without colours.
    DeviceText PlaceText(Point logicalRef, const std::string& text);
    DrawState CurrentDrawState() const;
    Rect BoxToDevice(int left, int top, int right, int bottom) const;
    bool PenDraws() const { return st_.pen.Desc().style != PS_NULL; }

    GfxBackend* backend_;
    State st_;
    std::vector<State> saved_;
    std::vector<Point> scratch_;
};

// A font of `points` typographic points in the DC's present logical units: the pixel height
// for the device's resolution, taken through the mapping (at least one unit high).
Font PointSizeFont(DeviceContext& dc, int points, const std::string& faceName);

} // namespace qrx::platform
