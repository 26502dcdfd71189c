#include <QApplication>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPrinter>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/gfx/device_context.h"
#include "platform/gfx/view_surface.h"
#include "platform/qt/qt_gfx_font.h"
#include "platform/qt/qt_gfx_painter_backend.h"
#include "platform/qt/qt_gfx_surface.h"

namespace qrx::platform {
namespace {

void EnsureApp()
{
    if (QApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "qt_gfx_tests";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
}

std::filesystem::path TempDir(const char* leaf)
{
    const char* base = std::getenv("QRX_TEST_TMP");
    std::filesystem::path dir = base != nullptr ? base : std::filesystem::temp_directory_path();
    dir /= leaf;
    std::filesystem::create_directories(dir);
    return dir;
}

// The test picture: white background, a red horizontal line at logical Y 5000 (device
// row 240 of a 640 x 480 client), a blue frame and a label, in the plot view's mapping.
void DrawPicture(DeviceContext& dc, int width, int height)
{
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(10000, 10000);
    dc.SetViewportOrg(0, height);
    dc.SetViewportExt(width, -height);
    dc.SelectObject(Brush(RGB(255, 255, 255)));
    dc.SelectObject(Pen(PS_SOLID, 1, RGB(255, 255, 255)));
    dc.Rectangle(0, 0, 10000, 10000);
    dc.SelectObject(Pen(PS_SOLID, 1, RGB(255, 0, 0)));
    dc.MoveTo(2000, 5000);
    dc.LineTo(9500, 5000);
    dc.SelectObject(Pen(PS_SOLID, 30, RGB(0, 0, 255)));
    dc.MoveTo(2000, 2000);
    dc.LineTo(2000, 9500);
    LogFont lf;
    lf.height = -300;
    lf.faceName = "Arial";
    dc.SelectObject(Font(lf));
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextAlign(TA_CENTER | TA_TOP);
    dc.TextOut(5750, 1500, "E / V");
}

QColor PixelAt(const QImage& img, int x, int y) { return QColor(img.pixel(x, y)); }

TEST(QtGfxPainter, PictureOnImageSavedAsPng)
{
    EnsureApp();
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        QtPaintDeviceContext dc(&image, false);
        ASSERT_TRUE(dc.IsActive());
        EXPECT_EQ(dc.GetDeviceCaps(HORZRES), 640);
        DrawPicture(dc, 640, 480);
    }
    const auto path = TempDir("qt_gfx") / "picture.png";
    ASSERT_TRUE(SaveImagePng(image, path.string()));
    QImage back(QString::fromStdString(path.string()));
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.size(), QSize(640, 480));
    // The red line covers row 240 from x 128 up to (not including) x 608.
    EXPECT_EQ(PixelAt(back, 300, 240), QColor(255, 0, 0));
    EXPECT_EQ(PixelAt(back, 131, 240), QColor(255, 0, 0));
    EXPECT_EQ(PixelAt(back, 607, 240), QColor(255, 0, 0));
    EXPECT_EQ(PixelAt(back, 300, 239), QColor(255, 255, 255));
    EXPECT_EQ(PixelAt(back, 300, 241), QColor(255, 255, 255));
    EXPECT_EQ(PixelAt(back, 620, 240), QColor(255, 255, 255));
    // The background is white to the corners (the rectangle covers the whole client).
    EXPECT_EQ(PixelAt(back, 0, 0), QColor(255, 255, 255));
    EXPECT_EQ(PixelAt(back, 639, 479), QColor(255, 255, 255));
    // The blue line (30 logical = 2 pixels) runs up column 128.
    EXPECT_EQ(PixelAt(back, 128, 200), QColor(0, 0, 255));
    // The label drew something dark below the frame.
    bool textInked = false;
    for (int y = 390; y < 430 && !textInked; ++y) {
        for (int x = 330; x < 410; ++x) {
            if (QColor(back.pixel(x, y)).lightness() < 128) {
                textInked = true;
                break;
            }
        }
    }
    EXPECT_TRUE(textInked);
    EXPECT_FALSE(SaveImagePng(image, (TempDir("qt_gfx") / "no-such-dir" / "x.png").string()));
}

TEST(QtGfxPainter, PdfPageAt1200DpiScalesPensAndFonts)
{
    EnsureApp();
    const auto path = TempDir("qt_gfx") / "picture.pdf";
    std::filesystem::remove(path);
    auto page = QtPdfPage::Begin(path.string(), 1200, true);
    ASSERT_NE(page, nullptr);
    DeviceContext& dc = page->Dc();
    EXPECT_TRUE(dc.IsPrinting());
    EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSX), 1200);
    const int w = dc.GetDeviceCaps(HORZRES);
    const int h = dc.GetDeviceCaps(VERTRES);
    EXPECT_GT(w, h); // landscape
    DrawPicture(dc, w, h);
    // A one-pixel pen is at least 1200 / 96 dots wide on the page ...
    dc.SelectObject(Pen(PS_SOLID, 1, RGB(255, 0, 0)));
    dc.MoveTo(2000, 5000);
    dc.LineTo(9500, 5000);
    EXPECT_GE(page->QtDc().QtBackend().LastPen().width(), 12.5 * 1);
    // ... and a geometric pen never thinner than that.
    dc.SelectObject(Pen(PS_SOLID, 2, RGB(255, 0, 0)));
    dc.LineTo(9500, 6000);
    EXPECT_GE(page->QtDc().QtBackend().LastPen().width(), 12);
    // In MM_TEXT, sizes are screen pixels: a 2-pixel pen and a 12-pixel font scale by 12.5.
    dc.SetMapMode(MM_TEXT);
    dc.SelectObject(Pen(PS_SOLID, 2, 0));
    dc.MoveTo(100, 100);
    dc.LineTo(1000, 100);
    EXPECT_GE(page->QtDc().QtBackend().LastPen().width(), 25);
    LogFont lf;
    lf.height = -12;
    dc.SelectObject(Font(lf));
    EXPECT_EQ(dc.CurrentDeviceFont().height, -150);
    // R2_NOT marks are left out of vector output instead of drawing in the pen colour.
    dc.SetROP2(R2_NOT);
    dc.LineTo(1000, 1000);
    ASSERT_TRUE(page->Finish());

    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in.good());
    char head[5] = {};
    in.read(head, 4);
    EXPECT_EQ(std::string(head), "%PDF");
    EXPECT_GT(std::filesystem::file_size(path), 200u);

    // A file that cannot be created gives no page.
    EXPECT_EQ(QtPdfPage::Begin((TempDir("qt_gfx") / "missing" / "x.pdf").string()), nullptr);
}

// The print path: the host hands out its QPrinter; the DC draws with the painter already
// active on it (the print dialog's) or begins its own, scaled to the printer's dots.
TEST(QtGfxPainter, PrinterDcFromNativePrinter)
{
    EnsureApp();
    EXPECT_EQ(CreatePrinterDC(nullptr), nullptr);
    InstallQtPrinterDcFactory();
    for (bool hostPainting : {false, true}) {
        const auto path = TempDir("qt_gfx") / (hostPainting ? "host.pdf" : "own.pdf");
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(path.string()));
        printer.setResolution(600);
        QPainter hostPainter;
        if (hostPainting) { ASSERT_TRUE(hostPainter.begin(&printer)); }
        {
            auto dc = CreatePrinterDC(&printer);
            ASSERT_NE(dc, nullptr) << hostPainting;
            EXPECT_TRUE(dc->IsPrinting());
            EXPECT_EQ(dc->GetDeviceCaps(LOGPIXELSX), 600);
            dc->SelectObject(Pen(PS_SOLID, 1, 0));
            EXPECT_EQ(dc->CurrentDevicePen().width, 6); // 600 / 96, rounded
            DrawPicture(*dc, dc->GetDeviceCaps(HORZRES), dc->GetDeviceCaps(VERTRES));
        }
        // The host's painter is the host's to end.
        EXPECT_EQ(hostPainter.isActive(), hostPainting);
        if (hostPainting) hostPainter.end();
        EXPECT_TRUE(std::filesystem::exists(path)) << hostPainting;
    }
    SetPrinterDcFactory(nullptr);
}

TEST(QtGfxPainter, NotDrawnTwiceRestoresPixels)
{
    EnsureApp();
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(QColor(10, 200, 30));
    {
        QtPaintDeviceContext dc(&image, false);
        dc.SelectObject(Pen(PS_SOLID, 1, RGB(255, 0, 0)));
        dc.MoveTo(5, 5);
        dc.LineTo(150, 80);
        dc.SelectObject(Brush(RGB(0, 0, 255)));
        dc.Ellipse(20, 20, 90, 70);
    }
    const QImage before = image.copy();
    // A rubber band, a solid line and a frame, all in R2_NOT.
    auto drawMarks = [&] {
        QtPaintDeviceContext dc(&image, false);
        dc.SetROP2(R2_NOT);
        dc.SelectObject(Pen(PS_DOT, 1, RGB(255, 0, 0)));
        dc.SelectObject(GetStockBrush(StockObject::NullBrush));
        const Point band[5] = {{10, 10}, {180, 10}, {180, 90}, {10, 90}, {10, 10}};
        dc.Polyline(band, 5);
        dc.SelectObject(Pen(PS_SOLID, 1, RGB(255, 0, 0)));
        dc.MoveTo(0, 50);
        dc.LineTo(199, 50);
        dc.Rectangle(30, 30, 120, 60);
    };
    drawMarks();
    EXPECT_NE(image, before);
    // The line inverts what lies under it; the pen colour plays no part.
    EXPECT_EQ(PixelAt(image, 195, 50), QColor(255 - 10, 255 - 200, 255 - 30));
    drawMarks();
    EXPECT_EQ(image, before);
}

TEST(QtGfxFont, FaceNameKeptAndSizesHonoured)
{
    EnsureApp();
    DeviceFont df;
    df.desc.faceName = "Arial";
    df.desc.weight = FW_BOLD;
    df.desc.italic = true;
    df.height = -20;
    const QFont f = MakeQFont(df);
    EXPECT_EQ(f.family(), QString("Arial"));
    EXPECT_EQ(f.pixelSize(), 20);
    EXPECT_EQ(f.weight(), QFont::Bold);
    EXPECT_TRUE(f.italic());
    QtFontMetrics metrics;
    const TextMetrics tm = metrics.Metrics(df);
    EXPECT_GE(tm.tmHeight, 20);
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    EXPECT_GT(tm.tmAveCharWidth, 0);
    EXPECT_GT(metrics.TextWidth(df, "WWWW"), metrics.TextWidth(df, "WW"));
    // A positive height is the cell: the em is smaller than it.
    df.height = 40;
    EXPECT_LT(MakeQFont(df).pixelSize(), 40);
    EXPECT_NEAR(metrics.Metrics(df).tmHeight, 40, 2);
    // A width narrows the font.
    df.height = -20;
    df.width = 4;
    EXPECT_LT(metrics.TextWidth(df, "abcdefgh"), metrics.TextWidth(DeviceFont{df.desc, -20, 0, 0}, "abcdefgh"));
}

} // namespace
} // namespace qrx::platform
