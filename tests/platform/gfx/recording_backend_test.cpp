#include "platform/gfx/recording_backend.h"

#include <gtest/gtest.h>

#include "platform/gfx/device_context.h"

namespace qrx::platform {
namespace {

class RecordedPlot : public ::testing::Test {
protected:
    void SetUp() override
    {
        dc.SetMapMode(MM_ANISOTROPIC);
        dc.SetWindowExt(10000, 10000);
        dc.SetViewportOrg(0, 480);
        dc.SetViewportExt(640, -480);
    }
    RecordingBackend rec;
    DeviceContext dc{rec};
};

TEST_F(RecordedPlot, FrameLinesAndTextsAsDumped)
{
    dc.SelectObject(Pen(PS_SOLID, 30, RGB(255, 0, 0)));
    dc.MoveTo(9500, 2000);
    dc.LineTo(2000, 2000);
    dc.LineTo(2000, 9500);
    const Point pts[3] = {{2000, 2000}, {5000, 9500}, {9500, 2000}};
    dc.SelectObject(Pen(PS_DOT, 0, RGB(0, 0, 0)));
    dc.Polyline(pts, 3);
    LogFont lf;
    lf.height = -200;
    dc.SelectObject(Font(lf));
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextAlign(TA_RIGHT | TA_BOTTOM);
    dc.TextOut(1900, 2000, "0.5");
    dc.SetTextAlign(TA_CENTER | TA_BASELINE);
    dc.SetBkMode(OPAQUE);
    dc.SetBkColor(RGB(255, 255, 0));
    dc.TextOut(5750, 1000, "E / V");
    EXPECT_EQ(rec.Dump(), "line d(608,384 128,384) l(9500,2000 2000,2000) pen=0/2/0000ff rop=13\n"
                          "line d(128,384 128,24) l(2000,2000 2000,9500) pen=0/2/0000ff rop=13\n"
                          "polyline d(128,384 320,24 608,384) l(2000,2000 5000,9500 9500,2000) "
                          "pen=2/1/000000 rop=13\n"
                          "text \"0.5\" d(122,384) at=right|bottom o(107,382) h=-10 a=0 c=000000\n"
                          "text \"E / V\" d(368,432) at=center|baseline o(356,432) h=-10 a=0 c=000000 "
                          "bk=00ffff\n");
    EXPECT_EQ(rec.Texts(), (std::vector<std::string>{"0.5", "E / V"}));
}

TEST_F(RecordedPlot, NotModeMarksAreRecordedTwice)
{
    // A rubber band drawn and erased in R2_NOT: the same primitive twice, both in NOT mode.
    dc.SelectObject(Pen(PS_DOT, 1, RGB(0, 0, 255)));
    const int previous = dc.SetROP2(R2_NOT);
    EXPECT_EQ(previous, R2_COPYPEN);
    for (int pass = 0; pass < 2; ++pass) {
        dc.MoveTo(3000, 3000);
        dc.LineTo(6000, 3000);
        dc.LineTo(6000, 6000);
    }
    EXPECT_EQ(dc.SetROP2(previous), R2_NOT);
    dc.LineTo(0, 0);
    const auto& r = rec.Records();
    ASSERT_EQ(r.size(), 5u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(r[i].state.rop2, R2_NOT) << i;
    EXPECT_EQ(r[0].device, r[2].device);
    EXPECT_EQ(r[1].device, r[3].device);
    EXPECT_EQ(r[4].state.rop2, R2_COPYPEN);
    EXPECT_EQ(dc.SetROP2(0), 0); // not a raster operation: refused
}

TEST_F(RecordedPlot, ShapesCarryBrushFillModeAndClip)
{
    dc.SelectObject(Brush(RGB(0, 128, 0)));
    dc.SelectObject(Pen(PS_SOLID, 1, RGB(0, 128, 0)));
    EXPECT_EQ(dc.SetPolyFillMode(WINDING), ALTERNATE);
    const Point star[5] = {{5000, 6000}, {4400, 4200}, {5900, 5300}, {4100, 5300}, {5600, 4200}};
    dc.Polygon(star, 5);
    dc.IntersectClipRect(2000, 9500, 9500, 2000);
    dc.Ellipse(4000, 6000, 6000, 4000);
    // Start and end on the same ray: the whole ellipse.
    dc.Arc(4000, 6000, 6000, 4000, 4000, 5000, 4000, 5000);
    // From three o'clock to twelve o'clock, counterclockwise on screen: a quarter.
    dc.Arc(4000, 6000, 6000, 4000, 6000, 5000, 5000, 6000);
    dc.SelectObject(GetStockPen(StockObject::NullPen));
    dc.SelectObject(GetStockBrush(StockObject::NullBrush));
    dc.Rectangle(0, 0, 100, 100);
    dc.MoveTo(0, 0);
    dc.LineTo(10000, 10000); // null pen: nothing drawn, but the CP moves
    EXPECT_EQ(dc.GetCurrentPosition(), (Point{10000, 10000}));
    dc.FillSolidRect(0, 0, 10000, 10000, RGB(255, 255, 255));
    EXPECT_EQ(dc.GetBkColor(), RGB(255, 255, 255));
    dc.ResetClip();
    EXPECT_EQ(dc.SetPixel(5000, 5000, RGB(1, 2, 3)), RGB(1, 2, 3));

    const auto& r = rec.Records();
    ASSERT_EQ(r.size(), 7u);
    EXPECT_EQ(RecordingBackend::DumpRecord(r[0]),
              "polygon d(320,192 282,278 378,226 262,226 358,278) "
              "l(5000,6000 4400,4200 5900,5300 4100,5300 5600,4200) pen=0/1/008000 rop=13 "
              "brush=008000 fill=winding");
    EXPECT_EQ(RecordingBackend::DumpRecord(r[1]),
              "ellipse d(256,192 384,288) l(4000,6000 6000,4000) pen=0/1/008000 rop=13 "
              "brush=008000 c(128,24 608,384)");
    EXPECT_DOUBLE_EQ(r[2].sweepDegrees, 360.0);
    EXPECT_NEAR(r[3].startDegrees, 0.0, 1e-9);
    EXPECT_NEAR(r[3].sweepDegrees, 90.0, 1e-9);
    EXPECT_EQ(r[4].kind, GfxRecord::Kind::Rectangle);
    EXPECT_EQ(r[4].state.pen.style, PS_NULL);
    EXPECT_TRUE(r[4].state.brush.null);
    EXPECT_EQ(RecordingBackend::DumpRecord(r[5]), "fill d(0,0 640,480) l(0,0 10000,10000) c=ffffff c(128,24 608,384)");
    EXPECT_EQ(RecordingBackend::DumpRecord(r[6]), "pixel d(320,240) l(5000,5000) c=030201 rop=13");
    EXPECT_EQ(dc.GetClipBox(), (Rect{0, 10000, 10000, 0}));
}

} // namespace
} // namespace qrx::platform

#include "platform/gfx/recording_view_surface.h"

namespace qrx::platform {
namespace {

TEST(RecordingViewSurface, PaintRequestsRunAfterThePaint)
{
    RecordingViewSurface view({640, 480});
    bool started = false;
    int redrawRequests = 0;
    view.SetPaintHandler([&](DeviceContext& dc) {
        EXPECT_TRUE(view.InPaint());
        if (started) {
            ++redrawRequests;
            return;
        }
        started = true;
        view.RequestDeferred([&] {
            EXPECT_FALSE(view.InPaint());
            auto dc2 = view.GetDC();
            dc2->MoveTo(0, 0);
            dc2->LineTo(10, 10);
            view.ShowDrawing();
            view.Paint(); // a paint while the operation runs
        });
        dc.TextOut(0, 0, "plot");
    });
    view.Paint();
    EXPECT_EQ(view.PendingDeferred(), 1u);
    EXPECT_EQ(view.Recorder().Records().size(), 2u); // erase + text, nothing more yet
    EXPECT_EQ(view.RunDeferred(), 1u);
    EXPECT_EQ(redrawRequests, 1);
    EXPECT_EQ(view.Shows(), 1);
    EXPECT_EQ(view.RunDeferred(), 0u);

    view.Resize({0, 0});
    EXPECT_EQ(view.ClientSize(), (Size{640, 480}));
    view.Resize({300, 200});
    EXPECT_EQ(view.ClientSize(), (Size{300, 200}));
    EXPECT_EQ(view.GetDC()->GetDeviceCaps(HORZRES), 300);
    EXPECT_TRUE(view.CopyToClipboard());
}

} // namespace
} // namespace qrx::platform
