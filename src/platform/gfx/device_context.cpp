#include "platform/gfx/device_context.h"
#include "platform/text/checked_number.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace qrx::platform {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Rounds to the nearest integer, halves away from zero, and keeps the result well inside
// the int range so that absurd extents or coordinates cannot overflow.
int RoundClamp(double v)
{
    if (!std::isfinite(v)) return 0;
    v = std::clamp(v, -1.0e9, 1.0e9);
    return platform::RoundHeld<int>(v);
}

int Sign(int v) { return v < 0 ? -1 : 1; }

// Logical units per inch of the fixed metric mapping modes.
int UnitsPerInch(int mode)
{
    switch (mode) {
    case MM_LOMETRIC: return 254;
    case MM_HIMETRIC: return 2540;
    case MM_LOENGLISH: return 100;
    case MM_HIENGLISH: return 1000;
    case MM_TWIPS: return 1440;
    default: return 0;
    }
}

} // namespace

DeviceContext::DeviceContext(GfxBackend& backend) : backend_(&backend)
{
    st_.pen = GetStockPen(StockObject::BlackPen);
    st_.brush = GetStockBrush(StockObject::WhiteBrush);
    st_.font = GetDefaultFont();
}

bool DeviceContext::IsPrinting() const { return backend_->Caps().printer; }

int DeviceContext::GetDeviceCaps(int index) const
{
    const DeviceCaps caps = backend_->Caps();
    switch (index) {
    case HORZRES: return caps.width;
    case VERTRES: return caps.height;
    case LOGPIXELSX: return caps.dpiX;
    case LOGPIXELSY: return caps.dpiY;
    case HORZSIZE: return caps.dpiX > 0 ? RoundClamp(caps.width * 25.4 / caps.dpiX) : 0;
    case VERTSIZE: return caps.dpiY > 0 ? RoundClamp(caps.height * 25.4 / caps.dpiY) : 0;
    default: return 0;
    }
}

// --- Mapping ------------------------------------------------------------------------------

int DeviceContext::SetMapMode(int mode)
{
    if (mode < MM_TEXT || mode > MM_ANISOTROPIC) return 0;
    const int previous = st_.mapMode;
    st_.mapMode = mode;
    if (mode == MM_TEXT) {
        st_.windowExt = {1, 1};
        st_.viewportExt = {1, 1};
    } else if (int upi = UnitsPerInch(mode); upi > 0) {
        const DeviceCaps caps = backend_->Caps();
        st_.windowExt = {upi, upi};
        st_.viewportExt = {std::max(1, caps.dpiX), -std::max(1, caps.dpiY)};
    } else if (mode == MM_ISOTROPIC) {
        // Entering a scalable mode keeps the current extents; isotropic evens them out.
        FixIsotropic();
    }
    return previous;
}

Point DeviceContext::SetWindowOrg(int x, int y)
{
    const Point previous = st_.windowOrg;
    st_.windowOrg = {x, y};
    return previous;
}

Point DeviceContext::SetViewportOrg(int x, int y)
{
    const Point previous = st_.viewportOrg;
    st_.viewportOrg = {x, y};
    return previous;
}

Size DeviceContext::SetWindowExt(int cx, int cy)
{
    const Size previous = st_.windowExt;
    if (st_.mapMode != MM_ISOTROPIC && st_.mapMode != MM_ANISOTROPIC) return previous;
    if (cx == 0 || cy == 0) return {0, 0};
    st_.windowExt = {cx, cy};
    if (st_.mapMode == MM_ISOTROPIC) FixIsotropic();
    return previous;
}

Size DeviceContext::SetViewportExt(int cx, int cy)
{
    const Size previous = st_.viewportExt;
    if (st_.mapMode != MM_ISOTROPIC && st_.mapMode != MM_ANISOTROPIC) return previous;
    if (cx == 0 || cy == 0) return {0, 0};
    st_.viewportExt = {cx, cy};
    if (st_.mapMode == MM_ISOTROPIC) FixIsotropic();
    return previous;
}

// In MM_ISOTROPIC one logical unit has the same device length on both axes: the viewport
// extent along the axis with the larger scale shrinks to match the other (signs kept).
void DeviceContext::FixIsotropic()
{
    Size& ve = st_.viewportExt;
    const Size& we = st_.windowExt;
    const double xs = std::fabs(static_cast<double>(ve.cx) / we.cx);
    const double ys = std::fabs(static_cast<double>(ve.cy) / we.cy);
    if (xs < ys) {
        ve.cy = Sign(ve.cy) * std::max(1, RoundClamp(std::fabs(static_cast<double>(we.cy)) * xs));
    } else if (ys < xs) {
        ve.cx = Sign(ve.cx) * std::max(1, RoundClamp(std::fabs(static_cast<double>(we.cx)) * ys));
    }
}

double DeviceContext::ScaleX() const { return static_cast<double>(st_.viewportExt.cx) / st_.windowExt.cx; }

double DeviceContext::ScaleY() const { return static_cast<double>(st_.viewportExt.cy) / st_.windowExt.cy; }

Point DeviceContext::LPtoDP(Point p) const
{
    return {RoundClamp((static_cast<double>(p.x) - st_.windowOrg.x) * ScaleX() + st_.viewportOrg.x),
            RoundClamp((static_cast<double>(p.y) - st_.windowOrg.y) * ScaleY() + st_.viewportOrg.y)};
}

Point DeviceContext::DPtoLP(Point p) const
{
    return {RoundClamp((static_cast<double>(p.x) - st_.viewportOrg.x) / ScaleX() + st_.windowOrg.x),
            RoundClamp((static_cast<double>(p.y) - st_.viewportOrg.y) / ScaleY() + st_.windowOrg.y)};
}

void DeviceContext::LPtoDP(Point* pts, int count) const
{
    for (int i = 0; i < count; ++i) pts[i] = LPtoDP(pts[i]);
}

void DeviceContext::DPtoLP(Point* pts, int count) const
{
    for (int i = 0; i < count; ++i) pts[i] = DPtoLP(pts[i]);
}

void DeviceContext::LPtoDP(Rect* rc) const
{
    const Point a = LPtoDP(Point{rc->left, rc->top});
    const Point b = LPtoDP(Point{rc->right, rc->bottom});
    *rc = {a.x, a.y, b.x, b.y};
}

void DeviceContext::DPtoLP(Rect* rc) const
{
    const Point a = DPtoLP(Point{rc->left, rc->top});
    const Point b = DPtoLP(Point{rc->right, rc->bottom});
    *rc = {a.x, a.y, b.x, b.y};
}

// --- Objects ------------------------------------------------------------------------------

Pen DeviceContext::SelectObject(const Pen& pen)
{
    if (!pen.IsValid()) return Pen();
    Pen previous = st_.pen;
    st_.pen = pen;
    return previous;
}

Brush DeviceContext::SelectObject(const Brush& brush)
{
    if (!brush.IsValid()) return Brush();
    Brush previous = st_.brush;
    st_.brush = brush;
    return previous;
}

Font DeviceContext::SelectObject(const Font& font)
{
    if (!font.IsValid()) return Font();
    Font previous = st_.font;
    st_.font = font;
    return previous;
}

DevicePen DeviceContext::CurrentDevicePen() const
{
    const LogPen& lp = st_.pen.Desc();
    const double pixel = backend_->Caps().pixelScale;
    const int onePixel = std::max(1, RoundClamp(pixel));
    DevicePen dp;
    dp.style = lp.style;
    dp.color = lp.color & 0xFFFFFF;
    if (lp.width <= 1) {
        dp.width = onePixel;
    } else if (st_.mapMode == MM_TEXT) {
        dp.width = std::max(1, RoundClamp(lp.width * pixel));
    } else {
        // A geometric width scales with the mapping; it never drops below one screen pixel
        // (on a printer that is dpi / 96 dots, so high-resolution pages get no hairlines).
        dp.width = std::max(onePixel, RoundClamp(lp.width * std::fabs(ScaleX())));
    }
    return dp;
}

DeviceFont DeviceContext::CurrentDeviceFont() const
{
    const LogFont& lf = st_.font.Desc();
    DeviceFont df;
    df.desc = lf;
    double sx = std::fabs(ScaleX());
    double sy = std::fabs(ScaleY());
    if (st_.mapMode == MM_TEXT) {
        // Sizes given in pixels: a printer page gets them at the same physical size.
        sx = sy = backend_->Caps().pixelScale;
    }
    df.height = RoundClamp(lf.height * sy);
    if (lf.height != 0 && df.height == 0) df.height = Sign(lf.height);
    df.width = std::abs(RoundClamp(lf.width * sx));
    if (lf.width != 0 && df.width == 0) df.width = 1;
    df.angleDegrees = lf.escapement / 10.0;
    return df;
}

// --- Attributes ---------------------------------------------------------------------------

COLORREF DeviceContext::SetTextColor(COLORREF c)
{
    const COLORREF previous = st_.textColor;
    st_.textColor = c & 0xFFFFFF;
    return previous;
}

COLORREF DeviceContext::SetBkColor(COLORREF c)
{
    const COLORREF previous = st_.bkColor;
    st_.bkColor = c & 0xFFFFFF;
    return previous;
}

int DeviceContext::SetBkMode(int mode)
{
    if (mode != OPAQUE && mode != TRANSPARENT) return 0;
    const int previous = st_.bkMode;
    st_.bkMode = mode;
    return previous;
}

unsigned DeviceContext::SetTextAlign(unsigned align)
{
    const unsigned previous = st_.textAlign;
    st_.textAlign = align;
    return previous;
}

int DeviceContext::SetROP2(int rop)
{
    if (rop < R2_BLACK || rop > R2_WHITE) return 0;
    const int previous = st_.rop2;
    st_.rop2 = rop;
    return previous;
}

int DeviceContext::SetPolyFillMode(int mode)
{
    if (mode != ALTERNATE && mode != WINDING) return 0;
    const int previous = st_.polyFillMode;
    st_.polyFillMode = mode;
    return previous;
}

// --- Clip ---------------------------------------------------------------------------------

void DeviceContext::IntersectClipRect(int left, int top, int right, int bottom)
{
    Rect dev{left, top, right, bottom};
    LPtoDP(&dev);
    dev = dev.Normalized();
    if (st_.clipped) {
        dev = {std::max(dev.left, st_.clip.left), std::max(dev.top, st_.clip.top), std::min(dev.right, st_.clip.right),
               std::min(dev.bottom, st_.clip.bottom)};
        if (dev.IsEmpty()) dev = {0, 0, 0, 0};
    }
    st_.clip = dev;
    st_.clipped = true;
}

void DeviceContext::ResetClip()
{
    st_.clipped = false;
    st_.clip = {};
}

Rect DeviceContext::GetClipBox() const
{
    const DeviceCaps caps = backend_->Caps();
    Rect dev = st_.clipped ? st_.clip : Rect{0, 0, caps.width, caps.height};
    DPtoLP(&dev);
    return dev;
}

// --- Saved states -------------------------------------------------------------------------

int DeviceContext::SaveDC()
{
    saved_.push_back(st_);
    return static_cast<int>(saved_.size());
}

bool DeviceContext::RestoreDC(int level)
{
    const long size = static_cast<long>(saved_.size());
    long index = level < 0 ? size + level : static_cast<long>(level) - 1;
    if (level == 0 || index < 0 || index >= size) return false;
    st_ = saved_[static_cast<size_t>(index)];
    saved_.resize(static_cast<size_t>(index));
    return true;
}

// --- Drawing ------------------------------------------------------------------------------

DrawState DeviceContext::CurrentDrawState() const
{
    DrawState ds;
    ds.pen = CurrentDevicePen();
    const LogBrush& lb = st_.brush.Desc();
    ds.brush.null = lb.style == BS_NULL;
    ds.brush.color = lb.color & 0xFFFFFF;
    ds.rop2 = st_.rop2;
    ds.polyFillMode = st_.polyFillMode;
    ds.clipped = st_.clipped;
    ds.clip = st_.clip;
    return ds;
}

Rect DeviceContext::BoxToDevice(int left, int top, int right, int bottom) const
{
    Rect dev{left, top, right, bottom};
    LPtoDP(&dev);
    return dev.Normalized();
}

Point DeviceContext::MoveTo(int x, int y)
{
    const Point previous = st_.cp;
    st_.cp = {x, y};
    return previous;
}

bool DeviceContext::LineTo(int x, int y)
{
    const Point logical[2] = {st_.cp, {x, y}};
    st_.cp = {x, y};
    if (!PenDraws()) return true;
    const Point device[2] = {LPtoDP(logical[0]), LPtoDP(logical[1])};
    backend_->LogicalPoints(logical, 2);
    backend_->Polyline(device, 2, CurrentDrawState());
    return true;
}

bool DeviceContext::Polyline(const Point* pts, int count)
{
    if (pts == nullptr || count < 2) return false;
    if (!PenDraws()) return true;
    scratch_.assign(pts, pts + count);
    LPtoDP(scratch_.data(), count);
    backend_->LogicalPoints(pts, static_cast<size_t>(count));
    backend_->Polyline(scratch_.data(), scratch_.size(), CurrentDrawState());
    return true;
}

bool DeviceContext::Polygon(const Point* pts, int count)
{
    if (pts == nullptr || count < 2) return false;
    scratch_.assign(pts, pts + count);
    LPtoDP(scratch_.data(), count);
    backend_->LogicalPoints(pts, static_cast<size_t>(count));
    backend_->Polygon(scratch_.data(), scratch_.size(), CurrentDrawState());
    return true;
}

bool DeviceContext::Rectangle(int left, int top, int right, int bottom)
{
    const Point logical[2] = {{left, top}, {right, bottom}};
    backend_->LogicalPoints(logical, 2);
    backend_->Rectangle(BoxToDevice(left, top, right, bottom), CurrentDrawState());
    return true;
}

bool DeviceContext::Ellipse(int left, int top, int right, int bottom)
{
    const Point logical[2] = {{left, top}, {right, bottom}};
    backend_->LogicalPoints(logical, 2);
    backend_->Ellipse(BoxToDevice(left, top, right, bottom), CurrentDrawState());
    return true;
}

bool DeviceContext::Arc(int left, int top, int right, int bottom, int xs, int ys, int xe, int ye)
{
    if (!PenDraws()) return true;
    const Rect box = BoxToDevice(left, top, right, bottom);
    const Point s = LPtoDP(Point{xs, ys});
    const Point e = LPtoDP(Point{xe, ye});
    const double cx = (box.left + box.right) / 2.0;
    const double cy = (box.top + box.bottom) / 2.0;
    // Angles as seen on the device, counterclockwise from three o'clock.
    auto angle = [&](Point p) {
        if (p.x == cx && p.y == cy) return 0.0;
        return std::atan2(-(p.y - cy), p.x - cx) * 180.0 / kPi;
    };
    const double a0 = angle(s);
    double sweep = angle(e) - a0;
    while (sweep <= 0) sweep += 360.0;
    while (sweep > 360.0) sweep -= 360.0;
    const Point logical[4] = {{left, top}, {right, bottom}, {xs, ys}, {xe, ye}};
    backend_->LogicalPoints(logical, 4);
    backend_->Arc(box, a0, sweep, CurrentDrawState());
    return true;
}

COLORREF DeviceContext::SetPixel(int x, int y, COLORREF color)
{
    const Point logical{x, y};
    backend_->LogicalPoints(&logical, 1);
    backend_->SetPixel(LPtoDP(logical), color & 0xFFFFFF, CurrentDrawState());
    return color & 0xFFFFFF;
}

void DeviceContext::FillSolidRect(int x, int y, int cx, int cy, COLORREF color)
{
    // The fill leaves the background colour set to the fill colour (callers rely on it).
    SetBkColor(color);
    const Point logical[2] = {{x, y}, {x + cx, y + cy}};
    backend_->LogicalPoints(logical, 2);
    backend_->FillRect(BoxToDevice(x, y, x + cx, y + cy), color & 0xFFFFFF, CurrentDrawState());
}

void DeviceContext::FillSolidRect(const Rect& rc, COLORREF color)
{
    FillSolidRect(rc.left, rc.top, rc.Width(), rc.Height(), color);
}

// --- Text ---------------------------------------------------------------------------------

DeviceText DeviceContext::PlaceText(Point logicalRef, const std::string& text)
{
    const Point ref = LPtoDP(logicalRef);
    DeviceText dt;
    dt.font = CurrentDeviceFont();
    FontMetricsProvider& fm = backend_->FontMetrics();
    const TextMetrics tm = fm.Metrics(dt.font);
    dt.text = text;
    dt.width = text.empty() ? 0 : fm.TextWidth(dt.font, text);
    dt.ascent = tm.tmAscent;
    dt.descent = tm.tmDescent;
    dt.reference = ref;
    dt.align = st_.textAlign;

    // Offset of the baseline start from the reference point, in the text's own frame
    // (x along the baseline, y downwards), then turned by the escapement.
    double bx = 0;
    switch (st_.textAlign & TA_HORZ_MASK) {
    case TA_RIGHT: bx = -dt.width; break;
    case TA_CENTER: bx = -dt.width / 2.0; break;
    default: break;
    }
    double by = 0;
    switch (st_.textAlign & TA_VERT_MASK) {
    case TA_BOTTOM: by = -dt.descent; break;
    case TA_BASELINE: by = 0; break;
    default: by = dt.ascent; break;
    }
    const double a = dt.font.angleDegrees * kPi / 180.0;
    dt.originX = ref.x + bx * std::cos(a) + by * std::sin(a);
    dt.originY = ref.y - bx * std::sin(a) + by * std::cos(a);
    return dt;
}

TextCell DeviceContext::GetTextCell(int x, int y, const std::string& text)
{
    const bool updateCp = (st_.textAlign & TA_UPDATECP) != 0;
    const DeviceText dt = PlaceText(updateCp ? st_.cp : Point{x, y}, text);
    const double a = dt.font.angleDegrees * kPi / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    // Corners at u along the baseline and v below it, in the text's own frame.
    const double u[4] = {0, double(dt.width), double(dt.width), 0};
    const double v[4] = {-double(dt.ascent), -double(dt.ascent), double(dt.descent), double(dt.descent)};
    TextCell cell;
    for (int k = 0; k < 4; ++k) {
        cell.x[k] = dt.originX + u[k] * c + v[k] * s;
        cell.y[k] = dt.originY - u[k] * s + v[k] * c;
    }
    return cell;
}

bool DeviceContext::TextOut(int x, int y, const std::string& text)
{
    const bool updateCp = (st_.textAlign & TA_UPDATECP) != 0;
    const Point logicalRef = updateCp ? st_.cp : Point{x, y};
    DeviceText dt = PlaceText(logicalRef, text);
    dt.color = st_.textColor;
    dt.opaque = st_.bkMode == OPAQUE;
    dt.bkColor = st_.bkColor;
    const Point ref = dt.reference;
    const double a = dt.font.angleDegrees * kPi / 180.0;
    const double c = std::cos(a);
    const double s = std::sin(a);

    if (!text.empty()) {
        backend_->LogicalPoints(&logicalRef, 1);
        backend_->Text(dt, CurrentDrawState());
    }

    if (updateCp) {
        double advance = 0;
        switch (st_.textAlign & TA_HORZ_MASK) {
        case TA_RIGHT: advance = -dt.width; break;
        case TA_CENTER: advance = 0; break;
        default: advance = dt.width; break;
        }
        const Point moved{RoundClamp(ref.x + advance * c), RoundClamp(ref.y - advance * s)};
        st_.cp = DPtoLP(moved);
    }
    return true;
}

Size DeviceContext::GetTextExtent(const std::string& text)
{
    const DeviceFont df = CurrentDeviceFont();
    FontMetricsProvider& fm = backend_->FontMetrics();
    const TextMetrics tm = fm.Metrics(df);
    const int w = text.empty() ? 0 : fm.TextWidth(df, text);
    const double sx = st_.mapMode == MM_TEXT ? backend_->Caps().pixelScale : std::fabs(ScaleX());
    const double sy = st_.mapMode == MM_TEXT ? backend_->Caps().pixelScale : std::fabs(ScaleY());
    return {RoundClamp(w / sx), RoundClamp(tm.tmHeight / sy)};
}

bool DeviceContext::GetTextMetrics(TextMetrics* out)
{
    if (out == nullptr) return false;
    const DeviceFont df = CurrentDeviceFont();
    const TextMetrics tm = backend_->FontMetrics().Metrics(df);
    const double sx = st_.mapMode == MM_TEXT ? backend_->Caps().pixelScale : std::fabs(ScaleX());
    const double sy = st_.mapMode == MM_TEXT ? backend_->Caps().pixelScale : std::fabs(ScaleY());
    auto ly = [&](int v) { return RoundClamp(v / sy); };
    auto lx = [&](int v) { return RoundClamp(v / sx); };
    out->tmHeight = ly(tm.tmHeight);
    out->tmAscent = ly(tm.tmAscent);
    out->tmDescent = ly(tm.tmDescent);
    out->tmInternalLeading = ly(tm.tmInternalLeading);
    out->tmExternalLeading = ly(tm.tmExternalLeading);
    out->tmAveCharWidth = lx(tm.tmAveCharWidth);
    out->tmMaxCharWidth = lx(tm.tmMaxCharWidth);
    out->tmWeight = tm.tmWeight;
    return true;
}

Font PointSizeFont(DeviceContext& dc, int points, const std::string& faceName)
{
    const int dpi = std::max(dc.GetDeviceCaps(LOGPIXELSY), 1);
    const int pixels = (points * dpi + 36) / 72;
    Point a{0, 0}, b{0, pixels};
    dc.DPtoLP(&a);
    dc.DPtoLP(&b);
    LogFont lf;
    lf.height = -std::max(std::abs(b.y - a.y), 1);
    lf.faceName = faceName;
    return Font(lf);
}

} // namespace qrx::platform
