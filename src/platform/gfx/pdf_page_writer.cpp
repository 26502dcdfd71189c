#include "platform/gfx/pdf_page_writer.h"
#include "platform/text/checked_number.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <vector>

namespace qrx::platform {

namespace {

// Numbers with a fixed point, written without the C library's locale-dependent output.
std::string Num(double v)
{
    if (!std::isfinite(v)) v = 0;
    const long long scaled = platform::RoundHeld<long long>(v * 1000.0);
    const long long whole = std::llabs(scaled) / 1000, frac = std::llabs(scaled) % 1000;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%s%lld.%03lld", scaled < 0 ? "-" : "", whole, frac);
    return buf;
}

std::string Rgb(COLORREF c, const char* op)
{
    return Num((c & 0xFF) / 255.0) + " " + Num(((c >> 8) & 0xFF) / 255.0) + " " + Num(((c >> 16) & 0xFF) / 255.0) +
           " " + op + "\n";
}

// Text as a PDF string in the standard Latin encoding: characters outside ASCII are shown
// as '?'.
std::string PdfString(const std::string& text)
{
    std::string out = "(";
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char ch = static_cast<unsigned char>(text[i]);
        if (ch >= 0x80) {
            while (i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) ++i;
            out += '?';
        } else if (ch == '(' || ch == ')' || ch == '\\') {
            out += '\\';
            out += char(ch);
        } else if (ch < 0x20) {
            out += ' ';
        } else {
            out += char(ch);
        }
    }
    return out + ")";
}

// The page's image resources: /Im1 is object 6, /Im2 object 7, ...
std::string XObjects(size_t count)
{
    if (count == 0) return "";
    std::string out = " /XObject <<";
    for (size_t i = 1; i <= count; ++i) out += " /Im" + std::to_string(i) + " " + std::to_string(5 + i) + " 0 R";
    return out + " >>";
}

} // namespace

std::string PdfPageText(const RecordingBackend& page)
{
    const DeviceCaps caps = page.Caps();
    const double k = 72.0 / std::max(caps.dpiX, 1); // points per device unit
    const double ky = 72.0 / std::max(caps.dpiY, 1);
    const double pageW = caps.width * k, pageH = caps.height * ky;
    const auto X = [&](double x) { return Num(x * k); };
    const auto Y = [&](double y) { return Num(pageH - y * ky); };

    std::string s;
    // Pictures become image objects after the font (objects 6, 7, ...), drawn by name.
    std::vector<const RgbImage*> images;
    for (const GfxRecord& r : page.Records()) {
        switch (r.kind) {
        case GfxRecord::Kind::Polyline:
        case GfxRecord::Kind::Polygon: {
            if (r.device.size() < 2) break;
            const bool stroke = r.state.pen.style != PS_NULL;
            const bool fill = r.kind == GfxRecord::Kind::Polygon && !r.state.brush.null;
            if (!stroke && !fill) break;
            s += Num(std::max(r.state.pen.width, 1) * k) + " w\n" + Rgb(r.state.pen.color, "RG");
            if (fill) s += Rgb(r.state.brush.color, "rg");
            s += X(r.device[0].x) + " " + Y(r.device[0].y) + " m\n";
            for (size_t i = 1; i < r.device.size(); ++i) s += X(r.device[i].x) + " " + Y(r.device[i].y) + " l\n";
            s += r.kind == GfxRecord::Kind::Polygon ? (fill && stroke ? "b\n" : fill ? "f\n" : "s\n") : "S\n";
            break;
        }
        case GfxRecord::Kind::FillRect:
        case GfxRecord::Kind::Pixel:
        case GfxRecord::Kind::Rectangle:
        case GfxRecord::Kind::Ellipse:
        case GfxRecord::Kind::Arc: {
            Rect b = r.box;
            if (r.kind == GfxRecord::Kind::Pixel && !r.device.empty())
                b = {r.device[0].x, r.device[0].y, r.device[0].x + 1, r.device[0].y + 1};
            const std::string rect = X(b.left) + " " + Y(b.bottom) + " " + Num((b.right - b.left) * k) + " " +
                                     Num((b.bottom - b.top) * ky) + " re\n";
            if (r.kind == GfxRecord::Kind::FillRect || r.kind == GfxRecord::Kind::Pixel) {
                s += Rgb(r.color, "rg") + rect + "f\n";
            } else if (r.kind == GfxRecord::Kind::Rectangle) {
                s += Num(std::max(r.state.pen.width, 1) * k) + " w\n" + Rgb(r.state.pen.color, "RG") + rect + "S\n";
            } else {
                // Ellipses and arcs as a polygon round the box (the arc's sweep).
                const double cx = (b.left + b.right) / 2.0, cy = (b.top + b.bottom) / 2.0;
                const double rx = (b.right - b.left) / 2.0, ry = (b.bottom - b.top) / 2.0;
                const double a0 = r.kind == GfxRecord::Kind::Arc ? r.startDegrees : 0.0;
                const double sweep = r.kind == GfxRecord::Kind::Arc ? r.sweepDegrees : 360.0;
                s += Num(std::max(r.state.pen.width, 1) * k) + " w\n" + Rgb(r.state.pen.color, "RG");
                for (int i = 0; i <= 36; ++i) {
                    const double a = (a0 + sweep * i / 36.0) * 3.14159265358979 / 180.0;
                    s += X(cx + rx * std::cos(a)) + " " + Y(cy - ry * std::sin(a)) + (i ? " l\n" : " m\n");
                }
                s += "S\n";
            }
            break;
        }
        case GfxRecord::Kind::Text: {
            const DeviceText& t = r.text;
            if (t.text.empty()) break;
            const double size = std::max(1, std::abs(t.font.height)) * ky * 0.8;
            const double a = t.font.angleDegrees * 3.14159265358979 / 180.0;
            s += "BT\n/F1 " + Num(size) + " Tf\n" + Rgb(t.color, "rg");
            s += Num(std::cos(a)) + " " + Num(std::sin(a)) + " " + Num(-std::sin(a)) + " " + Num(std::cos(a)) + " " +
                 X(t.originX) + " " + Y(t.originY) + " Tm\n" + PdfString(t.text) + " Tj\nET\n";
            break;
        }
        case GfxRecord::Kind::Image: {
            if (!IsValidImage(r.image) || r.box.IsEmpty()) break;
            images.push_back(&r.image);
            // The image space's unit square is mapped onto the box.
            s += "q\n" + Num((r.box.right - r.box.left) * k) + " 0 0 " + Num((r.box.bottom - r.box.top) * ky) + " " +
                 X(r.box.left) + " " + Y(r.box.bottom) + " cm\n/Im" + std::to_string(images.size()) + " Do\nQ\n";
            break;
        }
        }
    }

    std::string pdf = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    const auto object = [&](const std::string& body) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + Num(pageW) + " " + Num(pageH) +
           "] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >>" + XObjects(images.size()) + " >> >>");
    object("<< /Length " + std::to_string(s.size()) + " >>\nstream\n" + s + "endstream");
    object("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    for (const RgbImage* image : images) {
        const std::string bytes(image->rgb.begin(), image->rgb.end());
        object("<< /Type /XObject /Subtype /Image /Width " + std::to_string(image->width) + " /Height " +
               std::to_string(image->height) +
               " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Interpolate true /Length " + std::to_string(bytes.size()) +
               " >>\nstream\n" + bytes + "\nendstream");
    }
    const size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t off : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

bool WritePdfPage(const RecordingBackend& page, const std::string& path)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    const std::string pdf = PdfPageText(page);
    out.write(pdf.data(), std::streamsize(pdf.size()));
    return bool(out);
}

} // namespace qrx::platform
