// A picture drawn scaled into a rectangle (the printed page of the interactive plot): its box
// through the mapping, on the recording page, in the PDF file and on a Qt image.
#include <gtest/gtest.h>

#include <QImage>

#include <string>

#include "platform/gfx/device_context.h"
#include "platform/gfx/image_drawing.h"
#include "platform/gfx/pdf_page_writer.h"
#include "platform/gfx/recording_backend.h"
#include "platform/qt/qt_gfx_surface.h"

namespace qrx {
namespace {

using platform::GfxRecord;
using platform::RgbImage;

// 2 x 2: red, green on top; blue, white below.
RgbImage Quarters()
{
    RgbImage image;
    image.width = 2;
    image.height = 2;
    image.rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    return image;
}

TEST(StretchImage, TheBoxFollowsTheMappingAndABadPictureDrawsNothing)
{
    platform::RecordingBackend page;
    platform::DeviceContext dc(page);
    dc.SetMapMode(platform::MM_ANISOTROPIC);
    dc.SetWindowExt(10000, 10000);
    dc.SetViewportOrg(0, 480);
    dc.SetViewportExt(640, -480);
    // Logical y grows upwards: the corners come out on the device top-down.
    EXPECT_TRUE(platform::StretchImage(dc, platform::Rect{0, 10000, 5000, 5000}, Quarters()));
    ASSERT_EQ(page.Records().size(), 1u);
    const GfxRecord& r = page.Records()[0];
    EXPECT_EQ(r.kind, GfxRecord::Kind::Image);
    EXPECT_EQ(r.box, (platform::Rect{0, 0, 320, 240}));
    EXPECT_EQ(r.image.rgb, Quarters().rgb);
    EXPECT_EQ(platform::RecordingBackend::DumpRecord(r), "image d(0,0 320,240) l(0,10000 5000,5000) 2x2");

    RgbImage torn = Quarters();
    torn.rgb.pop_back();
    EXPECT_FALSE(platform::StretchImage(dc, platform::Rect{0, 0, 100, 100}, torn));
    EXPECT_FALSE(platform::StretchImage(dc, platform::Rect{0, 0, 0, 100}, Quarters()));
    EXPECT_FALSE(platform::StretchImage(dc, platform::Rect{0, 0, 100, 100}, RgbImage{}));
    EXPECT_EQ(page.Records().size(), 1u);
}

TEST(StretchImage, ThePdfPageEmbedsThePicture)
{
    platform::DeviceCaps caps;
    caps.width = 1100;
    caps.height = 850;
    caps.dpiX = caps.dpiY = 100;
    caps.printer = true;
    platform::RecordingBackend page(caps);
    platform::DeviceContext dc(page);
    platform::StretchImage(dc, platform::Rect{100, 50, 600, 300}, Quarters());
    const std::string pdf = platform::PdfPageText(page);
    // 100 dpi: 0.72 points a dot. The box is 360 x 180 points, its lower left corner at
    // (72, 612 - 216).
    EXPECT_NE(pdf.find("q\n360.000 0 0 180.000 72.000 396.000 cm\n/Im1 Do\nQ\n"), std::string::npos) << pdf;
    EXPECT_NE(pdf.find("/XObject << /Im1 6 0 R >>"), std::string::npos);
    const std::string image = "6 0 obj\n<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB "
                              "/BitsPerComponent 8 /Interpolate true /Length 12 >>\nstream\n";
    const size_t at = pdf.find(image);
    ASSERT_NE(at, std::string::npos) << pdf;
    const RgbImage quarters = Quarters();
    const std::string bytes(quarters.rgb.begin(), quarters.rgb.end());
    EXPECT_EQ(pdf.substr(at + image.size(), 12), bytes);
    // The cross-reference table points at every object, the image's included.
    EXPECT_NE(pdf.find("trailer\n<< /Size 7 "), std::string::npos);
}

TEST(StretchImage, TheQtPainterScalesThePicture)
{
    QImage target(200, 100, QImage::Format_RGB32);
    target.fill(Qt::black);
    {
        platform::QtPaintDeviceContext dc(&target, false);
        ASSERT_TRUE(dc.IsActive());
        EXPECT_TRUE(platform::StretchImage(dc, platform::Rect{100, 0, 200, 100}, Quarters()));
    }
    EXPECT_EQ(target.pixel(10, 50), qRgb(0, 0, 0)) << "left of the box untouched";
    EXPECT_EQ(target.pixel(110, 10), qRgb(255, 0, 0));
    EXPECT_EQ(target.pixel(190, 10), qRgb(0, 255, 0));
    EXPECT_EQ(target.pixel(110, 90), qRgb(0, 0, 255));
    EXPECT_EQ(target.pixel(190, 90), qRgb(255, 255, 255));
}

} // namespace
} // namespace qrx
