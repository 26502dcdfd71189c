#include "platform/gfx/device_context.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/gfx/recording_backend.h"

namespace qrx::platform {
namespace {

// The plot view's mapping: 10000 x 10000 logical units over a 640 x 480 client, Y up.
void MapPlot(DeviceContext& dc, int w = 640, int h = 480)
{
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(10000, 10000);
    dc.SetViewportOrg(0, h);
    dc.SetViewportExt(w, -h);
}

TEST(DeviceContextMapping, AnisotropicYUpMapsCornersAndRoundTrips)
{
    RecordingBackend rec;
    DeviceContext dc(rec);
    MapPlot(dc);
    struct Case {
        Point logical;
        Point device;
    };
    const Case cases[] = {
        {{0, 0}, {0, 480}},        {{10000, 10000}, {640, 0}}, {{5000, 5000}, {320, 240}},
        {{2000, 9500}, {128, 24}}, {{-1000, 0}, {-64, 480}},   {{7, 7}, {0, 480}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dc.LPtoDP(c.logical), c.device) << c.logical.x << "," << c.logical.y;
    }
    // Every device pixel survives device -> logical -> device.
    for (int x = -5; x <= 645; x += 37) {
        for (int y = -5; y <= 485; y += 41) {
            const Point d{x, y};
            EXPECT_EQ(dc.LPtoDP(dc.DPtoLP(d)), d);
        }
    }
    // Array forms and rectangles follow the same mapping.
    Point pts[2] = {{0, 0}, {10000, 10000}};
    dc.LPtoDP(pts, 2);
    EXPECT_EQ(pts[1], (Point{640, 0}));
    dc.DPtoLP(pts, 2);
    EXPECT_EQ(pts[1], (Point{10000, 10000}));
    Rect rc{0, 10000, 10000, 0};
    dc.LPtoDP(&rc);
    EXPECT_EQ(rc, (Rect{0, 0, 640, 480}));
}

TEST(DeviceContextMapping, WindowOriginAndModes)
{
    RecordingBackend rec(DeviceCaps{800, 600, 100, 100, false, 1.0});
    DeviceContext dc(rec);
    // MM_TEXT ignores extents.
    EXPECT_EQ(dc.GetMapMode(), MM_TEXT);
    dc.SetWindowExt(10, 10);
    EXPECT_EQ(dc.GetWindowExt(), (Size{1, 1}));
    dc.SetWindowOrg(100, 50);
    EXPECT_EQ(dc.LPtoDP(Point{100, 50}), (Point{0, 0}));

    // Isotropic: the larger scale shrinks to the smaller one, signs kept.
    dc.SetWindowOrg(0, 0);
    EXPECT_EQ(dc.SetMapMode(MM_ISOTROPIC), MM_TEXT);
    dc.SetWindowExt(1000, 1000);
    dc.SetViewportExt(640, -480);
    EXPECT_EQ(dc.GetViewportExt(), (Size{480, -480}));

    // Zero extents are refused and change nothing.
    EXPECT_EQ(dc.SetWindowExt(0, 5), (Size{0, 0}));
    EXPECT_EQ(dc.GetWindowExt(), (Size{1000, 1000}));

    // Tenths of a millimetre, Y up: 254 units are one inch (100 device units here).
    dc.SetMapMode(MM_LOMETRIC);
    dc.SetViewportOrg(0, 0);
    EXPECT_EQ(dc.LPtoDP(Point{254, -254}), (Point{100, 100}));
    EXPECT_EQ(dc.SetMapMode(99), 0);
    EXPECT_EQ(dc.GetMapMode(), MM_LOMETRIC);
}

TEST(DeviceContextPens, WidthsConvertThroughMappingAndPixelScale)
{
    struct Case {
        const char* name;
        double pixelScale;
        int deviceWidth;
        int logicalWidth;
        int expect;
    };
    // Plot mapping: 10000 logical across `deviceWidth` device units.
    const Case cases[] = {
        {"width 0 is one pixel", 1.0, 640, 0, 1},
        {"width 1 is one pixel", 1.0, 640, 1, 1},
        {"thin geometric pen rounds up to a pixel", 1.0, 640, 10, 1},
        {"geometric width scales", 1.0, 640, 30, 2},
        {"printer: one pixel is dpi/96 dots", 12.5, 12000, 1, 13},
        {"printer: geometric width scales with the page", 12.5, 12000, 30, 36},
        {"printer: never below one screen pixel", 12.5, 12000, 5, 13},
    };
    for (const Case& c : cases) {
        RecordingBackend rec(DeviceCaps{c.deviceWidth, c.deviceWidth * 3 / 4, 96, 96, false, c.pixelScale});
        DeviceContext dc(rec);
        MapPlot(dc, c.deviceWidth, c.deviceWidth * 3 / 4);
        dc.SelectObject(Pen(PS_DASH, c.logicalWidth, RGB(255, 0, 0)));
        dc.MoveTo(0, 0);
        dc.LineTo(10000, 0);
        ASSERT_EQ(rec.Records().size(), 1u) << c.name;
        EXPECT_EQ(rec.Records()[0].state.pen.width, c.expect) << c.name;
        EXPECT_EQ(rec.Records()[0].state.pen.style, PS_DASH) << c.name;
        EXPECT_EQ(rec.Records()[0].state.pen.color, 0x0000FFu) << c.name;
    }
    // In MM_TEXT widths are pixels, scaled to printer dots.
    RecordingBackend printer(DeviceCaps{9600, 7200, 1200, 1200, true, 12.5});
    DeviceContext dc(printer);
    dc.SelectObject(Pen(PS_SOLID, 2, 0));
    EXPECT_EQ(dc.CurrentDevicePen().width, 25);
}

TEST(DeviceContextObjects, SelectObjectReturnsPrevious)
{
    RecordingBackend rec;
    DeviceContext dc(rec);
    const Pen a(PS_SOLID, 1, RGB(1, 2, 3));
    const Pen b(PS_DOT, 1, RGB(4, 5, 6));
    EXPECT_EQ(dc.SelectObject(a), GetStockPen(StockObject::BlackPen));
    EXPECT_EQ(dc.SelectObject(b), a);
    // An object that was never made is not selected; the result is an invalid object.
    EXPECT_FALSE(dc.SelectObject(Pen()).IsValid());
    EXPECT_EQ(dc.GetCurrentPen(), b);
    EXPECT_FALSE(Pen(42, 1, 0).IsValid());

    const Brush red(RGB(255, 0, 0));
    EXPECT_EQ(dc.SelectObject(red), GetStockBrush(StockObject::WhiteBrush));
    EXPECT_EQ(dc.SelectObject(GetStockBrush(StockObject::NullBrush)), red);

    LogFont lf;
    lf.height = -12;
    lf.faceName = "Times New Roman";
    const Font f(lf);
    const Font previous = dc.SelectObject(f);
    EXPECT_TRUE(previous.IsValid());
    EXPECT_EQ(dc.SelectObject(previous), f);
    EXPECT_EQ(f.Desc().faceName, "Times New Roman");
}

TEST(DeviceContextState, SaveAndRestore)
{
    RecordingBackend rec;
    DeviceContext dc(rec);
    const Pen red(PS_SOLID, 1, RGB(255, 0, 0));
    EXPECT_EQ(dc.SaveDC(), 1);
    MapPlot(dc);
    dc.SelectObject(red);
    dc.MoveTo(10, 20);
    dc.SetROP2(R2_NOT);
    EXPECT_EQ(dc.SaveDC(), 2);
    dc.SetMapMode(MM_TEXT);
    dc.SelectObject(GetStockPen(StockObject::NullPen));
    EXPECT_TRUE(dc.RestoreDC(-1));
    EXPECT_EQ(dc.GetMapMode(), MM_ANISOTROPIC);
    EXPECT_EQ(dc.GetCurrentPen(), red);
    EXPECT_EQ(dc.GetROP2(), R2_NOT);
    EXPECT_EQ(dc.GetCurrentPosition(), (Point{10, 20}));
    EXPECT_TRUE(dc.RestoreDC(1));
    EXPECT_EQ(dc.GetMapMode(), MM_TEXT);
    EXPECT_EQ(dc.GetROP2(), R2_COPYPEN);
    // Nothing left to restore; bad levels fail without touching the state.
    EXPECT_FALSE(dc.RestoreDC(-1));
    EXPECT_FALSE(dc.RestoreDC(0));
    EXPECT_FALSE(dc.RestoreDC(3));
}

struct AlignCase {
    const char* name;
    unsigned align;
    int escapement;
    long originX;
    long originY;
};

TEST(DeviceContextText, AlignmentPlacesBaselineOrigin)
{
    // Font -200 logical in the plot mapping = -10 device: simple metrics give ascent 8,
    // descent 2, average width 5, so "abcd" is 20 pixels wide. Reference (5000, 5000) is
    // device (320, 240).
    const AlignCase cases[] = {
        {"left top", TA_LEFT | TA_TOP, 0, 320, 248},
        {"right bottom", TA_RIGHT | TA_BOTTOM, 0, 300, 238},
        {"center baseline", TA_CENTER | TA_BASELINE, 0, 310, 240},
        {"right baseline", TA_RIGHT | TA_BASELINE, 0, 300, 240},
        // Rotated 90 degrees (reads upwards): the text's top lies to the left of its
        // baseline, and it extends upwards from its start.
        {"left top rotated 90", TA_LEFT | TA_TOP, 900, 328, 240},
        {"right bottom rotated 90", TA_RIGHT | TA_BOTTOM, 900, 318, 260},
        // Rotated 270 (reads downwards, the Y title on screen).
        {"center baseline rotated 270", TA_CENTER | TA_BASELINE, 2700, 320, 230},
    };
    for (const AlignCase& c : cases) {
        RecordingBackend rec;
        DeviceContext dc(rec);
        MapPlot(dc);
        LogFont lf;
        lf.height = -200;
        lf.escapement = c.escapement;
        dc.SelectObject(Font(lf));
        dc.SetTextAlign(c.align);
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(RGB(0, 0, 255));
        dc.TextOut(5000, 5000, "abcd");
        ASSERT_EQ(rec.Records().size(), 1u) << c.name;
        const DeviceText& t = rec.Records()[0].text;
        EXPECT_EQ(std::lround(t.originX), c.originX) << c.name;
        EXPECT_EQ(std::lround(t.originY), c.originY) << c.name;
        EXPECT_EQ(t.font.height, -10) << c.name;
        EXPECT_EQ(t.width, 20) << c.name;
        EXPECT_EQ(t.color, 0xFF0000u) << c.name;
        EXPECT_FALSE(t.opaque) << c.name;
        EXPECT_EQ(rec.Records()[0].logical, (std::vector<Point>{{5000, 5000}})) << c.name;
    }
}

TEST(DeviceContextText, MetricsAndExtentInLogicalUnits)
{
    RecordingBackend rec;
    DeviceContext dc(rec);
    MapPlot(dc);
    LogFont lf;
    lf.height = -200;
    dc.SelectObject(Font(lf));
    // 10 device pixels high = 208 logical (480 pixels for 10000); 20 wide = 313 logical.
    EXPECT_EQ(dc.GetTextExtent("abcd"), (Size{313, 208}));
    EXPECT_EQ(dc.GetTextExtent(""), (Size{0, 208}));
    TextMetrics tm;
    ASSERT_TRUE(dc.GetTextMetrics(&tm));
    EXPECT_EQ(tm.tmHeight, 208);
    EXPECT_EQ(tm.tmAscent, 167);
    EXPECT_EQ(tm.tmDescent, 42);
    EXPECT_EQ(tm.tmAveCharWidth, 78);
    EXPECT_EQ(tm.tmMaxCharWidth, 156);
    EXPECT_EQ(tm.tmExternalLeading, 0);
    EXPECT_FALSE(dc.GetTextMetrics(nullptr));
}

TEST(DeviceContextText, UpdateCpAdvancesAlongTheText)
{
    RecordingBackend rec;
    DeviceContext dc(rec);
    LogFont lf;
    lf.height = -10;
    dc.SelectObject(Font(lf));
    dc.SetTextAlign(TA_UPDATECP);
    dc.MoveTo(100, 50);
    dc.TextOut(0, 0, "ab"); // the coordinates are ignored: the text starts at the CP
    dc.TextOut(0, 0, "cde");
    EXPECT_EQ(dc.GetCurrentPosition(), (Point{125, 50}));
    ASSERT_EQ(rec.Records().size(), 2u);
    EXPECT_EQ(std::lround(rec.Records()[1].text.originX), 110);
    dc.SetTextAlign(TA_UPDATECP | TA_RIGHT);
    dc.TextOut(0, 0, "ab");
    EXPECT_EQ(dc.GetCurrentPosition(), (Point{115, 50}));
    // Without TA_UPDATECP the CP stays; an empty text draws nothing.
    dc.SetTextAlign(TA_LEFT);
    dc.TextOut(0, 0, "xyz");
    dc.TextOut(0, 0, "");
    EXPECT_EQ(dc.GetCurrentPosition(), (Point{115, 50}));
    EXPECT_EQ(rec.Records().size(), 4u);
}

TEST(DeviceContextText, FontSizesFollowMappingAndPrinterScale)
{
    LogFont lf;
    lf.height = -12;
    lf.width = 6;
    lf.escapement = 2700;
    lf.weight = FW_BOLD;
    lf.faceName = "Arial";
    // MM_TEXT on a 1200 dpi page: pixel sizes become dots at the same physical size.
    RecordingBackend printer(DeviceCaps{9600, 7200, 1200, 1200, true, 12.5});
    DeviceContext dc(printer);
    dc.SelectObject(Font(lf));
    DeviceFont df = dc.CurrentDeviceFont();
    EXPECT_EQ(df.height, -150);
    EXPECT_EQ(df.width, 75);
    EXPECT_DOUBLE_EQ(df.angleDegrees, 270.0);
    EXPECT_EQ(df.desc.faceName, "Arial");
    // A tiny font in a shrinking mapping never vanishes to height 0.
    MapPlot(dc, 64, 48);
    lf.height = -20;
    dc.SelectObject(Font(lf));
    EXPECT_EQ(dc.CurrentDeviceFont().height, -1);
}

} // namespace
} // namespace qrx::platform
