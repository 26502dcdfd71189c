#include "platform/gfx/recording_backend.h"
#include "platform/text/checked_number.h"

#include <cmath>
#include <cstdio>

namespace qrx::platform {

RecordingBackend::RecordingBackend(DeviceCaps caps) : caps_(caps), metrics_(&simple_) {}

void RecordingBackend::SetFontMetrics(FontMetricsProvider* metrics)
{
    metrics_ = metrics != nullptr ? metrics : &simple_;
}

void RecordingBackend::LogicalPoints(const Point* pts, size_t count) { pendingLogical_.assign(pts, pts + count); }

GfxRecord& RecordingBackend::Add(GfxRecord::Kind kind, const DrawState& st)
{
    GfxRecord& r = records_.emplace_back();
    r.kind = kind;
    r.state = st;
    r.logical.swap(pendingLogical_);
    pendingLogical_.clear();
    return r;
}

void RecordingBackend::Polyline(const Point* pts, size_t count, const DrawState& st)
{
    Add(GfxRecord::Kind::Polyline, st).device.assign(pts, pts + count);
}

void RecordingBackend::Polygon(const Point* pts, size_t count, const DrawState& st)
{
    Add(GfxRecord::Kind::Polygon, st).device.assign(pts, pts + count);
}

void RecordingBackend::Rectangle(const Rect& box, const DrawState& st)
{
    GfxRecord& r = Add(GfxRecord::Kind::Rectangle, st);
    r.box = box;
    r.device = {{box.left, box.top}, {box.right, box.bottom}};
}

void RecordingBackend::Ellipse(const Rect& box, const DrawState& st)
{
    GfxRecord& r = Add(GfxRecord::Kind::Ellipse, st);
    r.box = box;
    r.device = {{box.left, box.top}, {box.right, box.bottom}};
}

void RecordingBackend::Arc(const Rect& box, double startDegrees, double sweepDegrees, const DrawState& st)
{
    GfxRecord& r = Add(GfxRecord::Kind::Arc, st);
    r.box = box;
    r.device = {{box.left, box.top}, {box.right, box.bottom}};
    r.startDegrees = startDegrees;
    r.sweepDegrees = sweepDegrees;
}

void RecordingBackend::SetPixel(const Point& p, COLORREF color, const DrawState& st)
{
    GfxRecord& r = Add(GfxRecord::Kind::Pixel, st);
    r.device = {p};
    r.color = color;
}

void RecordingBackend::FillRect(const Rect& box, COLORREF color, const DrawState& st)
{
    GfxRecord& r = Add(GfxRecord::Kind::FillRect, st);
    r.box = box;
    r.device = {{box.left, box.top}, {box.right, box.bottom}};
    r.color = color;
}

void RecordingBackend::Text(const DeviceText& text, const DrawState& st)
{
    GfxRecord& r = Add(GfxRecord::Kind::Text, st);
    r.text = text;
    r.device = {text.reference};
}

std::vector<std::string> RecordingBackend::Texts() const
{
    std::vector<std::string> out;
    for (const GfxRecord& r : records_) {
        if (r.kind == GfxRecord::Kind::Text) out.push_back(r.text.text);
    }
    return out;
}

namespace {

// Formatting here uses integers only: the C library's floating-point output follows the
// process locale, which a GUI host may have changed.
void Append(std::string& out, const char* fmt, long a)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, a);
    out += buf;
}

void AppendPoints(std::string& out, char tag, const std::vector<Point>& pts)
{
    out += ' ';
    out += tag;
    out += '(';
    for (size_t i = 0; i < pts.size(); ++i) {
        if (i > 0) out += ' ';
        Append(out, "%ld", pts[i].x);
        Append(out, ",%ld", pts[i].y);
    }
    out += ')';
}

void AppendColor(std::string& out, COLORREF c) { Append(out, "%06lx", static_cast<long>(c & 0xFFFFFF)); }

void AppendPenRop(std::string& out, const DrawState& st)
{
    Append(out, " pen=%ld", st.pen.style);
    Append(out, "/%ld/", st.pen.width);
    AppendColor(out, st.pen.color);
    Append(out, " rop=%ld", st.rop2);
}

void AppendBrush(std::string& out, const DrawState& st)
{
    out += " brush=";
    if (st.brush.null) {
        out += "null";
    } else {
        AppendColor(out, st.brush.color);
    }
}

const char* HorzName(unsigned align)
{
    switch (align & TA_HORZ_MASK) {
    case TA_RIGHT: return "right";
    case TA_CENTER: return "center";
    default: return "left";
    }
}

const char* VertName(unsigned align)
{
    switch (align & TA_VERT_MASK) {
    case TA_BOTTOM: return "bottom";
    case TA_BASELINE: return "baseline";
    default: return "top";
    }
}

} // namespace

void RecordingBackend::Image(const Rect& box, const RgbImage& image, const DrawState& st)
{
    GfxRecord& r = Add(GfxRecord::Kind::Image, st);
    r.box = box;
    r.device = {{box.left, box.top}, {box.right, box.bottom}};
    r.image = image;
}

std::string RecordingBackend::DumpRecord(const GfxRecord& r)
{
    std::string out;
    switch (r.kind) {
    case GfxRecord::Kind::Polyline:
        out = r.device.size() == 2 ? "line" : "polyline";
        AppendPoints(out, 'd', r.device);
        AppendPoints(out, 'l', r.logical);
        AppendPenRop(out, r.state);
        break;
    case GfxRecord::Kind::Polygon:
        out = "polygon";
        AppendPoints(out, 'd', r.device);
        AppendPoints(out, 'l', r.logical);
        AppendPenRop(out, r.state);
        AppendBrush(out, r.state);
        out += r.state.polyFillMode == WINDING ? " fill=winding" : " fill=alternate";
        break;
    case GfxRecord::Kind::Rectangle:
    case GfxRecord::Kind::Ellipse:
        out = r.kind == GfxRecord::Kind::Rectangle ? "rect" : "ellipse";
        AppendPoints(out, 'd', r.device);
        AppendPoints(out, 'l', r.logical);
        AppendPenRop(out, r.state);
        AppendBrush(out, r.state);
        break;
    case GfxRecord::Kind::Arc:
        out = "arc";
        AppendPoints(out, 'd', r.device);
        AppendPoints(out, 'l', r.logical);
        Append(out, " start=%ld", platform::RoundHeld<long>(r.startDegrees));
        Append(out, " sweep=%ld", platform::RoundHeld<long>(r.sweepDegrees));
        AppendPenRop(out, r.state);
        break;
    case GfxRecord::Kind::Pixel:
        out = "pixel";
        AppendPoints(out, 'd', r.device);
        AppendPoints(out, 'l', r.logical);
        out += " c=";
        AppendColor(out, r.color);
        Append(out, " rop=%ld", r.state.rop2);
        break;
    case GfxRecord::Kind::FillRect:
        out = "fill";
        AppendPoints(out, 'd', r.device);
        AppendPoints(out, 'l', r.logical);
        out += " c=";
        AppendColor(out, r.color);
        break;
    case GfxRecord::Kind::Text:
        out = "text \"" + r.text.text + "\"";
        AppendPoints(out, 'd', r.device);
        out += " at=";
        out += HorzName(r.text.align);
        out += '|';
        out += VertName(r.text.align);
        if (r.text.align & TA_UPDATECP) out += "|cp";
        Append(out, " o(%ld", platform::RoundHeld<long>(r.text.originX));
        Append(out, ",%ld)", platform::RoundHeld<long>(r.text.originY));
        Append(out, " h=%ld", r.text.font.height);
        Append(out, " a=%ld", platform::RoundHeld<long>(r.text.font.angleDegrees));
        out += " c=";
        AppendColor(out, r.text.color);
        if (r.text.opaque) {
            out += " bk=";
            AppendColor(out, r.text.bkColor);
        }
        break;
    case GfxRecord::Kind::Image:
        out = "image";
        AppendPoints(out, 'd', r.device);
        AppendPoints(out, 'l', r.logical);
        Append(out, " %ldx", r.image.width);
        Append(out, "%ld", r.image.height);
        break;
    }
    if (r.state.clipped) {
        std::vector<Point> clip{{r.state.clip.left, r.state.clip.top}, {r.state.clip.right, r.state.clip.bottom}};
        AppendPoints(out, 'c', clip);
    }
    return out;
}

std::string RecordingBackend::Dump() const
{
    std::string out;
    for (const GfxRecord& r : records_) {
        out += DumpRecord(r);
        out += '\n';
    }
    return out;
}

} // namespace qrx::platform
