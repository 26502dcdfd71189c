// A backend that draws nothing and records every primitive it receives, in device units and
// in the logical units the caller gave, with the pen, brush, raster operation and (for
// texts) font, colour and alignment. Tests of drawing code inspect the list or compare the
// compact text dump.
#pragma once

#include <string>
#include <vector>

#include "platform/gfx/gfx_backend.h"
#include "platform/gfx/image_drawing.h"

namespace qrx::platform {

struct GfxRecord {
    enum class Kind { Polyline, Polygon, Rectangle, Ellipse, Arc, Pixel, FillRect, Text, Image };
    Kind kind = Kind::Polyline;
    std::vector<Point> device;  // points (lines, polygons), or the box corners
    std::vector<Point> logical; // what the caller gave (box corners, arc rays, text ref)
    Rect box;                   // device box of rectangles, ellipses, arcs, fills
    double startDegrees = 0;    // arcs
    double sweepDegrees = 0;
    COLORREF color = 0; // pixel and fill colour
    DeviceText text;    // texts
    RgbImage image;     // pictures: a copy of what was drawn into `box`
    DrawState state;
};

class RecordingBackend : public GfxBackend, public ImageBackend {
public:
    explicit RecordingBackend(DeviceCaps caps = DeviceCaps{});

    DeviceCaps Caps() const override { return caps_; }
    void SetCaps(const DeviceCaps& caps) { caps_ = caps; }
    FontMetricsProvider& FontMetrics() override { return *metrics_; }
    // Metrics other than the simple ones (not owned; nullptr restores the simple ones).
    void SetFontMetrics(FontMetricsProvider* metrics);

    void LogicalPoints(const Point* pts, size_t count) override;
    void Polyline(const Point* pts, size_t count, const DrawState& st) override;
    void Polygon(const Point* pts, size_t count, const DrawState& st) override;
    void Rectangle(const Rect& box, const DrawState& st) override;
    void Ellipse(const Rect& box, const DrawState& st) override;
    void Arc(const Rect& box, double startDegrees, double sweepDegrees, const DrawState& st) override;
    void SetPixel(const Point& p, COLORREF color, const DrawState& st) override;
    void FillRect(const Rect& box, COLORREF color, const DrawState& st) override;
    void Text(const DeviceText& text, const DrawState& st) override;
    void Image(const Rect& box, const RgbImage& image, const DrawState& st) override;

    const std::vector<GfxRecord>& Records() const { return records_; }
    void Clear() { records_.clear(); }
    // Only the texts, in order.
    std::vector<std::string> Texts() const;

    // One line per record, for example
    //   line d(0,480 640,0) l(0,0 10000,10000) pen=0/1/0000ff rop=13
    //   text "1.0" d(100,200) at=right|bottom o(76,196) h=-20 a=0 c=000000
    //   image d(0,0 640,480) l(0,0 640,480) 320x240
    // Colours are 0xBBGGRR in hex; pen is style/width/colour in device units.
    std::string Dump() const;
    static std::string DumpRecord(const GfxRecord& r);

private:
    GfxRecord& Add(GfxRecord::Kind kind, const DrawState& st);

    DeviceCaps caps_;
    SimpleFontMetrics simple_;
    FontMetricsProvider* metrics_;
    std::vector<Point> pendingLogical_;
    std::vector<GfxRecord> records_;
};

} // namespace qrx::platform
