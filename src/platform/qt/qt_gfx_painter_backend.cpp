#include "platform/qt/qt_gfx_painter_backend.h"
#include "platform/text/checked_number.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <QVector>

#include <algorithm>
#include <cmath>

namespace qrx::platform {

QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

COLORREF FromQColor(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

DeviceCaps CapsOfPaintDevice(const QPaintDevice& device, bool printer)
{
    DeviceCaps caps;
    caps.width = device.width();
    caps.height = device.height();
    caps.dpiX = std::max(1, device.logicalDpiX());
    caps.dpiY = std::max(1, device.logicalDpiY());
    caps.printer = printer;
    caps.pixelScale = printer ? caps.dpiX / 96.0 : 1.0;
    return caps;
}

QtPainterBackend::QtPainterBackend(QPainter& painter, const DeviceCaps& caps, bool rasterOps)
    : painter_(&painter), caps_(caps), rasterOps_(rasterOps)
{}

namespace {

// Dash patterns of the styled pens, in pen widths (a one-pixel pen on
// screen; the same physical length on a printer, whose pen is dpi / 96 dots wide).
QVector<qreal> DashPattern(int style)
{
    switch (style) {
    case PS_DASH: return {18, 6};
    case PS_DOT: return {3, 3};
    case PS_DASHDOT: return {9, 6, 3, 6};
    case PS_DASHDOTDOT: return {9, 3, 3, 3, 3, 3};
    default: return {};
    }
}

QPolygon ToPolygon(const Point* pts, size_t count)
{
    QPolygon poly(static_cast<int>(count));
    for (size_t i = 0; i < count; ++i) poly.setPoint(static_cast<int>(i), pts[i].x, pts[i].y);
    return poly;
}

// Outline boxes exclude the right and bottom edge.
QRect OutlineBox(const Rect& box)
{
    return QRect(box.left, box.top, std::max(0, box.Width() - 1), std::max(0, box.Height() - 1));
}

} // namespace

void QtPainterBackend::ApplyClip(const DrawState& st)
{
    if (st.clipped) {
        painter_->setClipRect(QRect(st.clip.left, st.clip.top, st.clip.Width(), st.clip.Height()));
    } else if (painter_->hasClipping()) {
        painter_->setClipping(false);
    }
}

bool QtPainterBackend::Apply(const DrawState& st, bool usePen, bool useBrush)
{
    ApplyClip(st);
    painter_->setRenderHint(QPainter::Antialiasing, false);
    QColor penColor = ToQColor(st.pen.color);
    QColor brushColor = ToQColor(st.brush.color);
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    switch (st.rop2) {
    case R2_NOP: return false;
    case R2_BLACK: penColor = brushColor = Qt::black; break;
    case R2_WHITE: penColor = brushColor = Qt::white; break;
    case R2_NOTCOPYPEN:
        penColor = ToQColor(~st.pen.color & 0xFFFFFF);
        brushColor = ToQColor(~st.brush.color & 0xFFFFFF);
        break;
    case R2_NOT:
        if (!rasterOps_) return false;
        mode = QPainter::RasterOp_NotDestination;
        break;
    case R2_XORPEN:
        if (!rasterOps_) return false;
        mode = QPainter::RasterOp_SourceXorDestination;
        break;
    case R2_NOTXORPEN:
        if (!rasterOps_) return false;
        mode = QPainter::RasterOp_NotSourceXorDestination;
        break;
    case R2_MERGEPEN:
        if (rasterOps_) mode = QPainter::RasterOp_SourceOrDestination;
        break;
    case R2_MASKPEN:
        if (rasterOps_) mode = QPainter::RasterOp_SourceAndDestination;
        break;
    default: break; // the rest are drawn as the copy pen
    }
    painter_->setCompositionMode(mode);

    if (usePen && st.pen.style != PS_NULL) {
        QPen pen(penColor);
        pen.setWidth(std::max(1, st.pen.width));
        const QVector<qreal> dashes = DashPattern(st.pen.style);
        if (!dashes.isEmpty()) pen.setDashPattern(dashes);
        if (st.pen.width > 1) {
            pen.setCapStyle(Qt::RoundCap);
            pen.setJoinStyle(Qt::RoundJoin);
        } else {
            pen.setCapStyle(Qt::FlatCap);
            pen.setJoinStyle(Qt::MiterJoin);
        }
        painter_->setPen(pen);
        lastPen_ = pen;
    } else {
        painter_->setPen(Qt::NoPen);
    }
    if (useBrush && !st.brush.null) {
        painter_->setBrush(QBrush(brushColor));
    } else {
        painter_->setBrush(Qt::NoBrush);
    }
    return true;
}

void QtPainterBackend::Polyline(const Point* pts, size_t count, const DrawState& st)
{
    if (count < 2 || !Apply(st, true, false) || st.pen.style == PS_NULL) return;
    if (count == 2 && pts[0] == pts[1]) {
        // A zero-length line still marks its pixel with a wide pen; a one-pixel line
        // draws nothing (the end point is excluded).
        if (st.pen.width > 1) painter_->drawPoint(pts[0].x, pts[0].y);
        return;
    }
    painter_->drawPolyline(ToPolygon(pts, count));
}

void QtPainterBackend::Polygon(const Point* pts, size_t count, const DrawState& st)
{
    if (count < 2 || !Apply(st, true, true)) return;
    painter_->drawPolygon(ToPolygon(pts, count), st.polyFillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
}

void QtPainterBackend::Rectangle(const Rect& box, const DrawState& st)
{
    if (box.IsEmpty() || !Apply(st, true, true)) return;
    if (st.pen.style == PS_NULL) {
        painter_->drawRect(QRect(box.left, box.top, box.Width(), box.Height()));
    } else {
        painter_->drawRect(OutlineBox(box));
    }
}

void QtPainterBackend::Ellipse(const Rect& box, const DrawState& st)
{
    if (box.IsEmpty() || !Apply(st, true, true)) return;
    painter_->drawEllipse(OutlineBox(box));
}

void QtPainterBackend::Arc(const Rect& box, double startDegrees, double sweepDegrees, const DrawState& st)
{
    if (box.IsEmpty() || !Apply(st, true, false) || st.pen.style == PS_NULL) return;
    painter_->drawArc(OutlineBox(box), platform::RoundHeld<int>(startDegrees * 16),
                      platform::RoundHeld<int>(sweepDegrees * 16));
}

void QtPainterBackend::SetPixel(const Point& p, COLORREF color, const DrawState& st)
{
    // Pixels ignore the raster operation.
    ApplyClip(st);
    painter_->setCompositionMode(QPainter::CompositionMode_SourceOver);
    const int size = std::max(1, platform::RoundHeld<int>(caps_.pixelScale));
    painter_->fillRect(QRect(p.x, p.y, size, size), ToQColor(color));
}

void QtPainterBackend::FillRect(const Rect& box, COLORREF color, const DrawState& st)
{
    if (box.IsEmpty()) return;
    ApplyClip(st);
    painter_->setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter_->fillRect(QRect(box.left, box.top, box.Width(), box.Height()), ToQColor(color));
}

void QtPainterBackend::Image(const Rect& box, const RgbImage& image, const DrawState& st)
{
    if (box.IsEmpty() || !IsValidImage(image)) return;
    ApplyClip(st);
    painter_->setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QImage picture(image.rgb.data(), image.width, image.height, image.width * 3, QImage::Format_RGB888);
    painter_->save();
    painter_->setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter_->drawImage(QRect(box.left, box.top, box.Width(), box.Height()), picture);
    painter_->restore();
}

void QtPainterBackend::Text(const DeviceText& text, const DrawState& st)
{
    ApplyClip(st);
    painter_->setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter_->save();
    painter_->setRenderHint(QPainter::TextAntialiasing, true);
    painter_->translate(text.originX, text.originY);
    if (text.font.angleDegrees != 0) painter_->rotate(-text.font.angleDegrees);
    if (text.opaque) {
        painter_->fillRect(QRectF(0, -text.ascent, text.width, text.ascent + text.descent), ToQColor(text.bkColor));
    }
    painter_->setFont(MakeQFont(text.font));
    painter_->setPen(ToQColor(text.color));
    painter_->drawText(QPointF(0, 0), QString::fromUtf8(text.text.data(), static_cast<int>(text.text.size())));
    painter_->restore();
}

} // namespace qrx::platform
